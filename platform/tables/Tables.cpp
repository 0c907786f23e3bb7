#include "platform/tables/Tables.h"

#include "platform/tables/FileImage.h"
#include "platform/tables/TreeCheck.h"

#include "platform/ansi/Cp1250.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace platform::tables {

int TableLayout::columnIndex(std::string_view column) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == column)
            return static_cast<int>(i);
    return -1;
}

bool TableLayout::clustered() const
{
    for (const auto& c : columns)
        if (c.type == ColumnType::AutoIncrement)
            return false;
    return uniqueKey && !key.empty();
}

std::string quoteIdentifier(std::string_view name)
{
    std::string q;
    q.reserve(name.size() + 2);
    q += '"';
    for (char c : name) {
        if (c == '"')
            q += '"';
        q += c;
    }
    q += '"';
    return q;
}

namespace {
// One look through the folder for both lookups: a regular file of that name first; with
// `anyEntry`, else whatever else stands there (the exact name first).
std::optional<fs::path> findNoCase(const fs::path& folder, std::string_view fileName, bool anyEntry)
{
    std::error_code ec;
    const fs::path exact = folder / fs::path(std::string(fileName));
    if (fs::is_regular_file(exact, ec))
        return exact;
    // Names are Windows-1250 in the original; here they are UTF-8 on disk, so compare those
    // letters through the code page's case rules.
    const std::string wanted = utf8ToCp1250(fileName);
    std::optional<fs::path> other;
    // Stepped with an error code: the archive write looks here, and a throw must not end it.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!ansiSameText(utf8ToCp1250(it->path().filename().string()), wanted))
            continue;
        std::error_code kind;
        if (it->is_regular_file(kind))
            return it->path();
        if (!other)
            other = it->path();
    }
    if (!anyEntry)
        return std::nullopt;
    if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec)
        return exact;
    return other;
}
} // namespace

std::optional<fs::path> findFileNoCase(const fs::path& folder, std::string_view fileName)
{
    return findNoCase(folder, fileName, false);
}

std::optional<fs::path> findEntryNoCase(const fs::path& folder, std::string_view fileName)
{
    return findNoCase(folder, fileName, true);
}

std::string tableNameOf(const fs::path& file)
{
    return file.stem().string();
}

std::string_view cutUtf8(std::string_view text, size_t chars)
{
    size_t i = 0;
    size_t n = 0;
    while (i < text.size()) {
        if (n == chars)
            return text.substr(0, i);
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
        ++n;
    }
    return text;
}

// ---- Statement ----

