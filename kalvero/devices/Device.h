#pragma once
// TDevice: what every polled device shares (the register drivers of the driver engine, the
// generic Modbus and Tamsorbus devices): its schedule on the monotonic poll clock, one policy
// for the outcome of a poll request (stored, retried, given up), the changes of its
// communication state, and one write path (values packed and sent under the port's lock) with
// the write results and their messages. The DDE client list uses the write results too. The
// devices that read their children in register blocks share one poll step (BlockPollStep).
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>

#include "kalvero/model/NoValue.h"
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
// Status 0 with "Brak transmisji z urządzeniem".
int NoLinkWrite(std::string& message);
// Status 0 with "Opcja niedostępna dla %s" filled with the device name.
int UnavailableWrite(const char* deviceName, std::string& message);

// The number a parameter index names whatever its sign (a minus marks a list request or a value
// write); INT_MIN, whose negation would overflow, gives INT_MAX, which names nothing.
inline int ParamNumber(int index) { return index >= 0 ? index : index == INT_MIN ? INT_MAX : -index; }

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

// One value of a write as it goes on the wire: its value letter (PackUnpack.h) and the value,
// an integer for 'c', 'i' and 'l', a float for 'f', 'g' and 'w'.
struct TWireValue {
    char letter = 'i';
    int64_t whole = 0;
    float real = 0.0f;
};

// The wire form of a raw value for a letter: integers rounded to the nearest and checked
// against what the letter holds ('c' 8 bits, 'i' 16, 'l' 32, signed or not), floats checked to
// be finite single-precision numbers. False when the value does not fit.
bool EncodeWire(char letter, bool isSigned, double raw, TWireValue& out);
// The raw value the device holds after a write of `v`.
double WireRaw(const TWireValue& v);

// How a device takes the outcome of its poll requests. The defaults are those of the register
// drivers.
struct TPollPolicy {
    bool honoursDisabled = true;      // zfDisabled stops polling
    bool honoursTestMode = true;      // the Test setting simulates values instead
    bool missingCursorIsError = true; // a step without a block to read counts a failed request
    int retryLimit = 3;               // failed requests in a row retried before "no link"
    // After giving up, the next attempt waits one period. When false, a request that timed
    // out is tried again at the next turn (its timeout spaced the requests), and only a refused
    // one waits the period: a device that answers every request at once with an exception or a
    // reply that cannot be taken would be asked again every few steps.
    bool giveUpWaitsPeriod = true;
};

// What a poll request came to.
enum class TPollOutcome : uint8_t {
    Stored,        // the reply was taken
    Failed,        // timeout, or a reply of another request
    Refused,       // an exception, a reply that cannot be taken, an unusable port: no timeout
                   // spaced it
    NothingToRead, // no block was planned
};

class TDevice : public TSlownik {
public:
    TDevice(const char* name, const char* description, int32_t kind);
    // Settings and schedule; nothing of a request or exchange under way.
    TDevice(const TDevice& other) : TSlownik(other), nextPollMs_(other.nextPollMs_) {}

