#include "kalvero/devices/Tamsorbus.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <mutex>

#include "kalvero/comm/Port.h"
#include "kalvero/comm/TamsorbusFrame.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"

namespace kalvero {

namespace {

constexpr int32_t kTableFloats = 6; // tsfloat
constexpr int32_t kTableInts = 7;   // tint

// One value of a single-register read by data type; no value for the table types, type 4
// and unknown types, and when the reply holds too few bytes.
double Decode(TPort& port, int32_t type, int which)
{
    switch (type) {
    case 1: return UnpackedValue<uint16_t>(port, 'i', which);
    case 2: return UnpackedValue<int16_t>(port, 'i', which);
    case 3: return UnpackedValue<int32_t>(port, 'l', which);
    case 5: return UnpackedValue<float>(port, 'g', which);
    case 8: return UnpackedValue<uint8_t>(port, 'c', which);
    default: return NoValue;
    }
}

} // namespace

TTamsorbus::TTamsorbus(uint32_t deviceAddress) : TDevice("Tamsorbus", LoadStr(51039).data(), kKindTamsorbus)
{
    childKind = 1;
    blockLimit = 10;
    blockRegisters = 0;
    address = deviceAddress;
}

TZmienna* TTamsorbus::Clone() const { return new TTamsorbus(*this); }

void TTamsorbus::DataTypeNames(std::string& text)
{
    text.assign("unsigned int\rint\rlong\r---\rsfloat\rtsfloat\rtint\rbin");
}

int TTamsorbus::Update(double now)
{
    if (!PollStepDue())
        return 0;

    TPort* port = DevicePort();

    auto lock = LockPort(port);

    int status = psTimeout;
    if (pollCursor_)
        status = port ? port->TamsorbusReadAsync(int(address), pollCursor_->id) : psNotFit;
    // A busy device's code 25 comes back the same way: the request goes out again next step.
    if (status == psPending)
        return psPending;

    if (status == TamsorbusOk) {
        TZmienna* v = pollCursor_;
        if (v->kind == kTableFloats || v->kind == kTableInts) {
            const bool floats = v->kind == kTableFloats;
            StoreValue(*v, 1.0, now, true);
            int running = v->id + 1;
            v = v->Next();
            // The values stored whatever the following variables' own types; a value whose
            // register has no variable is dropped.
            while (v) {
                double value;
                if (floats) {
                    float f = 0;
                    if (port->Unpack('f', f, 0) != 0)
                        break;
                    value = f;
                } else {
                    int16_t s = 0;
                    if (port->Unpack('i', s, 0) != 0)
                        break;
                    value = s;
                }
                if (v->id == running) {
                    StoreValue(*v, value, now, true);
                    v = v->Next();
                }
                ++running;
            }
        } else {
            StoreValue(*v, Decode(*port, v->kind, 0), now, true);
            v = v->Next();
        }
        pollCursor_ = v;
        errorCount = 0;
        MarkCommunicating();
        status = psPending;
    } else if (errorCount > 2) {
        // The error count stays: a silent device gets one attempt per period from now on.
        MarkNoLink();
        ScheduleNextCycle();
        status = 0;
    } else {
        ++errorCount;
        status = psPending;
    }

    if (RestartCycleAtEnd())
        status = 0;
    // The next variable read is the first polled one from the cursor on.
    for (TZmienna* c = pollCursor_; c; c = c->Next()) {
        if (c->TestFlags(zfPolled)) {
            pollCursor_ = c;
            break;
        }
    }
    return status;
}

int TTamsorbus::ParamName(int index, std::string& text) { return ChildParamName(index, text); }

void TTamsorbus::ReadParam(int index, std::string& text, std::string* list)
{
    text.clear();
    if (list)
        list->clear();
    if (CommState() != kCommOk)
        return;
    const int n = index < 0 ? (index == INT_MIN ? INT_MAX : -index) : index;
    if (n != 0) {
        if (TZmienna* c = NthChild(n))
            c->GetValue(&text);
        return;
    }
    for (TZmienna* c = firstChild_; c; c = c->Next()) {
        TPort* port = DevicePort();
        auto lock = LockPort(port);
        const int status = port ? port->TamsorbusRead(int(address), c->id) : psNotFit;
        const double value = status == TamsorbusOk ? Decode(*port, c->kind, 1) : NoValue;
        StoreValue(*c, value, 0.0, false);
    }
}

int TTamsorbus::WriteParam(int index, const char* text, std::string& message)
{
    if (CommState() != kCommOk) {
        message.assign(LoadStr(50007));
        return wsFailed;
    }
    TZmienna* c = index < 0 ? ChildWithRegister(index == INT_MIN ? INT_MAX : -index) : NthChild(index);
    auto* num = dynamic_cast<TZmiennaNum*>(c);
    int status = wsWritten;
    double value = 0.0;
    double sent = 0.0;
    char letter = 0;
    int64_t whole = 0;
    float real = 0;
    if (!c || !num) {
        status = wsImpossible;
    } else if (!c->TestFlags(zfWritable)) {
        status = wsReadOnly;
    } else if (!ParseWriteNumber(text, value) || !(value >= num->minimum) || value > num->maximum
               || num->scale == 0.0f) {
        status = wsLimits;
    } else {
        // Integers are rounded to the nearest, not truncated, and must fit their width.
        const double raw = (value - num->offset) / num->ScaleFactor();
        switch (c->kind) {
        case 8: letter = 'c'; status = RoundToRange(raw, 0, 255, whole) ? wsWritten : wsLimits; break;
        case 1: letter = 'i'; status = RoundToRange(raw, 0, 65535, whole) ? wsWritten : wsLimits; break;
        case 2: letter = 'i'; status = RoundToRange(raw, -32768, 32767, whole) ? wsWritten : wsLimits; break;
        case 3:
            letter = 'l';
            status = RoundToRange(raw, double(INT32_MIN), double(INT32_MAX), whole) ? wsWritten : wsLimits;
            break;
        case 5:
            letter = 'g';
            status = std::isfinite(raw) && std::fabs(raw) <= FLT_MAX ? wsWritten : wsLimits;
            real = float(raw);
            break;
        default: status = wsFailed; break;
        }
        sent = letter == 'g' ? double(real) : double(whole);
    }

    if (status == wsWritten) {
        TPort* port = DevicePort();
        if (!port) {
            status = wsImpossible;
        } else {
            // Packed under the lock: the request record is shared with the poll.
            std::lock_guard<std::recursive_mutex> lock(port->Mutex());
            port->Pack(letter, nullptr);
            if (letter == 'c') {
                const uint8_t b = uint8_t(whole);
                port->Pack('c', &b);
            } else if (letter == 'i') {
                const uint16_t w = uint16_t(int32_t(whole));
                port->Pack('i', &w);
            } else if (letter == 'l') {
                const int32_t l = int32_t(whole);
                port->Pack('l', &l);
            } else {
                port->Pack('g', &real);
            }
            // The device's reply code passes through the write results unchanged.
            status = port->TamsorbusWrite(int(address), c->id);
        }
    }
    if (status == wsWritten)
        num->Update(sent);
    return FinishWrite(status, message);
}

} // namespace kalvero
