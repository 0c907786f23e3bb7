#pragma once
// The monthly tables that event-log devices download into: a folder named after the device
// inside the configuration folder, with 'D'yyyy-mm tables of the archive layout (Time, Id,
// Result), so the report program reads them like the main archive.
//
// The configuration folder is set by the main window when a configuration is opened or saved
// elsewhere, and read by the polling thread; both go through a lock.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/archive/Archive.h"

namespace kalvero {

void SetDeviceArchiveRoot(const std::filesystem::path& configFolder);
std::filesystem::path DeviceArchiveRoot();

// The device's folder; nothing for a name that would leave the configuration folder (empty,
// "..", a path) or without a configuration folder. `ansiName` is the device name as stored.
std::optional<std::filesystem::path> DeviceArchiveFolder(std::string_view ansiName);

// The device's seconds count as the wall-clock time it stands for: a fixed five hours behind
// the count's UTC reading, all year.
archive::TimeMs DeviceSecondsToTime(int64_t seconds);

struct TLastRow {
    archive::TimeMs time = 0; // 0: no row found
    int32_t id = -2;
    double result = 0.0;
    int64_t count = 0;        // rows in the table it was found in
};

// The last row in key order of the newest monthly table of the folder, looking from the month
// of `now` back over at most `months` months.
TLastRow FindLastRow(const std::filesystem::path& folder, archive::TimeMs now, int months = 12);

struct TArchiveRow {
    int32_t id;
    double result;
};

// Appends rows of one time to the month's table (folder and table created when missing), in
// one transaction. A row refused as a duplicate of its Time and Id is skipped; any other
// failure stops at that row. The rows written in order come back in `written`.
struct TAppendResult {
    std::vector<TArchiveRow> written;
    bool failed = false;
    std::string error; // UTF-8
};
TAppendResult AppendRows(const std::filesystem::path& folder, archive::TimeMs time,
                         const std::vector<TArchiveRow>& rows);

} // namespace kalvero
