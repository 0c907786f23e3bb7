/*
 * Keeps the configuration folder that device archive folders sit under, maps device names and
 * device clock counts onto that archive, and reads and writes its monthly Time/Id/Result tables.
 * The root lives in a mutex-guarded global, and DeviceArchiveFolder copies it once per call.
 * FindLastRow and AppendRows take a folder built from it and open one table per call, holding
 * nothing between calls.
 */
#include "kalvero/devices/DeviceArchive.h"

#include <mutex>
#include <system_error>

#include "kalvero/archive/DataModule.h"
#include "platform/tables/Tables.h"

namespace kalvero {

namespace {

std::mutex rootMutex;
// Empty until SetDeviceArchiveRoot runs; while it is empty, DeviceArchiveFolder gives nothing.
std::filesystem::path root;

constexpr archive::TimeMs kUnixEpochMs = 25569LL * archive::kMsPerDay; // 1970-01-01 from 1899-12-30
constexpr int64_t kFixedOffsetSeconds = 5 * 3600;

} // namespace

void SetDeviceArchiveRoot(const std::filesystem::path& configFolder)
{
    std::lock_guard<std::mutex> g(rootMutex);
    root = configFolder;
}

std::filesystem::path DeviceArchiveRoot()
{
    std::lock_guard<std::mutex> g(rootMutex);
    // Returns a copy taken under the lock, so a caller never sees a path half assigned by another
    // thread.
    return root;
}

std::optional<std::filesystem::path> DeviceArchiveFolder(std::string_view ansiName)
{
    // One copy of the root serves both the check and the join, so a concurrent change cannot split
    // them.
    const std::filesystem::path base = DeviceArchiveRoot();
    if (base.empty() || !IsSafeFolderName(ansiName))
        return std::nullopt;
    // Device names are Windows-1250 bytes; the folder keeps them as they are.
    return base / std::filesystem::path(std::string(ansiName));
}

archive::TimeMs DeviceSecondsToTime(int64_t seconds)
{
    // Worked through: a count equal to the fixed offset (18000) gives exactly kUnixEpochMs, and
    // each further second adds 1000.
    return kUnixEpochMs + (seconds - kFixedOffsetSeconds) * 1000;
}

TLastRow FindLastRow(const std::filesystem::path& folder, archive::TimeMs now, int months)
{
    // The search starts at the month holding `now`; a `months` of 0 or less skips the loop and
    // returns the empty row.
    archive::YearMonth m = archive::YearMonth::of(now);
    for (int i = 0; i < months; ++i) {
        const std::string name = archive::dataTableName(m);
        // The file name is matched without regard to case, and the first month whose file exists
        // ends the search, whatever the file holds.
        if (auto file = platform::tables::findFileNoCase(folder, archive::tableFileName(name))) {
            platform::tables::Database db;
            platform::tables::Statement st;
            const std::string table = platform::tables::quoteIdentifier(name);
            // If opening, preparing or fetching a first row fails, control falls through to the
            // empty result below.
            if (db.open(*file, platform::tables::Database::Mode::ReadOnly)
                && db.prepare("SELECT Time, Id, Result FROM " + table + " ORDER BY Time DESC, Id DESC LIMIT 1", st)
                && st.step() == platform::tables::Statement::Step::Row) {
                TLastRow r;
                r.time = st.int64At(0);
                // The Id is narrowed to 32 bits from the 64-bit column read.
                r.id = int32_t(st.int64At(1));
                r.result = st.realAt(2);
                // A failed count leaves 0 rather than discarding the row that was found.
                r.count = db.rowCount(name).value_or(0);
                return r;
            }
            // The newest table there is, empty or unreadable: nothing is known.
            return TLastRow{};
        }
        // Steps one month back, with January wrapping to December of the year before.
        m = m.month == 1 ? archive::YearMonth{m.year - 1, 12} : archive::YearMonth{m.year, m.month - 1};
    }
    return TLastRow{};
}

TAppendResult AppendRows(const std::filesystem::path& folder, archive::TimeMs time,
                         const std::vector<TArchiveRow>& rows)
{
    TAppendResult r;
    std::error_code ec;
    // An error here is kept and reported in place of the table's error text.
    std::filesystem::create_directories(folder, ec);
    archive::DataTableWriter table;
    if (ec || !table.open(folder, archive::YearMonth::of(time)) || !table.begin()) {
        r.failed = true;
        r.error = ec ? ec.message() : table.error();
        return r;
    }
    for (const TArchiveRow& row : rows) {
        // Only appended rows enter `written`; a duplicate is passed over silently and the loop
        // goes on.
        if (table.append(time, row.id, row.result)) {
            r.written.push_back(row);
        } else if (!table.duplicate()) {
            r.failed = true;
            r.error = table.error();
            // Rows after a failing one are not tried. The rows already appended still go to the
            // commit below, so a successful commit keeps them while `failed` stays set.
            break;
        }
    }
    // A failed commit discards everything: `written` is emptied and the commit's error replaces
    // any earlier one.
    if (!table.commit()) {
        r.failed = true;
        r.error = table.error();
        r.written.clear();
    }
    table.close();
    return r;
}

} // namespace kalvero