Statement::~Statement()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& o) noexcept
    : stmt_(o.stmt_), db_(o.db_), error_(std::move(o.error_)), errorCode_(o.errorCode_)
{
    o.stmt_ = nullptr;
    o.db_ = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept
{
    if (this != &o) {
        if (stmt_)
            sqlite3_finalize(stmt_);
        stmt_ = o.stmt_;
        db_ = o.db_;
        error_ = std::move(o.error_);
        errorCode_ = o.errorCode_;
        o.stmt_ = nullptr;
        o.db_ = nullptr;
    }
    return *this;
}

bool Statement::bind(int index, const Value& v)
{
    if (!stmt_)
        return false;
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(v)) {
        rc = sqlite3_bind_null(stmt_, index);
    } else if (auto i = std::get_if<int64_t>(&v)) {
        rc = sqlite3_bind_int64(stmt_, index, *i);
    } else if (auto d = std::get_if<double>(&v)) {
        rc = sqlite3_bind_double(stmt_, index, *d);
    } else if (auto s = std::get_if<std::string_view>(&v)) {
        rc = sqlite3_bind_text(stmt_, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else if (auto a = std::get_if<Ansi>(&v)) {
        const std::string u = cp1250ToUtf8(a->bytes);
        rc = sqlite3_bind_text(stmt_, index, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        return failHere();
    return true;
}

bool Statement::failHere()
{
    error_ = sqlite3_errmsg(db_);
    errorCode_ = sqlite3_extended_errcode(db_);
    return false;
}

bool Statement::bindInt(int index, int64_t v) { return bind(index, Value(v)); }
bool Statement::bindReal(int index, double v) { return bind(index, Value(v)); }
bool Statement::bindNull(int index) { return bind(index, Value()); }

Statement::Step Statement::step()
{
    if (!stmt_)
        return Step::Error;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return Step::Row;
    if (rc == SQLITE_DONE)
        return Step::Done;
    failHere();
    return Step::Error;
}

void Statement::reset()
{
    if (stmt_)
        sqlite3_reset(stmt_);
}

int Statement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }
bool Statement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
int64_t Statement::int64At(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::realAt(int column) const { return sqlite3_column_double(stmt_, column); }

std::string_view Statement::textAt(int column) const
{
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!p)
        return {};
    return {p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))};
}

std::string Statement::ansiAt(int column) const
{
    return utf8ToCp1250(textAt(column));
}

// ---- Database ----

Database::~Database() { close(); }

Database::Database(Database&& o) noexcept
    : db_(o.db_), path_(std::move(o.path_)), readOnly_(o.readOnly_), madeShm_(std::move(o.madeShm_)),
      readerShm_(std::move(o.readerShm_)), readerWal_(std::move(o.readerWal_)), registered_(std::move(o.registered_)),
      error_(std::move(o.error_)),
      errorCode_(o.errorCode_)
{
    o.db_ = nullptr;
    o.madeShm_.clear();
    o.readerShm_.clear();
    o.readerWal_.clear();
    o.registered_.clear();
}

Database& Database::operator=(Database&& o) noexcept
{
    if (this != &o) {
        close();
        db_ = o.db_;
        path_ = std::move(o.path_);
        readOnly_ = o.readOnly_;
        madeShm_ = std::move(o.madeShm_);
        readerShm_ = std::move(o.readerShm_);
        readerWal_ = std::move(o.readerWal_);
        registered_ = std::move(o.registered_);
        error_ = std::move(o.error_);
        errorCode_ = o.errorCode_;
        o.db_ = nullptr;
        o.madeShm_.clear();
        o.readerShm_.clear();
        o.readerWal_.clear();
        o.registered_.clear();
    }
    return *this;
}

bool Database::fail(std::string_view what)
{
    error_ = std::string(what);
    errorCode_ = 0;
    if (db_) {
        error_ += ": ";
        error_ += sqlite3_errmsg(db_);
        errorCode_ = sqlite3_extended_errcode(db_);
    }
    return false;
}

void Database::takeFailure(const Statement& st)
{
    error_ = st.error();
    errorCode_ = st.errorCode();
}

uint32_t tablePageSize(const fs::path& file)
{
    static constexpr char kMagic[] = "SQLite format 3";
    char head[18] = {};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(head, sizeof head) || std::string_view(head, 16) != std::string_view(kMagic, 16))
        return 0;
    const uint32_t size = (uint32_t(uint8_t(head[16])) << 8) | uint8_t(head[17]);
    return size == 1 ? 65536 : size;
}

uint32_t logPageSize(const fs::path& wal)
{
    uint8_t head[12] = {};
    std::ifstream in(wal, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return 0;
    const auto be32 = [&](int at) {
        return (uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) | (uint32_t(head[at + 2]) << 8) |
               head[at + 3];
    };
    // The magic number, its low bit naming the byte order of the checksums.
    if ((be32(0) & ~1u) != 0x377f0682u)
        return 0;
    return be32(8);
}

bool hasForeignLog(const fs::path& file)
{
    std::error_code ec;
    const fs::path wal = file.string() + "-wal";
    if (!fs::is_regular_file(wal, ec) || !fs::is_regular_file(file, ec))
        return false;
    const uint32_t table = tablePageSize(file);
    const uint32_t log = table ? logPageSize(wal) : 0;
    return log != 0 && log != table;
}

bool isDamageCode(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string_view damageText(int code)
{
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
        return "uszkodzona struktura pliku bazy danych";
    case SQLITE_NOTADB:
        return "plik nie jest bazą danych";
    default:
        return {};
    }
}

// A URI naming the file, for the open parameters after "?": the characters a URI gives a
// meaning of its own are escaped.
static std::string fileUri(const fs::path& file)
{
    std::string uri = "file:";
    for (char c : file.string()) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            uri += hex[static_cast<unsigned char>(c) & 0xF];
        } else {
            uri += c;
        }
    }
    return uri;
}

