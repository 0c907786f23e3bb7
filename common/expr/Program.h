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

// Runs a Ready or Static program compiled from text (the same text: positions point into it).
// The first error that no catching call takes back ends the run, as it ends the text evaluator's
// computing; results, error kinds and positions are those of Evaluate at level -1 or 0.
template <ProgramResolver R>
Result Run(const Program& program, const char* text, R& r)
{
    if (program.state() == Program::State::Static)
        return {0.0, program.staticError(), text + program.staticPos()};
    const std::vector<Instr>& code = program.code();
    const bool test = r.TestMode();
    struct Frame {
        int sp;
        size_t call;
    };
    // Left uninitialised: a run touches only what it pushes.
    union Cells {
        Cells() {}
        Value at[kProgramStack];
    } cells;
    Value* const stack = cells.at;
    Frame frames[kProgramStack];
    int sp = 0;
    int fp = 0;
    Error caught = Error::None; // a value error taken back by the call being jumped to
    const size_t n = code.size();
    for (size_t i = 0; i < n; ++i) {
        const Instr& in = code[i];
        Error e = Error::None;
        bool standIn = false;
        switch (in.code) {
        case Code::Const: stack[sp++] = {in.number, false}; continue;
        case Code::Word: {
            const ProgramWord& w = program.words()[static_cast<size_t>(in.a)];
            Value v;
            e = r.Fetch(w, std::string_view(text + w.offset, w.length),
                        program.cache(static_cast<size_t>(in.a)), v);
            stack[sp++] = {};
            if (e == Error::None) {
                if (std::isfinite(v.v)) {
                    stack[sp - 1] = v;
                    continue;
                }
                e = Error::Overflow;
                standIn = v.standIn;
            }
            break;
        }
        case Code::Neg: stack[sp - 1].v = -stack[sp - 1].v; continue;
        case Code::Not: stack[sp - 1].v = stack[sp - 1].v == 0.0 ? 1.0 : 0.0; continue;
        case Code::Binary: {
            const Value rhs = stack[--sp];
            Value& v = stack[sp - 1];
            double out;
            e = detail::Combine(in.op, v.v, rhs.v, out);
            standIn = v.standIn || rhs.standIn;
            v = {out, standIn};
            if (e != Error::None && test && standIn && IsArithmetic(e)) {
                if (!std::isfinite(out))
                    v.v = 1.0; // an ignored stand-in fault must not spread infinities
                continue;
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
            const Value arg = stack[sp - 1];
            Value out;
            e = r.Call(in.a, arg, argError, out);
            if (SeverityOf(e) == Severity::Static)
                return {0.0, e, text + in.pos};
            stack[sp - 1] = out;
            standIn = arg.standIn;
            break;
        }
        }
        if (e == Error::None || (test && standIn && IsArithmetic(e)))
            continue;
        if (SeverityOf(e) == Severity::Static)
            return {0.0, e, text + in.pos};
        if (SeverityOf(e) == Severity::Value && fp > 0) {
            // The innermost catching call takes it back: its argument is left unfinished.
            const Frame f = frames[--fp];
            sp = f.sp;
            stack[sp++] = {};
            caught = e;
            i = f.call - 1;
            continue;
        }
        return {0.0, e, text + in.pos};
    }
    return {sp > 0 ? stack[sp - 1].v : 0.0, Error::None, nullptr};
}

} // namespace expr
