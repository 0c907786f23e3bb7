#include "kalvero/app/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <stdexcept>

#include "common/archive/Archive.h"
#include "kalvero/app/AboutBox.h"
#include "kalvero/app/DamagedConfigFile.h"
#include "kalvero/app/DamagedValuesFile.h"
#include "kalvero/app/FileEventText.h"
#include "kalvero/app/ReportProgram.h"
#include "kalvero/app/UnknownContent.h"
#include "kalvero/app/UsersDlg.h"
#include "kalvero/comm/Ports.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/devices/DeviceArchive.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/PortRecord.h"
#include "kalvero/model/System.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "platform/datetime/Clock.h"
#include "platform/eventpass/EventPass.h"
#include "platform/fileio/FileProblem.h"

Q_LOGGING_CATEGORY(lcMain, "kalvero.shell.main")

namespace kalvero {

namespace {

constexpr double kOneSecondDays = 1.0 / 86400.0;

QString Utf8(const char* s) { return QString::fromUtf8(s); }

QString Str(int id) { return QString::fromStdString(LoadStrUtf8(id)); }

QString ProblemText(platform::FileProblem problem)
{
    return QString::fromStdString(platform::fileProblemText(problem));
}

// "Nie można otworzyć pliku konfiguracji /x/Vavizoz.cfg: pętla dowiązań symbolicznych."
QString CannotOpenText(const char* whose, const QString& path, platform::FileProblem problem)
{
    return QString::fromUtf8("Nie można otworzyć pliku %1 %2: %3.")
        .arg(QString::fromUtf8(whose), QDir::toNativeSeparators(path), ProblemText(problem));
}

// Both folders exist and are one, however they are spelt (links, "..", a trailing slash).
bool SameFolder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Panel 0 of the status bar: the archive status, drawn one pixel below the panel's top.
class TArchivePanel final : public QWidget {
public:
    TArchivePanel(TMainForm& main, QWidget* parent) : QWidget(parent), main_(main)
    {
        setObjectName(QStringLiteral("StatusBarPanel0"));
        setFixedWidth(80);
        setMinimumHeight(fontMetrics().height() + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const int status = main_.ArchiveStatus();
        int x = 0;
        if (status < -2) {
            style()->standardIcon(QStyle::SP_MessageBoxCritical).paint(&p, QRect(0, 0, 16, 16));
            x = 18;
        }
        p.setPen(palette().windowText().color());
        p.drawText(QRect(x, 1, width() - x, height() - 1), Qt::AlignLeft | Qt::AlignTop, ArchiveStatusText(status));
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { main_.StatusBarDblClick(); }

private:
    TMainForm& main_;
};

} // namespace

QString ArchiveStatusText(int status)
{
    if (status >= 0)
        return QStringLiteral("DB:%1").arg(status);
    if (status == -1)
        return QStringLiteral("DB:---");
    if (status == -2)
        return QStringLiteral("DB:Off");
    return QStringLiteral("DB:Error");
}

TMainForm::TMainForm(TSystem& system, const TShellParts& parts, const TShellEnvironment& env, QWidget* parent)
    : QMainWindow(parent), system_(system), parts_(parts), env_(env)
{
    if (!parts_.data || !parts_.alarms || !parts_.links || !parts_.screens)
        throw std::invalid_argument("the main window needs its data, alarm, link and screen parts");
    if (!env_.clock)
        env_.clock = &platform::systemClock();
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(Utf8(kAppTitle));
    setMinimumSize(400, 200);

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(mdi_);
    BuildActions();

    statusPanel_ = new TArchivePanel(*this, statusBar());
    statusBar()->addWidget(statusPanel_);
    hintPanel_ = new QLabel(statusBar());
    hintPanel_->setObjectName(QStringLiteral("StatusBarPanel1"));
    statusBar()->addWidget(hintPanel_, 1);

    timer1_.setInterval(kTimerMs);
    connect(&timer1_, &QTimer::timeout, this, &TMainForm::EvTimer);

    // Create handler: the active-form-change handler, run mode.
    activeFormChange_ = connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { UpdateMenuItems(); });
    editMode_ = 0;

    // Constructor proper. The time zone of the device conversions is fixed in the date-time
    // helpers; the process environment's TZ is left alone.
    system_.Init();
    scheduler_ = std::make_unique<TScheduler>(system_);
    zadanie_ = std::make_unique<TZadanie>(*scheduler_);