namespace {

// The files this process has open through the layer, by path: SQLite's locks are the process's,
// so another connection of this process on a file is seen here, not by them.
class OpenFiles {
public:
    std::string enter(const fs::path& file)
    {
        std::string key = fs::absolute(file).lexically_normal().string();
        std::lock_guard lock(mutex_);
        ++count_[key];
        return key;
    }
    // Runs `whenLast` when that was the last connection of the process to the file, before any
    // other connection of the process can enter (opens enter before SQLite opens the file).
    template <class WhenLast> void leave(const std::string& key, WhenLast whenLast)
    {
        std::lock_guard lock(mutex_);
        const auto it = count_.find(key);
        if (it != count_.end() && --it->second > 0)
            return;
        if (it != count_.end())
            count_.erase(it);
        whenLast();
    }

private:
    std::mutex mutex_;
    std::map<std::string, int> count_;
};

// Removes a -shm that no connection of another process maps: each holds a shared lock on its
// byte 128 (SQLite's "DMS" lock) while it does. Removed while holding that byte exclusively, as
// SQLite does, so that no process opens it meanwhile. Only when no connection of this process
// has the file open: closing our descriptor would drop this process's locks on it.
void removeUnusedShm(const fs::path& shm)
{
    const int fd = ::open(shm.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    struct flock dms {};
    dms.l_type = F_WRLCK;
    dms.l_whence = SEEK_SET;
    dms.l_start = 128;
    dms.l_len = 1;
    if (::fcntl(fd, F_SETLK, &dms) == 0)
        ::unlink(shm.c_str());
    ::close(fd);
}

// Removes an empty -wal that no connection uses, as SQLite's last connection removes its log:
// while holding the lock on the database file that SQLite's EXCLUSIVE lock takes, which fails
// while any connection of another process has the file open (in WAL mode each holds its SHARED
// lock until it closes) and keeps one from opening it meanwhile. Only when no connection of this
// process has the file open, as for the -shm.
void removeUnusedLog(const fs::path& wal)
{
    const std::string w = wal.string();
    const std::string file = w.substr(0, w.size() - 4);
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    // SQLite's unix locks: the shared range lies 2 bytes past its pending byte, at 1 GiB.
    constexpr off_t kPendingByte = 0x40000000;
    struct flock exclusive {};
    exclusive.l_type = F_WRLCK;
    exclusive.l_whence = SEEK_SET;
    exclusive.l_start = kPendingByte + 2;
    exclusive.l_len = 510;
    struct stat st {};
    if (::fcntl(fd, F_SETLK, &exclusive) == 0 && ::lstat(w.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size == 0)
        ::unlink(w.c_str());
    ::close(fd);
}

OpenFiles& openFiles()
{
    static OpenFiles files;
    return files;
}

} // namespace

static void removeWithCompanions(const fs::path& file)
{
    std::error_code ec;
    fs::remove(file, ec);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        fs::remove(fs::path(file.string() + suffix), ec);
}

bool Database::open(const fs::path& file, Mode mode)
{
    close();
    error_.clear();
    errorCode_ = 0;
    foreignLog_ = false;
    damageReason_.clear();
    fs::path target = file;
    const auto found = findFileNoCase(file.parent_path().empty() ? fs::path(".") : file.parent_path(),
                                      file.filename().string());
    if (found)
        target = file.parent_path().empty() ? found->filename() : *found;
    if ((mode == Mode::ReadOnly || mode == Mode::ReadWrite || mode == Mode::ReadCopy || mode == Mode::Inspect) &&
        !found) {
        error_ = "no such file: " + file.string();
        return false;
    }
    if (mode == Mode::CreateAnew) {
        removeWithCompanions(target);
        std::error_code ec;
        if (fs::exists(target, ec)) {
            error_ = "cannot replace " + target.string();
            return false;
        }
    }
    if (found && mode != Mode::CreateAnew && hasForeignLog(target)) {
        error_ = "the -wal beside " + target.string() + " has pages of another size than the table";
        errorCode_ = SQLITE_CORRUPT;
        foreignLog_ = true;
        return false;
    }
    int flags = SQLITE_OPEN_NOMUTEX;
    const std::string p = target.string();
    std::string name = p;
    fs::path madeShm;
    if (mode == Mode::ReadCopy) {
        std::error_code ec;
        const auto walSize = fs::file_size(fs::path(p + "-wal"), ec);
        if (!ec && walSize > 0) {
            const fs::path shm = p + "-shm";
            if (fs::symlink_status(shm, ec).type() == fs::file_type::not_found)
                madeShm = shm;
            name = fileUri(target) + "?mode=ro";
        } else {
            // Nothing but the file holds rows, and nobody changes it: no locks, no wal-index.
            name = fileUri(target) + "?immutable=1";
        }
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    } else if (mode == Mode::Inspect) {
        std::error_code ec;
        const auto walSize = fs::file_size(fs::path(p + "-wal"), ec);
        if (!ec && walSize > 0) {
            if (fs::symlink_status(p + "-shm", ec).type() == fs::file_type::not_found)
                madeShm = p + "-shm";
            name = fileUri(target) + "?mode=ro";
        } else {
            // No log to read through: nothing is made beside the file (the caller tells a file
            // changed meanwhile by its size and change time).
            name = fileUri(target) + "?immutable=1";
        }
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    } else if (mode == Mode::ReadOnly || mode == Mode::ReadWrite) {
        flags |= SQLITE_OPEN_READWRITE;
        std::error_code ec;
        if (mode == Mode::ReadOnly && fs::symlink_status(p + "-shm", ec).type() == fs::file_type::not_found)
            readerShm_ = p + "-shm";
        if (mode == Mode::ReadOnly && fs::symlink_status(p + "-wal", ec).type() == fs::file_type::not_found)
            readerWal_ = p + "-wal";
    } else {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    }

    // Entered before SQLite opens the file, so that no other connection's close in this process
    // takes the file for unused while this one opens it.
    registered_ = openFiles().enter(target);
    const int opened = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    madeShm_ = std::move(madeShm);
    if (opened != SQLITE_OK) {
        fail("cannot open " + p);
        close();
        return false;
    }
    path_ = target;
    readOnly_ = mode == Mode::ReadOnly || mode == Mode::ReadCopy || mode == Mode::Inspect;
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (mode == Mode::ReadOnly && !exec("PRAGMA query_only=1")) {
        const std::string e = error_;
        const int code = errorCode_;
        closeKeepingLog();
        error_ = e;
        errorCode_ = code;
        noteRefusedHeader(target);
        return false;
    }
    if (!readOnly_) {
        // WAL lets the other program read while this one writes; NORMAL sync is safe in WAL.
        // Deleted rows are overwritten, whatever SQLite was built with: a table rewritten or a
        // row deleted leaves no old values in the file's free space for anyone to read.
        if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL") ||
            !exec("PRAGMA secure_delete=ON")) {
            const std::string e = error_;
            const int code = errorCode_;
            closeKeepingLog();
            error_ = e;
            errorCode_ = code;
            noteRefusedHeader(target);
            return false;
        }
    } else {
        // A file that is not a database fails here rather than at the first read. The statement
        // is finalized before the close, so that SQLite closes the file at once.
        std::string e;
        bool readable = true;
        {
            Statement probe;
            if (!prepare("SELECT count(*) FROM sqlite_schema", probe) ||
                probe.step() != Statement::Step::Row) {
                readable = false;
                e = error_.empty() ? probe.error() : error_;
                if (errorCode_ == 0)
                    errorCode_ = probe.errorCode();
            }
        }
        if (!readable) {
            // A file that does not read is left as it was: its -wal may be no log of it.
            const int code = errorCode_;
            closeKeepingLog();
            error_ = "cannot read " + p + ": " + e;
            errorCode_ = code;
            noteRefusedHeader(target);
            return false;
        }
    }
    return true;
}

void Database::noteRefusedHeader(const fs::path& file)
{
    // SQLite says so in words of its own: an unknown schema format fails as a statement it cannot
    // run (SQLITE_ERROR), a read version as no database, a write version as a read-only file once
    // a write is asked. The header is read as SQLite reads it (with its log) to tell.
    const int primary = errorCode_ & 0xff;
    if (primary != SQLITE_ERROR && primary != SQLITE_NOTADB && primary != SQLITE_READONLY)
        return;
    FileImage image;
    if (!image.load(file))
        return;
    if (std::string fault = headerFormatFault(image); !fault.empty()) {
        errorCode_ = SQLITE_CORRUPT;
        damageReason_ = std::move(fault);
    }
}

void Database::closeKeepingLog()
{
    keepLogAtClose();
    close();
}

void Database::close()
{
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    // SQLite leaves the log and its index when it cannot checkpoint (a damaged file) or was told
    // not to (keepLogAtClose): a log that holds rows stays, the index this reader made goes when
    // nobody else uses it, and so does a log it made that stayed empty: a table refused is left
    // as it was found. So does the index a ReadCopy or an Inspect connection made: a table
    // inspected while another program reads it keeps the index that program reads through.
    const auto removeShm = [&] {
        if (!readerWal_.empty())
            removeUnusedLog(readerWal_);
        for (const fs::path* shm : {&readerShm_, &madeShm_})
            if (!shm->empty())
                removeUnusedShm(*shm);
    };
    if (!registered_.empty())
        openFiles().leave(registered_, removeShm);
    else
        removeShm();
    registered_.clear();
    readerShm_.clear();
    readerWal_.clear();
    madeShm_.clear();
}

void Database::keepLogAtClose()
{
    if (db_)
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
}

void Database::writeLogAtClose()
{
    if (db_)
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, static_cast<int*>(nullptr));
}

