#include "kalvero/model/Average.h"

#include <atomic>
#include <cstdlib>

#include "kalvero/model/Formula.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/datetime/DateTime.h"

namespace kalvero {

namespace {

std::atomic<bool> testMode{false};

// Periods of the child kinds 1 to 6.
constexpr int64_t kPeriodsMs[] = {10'000, 60'000, 600'000, 900'000, 1'800'000, 3'600'000};

int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

TZmienna* ChildAt(TZmienna* first, int64_t position)
{
    TZmienna* c = first;
    for (int64_t i = 1; c && i < position; ++i)
        c = c->Next();
    return position >= 1 ? c : nullptr;
}

} // namespace

int64_t AveragePeriodMs(int32_t kind)
{
    return kind >= 1 && kind <= 6 ? kPeriodsMs[kind - 1] : 0;
}

bool TestModeEnabled() { return testMode.load(std::memory_order_relaxed); }
void SetTestModeEnabled(bool on) { testMode.store(on, std::memory_order_relaxed); }

TAverage::TAverage(uint32_t deviceAddress)
    : TSlownik("Average", std::string(LoadStr(50000)).c_str(), kKindAverage)
{
    childKind = kKindAnalog;
    port = 100;
    blockLimit = 10;
    address = deviceAddress;
    blockRegisters = 0;
}

TAverage::~TAverage() = default;

TZmienna* TAverage::Clone() const { return new TAverage(*this); }

void TAverage::HoldValues(double now)
{
    if (!platform::isValidDateTime(now))
        return;
    resumedAtMs_ = platform::dateTimeToMs(now);
    for (TZmienna* c = firstChild_; c; c = c->Next()) {
        auto* child = dynamic_cast<TZmiennaNum*>(c);
        if (!child)
            continue;
        // A mean stays good while its period lasts: it is held only when its period ended during
        // the stop (the mean of the last period would have taken its place). A count may have
        // missed rises: held until the formula reads a value read again.
        const double stamp = child->TimeStamp();
        if (child->kind == kAverageCounter || (stamp != 0.0 && platform::dateTimeToMs(stamp) <= resumedAtMs_))
            child->SetFlags(zfHeld, 1);
    }
}

int TAverage::Update(double now)
{
    if (TestFlags(zfDisabled))
        return 0;
    if (TestModeEnabled()) {
        Simulate();
        return 0;
    }
    // A time outside the calendar (a broken clock) would overflow the period arithmetic.
    if (!platform::isValidDateTime(now))
        return 0;
    // Periods and poll times are compared in whole milliseconds, so a step that falls exactly
    // on a period end (10:15:00) closes that period and never the one before.
    const int64_t nowMs = platform::dateTimeToMs(now);
    if (nowMs < platform::dateTimeToMs(nextPoll))
        return 0;

    const bool fresh = !TestFlags(zfValid);
    for (TZmienna* c = firstChild_; c; c = c->Next()) {
        auto* child = dynamic_cast<TZmiennaNum*>(c);
        if (!child)
            continue;
        const int32_t k = child->kind;
        if (fresh) {
            // First step after a start or a reload: every accumulator starts again, and a
            // counter does not count its first value as a rise.
            child->SetTimeStamp(0.0);
            child->StoreValue(0.0);
            if (k == kAverageCounter)
                child->countState = novalue::kSingle;
        }
        const int64_t periodMs = AveragePeriodMs(k);
        // Kinds outside the type list have no period and compute nothing.
        if (k != kAverageCounter && periodMs == 0)
            continue;

        // Evaluated on the device: paths without a dictionary name the device's children,
        // and the device's zfStrictRefs decides about invalid references.
        SetFlags(zfError, 0);
        double r = 0.0;
        const FormulaResult res = EvaluateFormula(*this, child->GetFormula() ? child->GetFormula() : "", 0);
        if (res.error != expr::Error::None)
            SetFlags(zfError, 1);
        else
            r = res.value;
        // A sample of a value held over a stop of polling is no sample of this period.
        const bool ok = res.error == expr::Error::None && !res.held;

        if (k == kAverageCounter) {
            if (ok) {
                if (r > child->countState) {
                    child->StoreValue(child->Value() + 1.0);
                    child->SetTimeStamp(now);
                }
                child->countState = static_cast<float>(r);
                child->SetFlags(zfValid, 1);
                child->ReplaceFlags(zfHeld, 0); // the count has seen a value read now
            }
            continue;
        }

        const double stamp = child->TimeStamp();
        uint32_t n = child->reservedD;
        if (stamp != 0.0 && nowMs < platform::dateTimeToMs(stamp)) {
            if (ok) {
                const double dn = n;
                child->countState =
                    static_cast<float>(dn / (dn + 1.0) * child->countState + r / (dn + 1.0));
                child->reservedD = n + 1;
            }
            continue;
        }
        // The period has ended (or none has begun): publish its mean, open the next one.
        if (stamp == 0.0)
            n = 0;
        child->Update(n != 0 ? static_cast<double>(child->countState) : NoValue);
        // A period that ended before polling resumed is long past: its mean stays held.
        if (stamp != 0.0 && platform::dateTimeToMs(stamp) <= resumedAtMs_)
            child->SetFlags(zfHeld, 1);
        const int64_t endMs = (FloorDiv(nowMs, periodMs) + 1) * periodMs;
        child->SetTimeStamp(platform::msToDateTime(endMs));
        child->countState = ok ? static_cast<float>(r) : 0.0f;
        child->reservedD = ok ? 1 : 0;
    }
    nextPoll = platform::msToDateTime(nowMs + period * int64_t{1000});
    SetFlags(zfValid, 1);
    return 0;
}

int TAverage::ParamName(int index, std::string& text)
{
    text.clear();
    if (index == 0) {
        text.assign(Description());
        return 1;
    }
    if (TZmienna* c = ChildAt(firstChild_, index)) {
        text.assign(c->Description());
        return 2;
    }
    return 0;
}

void TAverage::ReadParam(int index, std::string& text, std::string* list)
{
    if (list)
        list->clear();
    text.clear();
    if (TZmienna* c = ChildAt(firstChild_, std::llabs(static_cast<int64_t>(index))))
        c->GetValue(&text);
}

int TAverage::WriteParam(int index, const char* text, std::string& message)
{
    // By id; naming and reading use the position instead.
    return WriteChildValue(index, text, message);
}

void TAverage::DataTypeNames(std::string& text)
{
    text.assign("10 s\r1 min\r10 min\r15 min\r30 min\r60 min\rCounter");
}

} // namespace kalvero
