// Formula evaluation speed. ListPass: the values list of a large configuration (200 device
// dictionaries of 100 variables, 1,000 expressions of three paths each) updated once, as the
// polling thread's internal list does every pass; reported as evaluations per second, with the
// path slots warm and, for comparison, right after a structural change. TenFormulas: formulas
// without paths; its time column is nanoseconds per evaluation. TenFormulasWithVariables: ten
// expression variables reading six variables by path, updated in turn (the compiled formula,
// as the polling thread runs it), beside the same formulas read as text every time and, when
// muparser is installed, beside muparser with the six values bound; the ratio to muparser is
// printed at the end.
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#ifdef KALVERO_HAVE_MUPARSER
#include <muParser.h>
#endif

#include "kalvero/model/Formula.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/System.h"
#include "kalvero/model/TreeGeneration.h"
#include "kalvero/model/ZmiennaNum.h"

namespace {

constexpr int kDictionaries = 200;
constexpr int kVariables = 100;
constexpr int kExpressions = 1000;

struct BigTree {
    kalvero::TSystem root;
    std::vector<kalvero::TZmiennaNum*> expressions;

    BigTree()
    {
        for (int d = 0; d < kDictionaries; ++d) {
            auto* dict = new kalvero::TSlownik(("D" + std::to_string(d)).c_str(), "", 1);
            dict->id = d + 1;
            root.InsertAfter(dict);
            for (int v = 0; v < kVariables; ++v) {
                auto* var = new kalvero::TZmiennaNum();
                var->SetName(("V" + std::to_string(v)).c_str());
                var->id = v;
                dict->AddChild(var);
                var->Update(d + v * 0.01);
            }
        }
        auto* list = new kalvero::TSlownik("Wyrazenia", "", 203);
        list->id = kDictionaries + 1;
        root.InsertAfter(list);
        std::mt19937 rng(7);
        auto path = [&] {
            return "$D" + std::to_string(rng() % kDictionaries) + ".V" + std::to_string(rng() % kVariables);
        };
        for (int i = 0; i < kExpressions; ++i) {
            auto* e = new kalvero::TZmiennaNum();
            e->SetName(("E" + std::to_string(i)).c_str());
            e->id = i;
            e->kind = kalvero::kKindExpression;
            list->AddChild(e);
            const std::string f = path() + "+" + path() + "*(" + path() + "-1)";
            e->AssignFormula(f.c_str());
            e->StoreValue(0.0);
            expressions.push_back(e);
        }
    }