bool Database::exec(std::string_view sql)
{
    if (!db_)
        return fail("database not open");
    char* msg = nullptr;
    const std::string s(sql);
    if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
        error_ = msg ? msg : sqlite3_errmsg(db_);
        errorCode_ = sqlite3_extended_errcode(db_);
        sqlite3_free(msg);
        return false;
    }
    return true;
}

bool Database::prepare(std::string_view sql, Statement& out)
{
    out = Statement();
    if (!db_)
        return fail("database not open");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &st, nullptr) != SQLITE_OK) {
        fail("cannot prepare");
        out.error_ = error_;
        out.errorCode_ = errorCode_;
        return false;
    }
    out.stmt_ = st;
    out.db_ = db_;
    return true;
}

bool Database::begin() { return exec("BEGIN IMMEDIATE"); }
bool Database::commit() { return exec("COMMIT"); }
bool Database::rollback() { return exec("ROLLBACK"); }
bool Database::beginRead()
{
    // A deferred transaction takes its snapshot at its first read.
    if (!exec("BEGIN") || !exec("SELECT count(*) FROM sqlite_schema")) {
        if (inTransaction())
            rollback();
        return false;
    }
    return true;
}

void Database::endRead()
{
    if (inTransaction())
        rollback();
}

bool Database::inTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

