#pragma once
// The stored settings of the 100 ports as the configuration file carries them: one 58-byte
// TPortSettings record (or its first 24 bytes in older files) per port, port 0 first. The
// configuration reader and writer move these records without applying them; the port layer
// (kalvero/comm) applies them to its ports when a configuration is opened and takes them back
// before one is saved. What the fields mean to a port (baud table, protocols, line modes,
// effective timeout) is the port layer's.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/binio/ByteStream.h"

namespace kalvero {

// Field values of a port before anything is stored: 9600 baud, Modbus ASCII N,8,1, plain
// writes (the RS-485 converter switches direction by itself). Also what a port uses for a
// stored field outside its table.
inline constexpr int DefaultBaudIndex = 5;
inline constexpr int DefaultProtocol = 0;
inline constexpr int DefaultLineMode = 0;

// One port's record (little-endian, no padding). The 24-byte form of older files carries only
// the first six fields.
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

inline constexpr int kStoredPortCount = 100;

using PortRecords = std::array<TPortSettings, kStoredPortCount>;

// Every port's settings before anything is stored.
PortRecords DefaultPortRecords();

// The program's records, read by TSystem::SaveConfig and filled by TSystem::LoadConfig. GUI
// thread only, like the configuration commands that use them.
PortRecords& StoredPortRecords();

} // namespace kalvero
