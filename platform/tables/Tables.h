#pragma once
// The table layer of both programs: one SQLite database file per table, holding one table named
// like the file without its extension (DANE/D2026-12.DB holds "D2026-12"), so a month or a folder
// can still be copied or deleted by hand.
//
// - File names are looked up without regard to case ("variable.db" finds "Variable.DB").
// - Writable connections run in WAL mode with a busy timeout, so one program reads while the
//   other writes; every connection waits up to kBusyTimeoutMs for a lock. The last connection
//   to close a file removes its -wal and -shm (readers too: see Mode::ReadOnly), so a table
//   nobody holds open stands alone in its folder.
// - Writable connections overwrite what they delete (secure_delete), so the free space of a
//   table file never holds rows deleted from it.
// - Identifiers are always quoted; values go in through bound parameters only.
// - Times are INTEGER milliseconds (see common/archive); the layer itself only stores integers.
// - Text goes in and out either as UTF-8 (text) or as Windows-1250 bytes (ansi), which the
//   layer converts, so the sqlite3 shell shows the same letters the programs do. Column widths
//   count Windows-1250 bytes, one per character; the appender cuts texts to them.
//
// A connection belongs to one thread. Nothing here throws; failures return false and leave a
// message in error().
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace platform::tables {

inline constexpr int kBusyTimeoutMs = 5000;

enum class ColumnType : uint8_t {
    Integer,
    Real,
    Text,          // width = most characters kept by the appender; 0 = no limit
    DateTime,      // INTEGER milliseconds
    AutoIncrement, // filled by the table; skipped by the appender
};

struct Column {
    std::string name;
    ColumnType type = ColumnType::Integer;
    int width = 0;
};

struct TableLayout {
    std::string name;
    std::vector<Column> columns;
    std::vector<std::string> key; // primary index fields in order; empty: none
    bool uniqueKey = false;

    // Position of a column by name (exact), or -1.
    int columnIndex(std::string_view column) const;
    // Whether the table is stored without rowids, in the order of its key (Database::createTable):
    // a unique key and no auto-increment column.
    bool clustered() const;
};

// "name" with inner quotes doubled.
std::string quoteIdentifier(std::string_view name);

// The entry of `folder` whose file name equals `fileName` without regard to case (an exact
// match wins). Nothing when there is none or the folder cannot be read.
std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& folder,
                                                    std::string_view fileName);

// The entry of `folder` named `fileName` without regard to case, whatever stands there: a
// regular file as findFileNoCase() finds it, else any other entry (a folder, a link to nothing,
// a link loop; the exact name first), so that such a thing is told as what it is rather than
// taken for a missing file. Nothing when there is no such entry.
std::optional<std::filesystem::path> findEntryNoCase(const std::filesystem::path& folder,
                                                     std::string_view fileName);

// The table name a file holds: its name without the extension.
std::string tableNameOf(const std::filesystem::path& file);

// The page size a database file's header gives (1 stands for 65536), 0 when the file begins with
// no database header.
uint32_t tablePageSize(const std::filesystem::path& file);
// The page size a write-ahead log's header gives, 0 when the file begins with no such header.
uint32_t logPageSize(const std::filesystem::path& wal);
// Whether the -wal beside `file` is no log of it: its pages are of another size than the
// table's. SQLite would lay it over the table all the same (and a writer's close would write it
// into the file), so no connection opens a table beside such a log.
bool hasForeignLog(const std::filesystem::path& file);

// Whether an SQLite result code says the file is damaged (SQLITE_CORRUPT) or is no database
// at all (SQLITE_NOTADB), as opposed to a passing condition such as a lock or a full disk.
bool isDamageCode(int code);
// What a damage code says, in Polish words for messages; empty for any other code.
std::string_view damageText(int code);

// A bound or stored value. Text is UTF-8, Ansi is Windows-1250 (converted on the way in).
struct Ansi {
    std::string_view bytes;
};
using Value = std::variant<std::monostate, int64_t, double, std::string_view, Ansi>;

class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return stmt_ != nullptr; }

    // Parameters count from 1, as in SQL.
    bool bind(int index, const Value& v);
    bool bindInt(int index, int64_t v);
    bool bindReal(int index, double v);
    bool bindNull(int index);

    enum class Step : uint8_t { Row, Done, Error };
    Step step();
    // Back to the start; the bindings stay.
    void reset();

    // Columns of the current row count from 0.
    int columnCount() const;
    bool isNull(int column) const;
    int64_t int64At(int column) const;
    double realAt(int column) const;
    std::string_view textAt(int column) const; // UTF-8, valid until the next step
    std::string ansiAt(int column) const;

    const std::string& error() const { return error_; }
    // SQLite's result code of the last failure; 0 when there was none.
    int errorCode() const { return errorCode_; }
    bool damaged() const { return isDamageCode(errorCode_); }

