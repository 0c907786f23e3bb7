#pragma once
// The expression language shared by Kalvero's formulas and Raport's row expressions: a precedence
// parser that works on the text itself, builds no tree and allocates nothing. Numbers are read
// here; every other operand word (paths, functions, date-time words, row references) goes to a
// resolver that the program supplies. The same parser, reading a text once, emits its compiled
// program instead (Compile; common/expr/Program.h), which gives the same results without
// reading the text again.
//
// Operators, loosest first, with the level at which their right side is evaluated:
//   1 "||"   2 "&&"   3 "<" "<=" ">" ">=" "=="   4 "+" "-"   5 "*" "/" "%"   6 "^"
//   7 "&" "|" "|^" "<<" ">>"
// A call at level L takes an operator of level k < 7 only when L < k, and the level-7 operators
// while L <= 7; so levels 1 to 6 group from the left and level 7 from the right, binding tightest.
// Prefix "-" and "+" apply to what follows up to the first operator of level 4 or looser (never
// looser than the context: 2^-1 is 0.5, -2^2 is -4); prefix "!" gives 1 for 0, else 0, of the
// level-7 chain that follows (!0+1 is 2). "(...)" and "Name(...)" evaluate their inside at level 0.
// Two-character operators count only when their characters stand together.
//
// Stored formulas rely on the operator set, the levels and the grouping above. The start level
// decides only where a partial evaluation stops (levels 1 and up stop before an operator they do
// not take); -1 and 0 both evaluate the whole text, with the same result.
//
// Malformed text is an error, never a partial value: a missing operand, text or "(" right after
// a value, "!" after a value, a single "=", an unbalanced parenthesis, an operand with a blank
// inside, a function name without its "(", an unknown word. Only a text that is empty or blank
// as a whole gives 0.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <string_view>

#include "common/expr/ExprOps.h"
#include "common/expr/Program.h"

namespace expr {

// Operand words longer than this are errors (paths are at most 40 characters).
inline constexpr int kMaxWord = 51;
// Nesting of groups, prefixes and right-grouping operators; deeper text is an error instead of a
// stack overflow.
inline constexpr int kMaxDepth = 200;

// What a program gives the parser for its operand words.
//   Word: classifies a word (no blanks inside, at most kMaxWord bytes, not a number). It
//     returns None and either sets fn to a function number (>= 0) or leaves fn at -1 and sets
//     value; a value error (Reference) when the word stands for no value now; a static error
//     (UnknownWord, NotHere) when the word cannot stand here at all. With evaluate false
//     (an earlier error stopped evaluation) only the static answer counts: no look-ups, no
//     side effects.
//   Call: applies function fn to arg. argError is not None when arg failed with a value error
//     and Catches(fn) said so; then arg means nothing. An error return comes with the value
//     the call stands for (0 on Domain, 1.0 on FunctionFault).
//   Catches: whether fn takes back value errors of its argument.
//   TestMode: arithmetic errors of stand-in values are not errors.
template <class R>
concept Resolver = requires(R& r, std::string_view w, Value& v, int& fn, const Value& arg, Error e) {
    { r.Word(w, true, v, fn) } -> std::same_as<Error>;
    { r.Call(0, arg, e, v) } -> std::same_as<Error>;
    { r.Catches(0) } -> std::same_as<bool>;
    { r.TestMode() } -> std::same_as<bool>;
};

// What compiling needs of a program: the static answer of Word (called with evaluate false) and
// a tag for each value word, which the program's run-time resolver receives with the word's slot.
template <class B>
concept Binder = requires(B& b, std::string_view w, Value& v, int& fn) {
    { b.Word(w, false, v, fn) } -> std::same_as<Error>;
    { b.Tag(w) } -> std::same_as<int64_t>;
};

namespace detail {

inline bool Takes(int level, int opLevel)
{
    return opLevel == 7 ? level <= 7 : level < opLevel;
}

// One grammar for both uses: evaluating a text (Emit false), or emitting its program (Emit true,
// R a Binder), which then records each step where the evaluation would compute it.
template <class R, bool Emit = false>
class Parser {
public:
    Parser(const char* text, R& resolver) requires(!Emit)
        : base_(text), p_(text), r_(resolver), test_(resolver.TestMode())
    {
    }
    Parser(const char* text, R& binder, ProgramBuilder& out) requires Emit
        : base_(text), p_(text), r_(binder), test_(false), out_(&out)
    {
    }

