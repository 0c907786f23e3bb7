#include "kalvero/model/Formula.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "kalvero/model/Slownik.h"
#include "kalvero/model/TreeGeneration.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/datetime/DateTime.h"

namespace kalvero {

namespace {

// What a reference gives while a formula is under test.
constexpr double kStandIn = 9.9;

enum Function : int { kCos, kSin, kLn, kLog10, kGrayaToBin, kSqrt, kCount };

struct FunctionName {
    std::string_view name;
    Function fn;
};

constexpr FunctionName kFunctions[] = {
    {"Cos", kCos},     {"Sin", kSin},   {"Ln", kLn},       {"Log10", kLog10},
    {"Sqrt", kSqrt},   {"Count", kCount}, {"GrayaToBin", kGrayaToBin},
};

// Tags of value words in compiled formulas.
enum WordTag : int64_t { kTagPath, kTagDateTime, kTagDate, kTagTime, kTagDayOfWeek, kTagUnknown };

WordTag TagOf(std::string_view w)
{
    if (w.front() == '$')
        return kTagPath;
    if (w == "#DATETIME")
        return kTagDateTime;
    if (w == "#DATE")
        return kTagDate;
    if (w == "#TIME")
        return kTagTime;
    if (w == "#DAYOFWEEK")
        return kTagDayOfWeek;
    return kTagUnknown;
}

std::atomic<const platform::Clock*> formulaClock{nullptr};

double Now()
{
    const platform::Clock* c = formulaClock.load(std::memory_order_acquire);
    return c ? c->now() : platform::systemClock().now();
}

// Resolved paths of one thread. Entries are valid for one tree generation; the table is
// cleared when the generation moves and grows only when a new path is resolved, so a pass over
// an unchanged tree allocates nothing.
class PathCache {
public:
    TZmienna* Resolve(TZmienna& owner, std::string_view path)
    {
        const uint64_t gen = TreeGeneration();
        if (gen != generation_) {
            for (Entry& e : slots_)
                e.owner = nullptr;
            used_ = 0;
            generation_ = gen;
        }
        if (path.size() > kMaxPath)
            return owner.FindByPath(path, 1);
        const size_t hash = Hash(&owner, path);
        if (!slots_.empty()) {
            const size_t mask = slots_.size() - 1;
            for (size_t i = hash & mask;; i = (i + 1) & mask) {
                Entry& e = slots_[i];
                if (!e.owner)
                    break;
                if (e.owner == &owner && e.serial == owner.serial && e.length == path.size() &&
                    std::memcmp(e.path, path.data(), path.size()) == 0)
                    return e.target;
            }
        }
        TZmienna* target = owner.FindByPath(path, 1);
        // Misses are not kept: they are errors, and keeping them would fill the table.
        if (target)
            Insert(owner, path, hash, target);
        return target;
    }

private:
    static constexpr size_t kMaxPath = expr::kMaxWord;
    static constexpr size_t kMaxSlots = size_t{1} << 20;

    struct Entry {
        const TZmienna* owner = nullptr;
        TZmienna* target = nullptr;
        int32_t serial = 0; // tells a new object at a freed owner's address apart
        uint8_t length = 0;
        char path[kMaxPath] = {};
    };

    static size_t Hash(const TZmienna* owner, std::string_view path)
    {
        uint64_t h = 1469598103934665603ull ^ reinterpret_cast<uintptr_t>(owner);
        for (char c : path) {
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ull;
        }
        return static_cast<size_t>(h ^ (h >> 29));
    }

    void Insert(TZmienna& owner, std::string_view path, size_t hash, TZmienna* target)
    {
        if ((used_ + 1) * 2 > slots_.size()) {
            if (slots_.size() >= kMaxSlots)
                return;
            Grow();
        }
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (slots_[i].owner)
            i = (i + 1) & mask;
        Entry& e = slots_[i];
        e.owner = &owner;
        e.target = target;
        e.serial = owner.serial;
        e.length = static_cast<uint8_t>(path.size());
        std::memcpy(e.path, path.data(), path.size());
        ++used_;
    }

