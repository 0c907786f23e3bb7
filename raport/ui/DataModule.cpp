/*
 * Opens and checks the table files of the data module and reads the event work table.
 * DmTable::open follows one of two paths. A read-only table of the data folder is found without
 * regard to case and checked against its layout by openCheckedTable. Any other table, the shared
 * work file included, is opened directly, and then its table must exist and its column names must
 * equal the layout's, in order. Each failure fills error_ with a technical text and reason_ with
 * the user's Polish message. TDM owns eight DmTables: setDataMonth and setWorkDir close them and
 * point them elsewhere before the next open(), and readTempAlr joins event rows with texts from
 * the Alarm table.
 */
#include "raport/ui/DataModule.h"

#include "raport/core/AlarmTable.h"
#include "raport/core/CheckedTable.h"
#include "raport/core/ReportTypes.h"
#include "raport/core/TableFailure.h"
#include "raport/core/WorkTable.h"

namespace fs = std::filesystem;
using platform::tables::Database;
using platform::tables::Statement;

namespace raport::ui {

// The folder stays empty until setFolder, so file() is only meaningful once a folder is set.
DmTable::DmTable(std::string fileName, platform::tables::TableLayout layout, bool readOnly)
    : fileName_(std::move(fileName)), layout_(std::move(layout)), readOnly_(readOnly)
{
}

fs::path DmTable::file() const { return fs::path(folder_.toStdString()) / fileName_; }

std::string DmTable::tableName() const { return platform::tables::tableNameOf(fileName_); }

// Falls back to the technical error when no Polish reason was set.
std::string DmTable::reason() const { return reason_.empty() ? error_ : reason_; }

bool DmTable::open()
{
    // Results of an earlier open are cleared, so after a success reason() is empty and
    // reasonNamesFile() is false.
    error_.clear();
    reason_.clear();
    reasonNamesFile_ = false;
    // A table of the data folder is trusted only after its structure was checked; the work
    // table is the program's own, made anew by each generation.
    if (readOnly_ && fileName_ != kWorkTableFile) {
        const auto entry = platform::tables::findEntryNoCase(fs::path(folder_.toStdString()), fileName_);
        if (!entry) {
            error_ = "no such file: " + file().string();
            // Error code 0 is passed because no open was attempted; only the missing entry is
            // reported.
            reason_ = tableFailureReason(file(), 0);
            return false;
        }
        // The table inside is named like the file, whatever month the layout was made for.
        platform::tables::TableLayout layout = layout_;
        // The table name comes from the name as it stands on the disk, so a file whose case
        // differs from fileName_ is still matched.
        layout.name = platform::tables::tableNameOf(*entry);
        if (!openCheckedTable(db_, *entry, layout, error_)) {
            reason_ = error_;
            // This branch is the only one that sets reasonNamesFile_.
            reasonNamesFile_ = true;
            return false;
        }
        return true;
    }
    // Every table TDM builds is constructed read-only, so this branch opens them read-only as
    // well, the work file included.
    if (!db_.open(file(), readOnly_ ? Database::Mode::ReadOnly : Database::Mode::ReadWrite)) {
        error_ = db_.error();
        const auto entry = platform::tables::findEntryNoCase(fs::path(folder_.toStdString()), fileName_);
        // Describes the path actually on the disk when one exists, along with whether write access
        // was asked for.
        reason_ = tableFailureReason(entry ? *entry : file(), db_.errorCode(), !readOnly_);
        return false;
    }
    if (!db_.tableExists(tableName())) {
        error_ = "no table " + tableName() + " in " + db_.path().string();
        reason_ = "brak tabeli " + tableName() + " w pliku";
        // Closing here keeps active() false after a failed open.
        db_.close();
        return false;
    }
    // The fields must be those of the layout, in its order: the work table file is shared by
    // five layouts, and a reader of one must not take another's columns.
    std::vector<std::string> names;
    {
        // SQLite's table_info gives one row per column in declaration order, with the name in
        // column 1. The block finalises the statement before any close that follows.
        Statement st;
        if (db_.prepare("PRAGMA table_info(" + platform::tables::quoteIdentifier(tableName()) + ")", st))
            while (st.step() == Statement::Step::Row)
                names.emplace_back(st.textAt(1));
    }
    // Both the count and the order of the names must match; column types are not compared.
    bool same = names.size() == layout_.columns.size();
    for (size_t i = 0; same && i < names.size(); ++i)
        same = names[i] == layout_.columns[i].name;
    if (!same) {
        error_ = "the table " + tableName() + " in " + db_.path().string() + " has other fields";
        reason_ = "tabela " + tableName() + " ma inne pola";
        db_.close();
        return false;
    }
    return true;
}

namespace {
std::string workFile() { return kWorkTableFile; }
} // namespace

// Members are initialised in declaration order. TableData starts with no file name until
// setDataMonth gives it one, and TableE starts with zero value columns until setWorkDir.
TDM::TDM(QObject* owner)
    : QObject(owner), TableData("", archive::dataTableLayout(""), true),
      TableVariable(archive::tableFileName(archive::kVariableTable), archive::variableLayout(), true),
      TableAlarm(archive::tableFileName(archive::kAlarmTable), archive::alarmLayout(), true),
      TableB(workFile(), workTableB(), true), TableC(workFile(), workTableC(), true),
      TableTempAlr(workFile(), workTableTempAlr(), true), TableD(workFile(), workTableD(), true),
      TableE(workFile(), workTableE(0), true)
{
    setObjectName(QStringLiteral("DM"));
}

TDM::~TDM()
{
    CloseTables();
}

// Only closes the table and points it elsewhere; the new folder, name and layout take effect at
// the next open().
void TDM::setDataMonth(const QString& dataDir, archive::YearMonth month, bool alarmTable)
{
    TableData.close();
    const std::string name = alarmTable ? archive::alarmTableName(month) : archive::dataTableName(month);
    TableData.setFolder(dataDir);
    TableData.setFileName(archive::tableFileName(name));
    TableData.setLayout(alarmTable ? archive::alarmHistoryLayout(name) : archive::dataTableLayout(name));
}

void TDM::setWorkDir(const QString& workDir, size_t rows)
{
    // All five tables refer to the same file, so each is closed before its folder changes.
    for (DmTable* t : {&TableB, &TableC, &TableTempAlr, &TableD, &TableE}) {
        t->close();
        t->setFolder(workDir);
    }
    TableE.setLayout(workTableE(rows));
}

DmTable& TDM::workTable(int reportType)
{
    // In the order of WorkTableId.
    static constexpr DmTable TDM::* tables[] = {&TDM::TableB, &TDM::TableC, &TDM::TableTempAlr, &TDM::TableD,
                                                 &TDM::TableE};
    // A pointer-to-member table lets one static array serve any TDM. reportKind decides which work
    // table a report type reads.
    return this->*tables[static_cast<size_t>(reportKind(reportType).workTable)];
}

void TDM::CloseTables()
{
    for (DmTable* t : {&TableData, &TableVariable, &TableAlarm, &TableB, &TableTempAlr, &TableD, &TableC, &TableE})
        t->close();
}

bool TDM::readTempAlr(std::vector<TempAlrRow>& out)
{
    out.clear();
    error_.clear();
    if (!TableTempAlr.active() || !TableAlarm.active()) {
        error_ = "the events work table and the Alarm table must be open";
        return false;
    }
    // The whole Alarm table is loaded first so that every event row can be looked up in memory.
    AlarmTable alarms;
    if (!alarms.load(TableAlarm.database(), TableAlarm.tableName())) {
        error_ = alarms.error();
        return false;
    }
    Statement st;
    // Ordering by rowid returns the rows in the order they were inserted.
    if (!TableTempAlr.database().prepare("SELECT \"Time\", \"Id\", \"Event\" FROM " +
                                             platform::tables::quoteIdentifier(TableTempAlr.tableName()) +
                                             " ORDER BY rowid",
                                         st)) {
        error_ = TableTempAlr.database().error();
        return false;
    }
    Statement::Step s;
    while ((s = st.step()) == Statement::Step::Row) {
        TempAlrRow r;
        r.Time = st.int64At(0);
        r.Id = st.realAt(1);
        r.Event = st.realAt(2);
        // A row with no match is still kept; only found and its texts differ.
        r.found = fillEventTexts(r, alarms, r.Id, r.Event);
        out.push_back(std::move(r));
    }
    // The loop ends on Done or Error. On Error, out keeps the rows read so far, but the call
    // returns false.
    if (s == Statement::Step::Error) {
        error_ = st.error();
        return false;
    }
    return true;
}

} // namespace raport::ui
