// The compiled form of a formula against the text evaluator: for every formula of the language
// table, the fuzz corpus and a large random batch, on numeric and plain owners, with strict
// references, under the formula test and at both start levels, the program must give the same
// value (bit for bit), the same error kind at the same position and the same count state (for
// texts that are not wrong whatever the values).
#include <cfenv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/model/Formula.h"
#include "kalvero/model/TreeGeneration.h"
#include "platform/datetime/Clock.h"
#include "tests/formula/FormulaCases.h"
#include "tests/formula/FormulaTree.h"
#include "tests/support/TokenSoup.h"

namespace {

using kalvero::zfEvaluating;
using kalvero::zfStrictRefs;

struct Tally {
    int compared = 0;
    int failed = 0; // the text evaluator gave an error
    int staticPrograms = 0;
};

struct Outcome {
    expr::Result result;
    float countState;
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class Differential {
public:
    Differential() { kalvero::SetFormulaClock(&clock_); }
    ~Differential() { kalvero::SetFormulaClock(nullptr); }

    // Every owner mode: bit 0 strict references, bit 1 the formula test, bit 2 the plain owner.
    void Compare(const std::string& text)
    {
        for (int mode = 0; mode < 8; ++mode) {
            kalvero::TZmienna& owner = (mode & 4) ? *tree_.plain : *tree_.owner;
            owner.AssignFormula(text.c_str());
            const char* own = owner.GetFormula();
            if (own == nullptr)
                continue; // empty: no formula to compile
            ASSERT_TRUE(owner.FormulaProgram().compiled()) << text;
            owner.SetFlags(zfStrictRefs, mode & 1);
            owner.SetFlags(zfEvaluating, mode & 2);
            for (int level : {-1, 0}) {
                const Outcome byText = Run(owner, [&] { return kalvero::EvaluateFormula(owner, own, level); });
                const Outcome compiled = Run(owner, [&] { return kalvero::EvaluateOwnFormula(owner, level); });
                SCOPED_TRACE("\"" + text + "\" mode " + std::to_string(mode) + " level " + std::to_string(level));
                ASSERT_EQ(compiled.result.error, byText.result.error)
                    << expr::ErrorName(compiled.result.error) << " vs " << expr::ErrorName(byText.result.error);
                if (byText.result.error == expr::Error::None) {
                    ASSERT_TRUE(SameBits(compiled.result.value, byText.result.value))
                        << compiled.result.value << " vs " << byText.result.value;
                }
                ASSERT_EQ(compiled.result.stop, byText.result.stop);
                // A text that is wrong whatever the values runs nothing compiled, where the text
                // evaluator may have counted before it reached the fault.
                if (owner.FormulaProgram().state() != expr::Program::State::Static) {
                    ASSERT_TRUE(SameBits(compiled.countState, byText.countState));
                }
                ++tally.compared;
                tally.failed += byText.result.error != expr::Error::None;
            }
            tally.staticPrograms += owner.FormulaProgram().state() == expr::Program::State::Static;
            owner.SetFlags(zfStrictRefs | zfEvaluating, 0);
        }
    }

    Tally tally;

private:
    template <class F>
    Outcome Run(kalvero::TZmienna&, F evaluate)
    {
        // Count reads and moves the state: both sides start from the same one.
        tree_.owner->countState = 3.0f;
        tree_.owner->StoreValue(2.0);
        const expr::Result r = evaluate();
        return {r, tree_.owner->countState};
    }

    formula_test::FormulaTree tree_;
    platform::ManualClock clock_{46000.5};
};

std::vector<std::string> CorpusTexts()
{
    std::vector<std::string> texts;
    const std::filesystem::path dir = std::filesystem::path(KALVERO_SOURCE_DIR) / "fuzz/formula/seeds";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() > 1)
            texts.push_back(bytes.substr(1)); // the first byte picks the owner's flags
    }
    return texts;
}

TEST(CompiledFormula, LanguageTablesGiveTheTextResults)
{
    Differential d;
    for (const formula_test::Case& c : formula_test::LanguageCases())
        d.Compare(c.text);
    for (const formula_test::SetCase& c : formula_test::SetFormulaCases())
        d.Compare(c.text);
    EXPECT_GT(d.tally.failed, 0);
}

TEST(CompiledFormula, FuzzCorpusGivesTheTextResults)
{
    const std::vector<std::string> texts = CorpusTexts();
    ASSERT_FALSE(texts.empty());
    Differential d;
    for (const std::string& t : texts)
        d.Compare(t);
}

TEST(CompiledFormula, RandomFormulasGiveTheTextResults)
{
    test_support::TokenSoup soup(20261214u,
                                 {"$D.a", "$D.b", "$D.x", "$D.zero", "$D.inv", "$D.nope", "$X",
                                  "$V", "$E.w", "$E.this", "$X.b", "#DATETIME", "#TIME",
                                  "#DAYOFWEEK", "#DATE", "foo", "$D.a $D.b"},
                                 {"Sin", "Cos", "Ln", "Log10", "Sqrt", "GrayaToBin", "Count", "sin"});
    Differential d;
    for (int i = 0; i < 3000; ++i)
        d.Compare(soup.Next());
    // The batch must reach the interesting outcomes, not only one of them.
    EXPECT_GT(d.tally.failed, d.tally.compared / 20);
    EXPECT_LT(d.tally.failed, d.tally.compared * 19 / 20);
    EXPECT_GT(d.tally.staticPrograms, 0);
}

