#pragma once
// The device driver engine.
//
// TDevice: what every polled device shares (register drivers, the generic Modbus and
// Tamsorbus devices): its schedule on the monotonic poll clock, the changes of its
// communication state, and the write results with their messages.
//
// TDriver: one engine for every register driver family. A family is a TDriverFamily table set
// (DriverTables.h); the engine does the poll template with block planning, CreateVariables,
// the parameter tree, group reads, parameter and value writes and the value formats.
//
// Threads: Update runs in the polling thread; ParamName, ReadParam and WriteParam in the GUI
// thread. Both hold the device's port lock for one request and its answer.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "kalvero/devices/DriverTables.h"
#include "kalvero/model/Slownik.h"

namespace kalvero {

class TPort;
class TZmiennaNum;

// Results of TSlownik::WriteParam.
enum TWriteStatus : int {
    wsFailed = 0,     // refused, not communicating, or another failure
    wsWritten = 1,    // written; the cache (or variable) holds the written raw value
    wsRange = 8,      // out of range
    wsImpossible = 9, // no such parameter, or the device did not confirm the write
    wsReadOnly = 16,  // read-only parameter
    wsLimits = 33,    // outside the parameter's minimum and maximum, or not a number
};

// Replaces the message by the text of a write status and returns the status: 1 empties it,
// 8 and 33 "Przekroczenie zakresu", 9 "Realizacja żądania niemożliwa", 16 "Parametr tylko do
// odczytu"; any other status becomes 0 with "Błąd".
int FinishWrite(int status, std::string& message);

// Largest register data that a reply of every framing holds: the 250-byte data area less the
// address, function and byte count, and the RTU check.
inline constexpr int kMaxReplyData = 245;

// One value of type T unpacked from a port's reply, or NoValue when the reply holds too few
// bytes.
template <class T, class Port> double UnpackedValue(Port& port, char letter, int which)
{
    T value = 0;
    return port.Unpack(letter, value, which) == 0 ? double(value) : NoValue;
}

// Texts written to devices: the whole text must be one number (blanks around it aside).
bool ParseWriteNumber(const char* text, double& value);
// The value rounded to the nearest integer when it fits [lo, hi].
bool RoundToRange(double value, double lo, double hi, int64_t& out);

class TDevice : public TSlownik {
public:
    TDevice(const char* name, const char* description, int32_t kind);
    TDevice(const TDevice& other) = default;

    // Monotonic milliseconds (PollClock) at which the next poll cycle may start.
    int64_t NextPollMs() const { return nextPollMs_; }

protected:
    // The port of this device, or null when its port number names none (or no ports exist).
    TPort* DevicePort() const;
    // Now has reached the next poll time.
    bool Due() const;
    // Whether a poll step goes on: the device is not disabled (when that is honoured), not in
    // test mode (when honoured; the simulation runs instead) and due.
    bool PollStepDue(bool honoursDisabled = true, bool honoursTestMode = true);
    // A lock on the port's mutex; no lock without a port.
    static std::unique_lock<std::recursive_mutex> LockPort(TPort* port);
    // At the end of the children: the cursor back to the first one and the next cycle
    // scheduled. True when the cycle ended.
    bool RestartCycleAtEnd();
    // Next poll time := now + period.
    void ScheduleNextCycle();
    // State 1; zfChanged when it was not 1.
    void MarkCommunicating();
    // State 2 with zfChanged and every child invalid, when it was not 2 already.
    void MarkNoLink();
    // A variable's value from a read: through its Update, stamped with now when asked.
    static void StoreValue(TZmienna& v, double value, double now, bool stamp);
    // The n-th child (from 1), or null.
    TZmienna* NthChild(int n) const;
    TZmienna* ChildWithRegister(int reg) const;
    // The parameter name of a device whose parameters are its children: the device's
    // description for 0 (returns 1), the n-th child's for n (returns 2), 0 for no such child.
    int ChildParamName(int index, std::string& text) const;

    int64_t nextPollMs_ = INT64_MIN;
};

class TDriver : public TDevice {
public:
    // The family's constructor defaults: first register, block count, address 1, block limit,
    // child kind 1, decimal point, and the model mask of the kind code (0 for an unknown code).
    TDriver(const TDriverFamily& family, const char* name, const char* description, int32_t kind);
    TDriver(const TDriver& other);

    /* 18 */ int Update(double now) override;
    /* 19 */ TZmienna* Clone() const override;
    // 0 no such node, 1 group, 2 parameter, 3 hidden group, 4 hidden parameter. Index 1000000
    // asks for the stride: families of stride 200 answer 200, the others 0.
    /* 25 */ int ParamName(int index, std::string& text) override;
    // Item 0 reads the group into the value caches; item n formats the cached value. A negative
    // index gives the pick list in `list` instead of the unit.
    /* 26 */ void ReadParam(int index, std::string& text, std::string* list) override;
    /* 27 */ int WriteParam(int index, const char* text, std::string& message) override;
    /* 30 */ void CreateVariables() override;
    /* 31 */ void DataTypeNames(std::string& text) override;

    const TDriverFamily& Family() const { return *family_; }
    uint16_t ModelMask() const { return modelMask_; }
    int DecimalPoint() const { return decimalPoint_.load(std::memory_order_relaxed); }
    void SetDecimalPoint(int dp) { decimalPoint_.store(int16_t(dp), std::memory_order_relaxed); }

    // The parameter text of a row's cached raw value by its format; `next` is the row after it
    // in its group (null for the last), whose value is the low word of a 32-bit format. False
    // (text "????") when the cache holds no value.
    bool FormatValue(const TRegisterRow& row, const TRegisterRow* next, std::string& text, std::string* list,
                     bool listRequest) const;

protected:
    // Parts of the poll template the families may call from their own hooks.
    void StoreBlock(TPort& port, double now);
    void PlanBlock();
    int ItemCount(const TParamGroup& g) const;
    // The group of a parameter index (null when the group number is out of range) and the item.
    TParamGroup* GroupOf(int index, int& item) const;
    TRegisterRow* ItemRow(const TParamGroup& g, int item) const;

private:
    const TDriverFamily* family_;
    uint16_t modelMask_ = 0;
    std::atomic<int16_t> decimalPoint_{1};
};

// Converts a family's UTF-8 row and group texts to Windows-1250, once per family.
void PrepareFamily(const TDriverFamily& family);

// The date-and-time format of device values: seconds, shown as the EST5EDT local time of
// (value - 3600 s), "yy/mm/dd hh:nn"; 0 gives an empty text.
std::string FormatDeviceDateTime(double seconds);

// Entry `number` of a CR-separated pick list whose first entry is `first`; empty when none.
std::string_view PickListEntry(std::string_view list, int first, int number);
// The number of `text` in the list (entries numbered from `first`), or -1.
int PickListNumber(std::string_view list, int first, std::string_view text);

} // namespace kalvero
