#pragma once
// Whether the -wal beside a table's file is the table's own log: one verdict on a file and its
// log, taken from their pages (FileImage.h) and never through SQLite, which lays any log of the
// file's page size over it and whose last connection writes it into the file at its close. Both
// programs judge a log here before any connection that may write it into the file opens the table.
//
// A log holding at least one commit is not the table's when:
// - a frame that verifies names a page, or a commit of a size, that neither file can hold
//   (FileImage::walRefused): SQLite could never write it back;
// - its last commit cuts the file below the trees it leaves: fewer pages than the file holds,
//   while the trees read with it lead to pages the cut takes;
// - the file alone holds together and read with the log it does not;
// - the file alone holds the table and read with the log it holds none: the log of another file
//   (another month's), which no writer of the table leaves;
// - the table's rows are only ever added (a month, an alarm history, the event log), and read
//   with the log the file would lose a row that the file alone gives: the rows of its trees where
//   both hold together (RowsKept.h), else every row the salvage reader finds in the file alone
//   (PageRows.h) against those it finds read with the log.
// Otherwise it is the table's own and the file is read with it. A log of the writer's own keeps
// every row the file alone gives, whatever state a crash left the file in: a checkpoint cut short
// leaves a file that may not hold together by itself, its rows all in the file read with its log.
// So a log whose commits a checkpoint is copying meanwhile: the pages of the file alone are read
// after those read with the log, and under a read of the file that no checkpoint passes
// (Database::beginRead) what they give is older, never newer, than what the log gives.
//
// Reasons are Polish, for the user's messages. Nothing throws but std::bad_alloc.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/tables/FileImage.h"
#include "platform/tables/PageRows.h"
#include "platform/tables/Tables.h"

namespace platform::tables {

// What is known of a table beyond its layout: which program keeps it how.
struct LogPolicy {
    // Its rows are never changed or deleted: a log of its own loses none.
    bool rowsOnlyAdded = false;
    // The rows the salvage reader may hand on (PageRows.h); none: every row that decodes.
    RowTest plausible;
};

struct LogVerdict {
    enum class Kind : uint8_t {
        Unread,  // no page size in either file, asked to stop, or the files were cut while they
                 // were read (another program checkpointed them): nothing was judged, for now
        NoLog,   // no -wal, or none holding a commit of this file: the file alone
        Own,     // the table's log: the file is read with it
        NotOwn,  // no log of the table: the file is read without it
    };
    Kind kind = Kind::Unread;
    // The file as it is to be read (with its log when Own, else alone) holds together; else
    // `damage` says why (Polish).
    bool holds = false;
    std::string damage;
    // Of NotOwn: why the log is not the table's (Polish, said of the log: "jego ramka ...").
    std::string fault;
};

// Judges the log of `withLog` (the file read with its -wal) against `alone` (the same file read
// without it; FileImage::load). `alone` is read only when the verdict needs it (it may be loaded
// after `withLog`, see above).
LogVerdict judgeImages(const FileImage& alone, const FileImage& withLog, const TableLayout& layout,
                       const LogPolicy& policy, const std::atomic<bool>* stop = nullptr);

// The same for the file and the -wal beside it. A -wal of another page size than the file's is
// not the table's either (hasForeignLog). `stop`, when given, ends the judging (Unread).
LogVerdict judgeLog(const std::filesystem::path& file, const TableLayout& layout, const LogPolicy& policy,
                    const std::atomic<bool>* stop = nullptr);

// Whether `file` has a -wal beside it that holds more than a header: one that may hold a commit.
bool hasLogFrames(const std::filesystem::path& file);

} // namespace platform::tables
