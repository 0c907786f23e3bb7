/*
 * Implements what every polled device shares: write results with their messages, write texts
 * turned into wire values, and the poll schedule with the handling of each poll outcome. A write
 * checks its text with ParseWriteNumber (or ValueWriteRaw for a numeric child) and converts the
 * raw value with EncodeWire; PackValues then packs the values into the port's request. A poll step
 * first passes PollStepDue; FinishPollStep then counts retries, changes the communication state
 * and, through RestartCycleAtEnd, sends the cursor back to the first child and schedules the next
 * cycle on the monotonic clock. Children are found along the firstChild_/Next chain, by position
 * from 1 or by register id.
 */
#include "kalvero/devices/Device.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "kalvero/comm/DeviceTrace.h"
#include "kalvero/comm/Port.h"
#include "kalvero/comm/Ports.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/cnum/CNumber.h"

namespace kalvero {

// ---- Write results and numbers ------------------------------------------------------------

int FinishWrite(int status, std::string& message)
{
    qCDebug(lcDevices, "write finished with %d", status);
    switch (status) {
    case wsWritten: message.clear(); return status;
    case wsRange:
    // Both range statuses share one message but keep their own status code.
    case wsLimits: message.assign(LoadStr(50002)); return status;
    case wsImpossible: message.assign(LoadStr(50003)); return status;
    case wsReadOnly: message.assign(LoadStr(50004)); return status;
    // Any other status, wsFailed included, comes back as wsFailed with the generic message.
    default: message.assign(LoadStr(50005)); return wsFailed;
    }
}

int NoLinkWrite(std::string& message)
{
    message.assign(LoadStr(50007));
    return wsFailed;
}

int UnavailableWrite(const char* deviceName, std::string& message)
{
    std::string m(LoadStr(50006));
    // Only the first "%s" is filled, and a null name fills it with nothing; a text without the
    // placeholder is used as loaded.
    if (size_t at = m.find("%s"); at != std::string::npos)
        m.replace(at, 2, deviceName ? deviceName : "");
    message = std::move(m);
    return wsFailed;
}

bool ParseWriteNumber(const char* text, double& value)
{
    if (!text)
        return false;
    double v = 0.0;
    // Infinities and NaN are refused, so the later range checks and the float conversion only see
    // finite numbers.
    if (!platform::parseWholeDouble(text, v) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool RoundToRange(double value, double lo, double hi, int64_t& out)
{
    // The 9e18 bound keeps the rounded value inside int64_t, so the cast below cannot overflow.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18)
        return false;
    const double r = std::round(value);
    if (r < lo || r > hi)
        return false;
    out = int64_t(r);
    return true;
}

bool EncodeWire(char letter, bool isSigned, double raw, TWireValue& out)
{
    out = TWireValue{};
    out.letter = letter;
    switch (letter) {
    // Halves round away from zero: raw -3.4 with signed 'c' gives -3 and fits; unsigned 255.6
    // gives 256 and fails.
    case 'c': return RoundToRange(raw, isSigned ? -128.0 : 0.0, isSigned ? 127.0 : 255.0, out.whole);
    case 'i': return RoundToRange(raw, isSigned ? -32768.0 : 0.0, isSigned ? 32767.0 : 65535.0, out.whole);
    case 'l':
        return RoundToRange(raw, isSigned ? double(INT32_MIN) : 0.0, isSigned ? double(INT32_MAX) : double(UINT32_MAX),
                            out.whole);
    case 'f':
    case 'g':
    case 'w':
        // The FLT_MAX check keeps the float conversion from overflowing; precision still drops
        // without notice (16777217 becomes 16777216).
        if (!std::isfinite(raw) || std::fabs(raw) > FLT_MAX)
            return false;
        out.real = float(raw);
        return true;
    default: return false;
    }
}

double WireRaw(const TWireValue& v)
{
    // Float letters read back from `real`, every other letter from `whole`.
    return v.letter == 'f' || v.letter == 'g' || v.letter == 'w' ? double(v.real) : double(v.whole);
}

// ---- TDevice ------------------------------------------------------------------------------

TDevice::TDevice(const char* name, const char* description, int32_t kindCode)
    : TSlownik(name, description, kindCode)
{
}

TPort* TDevice::DevicePort() const
{
    // A port number out of range, or ports not yet constructed, gives null, and callers report
    // psNotFit.
    if (port < 0 || port >= PortCount || !Ports.Constructed())
        return nullptr;
    return &Ports[port];
}

bool TDevice::ConnectionUnderWay() const
{
    TPort* port = DevicePort();
    if (!port)
        return false;
    // Connecting() is read under the same recursive mutex that the poll and write paths take.
    auto lock = LockPort(port);
    return port->Connecting();
}

bool TDevice::WaitsForConnection(const TPort* port, int status)
{
    return status == psNotOpen && port && port->Connecting();
}

// nextPollMs_ starts at INT64_MIN, so a new device is due at once.
bool TDevice::Due() const { return PollClock().monotonicMs() >= nextPollMs_; }

bool TDevice::PollStepDue(const TPollPolicy& policy)
{
    if (policy.honoursDisabled && TestFlags(zfDisabled))
        return false;
    if (policy.honoursTestMode && TestModeEnabled()) {
        // In test mode the simulation replaces the request, and the step reports that nothing was
        // polled.
        Simulate();
        return false;
    }
    return Due();
}

std::unique_lock<std::recursive_mutex> TDevice::LockPort(TPort* port)
{
    if (!port)
        return {};
    return std::unique_lock<std::recursive_mutex>(port->Mutex());
}

int TDevice::FinishPollStep(TPollOutcome outcome, const TPollPolicy& policy)
{
    // With this policy an empty plan counts towards the retry limit like a timeout.
    if (outcome == TPollOutcome::NothingToRead && policy.missingCursorIsError)
        outcome = TPollOutcome::Failed;
    int result = 0;
    switch (outcome) {
    case TPollOutcome::Stored:
        errorCount = 0;
        MarkCommunicating();
        result = psPending;
        break;
    case TPollOutcome::NothingToRead:
        // A null cursor makes RestartCycleAtEnd below end the cycle.
        pollCursor_ = nullptr;
        break;
    case TPollOutcome::Failed:
    case TPollOutcome::Refused:
        // With retryLimit 3, failures one to three return psPending and raise errorCount to 3; the
        // fourth marks no link. errorCount stays at the limit until a stored reply resets it.
        if (errorCount < policy.retryLimit) {
            // The next step sends the same request again.
            ++errorCount;
            qCDebug(lcDevices, "%s: retry %d of %d", Name(), int(errorCount), policy.retryLimit);
            result = psPending;
        } else {
            // The cursor stays: the next attempt starts with the request that failed.
            qCDebug(lcDevices, "%s: no link after %d retries", Name(), int(errorCount));
            MarkNoLink();
            if (policy.giveUpWaitsPeriod || outcome == TPollOutcome::Refused)
                ScheduleNextCycle();
        }
        break;
    }
    // Whatever the outcome, reaching the end of the children sets the result to 0, so the turn
    // passes.
    if (RestartCycleAtEnd())
        result = 0;
    return result;
}

bool TDevice::RestartCycleAtEnd()
{
    if (pollCursor_)
        return false;
    pollCursor_ = firstChild_;
    ScheduleNextCycle();
    return true;
}

void TDevice::ScheduleNextCycle()
{
    const platform::Clock& clock = PollClock();
    // A period of zero or less makes the next cycle due at once; period 5 gives 5000 ms.
    const int64_t periodMs = period > 0 ? int64_t(period) * 1000 : 0;
    nextPollMs_ = clock.monotonicMs() + periodMs;
    // The date-time form is kept for display only; the schedule is the monotonic one.
    nextPoll = clock.now() + periodDt;
    qCDebug(lcDevices, "%s: cycle ends, next in %lld ms", Name(), static_cast<long long>(periodMs));
}

void TDevice::MarkCommunicating()
{
    // zfChanged is raised only when the state changes, so repeated successes do not flag the
    // device.
    if (CommState() != kCommOk)
        SetFlags(zfChanged, 1);
    SetCommState(kCommOk);
}

void TDevice::MarkNoLink()
{
    if (CommState() == kCommNoLink)
        return;
    SetCommState(kCommNoLink);
    SetFlags(zfChanged, 1);
    // Every child loses zfValid, so values from before the link was lost are no longer marked
    // valid.
    for (TZmienna* c = firstChild_; c; c = c->Next())
        c->SetFlags(zfValid, 0);
}

int TDevice::NoPort() { return psNotFit; }

void TDevice::PackValues(TPort& port, std::initializer_list<TWireValue> values)
{
    if (values.size() == 0)
        return;
    port.Pack(values.begin()->letter, nullptr);
    for (const TWireValue& v : values) {
        switch (v.letter) {
        case 'c': {
            const uint8_t b = uint8_t(v.whole);
            port.Pack('c', &b);
            break;
        }
        case 'i': {
            // Passing through int32_t keeps the low 16 bits, so a signed -1 goes out as 65535.
            const uint16_t w = uint16_t(int32_t(v.whole));
            port.Pack('i', &w);
            break;
        }
        case 'l': {
            const int32_t l = int32_t(v.whole);
            port.Pack('l', &l);
            break;
        }
        // The float letters pack the stored `real`.
        default: port.Pack(v.letter, &v.real); break;
        }
    }
}

void TDevice::StoreValue(TZmienna& v, double value, double now, bool stamp)
{
    v.Update(value);
    if (stamp)
        v.SetTimeStamp(now);
}

TZmienna* TDevice::NthChild(int n) const
{
    if (n < 1)
        return nullptr;
    TZmienna* c = firstChild_;
    // Counting starts at 1: n = 3 takes two steps, and a chain that ends earlier gives null.
    for (int i = 1; c && i < n; ++i)
        c = c->Next();
    return c;
}

TZmienna* TDevice::ChildWithRegister(int reg) const
{
    for (TZmienna* c = firstChild_; c; c = c->Next())
        if (c->id == reg)
            return c;
    return nullptr;
}

int TDevice::ValueWriteRaw(const TZmiennaNum& num, const char* text, double& raw)
{
    double value = 0.0;
    // A zero scale is refused before the division. Example: value 25, offset 5 and ScaleFactor()
    // 0.1 give raw 200.
    if (!ParseWriteNumber(text, value) || !(value >= num.minimum) || value > num.maximum || num.scale == 0.0f)
        return wsLimits;
    raw = (value - num.offset) / num.ScaleFactor();
    return wsWritten;
}

TZmienna* TDevice::WriteTarget(int index) const
{
    // Index -7 looks up the child whose id is 7; INT_MIN maps to INT_MAX, which matches no
    // register.
    return index < 0 ? ChildWithRegister(ParamNumber(index)) : NthChild(index);
}

int TDevice::ChildParamName(int index, std::string& text) const
{
    text.clear();
    if (index == 0) {
        text.assign(Description());
        return 1;
    }
    TZmienna* c = NthChild(index);
    if (!c)
        return 0;
    text.assign(c->Description());
    return 2;
}

bool TDevice::ChildValueText(int index, std::string& text) const
{
    const int n = ParamNumber(index);
    if (n == 0)
        return false;
    // When there is no such child, text is left as it was and the result is still true.
    if (TZmienna* c = NthChild(n))
        c->GetValue(&text);
    return true;
}

} // namespace kalvero