bool Database::tableExists(std::string_view table)
{
    Statement st;
    if (!prepare("SELECT 1 FROM sqlite_schema WHERE type='table' AND name=?1 COLLATE NOCASE", st))
        return false;
    st.bind(1, Value(table));
    return st.step() == Statement::Step::Row;
}

static const char* sqlType(ColumnType t)
{
    switch (t) {
    case ColumnType::Real:
        return "REAL";
    case ColumnType::Text:
        return "TEXT";
    default:
        return "INTEGER";
    }
}

bool Database::createTable(const TableLayout& layout)
{
    const bool clustered = layout.clustered();

    std::string keyList;
    for (const auto& k : layout.key) {
        if (!keyList.empty())
            keyList += ',';
        keyList += quoteIdentifier(k);
    }
    const std::string table = quoteIdentifier(layout.name);
    std::string sql = "CREATE TABLE IF NOT EXISTS " + table + " (";
    for (size_t i = 0; i < layout.columns.size(); ++i) {
        const Column& c = layout.columns[i];
        if (i)
            sql += ", ";
        sql += quoteIdentifier(c.name);
        if (c.type == ColumnType::AutoIncrement) {
            sql += " INTEGER PRIMARY KEY AUTOINCREMENT";
        } else {
            sql += ' ';
            sql += sqlType(c.type);
        }
    }
    if (clustered)
        sql += ", PRIMARY KEY (" + keyList + ")) WITHOUT ROWID";
    else
        sql += ")";
    if (!exec(sql))
        return false;
    if (!layout.key.empty() && !clustered) {
        const std::string index = quoteIdentifier(layout.name + "_key");
        const std::string ix = std::string("CREATE ") + (layout.uniqueKey ? "UNIQUE " : "") +
                               "INDEX IF NOT EXISTS " + index + " ON " + table + " (" + keyList + ")";
        if (!exec(ix))
            return false;
    }
    return true;
}

