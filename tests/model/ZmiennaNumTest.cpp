// Numeric variables: scaling, limits, the no-value marker, floating-point faults, value texts,
// construction from register rows.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kalvero/model/Slownik.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/datetime/DateTime.h"
#include "platform/format/Format.h"

namespace kalvero {
namespace {

// The four bits that Update sets or clears. Rows compare only these, so other bits such as
// zfPolled or zfUser never disturb an expectation.
constexpr uint32_t kLimitFlags = zfValid | zfBelowMin | zfAboveMax | zfError;

// One row of the scaling table: a variable's scale, offset and limits, the raw input passed to
// Update, and the value and limit flags it must leave.
struct UpdateCase {
    const char* what;
    float scale;
    float offset;
    float minimum;
    float maximum;
    double raw;
    double value;   // expected stored value
    uint32_t flags; // expected among zfValid, zfBelowMin, zfAboveMax, zfError
};

TEST(ZmiennaNumUpdate, ScalingLimitsAndMarker)
{
    // With limits at minus and plus the float marker, the defaults that DefaultConstruction
    // checks, only rows with explicit limits such as 10 and 20 can set zfBelowMin or zfAboveMax.
    const float lo = -static_cast<float>(NoValue), hi = static_cast<float>(NoValue);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Example from the first row: 250 * 0.01 + 5 = 7.5. Scales 0.1 and 0.001 must give the exact
    // decimal (1234 gives 123.4), while 0.2 gives double(0.2f) * 10, not 2.0. Scaling 1e20 by 2
    // passes the marker, so that row ends with no value. The last limit row checks limits against
    // the scaled 9.5, not the raw 95.
    const std::vector<UpdateCase> cases = {
        {"0.01 and offset 5: exact", 0.01f, 5, lo, hi, 250, 7.5, zfValid},
        {"0.1 is the exact decimal", 0.1f, 0, lo, hi, 1234, 123.4, zfValid},
        {"0.001 is the exact decimal", 0.001f, 0, lo, hi, 1500, 1.5, zfValid},
        {"other scales widen the float", 2.5f, -1, lo, hi, 4, 9.0, zfValid},
        {"scale 0.2 widened, not rounded to a decimal", 0.2f, 0, lo, hi, 10, double(0.2f) * 10, zfValid},
        {"1e21 is no value", 1, 0, lo, hi, 1e21, NoValue, 0},
        {"the marker itself is no value", 1, 0, lo, hi, NoValue, NoValue, 0},
        {"minus the marker is no value", 1, 0, lo, hi, -NoValue, NoValue, 0},
        {"-1e19 is a value", 1, 0, lo, hi, -1e19, -1e19, zfValid},
        {"the double 1e20 is below the float marker", 1, 0, lo, hi, 1e20, 1e20, zfValid},
        {"scaled beyond the marker is no value", 2, 0, lo, hi, 1e20, NoValue, 0},
        {"no value is not scaled", 0.1f, 5, lo, hi, 1e21, NoValue, 0},
        {"NaN is no value", 1, 0, lo, hi, nan, NoValue, 0},
        {"equal to the minimum is not below", 1, 0, 10, 20, 10, 10, zfValid},
        {"below the minimum", 1, 0, 10, 20, 9.5, 9.5, zfValid | zfBelowMin},
        {"equal to the maximum is not above", 1, 0, 10, 20, 20, 20, zfValid},
        {"above the maximum sets only that bit", 1, 0, 10, 20, 21, 21, zfValid | zfAboveMax},
        {"limits apply after scaling", 0.1f, 0, 10, 20, 95, 9.5, zfValid | zfBelowMin},
        {"underflow while scaling leaves no value", 1e-20f, 0, lo, hi, 1e-300, NoValue, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TZmiennaNum v;
        v.scale = c.scale;
        v.offset = c.offset;
        v.minimum = c.minimum;
        v.maximum = c.maximum;
        // Both bits are raised before each update. Rows that expect only zfValid, or nothing, then
        // show that Update cleared them.
        v.SetFlags(zfError | zfBelowMin, 1); // cleared by every update
        // The stamp set here must come back unchanged, so Update leaves the time stamp alone.
        v.SetTimeStamp(123.0);
        // Update returns 0 even when it leaves no value. The outcome shows only in Value and the
        // flags.
        EXPECT_EQ(v.Update(c.raw), 0);
        EXPECT_EQ(v.Value(), c.value);
        EXPECT_EQ(v.TestFlags(kLimitFlags), c.flags);
        EXPECT_EQ(v.TimeStamp(), 123.0); // whoever updates sets the time stamp
    }
}

// Widening 0.1f gives about 0.100000001490116, so 1234 times it is about 123.4000018. This must
// differ from what Update stores, which the table requires to be exactly 123.4.
TEST(ZmiennaNumUpdate, SingleScaleFactorIsNeverUsedForTheDecimals)
{
    TZmiennaNum v;
    v.scale = 0.1f;
    v.Update(1234);
    EXPECT_NE(v.Value(), 1234 * static_cast<double>(0.1f));
}

TEST(ZmiennaNumUpdate, FaultsRaisedBeforeTheUpdateDoNotCount)
{
    TZmiennaNum v;
    // Overflow and invalid are raised by code outside the variable. Update must still store 5 as
    // valid and leave none of these faults raised afterwards, with inexact excepted.
    std::feraiseexcept(FE_OVERFLOW | FE_INVALID);
    v.Update(5);
    EXPECT_EQ(v.Value(), 5.0);
    EXPECT_TRUE(v.TestFlags(zfValid));
    EXPECT_FALSE(std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT));
}

// One formula for the expression variable e, with the values given to the plain variables a and b
// that it reads.
struct FaultCase {
    const char* formula;
    double a;
    double b;
    double value; // NoValue: the update must leave no value
};

// Underflow, overflow and invalid operations in a formula leave no value, even where the result
// itself looks ordinary; faults raised before the update do not count.
TEST(ZmiennaNumUpdate, FloatingPointFaultsOfFormulas)
{
    // The smallest normal double. Halving it gives an exact subnormal, which raises no underflow
    // fault and so stays a valid value.
    const double min = std::numeric_limits<double>::min();
    const std::vector<FaultCase> cases = {
        {"$a*$b", 1e-200, 1e-200, NoValue},           // underflow to 0
        {"$a*$b*1e300", 1e-160, 1e-160, NoValue},     // underflow on the way
        {"$a/$b*1e300", 1e-300, 1e19, NoValue},
        {"$a^2*1e300", 1e-160, 0, NoValue},
        {"Sin($a)*1e300", 1e-310, 0, NoValue},        // the sine of a tiny number is tiny
        {"$a*1e300*1e300", 1e10, 0, NoValue},         // overflow
        {"$a-$b", 3e-310, 1e-310, 3e-310 - 1e-310},   // tiny but exact: no fault
        {"$a*$b", min, 0.5, min / 2},
        {"$a*$b", 1e-200, 0, 0.0},
        {"$a/$b", 1, 3, 1.0 / 3},
        {"Sqrt($a)+Ln($b)", 1e-300, 1e-300, std::sqrt(1e-300) + std::log(1e-300)},
    };
    // The dictionary holds a and b as plain variables and e as an expression, so e's formula
    // resolves $a and $b among its siblings.
    TSlownik d("D", "", 100);
    auto* a = new TZmiennaNum();
    a->SetName("a");
    a->id = 1;
    d.AddChild(a);
    auto* b = new TZmiennaNum();
    b->SetName("b");
    b->id = 2;
    d.AddChild(b);
    auto* e = new TZmiennaNum();
    e->SetName("e");
    e->id = 3;
    e->kind = kKindExpression;
    d.AddChild(e);
    for (const FaultCase& c : cases) {
        // Each formula runs twice, once from a clear status and once with overflow, invalid and
        // underflow already raised. The result must be the same both times.
        for (const bool stale : {false, true}) {
            SCOPED_TRACE(std::string(c.formula) + (stale ? " after a fault of other code" : ""));
            a->Update(c.a);
            b->Update(c.b);
            e->AssignFormula(c.formula);
            // Clearing here makes the first pass really start clean. The stale pass then raises
            // its faults after this clear and before the update.
            std::feclearexcept(FE_ALL_EXCEPT);
            if (stale)
                std::feraiseexcept(FE_OVERFLOW | FE_INVALID | FE_UNDERFLOW);
            // The raw 0 does not matter here, because none of these formulas reads $X.
            e->Update(0);
            EXPECT_EQ(e->Value(), c.value);
            // A valid result must carry zfValid alone, and a no-value result none of the four
            // limit bits.
            EXPECT_EQ(e->TestFlags(kLimitFlags), c.value == NoValue ? 0u : zfValid);
        }
    }
    // The status is cleared so that later tests do not start with the faults raised above.
    std::feclearexcept(FE_ALL_EXCEPT);
}

struct FormulaCase {
    const char* what;
    // A null formula leaves the expression without one.
    const char* formula; // nullptr: none
    double raw;
    double value;
    bool valid;
};

TEST(ZmiennaNumUpdate, ExpressionKind)
{
    TSlownik d("D", "", 100);
    auto* ok = new TZmiennaNum();
    ok->SetName("ok");
    ok->id = 1;
    d.AddChild(ok);
    // ok holds 4, so "$ok*2" must give 8.
    ok->Update(4);
    auto* dead = new TZmiennaNum();
    dead->SetName("dead");
    dead->id = 2;
    d.AddChild(dead); // never updated: no valid value
    auto* big = new TZmiennaNum();
    big->SetName("big");
    big->id = 3;
    d.AddChild(big);
    // The scaling table accepts 1e20 as a value, so "$big*2" yields 2e20, which lies past the
    // marker.
    big->Update(1e20);
    ASSERT_TRUE(big->TestFlags(zfValid));

    const std::vector<FormulaCase> cases = {
        {"without a formula the raw value stays, unscaled", nullptr, 3.5, 3.5, true},
        {"the formula reads the value just stored", "$X+1", 4, 5, true},
        {"the formula sees other variables", "$ok*2", 0, 8, true},
        {"a strict reference to an invalid variable", "$dead+1", 1, NoValue, false},
        {"a result above 1e20 is no value", "$big*2", 1, NoValue, false},
        {"an unresolvable path", "$nowhere", 1, NoValue, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* v = new TZmiennaNum();
        v->kind = kKindExpression;
        v->SetName("e");
        v->id = 10;
        v->scale = 2; // never applied to expressions
        // For the null row, raw 3.5 is stored as it is, and the scale of 2 set above is not
        // applied to it.
        v->AssignFormula(c.formula);
        d.AddChild(v);
        v->Update(c.raw);
        EXPECT_EQ(v->Value(), c.value);
        EXPECT_EQ(v->TestFlags(zfValid) != 0, c.valid);
        v->SetFlags(zfUser, 1);
        // Each variable is removed again before the next case, so every case can reuse the name
        // "e" and id 10 without meeting a twin in d.
        d.RemoveChild(v);
    }
}

struct TextCase {
    const char* what;
    bool valid;
    bool dateTime;
    double value;
    const char* unit;
    const char* format;
    std::string text;
};

// Text formatting reads the process-wide default settings: comma as decimal separator, space for
// thousands, dash between date parts and colon in times.
TEST(ZmiennaNumGetValue, DisplayTexts)
{
    platform::FormatSettings fs;
    fs.decimalSeparator = ',';
    fs.thousandSeparator = ' ';
    fs.dateSeparator = '-';
    fs.timeSeparator = ':';
    // The previous defaults are saved here and restored after the loop, so other tests keep their
    // settings.
    const platform::FormatSettings saved = platform::defaultFormatSettings();
    platform::setDefaultFormatSettings(fs);

    const double stamp = platform::EncodeDateTime(2024, 3, 5, 10, 20, 30, 0);
    const double year9000 = platform::EncodeDate(9000, 1, 1);
    const std::vector<TextCase> cases = {
        {"no value", false, false, 1234.5, "kW", kDefaultValueFormat, "*****"},
        {"default format with unit", true, false, 1234.5, "kW", kDefaultValueFormat, "1 234,5 kW"},
        {"without unit a blank stays", true, false, 1234.5, "", kDefaultValueFormat, "1 234,5 "},
        {"three decimals at most", true, false, -0.12345, "V", kDefaultValueFormat, "-0,123 V"},
        {"fixed decimals", true, false, 7.5, "A", "0.00", "7,50 A"},
        {"date-time with its pattern", true, true, stamp, "", "yyyy/mm/dd hh:nn:ss", "2024-03-05 10:20:30 "},
        {"date-time from the year 9000", true, true, year9000, "h", "yyyy/mm/dd", "??? h"},
        {"date-time just before 9000", true, true, year9000 - 1, "", "yyyy/mm/dd", "8999-12-31 "},
        {"date-time the formatter refuses", true, true, -800000.0, "", "yyyy/mm/dd", "???? "},
        {"number the formatter refuses", true, false, std::numeric_limits<double>::infinity(), "h",
         kDefaultValueFormat, "???? h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TZmiennaNum v;
        // StoreValue only places the number, and the flags are set separately, so each row
        // controls zfValid and zfDateTime directly.
        v.StoreValue(c.value);
        v.SetFlags(zfValid, c.valid);
        v.SetFlags(zfDateTime, c.dateTime);
        v.unit = c.unit;
        v.format = c.format;
        // Starting from "old" proves that GetValue overwrites the text, including with "*****" for
        // no value.
        std::string text = "old";
        // The stored number is returned whether or not the variable is valid.
        EXPECT_EQ(v.GetValue(&text), c.value);
        EXPECT_EQ(text, c.text);
        // A null text pointer is accepted and only the value is returned.
        EXPECT_EQ(v.GetValue(nullptr), c.value);
    }
    platform::setDefaultFormatSettings(saved);
}

TEST(ZmiennaNum, DefaultConstruction)
{
    TZmiennaNum v;
    EXPECT_STREQ(v.Name(), "An");
    // The default description is the string loaded by its resource id, not a literal.
    EXPECT_EQ(std::string(v.Description()), std::string(LoadStr(50069)));
    EXPECT_EQ(v.kind, 1);
    EXPECT_EQ(v.Value(), NoValue);
    EXPECT_EQ(v.minimum, -static_cast<float>(NoValue));
    EXPECT_EQ(v.maximum, static_cast<float>(NoValue));
    EXPECT_EQ(v.countState, static_cast<float>(NoValue));
    EXPECT_EQ(v.format, "###,##0.###");
    EXPECT_EQ(v.TestFlags(kLimitFlags), 0u);
}

TEST(ZmiennaNum, ConstructionFromRegisterRows)
{
    // Each row gives id, type, name, description, scale, offset, unit-or-formula text and a string
    // id.
    TRegisterRow rows[] = {
        {40, 0x0301, "Ua", "Napiecie fazy", 0.1f, 2.0f, "V", 0, 0},
        {41, 9, "Suma", "Suma mocy", 1.0f, 0.0f, "$Ua*3", 0, 0},
        {42, 4, "Bez", nullptr, 1.0f, 0.0f, nullptr, 0, 0},
        {43, 1, "Opis", "literal", 1.0f, 0.0f, nullptr, 50069, 0},
    };
    // The kind is the low byte of the type: 0x0301 & 0xFF is 1, which gives a.kind 1 and the text
    // "V" used as the unit.
    TZmiennaNum a(rows[0], rows[0].type & 0xFF);
    EXPECT_STREQ(a.Name(), "Ua");
    EXPECT_STREQ(a.Description(), "Napiecie fazy");
    EXPECT_EQ(a.kind, 1);
    EXPECT_EQ(a.id, 40);
    EXPECT_EQ(a.scale, 0.1f);
    EXPECT_EQ(a.offset, 2.0f);
    EXPECT_EQ(a.unit, "V");
    EXPECT_EQ(a.GetFormula(), nullptr);
    EXPECT_EQ(a.Value(), NoValue);

    // For kind 9 the same text field becomes the formula, and the unit stays empty.
    TZmiennaNum s(rows[1], 9);
    EXPECT_EQ(s.unit, "");
    ASSERT_NE(s.GetFormula(), nullptr);
    EXPECT_STREQ(s.GetFormula(), "$Ua*3");
    EXPECT_NE(s.GetFormula(), rows[1].unitOrFormula); // a copy

    // A null description and a null unit both read back as empty strings.
    TZmiennaNum b(rows[2], 4);
    EXPECT_STREQ(b.Description(), "");
    EXPECT_EQ(b.unit, "");

    // A string id wins over the literal text.
    EXPECT_EQ(std::string(RegisterRowDescription(rows[3])), std::string(LoadStr(50069)));
    EXPECT_STREQ(RegisterRowDescription(rows[0]), "Napiecie fazy");
    // The last field of a group is its string id. With 0 the literal name "Grupa" is used, and
    // otherwise the loaded string.
    TParamGroup groups[] = {{0, rows, "Grupa", 0, 2, 0, 0}, {0, rows, "Grupa", 0, 2, 0, 50069}};
    EXPECT_STREQ(ParamGroupName(groups[0]), "Grupa");
    EXPECT_EQ(std::string(ParamGroupName(groups[1])), std::string(LoadStr(50069)));
}

TEST(ZmiennaNum, CopyKeepsFieldsAndStartsInvalid)
{
    TZmiennaNum v;
    v.Update(42);
    // zfAboveMax and zfError are set on the source to show that Clone drops them.
    v.SetFlags(zfAboveMax | zfError, 1);
    v.minimum = 1;
    v.maximum = 2;
    v.countState = 3;
    v.scale = 4;
    v.offset = 5;
    v.reservedA = 1;
    v.reservedD = 77;
    v.unit = "m3/h";
    v.format = "0.0";
    v.AssignFormula("$a");
    // Clone copies value, limits, scale, offset, reserved fields, unit, format and formula. It
    // resets the four limit bits and sets zfPolled.
    std::unique_ptr<TZmiennaNum> c(static_cast<TZmiennaNum*>(v.Clone()));
    EXPECT_EQ(c->Value(), 42.0);
    EXPECT_EQ(c->minimum, 1);
    EXPECT_EQ(c->maximum, 2);
    EXPECT_EQ(c->countState, 3);
    EXPECT_EQ(c->scale, 4);
    EXPECT_EQ(c->offset, 5);
    EXPECT_EQ(c->reservedA, 1);
    EXPECT_EQ(c->reservedD, 77u);
    EXPECT_EQ(c->unit, "m3/h");
    EXPECT_EQ(c->format, "0.0");
    EXPECT_STREQ(c->GetFormula(), "$a");
    EXPECT_EQ(c->TestFlags(kLimitFlags), 0u);
    EXPECT_TRUE(c->TestFlags(zfPolled));
}

} // namespace
} // namespace kalvero
