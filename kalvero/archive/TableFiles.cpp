#include "kalvero/archive/TableFiles.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "common/archive/Archive.h"
#include "platform/ansi/Cp1250.h"
#include "platform/fileio/FileProblem.h"

namespace kalvero {

namespace tables = platform::tables;
namespace fs = std::filesystem;

tables::TableLayout currentAlarmLayout()
{
    return {kCurrentAlarmTable,
            {{"Time", tables::ColumnType::DateTime, 0},
             {"Id", tables::ColumnType::Integer, 0},
             {"Event", tables::ColumnType::Integer, 0}},
            {},
            false};
}

std::optional<fs::path> tableEntry(const fs::path& folder, const std::string& fileName)
{
    return tables::findEntryNoCase(folder, fileName);
}

bool entryExists(const fs::path& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

int lastErrorCode(const tables::Database& db)
{
    return db.handle() ? sqlite3_extended_errcode(db.handle()) : SQLITE_CANTOPEN;
}

std::string tableFileTrouble(const fs::path& file)
{
    return platform::fileProblemText(platform::fileProblem(file, true));
}

std::string systemErrorText(const std::error_code& ec)
{
    switch (ec.value()) {
    case EACCES:
    case EPERM:
        return "brak uprawnień";
    case EROFS:
        return "dysk jest tylko do odczytu";
    case ENOSPC:
    case EDQUOT:
        return "brak miejsca na dysku";
    case ENOENT:
        return "plik nie istnieje";
    case EBUSY:
    case ETXTBSY:
        return "plik jest używany";
    case EIO:
        return "błąd odczytu lub zapisu dysku";
    case ENOMEM:
        return "za mało pamięci";
    default:
        return "błąd systemu nr " + std::to_string(ec.value());
    }
}

namespace {

// The result code whose words SQLite's message holds (a layer that keeps only the text), or 0.
int codeOfEngineText(std::string_view text)
{
    for (const int code : {SQLITE_CORRUPT, SQLITE_NOTADB, SQLITE_BUSY, SQLITE_LOCKED, SQLITE_FULL, SQLITE_READONLY,
                           SQLITE_CANTOPEN, SQLITE_IOERR, SQLITE_NOMEM, SQLITE_PERM, SQLITE_AUTH, SQLITE_CONSTRAINT,
                           SQLITE_INTERRUPT})
        if (text.find(sqlite3_errstr(code)) != std::string_view::npos)
            return code;
    return 0;
}

// Why the folder refuses the new files a table needs (its -wal and -shm, a new table), or empty.
std::string folderRefusal(const fs::path& folder)
{
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
        return {};
    switch (errno) {
    case EROFS:
        return "katalog " + folder.string() + " jest na dysku tylko do odczytu";
    case EACCES:
    case EPERM:
        return "brak uprawnień do zapisu w katalogu " + folder.string();
    case ENOENT:
    case ENOTDIR:
        return "brak katalogu " + folder.string();
    default:
        return {};
    }
}

} // namespace

std::string tableTroubleText(const fs::path& file, int code, std::string_view engineText)
{
    if (std::string trouble = tableFileTrouble(file); !trouble.empty())
        return trouble;
    if (code == 0)
        code = codeOfEngineText(engineText);
    if (const std::string_view damage = tables::damageText(code); !damage.empty())
        return std::string(damage);
    const int primary = code & 0xff;
    if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
        primary == SQLITE_AUTH || primary == SQLITE_IOERR || code == 0) {
        const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
        if (std::string refused = folderRefusal(folder); !refused.empty())
            return refused;
    }
    if (!entryExists(file))
        return "brak pliku";
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "plik jest zablokowany przez inny program";
    case SQLITE_FULL:
        return "brak miejsca na dysku";
    case SQLITE_READONLY:
        return "plik jest tylko do odczytu";
    case SQLITE_CANTOPEN:
        return "nie można otworzyć pliku";
    case SQLITE_IOERR:
        return "błąd odczytu lub zapisu pliku";
    case SQLITE_NOMEM:
        return "za mało pamięci";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "brak uprawnień";
    case SQLITE_CONSTRAINT:
        return "wiersz odrzucony przez indeks tabeli";
    case SQLITE_INTERRUPT:
        return "przerwano";
    case 0:
        return "nieznana przyczyna";
    default:
        return "błąd bazy danych nr " + std::to_string(primary);
    }
}

