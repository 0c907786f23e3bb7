#pragma once
// The tables a port's stored settings index (baud rates, protocols, line modes) and what the
// settings mean to a port. The record itself is stored with the configuration (PortRecord.h).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kalvero/model/PortRecord.h"

namespace kalvero {

// How a port frames its requests and replies.
enum class TFraming { ModbusAscii, ModbusRtu, Tamsorbus, ModbusTcp, LinkTcp };

// Protocol index of a port (the stored value, 0 to 9).
enum TPortProtocol : int32_t {
    ppAsciiN81 = 0,
    ppAsciiE71 = 1,
    ppAsciiO71 = 2,
    ppRtuN82 = 3,
    ppRtuE81 = 4,
    ppRtuO81 = 5,
    ppTamsorbus = 6,
    ppRtuN81 = 7,
    ppModbusTcp = 8,
    ppLinkTcp = 9,
};

// How a frame is put on the line. 3 to 5 are valid stored values that send nothing.
enum TLineMode : int32_t {
    lmAutoRs485 = 0,  // plain write; the converter switches direction by itself
    lmRtsControl = 1, // RTS raised while the frame goes out
    lmSocket = 2,     // TCP client
};

struct TBaudRow {
    const char* text;  // baud text of the line settings text
    int baud;
    int autoTimeoutMs; // reply timeout when the stored one is automatic
};

struct TProtocolRow {
    TFraming framing;
    const char* lineFormat; // parity, data bits, stop bits, appended to the baud text
};

// The line a line mode puts a port on.
enum class TLineKind { Com, Tcp };
// How a COM line puts a frame out.
enum class TComWrite {
    Plain,   // the converter switches direction by itself
    WithRts, // RTS raised while the frame goes out
    None,    // nothing is sent
};

struct TLineModeRow {
    const char* dialogText; // empty for the modes the dialog does not offer
    TLineKind line;
    TComWrite write; // on a COM line
};

inline constexpr int BaudCount = 13;
inline constexpr int ProtocolCount = 10;
inline constexpr int LineModeCount = 6;

extern const std::array<TBaudRow, BaudCount> BaudTable;
extern const std::array<TProtocolRow, ProtocolCount> ProtocolTable;
extern const std::array<TLineModeRow, LineModeCount> LineModeTable;

// A stored field outside its table (a damaged or foreign record) takes the record's default.
static_assert(DefaultProtocol == ppAsciiN81 && DefaultLineMode == lmAutoRs485);

// The field if it indexes its table, else the default.
int ValidBaudIndex(int v);
int ValidProtocol(int v);
int ValidLineMode(int v);

// A stored field that no port can take: its name as the port dialog's user knows it, the value
// as stored and what the field allows (UTF-8).
struct TPortFieldProblem {
    std::string field;
    std::string value;
    std::string allowed;
};
// The first such field of a record, in record order (COM number, speed, protocol, line mode,
// TCP port, host); nullopt when every field is sound. The port takes the record all the same
// (the Valid* defaults above, a COM number that names no device), so this only names a
// damaged or foreign record. The timeout and the reserved field take any value.
std::optional<TPortFieldProblem> ImpossibleField(const TPortSettings& s);

// A stored timeout below this is automatic (taken from the baud table).
inline constexpr int MinExplicitTimeoutMs = 100;
// The reply timeout in milliseconds that a stored timeout gives at a baud index.
int EffectiveTimeoutMs(int storedTimeout, int baudIndex);
// "9600,N,8,1": the baud text, a comma and the protocol's line format.
std::string LineSettingsText(int baudIndex, int protocol);

} // namespace kalvero
