#pragma once
// The compiled form of an expression: what the parser of common/expr/Expr.h emits when it reads
// a text once (expr::Compile), so that an evaluation no longer scans the text. A postfix list of
// instructions with the numbers already read and the functions already named; every operand word
// becomes a slot that the program's resolver reads by its tag. Each instruction keeps the text
// position at which the parser would report its error, so results, error kinds and positions
// equal those of the text evaluator. A text that is wrong whatever the values holds only its
// static error.
#include <atomic>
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
    SlotCache& cache(size_t word) const { return caches_[word]; }

    void clear() { *this = Program(); }

private:
    friend struct ProgramBuilder;

    State state_ = State::None;
    Error staticError_ = Error::None;
    uint32_t staticPos_ = 0;
    std::vector<Instr> code_;
    std::vector<ProgramWord> words_;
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
        if (!p.words_.empty())
            p.caches_ = std::make_unique<SlotCache[]>(p.words_.size());
    }
    Instr& at(size_t i) { return p.code_[i]; }
};

// What evaluating a program needs of a program: Call, Catches and TestMode as for the text
// (common/expr/Expr.h), and Fetch, the value of a word slot: word is its text, cache its slot's
// memory. Fetch returns None or a value error.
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

} // namespace detail

// Runs a Ready or Static program compiled from text (the same text: positions point into it).
// The first error that no catching call takes back ends the run, as it ends the text evaluator's
// computing; results, error kinds and positions are those of Evaluate at level -1 or 0.
template <ProgramResolver R>
Result Run(const Program& program, const char* text, R& r)
{
    if (program.state() == Program::State::Static)
        return {0.0, program.staticError(), text + program.staticPos()};
    return r.TestMode() ? detail::RunProgram<true>(program, text, r) : detail::RunProgram<false>(program, text, r);
}

} // namespace expr
