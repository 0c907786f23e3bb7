#pragma once
// Error kinds, number reading, the operator table and the arithmetic of the expression core
// (see common/expr/Expr.h).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace expr {

enum class Error : uint8_t {
    None = 0,
    // Value errors: evaluation stops, the rest of the text is still checked; a function that
    // catches (Count) takes back those of its argument.
    Reference,     // path that does not resolve, or an invalid object under strict references
    DivideByZero,  // "/" or "%" by 0
    Domain,        // a function outside its domain (Ln, Log10 of <= 0, Sqrt of < 0)
    FunctionFault, // a power or function without a finite result; its value counts as 1.0
    // Faults: nothing takes them back.
    Overflow,     // "+", "-", "*", "/" or an operand without a finite value
    IntegerRange, // bit operator or shift on a value outside the 64-bit integer range
    // Static errors: the text is wrong whatever the values.
    Syntax,
    BadNumber,   // an operand that starts like a number and is none (12ab, 1e, 1e999)
    UnknownWord, // a word the resolver does not know
    WordTooLong,
    TooDeep,
    NotHere, // a function the evaluating object cannot use
};

// A value and whether it rests on a stand-in of the formula test (references give 9.9 there, so an
// arithmetic fault of such a value says nothing about the formula).
struct Value {
    double v = 0.0;
    bool standIn = false;
};

struct Result {
    double value = 0.0;         // meaningful only when error is None
    Error error = Error::None;
    const char* stop = nullptr; // nullptr: the text was used up; else where evaluation stopped
                                // (the error, or an operator the start level does not take)
    // True when the run has shown that it raised none of the invalid, overflow and underflow
    // status flags, so a caller may leave the status word unread; false when it could not tell.
    bool quiet = false;
};

enum class Severity : uint8_t { None, Value, Fault, Static };

constexpr Severity SeverityOf(Error e)
{
    if (e == Error::None)
        return Severity::None;
    if (e <= Error::FunctionFault)
        return Severity::Value;
    if (e <= Error::IntegerRange)
        return Severity::Fault;
    return Severity::Static;
}

// Arithmetic errors may come from stand-in values; reference and static errors never do.
constexpr bool IsArithmetic(Error e)
{
    return e >= Error::DivideByZero && e <= Error::IntegerRange;
}

inline const char* ErrorName(Error e)
{
    switch (e) {
    case Error::None: return "none";
    case Error::Reference: return "reference";
    case Error::DivideByZero: return "division by zero";
    case Error::Domain: return "argument outside the function's domain";
    case Error::FunctionFault: return "power or function without a finite result";
    case Error::Overflow: return "overflow";
    case Error::IntegerRange: return "value outside the integer range";
    case Error::Syntax: return "syntax";
    case Error::BadNumber: return "bad number";
    case Error::UnknownWord: return "unknown word";
    case Error::WordTooLong: return "word too long";
    case Error::TooDeep: return "nested too deeply";
    case Error::NotHere: return "function not available here";
    }
    return "?";
}

// Reads a decimal number: digits, an optional point and digits, an optional "e" or "E" and
// digits (no sign: "+" and "-" are operators). None or BadNumber (also beyond the double range).
inline Error ParseNumber(std::string_view t, double& out)
{
    size_t i = 0;
    size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return Error::BadNumber;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        const size_t exponentStart = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        if (i == exponentStart)
            return Error::BadNumber;
    }
    if (i != t.size())
        return Error::BadNumber;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v))
        return Error::BadNumber;
    out = v;
    return Error::None;
}

// Truncates toward zero to a 64-bit integer and keeps its low 32 bits as a signed number, as
// the bit operators, the shifts and GrayaToBin use values. False beyond the 64-bit range.
inline bool TruncateToInt32(double x, int32_t& out)
{
    // 2^63: beyond it the 64-bit conversion has no result.
    if (!(std::fabs(x) < 9223372036854775808.0))
        return false;
    const auto wide = static_cast<int64_t>(x);
    out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
    return true;
}

// The power as stored formulas expect it: an integral exponent up to 2147483647 in magnitude by
// repeated multiplication (0^0 is 1, a negative exponent gives the reciprocal), a zero base
// with any other exponent 0, otherwise through the logarithm of the base, so a negative base
// fails. FunctionFault (out 1.0) without a finite result.
inline Error Power(double a, double b, double& out)
{
    if (b == std::trunc(b) && std::fabs(b) <= 2147483647.0) {
        const auto n = static_cast<int64_t>(b);
        uint64_t m = n < 0 ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
        double base = a;
        double r = 1.0;
        while (m != 0) {
            if (m & 1)
                r *= base;
            m >>= 1;
            if (m != 0)
                base *= base;
        }
        if (n < 0) {
            if (r == 0.0) {
                out = 1.0;
                return Error::FunctionFault;
            }
            r = 1.0 / r; // an infinite r gives 0: the true result is below the double range
        }
        if (!std::isfinite(r)) {
            out = 1.0;
            return Error::FunctionFault;
        }
        out = r;
        return Error::None;
    }
    if (a == 0.0) {
        out = 0.0;
        return Error::None;
    }
    if (a < 0.0) { // the logarithm of the base has no value
        out = 1.0;
        return Error::FunctionFault;
    }
    const double r = std::pow(a, b);
    if (!std::isfinite(r)) {
        out = 1.0;
        return Error::FunctionFault;
    }
    out = r;
    return Error::None;
}

