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

fs::path Native(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

} // namespace

TDataModulePart::TDataModulePart(const platform::Clock& clock, TTickMessage& tickMessage)
    : clock_(clock), tickMessage_(tickMessage), dm_(clock)
{
}

TDataModulePart::~TDataModulePart() { dm_.CloseTables(); }

void TDataModulePart::OpenEvents(const fs::path& programFolder) { dm_.OpenEvents(programFolder); }

void TDataModulePart::LogEvent(int id, std::string_view user, std::string_view description)
{
    dm_.LogEvent(id, user, description);
}

void TDataModulePart::PrepareTables(const fs::path& dataFolder)
{
    if (!dm_.PrepareDataFolder(dataFolder))
        qCWarning(lcArchive) << "data folder not prepared:" << dataFolder.c_str();
}

void TDataModulePart::RebuildVariableTable()
{
    if (!host_)
        return;
    const TRebuildResult r = dm_.RebuildVariableTable(host_->System(), Native(host_->ConfigFolder()));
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
    if (host_->StartMarker()) {
        writer.SetStartMarker();
        host_->SetStartMarker(0);
    }
    const std::string error = writer.WriteArchive(host_->System(), now);
    if (!error.empty())
        tickMessage_.Show(QString::fromStdString(error));
    // A month's table moved aside is no outage: no box, but the status bar and the log say so.
    // A damaged event log is told in a box as a damaged users file is, and in the new log's
    // first row.
    dm_.PollEvents();
    std::vector<TArchiveWriter::SetAside> moved = dm_.TakeEventsSetAside();
    const size_t eventLogs = moved.size();
    for (TArchiveWriter::SetAside& m : writer.TakeSetAside())
        moved.push_back(std::move(m));
    for (size_t i = 0; i < moved.size(); ++i) {
        // File names are ours ("D2026-12.damaged-....DB"): plain ASCII in any code page.
        const std::string original = moved[i].original.filename().string();
        const std::string movedTo = moved[i].movedTo.filename().string();
        QString text;
        if (movedTo.empty()) {
            text = QStringLiteral("Uszkodzona tabela %1 nie może być przeniesiona; zdarzenia nie są zapisywane")
                       .arg(QString::fromStdString(original));
        } else {
            text = QStringLiteral("Uszkodzona tabela %1 przeniesiona do %2")
                       .arg(QString::fromStdString(original), QString::fromStdString(movedTo));
            if (i >= eventLogs)
                dm_.LogEvent(archive::kEventDamagedFile, "System", "Uszkodzona tabela: " + movedTo);
        }
        qCWarning(lcArchive) << text;
        host_->ShowStatusText(text);
        if (i < eventLogs)
            tickMessage_.Show(text);
    }
    if (writer.Status() != host_->ArchiveStatus())
        host_->SetArchiveStatus(writer.Status());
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
