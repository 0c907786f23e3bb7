#pragma once
// TDM, the data module of the report program: the tables through which the readers, the views
// and the printed reports meet. Each table is one file in a folder that is set before it is
// opened: the month's data or alarm history table, "Variable.db" and "Alarm.db" of the data
// folder (read-only), and the work tables, which are all the one file "~temp.db" in the
// program folder with the layout of a report type.
#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/archive/Archive.h"
#include "platform/tables/Tables.h"

namespace raport::ui {

class DmTable {
public:
    DmTable(std::string fileName, platform::tables::TableLayout layout, bool readOnly);

    // The folder of the file (DatabaseName); takes effect at the next open().
    void setFolder(const QString& folder) { folder_ = folder; }
    const QString& folder() const { return folder_; }
    // The file name with its extension; the table inside is named like it without.
    void setFileName(std::string fileName) { fileName_ = std::move(fileName); }
    const std::string& fileName() const { return fileName_; }
    void setLayout(platform::tables::TableLayout layout) { layout_ = std::move(layout); }
    const platform::tables::TableLayout& layout() const { return layout_; }
    std::filesystem::path file() const;

    // Opens the existing file (the name looked up without regard to case); false with error().
    bool open();
    void close() { db_.close(); }
    bool active() const { return db_.isOpen(); }
    platform::tables::Database& database() { return db_; }
    std::string tableName() const;
    const std::string& error() const { return error_; }
    // Why open() failed, in Polish, for the user: what stands at the path, the damage SQLite
    // found, or the missing table.
    std::string reason() const;
    // The reason is a whole message naming the file as it is on the disk ("Uszkodzona tabela
    // ..."): a table of the data folder that stands there but cannot be read.
    bool reasonNamesFile() const { return reasonNamesFile_; }

private:
    std::string fileName_;
    platform::tables::TableLayout layout_;
    bool readOnly_;
    QString folder_;
    platform::tables::Database db_;
    std::string error_;
    std::string reason_;
    bool reasonNamesFile_ = false;
};

// One row of the events work table with its lookup fields into the Alarm table: Eve is the
// Name of the Alarm row whose Id equals Event, Group, Name, Descript and Pr those of the row
// whose Id equals Id; empty (Pr 0, found false) when there is none.
struct TempAlrRow {
    archive::TimeMs Time = 0;
    double Id = 0;
    double Event = 0;
    std::string Eve, Group, Name, Descript; // UTF-8
    int64_t Pr = 0;
    bool found = false;
};

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* owner = nullptr);
    ~TDM() override;

    DmTable TableData;     // 'D'yyyy-mm or 'A'yyyy-mm of DataDir
    DmTable TableVariable; // "Variable.db" of DataDir
    DmTable TableAlarm;    // "Alarm.db" of DataDir
    DmTable TableB;        // tabela, wykres
    DmTable TableC;        // zmienne
    DmTable TableTempAlr;  // zdarzenia
    DmTable TableD;        // zestawienie
    DmTable TableE;        // N-tabela; its layout follows the row count of the generation

    // Points TableData at a month's data table (or alarm history table) of a folder.
    void setDataMonth(const QString& dataDir, archive::YearMonth month, bool alarmTable);
    // Points the work tables at "~temp.db" of a folder; TableE gets `rows` value columns.
    void setWorkDir(const QString& workDir, size_t rows);
    // The work table of a report type.
    DmTable& workTable(int reportType);

    // Closes TableData, TableVariable, TableAlarm, TableB, TableTempAlr, TableD, TableC and
    // TableE, in this order.
    void CloseTables();

    // Every row of TableTempAlr in the order written, with its lookups; both TableTempAlr and
    // TableAlarm must be open. False with error().
    bool readTempAlr(std::vector<TempAlrRow>& out);
    const std::string& error() const { return error_; }

private:
    std::string error_;
};

// The program-wide reference, set while the data module exists.

} // namespace raport::ui
