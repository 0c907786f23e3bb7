// Formula evaluation speed. ListPass: the values list of a large configuration (200 device
// dictionaries of 100 variables, 1,000 expressions of three paths each) updated once, as the
// polling thread's internal list does every pass; reported as evaluations per second, with the
// path cache warm and, for comparison, right after a structural change. TenFormulas: formulas
// without paths; its time column is nanoseconds per evaluation.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK(BM_ListPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListPassAfterTreeChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenFormulas)->Unit(benchmark::kNanosecond);