    programFolder_ = ProgramFolderOf(env_);
    const QString iniPath = QDir(programFolder_).filePath(QString::fromUtf8(kSettingsFileName));
    // Only a missing file leaves the defaults without a word; the start says why the file
    // could not be read.
    settingsProblem_ = platform::fileProblem(Native(iniPath));
    if (!platform::blocksFile(settingsProblem_) && !settingsFile_.loadFile(Native(iniPath).c_str()))
        settingsProblem_ = platform::FileProblem::Unreadable;
    if (platform::blocksFile(settingsProblem_))
        qCWarning(lcMain) << "Cannot read" << iniPath << ProblemText(settingsProblem_);
    // NUL or other control bytes: the lines they spoil are lost, the rest still counts.
    settingsNotText_ = !platform::blocksFile(settingsProblem_) && !platform::isIniText(settingsFile_.bytes());
    ReadSettings(settingsFile_, settings_);
    if (settings_.usersKeyInvalid)
        qCWarning(lcMain) << "[Users] Key is not 34 hexadecimal digits; the built-in key is used";
    SetTestModeEnabled(settings_.test != 0);
    // The create handler tested ShowMode before the settings were read; it is honoured here.
    if (settings_.showMode == 1)
        setWindowState(windowState() | Qt::WindowMaximized);
    ShowModeInMenus(false);
    UpdateMenuItems();
}

TMainForm::~TMainForm()
{
    zadanie_.reset();
    disconnect(activeFormChange_);
    ClosePorts();
    parts_.links->FreeDdeServer();
    scheduler_.reset();
    parts_.data->LogEvent(2, "System", LoadStr(40038));
    parts_.data->CloseTables();
}

// --- State ------------------------------------------------------------------------------------

QString TMainForm::HintText() const { return hintPanel_->text(); }

void TMainForm::ShowStatusText(const QString& text)
{
    notice_ = text;
    hintPanel_->setText(text);
}

void TMainForm::ReportProblem(const QString& text)
{
    qCWarning(lcMain).noquote() << text;
    ShowStatusText(!problemsShown_.isEmpty() && notice_ == problemsShown_ ? notice_ + QStringLiteral("; ") + text
                                                                          : text);
    problemsShown_ = notice_;
    const std::string line = platform::utf8ToCp1250(text.toStdString());
    if (eventsOpen_)
        parts_.data->LogEvent(archive::kEventPortUnavailable, "System", line);
    else
        pendingProblems_.push_back(line);
}

void TMainForm::LogEvent(int id, std::string_view user, std::string_view text)
{
    if (parts_.data)
        parts_.data->LogEvent(id, user, text);
}

void TMainForm::SetArchiveStatus(int status)
{
    archiveStatus_ = status;
    statusPanel_->update();
}

TUsersList* TMainForm::Users() const { return usersDlg_ ? &usersDlg_->Users() : nullptr; }

int TMainForm::EffectiveLevel() const
{
    const TUsersList* users = Users();
    return users ? users->EffectiveLevel() : 0;
}

std::string TMainForm::Native(const QString& path) const { return QFile::encodeName(path).toStdString(); }

QString TMainForm::ConfigFile(const char* name) const
{
    return configFolder_ + QLatin1Char('/') + QString::fromLatin1(name);
}

void TMainForm::Message(int stringId, MsgIcon icon)
{
    env_.messages->Show(this, Utf8(kAppTitle), Str(stringId), icon, MsgButtons::Ok);
}

void TMainForm::ErrorMessage(const QString& text)
{
    env_.messages->Show(this, Utf8(kAppTitle), text, MsgIcon::Error, MsgButtons::Ok);
}

bool TMainForm::event(QEvent* e)
{
    // Panel 1 shows the current hint; the status bar's own temporary message would hide
    // panel 0. The pointer leaving a control sends an empty hint: the notice comes back.
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        hintPanel_->setText(tip.isEmpty() ? notice_ : tip);
        return true;
    }
    return QMainWindow::event(e);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e)
{
    // Sent whenever the tool bar itself is shown or hidden, not when the window around it is.
    if (watched == toolBar_ && (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent))
        Action(TCommand::OptionToolBar)->setChecked(e->type() == QEvent::ShowToParent);
    return QMainWindow::eventFilter(watched, e);
}

// --- Start-up and shut-down ------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TMainForm::ReportDamagedUsersFile()
{
    if (!usersDlg_ || !IsDamaged(usersDlg_->LoadResult()))
        return;
    const QString fallback =
        QStringLiteral("Do czasu zapisania kont przez administratora obowiązuje konto ADMIN bez hasła.");
    const platform::FileProblem problem = usersDlg_->Users().LoadProblem();
    QString text;
    if (platform::blocksFile(problem)) {
        // A link loop, a link to nothing or a folder: the same fallback as for a damaged file.
        parts_.data->LogEvent(archive::kEventDamagedFile, "System",
                              platform::utf8ToCp1250(unreadableFileEventText("secure.zzz", problem)));
        text = CannotOpenText("użytkowników", QString::fromStdString(usersDlg_->UsersFilePath()), problem) +
               QLatin1Char(' ') + fallback;
    } else {
        parts_.data->LogEvent(archive::kEventDamagedFile, "System", damagedFileEventText("secure.zzz", {}));
        text = QStringLiteral("Plik użytkowników secure.zzz jest uszkodzony. ") + fallback;
    }
    qCWarning(lcMain) << text;
    env_.messages->Show(this, Utf8(kAppTitle), text, MsgIcon::Warning, MsgButtons::Ok);
}

void TMainForm::ReportUnknownContent(const QString& path)
{
    const TUnknownContent found = FindUnknownContent(system_, StoredPortRecords(), path);
    if (found.message.isEmpty())
        return;
    for (const std::string& event : found.events)
        parts_.data->LogEvent(archive::kEventDamagedFile, "System", event);
    qCWarning(lcMain) << found.message;
    env_.messages->Show(this, Utf8(kAppTitle), found.message, MsgIcon::Warning, MsgButtons::Ok);
}

void TMainForm::ReportSettingsFileProblem()
{
    const bool blocked = platform::blocksFile(settingsProblem_);
    if (!blocked && !settingsNotText_)
        return;
    const QString path = QDir(programFolder_).filePath(QString::fromUtf8(kSettingsFileName));
    QString text;
    std::string event;
    if (blocked) {
        text = CannotOpenText("ustawień", path, settingsProblem_) + QStringLiteral(" Obowiązują ustawienia domyślne.");
        event = unreadableFileEventText(kSettingsFileName, settingsProblem_);
    } else {
        text = QString::fromUtf8("Plik ustawień %1 jest uszkodzony: %2. Obowiązuje to, co dało się z niego "
                                 "odczytać; pozostałe ustawienia mają wartości domyślne.")
                   .arg(QDir::toNativeSeparators(path), QString::fromUtf8(platform::kNotIniTextReason));
        event = damagedFileEventText(kSettingsFileName, {});
    }
    qCWarning(lcMain).noquote() << text;
    parts_.data->LogEvent(archive::kEventDamagedFile, "System", platform::utf8ToCp1250(event));
    env_.messages->Show(this, Utf8(kAppTitle), text, MsgIcon::Warning, MsgButtons::Ok);
}

namespace {

// Counts a stretch the end must not cut into.
class BusyScope {
public:
    explicit BusyScope(int& depth) : depth_(depth) { ++depth_; }
    ~BusyScope() { --depth_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int& depth_;
};

} // namespace

void TMainForm::FormShow()
{
    const BusyScope busy(busy_);
    shown_ = true;
    const std::filesystem::path programPath(Native(programFolder_));
    const std::string noEventLog = parts_.data->OpenEvents(programPath);
    parts_.data->LogEvent(1, "System", LoadStr(40039));
    eventsOpen_ = true;
    for (const std::string& problem : pendingProblems_)
        parts_.data->LogEvent(archive::kEventPortUnavailable, "System", problem);
    pendingProblems_.clear();
    // A program folder the program may not write keeps no event log: said once, here.
    if (!noEventLog.empty())
        ReportProblem(QString::fromStdString(noEventLog));
    ReportSettingsFileProblem();
    ReportDamagedUsersFile();
    startMarker_ = 1;
    parts_.links->CreateDdeServer();
    if (!QDir(programFolder_).mkpath(QStringLiteral("Grafika")))
        qCWarning(lcMain) << "Cannot create the Grafika folder in" << programFolder_;
    // The data folder is known from the start, also without a configuration file: the first
    // save makes it (SaveAll), and nothing is ever written relative to the working folder.
    configFolder_ = programFolder_;
    dataFolder_ = DataFolderIn(configFolder_);
    QString path = programFolder_;
    if (!settings_.appDir.empty()) {
        QString appDir = QString::fromStdString(platform::cp1250ToUtf8(settings_.appDir));
        appDir.replace(QLatin1Char('\\'), QLatin1Char('/'));
        path += QLatin1Char('/') + appDir;
    }
    path += QLatin1Char('/') + QString::fromLatin1(kConfigFileName);
    // An end signal during a start-up message: nothing more is started, so nothing runs that
    // could change the remembered values before they are saved.
    if (endWithoutAsking_)
        return;
    OpenConfig(path);
    if (endWithoutAsking_)
        return;
    timer1_.start();
    Action(TCommand::OptionEditMode)->setEnabled(settings_.edit != 0);
    ApplyRights(Users() ? Users()->DefaultLevel() : 0);
    if (settings_.tcp != 0)
        if (const std::string problem = parts_.links->StartTcpServer(settings_.tcpPort); !problem.empty())
            ReportProblem(QString::fromStdString(problem));
    zadanie_->Start();
}

void TMainForm::EvTimer()
{
    const double t = env_.clock->now();
    if (editMode_)
        return;
    parts_.data->WriteArchive(t);
    parts_.alarms->DispatchEvents(t);
    parts_.links->PollDdeClientLinks(t);
    if (t > nextRepaint_) {
        nextRepaint_ = t + kOneSecondDays;
        statusPanel_->update();
    }
    if (t > nextSave_) {
        nextSave_ = t + 10 * kOneSecondDays;
        if (!configFolder_.isEmpty())
            SaveValuesFile();
    }
}

bool TMainForm::FormCloseQuery()
{
    bool canClose = MayClose(EffectiveLevel());
    if (settings_.exitDlg != 0 &&
        env_.messages->Show(this, Utf8(kAppTitle), Str(40006), MsgIcon::Question, MsgButtons::YesNo) == mrNo)
        canClose = false;
    return canClose;
}

void TMainForm::FormClose()
{
    zadanie_.reset(); // terminates and waits for the thread
    if (!configFolder_.isEmpty())
        SaveValuesFile();
}

void TMainForm::EndWithoutAsking()
{
    const bool first = !endWithoutAsking_;
    endWithoutAsking_ = true;
    SetProgramEnding();
    CloseModalWidgets();
    // Closing here could pull the polling thread and the tree from under the code that opened
    // a box (start-up runs before the main loop does), or from a loop that checks for Esc: the
    // window closes from the event loop, outside any such pass.
    if (first)
        platform::postOutsideEventPass(this, [this] { FinishEnd(); });
}

void TMainForm::FinishEnd()
{
    if (busy_ > 0 || QApplication::activeModalWidget()) {
        CloseModalWidgets();
        QTimer::singleShot(10, this, &TMainForm::FinishEnd);
        return;
    }
    close();
    QCoreApplication::quit();
}

bool TMainForm::ConfigurationModified()
{
    if (configModified_)
        return true;
    return editMode_ && tableWindow_ && parts_.views && parts_.views->TableModified(tableWindow_);
}

bool TMainForm::AskSaveChanges()
{
    // An end signal closes the box unanswered: nothing more starts.
    if (endWithoutAsking_)
        return false;
    if (!ConfigurationModified())
        return true;
    const int answer =
        env_.messages->Show(this, Utf8(kAppTitle), Str(40001), MsgIcon::Question, MsgButtons::YesNoCancel);
    if (endWithoutAsking_)
        return false;
    // A save that failed must not be followed by the close that throws the changes away.
    if (answer == mrYes)
        return SaveAll();
    return answer == mrNo;
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // The end signals end without asking anything.
    if (!endWithoutAsking_ && (!FormCloseQuery() || !AskSaveChanges())) {
        e->ignore();
        return;
    }
    timer1_.stop();
    FormClose();
    e->accept();
    emit Closed();
}

void TMainForm::UpdateMenuItems()
{
    const bool children = !mdi_->subWindowList().isEmpty();
    EnableWhen(TWhen::WithWindows, children);
    editMenu_->setEnabled(editMode_ != 0);
}

void TMainForm::StatusBarDblClick()
{
    if (!editMode_)
        parts_.data->ShowArchiveInfo();
}

// --- Ports and files ---------------------------------------------------------------------------

void TMainForm::ClosePorts()
{
    if (!Ports.Constructed())
        return;
    for (int i = 0; i < TPortArray::size(); ++i) {
        TPort& p = Ports[i];
        p.Lock();
        p.Close();
        p.Unlock();
    }
}

void TMainForm::PortsFromRecords() { kalvero::PortsFromRecords(StoredPortRecords()); }

void TMainForm::PortsToRecords() { kalvero::PortsToRecords(StoredPortRecords()); }

bool TMainForm::SaveConfigFile()
{
    if (!WriteConfigFile(system_, configFolder_))
        return false;
    configLoaded_ = true;
    return true;
}

bool TMainForm::WriteConfigFile(TSystem& tree, const QString& folder)
{
    PortsToRecords();
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(kConfigFileName);
    std::string error;
    if (tree.SaveConfig(Native(path), &error))
        return true;
    ErrorMessage(
        QString::fromUtf8("Nie można zapisać pliku konfiguracji %1: %2").arg(path, QString::fromStdString(error)));
    return false;
}

void TMainForm::SaveValuesFile()
{
    // The values of a configuration that did not load belong to no file: the set-points
    // remembered for the damaged one stay for when it is mended. Without a configuration
    // folder there is no file.
    if (!configLoaded_ || keepValuesFile_ || configFolder_.isEmpty())
        return;
    std::string error;
    if (system_.SaveValues(Native(ConfigFile(kValuesFileName)), &error)) {
        valuesSaveFailed_ = false;
    } else if (!valuesSaveFailed_) {
        // Reported once per run of failures: the timer tries again every 10 s.
        valuesSaveFailed_ = true;
        const QString text = QString::fromUtf8("Nie można zapisać pliku zapamiętanych wartości %1: %2")
                                 .arg(QDir::toNativeSeparators(ConfigFile(kValuesFileName)),
                                      QString::fromStdString(error));
        qCWarning(lcMain).noquote() << text;
        ShowStatusText(text);
    }
}

void TMainForm::FreeWindow(QPointer<QWidget>& window)
{
    if (!window)
        return;
    QWidget* w = window;
    window.clear();
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        delete frame;
    else
        delete w;
}

void TMainForm::ShowMaximised(QWidget* window)
{
    if (!window)
        return;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        frame->showMaximized();
    else
        window->showMaximized();
}

void TMainForm::CreateViewWindows()
{
    if (!parts_.views)
        return;
    trendWindow_ = parts_.views->CreateTrendWindow();
    tableWindow_ = parts_.views->CreateTableWindow();
}

void TMainForm::RebuildViewWindows()
{
    if (!parts_.views)
        return;
    if (tableWindow_)
        parts_.views->RebuildTableWindow(tableWindow_);
    if (trendWindow_)
        parts_.views->RebuildTrendWindow(trendWindow_);
}

// --- Configuration -----------------------------------------------------------------------------

int TMainForm::OpenConfig(const QString& path)
{
    const BusyScope busy(busy_);
    // The tree is replaced below: no polling step may walk it meanwhile.
    zadanie_->Stop();
    // Only a missing file means no configuration: a link loop, a link to nothing or a folder in
    // its place is a configuration that does not load, and is said so.
    if (platform::fileProblem(Native(path)) == platform::FileProblem::Missing) {
        system_.NewProject();
        configLoaded_ = true;
        SetEditMode(0);
        return 0;
    }
    configFolder_ = QFileInfo(path).path();
    dataFolder_ = DataFolderIn(configFolder_);
    PrepareDataFolder();
    scheduler_->RequestRebuild();
    system_.Clear();
    const PortRecords portsBefore = StoredPortRecords();
    platform::FileProblem problem = platform::FileProblem::None;
    const int loaded = system_.LoadConfig(Native(ConfigFile(kConfigFileName)), &problem);
    configLoaded_ = loaded == 0;
    if (!configLoaded_) {
        // Nothing of a damaged file stays, not even while its message is on screen: neither
        // the objects read before the damage nor its port settings.
        system_.NewProject();
        StoredPortRecords() = portsBefore;
    }
    PortsFromRecords();
    if (!configLoaded_)
        ReportConfigNotLoaded(ConfigFile(kConfigFileName), loaded, problem);
    else
        ReportUnknownContent(ConfigFile(kConfigFileName));
    system_.InvalidateAllValues();
    RestoreValues();
    CreateViewWindows();
    alarmWindow_ = parts_.alarms->CreateAlarmWindow();
    ShowMaximised(tableWindow_);
    LoadScreens();
    if (!endWithoutAsking_)
        SetEditMode(0);
    return 1;
}

void TMainForm::ReportConfigNotLoaded(const QString& path, int code, platform::FileProblem problem)
{
    qCWarning(lcMain) << "Configuration" << path << "not loaded, code" << code;
    // A folder without a configuration is a choice to make again, not a damaged file.
    if (problem != platform::FileProblem::Missing)
        parts_.data->LogEvent(archive::kEventDamagedFile, "System",
                              platform::utf8ToCp1250(configNotLoadedEventText(Native(path), code, problem)));
    QString text = Str(40014);
    if (platform::blocksFile(problem))
        text += QStringLiteral("\n\n") + CannotOpenText("konfiguracji", path, problem);
    env_.messages->Show(this, Utf8(kAppTitle), text, MsgIcon::None, MsgButtons::Ok);
}

void TMainForm::RestoreValues()
{
    keepValuesFile_ = false;
    const QString path = ConfigFile(kValuesFileName);
    platform::FileProblem problem = platform::FileProblem::None;
    ValuesRestore restore;
    system_.LoadValues(Native(path), &problem, &restore);
    if (platform::blocksFile(problem)) {
        parts_.data->LogEvent(archive::kEventDamagedFile, "System",
                              platform::utf8ToCp1250(valuesNotReadEventText(Native(path), problem)));
        env_.messages->Show(this, Utf8(kAppTitle),
                            CannotOpenText("zapamiętanych wartości", path, problem) +
                                QStringLiteral(" Wartości zadane nie zostały odtworzone."),
                            MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    // The values of a configuration that did not load are not written, so its file stays as
    // it is, damaged or not.
    if (!restore.damaged || !configLoaded_)
        return;
    std::string why;
    const TValuesSetAside moved = setValuesFileAside(Native(path), env_.clock->now(), restore, why);
    keepValuesFile_ = moved.movedTo.empty();
    const QString text = QString::fromStdString(damagedValuesText(moved));
    qCWarning(lcMain).noquote() << text + QString::fromStdString(why);
    ShowStatusText(text);
    parts_.data->LogEvent(archive::kEventDamagedFile, "System", platform::utf8ToCp1250(damagedValuesEventText(moved)));
    env_.messages->Show(this, Utf8(kAppTitle), text, MsgIcon::Warning, MsgButtons::Ok);
}

void TMainForm::CloseConfig()
{
    const BusyScope busy(busy_);
    zadanie_->Stop();
    ClosePorts();
    scheduler_->RequestRebuild();
    FreeWindow(alarmWindow_);
    FreeWindow(trendWindow_);
    FreeWindow(tableWindow_);
    parts_.screens->FreeCurrentScreenWindow();
    const QList<QMdiSubWindow*> children = mdi_->subWindowList();
    for (qsizetype i = children.size() - 1; i >= 0; --i)
        delete children[i];
    if (parts_.links->HasDdeServer())
        parts_.links->DdeFreeItems();
    parts_.links->CloseDdeClientLinks();
    parts_.links->CloseTcpClients();
    SaveValuesFile();
    keepValuesFile_ = false;
    // What was not saved now is gone: the next configuration starts unchanged.
    configModified_ = false;
    system_.Clear();
    system_.InvalidateAllValues();
    SetArchiveStatus(-1);
    UpdateMenuItems();
}

void TMainForm::PrepareDataFolder()
{
    // An empty folder would put the tables into the working folder.
    if (dataFolder_.isEmpty() || configFolder_.isEmpty()) {
        qCWarning(lcMain) << "No data folder: no table is prepared";
        dataFolderReady_ = false;
        return;
    }
    // A folder that cannot be made, or its Variable table, is told with the reason there.
    dataFolderReady_ = QDir().mkpath(dataFolder_);
    parts_.data->PrepareTables(std::filesystem::path(Native(dataFolder_)));
    // Event-log devices download into folders of their own beside the configuration.
    SetDeviceArchiveRoot(std::filesystem::path(Native(configFolder_)));
}

QString TMainForm::DataFolderIn(const QString& folder)
{
    return folder + QLatin1Char('/') + QString::fromLatin1(kDataFolderName);
}

void TMainForm::AddMissingConfigWindows()
{
    const bool views = parts_.views && (!trendWindow_ || !tableWindow_);
    if (parts_.views && !trendWindow_)
        trendWindow_ = parts_.views->CreateTrendWindow();
    if (parts_.views && !tableWindow_) {
        tableWindow_ = parts_.views->CreateTableWindow();
        ShowMaximised(tableWindow_);
    }
    if (!alarmWindow_)
        alarmWindow_ = parts_.alarms->CreateAlarmWindow();
    if (views)
        RebuildViewWindows();
    UpdateMenuItems();
}

std::optional<std::vector<uint8_t>> TMainForm::ConfigBytes()
{
    try {
        PortRecords ports = StoredPortRecords();
        kalvero::PortsToRecords(ports);
        return EncodeConfig(system_, ports);
    } catch (const std::exception& e) {
        qCWarning(lcMain) << "Configuration not comparable:" << e.what();
        return std::nullopt;
    }
}

void TMainForm::MarkSaved() { configModified_ = false; }

void TMainForm::SetEditMode(int edit)
{
    zadanie_->Stop();
    parts_.alarms->CloseAlarmPopup();
    editMode_ = edit ? 1 : 0;
    const bool editing = editMode_ != 0;
    scheduler_->SetEditMode(editing);
    ShowModeInMenus(editing);
    if (editing) {
        ClosePorts();
        scheduler_->RequestRebuild();
        parts_.links->CloseDdeClientLinks();
        parts_.links->CloseTcpClients();
        if (parts_.links->HasDdeServer())
            parts_.links->DdeStop();
    } else {
        scheduler_->RequestRebuild();
        parts_.links->OpenDdeClientLinks();
        parts_.links->OpenTcpClients();
        if (parts_.links->HasDdeServer())
            parts_.links->DdeStart();
        zadanie_->Start();
    }
    RebuildViewWindows();
    parts_.screens->ShowScreens(*mdi_, editing);
}

void TMainForm::ShowModeInMenus(bool editing)
{
    Action(TCommand::OptionEditMode)->setChecked(editing);
    // Gradient start colour: yellow while editing, the window colour otherwise. A tool bar draws
    // a gradient background only with a border rule of its own (without one it comes out
    // black), and a gradient stop takes no palette role, so the window colour goes in by value.
    const QString window = palette().color(QPalette::Window).name();
    toolBar_->setStyleSheet(editing ? QStringLiteral("QToolBar { border: none; background: qlineargradient(x1:0, "
                                                     "y1:0, x2:1, y2:0, stop:0 #ffff00, stop:1 %1); }")
                                          .arg(window)
                                    : QString());
    editMenu_->setEnabled(editing);
    EnableWhen(TWhen::Editing, editing);
    EnableWhen(TWhen::Running, !editing);
}

void TMainForm::LoadScreens()
{
    const TScreensLoad load =
        parts_.screens->LoadScreens(*mdi_, std::filesystem::path(Native(ConfigFile(kScreensFileName))));
    if (load.Damaged()) {
        const std::string event =
            platform::blocksFile(load.problem)
                ? unreadableFileEventText(kScreensFileName, load.problem)
                : damagedFileEventText(kScreensFileName, "okno " + std::to_string(load.damagedRecord) + " (bajt " +
                                                             std::to_string(load.damagedAt) + ")");
        parts_.data->LogEvent(archive::kEventDamagedFile, "System", platform::utf8ToCp1250(event));
    }
    if (!load.message.empty())
        ErrorMessage(QString::fromStdString(load.message));
    UpdateMenuItems();
}

bool TMainForm::SaveScreens() { return SaveScreensIn(configFolder_); }

bool TMainForm::SaveScreensIn(const QString& folder)
{
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(kScreensFileName);
    std::string error;
    if (parts_.screens->SaveScreens(*mdi_, std::filesystem::path(Native(path)), &error))
        return true;
    ErrorMessage(QString::fromUtf8("Nie można zapisać pliku obrazów synoptycznych %1: %2")
                     .arg(path, QString::fromStdString(error)));
    return false;
}

// --- Commands ------------------------------------------------------------------------------------

void TMainForm::Odczyt1Click()
{
    const auto folder = env_.folders->Choose(this, Str(40002), configFolder_);
    if (!folder)
        return;
    const QString path = *folder + QLatin1Char('/') + QString::fromLatin1(kConfigFileName);
    // The current configuration stays when the chosen one cannot be read at all.
    const platform::FileProblem problem = platform::fileProblem(Native(path));
    if (problem != platform::FileProblem::None) {
        ReportConfigNotLoaded(path, kConfigCannotOpen, problem);
        return;
    }
    if (!AskSaveChanges())
        return;
    timer1_.stop();
    CloseConfig();
    OpenConfig(path);
    RebuildViewWindows();
    timer1_.start();
}

void TMainForm::Nowy1Click()
{
    const auto folder = env_.folders->Choose(this, Str(40003), configFolder_);
    // The chooser starts at the current folder: OK at once would put an empty configuration
    // in place of the running one. Nie here saves and closes nothing.
    if (!folder || !MayReplaceConfigIn(*folder, "Czy zastąpić ją nową?") || !AskSaveChanges())
        return;
    {
        // The new configuration's file goes into the folder before the running one is closed:
        // a folder that cannot take it leaves the running configuration as it was.
        TSystem empty;
        empty.NewProject();
        if (!WriteConfigIn(*folder, empty))
            return;
    }
    CloseConfig();
    system_.NewProject();
    MoveTo(*folder);
    alarmWindow_ = parts_.alarms->CreateAlarmWindow();
    parts_.data->RebuildVariableTable();
    parts_.alarms->RebuildAlarmTable();
    CreateViewWindows();
    EditAddOknoExecute();
    ShowMaximised(tableWindow_);
    RebuildViewWindows();
    // The new screen window is in no file yet.
    configModified_ = true;
}

bool TMainForm::WriteConfigIn(const QString& folder, TSystem& tree)
{
    if (!QDir().mkpath(folder)) {
        ErrorMessage(
            QString::fromUtf8("Nie można utworzyć folderu konfiguracji %1.").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    if (!WriteConfigFile(tree, folder))
        return false;
    const QString data = DataFolderIn(folder);
    if (!QDir().mkpath(data)) {
        ErrorMessage(QString::fromUtf8("Nie można utworzyć katalogu danych %1.").arg(QDir::toNativeSeparators(data)));
        return false;
    }
    return true;
}

void TMainForm::MoveTo(const QString& folder)
{
    configFolder_ = folder;
    dataFolder_ = DataFolderIn(folder);
    keepValuesFile_ = false;
    configLoaded_ = true;
    PrepareDataFolder();
}

bool TMainForm::MayReplaceConfigIn(const QString& folder, const char* question)
{
    if (endWithoutAsking_)
        return false;
    bool holds = false;
    for (const char* name : {kConfigFileName, kScreensFileName, kValuesFileName})
        holds = holds || platform::fileProblem(Native(folder + QLatin1Char('/') + QString::fromLatin1(name))) !=
                             platform::FileProblem::Missing;
    if (!holds)
        return true;
    const QString text = QString::fromUtf8("W folderze %1 jest już konfiguracja. %2")
                             .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)), QString::fromUtf8(question));
    return env_.messages->Show(this, Utf8(kAppTitle), text, MsgIcon::Question, MsgButtons::YesNoDefaultNo) == mrYes &&
           !endWithoutAsking_;
}

void TMainForm::Zapisz1Click()
{
    if (env_.messages->Show(this, Utf8(kAppTitle), Str(40001), MsgIcon::Question, MsgButtons::OkCancel) != mrOk)
        return;
    SaveAll();
}

bool TMainForm::SaveAll()
{
    // What was typed in the table designer goes with the configuration.
    ZapiszTab1Click();
    // The Variable and Alarm tables describe the configuration as saved: when it could not be
    // written they stay as they are, and the configuration counts as unsaved.
    const bool saved = SaveConfigFile();
    if (saved && !dataFolderReady_) {
        // The first save of a configuration the program started without: it gets its data
        // folder and the windows an opened one has, so it archives and raises alarms at once.
        PrepareDataFolder();
        if (alarmWindow_)
            parts_.alarms->AlarmWindowReopenTables(alarmWindow_);
        AddMissingConfigWindows();
    }
    if (saved) {
        parts_.data->RebuildVariableTable();
        parts_.alarms->RebuildAlarmTable();
    }
    if (!SaveScreens() || !saved)
        return false;
    MarkSaved();
    return true;
}

void TMainForm::ZapiszJako1Click()
{
    const auto folder = env_.folders->Choose(this, Str(40034), configFolder_);
    if (!folder)
        return;
    // Onto its own folder it is a plain save; onto another configuration it asks first.
    if (!SameFolder(*folder, configFolder_) && !MayReplaceConfigIn(*folder, "Czy ją zastąpić?"))
        return;
    // Nothing moves until the configuration and its screens are in the chosen folder: one that
    // cannot take them leaves the running configuration, its tables and its archive where they
    // were.
    if (!WriteConfigIn(*folder, system_) || !SaveScreensIn(*folder))
        return;
    const bool hadDataFolder = dataFolderReady_;
    MoveTo(*folder);
    if (alarmWindow_)
        parts_.alarms->AlarmWindowReopenTables(alarmWindow_);
    if (!hadDataFolder)
        AddMissingConfigWindows();
    parts_.data->RebuildVariableTable();
    parts_.alarms->RebuildAlarmTable();
    MarkSaved();
}

void TMainForm::TrybEdycji1Click()
{
    if (settings_.edit == 0)
        return;
    SetEditMode(editMode_ ? 0 : 1);
}

void TMainForm::FileUser1Execute()
{
    if (!usersDlg_)
        return;
    TUsersList& users = usersDlg_->Users();
    const TUser* before = users.LoggedIn();
    env_.dialogs->Exec(*usersDlg_);
    const TUser* after = users.LoggedIn();
    if (after != before) {
        if (after)
            parts_.data->LogEvent(3, after->Name(), LoadStr(40040));
        else
            parts_.data->LogEvent(4, "System", LoadStr(40041));
    }
    ApplyRights(users.EffectiveLevel());
}

void TMainForm::ProgramRaport1Click()
{
    const TProgramLookup found =
        FindProgram(QString::fromLatin1(kReportProgram), {programFolder_, ExecutableFolderOf(env_)});
    // Started from beside the executable, the report program would take that folder for its
    // own: it is told the plant's, whose RAPORT.INI and work table are its.
    const QStringList arguments = {QStringLiteral("--program-folder"), programFolder_};
    if (found.program.isEmpty() || !env_.processes->StartDetached(found.program, arguments, programFolder_))
        ErrorMessage(Str(40015) + QLatin1Char('\n') +
                     QString::fromUtf8("Szukano: %1").arg(found.tried.join(QStringLiteral(", "))));
}

void TMainForm::Edytujobiekty1Click()
{
    if (!parts_.configEditor)
        return;
    // The editor runs in edit mode, where no polling changes the tree: what differs after it
    // is the user's.
    const auto before = ConfigBytes();
    parts_.configEditor->ShowStudio();
    const auto after = ConfigBytes();
    if (!before || !after || *before != *after)
        NoteChange();
}

void TMainForm::Uaktualnij1Click() { RebuildViewWindows(); }

void TMainForm::ZapiszTab1Click()
{
    if (editMode_ && tableWindow_ && parts_.views)
        parts_.views->SaveTable(tableWindow_);
}

void TMainForm::EditAddOknoExecute()
{
    parts_.screens->NewScreenWindow(*mdi_, editMode_ != 0);
    NoteChange();
    UpdateMenuItems();
}

void TMainForm::EditDeleteExecute()
{
    if (!parts_.screens->DeleteScreenWindow(mdi_->currentSubWindow()))
        return;
    NoteChange();
    UpdateMenuItems();
}

} // namespace kalvero