// An expression's update runs its program with the value just given in place of its own; the
// result must be what the text gives once that value is stored and valid.
TEST(CompiledFormula, ExpressionUpdatesGiveTheTextResults)
{
    std::vector<std::string> texts;
    for (const formula_test::Case& c : formula_test::LanguageCases())
        texts.emplace_back(c.text);
    texts.emplace_back("($D.a+$D.b)*($D.c-$D.d)/2");
    texts.emplace_back("$X*2+$V-Count($D.a)");
    for (const std::string& text : texts) {
        formula_test::FormulaTree t;
        formula_test::AddNum(*t.d, "c", 20, 5.0);
        formula_test::AddNum(*t.d, "d", 21, 1.5);
        t.owner->AssignFormula(text.c_str());
        if (!t.owner->GetFormula())
            continue; // no formula: the value given stays
        t.owner->countState = 3.0f;
        t.owner->Update(5.0);
        const double updated = t.owner->Value();
        const bool valid = t.owner->TestFlags(kalvero::zfValid) != 0;

        t.owner->countState = 3.0f;
        t.owner->StoreValue(5.0);
        t.owner->SetFlags(kalvero::zfValid, 1);
        const expr::Result r = kalvero::EvaluateFormula(*t.owner, text.c_str(), -1);
        const double want = r.error != expr::Error::None || std::fabs(r.value) > 1e20 ? kalvero::NoValue : r.value;
        SCOPED_TRACE(text);
        EXPECT_TRUE(SameBits(updated, want)) << updated << " vs " << want;
        EXPECT_EQ(valid, want != kalvero::NoValue);
    }
}

// A run that calls itself quiet lets an update leave the status word unread, so it must never
// have raised a fault there: every operator and function over values from the subnormal range to
// near the overflow, zeros and exact powers of two among them.
TEST(CompiledFormula, QuietRunsRaiseNoFloatingPointFault)
{
    formula_test::FormulaTree t;
    kalvero::TZmiennaNum* p = formula_test::AddNum(*t.d, "p", 30, 1.0);
    kalvero::TZmiennaNum* q = formula_test::AddNum(*t.d, "q", 31, 1.0);
    const char* const texts[] = {
        "$D.p+$D.q", "$D.p-$D.q", "$D.p*$D.q", "$D.p/$D.q", "$D.p%$D.q", "$D.p^$D.q",
        "$D.p^2", "$D.p^-3", "$D.p^0.5", "$D.p*1e-300", "1e-300/$D.q", "$D.p/1e300",
        "Sin($D.p)", "Cos($D.p)", "Ln($D.p)", "Log10($D.p)", "Sqrt($D.p)", "GrayaToBin($D.p)",
        "$D.p<$D.q||$D.p==$D.q", "$D.p&$D.q", "-$D.p*(1-$D.q)",
    };
    std::mt19937_64 rng(43);
    auto number = [&]() -> double {
        const int kind = static_cast<int>(rng() % 20);
        if (kind == 0)
            return 0.0;
        const double sign = rng() & 1 ? -1.0 : 1.0;
        if (kind == 1)
            return sign * std::ldexp(1.0, static_cast<int>(rng() % 2098) - 1074);
        const double exponent = std::uniform_real_distribution<double>(-323.0, 308.0)(rng);
        return sign * std::pow(10.0, exponent);
    };
    int quiet = 0;
    int faults = 0;
    for (const char* text : texts) {
        t.owner->AssignFormula(text);
        for (int i = 0; i < 4000; ++i) {
            const double a = number();
            const double b = number();
            p->StoreValue(a);
            q->StoreValue(b);
            std::feclearexcept(FE_ALL_EXCEPT);
            const expr::Result r = kalvero::EvaluateOwnFormula(*t.owner, -1);
            const bool fault = std::fetestexcept(FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW) != 0;
            faults += fault;
            quiet += r.quiet;
            if (r.quiet && fault)
                ADD_FAILURE() << text << " with " << std::hexfloat << a << ", " << b
                              << " raised a fault in a run called quiet";
        }
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    // Both kinds of runs must have been met, or the check above says nothing.
    EXPECT_GT(faults, 1000);
    EXPECT_GT(quiet, 20000);
}

TEST(CompiledFormula, PathSlotsFollowRenamesAndStructuralChanges)
{
    formula_test::FormulaTree t;
    t.owner->AssignFormula("$D.a+$X.b");
    auto value = [&] { return kalvero::EvaluateOwnFormula(*t.owner, -1); };
    EXPECT_EQ(value().value, 7.0);

    t.a->SetName("q"); // the slot of $D.a must not keep answering
    EXPECT_EQ(value().error, expr::Error::Reference);
    t.a->SetName("a");
    EXPECT_EQ(value().value, 7.0);

    t.a->SetFlags(kalvero::zfUser, 1);
    t.d->RemoveChild(t.a); // the removed object is never read again
    EXPECT_EQ(value().error, expr::Error::Reference);
    formula_test::AddNum(*t.d, "a", 1, 40.0);
    EXPECT_EQ(value().value, 43.0);

    // A copy resolves from where it stands, not from its original's slots.
    auto* copy = static_cast<kalvero::TZmiennaNum*>(t.owner->Clone());
    copy->SetName("C");
    t.e->AddChild(copy);
    formula_test::AddNum(*t.e, "a", 5, 1.0);
    formula_test::AddNum(*t.e, "b", 6, 0.5);
    EXPECT_EQ(kalvero::EvaluateOwnFormula(*copy, -1).value, 40.5);
    EXPECT_EQ(value().value, 43.0);
}

} // namespace
