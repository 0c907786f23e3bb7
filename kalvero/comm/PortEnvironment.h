#pragma once
// What a port needs from its surroundings: the clock, the way it pauses and waits for input,
// the serial system calls and the names of the COM devices. Tests replace any of them.
#include <array>
#include <string>

#include "platform/datetime/Clock.h"
#include "platform/serial/SerialLine.h"

namespace platform {
class IniFile;
}

namespace kalvero {

inline constexpr int PortCount = 100;

// "COM1" for index 0 ... "COM100" for index 99.
std::string ComPortName(int index);

// COMn -> device path. The [SerialPorts] section of Kalvero.ini may name a device for any of
// COM1 to COM100 (COM5=/dev/ttyUSB0); the others are /dev/ttyS(n-1).
class SerialPortMap {
public:
    // The device of COM(index + 1); empty for an index outside 0..99.
    std::string DevicePath(int index) const;
    void Set(int index, std::string path);
    // Reads the keys COM1..COM100 of [SerialPorts]; keys that are missing keep their path.
    void Load(const platform::IniFile& ini);

private:
    std::array<std::string, PortCount> paths_;
};

// Pauses and waits of the transactions. Both may return early; neither busy-waits.
class TPortWaiter {
public:
    virtual ~TPortWaiter() = default;
    // A fixed pause (milliseconds) that keeps frames apart on the line.
    virtual void Pause(int ms);
    // Waits up to `ms` milliseconds for `fd` to have input (plain pause when fd < 0).
    virtual void WaitInput(int fd, int ms);
    // Waits up to `ms` milliseconds for a socket whose connection is being made to become
    // writable: the connection is made, or it failed.
    virtual void WaitWritable(int fd, int ms);
};

TPortWaiter& SystemWaiter();

// Pauses and poll slices of the transactions, in milliseconds. The defaults are the ones the
// drivers were built around: 10 ms of silence before an asynchronous Modbus read, 20 ms before
// a blocking Modbus request (RS-485 converters need the line quiet before they turn).
struct TPortTiming {
    // Kept as a deadline of the port, never slept: the polling thread serves every port.
    int asyncReadPauseMs = 10;
    int blockingPauseMs = 20;
    int blockingReadSliceMs = 10;   // wait slice of a blocking read
    int finishPendingSliceMs = 2;   // wait slice while a blocking read finishes a pending one
    int replySliceMs = 1;           // wait slice of writes and Tamsorbus calls
    // Busy replies (code 25) a blocking Tamsorbus call answers by sending again before it
    // gives up with a timeout.
    int tamsorbusBusyRetries = 5;
};

struct TPortEnvironment {
    const platform::Clock* clock = nullptr;       // null: the system clock
    TPortWaiter* waiter = nullptr;                // null: SystemWaiter()
    platform::SerialSystem* serial = nullptr;     // null: the operating system's calls
    const SerialPortMap* serialPorts = nullptr;   // null: the default names
    TPortTiming timing;
};

} // namespace kalvero
