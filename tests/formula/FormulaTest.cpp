// Formulas evaluated on objects of a small tree: the language at both start levels, the
// reference rules, Count, the formula test of SetFormula, the date-time words, GrayToBinary and
// the resolved-path cache.
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/model/Formula.h"
#include "kalvero/model/TreeGeneration.h"
#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "tests/formula/FormulaCases.h"
#include "tests/formula/FormulaTree.h"

namespace {

using expr::Error;
using formula_test::FormulaTree;
using kalvero::NoValue;
using kalvero::zfError;
using kalvero::zfEvaluating;
using kalvero::zfStrictRefs;
using kalvero::zfValid;

using formula_test::Case;
using formula_test::Fails;

// Evaluates through both entry points and checks that they agree with the case and with each
// other: EvaluateFormula for the error kind, TZmienna::Evaluate for zfError and the rule that
// out is written only on success.
void Check(kalvero::TZmienna& owner, const Case& c, int level)
{
    SCOPED_TRACE(std::string("\"") + c.text + "\" at level " + std::to_string(level));
    const expr::Result r = kalvero::EvaluateFormula(owner, c.text, level);
    EXPECT_EQ(r.error, c.error) << expr::ErrorName(r.error);
    if (c.error == Error::None) {
        EXPECT_EQ(r.stop, nullptr);
        EXPECT_NEAR(r.value, c.value, 1e-12 * std::max(1.0, std::fabs(c.value)));
    }

    owner.SetFlags(zfError, 0);
    double out = -12345.0;
    owner.Evaluate(c.text, &out, level);
    EXPECT_EQ(owner.TestFlags(zfError) != 0, c.error != Error::None);
    if (c.error == Error::None)
        EXPECT_EQ(out, r.value);
    else
        EXPECT_EQ(out, -12345.0);
    owner.SetFlags(zfError, 0);
}

TEST(Formula, LanguageGivesTheSameResultsAtBothStartLevels)
{
    FormulaTree t;
    t.owner->StoreValue(5.0);
    t.owner->SetFlags(zfValid, 1);
    for (const Case& c : formula_test::LanguageCases()) {
        Check(*t.owner, c, -1);
        Check(*t.owner, c, 0);
    }
}

TEST(Formula, ReferenceRulesFollowTheOwnerAndTargetFlags)
{
    struct RefCase {
        uint32_t ownerFlags; // set on V besides what the fixture gives
        bool strict;
        uint32_t targetFlags; // zfValid / zfEvaluating on inv
        const char* text;
        double value;
        Error error;
    };
    const RefCase cases[] = {
        {0, true, 0, "$D.inv", 0, Error::Reference},
        {0, false, 0, "$D.inv", 0, Error::None},
        {0, false, 0, "$D.inv+2", 2, Error::None},
        {0, true, zfEvaluating, "$D.inv", NoValue, Error::None}, // the target's value is read
        {0, true, zfValid, "$D.inv", NoValue, Error::None},
        {0, false, 0, "$D.nope", 0, Error::Reference},
        // Under test every resolvable reference is the stand-in, valid or not.
        {zfEvaluating, true, 0, "$D.inv", 9.9, Error::None},
        {zfEvaluating, true, 0, "$D.a*$E.w", 9.9 * 9.9, Error::None},
        {zfEvaluating, true, 0, "$D.nope", 0, Error::Reference},
    };
    for (const RefCase& c : cases) {
        FormulaTree t;
        t.owner->SetFlags(c.ownerFlags, 1);
        t.owner->SetFlags(zfStrictRefs, c.strict ? 1 : 0);
        t.inv->SetFlags(c.targetFlags, 1);
        SCOPED_TRACE(c.text);
        Check(*t.owner, {c.text, c.value, c.error}, -1);
        Check(*t.owner, {c.text, c.value, c.error}, 0);
    }
}

TEST(Formula, EvaluateRefusesToStartWhileTheErrorBitIsSet)
{
    FormulaTree t;
    t.owner->SetFlags(zfError, 1);
    double out = 3.0;
    EXPECT_EQ(t.owner->Evaluate("1+1", &out, -1), nullptr);
    EXPECT_EQ(out, 3.0);
    EXPECT_NE(t.owner->TestFlags(zfError), 0u);

    t.owner->SetFlags(zfError, 0);
    EXPECT_EQ(t.owner->Evaluate(nullptr, &out, -1), nullptr);
    EXPECT_EQ(out, 3.0);
    EXPECT_EQ(t.owner->TestFlags(zfError), 0u);

    // A failure returns where it was found.
    const struct {
        const char* text;
        int at;
    } failures[] = {{"1+(2", 4}, {"2)*3", 1}, {"1+$D.nope*2", 9}, {"3 (4)", 2}};
    for (const auto& f : failures) {
        t.owner->SetFlags(zfError, 0);
        EXPECT_EQ(t.owner->Evaluate(f.text, &out, -1), f.text + f.at) << f.text;
        EXPECT_NE(t.owner->TestFlags(zfError), 0u);
    }
}

TEST(Formula, ExpressionUpdatesWithFailingFormulaBecomeNoValue)
{
    struct UpdateCase {
        const char* formula;
        double value;
    };
    const UpdateCase cases[] = {
        {"$D.a*2", 8},
        {"$X+1", 11}, // the value just stored is visible to the formula
        {"$D.inv", NoValue},
        {"1/$D.zero", NoValue},
        {"($D.a", NoValue},
        {"1e19*1e2", NoValue}, // above 1e20
    };
    for (const UpdateCase& c : cases) {
        FormulaTree t;
        t.owner->AssignFormula(c.formula);
        t.owner->Update(10.0);
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(t.owner->Value(), c.value);
        EXPECT_EQ(t.owner->TestFlags(zfValid) != 0, c.value != NoValue);
    }
}

TEST(Formula, CountCountsRisesOfItsArgumentBetweenUpdates)
{
    FormulaTree t;
    t.owner->AssignFormula("Count($D.a)");
    t.owner->StoreValue(0.0);
    struct Step {
        double a;      // NaN: a loses its value (strict references make the argument fail)
        double count;  // the owner's value after the update
        float state;   // countState after the update
    };
    const Step steps[] = {
        {1, 0, 1},    // the first value is not a rise
        {2, 1, 2},    {2, 1, 2}, {1, 1, 1}, {3, 2, 3},
        {NAN, 2, static_cast<float>(NoValue)}, // failing argument: no error, state reset
        {5, 2, 5},    // not a rise from the reset state
        {6, 3, 6},
    };
    for (const Step& s : steps) {
        if (std::isnan(s.a))
            t.a->SetFlags(zfValid, 0);
        else
            t.a->Update(s.a);
        t.owner->Update(t.owner->Value());
        SCOPED_TRACE(s.a);
        EXPECT_EQ(t.owner->TestFlags(zfError), 0u);
        EXPECT_EQ(t.owner->Value(), s.count);
        EXPECT_EQ(t.owner->countState, s.state);
    }
}

TEST(Formula, CountErrors)
{
    FormulaTree t;
    t.owner->StoreValue(4.0);
    t.owner->countState = 1.0f;
    // A fault inside the argument is not taken back, and leaves the state alone.
    Check(*t.owner, Fails("Count(1e300*1e300)", Error::Overflow), -1);
    EXPECT_EQ(t.owner->countState, 1.0f);
    // Nor is malformed text.
    Check(*t.owner, Fails("Count($D.nope 1)", Error::Syntax), -1);
    EXPECT_EQ(t.owner->countState, 1.0f);
    // An error before Count stops evaluation: Count does not run.
    Check(*t.owner, Fails("$D.nope+Count(7)", Error::Reference), -1);
    EXPECT_EQ(t.owner->countState, 1.0f);
    // Owners that are not numeric variables cannot count.
    Check(*t.plain, Fails("Count(1)", Error::NotHere), -1);
    Check(*t.plain, Fails("Count", Error::NotHere), 0);
}

TEST(Formula, SetFormulaTestsWithoutValuesAndWithoutSideEffects)
{
    for (const formula_test::SetCase& c : formula_test::SetFormulaCases()) {
        FormulaTree t;
        t.owner->StoreValue(0.0);
        t.owner->countState = 2.5f;
        const uint32_t before = t.owner->Flags();
        SCOPED_TRACE(c.text);
        const int r = t.owner->SetFormula(c.text);
        EXPECT_EQ(r != 0, c.refused);
        EXPECT_EQ(t.owner->TestFlags(zfError) != 0, c.refused);
        ASSERT_NE(t.owner->GetFormula(), nullptr); // stored even when refused
        EXPECT_STREQ(t.owner->GetFormula(), c.text);
        EXPECT_EQ(t.owner->countState, 2.5f);
        EXPECT_EQ(t.owner->Value(), 0.0);
        EXPECT_EQ(t.owner->Flags() & ~zfError, before & ~zfError);
    }

    FormulaTree t;
    t.owner->SetFlags(zfError, 1);
    t.owner->SetFormula("1");
    EXPECT_EQ(t.owner->SetFormula(""), 0); // no formula, and the old error is gone
    EXPECT_EQ(t.owner->GetFormula(), nullptr);
    EXPECT_EQ(t.owner->SetFormula(nullptr), 0);
    EXPECT_NE(t.plain->SetFormula("Count(1)"), 0);
}

TEST(Formula, DateTimeWordsReadTheFormulaClock)
{
    struct ClockCase {
        int day; // of December 2026; the 13th is a Sunday
        int hour, minute;
        int dayOfWeek;
    };
    const ClockCase cases[] = {{13, 15, 30, 1}, {19, 0, 0, 7}, {16, 23, 59, 4}};
    FormulaTree t;
    for (const ClockCase& c : cases) {
        platform::ManualClock clock(platform::EncodeDateTime(2026, 12, c.day, c.hour, c.minute, 0, 0));
        kalvero::SetFormulaClock(&clock);
        const double date = platform::EncodeDate(2026, 12, c.day);
        const double time = platform::EncodeTime(c.hour, c.minute, 0, 0);
        SCOPED_TRACE(c.day);
        for (int level : {-1, 0}) {
            Check(*t.owner, {"#DAYOFWEEK", static_cast<double>(c.dayOfWeek)}, level);
            Check(*t.owner, {"#DATE", date}, level);
        }
        // Times within a millisecond: the clock's date-time is one double.
        const struct {
            const char* text;
            double value;
        } near[] = {{"#TIME", time}, {"#DATETIME", date + time}, {"#DATETIME-#DATE-#TIME", 0}};
        for (const auto& n : near) {
            const expr::Result r = kalvero::EvaluateFormula(*t.owner, n.text, 0);
            EXPECT_EQ(r.error, Error::None) << n.text;
            EXPECT_NEAR(r.value, n.value, 1e-8) << n.text;
        }
        kalvero::SetFormulaClock(nullptr);
    }
}

TEST(Formula, GrayToBinaryDecodesSixteenBits)
{
    // Encoding n as n ^ (n >> 1) and decoding must give n back for every 16-bit value.
    for (int n = 0; n < 65536; ++n)
        ASSERT_EQ(kalvero::GrayToBinary(n ^ (n >> 1)), n);
    EXPECT_EQ(kalvero::GrayToBinary(0x10003), 2);
    EXPECT_EQ(kalvero::GrayToBinary(-1), 0xAAAA); // Gray 1111... is 1010...
}

TEST(Formula, ResolvedPathsFollowRenamesAndStructuralChanges)
{
    FormulaTree t;
    Check(*t.owner, {"$D.a", 4}, -1);
    Check(*t.owner, {"$a", 4}, -1);

    t.a->SetName("q"); // no structural change
    Check(*t.owner, Fails("$D.a", Error::Reference), -1);
    Check(*t.owner, Fails("$a", Error::Reference), -1);
    Check(*t.owner, {"$D.q", 4}, -1);

    t.d->SetName("G");
    Check(*t.owner, Fails("$D.q", Error::Reference), -1);
    Check(*t.owner, {"$G.q", 4}, -1);

    // A new object of the old name is found, the removed one is never touched again.
    const uint64_t gen = kalvero::TreeGeneration();
    t.a->SetFlags(kalvero::zfUser, 1);
    t.d->RemoveChild(t.a);
    EXPECT_NE(kalvero::TreeGeneration(), gen);
    Check(*t.owner, Fails("$G.q", Error::Reference), -1);
    formula_test::AddNum(*t.d, "q", 1, 42.0);
    Check(*t.owner, {"$G.q", 42}, -1);
    Check(*t.owner, {"$X.q*2", 84}, 0);
}

TEST(Formula, ThreadsEvaluateTheSameTreeAtOnce)
{
    // The polling thread and the GUI thread both evaluate; each keeps its own resolved paths.
    FormulaTree t;
    auto* other = formula_test::AddNum(*t.e, "U", 2, 1.0);
    formula_test::AddNum(*t.e, "b", 3, 0.5);
    const char* const text = "$D.a+$E.w*$X.b-$E.this";
    std::atomic<int> wrong{0};
    auto work = [&](kalvero::TZmienna* owner, double expected) {
        for (int i = 0; i < 20000; ++i) {
            const expr::Result r = kalvero::EvaluateFormula(*owner, text, i & 1 ? -1 : 0);
            if (r.error != Error::None || r.value != expected)
                wrong.fetch_add(1);
        }
    };
    // $X.b names the owner's own dictionary: D's b (3) from V, E's b (0.5) from U.
    std::thread polling(work, t.owner, 4 + 7 * 3);
    std::thread gui(work, other, 4 + 7 * 0.5);
    polling.join();
    gui.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