private:
    friend class Database;
    friend class Cursor;
    bool failHere();

    sqlite3_stmt* stmt_ = nullptr;
    sqlite3* db_ = nullptr;
    std::string error_;
    int errorCode_ = 0;
};

class Database {
public:
    enum class Mode : uint8_t {
        // An existing file, for reading: every change by SQL is refused (query_only). SQLite's
        // read-only connections make a -wal and a -shm beside a file in WAL mode and never
        // remove them, so the connection is opened for writing all the same: then, being the
        // last one on the file, it checkpoints and removes them at close as a writer does, and
        // while another program writes the file it reads through that program's ones. A file
        // this process may not write is read through a read-only connection (SQLite falls
        // back by itself), as before. Where SQLite cannot checkpoint at close (a damaged file),
        // it leaves both: a -wal that holds rows stays, a -shm this connection made is removed
        // when no other connection, of this process or another, uses it, and so is a -wal it made
        // that holds nothing. A file that does not read at open is closed without a checkpoint
        // (keepLogAtClose), its -wal left as it was and none left that was not there.
        ReadOnly,
        ReadWrite,  // an existing file
        Create,     // the file when it exists, else a new one
        CreateAnew, // a new empty file in place of any existing one
        // An existing file that no other connection opens or changes: a damaged table moved
        // aside under a name of its own. Read as immutable (no locks, no -wal or -shm made
        // beside it). A -wal beside it that holds pages (a program ended without closing the
        // table) holds rows of the table: then it is read through, which needs the index
        // SQLite keeps in a -shm; one made for that is removed again at close (unless another
        // connection uses it after all), the -wal stays.
        ReadCopy,
        // An existing file another program may read and write meanwhile, read by a connection
        // that never writes it (a table checked before its writer opens it). A -wal beside it
        // that holds pages is read through by a read-only connection, whose close never writes
        // it into the file, and which takes its part in the locks, so that no checkpoint writes
        // past what it reads (a -shm made for that is removed at close when no other connection
        // uses it). Without one, the file is read as immutable and nothing is made beside it: a
        // caller that must not be misled tells a file changed meanwhile by its size and times.
        Inspect,
    };

    Database() = default;
    ~Database();
    Database(Database&& o) noexcept;
    Database& operator=(Database&& o) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The file name is looked up without regard to case in its folder; a created file keeps the
    // case given. False with error() on failure.
    bool open(const std::filesystem::path& file, Mode mode);
    void close();
    // The close that follows writes nothing of the -wal into the file, whichever connection it is
    // the last of: for a file refused, or one whose log is not yet known to be its own. The -wal
    // stays as it was; a -shm this connection made goes as ever, and so does a -wal it made
    // (ReadOnly) that holds nothing.
    void keepLogAtClose();
    // Undoes keepLogAtClose: the log was found the table's own, and the close writes it in as a
    // last connection's close does.
    void writeLogAtClose();
    // Closes so at once: a file found damaged is set aside as it was found, its log beside it. A
    // failed open closes so too.
    void closeKeepingLog();
    bool isOpen() const { return db_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }
    bool readOnly() const { return readOnly_; }

    bool exec(std::string_view sql);
    bool prepare(std::string_view sql, Statement& out);

    bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const;
    // A read transaction, held until endRead() or close(): what the connection reads stays the
    // file as it stood at its start. While it is held no other program's checkpoint writes past
    // what it reads and the -wal is not restarted, so the file and the log's committed frames
    // read beside SQLite (FileImage.h) hold what SQLite reads, and more only of later commits.
    bool beginRead();
    void endRead();

    bool tableExists(std::string_view table);
    // CREATE TABLE IF NOT EXISTS from the layout: a unique key without an auto-increment column
    // becomes the clustered primary key (rows stored in key order), otherwise an index.
    bool createTable(const TableLayout& layout);
    // Whether the table has at least one row; nothing on error.
    std::optional<bool> hasRows(std::string_view table);
    std::optional<int64_t> rowCount(std::string_view table);

    const std::string& error() const { return error_; }
    // SQLite's result code of the last failure (kept after close); 0 when there was none.
    int errorCode() const { return errorCode_; }
    // The last failure found the file damaged or no database.
    bool damaged() const { return isDamageCode(errorCode_); }
    // The last open was refused for the -wal beside the file, no log of it (hasForeignLog): the
    // table itself may be sound. damaged() says so too, as the table cannot be read as it lies.
    bool foreignLog() const { return foreignLog_; }
    // Why the last open found the file damaged where SQLite's own words do not say so (Polish):
    // its header states a read or write version or a format of the schema SQLite refuses to read
    // or to write (TreeCheck.h, headerFormatFault). damaged() says so too. Empty otherwise.
    const std::string& damageReason() const { return damageReason_; }
    sqlite3* handle() const { return db_; }

private:
    bool fail(std::string_view what);
    // After SQLite refused the file: a number of its header that SQLite does not read or write
    // makes the file damaged.
    void noteRefusedHeader(const std::filesystem::path& file);
    // Keeps the message and code of a statement's failure.
    void takeFailure(const Statement& st);

    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    bool readOnly_ = false;
    std::filesystem::path madeShm_; // a -shm this connection made beside a ReadCopy or Inspect file
    std::filesystem::path readerShm_; // a -shm a ReadOnly connection may have made
    std::filesystem::path readerWal_; // and its -wal
    std::string registered_;          // this connection's entry among the process's open files
    std::string error_;
    int errorCode_ = 0;
    bool foreignLog_ = false;
    std::string damageReason_;
};

