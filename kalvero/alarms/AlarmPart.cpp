#include "kalvero/alarms/AlarmPart.h"

#include <QFile>
#include <QStringList>

#include "kalvero/alarms/AlarmBox.h"
#include "kalvero/alarms/WAlarms.h"
#include "common/archive/Archive.h"
#include "kalvero/archive/EventDispatch.h"
#include "kalvero/frame/ArchiveLog.h"
#include "kalvero/frame/ShellServices.h"
#include "kalvero/frame/TickMessage.h"
#include "kalvero/strings/Strings.h"

namespace kalvero {

namespace fs = std::filesystem;

namespace {

fs::path Native(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

} // namespace

TAlarmWindowPart::TAlarmWindowPart(const platform::Clock& clock, TTickMessage& tickMessage)
    : clock_(clock), tickMessage_(tickMessage)
{
}

TAlarmWindowPart::~TAlarmWindowPart() { delete alarms_.data(); }

TWAlarms* TAlarmWindowPart::AlarmWindow() const { return alarms_; }

TWAlarms* TAlarmWindowPart::WindowWithTables() const
{
    return alarms_ && !alarms_->Tables().DataFolder().empty() ? alarms_.data() : nullptr;
}

void TAlarmWindowPart::RebuildAlarmTable()
{
    if (!host_ || !WindowWithTables())
        return;
    if (!alarms_->RebuildAlarmTable(host_->System())) {
        qCWarning(lcArchive) << "Alarm table not written:" << alarms_->Tables().error().c_str();
        host_->Environment().messages->Show(host_->HostWindow(), QString::fromUtf8(kAppTitle),
                                            QString::fromStdString(LoadStrUtf8(kMsgAlarmTableBusy)),
                                            MsgIcon::Warning, MsgButtons::Ok);
    }
}

void TAlarmWindowPart::DispatchEvents(double now)
{
    // Events wait for a window with tables: the changed flags stay set until then.
    if (!host_ || !WindowWithTables())
        return;
    try {
        alarms_->PollTables();
        kalvero::DispatchEvents(host_->System(), now, alarms_.data());
    } catch (const std::exception& e) {
        tickMessage_.Show(QString::fromLocal8Bit(e.what()));
    }
}

TAlarmBox& TAlarmWindowPart::AlarmBox()
{
    if (!popup_)
        popup_ = std::make_unique<TAlarmBox>();
    return *popup_;
}

QWidget* TAlarmWindowPart::CreateAlarmWindow()
{
    // Before a configuration has its data folder the window is empty and writes nothing.
    if (!host_)
        return nullptr;
    TWAlarms::Services services;
    services.alarmBox = [this] { return &AlarmBox(); };
    services.reportError = [this](const QString& text) { tickMessage_.Show(text); };
    services.tablesSetAside = [this](const std::vector<TArchiveWriter::SetAside>& moved) { TablesSetAside(moved); };
    // The Alarm table holds what the configuration gives it: a damaged or incomplete one is
    // built again from the loaded configuration.
    services.alarmRows = [this] { return host_ ? BuildAlarmRows(host_->System()) : std::vector<TAlarmRow>(); };
    // The window is freed by the main window when the configuration closes.
    const QString dataFolder = host_->DataFolderReady() ? host_->DataFolder() : QString();
    alarms_ = new TWAlarms(clock_, Native(dataFolder), &host_->SettingsFile(), Native(host_->ProgramFolder()),
                           std::move(services));
    return alarms_;
}

void TAlarmWindowPart::TablesSetAside(const std::vector<TArchiveWriter::SetAside>& moved)
{
    QStringList lines;
    for (const TArchiveWriter::SetAside& m : moved) {
        const QString text = QString::fromStdString(setAsideText(m, "alarmy nie są w niej zapisywane"));
        // An empty file only removed: the log and the event log.
        if (setAsideWantsBox(m))
            lines << text;
        else
            qCWarning(lcArchive).noquote() << text;
        if (host_)
            host_->LogEvent(archive::kEventDamagedFile, "System", setAsideEventText(m));
    }
    if (lines.isEmpty())
        return;
    if (host_)
        host_->ShowStatusText(lines.last());
    tickMessage_.Show(lines.join(QLatin1Char('\n')));
}

void TAlarmWindowPart::ShowAlarmWindow()
{
    // The window belongs to the open configuration: the main window made it and frees it.
    if (!alarms_)
        return;
    alarms_->showNormal();
    alarms_->raise();
    alarms_->activateWindow();
}

void TAlarmWindowPart::AlarmWindowReopenTables(QWidget* alarmWindow)
{
    if (auto* w = qobject_cast<TWAlarms*>(alarmWindow); w && host_)
        w->OpenTables(Native(host_->DataFolder()));
}

void TAlarmWindowPart::CloseAlarmPopup()
{
    if (popup_)
        popup_->Dismiss();
}

} // namespace kalvero