    // Monotonic milliseconds (PollClock) at which the next poll cycle may start.
    int64_t NextPollMs() const { return nextPollMs_; }
    // Its port is closed while its TCP connection is being made.
    bool ConnectionUnderWay() const override;

protected:
    // A poll request refused only because the port's TCP connection is still being made (the
    // first request after the port was closed starts it, and the port gives it up when its
    // timeout has passed): no failed request. The device keeps its turn and asks again at the
    // next step, which looks at the connection.
    static bool WaitsForConnection(const TPort* port, int status);
    // The port of this device, or null when its port number names none (or no ports exist).
    TPort* DevicePort() const;
    // Now has reached the next poll time.
    bool Due() const;
    // Whether a poll step goes on: the device is not disabled (when the policy honours that),
    // not in test mode (when honoured; the simulation runs instead) and due.
    bool PollStepDue(const TPollPolicy& policy);
    // A lock on the port's mutex; no lock without a port.
    static std::unique_lock<std::recursive_mutex> LockPort(TPort* port);
    // The poll step's result for what its request came to: stored resets the error count and
    // marks the device communicating (25); a failure is retried (25) until the policy's limit,
    // then the device has no link (0); nothing to read ends the cycle (0) unless the policy
    // counts it as a failure. Afterwards, at the end of the children the cursor goes back to
    // the first one, the next cycle is scheduled and the result is 0.
    int FinishPollStep(TPollOutcome outcome, const TPollPolicy& policy);
    // At the end of the children: the cursor back to the first one and the next cycle
    // scheduled. True when the cycle ended.
    bool RestartCycleAtEnd();
    // Next poll time := now + period.
    void ScheduleNextCycle();
    // State 1; zfChanged when it was not 1.
    void MarkCommunicating();
    // State 2 with zfChanged and every child invalid, when it was not 2 already.
    void MarkNoLink();
    // Packs the values into the port's request and sends it with `send`, all under the port's
    // lock (the request record is shared with the poll). The result of `send`, or psNotFit
    // without a port.
    template <class Send> int SendValues(std::initializer_list<TWireValue> values, Send&& send)
    {
        TPort* port = DevicePort();
        if (!port)
            return NoPort();
        auto lock = LockPort(port);
        PackValues(*port, values);
        return send(*port);
    }
    // The poll step of a device that reads its children in register blocks. On a LinkTCP port,
    // when `linkTcp` is set, the step is the value exchange with the other instance
    // (LinkPollStep). Otherwise the block planned from the poll cursor (blockRegisters
    // registers) is requested; `store(port)` takes its reply, the outcome goes through
    // FinishPollStep with `policy`, and `plan()` sets the next block. 25 while the reply is
    // awaited or the cycle goes on, 0 when the turn passes.
    template <class Store, class Plan>
    int BlockPollStep(const TPollPolicy& policy, bool linkTcp, double now, Store&& store, Plan&& plan)
    {
        if (!PollStepDue(policy))
            return 0;
        TPort* port = DevicePort();
        auto lock = LockPort(port);
        if (linkTcp && OnLinkTcp(port))
            return LinkPollStep(*port, now);
        TPollOutcome outcome = TPollOutcome::NothingToRead;
        if (pollCursor_ && blockRegisters != 0) {
            if (const int pending = RequestBlock(port, outcome))
                return pending;
            if (outcome == TPollOutcome::Stored)
                store(*port);
        }
        const int result = FinishPollStep(outcome, policy);
        plan();
        return result;
    }
    // A variable's value from a read: through its Update, stamped with now when asked.
    static void StoreValue(TZmienna& v, double value, double now, bool stamp);
    // The n-th child (from 1), or null.
    TZmienna* NthChild(int n) const;
    TZmienna* ChildWithRegister(int reg) const;
    // The raw value of a value write to a numeric child: the text as a number within the
    // child's minimum and maximum, less its offset, over its scale. wsWritten, or wsLimits.
    static int ValueWriteRaw(const TZmiennaNum& num, const char* text, double& raw);
    // The child a value write names: -id for the child of that id, n for the n-th child.
    TZmienna* WriteTarget(int index) const;
    // The parameter name of a device whose parameters are its children: the device's
    // description for 0 (returns 1), the n-th child's for n (returns 2), 0 for no such child.
    int ChildParamName(int index, std::string& text) const;
    // For a parameter index n or -n (n != 0) of such a device: the n-th child's value text
    // (nothing for no such child), and true. False for index 0, which reads every child.
    bool ChildValueText(int index, std::string& text) const;

    int64_t nextPollMs_ = INT64_MIN;

private:
    static bool OnLinkTcp(const TPort* port);
    // Sends the request of the planned block or collects its reply: 25 while the reply (or the
    // port's connection) is awaited; else 0 with `outcome` Stored when the reply is in the port,
    // Failed after a timeout (or a reply of another request), Refused otherwise (the device
    // answered with an exception or a reply the read cannot take, or the port cannot be used).
    int RequestBlock(TPort* port, TPollOutcome& outcome);
    // The value exchange of a device that mirrors the same-named dictionary of another instance
    // over a LinkTCP port: the exchange's status (0 when values were taken, 25 while pending or
    // while the port's connection is being made, 2 or negative when it failed). A dictionary of
    // more children than one request asks for is asked in parts, one after the other. A failure
    // (a part that fails, a server's refusal, no valid value at all) invalidates the values and
    // marks no link; a refusal is logged once until an exchange goes through. A finished
    // exchange schedules the next cycle.
    int LinkPollStep(TPort& port, double now);

    static int NoPort();
    static void PackValues(TPort& port, std::initializer_list<TWireValue> values);

    std::string linkRequest_; // the value request of the LinkTCP exchange under way
    std::string linkReply_;   // reused: no allocation per exchange
    size_t linkPartStart_ = 0; // index of the first child the current part asks for
    int linkValid_ = 0;        // valid values the parts of this exchange gave so far
    bool linkRefused_ = false; // the last exchange was refused (logged)
};

} // namespace kalvero
