/*
 * Implements the data-module, archive and alarm parts on top of dm_, which holds the event log,
 * the Variable table and the archive writer. The alarm window is made on demand and tested before
 * each use, so calls that need it return early when it is absent. The alarm pop-up is made on
 * first use. Errors from the timer work are logged at once and shown in a message box posted to
 * the event loop, with at most one box waiting at a time.
 */
#include "kalvero/shell/alarms/ArchiveParts.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTimer>

#include "kalvero/archive/EventDispatch.h"
#include "kalvero/shell/MainForm.h"
#include "kalvero/shell/alarms/AlarmBox.h"
#include "kalvero/shell/alarms/WAlarms.h"
#include "kalvero/shell/events/FormEvents.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "platform/datetime/Clock.h"

Q_LOGGING_CATEGORY(lcArchiveParts, "kalvero.archive")

namespace kalvero {

namespace fs = std::filesystem;

namespace {

// Converts through the encoding Qt uses for file names, so folder names with non-ASCII characters
// reach std::filesystem as the platform expects them.
fs::path Native(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

} // namespace

TArchiveParts::TArchiveParts(const platform::Clock& clock) : clock_(clock), dm_(clock) {}

TWAlarms* TArchiveParts::AlarmWindow() const { return alarms_; }

TArchiveParts::~TArchiveParts()
{
    // The main window may already have freed the window; data() then yields null, and deleting
    // null does nothing.
    delete alarms_.data();
    dm_.CloseTables();
}

void TArchiveParts::OpenEvents(const fs::path& programFolder) { dm_.OpenEvents(programFolder); }

void TArchiveParts::LogEvent(int id, std::string_view user, std::string_view description)
{
    dm_.LogEvent(id, user, description);
}

void TArchiveParts::PrepareTables(const fs::path& dataFolder)
{
    if (!dm_.PrepareDataFolder(dataFolder))
        qCWarning(lcArchiveParts) << "data folder not prepared:" << dataFolder.c_str();
}

// Yields an empty path when no main window is attached.
fs::path TArchiveParts::ConfigFolder() const { return main_ ? Native(main_->ConfigFolder()) : fs::path(); }

void TArchiveParts::RebuildVariableTable()
{
    if (!main_)
        return;
    const TRebuildResult r = dm_.RebuildVariableTable(main_->System(), ConfigFolder());
    // Devices whose names cannot serve as folders are only logged. A nonzero messageId marks a
    // failed write and selects the text shown to the user.
    for (const std::string& name : r.refusedDevices)
        qCWarning(lcArchiveParts) << "device name not usable as a folder:"
                                  << QString::fromStdString(platform::cp1250ToUtf8(name));
    if (r.messageId != 0) {
        qCWarning(lcArchiveParts) << "Variable table not written:" << r.error.c_str();
        main_->Environment().messages->Show(main_, QString::fromUtf8(kAppTitle),
                                            QString::fromStdString(LoadStrUtf8(r.messageId)), MsgIcon::Warning,
                                            MsgButtons::Ok);
    }
}

void TArchiveParts::RebuildAlarmTable()
{
    if (!main_ || !alarms_)
        return;
    if (!alarms_->RebuildAlarmTable(main_->System())) {
        qCWarning(lcArchiveParts) << "Alarm table not written:" << alarms_->Tables().error().c_str();
        main_->Environment().messages->Show(main_, QString::fromUtf8(kAppTitle),
                                            QString::fromStdString(LoadStrUtf8(kMsgAlarmTableBusy)),
                                            MsgIcon::Warning, MsgButtons::Ok);
    }
}

void TArchiveParts::ShowLater(const QString& text)
{
    qCWarning(lcArchiveParts) << text;
    // The warning is logged every time, but only one box is queued: texts that arrive before the
    // queued box is shown are logged but never displayed.
    if (!main_ || messagePending_)
        return;
    messagePending_ = true;
    // The zero-delay timer keeps the modal box out of the tick that reported the error. Because
    // main_ is the context object, the callback does not run if the main window is destroyed
    // first.
    QTimer::singleShot(0, main_, [this, text] {
        messagePending_ = false;
        if (main_)
            main_->Environment().messages->Show(main_, QString::fromUtf8(kAppTitle), text, MsgIcon::Error,
                                                MsgButtons::Ok);
    });
}

void TArchiveParts::WriteArchive(double now)
{
    if (!main_)
        return;
    TArchiveWriter& writer = dm_.Archive();
    // A pending start marker reaches the writer once and is then cleared in the main window, so
    // the next tick does not mark again.
    if (main_->StartMarker()) {
        writer.SetStartMarker();
        main_->SetStartMarker(0);
    }
    const std::string error = writer.WriteArchive(main_->System(), now);
    if (!error.empty())
        ShowLater(QString::fromStdString(error));
    // The status is copied only when it changes, not on every tick.
    if (writer.Status() != main_->ArchiveStatus())
        main_->SetArchiveStatus(writer.Status());
}

void TArchiveParts::DispatchEvents(double now)
{
    if (!main_ || !alarms_)
        return;
    // Catching here turns a failure in one tick into a queued message instead of letting the
    // exception leave the timer handler.
    try {
        kalvero::DispatchEvents(main_->System(), now, alarms_.data());
    } catch (const std::exception& e) {
        ShowLater(QString::fromLocal8Bit(e.what()));
    }
}

void TArchiveParts::ShowArchiveInfo()
{
    if (!main_)
        return;
    main_->Environment().messages->Show(main_, QString::fromUtf8(kAppTitle), ArchiveInfoMessage(dm_, clock_.now()),
                                        MsgIcon::Information, MsgButtons::Ok);
}

void TArchiveParts::ShowEvents()
{
    if (!main_)
        return;
    TFormEvents1 form(dm_.EventsFile(), main_);
    main_->Environment().dialogs->Exec(form);
}

void TArchiveParts::CloseTables() { dm_.CloseTables(); }

TAlarmBox& TArchiveParts::AlarmBox()
{
    if (!popup_)
        popup_ = std::make_unique<TAlarmBox>();
    return *popup_;
}

QWidget* TArchiveParts::CreateAlarmWindow()
{
    if (!main_)
        return nullptr;
    TWAlarms::Services services;
    // The pop-up is made only when the window first asks for it.
    services.alarmBox = [this] { return &AlarmBox(); };
    services.reportError = [this](const QString& text) { ShowLater(text); };
    // The window is freed by the main window when the configuration closes.
    alarms_ = new TWAlarms(clock_, Native(main_->DataFolder()), &main_->SettingsFile(),
                           Native(main_->ProgramFolder()), std::move(services));
    return alarms_;
}

void TArchiveParts::ShowAlarmWindow()
{
    // Without a main window no alarm window can be made and alarms_ stays null, hence the second
    // test.
    if (!alarms_)
        CreateAlarmWindow();
    if (!alarms_)
        return;
    alarms_->showNormal();
    alarms_->raise();
    alarms_->activateWindow();
}

void TArchiveParts::AlarmWindowReopenTables(QWidget* alarmWindow)
{
    // A widget that is not an alarm window, or a missing main window, makes this call do nothing.
    if (auto* w = qobject_cast<TWAlarms*>(alarmWindow); w && main_)
        w->OpenTables(Native(main_->DataFolder()));
}

void TArchiveParts::CloseAlarmPopup()
{
    if (popup_)
        popup_->close();
}

} // namespace kalvero