std::optional<bool> Database::hasRows(std::string_view table)
{
    Statement st;
    if (!prepare("SELECT 1 FROM " + quoteIdentifier(table) + " LIMIT 1", st))
        return std::nullopt;
    switch (st.step()) {
    case Statement::Step::Row:
        return true;
    case Statement::Step::Done:
        return false;
    default:
        takeFailure(st);
        return std::nullopt;
    }
}

std::optional<int64_t> Database::rowCount(std::string_view table)
{
    Statement st;
    if (!prepare("SELECT count(*) FROM " + quoteIdentifier(table), st))
        return std::nullopt;
    if (st.step() != Statement::Step::Row) {
        takeFailure(st);
        return std::nullopt;
    }
    return st.int64At(0);
}

bool openTableFile(Database& db, const fs::path& file, Database::Mode mode, const TableLayout* layout)
{
    if (!db.open(file, mode))
        return false;
    if (layout && !db.readOnly() && !db.createTable(*layout)) {
        db.closeKeepingLog(); // a damaged file is set aside as it was found
        return false;
    }
    return true;
}

// ---- Cursor ----

bool Cursor::open(Database& db, const TableLayout& layout, std::span<const std::string> columns, size_t seekFields)
{
    return open(db, layout.name, columns, layout.key, seekFields, layout.uniqueKey);
}

