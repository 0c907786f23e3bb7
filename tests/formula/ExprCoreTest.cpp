// The parser core on its own, with a resolver of a few fixed words: the parts that every program
// using the core relies on (start levels, error classes and recovery, the test mode, limits,
// number reading and the arithmetic helpers).
#include <cmath>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/expr/Expr.h"

namespace {

using expr::Error;

// Words: a=2 b=3, s a stand-in 9.9, bad without a value, F( ) a catching function (arg + 100,
// or -1 for a failed argument), G( ) a plain one (arg * 2), L( ) failing at or below 0,
// H( ) a static refusal.
struct TableResolver {
    bool test = false;
    int lookups = 0; // Word calls that had to evaluate
    int calls = 0;

    bool TestMode() const { return test; }
    bool Catches(int fn) const { return fn == 0 && !test; }

    Error Word(std::string_view w, bool evaluate, expr::Value& v, int& fn)
    {
        if (w == "F" || w == "G" || w == "L") {
            fn = w == "F" ? 0 : w == "G" ? 1 : 2;
            return Error::None;
        }
        if (w == "H")
            return Error::NotHere;
        if (w != "a" && w != "b" && w != "s" && w != "bad")
            return Error::UnknownWord;
        if (!evaluate)
            return Error::None;
        ++lookups;
        if (w == "bad")
            return Error::Reference;
        v = w == "a" ? expr::Value{2.0, false} : w == "b" ? expr::Value{3.0, false} : expr::Value{9.9, true};
        return Error::None;
    }

    Error Call(int fn, const expr::Value& arg, Error argError, expr::Value& out)
    {
        ++calls;
        out = {0.0, arg.standIn};
        if (fn == 0) {
            out.v = argError != Error::None ? -1.0 : arg.v + 100.0;
            return Error::None;
        }
        if (fn == 1) {
            out.v = arg.v * 2.0;
            return Error::None;
        }
        if (!(arg.v > 0.0))
            return Error::Domain;
        out.v = std::log(arg.v);
        return Error::None;
    }
};

static_assert(expr::Resolver<TableResolver>);

expr::Result Eval(const std::string& text, int level, TableResolver& r)
{
    return expr::Evaluate(text.c_str(), level, r);
}

TEST(ExprCore, StartLevelDecidesOnlyWherePartialEvaluationStops)
{
    struct Case {
        const char* text;
        int level;
        double value;
        int stop; // offset of the operator left to the caller, -1 when the text was used up
    };
    const Case cases[] = {
        {"1+2*3", -1, 7, -1},   {"1+2*3", 0, 7, -1},    {"1+2*3", 3, 7, -1},
        {"1+2*3", 4, 1, 1},     {"2*3+1", 4, 6, 3},     {"2*3+1", 5, 2, 1},
        {"1||0", 1, 1, 1},      {"1&&0||1", 1, 0, 4},   {"1<2==1", 2, 1, -1},
        {"1<2==1", 3, 1, 1},    {"2^3^2", 5, 64, -1},   {"2^3^2", 6, 2, 1},
        {"6&3|1", 7, 2, -1},    {"6&3|1", 8, 6, 1},     {" 2 * 3 + 1", 4, 6, 7},
        {"-2*3+1", 4, -6, 4},   {"-2*3+1", 5, -2, 2},   {"!0+1", 4, 1, 2},
    };
    for (const Case& c : cases) {
        TableResolver r;
        const std::string text = c.text;
        const expr::Result res = Eval(text, c.level, r);
        SCOPED_TRACE(std::string(c.text) + " at level " + std::to_string(c.level));
        EXPECT_EQ(res.error, Error::None);
        EXPECT_DOUBLE_EQ(res.value, c.value);
        if (c.stop < 0)
            EXPECT_EQ(res.stop, nullptr);
        else
            EXPECT_EQ(res.stop, text.c_str() + c.stop);
    }
}

TEST(ExprCore, ErrorsAreClassedAndOnlyValueErrorsAreTakenBackByACatchingFunction)
{
    struct Case {
        const char* text;
        bool test;
        Error error;
        double value; // when error is None
    };
    const Case cases[] = {
        // Catching function: value errors of the argument come back as a failed argument.
        {"F(bad)", false, Error::None, -1.0},
        {"F(1/0)+1", false, Error::None, 0.0},
        {"F(L(0))", false, Error::None, -1.0},
        {"F(a)", false, Error::None, 102.0},
        // Faults and static errors are not taken back.
        {"F(1e300*1e300)", false, Error::Overflow, 0},
        {"F(1e19&1)", false, Error::IntegerRange, 0},
        {"F(bad 2)", false, Error::Syntax, 0},
        {"F(bad+H(1))", false, Error::NotHere, 0},
        // An error outside the catching function stays.
        {"F(bad)+bad", false, Error::Reference, 0},
        {"G(bad)", false, Error::Reference, 0},
        // A static error later in the text wins over a value error before it.
        {"bad+(1", false, Error::Syntax, 0},
        {"1/0+zz", false, Error::UnknownWord, 0},
        // Test mode: arithmetic of stand-ins is no error, arithmetic of constants is.
        {"1/(s-s)", true, Error::None, 1.0}, // the dividend stays
        {"L(s-s)+1", true, Error::None, 1.0},
        {"s*1e308*10+1", true, Error::None, 11.0}, // the overflow stands for 1.0
        {"(s-s)^-1", true, Error::None, 1.0},
        {"1/0", true, Error::DivideByZero, 0},
        {"L(0)", true, Error::Domain, 0},
        {"1/(s-s)+bad", true, Error::Reference, 0},
        {"F(bad)", true, Error::Reference, 0},
        {"1/(s-s)", false, Error::DivideByZero, 0},
    };
    for (const Case& c : cases) {
        TableResolver r;
        r.test = c.test;
        const expr::Result res = Eval(c.text, -1, r);
        SCOPED_TRACE(std::string(c.text) + (c.test ? " under test" : ""));
        EXPECT_EQ(res.error, c.error) << expr::ErrorName(res.error);
        if (c.error == Error::None) {
            EXPECT_EQ(res.stop, nullptr);
            EXPECT_DOUBLE_EQ(res.value, c.value);
        } else {
            EXPECT_NE(res.stop, nullptr);
        }
    }
}

TEST(ExprCore, AfterAnErrorNothingIsLookedUpOrCalled)
{
    TableResolver r;
    const expr::Result res = Eval("bad + a * F(b) + G(a)", -1, r);
    EXPECT_EQ(res.error, Error::Reference);
    EXPECT_EQ(r.lookups, 1);
    EXPECT_EQ(r.calls, 0);

    // The rest is still checked for static errors.
    TableResolver r2;
    EXPECT_EQ(Eval("bad + a * F(b) + nosuch", -1, r2).error, Error::UnknownWord);
}

TEST(ExprCore, LimitsGiveErrorsNotCrashes)
{
    struct Case {
        std::string text;
        Error error;
    };
    const Case cases[] = {
        {std::string(150, '(') + "1" + std::string(150, ')'), Error::None},
        {std::string(500, '(') + "1" + std::string(500, ')'), Error::TooDeep},
        {std::string(100000, '('), Error::TooDeep},
        {std::string(300, '-') + "1", Error::TooDeep},
        {std::string(300, '!') + "1", Error::TooDeep},
        [] {
            std::string s;
            for (int i = 0; i < 300; ++i)
                s += "1&";
            return Case{s + "1", Error::TooDeep};
        }(),
        [] {
            std::string s = "1";
            for (int i = 0; i < 100000; ++i)
                s += "+1";
            return Case{s, Error::None}; // left grouping does not nest
        }(),
        {"a+" + std::string(expr::kMaxWord + 1, 'w'), Error::WordTooLong},
        {"0." + std::string(200, '0') + "1", Error::None}, // numbers have no word limit
    };
    for (const Case& c : cases) {
        TableResolver r;
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(Eval(c.text, -1, r).error, c.error);
    }
}

TEST(ExprCore, NumbersAreDecimalWithoutSignedExponent)
{
    struct Case {
        const char* token;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"0", true, 0},        {"12", true, 12},     {"12.5", true, 12.5}, {".5", true, 0.5},
        {"5.", true, 5},       {"1e5", true, 1e5},   {"2E3", true, 2000},  {"1.5e2", true, 150},
        {"1e", false, 0},      {".", false, 0},      {"1.2.3", false, 0},  {"12ab", false, 0},
        {"0x10", false, 0},    {"1e999", false, 0},  {"1e5x", false, 0},   {"", false, 0},
    };
    for (const Case& c : cases) {
        double v = -7.0;
        const Error e = expr::ParseNumber(c.token, v);
        SCOPED_TRACE(c.token);
        EXPECT_EQ(e == Error::None, c.ok);
        if (c.ok)
            EXPECT_DOUBLE_EQ(v, c.value);
        else
            EXPECT_EQ(v, -7.0);
    }
}