// Opens (or creates) the file of one table and its table.
bool openTableFile(Database& db, const std::filesystem::path& file, Database::Mode mode,
                   const TableLayout* layout = nullptr);

// A forward walk over a table in key order, reading columns by position:
//   SELECT columns FROM table [WHERE (k1..kn) >= (?..?)] ORDER BY orderBy
// start() (re)positions at the first row whose leading n order fields are not before the values
// given (a nearest match on those fields); next() then steps row by row.
//
// A few damaged bytes inside a page can leave SQLite reading on without an error, handing out a
// key from another place or a value of another kind, and a walk that trusts them ends early
// as if at the end of its range. So each row is checked as it comes: its leading order fields
// (those of orderBy that are read, as integers) must not come before the previous row's nor
// before the seek values, and each value must be of its column's declared type (INTEGER an
// integer, REAL a number or NULL, which is what a NaN becomes, TEXT text). When the order fields
// are a unique key of the table, a row may not repeat the previous row's key either: two cell
// pointers of a damaged page reaching one cell make SQLite read that row twice and never the one
// the second pointer stood for. A row that fails ends the walk as damaged (failed() and
// damaged(), errorCode() SQLITE_CORRUPT) with the reason in Polish in error().
//
// Each value of a row is fetched from SQLite once, by the checks; the accessors read what they
// fetched, so the checks cost the walk no second call per value.
class Cursor {
public:
    // `uniqueKey`: no two rows of the table share the order fields. Order fields that are not
    // among `columns` are then read as well (after them, not to be asked for), so the whole key
    // is checked.
    bool open(Database& db, std::string_view table, std::span<const std::string> columns,
              std::span<const std::string> orderBy, size_t seekFields, bool uniqueKey = false);
    // In the order of the layout's key, unique when the layout says so.
    bool open(Database& db, const TableLayout& layout, std::span<const std::string> columns, size_t seekFields);
    bool start(std::span<const Value> seek = {});
    // True with a row; false at the end or on an error (failed() tells).
    bool next();
    bool failed() const { return failed_; }
    const std::string& error() const { return rowFault_.empty() ? stmt_.error() : rowFault_; }
    int errorCode() const;
    bool damaged() const { return failed_ && isDamageCode(errorCode()); }
    // The reason a row was refused by the checks above (Polish); empty when SQLite failed.
    const std::string& rowFault() const { return rowFault_; }

    // Columns of the current row, as given to open(), count from 0.
    int64_t int64At(int column) const;
    double realAt(int column) const;
    std::string_view textAt(int column) const; // UTF-8, valid until the next step
    std::string ansiAt(int column) const;
    bool isNull(int column) const;

private:
    enum class Kind : uint8_t { Any, Integer, Real, Text };
    // Whether the current row passes the checks above; else rowFault_ says why.
    bool rowSound();

    Statement stmt_;
    size_t seekFields_ = 0;
    bool failed_ = false;
    bool uniqueKey_ = false;         // the order fields read are the whole of a unique key
    std::vector<std::string> names_; // per column read
    std::vector<Kind> kinds_;        // per column read
    std::vector<sqlite3_value*> values_; // of the current row, per column read
    std::vector<int> orderColumns_;  // the leading order fields that are read, as integers
    std::vector<int64_t> lastKey_;   // of the previous row, or the seek values
    size_t lastKeyFields_ = 0;       // how many of lastKey_ hold
    std::string rowFault_;
};

// Appends rows with one prepared INSERT; values in layout column order, auto-increment columns
// left out. Call begin()/commit() around a batch (one transaction per batch).
class Appender {
public:
    bool open(Database& db, const TableLayout& layout);
    bool append(std::span<const Value> values);
    bool begin() { return db_ && db_->begin(); }
    bool commit() { return db_ && db_->commit(); }
    const std::string& error() const { return error_; }
    bool damaged() const { return isDamageCode(errorCode_); }

private:
    Database* db_ = nullptr;
    Statement stmt_;
    int errorCode_ = 0;
    std::vector<int> widths_; // per bound column, 0 = unbounded text or not text
    std::string error_;
};

// Cuts UTF-8 text to at most `chars` characters (never inside a character).
std::string_view cutUtf8(std::string_view text, size_t chars);

} // namespace platform::tables