namespace {

// Whether following the link `link` step by step comes to an entry of its own folder that bears
// its name in any case (tables are found without regard to case): moved aside as it is, it
// would lead to the table made in its place. The error_code forms: the archive write runs this.
bool leadsToOwnName(const fs::path& link)
{
    const std::string name = platform::utf8ToCp1250(link.filename().string());
    std::error_code ec;
    fs::path at = link;
    // As many links as the system follows before it gives up with a loop.
    for (int step = 0; step < 40; ++step) {
        if (fs::symlink_status(at, ec).type() != fs::file_type::symlink)
            return false;
        const fs::path target = fs::read_symlink(at, ec);
        if (ec)
            return false;
        at = (target.is_absolute() ? target : at.parent_path() / target).lexically_normal();
        std::error_code same;
        if (platform::ansiSameText(platform::utf8ToCp1250(at.filename().string()), name) &&
            fs::equivalent(at.parent_path(), link.parent_path(), same))
            return true;
    }
    return false;
}

// ".damaged-20261214-120500": what a file set aside is, and when.
std::string asideStamp(const char* what, double now)
{
    const archive::CivilTime c = archive::civilOf(archive::daysToMs(now));
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, ".%s-%04d%02d%02d-%02d%02d%02d", what, c.year, c.month, c.day, c.hour,
                  c.minute, c.second);
    return stamp;
}

void addMoveFailure(std::string& why, const fs::path& file, const std::error_code& ec)
{
    if (!why.empty())
        why += "; ";
    why += "nie można przenieść pliku " + file.filename().string() + ": " + systemErrorText(ec);
}

} // namespace

namespace {

// Moves the table's -wal aside byte for byte under a name no table's log bears, and the -shm made
// from it goes (SQLite makes a new one for the table). movedTo, or the reason it failed.
void moveLogAside(const fs::path& file, double now, TTableSetAside& moved)
{
    const fs::path wal = file.string() + "-wal";
    moved.original = wal;
    moved.foreignLog = true;
    const fs::path folder = file.parent_path();
    const std::string stem = file.stem().string() + asideStamp("foreign", now);
    fs::path target = folder / (stem + ".wal");
    for (int n = 2; entryExists(target); ++n)
        target = folder / (stem + "-" + std::to_string(n) + ".wal");
    std::error_code ec;
    fs::rename(wal, target, ec);
    if (ec) {
        moved.reason = systemErrorText(ec);
        return;
    }
    moved.movedTo = target;
    fs::remove(file.string() + "-shm", ec);
}

bool validPageSize(uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

} // namespace

std::optional<TTableSetAside> setForeignLogAside(const fs::path& file, double now)
{
    const fs::path wal = file.string() + "-wal";
    std::error_code ec;
    if (!fs::is_regular_file(wal, ec) || !fs::is_regular_file(file, ec))
        return std::nullopt;
    const uint32_t tableSize = platform::tables::tablePageSize(file);
    const uint32_t logSize = tableSize ? platform::tables::logPageSize(wal) : 0;
    if (logSize == 0 || logSize == tableSize)
        return std::nullopt;
    TTableSetAside moved;
    moved.logPageSize = logSize;
    moved.tablePageSize = tableSize;
    moveLogAside(file, now, moved);
    return moved;
}

TTableSetAside setDamagingLogAside(const fs::path& file, double now, std::string fault)
{
    TTableSetAside moved;
    moved.logFault = std::move(fault);
    moved.logPageSize = moved.tablePageSize = platform::tables::tablePageSize(file);
    moveLogAside(file, now, moved);
    return moved;
}

std::string foreignLogText(const TTableSetAside& log, bool tableSize)
{
    if (!log.logFault.empty())
        return log.logFault;
    // A size no page has (the header's field garbled, or no log at all) is said as that.
    if (!validPageSize(log.logPageSize))
        return "jego strony nie mają rozmiaru, jaki może mieć tabela";
    std::string text = "strony po " + std::to_string(log.logPageSize) + " bajtów";
    if (tableSize)
        text += ", tabeli po " + std::to_string(log.tablePageSize);
    return text;
}

std::optional<fs::path> moveTableAside(const fs::path& file, double now, std::string& why, std::string* linkTarget,
                                       std::error_code* moveError)
{
    // The entry itself: a link loop or a link to nothing is there though nothing can be opened.
    std::error_code ec;
    if (!entryExists(file))
        return file;
    const std::string stamp = asideStamp("damaged", now);
    const fs::path folder = file.parent_path();
    const std::string stem = file.stem().string();
    const std::string ext = file.extension().string();
    fs::path target = folder / (stem + stamp + ext);
    for (int n = 2; entryExists(target) || entryExists(target.string() + "-wal"); ++n)
        target = folder / (stem + stamp + "-" + std::to_string(n) + ext);
    if (leadsToOwnName(file)) {
        // Nothing to read there: a link to itself keeps the name, and what the link said is told.
        const std::string said = fs::read_symlink(file, ec).string();
        if (!ec)
            fs::create_symlink(target.filename(), target, ec);
        if (!ec && !fs::remove(file, ec)) {
            std::error_code undo;
            fs::remove(target, undo);
        }
        if (ec) {
            addMoveFailure(why, file, ec);
            if (moveError)
                *moveError = ec;
            return std::nullopt;
        }
        if (linkTarget)
            *linkTarget = said;
    } else {
        fs::rename(file, target, ec);
        if (ec) {
            addMoveFailure(why, file, ec);
            if (moveError)
                *moveError = ec;
            return std::nullopt;
        }
    }
    // The write-ahead log may hold the last committed rows, and a rollback journal the pages
    // to restore: they go along, under the names SQLite looks for beside the moved file. An
    // empty log holds nothing, and the -shm is only an index of the log that SQLite makes
    // again from it: they are removed rather than left beside either file.
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        const fs::path from = file.string() + companion;
        if (!entryExists(from))
            continue;
        const std::string_view kind = companion;
        std::error_code sizeError;
        const bool emptyLog = kind == "-wal" && fs::is_regular_file(from, sizeError) &&
                              fs::file_size(from, sizeError) == 0 && !sizeError;
        if (kind == "-shm" || emptyLog)
            fs::remove(from, ec);
        else
            fs::rename(from, target.string() + companion, ec);
    }
    return target;
}

