#pragma once
// The formula language as tables of cases on the tree of FormulaTree.h: the results every
// evaluator of formulas must give at start levels -1 and 0 (owner V holding 5, valid), and what
// the formula test of SetFormula refuses.
#include <cmath>
#include <vector>

#include "common/expr/ExprOps.h"

namespace formula_test {

struct Case {
    const char* text;
    double value;
    expr::Error error = expr::Error::None;
};

inline Case Fails(const char* text, expr::Error e) { return {text, 0.0, e}; }

inline const std::vector<Case>& LanguageCases()
{
    using expr::Error;
    static const std::vector<Case> cases = {
        // Empty text.
        {"", 0},
        {"   ", 0},
        // Unary minus and plus.
        {"-5", -5},
        {"2*-3", -6},
        {"2^-1", 0.5},
        {"-(1+2)", -3},
        {"-3*2", -6},
        {"-1+2", 1},
        {"-2<1", 1},
        {"-2^2", -4},
        {"2*-3+1", -5},
        {"1--1", 2},
        {"+4-+1", 3},
        {"--5", 5},
        {"5&-1", 5},
        {"1<-2", 0},
        // Precedence and grouping.
        {"2+3*4", 14},
        {"(2+3)*4", 20},
        {"10-4-3", 3},
        {"8-3-2", 3},
        {"2^3^2", 64},
        {"7%3", 1},
        {"-7%3", -1},
        {"7%-3", 1},
        {"7.5%2", 1.5},
        {"1<<2<<3", 65536},
        {"8>>1>>1", 8},
        {"6&3|1", 2},
        {"6&3&1", 0},
        {"2*3&1", 2},
        {"5|^3", 6},
        {"!0+1", 2},
        {"!1+1", 1},
        {"!0", 1},
        {"!(2-2)*3", 3},
        {"1==1", 1},
        {"2<3", 1},
        {"3<=3", 1},
        {"3>=4", 0},
        {"1<2<3", 1},
        {"1&&0||1", 1},
        {"0||0", 0},
        {"2&&3", 1},
        {"1e5", 100000},
        {" 12.5 + .5 ", 13},
        // Bit operators and shifts on truncated 32-bit values.
        {"4294967297&1", 1},
        {"-1>>1", 0}, // bit operators bind tighter than a prefix sign: -(1>>1)
        {"(-1)>>1", -1},
        {"1<<33", 2},
        {"1<<31", -2147483648.0},
        {"7.9&3.9", 3},
        // Groups and function calls closed by their own parenthesis at either level.
        {"($D.a)*$D.b", 12},
        {"Sin($D.x)*2", 2 * std::sin(0.5)},
        {"($D.a+1)*2", 10},
        {"(((2)))", 2},
        {"Cos(0)+Sqrt($D.a)*Log10(100)", 5},
        {"Ln(1)", 0},
        {"Sqrt(0)", 0},
        {"Sin (0.5)", std::sin(0.5)},
        {"2^0.5", std::sqrt(2.0)},
        {"0^0", 1},
        {"GrayaToBin(3)", 2},
        {"GrayaToBin(32768)", 65535},
        {"GrayaToBin(65539)", 2},
        // Paths: every form, from V in D.
        {"$D.a+$E.w", 11},
        {"$a", 4},
        {"$X.a", 4},
        {"$X", 5},
        {"$V", 5},
        {"$E.this", 0},
        {"$D.zero", 0},
        Fails("D.a", Error::UnknownWord), // a path needs its "$"
        // Errors of values.
        Fails("1/0", Error::DivideByZero),
        Fails("5%0", Error::DivideByZero),
        Fails("1/$D.zero", Error::DivideByZero),
        Fails("Sqrt(-1)", Error::Domain),
        Fails("Ln(0)", Error::Domain),
        Fails("Log10(-2)", Error::Domain),
        Fails("(-8)^(1/3)", Error::FunctionFault),
        Fails("0^-1", Error::FunctionFault),
        Fails("10^400", Error::FunctionFault),
        Fails("1e300*1e300", Error::Overflow),
        Fails("1e19&1", Error::IntegerRange),
        Fails("GrayaToBin(1e20)", Error::FunctionFault),
        Fails("$D.nope", Error::Reference),
        Fails("$X.this", Error::Reference),
        Fails("$F.a", Error::Reference),
        Fails("$D.inv", Error::Reference),
        Fails("$D.this", Error::Reference), // D holds no valid value yet
        // Malformed text.
        Fails("5!3", Error::Syntax),
        Fails("3(4)", Error::Syntax),
        Fails("2(3)", Error::Syntax),
        Fails("(2)(3)", Error::Syntax),
        Fails("Sin($D.x)($D.y)", Error::Syntax),
        Fails("(2)3+4", Error::Syntax),
        Fails("1+2)*3", Error::Syntax),
        Fails("2)*3", Error::Syntax),
        Fails("1)+2", Error::Syntax),
        Fails("(1))+2", Error::Syntax),
        Fails("(1+2", Error::Syntax),
        Fails("((1)", Error::Syntax),
        Fails("()", Error::Syntax),
        Fails("1+", Error::Syntax),
        Fails("*2", Error::Syntax),
        Fails("1 < = 2", Error::Syntax),
        Fails("$D.a=1", Error::Syntax),
        Fails("$D.a 1", Error::Syntax),
        Fails("12 34", Error::Syntax),
        Fails("Sin", Error::Syntax),
        Fails("Sin+1", Error::Syntax),
        Fails("$D.a(2)", Error::Syntax),
        Fails("12ab", Error::BadNumber),
        Fails("1e-5", Error::BadNumber),
        Fails("sin(1)", Error::UnknownWord),
        Fails("#date", Error::UnknownWord),
        Fails("abc", Error::UnknownWord),
    };
    return cases;
}

// Formulas as SetFormula tests them on V (every reference the stand-in 9.9): refused or not.
struct SetCase {
    const char* text;
    bool refused;
};

inline const std::vector<SetCase>& SetFormulaCases()
{
    static const std::vector<SetCase> cases = {
        {"1/($D.a-$D.b)", false}, // both stand-ins are 9.9: the zero divisor says nothing
        {"1/$X", false},
        {"Ln($D.a-$D.b)", false},
        {"Sqrt($D.zero-$D.a)", false},
        {"($D.a-$D.b)^-1", false},
        {"$D.a*1e308*10", false},
        {"($D.a-$D.b+1e19)&1", false},
        {"$D.inv", false}, // invalid now, may be valid later
        {"Count($D.a)+#DATETIME", false},
        {"($D.a)*$D.b", false},
        {"1/0", true},            // fails whatever the values
        {"Sqrt(-1)", true},
        {"$D.a+1/0", true},
        {"$D.nope", true},
        {"Count($D.nope)", true}, // the test sees every path
        {"$D.a+(1", true},
        {"5!3", true},
        {"foo", true},
        {"$D.a=1", true},
    };
    return cases;
}

} // namespace formula_test
