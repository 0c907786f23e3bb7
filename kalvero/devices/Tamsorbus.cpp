#include "kalvero/devices/Tamsorbus.h"

#include <cfloat>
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

// Every device's policy: a step without a variable to read counts as a failed request.
constexpr TPollPolicy kPollPolicy{};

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

void TTamsorbus::StoreReply(TPort& port, double now)
{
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
                if (port.Unpack('f', f, 0) != 0)
                    break;
                value = f;
            } else {
                int16_t s = 0;
                if (port.Unpack('i', s, 0) != 0)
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
        StoreValue(*v, Decode(port, v->kind, 0), now, true);
        v = v->Next();
    }
    pollCursor_ = v;
}

int TTamsorbus::Update(double now)
{
    if (!PollStepDue(kPollPolicy))
        return 0;

    TPort* port = DevicePort();
    auto lock = LockPort(port);

    TPollOutcome outcome = TPollOutcome::NothingToRead;
    if (pollCursor_) {
        // A busy device's code 25 comes back the same way: the request goes out again next step.
        const int status = port ? port->TamsorbusReadAsync(int(address), pollCursor_->id) : psNotFit;
        if (status == psPending || WaitsForConnection(port, status))
            return psPending;
        outcome = TPollOutcome::Failed;
        if (status == TamsorbusOk) {
            StoreReply(*port, now);
            outcome = TPollOutcome::Stored;
        }
    }
    // The error count stays after giving up: a silent device gets one attempt per period.
    const int status = FinishPollStep(outcome, kPollPolicy);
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
    if (ChildValueText(index, text))
        return;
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
    if (CommState() != kCommOk)
        return NoLinkWrite(message);
    TZmienna* c = WriteTarget(index);
    auto* num = dynamic_cast<TZmiennaNum*>(c);
    int status = wsWritten;
    double raw = 0.0;
    TWireValue wire;
    if (!c || !num) {
        status = wsImpossible;
    } else if (!c->TestFlags(zfWritable)) {
        status = wsReadOnly;
    } else if ((status = ValueWriteRaw(*num, text, raw)) == wsWritten) {
        // Integers are rounded to the nearest, not truncated, and must fit their width.
        switch (c->kind) {
        case 8: status = EncodeWire('c', false, raw, wire) ? wsWritten : wsLimits; break;
        case 1: status = EncodeWire('i', false, raw, wire) ? wsWritten : wsLimits; break;
        case 2: status = EncodeWire('i', true, raw, wire) ? wsWritten : wsLimits; break;
        case 3: status = EncodeWire('l', true, raw, wire) ? wsWritten : wsLimits; break;
        case 5: status = EncodeWire('g', false, raw, wire) ? wsWritten : wsLimits; break;
        default: status = wsFailed; break;
        }
    }
    if (status == wsWritten) {
        // The device's reply code passes through the write results unchanged.
        if (!DevicePort())
            status = wsImpossible;
        else
            status = SendValues({wire}, [&](TPort& port) { return port.TamsorbusWrite(int(address), c->id); });
    }
    if (status == wsWritten)
        num->Update(WireRaw(wire));
    return FinishWrite(status, message);
}

} // namespace kalvero
