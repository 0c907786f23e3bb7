#pragma once
// The compiled form of an expression: what the parser of common/expr/Expr.h emits when it reads
// a text once (expr::Compile), so that an evaluation no longer scans the text. A postfix list of
// instructions with the numbers already read and the functions already named; every operand word
// becomes a slot that the program's resolver reads by its tag. Each instruction keeps the text
// position at which the parser would report its error, so results, error kinds and positions
// equal those of the text evaluator. A text that is wrong whatever the values holds only its
// static error.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/expr/ExprOps.h"

namespace expr {

// Values on the evaluation stack and nested catching calls; the parser's nesting limit keeps
// every program within them (a program that would not fit is not compiled).
inline constexpr int kProgramStack = 256;

enum class Code : uint8_t {
    Const, // push number
    Word,  // push the value of word slot a
    Neg,   // prefix "-"
    Not,   // prefix "!"
    Binary, // combine the two top values with op
    Begin, // a call of function a starts; its Call is at index b
    Call,  // apply function a to the top value
};

struct Instr {
    Code code;
    detail::Op op = detail::Op::Add;
    uint32_t pos = 0; // where the text evaluator reports an error of this step
    int32_t a = 0;
    int32_t b = 0;
    double number = 0.0;
};

// The flat form of a Ready program for ordinary runs (no formula test, no function that takes
// back its argument's errors): fixed-size steps, each number or word slot inline in the operator
// that uses it, no call frames.
enum class Step : uint8_t {
    Const, // push number
    Word,  // push word slot a
    Neg,
    Not,
    Add, Sub, Mul, Div,     // the two top values
    AddC, SubC, MulC, DivC, // the top value with number
    AddW, SubW, MulW, DivW, // the top value with word slot a
    Bin, BinC, BinW,        // any other operator op: the two top values, with number, with slot a
    Call,                   // function a on the top value
    End,
};

struct FastStep {
    Step step;
    detail::Op op = detail::Op::Add;
    int32_t a = 0;
    double number = 0.0;
};

// An operand word: where it stands in the text and what the compiling resolver made of it.
struct ProgramWord {
    uint32_t offset = 0;
    uint32_t length = 0;
    int64_t tag = 0;
};

// What a resolver may keep per word between evaluations (a resolved object and the tree
// generation it belongs to). Written and read with relaxed atomics: every writer of one
// generation stores the same target, and the generation is stored after the target.
struct SlotCache {
    std::atomic<const void*> target{nullptr};
    std::atomic<uint64_t> generation{~uint64_t{0}};
};

class Program {
public:
    Program() = default;
    Program(Program&&) noexcept = default;
    Program& operator=(Program&&) noexcept = default;
    // A copy starts with empty slot caches: the copy may be evaluated on another object.
    Program(const Program& o) { *this = o; }
    Program& operator=(const Program& o)
    {
        if (this == &o)
            return *this;
        state_ = o.state_;
        staticError_ = o.staticError_;
        staticPos_ = o.staticPos_;
        code_ = o.code_;
        words_ = o.words_;
        fast_ = o.fast_;
        functions_ = o.functions_;
        hasFast_ = o.hasFast_;
        caches_ = o.words_.empty() ? nullptr : std::make_unique<SlotCache[]>(o.words_.size());
        return *this;
    }

    enum class State : uint8_t {
        None,   // nothing compiled: evaluate the text
        Ready,  // code to run (none for an empty or blank text: 0)
        Static, // the text is wrong whatever the values
    };

    State state() const { return state_; }
    bool compiled() const { return state_ != State::None; }
    Error staticError() const { return staticError_; }
    uint32_t staticPos() const { return staticPos_; }
    const std::vector<Instr>& code() const { return code_; }
    const std::vector<ProgramWord>& words() const { return words_; }
    // The flat steps, when the program has them, and the functions it calls (each once).
    bool hasFast() const { return hasFast_; }
    const std::vector<FastStep>& fast() const { return fast_; }
    const std::vector<int32_t>& functions() const { return functions_; }
    SlotCache& cache(size_t word) const { return caches_[word]; }
    SlotCache* caches() const { return caches_.get(); }

    void clear() { *this = Program(); }

private:
    friend struct ProgramBuilder;