std::optional<TTableSetAside> removeEmptyTable(const fs::path& file)
{
    // The error_code forms: the archive write runs this.
    std::error_code ec, sizeError;
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, sizeError) != 0 || sizeError)
        return std::nullopt;
    const fs::path wal = file.string() + "-wal";
    std::error_code walError;
    if (entryExists(wal) && (!fs::is_regular_file(wal, walError) || fs::file_size(wal, walError) != 0 || walError))
        return std::nullopt;
    if (!fs::remove(file, ec) || ec)
        return std::nullopt;
    for (const fs::path& companion : {wal, fs::path(file.string() + "-shm")})
        fs::remove(companion, ec);
    TTableSetAside removed;
    removed.original = file;
    removed.removedEmpty = true;
    return removed;
}

TTableSetAside setTableAside(const fs::path& file, double now, std::string& why)
{
    TTableSetAside moved;
    moved.original = file;
    moved.reason = tableFileTrouble(file);
    // Set aside only for what stands in its place: that is the reason a failed move follows.
    if (why.empty() && !moved.reason.empty())
        why = file.filename().string() + ": " + moved.reason;
    std::error_code moveError;
    if (auto target = moveTableAside(file, now, why, &moved.linkTarget, &moveError))
        moved.movedTo = std::move(*target);
    else
        moved.moveFailure = systemErrorText(moveError);
    return moved;
}

