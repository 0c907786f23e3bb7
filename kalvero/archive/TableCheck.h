#pragma once
// SQLite's quick check of one table file, run on a thread of its own: a month's file can be
// large, and neither start-up nor a 100 ms tick may wait while all of it is read. The owner
// polls for the verdict and holds back its writes to the file until then.
//
// The check changes nothing: the file is read as it lies, through a read-only connection that
// neither writes a -wal's pages into it nor rolls a journal back, so a damaged file is set aside
// as it was found, its log beside it. Before it a -wal of another page size than the file's,
// no log of this table, is set aside (setForeignLogAside), and the table is checked without it;
// one that cannot be moved makes the file damaged (it must not be opened with that log).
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
        Damaged, // SQLite finds the file damaged or no database, or it is no file at all (a
                 // folder), or its table has other fields than the layout given: Why() says how
    };

    TTableCheck() = default;
    ~TTableCheck();
    TTableCheck(const TTableCheck&) = delete;
    TTableCheck& operator=(const TTableCheck&) = delete;

    // Starts checking the file; a check still running is abandoned first. With a table name,
    // a sound file's rows of that table are counted too (the same pages, read off the caller's
    // thread). With a layout, a table of the layout's name with other fields makes the file
    // damaged (a file without that table is not: the table is made in it). `now` (a date-time)
    // names a foreign log set aside.
    void Start(const std::filesystem::path& file, double now, std::string countTable = {},
               std::optional<platform::tables::TableLayout> layout = std::nullopt);
    // The foreign log the last Start set aside, once, to be told.
    std::optional<TTableSetAside> TakeLogSetAside() { return std::exchange(logSetAside_, std::nullopt); }
    // Never waits.
    Verdict Poll();
    // Waits at most `ms` milliseconds for the verdict (the program's end).
    Verdict Wait(int ms);
    // Checks a small table file on the caller's thread (the Alarm and Variable tables, the
    // current alarm list): how it is damaged (as Why()), or nothing when it is not. A foreign
    // log set aside is added to `told`.
    static std::optional<std::string> CheckNow(const std::filesystem::path& file,
                                               const platform::tables::TableLayout& layout, double now,
                                               std::vector<TTableSetAside>& told);
    // Abandons a running check (SQLite is interrupted) and waits for its thread; the verdict
    // becomes None.
    void Cancel();

    const std::filesystem::path& File() const { return file_; }
    // In Polish (UTF-8), naming the file.
    const std::string& Why() const { return why_; }
    // The counted rows of a Sound verdict; -1 when not counted.
    int64_t Rows() const { return rows_; }

private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared, const std::filesystem::path& file,
                    const std::string& countTable, const std::optional<platform::tables::TableLayout>& layout);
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