namespace detail {

enum class Op : uint8_t {
    Or, And, Lt, Le, Gt, Ge, Eq, Assign, Add, Sub, Mul, Div, Mod, Pow,
    BitAnd, BitOr, BitXor, Shl, Shr, Not, Open, Close,
};

struct OpInfo {
    Op op;
    uint8_t length;
    uint8_t level;
};

struct CharClass {
    bool op[256] = {};
    bool blank[256] = {};
    constexpr CharClass()
    {
        for (char c : std::string_view("*/+-^()&|!<>=%"))
            op[static_cast<unsigned char>(c)] = true;
        // What the C library's scanf skips as white space.
        for (char c : std::string_view(" \t\n\v\f\r"))
            blank[static_cast<unsigned char>(c)] = true;
    }
};

inline constexpr CharClass kChars{};

inline bool IsOperatorChar(char c) { return kChars.op[static_cast<unsigned char>(c)]; }
inline bool IsBlank(char c) { return kChars.blank[static_cast<unsigned char>(c)]; }

// p points at an operator character.
inline OpInfo ReadOp(const char* p)
{
    const char n = p[1];
    switch (*p) {
    case '|':
        if (n == '|')
            return {Op::Or, 2, 1};
        if (n == '^')
            return {Op::BitXor, 2, 7};
        return {Op::BitOr, 1, 7};
    case '&':
        if (n == '&')
            return {Op::And, 2, 2};
        return {Op::BitAnd, 1, 7};
    case '<':
        if (n == '<')
            return {Op::Shl, 2, 7};
        if (n == '=')
            return {Op::Le, 2, 3};
        return {Op::Lt, 1, 3};
    case '>':
        if (n == '>')
            return {Op::Shr, 2, 7};
        if (n == '=')
            return {Op::Ge, 2, 3};
        return {Op::Gt, 1, 3};
    case '=':
        if (n == '=')
            return {Op::Eq, 2, 3};
        return {Op::Assign, 1, 3};
    case '+': return {Op::Add, 1, 4};
    case '-': return {Op::Sub, 1, 4};
    case '*': return {Op::Mul, 1, 5};
    case '/': return {Op::Div, 1, 5};
    case '%': return {Op::Mod, 1, 5};
    case '^': return {Op::Pow, 1, 6};
    case '!': return {Op::Not, 1, 7};
    case '(': return {Op::Open, 1, 0};
    default: return {Op::Close, 1, 0};
    }
}

inline Error Finite(double r, double& out)
{
    out = r;
    return std::isfinite(r) ? Error::None : Error::Overflow;
}

inline Error Bits(Op op, double a, double b, double& out)
{
    int32_t x = 0;
    int32_t y = 0;
    if (!TruncateToInt32(a, x) || !TruncateToInt32(b, y)) {
        out = 0.0;
        return Error::IntegerRange;
    }
    const auto ux = static_cast<uint32_t>(x);
    const auto uy = static_cast<uint32_t>(y);
    const unsigned shift = uy & 31u; // the count is taken modulo 32
    int32_t r = 0;
    switch (op) {
    case Op::BitAnd: r = static_cast<int32_t>(ux & uy); break;
    case Op::BitOr: r = static_cast<int32_t>(ux | uy); break;
    case Op::BitXor: r = static_cast<int32_t>(ux ^ uy); break;
    case Op::Shl: r = static_cast<int32_t>(ux << shift); break;
    default: r = x >> shift; break; // arithmetic: the sign bit is copied in
    }
    out = r;
    return Error::None;
}

// Applies a binary operator; on an error out holds the value the operation stands for.
inline Error Combine(Op op, double a, double b, double& out)
{
    switch (op) {
    case Op::Or: out = (a != 0.0 || b != 0.0) ? 1.0 : 0.0; return Error::None;
    case Op::And: out = (a != 0.0 && b != 0.0) ? 1.0 : 0.0; return Error::None;
    case Op::Lt: out = a < b ? 1.0 : 0.0; return Error::None;
    case Op::Le: out = a <= b ? 1.0 : 0.0; return Error::None;
    case Op::Gt: out = a > b ? 1.0 : 0.0; return Error::None;
    case Op::Ge: out = a >= b ? 1.0 : 0.0; return Error::None;
    case Op::Eq: out = a == b ? 1.0 : 0.0; return Error::None;
    case Op::Add: return Finite(a + b, out);
    case Op::Sub: return Finite(a - b, out);
    case Op::Mul: return Finite(a * b, out);
    case Op::Div:
        if (b == 0.0) {
            out = a;
            return Error::DivideByZero;
        }
        return Finite(a / b, out);
    case Op::Mod:
        if (b == 0.0) {
            out = a;
            return Error::DivideByZero;
        }
        out = std::fmod(a, b); // the sign of a
        return Error::None;
    case Op::Pow: return Power(a, b, out);
    case Op::BitAnd:
    case Op::BitOr:
    case Op::BitXor:
    case Op::Shl:
    case Op::Shr: return Bits(op, a, b, out);
    default: out = a; return Error::Syntax; // not binary operators
    }
}

} // namespace detail

} // namespace expr