    void Grow()
    {
        std::vector<Entry> old;
        old.swap(slots_);
        slots_.resize(old.empty() ? 1024 : old.size() * 2);
        const size_t mask = slots_.size() - 1;
        for (const Entry& e : old) {
            if (!e.owner)
                continue;
            size_t i = Hash(e.owner, std::string_view(e.path, e.length)) & mask;
            while (slots_[i].owner)
                i = (i + 1) & mask;
            slots_[i] = e;
        }
    }

    std::vector<Entry> slots_;
    size_t used_ = 0;
    uint64_t generation_ = ~uint64_t{0};
};

thread_local PathCache pathCache;

// The value an update has just given its own variable, which the formula reads in place of the
// variable's stored value and flags (they are written once, after the formula).
struct OwnValue {
    double value;
    bool valid;
};

class FormulaResolver {
public:
    explicit FormulaResolver(TZmienna& owner, const OwnValue* own = nullptr)
        : owner_(owner), own_(own), generation_(TreeGeneration()), flags_(owner.Flags()),
          test_((flags_ & zfEvaluating) != 0)
    {
    }

    bool TestMode() const { return test_; }
    // Count takes back a failing argument, except under test, which must see every path.
    bool Catches(int fn) const { return fn == kCount && !test_; }

    expr::Error Word(std::string_view w, bool evaluate, expr::Value& v, int& fn)
    {
        if (w.front() == '$')
            return evaluate ? Reference(w.substr(1), v) : expr::Error::None;
        if (w.front() == '#') {
            const WordTag tag = TagOf(w);
            if (tag == kTagUnknown)
                return expr::Error::UnknownWord;
            if (evaluate)
                DateTimeValue(tag, v);
            return expr::Error::None;
        }
        for (const FunctionName& f : kFunctions) {
            if (w == f.name) {
                if (f.fn == kCount && !dynamic_cast<TZmiennaNum*>(&owner_))
                    return expr::Error::NotHere;
                fn = f.fn;
                return expr::Error::None;
            }
        }
        return expr::Error::UnknownWord;
    }

    expr::Error Call(int fn, const expr::Value& arg, expr::Error argError, expr::Value& out)
    {
        const double r = arg.v;
        out = {0.0, arg.standIn};
        switch (fn) {
        case kCos: out.v = std::cos(r); break;
        case kSin: out.v = std::sin(r); break;
        case kLn:
            if (!(r > 0.0))
                return expr::Error::Domain;
            out.v = std::log(r);
            break;
        case kLog10:
            if (!(r > 0.0))
                return expr::Error::Domain;
            out.v = std::log10(r);
            break;
        case kSqrt:
            if (r < 0.0)
                return expr::Error::Domain;
            out.v = std::sqrt(r);
            break;
        case kGrayaToBin: {
            int32_t code = 0;
            if (!expr::TruncateToInt32(r, code)) {
                out.v = 1.0;
                return expr::Error::FunctionFault;
            }
            out.v = GrayToBinary(code);
            break;
        }
        case kCount: return Count(arg, argError, out);
        default: return expr::Error::UnknownWord;
        }
        if (!std::isfinite(out.v)) {
            out.v = 1.0;
            return expr::Error::FunctionFault;
        }
        quiet_ = quiet_ && QuietCall(static_cast<Function>(fn), r);
        return expr::Error::None;
    }

    // Whether nothing computed in this run raised a status flag (see expr::Result::quiet).
    bool Quiet() const { return quiet_; }
    // Whether the run read a value held over a stop of polling.
    bool Held() const { return (heldFlags_ & zfHeld) != 0; }