    // Emits the program of the whole text (start level 0).
    void Compile()
    {
        const Result r = Run(0);
        if (r.error != Error::None)
            out_->SetStatic(r.error, Offset(r.stop));
        else if (r.stop != nullptr)
            return out_->p.clear(); // not a whole formula: the text evaluator takes it
        out_->Finish();
    }

    Result Run(int level)
    {
        SkipBlanks();
        if (*p_ == '\0')
            return {};
        Value v;
        if (!Expr(level, v))
            return {0.0, err_, errAt_};
        SkipBlanks();
        if (*p_ == ')') {
            Static(Error::Syntax);
            return {0.0, err_, errAt_};
        }
        if (err_ != Error::None)
            return {0.0, err_, errAt_};
        return {v.v, Error::None, *p_ == '\0' ? nullptr : p_};
    }

private:
    bool Dead() const { return err_ != Error::None; }

    uint32_t Offset(const char* at) const { return static_cast<uint32_t>(at - base_); }

    size_t Put(Code code, int stackChange, int32_t a = 0, detail::Op op = detail::Op::Add)
    {
        Instr in;
        in.code = code;
        in.op = op;
        in.pos = Offset(p_);
        in.a = a;
        return out_->Emit(in, stackChange);
    }

    void SkipBlanks()
    {
        while (IsBlank(*p_))
            ++p_;
    }

    // Static errors replace a value error: the text itself is wrong.
    bool Static(Error e)
    {
        err_ = e;
        errAt_ = p_;
        return false;
    }

    void Fail(Error e, bool standIn)
    {
        if (Dead() || e == Error::None)
            return;
        if (test_ && standIn && IsArithmetic(e))
            return;
        err_ = e;
        errAt_ = p_;
    }

    bool Expr(int level, Value& v)
    {
        if (++depth_ > kMaxDepth)
            return Static(Error::TooDeep);
        if (!Prefix(level, v))
            return false;
        for (;;) {
            SkipBlanks();
            const char c = *p_;
            if (c == '\0' || c == ')')
                break;
            if (!IsOperatorChar(c))
                return Static(Error::Syntax); // text right after a value: (2)3
            const OpInfo o = ReadOp(p_);
            if (o.op == Op::Open || o.op == Op::Not || o.op == Op::Assign)
                return Static(Error::Syntax); // 3(4), 5!3, a=1
            if (!Takes(level, o.level))
                break;
            p_ += o.length;
            Value r;
            if (!Expr(o.level, r))
                return false;
            if constexpr (Emit) {
                Put(Code::Binary, -1, 0, o.op);
            } else if (!Dead()) {
                double out;
                const Error e = Combine(o.op, v.v, r.v, out);
                const bool standIn = v.standIn || r.standIn;
                v = {out, standIn};
                if (e != Error::None) {
                    Fail(e, standIn);
                    if (Dead())
                        continue;
                    if (!std::isfinite(out))
                        v.v = 1.0; // an ignored stand-in fault must not spread infinities
                }
            }
        }
        --depth_;
        return true;
    }

    bool Prefix(int level, Value& v)
    {
        SkipBlanks();
        const char c = *p_;
        if (c == '-' || c == '+') {
            ++p_;
            Value r;
            if (!Expr(level > 4 ? level : 4, r))
                return false;
            if constexpr (Emit) {
                if (c == '-')
                    Put(Code::Neg, 0);
            }
            v = {c == '-' ? -r.v : r.v, r.standIn};
            return true;
        }
        if (c == '!') {
            ++p_;
            Value r;
            if (!Expr(7, r))
                return false;
            if constexpr (Emit)
                Put(Code::Not, 0);
            v = {r.v == 0.0 ? 1.0 : 0.0, r.standIn};
            return true;
        }
        if (c == '(') {
            ++p_;
            return Group(v);
        }
        if (c == '\0' || IsOperatorChar(c))
            return Static(Error::Syntax); // missing operand
        return Operand(v);
    }

