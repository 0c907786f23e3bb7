/*
 * Drives the LED display devices. Value edits arrive through the parameter interface, and the
 * polling thread's Update calls write registers to the device. WriteParam stores a checked value
 * in the child and calls RequestRefresh, which each subclass maps to resetting its own schedule so
 * that the next Update writes at once. TJurvo builds one cell line from its numeric children, and
 * TLokraSyncTime sends clock registers laid out by its first child.
 */
#include "kalvero/devices/Displays.h"

#include <vector>

#include "kalvero/comm/Port.h"
#include "kalvero/devices/DisplayFrames.h"
#include "kalvero/model/Flags.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"

namespace kalvero {

namespace {

constexpr int kDescriptionString = 50064; // "Wyświetlacz cyfrowy"

} // namespace

int TDisplayDevice::ParamName(int index, std::string& text) { return ChildParamName(index, text); }

void TDisplayDevice::ReadParam(int index, std::string& text, std::string* list)
{
    text.clear();
    if (list)
        list->clear();
    // Index 0 is the device itself, which has no value text.
    if (index == 0)
        return;
    // A negative index reads the child at the same position as the positive one.
    TZmienna* c = NthChild(index < 0 ? -index : index);
    if (c)
        c->GetValue(&text);
}

int TDisplayDevice::WriteParam(int index, const char* text, std::string& message)
{
    TZmienna* c = WriteTarget(index);
    auto* num = dynamic_cast<TZmiennaNum*>(c);
    int status = wsWritten;
    double value = 0;
    // The status is settled in order: no numeric child, not writable, then parse and limits. Only
    // a number inside both limits, inclusive, is stored.
    if (!c || !num)
        status = wsImpossible;
    else if (!c->TestFlags(zfWritable))
        status = wsReadOnly;
    else {
        std::string t = text ? text : "";
        // Only the first comma becomes a decimal point, so "1,5" reads as 1.5.
        if (const size_t comma = t.find(','); comma != std::string::npos)
            t[comma] = '.';
        if (!ParseWriteNumber(t.c_str(), value) || value < num->minimum || value > num->maximum)
            status = wsLimits;
    }
    if (status == wsWritten) {
        c->Update(value);
        RequestRefresh();
    }
    return FinishWrite(status, message);
}

TJurvo::TJurvo(uint32_t addr) : TDisplayDevice("Lokra", std::string(LoadStr(kDescriptionString)).c_str(), kKindJurvo)
{
    address = addr;
    childKind = 9;
    blockLimit = 10;
}

TZmienna* TJurvo::Clone() const { return new TJurvo(*this); }

int TJurvo::Update(double now)
{
    if (TestFlags(zfDisabled) || !Due())
        return 0;
    // Two blank cells lead the line before the first field.
    std::vector<TDisplayChar> line{{' ', false}, {' ', false}};
    // Fields are added while the line has at most 20 cells, so the last field may run past them;
    // DisplayCells drops the excess. A child that is not numeric adds nothing.
    for (TZmienna* v = FirstChild(0); v && line.size() <= size_t(kDisplayCells); v = v->Next()) {
        auto* num = dynamic_cast<TZmiennaNum*>(v);
        if (!num)
            continue;
        // Stores the child's own value again and stamps it, so the child counts as current at this
        // write.
        num->Update(num->Value());
        num->SetTimeStamp(now);
        const uint32_t f = num->Flags();
        const auto field = DisplayField(num->format, num->Value(), f & zfValid, f & zfAboveMax, f & zfBelowMin);
        line.insert(line.end(), field.begin(), field.end());
    }
    const auto cells = DisplayCells(line);
    if (TPort* port = DevicePort()) {
        auto lock = LockPort(port);
        port->Pack('c', nullptr);
        for (uint8_t b : cells)
            port->Pack('c', &b);
        // The 20 cells go out two per register, ten registers in all, to the fixed display address
        // rather than the device's own.
        port->WriteRegisters(kDisplayAddress, kDisplayRegister, kDisplayCells / 2);
    }
    ScheduleNextCycle();
    errorCount = 0;
    return 0;
}

TLokraSyncTime::TLokraSyncTime(uint32_t addr)
    : TDisplayDevice("LokraSync", std::string(LoadStr(kDescriptionString)).c_str(), kKindLokraSync)
{
    address = addr;
    childKind = 1;
    blockLimit = 10;
    SetPeriod(600);
}

TZmienna* TLokraSyncTime::Clone() const { return new TLokraSyncTime(*this); }

void TLokraSyncTime::DataTypeNames(std::string& text) { text = "Zenva\rHudra\r8BCD"; }

int TLokraSyncTime::Update(double now)
{
    if (TestFlags(zfDisabled) || !(now > nextSync_))
        return 0;
    // Without a child, the clock goes to kClockRegister in layout 1, which ClockRegisters treats
    // as its default layout.
    int reg = kClockRegister, layout = 1;
    if (TZmienna* first = FirstChild(0)) {
        // The first child's id and kind choose the start register and the layout, and the child
        // takes the written time as its value.
        reg = first->id;
        layout = first->kind;
        first->Update(now);
        first->SetTimeStamp(now);
    }
    const std::vector<int16_t> regs = ClockRegisters(layout, now);
    if (TPort* port = DevicePort()) {
        auto lock = LockPort(port);
        port->Pack('i', nullptr);
        for (int16_t r : regs)
            port->Pack('i', &r);
        port->WriteRegisters(int(address), reg, int(regs.size()));
    }
    // The next sync is counted from midnight rather than from this write, so late visits do not
    // shift the later sync times.
    nextSync_ = NextSyncTime(now, periodDt);
    errorCount = 0;
    return 0;
}

} // namespace kalvero
