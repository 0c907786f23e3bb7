/*
 * Connects the data module dm_ to the host window. Each call forwards to dm_ and reports the
 * result through the Qt archive log, the tick message, the status bar or a message box. Calls that
 * need the host return at once while host_ is null. WriteArchive runs once per write: it applies a
 * pending start marker, writes the archive, rebuilds a set-aside Variable table, polls events,
 * reports every table set aside, and passes on a changed archive status.
 */
#include "kalvero/events/DataPart.h"

#include <QFile>

#include "kalvero/events/FormEvents.h"
#include "kalvero/frame/ArchiveLog.h"
#include "kalvero/frame/ShellServices.h"
#include "kalvero/frame/TickMessage.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "platform/datetime/Clock.h"

namespace kalvero {

namespace fs = std::filesystem;

namespace {

// QFile::encodeName gives the local filesystem encoding, so std::filesystem gets the bytes the
// system expects for non-ASCII folder names.
fs::path Native(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

} // namespace

TDataModulePart::TDataModulePart(const platform::Clock& clock, TTickMessage& tickMessage)
    : clock_(clock), tickMessage_(tickMessage), dm_(clock)
{
}

TDataModulePart::~TDataModulePart() { dm_.CloseTables(); }

std::string TDataModulePart::OpenEvents(const fs::path& programFolder) { return dm_.OpenEvents(programFolder); }

void TDataModulePart::LogEvent(int id, std::string_view user, std::string_view description)
{
    dm_.LogEvent(id, user, description);
}

void TDataModulePart::PrepareTables(const fs::path& dataFolder)
{
    // A data folder that cannot be prepared is only logged; nothing is shown to the user here.
    if (!dm_.PrepareDataFolder(dataFolder))
        qCWarning(lcArchive).noquote() << QString::fromStdString(dm_.DataFolderProblem());
}

void TDataModulePart::RebuildVariableTable()
{
    if (!host_)
        return;
    const TRebuildResult r = dm_.RebuildVariableTable(host_->System(), Native(host_->ConfigFolder()));
    // A result with messageId 0 but an error text is only a warning. A nonzero messageId also
    // shows the string-table message in a box.
    if (r.messageId == 0 && !r.error.empty())
        qCWarning(lcArchive) << "tables not rebuilt:" << r.error.c_str();
    for (const std::string& name : r.refusedDevices)
        qCWarning(lcArchive) << "device name not usable as a folder:"
                              << QString::fromStdString(platform::cp1250ToUtf8(name));
    if (r.messageId != 0) {
        qCWarning(lcArchive) << "Variable table not written:" << r.error.c_str();
        host_->Environment().messages->Show(host_->HostWindow(), QString::fromUtf8(kAppTitle),
                                            QString::fromStdString(LoadStrUtf8(r.messageId)), MsgIcon::Warning,
                                            MsgButtons::Ok);
    }
}

void TDataModulePart::WriteArchive(double now)
{
    if (!host_)
        return;
    TArchiveWriter& writer = dm_.Archive();
    // The marker is cleared on the host once handed to the writer, so only the next write carries
    // it.
    if (host_->StartMarker()) {
        writer.SetStartMarker();
        host_->SetStartMarker(0);
    }
    const std::string error = writer.WriteArchive(host_->System(), now);
    if (!error.empty())
        tickMessage_.Show(QString::fromStdString(error));
    // A damaged Variable table set aside when the data folder was prepared is built again now
    // that the configuration is loaded.
    if (!dm_.RebuildSetAsideVariableTable(host_->System()))
        qCWarning(lcArchive) << "Variable table not rebuilt";
    // Every damaged table set aside is told in a box, on the status bar and in the event log
    // (a damaged event log in the new log's first row); an empty one in the log and the event log.
    dm_.PollEvents();
    // An event log found sound that could not be opened after all: said once, as at start.
    if (const std::string problem = dm_.TakeEventsProblem(); !problem.empty()) {
        qCWarning(lcArchive).noquote() << QString::fromStdString(problem);
        host_->ShowStatusText(QString::fromStdString(problem));
    }
    // Event-log set-asides are passed with false, so they are not written into the event log. Data
    // and archive set-asides are merged and each one is logged as a damaged-file event.
    const std::vector<TTableSetAside> eventLogs = dm_.TakeEventsSetAside();
    std::vector<TTableSetAside> moved = dm_.TakeDataSetAside();
    for (TTableSetAside& m : writer.TakeSetAside())
        moved.push_back(std::move(m));
    for (const TTableSetAside& m : eventLogs)
        TellSetAside(m, "zdarzenia nie są zapisywane", false);
    for (const TTableSetAside& m : moved)
        TellSetAside(m, "tabela nie jest zapisywana", true);
    // The host's status is set only when it differs.
    if (writer.Status() != host_->ArchiveStatus())
        host_->SetArchiveStatus(writer.Status());
}

void TDataModulePart::TellSetAside(const TTableSetAside& moved, std::string_view whenStuck, bool log)
{
    const QString text = QString::fromStdString(setAsideText(moved, whenStuck));
    // Set-asides that want a box go to the status bar and the tick message; the others go only to
    // the Qt log.
    if (setAsideWantsBox(moved)) {
        host_->ShowStatusText(text);
        tickMessage_.Show(text); // which logs it too
    } else {
        qCWarning(lcArchive).noquote() << text;
    }
    if (log)
        dm_.LogEvent(archive::kEventDamagedFile, "System", setAsideEventText(moved));
}

void TDataModulePart::ShowArchiveInfo()
{
    if (!host_)
        return;
    host_->Environment().messages->Show(host_->HostWindow(), QString::fromUtf8(kAppTitle),
                                        ArchiveInfoMessage(dm_, clock_.now()), MsgIcon::Information,
                                        MsgButtons::Ok);
}

void TDataModulePart::ShowEvents()
{
    if (!host_)
        return;
    TFormEvents1 form(dm_.EventsFile(), host_->HostWindow());
    host_->Environment().dialogs->Exec(form);
}

void TDataModulePart::CloseTables() { dm_.CloseTables(); }

} // namespace kalvero
