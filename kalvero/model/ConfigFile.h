#pragma once
// The two files of a configuration folder that belong to the object tree:
//   Vavizoz.cfg  u16 version tag, the port block of that version, u32 number of top-level
//                objects (not used when reading), then every top-level object's record to
//                the end of the file. Written as version 773: u32 5800 and 100 port records
//                of 58 bytes. Read: 769 (four i32 counters, no ports), 770/771 (u32 n, then
//                min(n / 24, 100) records of 24 bytes over the first six fields), 772/773
//                (u32 n, then min(n / 58, 100) records of 58 bytes). Reading goes on right
//                after the last whole port record read, whatever n says.
//   Exp.dat      u16 tag 1025, then {i32 id, i32 valid, f64 value} per writable child of the
//                values list, in list order.
// The TSystem members (SaveConfig, LoadConfig, SaveValues, LoadValues) work on files and the
// program's port records; the functions below work on bytes and given records, for the tools
// and tests.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kalvero/model/PortRecord.h"
#include "platform/fileio/FileProblem.h"

namespace kalvero {

class TSystem;

// Results of TSystem::LoadConfig. The caller shows "Błąd w pliku konfiguracyjnym" for every
// code but 0.
enum ConfigLoadResult : int {
    kConfigOk = 0,          // read to the end of the file
    kConfigBadVersion = 1,  // the tag is none of 769 to 773, or the file is too short for it
    kConfigUnknownKind = 2, // a top-level record's kind code has no prototype
    kConfigCannotOpen = 3,  // the file does not exist or cannot be read
    kConfigDamaged = 4,     // the file ends inside its header or inside an object, or a record
                            // is inconsistent
};

// Results of TSystem::LoadValues.
enum ValuesLoadResult : int {
    kValuesNoList = 0,     // the configuration has no values list; the file is not read
    kValuesBadTag = 1,     // the tag is not 1025
    kValuesCannotOpen = 3, // the file does not exist or cannot be read
    kValuesEnd = 5,        // the normal end: at or within an id or valid field
    kValuesCutValue = 6,   // the file ends within a value
};

inline constexpr uint16_t kConfigVersion = 773;
inline constexpr uint32_t kPortBlockSize = 5800;
inline constexpr uint16_t kValuesTag = 1025;
// The header of a version-773 file: tag, port block size, port records, object count.
inline constexpr size_t kConfigHeaderSize = 2 + 4 + kPortBlockSize + 4;

// The header of a configuration file as read, so a tool can write a file back in its own
// version. The program always writes the default.
struct ConfigHeader {
    uint16_t version = kConfigVersion;
    uint32_t portBlockSize = kPortBlockSize; // n of versions 770 to 773
    uint32_t objectCount = 0;                // as stored (readers ignore it)
};

// The file's bytes. header null: version 773 with all 100 records (what the program writes);
// otherwise that header's version and port block size with the records that size holds, as
// the reader takes them. The object count is always the real number of top-level objects.
std::vector<uint8_t> EncodeConfig(TSystem& system, const PortRecords& ports,
                                  const ConfigHeader* header = nullptr);

// Reads a configuration into system (which the caller has cleared) and ports; see
// ConfigLoadResult. The objects read before a failure stay in the tree; a half-read object
// is dropped. Port records and counters change only when the whole header was read. After a
// successful read every fixed list that the file lacks is added in its new-configuration
// form, so the tree always holds the six lists. Never reads past the bytes.
int DecodeConfig(TSystem& system, std::span<const uint8_t> bytes, PortRecords& ports,
                 ConfigHeader* header = nullptr);

// The values file's bytes; nullopt when there is no values list or it has no child (the file
// is then neither created nor changed).
std::optional<std::vector<uint8_t>> EncodeValues(TSystem& system);

// What a restore found beyond its result code. The reader restores what it can read whatever
// follows; the program wrote none of the damaged forms, so the user must be told before the
// next save replaces the file.
struct ValuesRestore {
    // Not a file the writer makes: no tag 1025 (also an empty file), or bytes after the last
    // whole record.
    bool damaged = false;
    int writable = 0;    // writable children of the values list
    int notRestored = 0; // of them, those no record of the file restored
};

// Restores the values; see ValuesLoadResult (kValuesCannotOpen is left to the file reader).
// *restore is filled when the values list is there.
int DecodeValues(TSystem& system, std::span<const uint8_t> bytes, ValuesRestore* restore = nullptr);

// The files behind the TSystem members, with explicit port records. *problem: what stood in
// the way when the result is kConfigCannotOpen (Missing: no file), None otherwise.
int LoadConfigFile(TSystem& system, const std::string& path, PortRecords& ports,
                   ConfigHeader* header = nullptr, platform::FileProblem* problem = nullptr);
bool SaveConfigFile(TSystem& system, const std::string& path, const PortRecords& ports,
                    std::string* error = nullptr, const ConfigHeader* header = nullptr);

// Adds every fixed list (alarms, values, archive, tables, trends, bars) that system lacks, in
// the form and with the id a new configuration gives it.
void AddMissingFixedLists(TSystem& system);

} // namespace kalvero