bool Cursor::open(Database& db, std::string_view table, std::span<const std::string> columns,
                  std::span<const std::string> orderBy, size_t seekFields, bool uniqueKey)
{
    failed_ = false;
    rowFault_.clear();
    seekFields_ = std::min(seekFields, orderBy.size());
    names_.assign(columns.begin(), columns.end());
    if (uniqueKey)
        for (const std::string& field : orderBy)
            if (std::find(names_.begin(), names_.end(), field) == names_.end())
                names_.push_back(field);
    std::string sql = "SELECT ";
    for (size_t i = 0; i < names_.size(); ++i) {
        if (i)
            sql += ',';
        sql += quoteIdentifier(names_[i]);
    }
    sql += " FROM " + quoteIdentifier(table);
    if (seekFields_ > 0) {
        std::string lhs, rhs;
        for (size_t i = 0; i < seekFields_; ++i) {
            if (i) {
                lhs += ',';
                rhs += ',';
            }
            lhs += quoteIdentifier(orderBy[i]);
            rhs += '?';
        }
        sql += seekFields_ == 1 ? " WHERE " + lhs + " >= " + rhs
                                : " WHERE (" + lhs + ") >= (" + rhs + ")";
    }
    if (!orderBy.empty()) {
        sql += " ORDER BY ";
        for (size_t i = 0; i < orderBy.size(); ++i) {
            if (i)
                sql += ',';
            sql += quoteIdentifier(orderBy[i]);
        }
    }
    if (!db.prepare(sql, stmt_)) {
        failed_ = true;
        return false;
    }
    kinds_.clear();
    for (size_t i = 0; i < names_.size(); ++i) {
        const char* decl = sqlite3_column_decltype(stmt_.stmt_, static_cast<int>(i));
        const std::string_view d = decl ? decl : "";
        kinds_.push_back(d == "INTEGER" ? Kind::Integer : d == "REAL" ? Kind::Real : d == "TEXT" ? Kind::Text : Kind::Any);
    }
    values_.assign(names_.size(), nullptr);
    // Only a leading run of order fields orders the rows among themselves.
    orderColumns_.clear();
    for (const std::string& field : orderBy) {
        const auto it = std::find(names_.begin(), names_.end(), field);
        if (it == names_.end() || kinds_[static_cast<size_t>(it - names_.begin())] != Kind::Integer)
            break;
        orderColumns_.push_back(static_cast<int>(it - names_.begin()));
    }
    // Equal keys tell damage only when the whole key is compared.
    uniqueKey_ = uniqueKey && !orderBy.empty() && orderColumns_.size() == orderBy.size();
    lastKey_.assign(orderColumns_.size(), 0);
    lastKeyFields_ = 0;
    return true;
}

bool Cursor::start(std::span<const Value> seek)
{
    failed_ = false;
    rowFault_.clear();
    stmt_.reset();
    lastKeyFields_ = 0;
    for (size_t i = 0; i < seekFields_; ++i) {
        const Value v = i < seek.size() ? seek[i] : Value();
        if (!stmt_.bind(static_cast<int>(i + 1), v)) {
            failed_ = true;
            return false;
        }
        // The first row may not come before what was sought; it may equal it.
        const auto* n = std::get_if<int64_t>(&v);
        if (n && lastKeyFields_ == i && i < orderColumns_.size()) {
            lastKey_[i] = *n;
            lastKeyFields_ = i + 1;
        }
    }
    return true;
}

int Cursor::errorCode() const { return rowFault_.empty() ? stmt_.errorCode() : SQLITE_CORRUPT; }

// The values are SQLite's own of the current row (sqlite3_column_value), read in the one thread
// that owns the connection, until the next step. Before the first row there are none: read as
// NULL, as SQLite's column reads give them.
int64_t Cursor::int64At(int column) const
{
    sqlite3_value* v = values_[static_cast<size_t>(column)];
    return v ? sqlite3_value_int64(v) : 0;
}

double Cursor::realAt(int column) const
{
    sqlite3_value* v = values_[static_cast<size_t>(column)];
    return v ? sqlite3_value_double(v) : 0.0;
}

bool Cursor::isNull(int column) const
{
    sqlite3_value* v = values_[static_cast<size_t>(column)];
    return !v || sqlite3_value_type(v) == SQLITE_NULL;
}

std::string_view Cursor::textAt(int column) const
{
    sqlite3_value* v = values_[static_cast<size_t>(column)];
    auto p = v ? reinterpret_cast<const char*>(sqlite3_value_text(v)) : nullptr;
    if (!p)
        return {};
    return {p, static_cast<size_t>(sqlite3_value_bytes(v))};
}

std::string Cursor::ansiAt(int column) const { return utf8ToCp1250(textAt(column)); }