    void Pass()
    {
        for (kalvero::TZmiennaNum* e : expressions)
            e->Update(e->Value());
    }
};

void ListPass(benchmark::State& state, bool dropCache)
{
    static BigTree tree;
    tree.Pass();
    for (auto _ : state) {
        if (dropCache) {
            state.PauseTiming();
            kalvero::BumpTreeGeneration();
            state.ResumeTiming();
        }
        tree.Pass();
    }
    for (kalvero::TZmiennaNum* e : tree.expressions)
        if (!e->TestFlags(kalvero::zfValid))
            state.SkipWithError("an expression failed");
    state.counters["evaluations_per_s"] =
        benchmark::Counter(kExpressions, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ListPass(benchmark::State& state) { ListPass(state, false); }
void BM_ListPassAfterTreeChange(benchmark::State& state) { ListPass(state, true); }

const char* const kTen[] = {
    "1+2*3-4/5",
    "(2.5+3.5)*(4-1)/2",
    "-(7%3)+2^10",
    "1<<4|3&5|^6",
    "Sin(0.5)*2+Cos(0.25)",
    "Sqrt(144)+Ln(10)-Log10(1000)",
    "!(3>2)||1<=2&&5==5",
    "GrayaToBin(4660)>>2",
    "((((1+2)*3)-4)*5)/6",
    "12.75*-3+100/7.5-0.001",
};

// One formula per iteration, the ten in turn: the time per iteration is the time per
// evaluation.
void BM_TenFormulas(benchmark::State& state)
{
    kalvero::TZmiennaNum owner;
    double sum = 0.0;
    size_t i = 0;
    for (auto _ : state) {
        double out = 0.0;
        owner.Evaluate(kTen[i], &out, -1);
        i = i == 9 ? 0 : i + 1;
        sum += out;
        benchmark::DoNotOptimize(sum);
    }
    if (owner.TestFlags(kalvero::zfError))
        state.SkipWithError("a formula failed");
    state.counters["evaluations_per_s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// The same ten formulas in our language and in muparser's, over a=3 b=4 c=5 d=1.5 x=0.75
// y=0.5 (our paths name them in dictionary D).
struct Pair {
    const char* ours;
    const char* muparser;
};
const Pair kWithVariables[] = {
    {"$D.a+$D.b*$D.c", "a+b*c"},
    {"($D.a+$D.b)*($D.c-$D.d)/2", "(a+b)*(c-d)/2"},
    {"$D.x^2+$D.y^2", "x^2+y^2"},
    {"Sqrt($D.x*$D.x+$D.y*$D.y)", "sqrt(x*x+y*y)"},
    {"Sin($D.x)*$D.a+Cos($D.y)*$D.b", "sin(x)*a+cos(y)*b"},
    {"$D.a>$D.b&&$D.c<$D.d||$D.x==$D.y", "a>b&&c<d||x==y"},
    {"Ln($D.a)+Log10($D.b)", "ln(a)+log10(b)"},
    {"$D.a*0.5+$D.b*0.25+$D.c*0.125+$D.d", "a*0.5+b*0.25+c*0.125+d"},
    {"(($D.a-$D.b)*($D.c-$D.d)+1)/($D.x+1)", "((a-b)*(c-d)+1)/(x+1)"},
    {"-$D.a+$D.b/$D.c-$D.d*2.5", "-a+b/c-d*2.5"},
};
const std::pair<const char*, double> kValues[] = {{"a", 3}, {"b", 4}, {"c", 5}, {"d", 1.5}, {"x", 0.75}, {"y", 0.5}};

struct SmallTree {
    kalvero::TSystem root;
    std::vector<kalvero::TZmiennaNum*> formulas;
    std::vector<std::string> texts; // copies: evaluated as text, never as the owner's formula

    SmallTree()
    {
        auto* d = new kalvero::TSlownik("D", "", 1);
        d->id = 1;
        root.InsertAfter(d);
        int id = 0;
        for (const auto& [name, value] : kValues) {
            auto* v = new kalvero::TZmiennaNum();
            v->SetName(name);
            v->id = ++id;
            d->AddChild(v);
            v->Update(value);
        }
        auto* list = new kalvero::TSlownik("W", "", 203);
        list->id = 2;
        root.InsertAfter(list);
        for (const Pair& p : kWithVariables) {
            auto* e = new kalvero::TZmiennaNum();
            e->SetName(("E" + std::to_string(formulas.size())).c_str());
            e->id = static_cast<int32_t>(formulas.size());
            e->kind = kalvero::kKindExpression;
            list->AddChild(e);
            e->AssignFormula(p.ours);
            formulas.push_back(e);
            texts.emplace_back(p.ours);
        }
    }
};

void BM_TenFormulasWithVariables(benchmark::State& state)
{
    static SmallTree tree;
    // Each formula once, so that a short run that does not reach all ten still checks them.
    for (kalvero::TZmiennaNum* e : tree.formulas)
        e->Update(0.0);
    size_t i = 0;
    for (auto _ : state) {
        kalvero::TZmiennaNum* e = tree.formulas[i];
        e->Update(0.0);
        benchmark::DoNotOptimize(e->Value());
        i = i == 9 ? 0 : i + 1;
    }
    for (size_t k = 0; k < tree.formulas.size(); ++k)
        if (!tree.formulas[k]->TestFlags(kalvero::zfValid)) {
            static std::string why;
            why = std::string("a formula failed: ") + kWithVariables[k].ours;
            state.SkipWithError(why.c_str());
        }
}

void BM_TenFormulasWithVariablesAsText(benchmark::State& state)
{
    static SmallTree tree;
    size_t i = 0;
    double sum = 0.0;
    for (auto _ : state) {
        double out = 0.0;
        tree.formulas[i]->Evaluate(tree.texts[i].c_str(), &out, -1);
        sum += out;
        benchmark::DoNotOptimize(sum);
        i = i == 9 ? 0 : i + 1;
    }
    for (kalvero::TZmiennaNum* e : tree.formulas)
        if (e->TestFlags(kalvero::zfError))
            state.SkipWithError("a formula failed");
}

#ifdef KALVERO_HAVE_MUPARSER
void BM_TenFormulasWithVariablesMuparser(benchmark::State& state)
{
    double values[std::size(kValues)];
    std::vector<std::unique_ptr<mu::Parser>> parsers;
    try {
        for (const Pair& p : kWithVariables) {
            auto parser = std::make_unique<mu::Parser>();
            for (size_t k = 0; k < std::size(kValues); ++k) {
                values[k] = kValues[k].second;
                parser->DefineVar(kValues[k].first, &values[k]);
            }
            parser->SetExpr(p.muparser);
            parser->Eval(); // the first evaluation builds its bytecode
            parsers.push_back(std::move(parser));
        }
    } catch (const mu::Parser::exception_type& e) {
        state.SkipWithError(e.GetMsg().c_str());
        return;
    }
    size_t i = 0;
    double sum = 0.0;
    for (auto _ : state) {
        sum += parsers[i]->Eval();
        benchmark::DoNotOptimize(sum);
        i = i == 9 ? 0 : i + 1;
    }
}
#endif

// Prints the runs as the console does and keeps each one's time per iteration, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0)
                ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> ns;
};

} // namespace

BENCHMARK(BM_ListPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListPassAfterTreeChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenFormulas)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TenFormulasWithVariables)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TenFormulasWithVariablesAsText)->Unit(benchmark::kNanosecond);
#ifdef KALVERO_HAVE_MUPARSER
BENCHMARK(BM_TenFormulasWithVariablesMuparser)->Unit(benchmark::kNanosecond);
#endif

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ours = reporter.ns.find("BM_TenFormulasWithVariables");
    const auto text = reporter.ns.find("BM_TenFormulasWithVariablesAsText");
    if (ours != reporter.ns.end() && text != reporter.ns.end())
        std::printf("with variables: compiled %.1f ns, text %.1f ns per evaluation (text / compiled %.2f)\n",
                    ours->second, text->second, text->second / ours->second);
#ifdef KALVERO_HAVE_MUPARSER
    const auto mu = reporter.ns.find("BM_TenFormulasWithVariablesMuparser");
    if (ours != reporter.ns.end() && mu != reporter.ns.end())
        std::printf("with variables: compiled %.1f ns, muparser %.1f ns per evaluation "
                    "(compiled / muparser %.2f, goal at most 2)\n",
                    ours->second, mu->second, ours->second / mu->second);
#else
    std::printf("muparser is not installed (libmuparser-dev): no comparison run\n");
#endif
    return 0;
}
