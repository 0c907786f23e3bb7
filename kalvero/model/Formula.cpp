#include "kalvero/model/Formula.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string_view>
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
                    std::memcmp(e.path, path.data(), path.size()) == 0) {
                    if (e.target && StillNamed(owner, path, e.target))
                        return e.target;
                    e.target = owner.FindByPath(path, 1);
                    return e.target;
                }
            }
        }
        TZmienna* target = owner.FindByPath(path, 1);
        // Misses are not kept: they are errors, and a rename could make them resolve.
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

    // a equals the zero-terminated name, without measuring the name first.
    static bool SameName(std::string_view a, const char* name)
    {
        return std::strncmp(name, a.data(), a.size()) == 0 && name[a.size()] == '\0';
    }

    // Names can change without a structural change; a hit must still name its target.
    static bool StillNamed(const TZmienna& owner, std::string_view path, const TZmienna* target)
    {
        const size_t dot = path.find('.');
        if (dot == std::string_view::npos)
            return path == "X" ? target == &owner : SameName(path, target->Name());
        const std::string_view dict = path.substr(0, dot);
        const std::string_view var = path.substr(dot + 1);
        if (var == "this" && dict != "X")
            return SameName(dict, target->Name());
        if (!SameName(var, target->Name()))
            return false;
        if (dict == "X")
            return true;
        const TSlownik* parent = target->Parent();
        return parent && SameName(dict, parent->Name());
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

class FormulaResolver {
public:
    explicit FormulaResolver(TZmienna& owner)
        : owner_(owner), flags_(owner.Flags()), test_((flags_ & zfEvaluating) != 0)
    {
    }

    bool TestMode() const { return test_; }
    // Count takes back a failing argument, except under test, which must see every path.
    bool Catches(int fn) const { return fn == kCount && !test_; }

    expr::Error Word(std::string_view w, bool evaluate, expr::Value& v, int& fn)
    {
        if (w.front() == '$')
            return evaluate ? Reference(w.substr(1), v) : expr::Error::None;
        if (w.front() == '#')
            return DateTimeWord(w, evaluate, v);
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
        return expr::Error::None;
    }

private:
    expr::Error Reference(std::string_view path, expr::Value& v)
    {
        if (test_) {
            if (!owner_.FindByPath(path, 1))
                return expr::Error::Reference;
            v = {kStandIn, true};
            return expr::Error::None;
        }
        TZmienna* target = pathCache.Resolve(owner_, path);
        if (!target)
            return expr::Error::Reference;
        if (target->Flags() & (zfValid | zfEvaluating)) {
            v = {target->GetValue(nullptr), false};
            return expr::Error::None;
        }
        if (flags_ & zfStrictRefs)
            return expr::Error::Reference;
        v = {0.0, false};
        return expr::Error::None;
    }

    static expr::Error DateTimeWord(std::string_view w, bool evaluate, expr::Value& v)
    {
        int which = -1;
        if (w == "#DATETIME")
            which = 0;
        else if (w == "#DATE")
            which = 1;
        else if (w == "#TIME")
            which = 2;
        else if (w == "#DAYOFWEEK")
            which = 3;
        else
            return expr::Error::UnknownWord;
        if (!evaluate)
            return expr::Error::None;
        const double now = Now();
        switch (which) {
        case 0: v.v = now; break;
        case 1: v.v = platform::DateOf(now); break;
        case 2: v.v = platform::TimeOf(now); break;
        default: v.v = platform::DayOfWeek(now); break;
        }
        v.standIn = false;
        return expr::Error::None;
    }

    expr::Error Count(const expr::Value& arg, expr::Error argError, expr::Value& out)
    {
        auto& num = static_cast<TZmiennaNum&>(owner_); // Word refused other owners
        out = {num.Value(), test_};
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

    TZmienna& owner_;
    const uint32_t flags_;
    const bool test_;
};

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

expr::Result EvaluateFormula(TZmienna& owner, const char* text, int level)
{
    FormulaResolver resolver(owner);
    return expr::Evaluate(text, level, resolver);
}

const char* TZmienna::Evaluate(const char* text, double* out, int level)
{
    if (!text || TestFlags(zfError))
        return nullptr;
    const expr::Result r = EvaluateFormula(*this, text, level);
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