    // A word slot of the compiled formula. A path's target is kept with the tree generation it
    // was found in (a rename moves the generation too), so a pass over an unchanged tree checks
    // it with one compare.
    [[gnu::always_inline]] expr::Error Fetch(const expr::ProgramWord& w, std::string_view word,
                                             expr::SlotCache& cache, expr::Value& v)
    {
        if (w.tag != kTagPath) {
            quiet_ = false; // the clock's arithmetic is not followed
            DateTimeValue(static_cast<WordTag>(w.tag), v);
            return expr::Error::None;
        }
        const std::string_view path = word.substr(1);
        if (test_)
            return StandIn(path, v);
        const uint64_t gen = generation_;
        uintptr_t slot;
        if (cache.generation.load(std::memory_order_acquire) == gen) {
            slot = reinterpret_cast<uintptr_t>(cache.target.load(std::memory_order_relaxed));
        } else {
            TZmienna* found = owner_.FindByPath(path, 1);
            // Bit 0 marks a plain numeric variable, whose value is read without a virtual call.
            slot = reinterpret_cast<uintptr_t>(found) |
                   (found && typeid(*found) == typeid(TZmiennaNum) ? kPlainNumeric : 0);
            cache.target.store(reinterpret_cast<const void*>(slot), std::memory_order_relaxed);
            cache.generation.store(gen, std::memory_order_release);
        }
        auto* target = reinterpret_cast<TZmienna*>(slot & ~kPlainNumeric);
        if ((slot & kPlainNumeric) && target != &owner_) {
            const uint32_t f = target->Flags();
            if (f & (zfValid | zfEvaluating)) {
                heldFlags_ |= f;
                v = {static_cast<TZmiennaNum*>(target)->Value(), false};
                return expr::Error::None;
            }
            return Invalid(v);
        }
        if (!own_ || target != &owner_)
            quiet_ = false; // another kind of object may compute its value
        return TargetValue(target, v);
    }

private:
    // Functions that raise no invalid, overflow or underflow flag on an argument inside their
    // domain, as this C library computes them: the square root, the logarithms (their results
    // are never tiny), the Gray code; sine and cosine except on a tiny argument (its sine is
    // tiny) and beyond the range their reduction was checked for.
    static bool QuietCall(Function fn, double arg)
    {
        switch (fn) {
        case kSqrt:
        case kLn:
        case kLog10:
        case kGrayaToBin: return true;
        case kSin:
        case kCos: {
            const double m = std::fabs(arg);
            return m == 0.0 || (m > DBL_MIN && m <= 1e6);
        }
        default: return false;
        }
    }

    expr::Error StandIn(std::string_view path, expr::Value& v)
    {
        if (!owner_.FindByPath(path, 1))
            return expr::Error::Reference;
        v = {kStandIn, true};
        return expr::Error::None;
    }

    expr::Error Reference(std::string_view path, expr::Value& v)
    {
        if (test_)
            return StandIn(path, v);
        return TargetValue(pathCache.Resolve(owner_, path), v);
    }

    [[gnu::always_inline]] expr::Error TargetValue(TZmienna* target, expr::Value& v)
    {
        if (!target)
            return expr::Error::Reference;
        if (own_ && target == &owner_) {
            if (own_->valid || (flags_ & zfEvaluating)) {
                v = {own_->value, false};
                return expr::Error::None;
            }
        } else if (const uint32_t f = target->Flags(); f & (zfValid | zfEvaluating)) {
            // The owner's own value is its state, not a reading: it passes no hold on.
            if (target != &owner_)
                heldFlags_ |= f;
            v = {target->GetValue(nullptr), false};
            return expr::Error::None;
        }
        return Invalid(v);
    }

    // A reference to an object without a valid value.
    expr::Error Invalid(expr::Value& v) const
    {
        if (flags_ & zfStrictRefs)
            return expr::Error::Reference;
        v = {0.0, false};
        return expr::Error::None;
    }

    static void DateTimeValue(WordTag tag, expr::Value& v)
    {
        const double now = Now();
        switch (tag) {
        case kTagDateTime: v.v = now; break;
        case kTagDate: v.v = platform::DateOf(now); break;
        case kTagTime: v.v = platform::TimeOf(now); break;
        default: v.v = platform::DayOfWeek(now); break;
        }
        v.standIn = false;
    }

    expr::Error Count(const expr::Value& arg, expr::Error argError, expr::Value& out)
    {
        auto& num = static_cast<TZmiennaNum&>(owner_); // Word refused other owners
        out = {own_ ? own_->value : num.Value(), test_};
        if (test_)
            return expr::Error::None; // the test leaves the count state alone
        if (argError != expr::Error::None) {
            // The next valid argument must not count as a rise from a stale one.
            num.countState = novalue::kSingle;
            return expr::Error::None;
        }
        if (arg.v > num.countState)
            out.v += 1.0;
        num.countState = static_cast<float>(arg.v);
        return expr::Error::None;
    }

