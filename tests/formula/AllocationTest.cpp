// Evaluations of formulas on an unchanged tree allocate nothing: every allocation of the
// process is counted while the formulas run.
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "kalvero/model/Formula.h"
#include "tests/formula/FormulaTree.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(FormulaAllocation, EvaluationsOnAnUnchangedTreeAllocateNothing)
{
    formula_test::FormulaTree t;
    t.owner->StoreValue(1.0);
    const char* const formulas[] = {
        "$D.a+$E.w*($X.b-1)", "Sin($D.x)^2+Cos($D.x)^2", "Count($D.a)+$V",
        "#DATETIME-#DATE>=0&&$E.this==0", "GrayaToBin(6)<<2|1", "-(1+2)*-3", "$D.nope+1",
        "1/($D.a-$D.a)",
    };
    // The first round fills the path cache.
    for (const char* f : formulas)
        kalvero::EvaluateFormula(*t.owner, f, -1);
    const long before = allocations.load();
    for (int round = 0; round < 100; ++round) {
        for (const char* f : formulas) {
            for (int level : {-1, 0}) {
                t.owner->SetFlags(kalvero::zfError, 0);
                double out = 0.0;
                t.owner->Evaluate(f, &out, level);
            }
        }
    }
    EXPECT_EQ(allocations.load() - before, 0);
}

} // namespace