TEST(ExprCore, PowerFollowsStoredFormulaRules)
{
    struct Case {
        double a, b;
        Error error;
        double value;
    };
    const Case cases[] = {
        {2, 10, Error::None, 1024},
        {2, -1, Error::None, 0.5},
        {-2, 3, Error::None, -8},
        {0, 0, Error::None, 1},
        {0, 0.5, Error::None, 0},
        {0, -0.5, Error::None, 0},
        {0, -1, Error::FunctionFault, 1},
        {-8, 1.0 / 3.0, Error::FunctionFault, 1},
        {10, 400, Error::FunctionFault, 1},
        {2, -2000, Error::None, 0},
        {4, 0.5, Error::None, 2},
        {-1, 3e9, Error::FunctionFault, 1}, // integral but beyond the repeated multiplication
    };
    for (const Case& c : cases) {
        double out = -7.0;
        const Error e = expr::Power(c.a, c.b, out);
        SCOPED_TRACE(std::to_string(c.a) + "^" + std::to_string(c.b));
        EXPECT_EQ(e, c.error);
        EXPECT_DOUBLE_EQ(out, c.value);
    }
    double out = 0;
    ASSERT_EQ(expr::Power(1.5, 2.5, out), Error::None);
    EXPECT_NEAR(out, std::pow(1.5, 2.5), 1e-15);
}

TEST(ExprCore, IntegerConversionKeepsLow32BitsOfTheTruncatedValue)
{
    struct Case {
        double x;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {3.9, true, 3},
        {-3.9, true, -3},
        {4294967297.0, true, 1},
        {2147483648.0, true, INT32_MIN},
        {-1.0, true, -1},
        {9.2e18, true, -1650982912}, // 9200000000000000000 mod 2^32, as signed
        {9.3e18, false, 0},
        {-9.3e18, false, 0},
        {1e20, false, 0},
    };
    for (const Case& c : cases) {
        int32_t v = 77;
        SCOPED_TRACE(c.x);
        EXPECT_EQ(expr::TruncateToInt32(c.x, v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : 77);
    }
}

} // namespace