    static constexpr uintptr_t kPlainNumeric = 1;

    TZmienna& owner_;
    const OwnValue* const own_;
    const uint64_t generation_; // the tree does not change during one evaluation
    const uint32_t flags_;
    const bool test_;
    bool quiet_ = true;
    uint32_t heldFlags_ = 0; // the flags of the values read, or-ed: only zfHeld is asked for
};

// Compiling: the resolver's static answers and the word tags.
struct FormulaBinder {
    FormulaResolver resolver;

    expr::Error Word(std::string_view w, bool, expr::Value& v, int& fn)
    {
        return resolver.Word(w, false, v, fn);
    }
    int64_t Tag(std::string_view w) { return TagOf(w); }
};

FormulaResult WithHold(const expr::Result& r, const FormulaResolver& resolver)
{
    FormulaResult out;
    static_cast<expr::Result&>(out) = r;
    out.held = resolver.Held();
    return out;
}

FormulaResult RunProgram(TZmienna& owner, const OwnValue* own)
{
    FormulaResolver resolver(owner, own);
    return WithHold(expr::Run(owner.FormulaProgram(), owner.GetFormula(), resolver), resolver);
}

} // namespace

int GrayToBinary(int code)
{
    // Each bit is the exclusive or of itself and the already converted bit above it, that is
    // of all Gray bits from itself up.
    uint32_t b = static_cast<uint32_t>(code) & 0xFFFFu;
    b ^= b >> 1;
    b ^= b >> 2;
    b ^= b >> 4;
    b ^= b >> 8;
    return static_cast<int>(b);
}

void SetFormulaClock(const platform::Clock* clock)
{
    formulaClock.store(clock, std::memory_order_release);
}

FormulaResult EvaluateFormula(TZmienna& owner, const char* text, int level)
{
    FormulaResolver resolver(owner);
    return WithHold(expr::Evaluate(text, level, resolver), resolver);
}

expr::Program CompileFormula(TZmienna& owner, const char* text)
{
    FormulaBinder binder{FormulaResolver(owner)};
    return expr::Compile(text, binder);
}

FormulaResult EvaluateOwnFormula(TZmienna& owner, int level)
{
    if (!owner.FormulaProgram().compiled() || (level != -1 && level != 0))
        return EvaluateFormula(owner, owner.GetFormula(), level);
    return RunProgram(owner, nullptr);
}

expr::Result EvaluateOwnFormula(TZmienna& owner, double ownValue, bool ownValid, bool* held)
{
    const OwnValue own{ownValue, ownValid};
    FormulaResolver resolver(owner, &own);
    expr::Result r = owner.FormulaProgram().compiled()
                         ? expr::Run(owner.FormulaProgram(), owner.GetFormula(), resolver)
                         : expr::Evaluate(owner.GetFormula(), -1, resolver);
    *held = resolver.Held();
    return r;
}

FormulaResult TCompiledText::Evaluate(TZmienna& owner, const std::string& text)
{
    if (text != source_) {
        source_ = text;
        program_ = CompileFormula(owner, source_.c_str());
    }
    if (!program_.compiled())
        return EvaluateFormula(owner, source_.c_str(), -1);
    FormulaResolver resolver(owner);
    return WithHold(expr::Run(program_, source_.c_str(), resolver), resolver);
}

const char* TZmienna::Evaluate(const char* text, double* out, int level)
{
    if (!text || TestFlags(zfError))
        return nullptr;
    // The object's own formula runs compiled; other texts are read as they come.
    const FormulaResult r = text == GetFormula() ? EvaluateOwnFormula(*this, level)
                                                 : EvaluateFormula(*this, text, level);
    if (r.error != expr::Error::None) {
        SetFlags(zfError, 1);
        return r.stop;
    }
    if (out)
        *out = r.value;
    return r.stop;
}

int TZmienna::SetFormula(const char* text)
{
    SetFlags(zfError, 0);
    AssignFormula(text);
    if (const char* f = GetFormula()) {
        SetFlags(zfEvaluating, 1);
        double out = 1.0;
        Evaluate(f, &out, 0);
        SetFlags(zfEvaluating, 0);
    }
    return static_cast<int>(TestFlags(zfError));
}

} // namespace kalvero