std::string setAsideText(const TTableSetAside& m, std::string_view whenStuck)
{
    const std::string original = m.original.filename().string();
    std::string text;
    if (m.foreignLog) {
        text = "Dziennik zapisu " + original + " nie należy do tabeli " +
               original.substr(0, original.size() - std::string_view("-wal").size()) + " (" +
               foreignLogText(m, true) + ")";
        if (m.movedTo.empty())
            return text + "; nie można go przenieść (" + m.reason + ")" +
                   (whenStuck.empty() ? std::string() : "; " + std::string(whenStuck));
        return text + ": przeniesiony do " + m.movedTo.filename().string() + ", tabelę otwarto bez niego";
    }
    if (m.kept)
        return "Tabela " + original + " nie zawierała wszystkich wierszy konfiguracji: zbudowano ją od nowa";
    if (m.removedEmpty)
        return "Pusty plik " + original + " (0 bajtów) usunięto" +
               (m.rebuilt ? "; tabelę zbudowano od nowa z konfiguracji" : std::string());
    // Rows the next opening carries: none could be read yet, or some are still to come.
    const bool saidWhy = m.salvageFailure.empty() || m.salvageFailure == m.reason;
    const std::string notReadYet = "wierszy nie można jeszcze odczytać" +
                                   (saidWhy ? std::string() : " (" + m.salvageFailure + ")") +
                                   ", zostaną przeniesione do nowej tabeli przy następnym otwarciu tabeli";
    const std::string later = "reszta zostanie przeniesiona przy następnym otwarciu tabeli";
    if (!m.reason.empty())
        text = "Nie można otworzyć pliku " + original + " (" + m.reason +
               (m.linkTarget.empty() ? "" : "; wskazywało na " + m.linkTarget) + ")";
    else
        text = "Uszkodzona tabela " + original;
    if (m.movedTo.empty()) {
        text += m.reason.empty() ? " nie może być przeniesiona" : "; nie można go przenieść";
        if (!m.moveFailure.empty())
            text += " (" + m.moveFailure + ")";
        if (!whenStuck.empty())
            text += "; " + std::string(whenStuck);
        return text;
    }
    text += (m.reason.empty() ? " przeniesiona do " : "; przeniesiony do ") + m.movedTo.filename().string();
    if (m.rowsNotRead) {
        text += "; " + notReadYet;
    } else if (m.rowsCarried >= 0) {
        text += "; odczytane wiersze przeniesione do nowej tabeli: " + std::to_string(m.rowsCarried);
        if (m.rowsUnreadable > 0)
            text += ", nieodczytanych: " + std::to_string(m.rowsUnreadable);
        if (m.pagesUnreadable > 0)
            text += ", nieodczytanych stron: " + std::to_string(m.pagesUnreadable);
        if (m.salvageCut)
            text += ", przerwano" + (m.salvageFailure.empty() ? std::string() : " (" + m.salvageFailure + ")") +
                    ": " + later;
    }
    if (m.rebuilt)
        text += "; tabelę zbudowano od nowa z konfiguracji";
    return text;
}

std::string setAsideEventText(const TTableSetAside& m)
{
    if (m.foreignLog)
        return "Obcy dziennik zapisu: " + (m.movedTo.empty() ? m.original : m.movedTo).filename().string();
    if (m.kept)
        return "Tabela " + m.original.filename().string() + " zbudowana od nowa";
    if (m.removedEmpty)
        return platform::utf8ToCp1250("Pusty plik tabeli usunięty: ") + m.original.filename().string();
    if (m.movedTo.empty())
        return "Uszkodzona tabela: " + m.original.filename().string();
    if (m.rowsNotRead)
        return "Nie odczytano tabeli: " + m.movedTo.filename().string();
    return "Uszkodzona tabela: " + m.movedTo.filename().string();
}

bool setAsideWantsBox(const TTableSetAside& m) { return !m.removedEmpty || m.rebuilt; }

namespace {

bool fillInTransaction(tables::Database& db, const tables::TableLayout& layout, bool clear,
                       const RowFiller& fill, std::string& why)
{
    tables::Appender app;
    if (!db.begin()) {
        why = db.error();
        return false;
    }
    bool ok = !clear || db.exec("DELETE FROM " + tables::quoteIdentifier(layout.name));
    if (ok && !app.open(db, layout)) {
        why = app.error();
        ok = false;
    } else if (!ok) {
        why = db.error();
    }
    if (ok && fill && !fill(app)) {
        why = app.error().empty() ? "rows not written" : app.error();
        ok = false;
    }
    app = tables::Appender();
    if (ok && !db.commit()) {
        why = db.error();
        ok = false;
    }
    if (!ok && db.inTransaction())
        db.rollback();
    return ok;
}

} // namespace

bool rewriteTable(const fs::path& file, const tables::TableLayout& layout, const RowFiller& fill,
                  std::string* error)
{
    std::string why;
    {
        tables::Database db;
        // In place first, so a reader holding the file keeps a consistent view.
        if (tables::findFileNoCase(file.parent_path(), file.filename().string()) &&
            db.open(file, tables::Database::Mode::ReadWrite) && db.tableExists(layout.name) &&
            archive::hasLayoutFields(db, layout)) {
            if (fillInTransaction(db, layout, true, fill, why))
                return true;
            // Held by another writer: replacing the file would not help either.
            const int code = lastErrorCode(db) & 0xFF;
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_FULL ||
                code == SQLITE_READONLY) {
                if (error)
                    *error = why;
                return false;
            }
        }
    }
    tables::Database db;
    if (!tables::openTableFile(db, file, tables::Database::Mode::CreateAnew, &layout)) {
        if (error)
            *error = db.error();
        return false;
    }
    if (!fillInTransaction(db, layout, false, fill, why)) {
        if (error)
            *error = why;
        return false;
    }
    return true;
}

} // namespace kalvero
