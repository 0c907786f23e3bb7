// Formulas from arbitrary bytes on a small tree. The first byte picks the owner's flags: bit 0
// strict references, bit 1 the formula test (stand-ins), bit 2 the non-numeric owner. Besides
// running clean under the sanitizers, the result must not depend on the start level, a success
// must be finite, and the compiled formula must give what the text gives.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kalvero/model/Formula.h"
#include "platform/datetime/Clock.h"
#include "tests/formula/FormulaTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static formula_test::FormulaTree tree;
    static platform::ManualClock clock(46000.5); // a fixed clock: both levels see one time
    kalvero::SetFormulaClock(&clock);
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    kalvero::TZmienna& owner = (mode & 4) ? *tree.plain : *tree.owner;
    owner.SetFlags(kalvero::zfStrictRefs, mode & 1);
    owner.SetFlags(kalvero::zfEvaluating, mode & 2);

    expr::Result results[2];
    for (int i = 0; i < 2; ++i) {
        tree.owner->countState = 3.0f; // Count must see the same state at both levels
        tree.owner->StoreValue(2.0);
        results[i] = kalvero::EvaluateFormula(owner, text.c_str(), i - 1);
    }
    if (results[0].error != results[1].error)
        std::abort();
    if (results[0].error == expr::Error::None) {
        if (!std::isfinite(results[0].value) || results[0].value != results[1].value)
            std::abort();
        // A whole formula is used up; a stop position means an error.
        if (results[0].stop != nullptr)
            std::abort();
    } else if (results[0].stop == nullptr ||
               results[0].stop < text.c_str() || results[0].stop > text.c_str() + text.size()) {
        std::abort();
    }

    // The compiled formula gives what the text gave: value, error kind, position, count state.
    owner.AssignFormula(text.c_str());
    if (const char* own = owner.GetFormula()) {
        for (int i = 0; i < 2; ++i) {
            tree.owner->countState = 3.0f;
            tree.owner->StoreValue(2.0);
            const float before = tree.owner->countState;
            const expr::Result byText = kalvero::EvaluateFormula(owner, text.c_str(), i - 1);
            const float afterText = tree.owner->countState;
            tree.owner->countState = before;
            const expr::Result compiled = kalvero::EvaluateOwnFormula(owner, i - 1);
            if (compiled.error != byText.error)
                std::abort();
            // A text wrong whatever the values runs nothing compiled; the text may have counted.
            if (owner.FormulaProgram().state() != expr::Program::State::Static &&
                std::memcmp(&tree.owner->countState, &afterText, sizeof afterText) != 0)
                std::abort();
            if (byText.error == expr::Error::None && compiled.value != byText.value)
                std::abort();
            const auto offset = [](const char* stop, const char* base) { return stop ? stop - base : -1; };
            if (offset(compiled.stop, own) != offset(byText.stop, text.c_str()))
                std::abort();
        }
    }

    owner.SetFlags(kalvero::zfEvaluating, 0);
    owner.SetFlags(kalvero::zfError, 0);
    owner.SetFormula(text.c_str());
    owner.SetFlags(kalvero::zfError, 0);
    return 0;
}