    State state_ = State::None;
    Error staticError_ = Error::None;
    uint32_t staticPos_ = 0;
    std::vector<Instr> code_;
    std::vector<ProgramWord> words_;
    std::vector<FastStep> fast_;
    std::vector<int32_t> functions_;
    bool hasFast_ = false;
    std::unique_ptr<SlotCache[]> caches_;
};

// Filled by the parser while it emits.
struct ProgramBuilder {
    Program& p;
    int depth = 0;
    int maxDepth = 0;

    size_t Emit(const Instr& in, int stackChange)
    {
        p.code_.push_back(in);
        depth += stackChange;
        if (depth > maxDepth)
            maxDepth = depth;
        return p.code_.size() - 1;
    }
    int32_t AddWord(const ProgramWord& w)
    {
        p.words_.push_back(w);
        return static_cast<int32_t>(p.words_.size() - 1);
    }
    void SetStatic(Error e, uint32_t pos)
    {
        p.state_ = Program::State::Static;
        p.staticError_ = e;
        p.staticPos_ = pos;
        p.code_.clear();
        p.words_.clear();
        p.caches_.reset();
    }
    void Finish()
    {
        if (p.state_ == Program::State::Static)
            return;
        if (maxDepth > kProgramStack) {
            p.clear(); // too deep for the evaluation stack: the text evaluator takes it
            return;
        }
        p.state_ = Program::State::Ready;
        p.code_.shrink_to_fit();
        p.words_.shrink_to_fit();
        Flatten();
        if (!p.words_.empty())
            p.caches_ = std::make_unique<SlotCache[]>(p.words_.size());
    }
    Instr& at(size_t i) { return p.code_[i]; }

private:
    // A push directly followed by a binary operator is that operator's right side: the two
    // become one step.
    void Flatten()
    {
        const std::vector<Instr>& code = p.code_;
        std::vector<FastStep> out;
        out.reserve(code.size());
        for (size_t i = 0; i < code.size(); ++i) {
            const Instr& in = code[i];
            const bool push = in.code == Code::Const || in.code == Code::Word;
            if (push && i + 1 < code.size() && code[i + 1].code == Code::Binary) {
                const bool number = in.code == Code::Const;
                FastStep s{Step::BinC, code[i + 1].op, in.a, in.number};
                switch (code[i + 1].op) {
                case detail::Op::Add: s.step = number ? Step::AddC : Step::AddW; break;
                case detail::Op::Sub: s.step = number ? Step::SubC : Step::SubW; break;
                case detail::Op::Mul: s.step = number ? Step::MulC : Step::MulW; break;
                case detail::Op::Div: s.step = number ? Step::DivC : Step::DivW; break;
                default: s.step = number ? Step::BinC : Step::BinW; break;
                }
                out.push_back(s);
                ++i;
                continue;
            }
            switch (in.code) {
            case Code::Const: out.push_back({Step::Const, detail::Op::Add, 0, in.number}); break;
            case Code::Word: out.push_back({Step::Word, detail::Op::Add, in.a, 0.0}); break;
            case Code::Neg: out.push_back({Step::Neg}); break;
            case Code::Not: out.push_back({Step::Not}); break;
            case Code::Binary: {
                FastStep s{Step::Bin, in.op};
                switch (in.op) {
                case detail::Op::Add: s.step = Step::Add; break;
                case detail::Op::Sub: s.step = Step::Sub; break;
                case detail::Op::Mul: s.step = Step::Mul; break;
                case detail::Op::Div: s.step = Step::Div; break;
                default: break;
                }
                out.push_back(s);
                break;
            }
            case Code::Begin:
                if (std::find(p.functions_.begin(), p.functions_.end(), in.a) == p.functions_.end())
                    p.functions_.push_back(in.a);
                break;
            case Code::Call: out.push_back({Step::Call, detail::Op::Add, in.a, 0.0}); break;
            }
        }
        out.push_back({Step::End});
        out.shrink_to_fit();
        p.fast_ = std::move(out);
        p.hasFast_ = true;
    }
};

// What evaluating a program needs of a program: Call, Catches and TestMode as for the text
// (common/expr/Expr.h), and Fetch, the value of a word slot: word is its text, cache its slot's
// memory. Fetch returns None or a value error. An ordinary run may be started over step by step
// after a flat run gave up, so Fetch and the Call of a function that does not catch must have no
// effect beyond their value. A resolver may also tell, by Quiet(), that nothing it computed in
// the run raised an invalid, overflow or underflow status flag (Result::quiet).
template <class R>
concept ProgramResolver = requires(R& r, const ProgramWord& w, std::string_view t, SlotCache& c,
                                   Value& v, const Value& arg, Error e) {
    { r.Fetch(w, t, c, v) } -> std::same_as<Error>;
    { r.Call(0, arg, e, v) } -> std::same_as<Error>;
    { r.Catches(0) } -> std::same_as<bool>;
    { r.TestMode() } -> std::same_as<bool>;
};

namespace detail {

// The run of a Ready program; Test tracks which values rest on stand-ins (the formula test),
// which an ordinary run never sees.
template <bool Test, class R>
Result RunProgram(const Program& program, const char* text, R& r)
{
    struct Frame {
        int sp;
        size_t call;
    };
    // Left uninitialised: a run touches only what it pushes.
    union Values {
        Values() {}
        double at[kProgramStack];
    } values;
    union StandIns {
        StandIns() {}
        bool at[kProgramStack];
    } standIns;
    double* const v = values.at;
    bool* const st = standIns.at;
    Frame frames[kProgramStack];
    int sp = 0;
    int fp = 0;
    Error caught = Error::None; // a value error taken back by the call being jumped to
    const Instr* const code = program.code().data();
    const ProgramWord* const words = program.words().data();
    const size_t n = program.code().size();
    for (size_t i = 0; i < n; ++i) {
        const Instr& in = code[i];
        Error e = Error::None;
        bool standIn = false;
        switch (in.code) {
        case Code::Const:
            v[sp] = in.number;
            if constexpr (Test)
                st[sp] = false;
            ++sp;
            continue;
        case Code::Word: {
            const ProgramWord& w = words[in.a];
            Value got;
            e = r.Fetch(w, std::string_view(text + w.offset, w.length), program.cache(static_cast<size_t>(in.a)), got);
            if (e == Error::None) {
                if (std::isfinite(got.v)) {
                    v[sp] = got.v;
                    if constexpr (Test)
                        st[sp] = got.standIn;
                    ++sp;
                    continue;
                }
                e = Error::Overflow;
                standIn = got.standIn;
            }
            v[sp] = 0.0;
            if constexpr (Test)
                st[sp] = false;
            ++sp;
            break;
        }
        case Code::Neg: v[sp - 1] = -v[sp - 1]; continue;
        case Code::Not: v[sp - 1] = v[sp - 1] == 0.0 ? 1.0 : 0.0; continue;
        case Code::Binary: {
            --sp;
            const double a = v[sp - 1];
            const double b = v[sp];
            double out;
            switch (in.op) { // the common ones without a call
            case Op::Add: out = a + b; e = std::isfinite(out) ? Error::None : Error::Overflow; break;
            case Op::Sub: out = a - b; e = std::isfinite(out) ? Error::None : Error::Overflow; break;
            case Op::Mul: out = a * b; e = std::isfinite(out) ? Error::None : Error::Overflow; break;
            case Op::Lt: out = a < b ? 1.0 : 0.0; break;
            case Op::Gt: out = a > b ? 1.0 : 0.0; break;
            default: e = Combine(in.op, a, b, out); break;
            }
            v[sp - 1] = out;
            if constexpr (Test) {
                standIn = st[sp - 1] || st[sp];
                st[sp - 1] = standIn;
                if (e != Error::None && standIn && IsArithmetic(e)) {
                    if (!std::isfinite(out))
                        v[sp - 1] = 1.0; // an ignored stand-in fault must not spread infinities
                    continue;
                }
            }
            break;
        }
        case Code::Begin:
            if (r.Catches(in.a))
                frames[fp++] = {sp, static_cast<size_t>(in.b)};
            continue;
        case Code::Call: {
            Error argError = Error::None;
            if (caught != Error::None) {
                argError = caught;
                caught = Error::None;
            } else if (fp > 0 && frames[fp - 1].call == i) {
                --fp;
            }
            Value arg{v[sp - 1], false};
            if constexpr (Test)
                arg.standIn = st[sp - 1];
            Value out;
            e = r.Call(in.a, arg, argError, out);
            if (SeverityOf(e) == Severity::Static)
                return {0.0, e, text + in.pos};
            v[sp - 1] = out.v;
            if constexpr (Test)
                st[sp - 1] = out.standIn;
            standIn = arg.standIn;
            break;
        }
        }
        if (e == Error::None)
            continue;
        if constexpr (Test) {
            if (standIn && IsArithmetic(e))
                continue;
        }
        if (SeverityOf(e) == Severity::Static)
            return {0.0, e, text + in.pos};
        if (SeverityOf(e) == Severity::Value && fp > 0) {
            // The innermost catching call takes it back: its argument is left unfinished.
            const Frame f = frames[--fp];
            sp = f.sp;
            v[sp] = 0.0;
            if constexpr (Test)
                st[sp] = false;
            ++sp;
            caught = e;
            i = f.call - 1;
            continue;
        }
        return {0.0, e, text + in.pos};
    }
    return {sp > 0 ? v[sp - 1] : 0.0, Error::None, nullptr};
}

// Whether an operator's result on finite operands may have raised an underflow, overflow or
// invalid flag. "+" and "-" raise them only with a result that is not finite (their tiny
// results are exact); "*" and "/" underflow only to a result at most the smallest normal
// number; the integral power by repeated products only to a result beyond 2^-1022 .. 2^1022
// (a product or its reciprocal), the other power through the library; the remainder is exact.
// The comparisons, the logical and the bit operators raise none on finite values.
inline bool TinyOrHuge(double r)
{
    const double m = std::fabs(r);
    return !(m > DBL_MIN && m < 0x1p1022);
}

inline bool MayRaise(Op op, double a, double b, double r)
{
    switch (op) {
    case Op::Mul: return std::fabs(r) <= DBL_MIN && a != 0.0 && b != 0.0;
    case Op::Div: return std::fabs(r) <= DBL_MIN && a != 0.0;
    case Op::Mod: return std::fabs(r) <= DBL_MIN;
    case Op::Pow: return !(b == std::trunc(b) && std::fabs(b) <= 2147483647.0) || TinyOrHuge(r);
    default: return false;
    }
}

template <class R>
concept ReportsQuiet = requires(const R& r) {
    { r.Quiet() } -> std::same_as<bool>;
};

// The flat run of an ordinary evaluation. It gives up (false) at the first error, at a function
// that takes back its argument's errors, or at a value that is not finite, before anything with
// an effect has run; the step-by-step run then reproduces the error with its position. Values are
// those of the step-by-step run, operation for operation.
template <class R>
[[gnu::always_inline]] inline bool RunFast(const Program& program, const char* text, R& r, Result& result)
{
    for (const int32_t fn : program.functions())
        if (r.Catches(fn))
            return false;
    const ProgramWord* const words = program.words().data();
    SlotCache* const caches = program.caches();
    // A word's value where a step uses it; false when it has none that a flat run can use.
    const auto word = [&](int32_t k, double& out) __attribute__((always_inline)) {
        const ProgramWord& w = words[k];
        Value got;
        if (r.Fetch(w, std::string_view(text + w.offset, w.length), caches[k], got) != Error::None ||
            !std::isfinite(got.v)) [[unlikely]]
            return false;
        out = got.v;
        return true;
    };
    // The top value stays in a register; the others are below it.
    union Stack {
        Stack() {}
        double at[kProgramStack];
    } stack;
    double* const below = stack.at;
    int sp = 0;
    double top = 0.0;
    bool raised = false;
    const auto sum = [](double x) { return std::isfinite(x); };
    const auto product = [&raised](double a, double b, double x) {
        // One test for the common case; the rare tiny or infinite result is sorted out after.
        if (!(std::fabs(x) > DBL_MIN && std::fabs(x) <= DBL_MAX)) {
            if (!std::isfinite(x))
                return false;
            raised |= a != 0.0 && b != 0.0;
        }
        return true;
    };
    const auto quotient = [&raised](double a, double b, double x) {
        if (b == 0.0)
            return false;
        if (!(std::fabs(x) > DBL_MIN && std::fabs(x) <= DBL_MAX)) {
            if (!std::isfinite(x))
                return false;
            raised |= a != 0.0;
        }
        return true;
    };
    const auto other = [&raised](Op op, double a, double b, double& x) __attribute__((always_inline)) {
        switch (op) { // those that cannot fail, without a call
        case Op::Or: x = (a != 0.0 || b != 0.0) ? 1.0 : 0.0; return true;
        case Op::And: x = (a != 0.0 && b != 0.0) ? 1.0 : 0.0; return true;
        case Op::Lt: x = a < b ? 1.0 : 0.0; return true;
        case Op::Le: x = a <= b ? 1.0 : 0.0; return true;
        case Op::Gt: x = a > b ? 1.0 : 0.0; return true;
        case Op::Ge: x = a >= b ? 1.0 : 0.0; return true;
        case Op::Eq: x = a == b ? 1.0 : 0.0; return true;
        case Op::Pow:
            if (Power(a, b, x) != Error::None)
                return false;
            raised |= MayRaise(op, a, b, x);
            return true;
        default: break;
        }
        if (Combine(op, a, b, x) != Error::None)
            return false;
        raised |= MayRaise(op, a, b, x);
        return true;
    };
    for (const FastStep* s = program.fast().data();; ++s) {
        double x;
        double y;
        switch (s->step) {
        case Step::Const:
            below[sp++] = top;
            top = s->number;
            break;
        case Step::Word:
            if (!word(s->a, y))
                return false;
            below[sp++] = top;
            top = y;
            break;
        case Step::Neg: top = -top; break;
        case Step::Not: top = top == 0.0 ? 1.0 : 0.0; break;
        case Step::Add:
            x = below[--sp] + top;
            if (!sum(x))
                return false;
            top = x;
            break;
        case Step::Sub:
            x = below[--sp] - top;
            if (!sum(x))
                return false;
            top = x;
            break;
        case Step::Mul: {
            const double a = below[--sp];
            x = a * top;
            if (!product(a, top, x))
                return false;
            top = x;
            break;
        }
        case Step::Div: {
            const double a = below[--sp];
            if (top == 0.0)
                return false;
            x = a / top;
            if (!quotient(a, top, x))
                return false;
            top = x;
            break;
        }
        case Step::AddC:
            x = top + s->number;
            if (!sum(x))
                return false;
            top = x;
            break;
        case Step::SubC:
            x = top - s->number;
            if (!sum(x))
                return false;
            top = x;
            break;
        case Step::MulC:
            x = top * s->number;
            if (!product(top, s->number, x))
                return false;
            top = x;
            break;
        case Step::DivC:
            if (s->number == 0.0)
                return false;
            x = top / s->number;
            if (!quotient(top, s->number, x))
                return false;
            top = x;
            break;
        case Step::AddW:
            if (!word(s->a, y))
                return false;
            x = top + y;
            if (!sum(x))
                return false;
            top = x;
            break;
        case Step::SubW:
            if (!word(s->a, y))
                return false;
            x = top - y;
            if (!sum(x))
                return false;
            top = x;
            break;
        case Step::MulW:
            if (!word(s->a, y))
                return false;
            x = top * y;
            if (!product(top, y, x))
                return false;
            top = x;
            break;
        case Step::DivW:
            if (!word(s->a, y) || y == 0.0)
                return false;
            x = top / y;
            if (!quotient(top, y, x))
                return false;
            top = x;
            break;
        case Step::Bin: {
            const double a = below[--sp];
            if (!other(s->op, a, top, x))
                return false;
            top = x;
            break;
        }
        case Step::BinC:
            if (!other(s->op, top, s->number, x))
                return false;
            top = x;
            break;
        case Step::BinW:
            if (!word(s->a, y) || !other(s->op, top, y, x))
                return false;
            top = x;
            break;
        case Step::Call: {
            Value out;
            if (r.Call(s->a, Value{top, false}, Error::None, out) != Error::None)
                return false;
            top = out.v;
            break;
        }
        case Step::End:
            result.value = top;
            result.error = Error::None;
            result.stop = nullptr;
            if constexpr (ReportsQuiet<R>)
                result.quiet = !raised && r.Quiet();
            return true;
        }
    }
}

} // namespace detail

// Runs a Ready or Static program compiled from text (the same text: positions point into it).
// The first error that no catching call takes back ends the run, as it ends the text evaluator's
// computing; results, error kinds and positions are those of Evaluate at level -1 or 0.
template <ProgramResolver R>
[[gnu::always_inline]] inline Result Run(const Program& program, const char* text, R& r)
{
    if (program.state() == Program::State::Static)
        return {0.0, program.staticError(), text + program.staticPos()};
    if (r.TestMode())
        return detail::RunProgram<true>(program, text, r);
    Result fast;
    if (program.hasFast() && detail::RunFast(program, text, r, fast))
        return fast;
    return detail::RunProgram<false>(program, text, r);
}

} // namespace expr