bool Cursor::rowSound()
{
    sqlite3_stmt* st = stmt_.stmt_;
    for (size_t i = 0; i < kinds_.size(); ++i) {
        sqlite3_value* v = sqlite3_column_value(st, static_cast<int>(i));
        values_[i] = v;
        const int type = sqlite3_value_type(v);
        bool fits = true;
        switch (kinds_[i]) {
        case Kind::Integer:
            fits = type == SQLITE_INTEGER;
            break;
        case Kind::Real:
            // A NaN is stored as NULL: a program may have written it.
            fits = type == SQLITE_FLOAT || type == SQLITE_INTEGER || type == SQLITE_NULL;
            break;
        case Kind::Text:
            fits = type == SQLITE_TEXT;
            break;
        case Kind::Any:
            break;
        }
        if (!fits) {
            rowFault_ = "pole " + names_[i] + " zawiera wartość innego rodzaju";
            return false;
        }
    }
    // Keys come in order: a row before the previous one (or before the sought start) was read
    // from a damaged place; so was one that repeats a unique key.
    // Each key field is read once, compared while the fields before it were equal, and kept.
    bool after = false;
    for (size_t i = 0; i < orderColumns_.size(); ++i) {
        const int64_t v = sqlite3_value_int64(values_[static_cast<size_t>(orderColumns_[i])]);
        if (!after && i < lastKeyFields_) {
            if (v < lastKey_[i]) {
                rowFault_ = "rekordy nie są ułożone według pola " + names_[static_cast<size_t>(orderColumns_[i])];
                return false;
            }
            after = v > lastKey_[i];
        }
        lastKey_[i] = v;
    }
    if (uniqueKey_ && !after && lastKeyFields_ == orderColumns_.size()) {
        std::string key;
        for (const int c : orderColumns_)
            key += (key.empty() ? "" : ", ") + names_[static_cast<size_t>(c)];
        rowFault_ = "dwa kolejne rekordy mają ten sam klucz (" + key + ")";
        return false;
    }
    lastKeyFields_ = orderColumns_.size();
    return true;
}

bool Cursor::next()
{
    if (failed_)
        return false;
    switch (stmt_.step()) {
    case Statement::Step::Row:
        if (rowSound())
            return true;
        failed_ = true;
        return false;
    case Statement::Step::Done:
        return false;
    default:
        failed_ = true;
        return false;
    }
}

// ---- Appender ----

bool Appender::open(Database& db, const TableLayout& layout)
{
    db_ = &db;
    widths_.clear();
    std::string names, params;
    int n = 0;
    for (const auto& c : layout.columns) {
        if (c.type == ColumnType::AutoIncrement)
            continue;
        if (n) {
            names += ',';
            params += ',';
        }
        names += quoteIdentifier(c.name);
        params += '?';
        widths_.push_back(c.type == ColumnType::Text ? c.width : 0);
        ++n;
    }
    const std::string sql =
        "INSERT INTO " + quoteIdentifier(layout.name) + " (" + names + ") VALUES (" + params + ")";
    if (!db.prepare(sql, stmt_)) {
        error_ = db.error();
        errorCode_ = db.errorCode();
        return false;
    }
    return true;
}

bool Appender::append(std::span<const Value> values)
{
    if (!stmt_.valid() || values.size() != widths_.size()) {
        error_ = "wrong number of values";
        return false;
    }
    stmt_.reset();
    for (size_t i = 0; i < values.size(); ++i) {
        Value v = values[i];
        const size_t w = static_cast<size_t>(widths_[i]);
        if (w > 0) {
            if (auto s = std::get_if<std::string_view>(&v))
                v = cutUtf8(*s, w);
            else if (auto a = std::get_if<Ansi>(&v))
                v = Ansi{a->bytes.substr(0, std::min(w, a->bytes.size()))};
        }
        if (!stmt_.bind(static_cast<int>(i + 1), v)) {
            error_ = stmt_.error();
            errorCode_ = stmt_.errorCode();
            return false;
        }
    }
    if (stmt_.step() != Statement::Step::Done) {
        error_ = stmt_.error();
        errorCode_ = stmt_.errorCode();
        stmt_.reset();
        return false;
    }
    return true;
}

} // namespace platform::tables
