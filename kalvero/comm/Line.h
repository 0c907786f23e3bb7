#pragma once
// The line under a port: a COM device or a TCP connection. The port opens, writes and reads
// through this interface only; which line a port uses is a row of its line mode table, and the
// framings and transactions above never ask.
#include <cstdint>
#include <span>
#include <string>

namespace kalvero {

// What a line needs to open: the device of the port's COM number, or the peer's address.
struct TLineTarget {
    std::string device;
    std::string host;
    int port = 0;
};

// Results of TLine::Open; the two failures are what the port's Open reports.
inline constexpr int LineOpened = 0;
inline constexpr int LineNoDevice = -1;   // the device cannot be opened
inline constexpr int LineNotYet = -100;   // no connection (yet): a connection under way goes on

// Why a write put nothing on the line, and what the port does about it.
enum class TLineFault {
    None,
    NotConnected, // nothing to write to; the port stays as it is
    Vanished,     // the device went away: the port counts as closed, the handle goes at the next open
    Broken,       // the connection failed: the port closes at once
};

struct TLineWrite {
    int written = 0; // bytes put on the line; 0 when the device reported an error
    TLineFault fault = TLineFault::None;
};

class TLine {
public:
    virtual ~TLine() = default;

    // LineOpened, or one of the failures above.
    virtual int Open(const TLineTarget& target) = 0;
    // Releases the line (and a connection under way). Harmless when closed.
    virtual void Close() = 0;
    // Whether the line holds an open handle (a connection under way does not count).
    virtual bool IsOpen() const = 0;
    // The descriptor replies arrive on, -1 when closed.
    virtual int Fd() const = 0;
    // Puts a whole frame on the line.
    virtual TLineWrite Write(std::span<const uint8_t> bytes) = 0;
    // Takes up to into.size() of the bytes that have arrived, without waiting: their count, 0
    // when none did, -1 on an error (a TCP line also answers -1 when none are pending).
    virtual int Read(std::span<uint8_t> into) = 0;
};

} // namespace kalvero
