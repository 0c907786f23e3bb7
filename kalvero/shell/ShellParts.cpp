/*
 * Gives every shell part call a default that does nothing, returns false or returns a null window,
 * so a derived part overrides only what it provides. TBasicParts keeps the Events table and its
 * appender open from OpenEvents until CloseTables or destruction. LogEvent writes through them
 * only while that table is open. PrepareTables creates an empty Variable table only when the data
 * folder has none.
 */
#include "kalvero/shell/ShellParts.h"

#include <QLoggingCategory>

#include "common/archive/Archive.h"
#include "platform/datetime/Clock.h"

Q_LOGGING_CATEGORY(lcParts, "kalvero.shell.parts")

namespace kalvero {

TShellParts::~TShellParts() = default;

// Stores a pointer without taking ownership; main_ stays null until this is called.
void TShellParts::Attach(TMainForm& main) { main_ = &main; }
void TShellParts::OpenEvents(const std::filesystem::path&) {}
void TShellParts::LogEvent(int, std::string_view, std::string_view) {}
void TShellParts::PrepareTables(const std::filesystem::path&) {}
void TShellParts::RebuildVariableTable() {}
void TShellParts::RebuildAlarmTable() {}
void TShellParts::WriteArchive(double) {}
void TShellParts::DispatchEvents(double) {}
void TShellParts::ShowArchiveInfo() {}
void TShellParts::ShowEvents() {}
void TShellParts::CloseTables() {}
QWidget* TShellParts::CreateAlarmWindow() { return nullptr; }
void TShellParts::ShowAlarmWindow() {}
void TShellParts::AlarmWindowReopenTables(QWidget*) {}
void TShellParts::CloseAlarmPopup() {}
QWidget* TShellParts::CreateTrendWindow() { return nullptr; }
QWidget* TShellParts::CreateTableWindow() { return nullptr; }
void TShellParts::RebuildTableWindow(QWidget*) {}
void TShellParts::RebuildTrendWindow(QWidget*) {}
void TShellParts::SaveTable(QWidget*) {}
void TShellParts::CreateDdeServer() {}
bool TShellParts::HasDdeServer() const { return false; }
void TShellParts::DdeStart() {}
void TShellParts::DdeStop() {}
void TShellParts::DdeFreeItems() {}
void TShellParts::FreeDdeServer() {}
void TShellParts::OpenDdeClientLinks() {}
void TShellParts::CloseDdeClientLinks() {}
void TShellParts::PollDdeClientLinks(double) {}
void TShellParts::StartTcpServer(int) {}
void TShellParts::OpenTcpClients() {}
void TShellParts::CloseTcpClients() {}
void TShellParts::ShowStudio() {}
void TShellParts::ShowProgramDialog(TZmienna*) {}
void TShellParts::ShowPortDialog() {}
void TShellParts::ShowHarmonics(TZmienna*) {}
void TShellParts::ShowWebSettings() {}
void TShellParts::ShowHelp() {}

TBasicParts::TBasicParts(const platform::Clock& clock) : clock_(clock) {}

// Releases the Events table even when CloseTables was never called.
TBasicParts::~TBasicParts() { CloseTables(); }

void TBasicParts::OpenEvents(const std::filesystem::path& programFolder)
{
    namespace tables = platform::tables;
    // Closing first means a second call reopens the table rather than leaving the earlier file
    // open.
    events_.close();
    const tables::TableLayout layout = archive::eventsLayout();
    const auto file = programFolder / archive::tableFileName(archive::kEventsTable);
    // Create mode with the layout makes the file when it is missing. If either the open or the
    // appender fails, the table is closed again, so isOpen reports false and LogEvent skips every
    // later event.
    if (!tables::openTableFile(events_, file, tables::Database::Mode::Create, &layout) ||
        !eventsAppender_.open(events_, layout)) {
        qCWarning(lcParts) << "Events table not available:" << events_.error().c_str();
        events_.close();
    }
}

void TBasicParts::LogEvent(int id, std::string_view user, std::string_view description)
{
    namespace tables = platform::tables;
    if (!events_.isOpen())
        return;
    // The timestamp is the clock's day value converted to milliseconds, the id is widened to 64
    // bits, and both texts are passed as ANSI bytes.
    const tables::Value row[] = {archive::daysToMs(clock_.now()), int64_t{id}, tables::Ansi{user},
                                 tables::Ansi{description}};
    // A failed append is only logged; the table stays open for later events.
    if (!eventsAppender_.append(row))
        qCWarning(lcParts) << "Event" << id << "not logged:" << eventsAppender_.error().c_str();
}

void TBasicParts::PrepareTables(const std::filesystem::path& dataFolder)
{
    namespace tables = platform::tables;
    // The folder is stored before the early return, so it is kept even when the table already
    // exists.
    dataFolder_ = dataFolder;
    const std::string fileName = archive::tableFileName(archive::kVariableTable);
    // The lookup ignores letter case, so an existing file is found and left untouched whatever its
    // case.
    if (tables::findFileNoCase(dataFolder, fileName))
        return;
    // The database is local and not kept; only the creation of the file matters here.
    tables::Database db;
    const tables::TableLayout layout = archive::variableLayout();
    if (!tables::openTableFile(db, dataFolder / fileName, tables::Database::Mode::Create, &layout))
        qCWarning(lcParts) << "Variable table not created:" << db.error().c_str();
}

void TBasicParts::CloseTables()
{
    // The appender is replaced with a fresh one before the table closes, so it holds nothing from
    // the open table.
    eventsAppender_ = platform::tables::Appender();
    events_.close();
}

} // namespace kalvero
