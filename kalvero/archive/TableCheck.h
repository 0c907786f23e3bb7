#pragma once
// The check of one table file before Kalvero writes it, run on a thread of its own: a month's
// file can be large, and neither start-up nor a 100 ms tick may wait while all of it is read. The
// owner polls for the verdict and holds back its writes to the file until then: no connection
// that may write (and so write a -wal into the file as it closes) opens the file before it.
//
// The file is checked as Raport checks it and as SQLite does not: every tree of its pages, with
// its -wal laid over them, must hold together (platform/tables/TreeCheck.h), and the alarm
// history's index agree with its rows; then SQLite's quick check. Two leaves that changed places
// pass SQLite's own check, yet every report over the month would fail once written on. The pages
// are read while a read transaction of a connection that never writes holds the file and its log
// as they are (no checkpoint writes past it), and a verdict of damage stands only when the log
// was not begun anew meanwhile: a table another program reads and checkpoints, or whose writer
// left its last commits in the log, is never called damaged.
//
// The check changes nothing in the table: a damaged file is set aside as it was found, its log
// beside it. Whether the log is the table's is decided as Raport decides it (LogVerdict.h through
// archive::judgeTableLog): a log that damages a sound table, that loses a row of a table whose rows
// are only added (whether the file alone holds together or only its salvage reads), that cuts the
// file below its trees or holds frames SQLite could never write back, is no log of the table. It
// is set aside byte for byte (setDamagingLogAside), and so, before the check, is a -wal of another
// page size (setForeignLogAside); the table is then opened without it, and a file damaged by
// itself is set aside without it, so that its rows are read from the file alone. One that cannot
// be moved makes the file damaged (it must not be opened with that log).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kalvero/archive/TableFiles.h"
#include "platform/tables/Tables.h"

namespace kalvero {

class TTableCheck {
public:
    enum class Verdict {
        None,    // nothing started
        Running,
        Sound,   // checked whole, or the check could not tell (a lock, a read error)
        Damaged, // its trees do not hold together, SQLite finds the file damaged or no database,
                 // it is no file at all (a folder), or its table has other fields than the layout
                 // given: Why() says how
    };

    TTableCheck() = default;
    ~TTableCheck();
    TTableCheck(const TTableCheck&) = delete;
    TTableCheck& operator=(const TTableCheck&) = delete;

    // Starts checking the file of a table (a month, its alarm history, the event log); a check
    // still running is abandoned first. With a table name, a sound file's rows of that table are
    // counted too (the same pages, read off the caller's thread). With a layout, a table of the layout's name with other fields makes the file
    // damaged (a file without that table is not: the table is made in it), and its key's index
    // must agree with its rows. `now` (a date-time) names a log set aside.
    void Start(const std::filesystem::path& file, double now, std::string countTable = {},
               std::optional<platform::tables::TableLayout> layout = std::nullopt);
    // The log set aside, once, to be told: one of another page size at once after Start, one
    // that is not the table's once the verdict is in (with it a verdict of Damaged is that of the
    // file alone).
    std::optional<TTableSetAside> TakeLogSetAside() { return std::exchange(logSetAside_, std::nullopt); }
    // Never waits.
    Verdict Poll();
    // Waits at most `ms` milliseconds for the verdict (the program's end).
    Verdict Wait(int ms);
    // Checks a small table file on the caller's thread (the Alarm and Variable tables, the
    // current alarm list, whose rows are rewritten): how it is damaged (as Why()), or nothing
    // when it is not. A log set aside is added to `told`.
    static std::optional<std::string> CheckNow(const std::filesystem::path& file,
                                               const platform::tables::TableLayout& layout, double now,
                                               std::vector<TTableSetAside>& told);
    // Abandons a running check (SQLite is interrupted, the pages' reading stopped) and waits for
    // its thread; the verdict becomes None.
    void Cancel();

    const std::filesystem::path& File() const { return file_; }
    // In Polish (UTF-8), naming the file.
    const std::string& Why() const { return why_; }
    // The counted rows of a Sound verdict; -1 when not counted.
    int64_t Rows() const { return rows_; }

private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared, const std::filesystem::path& file, double now,
                    const std::string& countTable, const std::optional<platform::tables::TableLayout>& layout);
    static Verdict CheckOnce(Shared& shared, const std::filesystem::path& file, const std::string& countTable,
                             const std::optional<platform::tables::TableLayout>& layout, std::string& why,
                             int64_t& rows, std::string& logFault);
    Verdict Take();

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    std::filesystem::path file_;
    Verdict verdict_ = Verdict::None;
    std::string why_;
    int64_t rows_ = -1;
    std::optional<TTableSetAside> logSetAside_;
};

} // namespace kalvero
