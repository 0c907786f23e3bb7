// Random well-formed formulas of numbers, + - * /, parentheses and prefix signs, evaluated here
// and by an independent evaluator (python3, every literal as a float), one batch in one process.
// A division by zero must be an error on both sides.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "kalvero/model/Formula.h"
#include "kalvero/model/ZmiennaNum.h"

namespace {

// Checked before use: the test is skipped when this interpreter is absent.
constexpr const char* kPython = "/usr/bin/python3";

// Builds formulas from sums of products of primaries, starting at depth 4; only parentheses and
// prefix signs lower the depth, so recursion always ends.
class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    std::string Formula() { return Blank() + Sum(4) + Blank(); }

private:
    // Gives a value in 0..n-1 from the seeded engine, so a seed always gives the same batch.
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

    // About one gap in four gets a space, to exercise blanks around tokens.
    std::string Blank() { return Pick(4) == 0 ? " " : ""; }

    std::string Number()
    {
        // Zero comes both from this one-in-six choice and from Pick(100), making divisions by zero
        // likely.
        const int whole = Pick(6) == 0 ? 0 : Pick(100);
        // The forms are "7.", ".42", "7e2", "7.123" and plain "7"; a fraction like Pick(1000)=5
        // gives "7.5", not "7.005".
        switch (Pick(6)) {
        case 0: return std::to_string(whole) + ".";
        case 1: return "." + std::to_string(Pick(100));
        case 2: return std::to_string(whole) + "e" + std::to_string(Pick(3));
        case 3: return std::to_string(whole) + "." + std::to_string(Pick(1000));
        default: return std::to_string(whole);
        }
    }

    std::string Primary(int depth)
    {
        const int k = Pick(10);
        // At depth 0 only a number is returned, which ends every chain of parentheses and signs.
        if (depth > 0 && k < 3)
            return "(" + Blank() + Sum(depth - 1) + Blank() + ")";
        if (depth > 0 && k < 5)
            return (Pick(3) == 0 ? "+" : "-") + Blank() + Primary(depth - 1);
        return Number();
    }

    std::string Product(int depth)
    {
        std::string s = Primary(depth);
        // Zero to two more factors; each gets the same depth, since only Primary lowers it.
        for (int n = Pick(3); n > 0; --n)
            s += Blank() + (Pick(2) ? "*" : "/") + Blank() + Primary(depth);
        return s;
    }

    std::string Sum(int depth)
    {
        std::string s = Product(depth);
        for (int n = Pick(3); n > 0; --n)
            s += Blank() + (Pick(2) ? "+" : "-") + Blank() + Product(depth);
        return s;
    }

    std::mt19937 rng_;
};

// One line per formula: repr of the float result, or ERR for a division by zero.
constexpr const char* kScript = R"(
import ast, sys
class Floats(ast.NodeTransformer):
    def visit_Constant(self, n):
        return ast.copy_location(ast.Constant(float(n.value)), n)
for line in open(sys.argv[1]):
    tree = ast.fix_missing_locations(Floats().visit(ast.parse(line.strip(), mode='eval')))
    try:
        print(repr(eval(compile(tree, 'f', 'eval'))))
    except ZeroDivisionError:
        print('ERR')
)";

// Returns one line of the script's output per formula, in the same order as the formulas.
std::vector<std::string> RunPython(const std::vector<std::string>& formulas)
{
    const test_support::TempDir dir("formula_diff");
    const std::string input = dir.file("formulas.txt");
    const std::string script = dir.file("eval.py");
    {
        // The block closes both streams, so the files are complete before python3 reads them.
        std::ofstream in(input);
        for (const std::string& f : formulas)
            in << f << '\n';
        std::ofstream py(script);
        py << kScript;
    }
    const std::string out = test_support::CommandOutput(std::string(kPython) + " " + script + " " + input);
    std::vector<std::string> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);) {
        // Trailing CRs are removed so that "ERR" and the numbers compare exactly.
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TEST(FormulaDifferential, AgreesWithAnIndependentEvaluator)
{
    if (!std::filesystem::exists(kPython))
        GTEST_SKIP() << kPython << " is not installed";
    Generator gen(20261214u);
    std::vector<std::string> formulas;
    for (int i = 0; i < 600; ++i)
        formulas.push_back(gen.Formula());
    const std::vector<std::string> expected = RunPython(formulas);
    ASSERT_EQ(expected.size(), formulas.size());

    // A bare numeric owner is enough, because the generated formulas reference no variables.
    kalvero::TZmiennaNum owner;
    int divisions = 0;
    for (size_t i = 0; i < formulas.size(); ++i) {
        for (int level : {-1, 0}) {
            SCOPED_TRACE(formulas[i] + " at level " + std::to_string(level));
            const expr::Result r = kalvero::EvaluateFormula(owner, formulas[i].c_str(), level);
            if (expected[i] == "ERR") {
                EXPECT_EQ(r.error, expr::Error::DivideByZero) << expr::ErrorName(r.error);
                // Counted only at level -1, so each formula counts once.
                divisions += level == -1;
                continue;
            }
            ASSERT_EQ(r.error, expr::Error::None) << expr::ErrorName(r.error);
            const double want = std::stod(expected[i]);
            // Relative tolerance of 1e-12, and absolute near zero where want is below 1.
            EXPECT_NEAR(r.value, want, 1e-12 * std::max(1.0, std::fabs(want)));
        }
    }
    // The batch must exercise both outcomes.
    EXPECT_GT(divisions, 0);
    // Fewer than half of the formulas may divide by zero, or too few values are compared.
    EXPECT_LT(divisions, static_cast<int>(formulas.size()) / 2);
}

} // namespace
