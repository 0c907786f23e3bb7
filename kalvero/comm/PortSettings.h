#pragma once
// Stored settings of one port and the tables they index: baud rates, protocols, line modes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/binio/ByteStream.h"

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

struct TLineModeRow {
    const char* dialogText; // empty for the modes the dialog does not offer
};

inline constexpr int BaudCount = 13;
inline constexpr int ProtocolCount = 10;
inline constexpr int LineModeCount = 6;

extern const std::array<TBaudRow, BaudCount> BaudTable;
extern const std::array<TProtocolRow, ProtocolCount> ProtocolTable;
extern const std::array<TLineModeRow, LineModeCount> LineModeTable;

// Defaults used when a stored field is outside its table (a damaged or foreign record).
inline constexpr int DefaultBaudIndex = 5; // 9600
inline constexpr int DefaultProtocol = ppAsciiN81;
inline constexpr int DefaultLineMode = lmAutoRs485;

// The field if it indexes its table, else the default.
int ValidBaudIndex(int v);
int ValidProtocol(int v);
int ValidLineMode(int v);

// A stored timeout below this is automatic (taken from the baud table).
inline constexpr int MinExplicitTimeoutMs = 100;
// The reply timeout in milliseconds that a stored timeout gives at a baud index.
int EffectiveTimeoutMs(int storedTimeout, int baudIndex);
// "9600,N,8,1": the baud text, a comma and the protocol's line format.
std::string LineSettingsText(int baudIndex, int protocol);

// The 58-byte settings record of a port as the configuration file stores it (little-endian,
// no padding). The 24-byte form of older files carries only the first six fields.
struct TPortSettings {
    static constexpr size_t RecordSize = 58;
    static constexpr size_t LegacyRecordSize = 24;
    static constexpr size_t HostSize = 30; // zero-terminated, at most 29 characters

    int32_t portNumber = 0; // 0-based COM port number: 0 = COM1
    int32_t baudIndex = DefaultBaudIndex;
    int32_t protocol = DefaultProtocol;
    int32_t lineMode = DefaultLineMode;
    int32_t timeout = -1; // milliseconds; below 100 automatic
    int32_t reserved = -1;
    int32_t socketPort = 0;
    // Kept as stored, bytes after the terminator included, so a record reads back byte for byte.
    std::array<char, HostSize> host{};

    // The settings of port `index` before anything is stored.
    static TPortSettings Defaults(int index);

    // The host up to its terminator, at most 29 characters.
    std::string Host() const;
    // Stores at most 29 characters and clears the rest of the field.
    void SetHost(std::string_view text);

    void Write(platform::ByteWriter& w) const;
    // Reads 58 bytes; false (and *this unchanged) when the data runs out.
    bool Read(platform::ByteReader& r);
    void WriteLegacy(platform::ByteWriter& w) const;
    // Reads the 24-byte form into the first six fields; socket port and host stay as they are.
    bool ReadLegacy(platform::ByteReader& r);

    bool operator==(const TPortSettings&) const = default;
};

} // namespace kalvero
