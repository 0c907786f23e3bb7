#pragma once
// The work table "~temp.db" in the program folder: every generation replaces it with the layout
// of its report type, the readers fill it, and the views and printed reports read it.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/tables/Tables.h"
#include "raport/core/ReportTypes.h"

namespace raport {

inline constexpr const char* kWorkTableFile = "~temp.db";
inline constexpr const char* kWorkTableName = "~temp";

// TableB, tabela and wykres: Time, A to H.
platform::tables::TableLayout workTableB();
// TableC, zmienne: Name 20, Result, Unit 10, Descript 50.
platform::tables::TableLayout workTableC();
// TableTempAlr, zdarzenia: Time, Id, Event, Eve, Group, Name, Descript 50, Pr (other texts of 20).
platform::tables::TableLayout workTableTempAlr();
// TableD, zestawienie: Name 20, Unit 10, Top1, Top2, Rest, Total.
platform::tables::TableLayout workTableD();
// TableE, N-tabela: Time, then A0 .. A<rows-1>.
platform::tables::TableLayout workTableE(size_t rows);
// The layout of a work table, and of a report type's (rows matters for TableE only).
platform::tables::TableLayout workTableLayout(WorkTableId table, size_t rows);
platform::tables::TableLayout workTableLayout(int reportType, size_t rows);

// Where the readers put their rows. Values go in layout column order.
class WorkTableWriter {
public:
    virtual ~WorkTableWriter() = default;
    // Replaces the work table with an empty one of this layout; false when that fails.
    virtual bool create(const platform::tables::TableLayout& layout) = 0;
    virtual bool append(std::span<const platform::tables::Value> values) = 0;
    // Drops every row written since create(): the table stays, empty.
    virtual void discard() = 0;
    // Ends writing (commits); the table stays as written.
    virtual bool close() = 0;
    virtual int64_t rowCount() const = 0;
    virtual std::string error() const = 0;
    // For message 50017: the file the user is told about.
    virtual std::string displayPath() const = 0;
};

// "~temp.db" in a folder, written in one transaction.
class SqliteWorkTable : public WorkTableWriter {
public:
    explicit SqliteWorkTable(std::filesystem::path workDir) : workDir_(std::move(workDir)) {}
    ~SqliteWorkTable() override { close(); }

    bool create(const platform::tables::TableLayout& layout) override;
    bool append(std::span<const platform::tables::Value> values) override;
    void discard() override;
    bool close() override;
    int64_t rowCount() const override { return rows_; }
    std::string error() const override { return error_; }
    std::string displayPath() const override { return (workDir_ / kWorkTableFile).string(); }

    std::filesystem::path file() const { return workDir_ / kWorkTableFile; }

private:
    std::filesystem::path workDir_;
    platform::tables::Database db_;
    platform::tables::Appender appender_;
    int64_t rows_ = 0;
    std::string error_;
};

} // namespace raport