    // After "(": the inside at level 0 and its ")".
    bool Group(Value& v)
    {
        Value r;
        if (!Expr(0, r))
            return false;
        SkipBlanks();
        if (*p_ != ')')
            return Static(Error::Syntax); // missing ")"
        ++p_;
        v = r;
        return true;
    }

    bool Operand(Value& v)
    {
        const char* start = p_;
        const char* end = p_;
        while (*end != '\0' && !IsOperatorChar(*end))
            ++end;
        const char* last = end;
        while (last > start && IsBlank(last[-1]))
            --last;
        for (const char* q = start; q < last; ++q)
            if (IsBlank(*q))
                return Static(Error::Syntax); // two operands without an operator: 12 34
        const std::string_view token(start, static_cast<size_t>(last - start));
        if ((token[0] >= '0' && token[0] <= '9') || token[0] == '.') {
            double n = 0.0;
            if (ParseNumber(token, n) != Error::None)
                return Static(Error::BadNumber);
            p_ = end;
            v = {n, false};
            if constexpr (Emit)
                out_->at(Put(Code::Const, 1)).number = n;
            return true;
        }
        if (token.size() > static_cast<size_t>(kMaxWord))
            return Static(Error::WordTooLong);
        int fn = -1;
        Value w;
        const Error e = r_.Word(token, !Emit && !Dead(), w, fn);
        if (SeverityOf(e) == Severity::Static)
            return Static(e);
        p_ = end;
        if (fn >= 0)
            return Call(fn, v);
        v = {};
        if constexpr (Emit) {
            const int32_t word = out_->AddWord(
                {Offset(start), static_cast<uint32_t>(token.size()), r_.Tag(token)});
            Put(Code::Word, 1, word);
            return true;
        }
        if (e != Error::None) {
            Fail(e, false);
        } else if (!Dead()) {
            if (!std::isfinite(w.v))
                Fail(Error::Overflow, w.standIn);
            else
                v = w;
        }
        return true;
    }

    bool Call(int fn, Value& v)
    {
        SkipBlanks();
        if (*p_ != '(')
            return Static(Error::Syntax); // a function name without its argument
        ++p_;
        if constexpr (Emit) {
            const size_t begin = Put(Code::Begin, 0, fn);
            Value arg;
            if (!Group(arg))
                return false;
            out_->at(begin).b = static_cast<int32_t>(Put(Code::Call, 0, fn));
            v = {};
            return true;
        } else {
            const bool catches = !Dead() && r_.Catches(fn);
            Value arg;
            if (!Group(arg))
                return false;
            v = {};
            Error argError = Error::None;
            if (catches && SeverityOf(err_) == Severity::Value) {
                argError = err_;
                err_ = Error::None;
                errAt_ = nullptr;
            }
            if (Dead())
                return true;
            Value out;
            const Error e = r_.Call(fn, arg, argError, out);
            if (SeverityOf(e) == Severity::Static)
                return Static(e);
            v = out;
            if (e != Error::None)
                Fail(e, arg.standIn);
            return true;
        }
    }

    const char* const base_;
    const char* p_;
    R& r_;
    const bool test_;
    ProgramBuilder* out_ = nullptr;
    Error err_ = Error::None;
    const char* errAt_ = nullptr;
    int depth_ = 0;
};

} // namespace detail

// Evaluates a zero-terminated text at a start level (-1 or 0 for a whole formula).
template <Resolver R>
Result Evaluate(const char* text, int level, R& resolver)
{
    if (text == nullptr)
        return {0.0, Error::Syntax, nullptr};
    return detail::Parser<R>(text, resolver).Run(level);
}

// Reads a whole text once into its program (see common/expr/Program.h). The program stands for
// the text at start levels -1 and 0.
template <Binder B>
Program Compile(const char* text, B& binder)
{
    Program p;
    if (text == nullptr)
        return p;
    ProgramBuilder out{p};
    detail::Parser<B, true>(text, binder, out).Compile();
    return p;
}

} // namespace expr
