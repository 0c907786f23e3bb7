/*
 * Builds and runs the main window: its menus, tool bar and two-panel status bar, the MDI area that
 * holds the screen, table, trend and alarm windows, and the timer that drives archiving, events
 * and DDE polling in run mode. The constructor reads the settings file and initialises the system,
 * the scheduler and the TZadanie object; the first show opens the configuration in the program
 * folder or its appDir subfolder. Opening, closing and switching between edit and run mode each
 * stop TZadanie first, because they replace or rebuild the tree and the ports it walks. In run
 * mode values are saved every ten seconds, and again on close.
 */
#include "kalvero/shell/MainForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>

#include "kalvero/comm/Ports.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/PortRecord.h"
#include "kalvero/model/System.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/ScreenStream.h"
#include "kalvero/shell/AboutBox.h"
#include "kalvero/shell/ShellParts.h"
#include "kalvero/shell/UsersDlg.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "platform/binio/ByteStream.h"
#include "platform/datetime/Clock.h"
#include "platform/fileio/AtomicFile.h"

Q_LOGGING_CATEGORY(lcMain, "kalvero.shell.main")

namespace kalvero {

namespace {

// One second as a fraction of a day: the clock's now() counts in days, so 10 * kOneSecondDays is
// ten seconds.
constexpr double kOneSecondDays = 1.0 / 86400.0;

QString Utf8(const char* s) { return QString::fromUtf8(s); }

// A string-table entry by its id, read as UTF-8.
QString Str(int id) { return QString::fromStdString(LoadStrUtf8(id)); }

// Panel 0 of the status bar: the archive status, drawn one pixel below the panel's top.
class TArchivePanel final : public QWidget {
public:
    TArchivePanel(TMainForm& main, QWidget* parent) : QWidget(parent), main_(main)
    {
        setObjectName(QStringLiteral("StatusBarPanel0"));
        // The width is fixed at 80; the height is one line of text plus two pixels for the
        // one-pixel drop.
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
        // A status below -2 is an error: a critical icon at the left moves the text 18 pixels to
        // the right.
        if (status < -2) {
            style()->standardIcon(QStyle::SP_MessageBoxCritical).paint(&p, QRect(0, 0, 16, 16));
            x = 18;
        }
        p.setPen(palette().windowText().color());
        // The text starts at y 1: that is the one-pixel drop.
        p.drawText(QRect(x, 1, width() - x, height() - 1), Qt::AlignLeft | Qt::AlignTop, ArchiveStatusText(status));
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { main_.StatusBarDblClick(); }

private:
    TMainForm& main_;
};

} // namespace

QString ArchiveStatusText(int status)
{
    // 5 gives "DB:5", -1 gives "DB:---", -2 gives "DB:Off", and any value below -2, such as -3,
    // gives "DB:Error".
    if (status >= 0)
        return QStringLiteral("DB:%1").arg(status);
    if (status == -1)
        return QStringLiteral("DB:---");
    if (status == -2)
        return QStringLiteral("DB:Off");
    return QStringLiteral("DB:Error");
}

TMainForm::TMainForm(TSystem& system, TShellParts& parts, const TShellEnvironment& env, QWidget* parent)
    : QMainWindow(parent), system_(system), parts_(parts), env_(env)
{
    // Without an injected clock, the system clock is used.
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
    // Panel 0 keeps its fixed width; the hint panel takes the rest with stretch 1.
    statusBar()->addWidget(statusPanel_);
    hintPanel_ = new QLabel(statusBar());
    hintPanel_->setObjectName(QStringLiteral("StatusBarPanel1"));
    statusBar()->addWidget(hintPanel_, 1);

    // Only FormShow starts the timer, after the configuration is open.
    timer1_.setInterval(kTimerMs);
    connect(&timer1_, &QTimer::timeout, this, &TMainForm::EvTimer);

    // Create handler: the active-form-change handler, run mode.
    activeFormChange_ = connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { UpdateMenuItems(); });
    editMode_ = 0;

    // Constructor proper. The time zone of the device conversions is fixed in the date-time
    // helpers; the process environment's TZ is left alone.
    system_.Init();
    // The scheduler is built on the initialised system and TZadanie on the scheduler; the
    // destructor resets them in the opposite order.
    scheduler_ = std::make_unique<TScheduler>(system_);
    zadanie_ = std::make_unique<TZadanie>(*scheduler_);

    programFolder_ = ProgramFolderOf(env_);
    const QString iniPath = QDir(programFolder_).filePath(QString::fromUtf8(kSettingsFileName));
    // A missing or unreadable settings file only logs a warning, and ReadSettings still runs.
    if (!settingsFile_.loadFile(Native(iniPath).c_str()))
        qCWarning(lcMain) << "Cannot read" << iniPath;
    ReadSettings(settingsFile_, settings_);
    if (settings_.usersKeyInvalid)
        qCWarning(lcMain) << "[Users] Key is not 34 hexadecimal digits; the built-in key is used";
    SetTestModeEnabled(settings_.test != 0);
    // The create handler tested ShowMode before the settings were read; it is honoured here.
    if (settings_.showMode == 1)
        setWindowState(windowState() | Qt::WindowMaximized);
    // The menus show run mode until a configuration sets the mode.
    ShowModeInMenus(false);
    UpdateMenuItems();
}

TMainForm::~TMainForm()
{
    // TZadanie goes first, so nothing polls while the ports are closed and the DDE server freed;
    // the shut-down event is logged before the tables close.
    zadanie_.reset();
    disconnect(activeFormChange_);
    ClosePorts();
    parts_.FreeDdeServer();
    scheduler_.reset();
    parts_.LogEvent(2, "System", LoadStr(40038));
    parts_.CloseTables();
}

QAction* TMainForm::AddAction(const char* name, const char* caption, QMenu* menu)
{
    auto* a = new QAction(Utf8(caption), this);
    a->setObjectName(QString::fromLatin1(name));
    QString tip = Utf8(caption);
    // The caption without its '&' markers becomes the status tip, which event() shows in panel 1:
    // "W&yjście" gives "Wyjście".
    tip.remove(QLatin1Char('&'));
    a->setStatusTip(tip);
    if (menu)
        menu->addAction(a);
    return a;
}

// Finds an action by object name; a name that BuildActions did not create gives null.
QAction* TMainForm::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

void TMainForm::BuildActions()
{
    QMenu* plik = menuBar()->addMenu(Utf8("&Plik"));
    plik->setObjectName(QStringLiteral("Plik1"));
    QAction* fileNew = AddAction("FileNew1", "Nowy...", plik);
    QAction* fileOpen = AddAction("FileOpen1", "Otwórz...", plik);
    QAction* fileSave = AddAction("FileSave1", "Zapisz", plik);
    QAction* fileSaveAs = AddAction("FileSaveAs1", "Zapisz jako...", plik);
    plik->addSeparator();
    QAction* fileUser = AddAction("FileUser1", "Logowanie..", plik);
    plik->addSeparator();
    QAction* fileExit = AddAction("FileExit1", "W&yjście", plik);

    editMenu_ = menuBar()->addMenu(Utf8("&Edycja"));
    editMenu_->setObjectName(QStringLiteral("Edycja1"));
    QAction* editSaveTab = AddAction("EditSaveTab", "Zapisz Tabelę", editMenu_);
    QAction* editStudio = AddAction("EditStudio", "Edytuj obiekty...", editMenu_);
    QAction* editUpdate = AddAction("EditUpdate", "Uaktualnij", editMenu_);
    editMenu_->addSeparator();
    QAction* editAddOkno = AddAction("EditAddOkno", "Nowe Okno", editMenu_);
    QAction* editDelete = AddAction("EditDelete", "Kasuj Okno", editMenu_);
    editMenu_->addSeparator();
    QMenu* ustawienia = editMenu_->addMenu(Utf8("Ustawienia"));
    QAction* editWeb = AddAction("EditWeb", "Serwer www", ustawienia);

    QMenu* opcje = menuBar()->addMenu(Utf8("&Opcje"));
    opcje->setObjectName(QStringLiteral("Opcje1"));
    QAction* optionProg = AddAction("OptionProg", "Programowanie...", opcje);
    QAction* optionPort = AddAction("OptionPort", "Ustawienia portu...", opcje);
    opcje->addSeparator();
    QAction* optionAlarm = AddAction("OptionAlarm", "Alarmy", opcje);
    QAction* optionTabela = AddAction("OptionTabela", "Tabela", opcje);
    QAction* optionChart = AddAction("OptionChart", "Wykresy", opcje);
    QAction* optionObraz = AddAction("OptionObraz", "Obrazy synoptyczne", opcje);
    QAction* optionHarm = AddAction("OptionHarm", "Harmoniczne...", opcje);
    QAction* optionExt = AddAction("OptionExt", "Ekstrema...", opcje);
    QAction* optionEvent = AddAction("OptionEvent", "Zdarzenia", opcje);
    opcje->addSeparator();
    QAction* optionRaport = AddAction("OptionRaport", "Program Raport", opcje);
    QAction* optionTryb = AddAction("OptionTryb", "Tryb Edycji", opcje);
    optionTryb->setCheckable(true);
    QAction* optionToolBar = AddAction("OptionToolBar", "Pasek", opcje);
    optionToolBar->setCheckable(true);
    optionToolBar->setChecked(true);
    // Harmonics and extremes are hidden, on the tool bar as well, but their handlers stay
    // connected.
    optionHarm->setVisible(false);
    optionExt->setVisible(false);

    QMenu* okno = menuBar()->addMenu(Utf8("Ok&no"));
    okno->setObjectName(QStringLiteral("Window1"));
    QAction* cascade = AddAction("WindowCascade1", "&Kaskada", okno);
    QAction* tile = AddAction("WindowTile1", "Sąsiadująco", okno);

    QMenu* pomoc = menuBar()->addMenu(Utf8("Po&moc"));
    pomoc->setObjectName(QStringLiteral("Pomoc1"));
    QAction* helpContents = AddAction("HelpContents1", "&Pomoc", pomoc);
    QAction* helpAbout = AddAction("HelpAbout", "O programie", pomoc);

    toolBar_ = addToolBar(Utf8("Pasek"));
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar_->setIconSize(QSize(24, 24));
    optionTabela->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    optionChart->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    optionObraz->setIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
    optionAlarm->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    optionHarm->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    optionExt->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    fileExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    toolBar_->addAction(optionTabela);
    toolBar_->addAction(optionChart);
    toolBar_->addAction(optionObraz);
    toolBar_->addSeparator();
    toolBar_->addAction(optionAlarm);
    toolBar_->addAction(optionHarm);
    toolBar_->addAction(optionExt);
    toolBar_->addSeparator();
    toolBar_->addAction(fileExit);

    connect(fileNew, &QAction::triggered, this, &TMainForm::Nowy1Click);
    connect(fileOpen, &QAction::triggered, this, &TMainForm::Odczyt1Click);
    connect(fileSave, &QAction::triggered, this, &TMainForm::Zapisz1Click);
    connect(fileSaveAs, &QAction::triggered, this, &TMainForm::ZapiszJako1Click);
    connect(fileUser, &QAction::triggered, this, &TMainForm::FileUser1Execute);
    connect(fileExit, &QAction::triggered, this, &QWidget::close);
    connect(editSaveTab, &QAction::triggered, this, &TMainForm::ZapiszTab1Click);
    connect(editStudio, &QAction::triggered, this, &TMainForm::Edytujobiekty1Click);
    connect(editUpdate, &QAction::triggered, this, &TMainForm::Uaktualnij1Click);
    connect(editAddOkno, &QAction::triggered, this, &TMainForm::EditAddOknoExecute);
    connect(editDelete, &QAction::triggered, this, &TMainForm::EditDeleteExecute);
    connect(editWeb, &QAction::triggered, this, [this] { parts_.ShowWebSettings(); });
    connect(optionProg, &QAction::triggered, this, [this] { parts_.ShowProgramDialog(system_.FirstChild(0)); });
    connect(optionPort, &QAction::triggered, this, [this] { parts_.ShowPortDialog(); });
    connect(optionAlarm, &QAction::triggered, this, [this] { parts_.ShowAlarmWindow(); });
    connect(optionTabela, &QAction::triggered, this, [this] { BringToFront(tableWindow_); });
    connect(optionChart, &QAction::triggered, this, [this] { BringToFront(trendWindow_); });
    connect(optionObraz, &QAction::triggered, this, [this] { BringToFront(Okno); });
    connect(optionHarm, &QAction::triggered, this, [this] { parts_.ShowHarmonics(system_.FirstChild(0)); });
    connect(optionExt, &QAction::triggered, this, [this] { parts_.ShowArchiveInfo(); });
    connect(optionEvent, &QAction::triggered, this, [this] { parts_.ShowEvents(); });
    connect(optionRaport, &QAction::triggered, this, &TMainForm::ProgramRaport1Click);
    connect(optionTryb, &QAction::triggered, this, [this, optionTryb] {
        // The check mark follows the mode, not the click.
        optionTryb->setChecked(editMode_ != 0);
        TrybEdycji1Click();
    });
    // Checking and unchecking "Pasek" shows and hides the tool bar.
    connect(optionToolBar, &QAction::toggled, toolBar_, &QToolBar::setVisible);
    connect(cascade, &QAction::triggered, mdi_, &QMdiArea::cascadeSubWindows);
    connect(tile, &QAction::triggered, mdi_, &QMdiArea::tileSubWindows);
    connect(helpContents, &QAction::triggered, this, [this] { parts_.ShowHelp(); });
    connect(helpAbout, &QAction::triggered, this, [this] {
        // With no about box, nothing is shown.
        if (aboutBox_)
            env_.dialogs->Exec(*aboutBox_);
    });
}

// --- State ------------------------------------------------------------------------------------

QString TMainForm::HintText() const { return hintPanel_->text(); }

void TMainForm::SetArchiveStatus(int status)
{
    archiveStatus_ = status;
    // The panel is repainted at once; the timer also repaints it once a second.
    statusPanel_->update();
}

// Without the users dialog there is no users list, and EffectiveLevel is then 0.
TUsersList* TMainForm::Users() const { return usersDlg_ ? &usersDlg_->Users() : nullptr; }

int TMainForm::EffectiveLevel() const
{
    const TUsersList* users = Users();
    return users ? users->EffectiveLevel() : 0;
}

// Turns a path into the local file name encoding for the std::string file calls.
std::string TMainForm::Native(const QString& path) const { return QFile::encodeName(path).toStdString(); }

QString TMainForm::ConfigFile(const char* name) const
{
    // configFolder_ must be set first: with it empty the result is "/name" at the root, which is
    // why the timer checks for an empty folder.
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
    // panel 0.
    if (e->type() == QEvent::StatusTip) {
        // Returning true keeps QMainWindow from handing the tip to the status bar.
        hintPanel_->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

// --- Start-up and shut-down ------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Only the first show runs FormShow; later shows, for example after a restore, do nothing
    // more.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    shown_ = true;
    const std::filesystem::path programPath(Native(programFolder_));
    parts_.OpenEvents(programPath);
    parts_.LogEvent(1, "System", LoadStr(40039));
    startMarker_ = 1;
    parts_.CreateDdeServer();
    // A failure only logs, and start-up goes on.
    if (!QDir(programFolder_).mkpath(QStringLiteral("Grafika")))
        qCWarning(lcMain) << "Cannot create the Grafika folder in" << programFolder_;
    configFolder_ = programFolder_;
    QString path = programFolder_;
    // appDir is stored in CP1250 with backslashes: "Proj\A" gives "<program folder>/Proj/A/"
    // followed by the configuration file name.
    if (!settings_.appDir.empty()) {
        QString appDir = QString::fromStdString(platform::cp1250ToUtf8(settings_.appDir));
        appDir.replace(QLatin1Char('\\'), QLatin1Char('/'));
        path += QLatin1Char('/') + appDir;
    }
    path += QLatin1Char('/') + QString::fromLatin1(kConfigFileName);
    // With no such file, OpenConfig starts an empty project in run mode.
    OpenConfig(path);
    timer1_.start();
    Action("OptionTryb")->setEnabled(settings_.edit != 0);
    // The rights of the users list's default level, or of level 0 when there is no users list.
    ApplyRights(Users() ? Users()->DefaultLevel() : 0);
    if (settings_.tcp != 0)
        parts_.StartTcpServer(settings_.tcpPort);
    zadanie_->Start();
}

void TMainForm::EvTimer()
{
    const double t = env_.clock->now();
    // The time is read first, but nothing runs in edit mode.
    if (editMode_)
        return;
    parts_.WriteArchive(t);
    parts_.DispatchEvents(t);
    parts_.PollDdeClientLinks(t);
    // The next times are counted from now, so a late tick gives no burst of catch-up repaints or
    // saves.
    if (t > nextRepaint_) {
        nextRepaint_ = t + kOneSecondDays;
        statusPanel_->update();
    }
    if (t > nextSave_) {
        nextSave_ = t + 10 * kOneSecondDays;
        // No values file is written before a configuration folder is known.
        if (!configFolder_.isEmpty())
            SaveValuesFile();
    }
}

bool TMainForm::FormCloseQuery()
{
    // A level that may not close refuses; the ExitDlg question is still asked then, and its answer
    // can only turn a yes into a no.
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

void TMainForm::closeEvent(QCloseEvent* e)
{
    // A refused close keeps the window and its timer running.
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    // The timer stops first, so no tick archives or saves while shutting down.
    timer1_.stop();
    FormClose();
    e->accept();
}

void TMainForm::UpdateMenuItems()
{
    // Cascade and tile are enabled only while the MDI area has children.
    const bool children = !mdi_->subWindowList().isEmpty();
    Action("WindowCascade1")->setEnabled(children);
    Action("WindowTile1")->setEnabled(children);
    editMenu_->setEnabled(editMode_ != 0);
}

void TMainForm::StatusBarDblClick()
{
    // Archive info is shown only in run mode.
    if (!editMode_)
        parts_.ShowArchiveInfo();
}

// --- Ports and files ---------------------------------------------------------------------------

void TMainForm::ClosePorts()
{
    // Nothing to do before the port array is constructed.
    if (!Ports.Constructed())
        return;
    for (int i = 0; i < TPortArray::size(); ++i) {
        TPort& p = Ports[i];
        // Each port is closed under its own lock.
        p.Lock();
        p.Close();
        p.Unlock();
    }
}

void TMainForm::PortsFromRecords()
{
    if (!Ports.Constructed())
        return;
    const PortRecords& records = StoredPortRecords();
    for (int i = 0; i < TPortArray::size(); ++i) {
        TPortLock lock(Ports[i]);
        // The records are indexed in step with the ports, so PortRecords must hold at least
        // TPortArray::size() entries.
        Ports[i].StoreSettings(records[static_cast<size_t>(i)]);
    }
}

void TMainForm::PortsToRecords()
{
    if (!Ports.Constructed())
        return;
    PortRecords& records = StoredPortRecords();
    for (int i = 0; i < TPortArray::size(); ++i) {
        TPortLock lock(Ports[i]);
        records[static_cast<size_t>(i)] = Ports[i].StoredSettings();
    }
}

void TMainForm::SaveConfigFile()
{
    // The ports' settings are copied into the stored records before the configuration is saved.
    PortsToRecords();
    std::string error;
    // A failure shows the error text in a message box.
    if (!system_.SaveConfig(Native(ConfigFile(kConfigFileName)), &error))
        ErrorMessage(QString::fromStdString(error));
}

void TMainForm::SaveValuesFile()
{
    std::string error;
    if (system_.SaveValues(Native(ConfigFile(kValuesFileName)), &error)) {
        // A success re-arms the warning for the next failure.
        valuesSaveFailed_ = false;
    } else if (!valuesSaveFailed_) {
        // Reported once per run of failures: the timer tries again every 10 s.
        valuesSaveFailed_ = true;
        qCWarning(lcMain) << "Exp.dat not saved:" << error.c_str();
    }
}

void TMainForm::FreeWindow(QPointer<QWidget>& window)
{
    if (!window)
        return;
    QWidget* w = window;
    // The pointer is cleared before deleting; a window inside an MDI frame is deleted together
    // with its frame.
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
    // A window inside an MDI frame is maximised through its frame.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        frame->showMaximized();
    else
        window->showMaximized();
}

void TMainForm::BringToFront(QWidget* window)
{
    if (!window)
        return;
    // Inside the MDI area the frame is shown and made the active sub-window; a top-level window is
    // shown, raised and activated.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        frame->show();
        mdi_->setActiveSubWindow(frame);
    } else {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void TMainForm::RebuildViewWindows()
{
    if (tableWindow_)
        parts_.RebuildTableWindow(tableWindow_);
    if (trendWindow_)
        parts_.RebuildTrendWindow(trendWindow_);
}

// --- Configuration -----------------------------------------------------------------------------

int TMainForm::OpenConfig(const QString& path)
{
    // The tree is replaced below: no polling step may walk it meanwhile.
    zadanie_->Stop();
    // No configuration file: an empty project in run mode with the folders unchanged, and the
    // result is 0.
    if (!QFileInfo::exists(path)) {
        system_.NewProject();
        SetEditMode(0);
        return 0;
    }
    // The folders follow the opened file: "/p/Cfg/" plus the configuration file name gives
    // configFolder_ "/p/Cfg", with the data folder inside it.
    configFolder_ = QFileInfo(path).path();
    dataFolder_ = configFolder_ + QLatin1Char('/') + QString::fromLatin1(kDataFolderName);
    PrepareDataFolder();
    // The rebuild is requested before the tree is cleared and loaded again.
    scheduler_->RequestRebuild();
    system_.Clear();
    const int loaded = system_.LoadConfig(Native(ConfigFile(kConfigFileName)));
    // The ports take their settings from the records just loaded, even when loading failed.
    PortsFromRecords();
    // A failed load is reported and replaced by a new project, and the values file is still loaded
    // into that project.
    if (loaded != 0) {
        qCWarning(lcMain) << "Configuration" << path << "not loaded, code" << loaded;
        env_.messages->Show(this, Utf8(kAppTitle), Str(40014), MsgIcon::None, MsgButtons::Ok);
        system_.NewProject();
    }
    system_.InvalidateAllValues();
    system_.LoadValues(Native(ConfigFile(kValuesFileName)));
    trendWindow_ = parts_.CreateTrendWindow();
    tableWindow_ = parts_.CreateTableWindow();
    alarmWindow_ = parts_.CreateAlarmWindow();
    ShowMaximised(tableWindow_);
    LoadScreens();
    // Run mode, which also starts TZadanie again.
    SetEditMode(0);
    return 1;
}

void TMainForm::CloseConfig()
{
    // TZadanie and the ports stop before the windows and the tree go away.
    zadanie_->Stop();
    ClosePorts();
    scheduler_->RequestRebuild();
    FreeWindow(alarmWindow_);
    FreeWindow(trendWindow_);
    FreeWindow(tableWindow_);
    // Okno is cleared before Free, so no code reaches the window through it while it is being
    // freed.
    if (Okno) {
        TOkno* current = Okno;
        Okno.clear();
        current->Free();
    }
    const QList<QMdiSubWindow*> children = mdi_->subWindowList();
    // The remaining MDI frames are deleted from the last one back; deleting a frame deletes its
    // window.
    for (qsizetype i = children.size() - 1; i >= 0; --i)
        delete children[i];
    if (parts_.HasDdeServer())
        parts_.DdeFreeItems();
    parts_.CloseDdeClientLinks();
    parts_.CloseTcpClients();
    // Values are saved before the tree is cleared; the archive status goes back to -1, "DB:---".
    SaveValuesFile();
    system_.Clear();
    system_.InvalidateAllValues();
    SetArchiveStatus(-1);
    UpdateMenuItems();
}

void TMainForm::PrepareDataFolder()
{
    if (!QDir().mkpath(dataFolder_))
        qCWarning(lcMain) << "Cannot create the data folder" << dataFolder_;
    parts_.PrepareTables(std::filesystem::path(Native(dataFolder_)));
}

void TMainForm::SetEditMode(int edit)
{
    zadanie_->Stop();
    parts_.CloseAlarmPopup();
    // Any nonzero edit is stored as 1.
    editMode_ = edit ? 1 : 0;
    const bool editing = editMode_ != 0;
    scheduler_->SetEditMode(editing);
    ShowModeInMenus(editing);
    // Edit mode closes the ports, the client links and the TCP clients, stops the DDE server and
    // leaves TZadanie stopped; run mode opens the links, starts the DDE server and restarts
    // TZadanie.
    if (editing) {
        ClosePorts();
        scheduler_->RequestRebuild();
        parts_.CloseDdeClientLinks();
        parts_.CloseTcpClients();
        if (parts_.HasDdeServer())
            parts_.DdeStop();
    } else {
        scheduler_->RequestRebuild();
        parts_.OpenDdeClientLinks();
        parts_.OpenTcpClients();
        if (parts_.HasDdeServer())
            parts_.DdeStart();
        zadanie_->Start();
    }
    RebuildViewWindows();
    // Every screen window is told the new mode.
    for (QMdiSubWindow* frame : mdi_->subWindowList())
        if (TOkno* w = ScreenWindowOf(frame))
            w->FormShow(editing);
}

void TMainForm::ShowModeInMenus(bool editing)
{
    Action("OptionTryb")->setChecked(editing);
    // Gradient start colour: yellow while editing, the window colour otherwise.
    toolBar_->setStyleSheet(editing ? QStringLiteral("QToolBar { background: qlineargradient(x1:0, y1:0, "
                                                     "x2:1, y2:0, stop:0 yellow, stop:1 palette(window)); }")
                                    : QString());
    editMenu_->setEnabled(editing);
    Action("FileNew1")->setEnabled(editing);
    Action("FileSave1")->setEnabled(editing);
    Action("FileSaveAs1")->setEnabled(editing);
    // "Logowanie.." only in run mode.
    Action("FileUser1")->setEnabled(!editing);
}

void TMainForm::ApplyRights(int level)
{
    // Each command is enabled by its own test of the level.
    Action("OptionTryb")->setEnabled(MayEdit(level));
    Action("FileExit1")->setEnabled(MayClose(level));
    Action("FileOpen1")->setEnabled(MayOpenConfig(level));
    Action("OptionProg")->setEnabled(MayProgramDevices(level));
    Action("OptionPort")->setEnabled(MaySetPorts(level));
}

void TMainForm::LoadScreens()
{
    const QString path = ConfigFile(kScreensFileName);
    if (!QFileInfo::exists(path))
        return;
    // An unreadable file loads no screens and shows no message.
    const auto bytes = platform::readFile(Native(path));
    if (!bytes)
        return;
    platform::ByteReader in(bytes->data(), bytes->size());
    while (in.pos() < in.size()) {
        // Okno is kept, so a record that fails leaves the last good window as the current one.
        QPointer<TOkno> previous = Okno;
        auto* w = new TOkno(*mdi_);
        try {
            w->LoadFromStream(in);
        } catch (const std::exception& e) {
            // A damaged record ends loading without a message; the windows before it stay,
            // and the last of them stays the current screen window.
            qCWarning(lcMain) << "Obrazy.gfc:" << e.what();
            w->Free();
            Okno = previous;
            break;
        }
    }
    UpdateMenuItems();
}

void TMainForm::SaveScreens()
{
    platform::ByteWriter out;
    // From the bottom of the window stack to the top, so reading the file in order restores
    // the stacking.
    for (QMdiSubWindow* frame : mdi_->subWindowList(QMdiArea::StackingOrder))
        if (TOkno* w = ScreenWindowOf(frame))
            w->SaveToStream(out);
    std::string error;
    // A failed write shows the error.
    if (!platform::writeFileAtomic(Native(ConfigFile(kScreensFileName)), out.data(), &error))
        ErrorMessage(QString::fromStdString(error));
}

// --- Commands ------------------------------------------------------------------------------------

void TMainForm::Odczyt1Click()
{
    const auto folder = env_.folders->Choose(this, Str(40002), configFolder_);
    if (!folder)
        return;
    const QString path = *folder + QLatin1Char('/') + QString::fromLatin1(kConfigFileName);
    // The chosen folder must already hold a configuration file; otherwise a message is shown and
    // nothing changes.
    if (!QFileInfo::exists(path)) {
        Message(40014, MsgIcon::None);
        return;
    }
    // The timer is stopped for the switch, so no tick saves values into a half-opened
    // configuration.
    timer1_.stop();
    CloseConfig();
    OpenConfig(path);
    RebuildViewWindows();
    timer1_.start();
}

void TMainForm::Nowy1Click()
{
    const auto folder = env_.folders->Choose(this, Str(40003), configFolder_);
    if (!folder)
        return;
    CloseConfig();
    system_.NewProject();
    // configFolder_ changes only after CloseConfig, so the old values are saved in the old folder.
    configFolder_ = *folder;
    dataFolder_ = configFolder_ + QLatin1Char('/') + QString::fromLatin1(kDataFolderName);
    if (!QDir().mkpath(configFolder_))
        qCWarning(lcMain) << "Cannot create" << configFolder_;
    // The new project is written to the chosen folder at once, with its data folder, its tables
    // and one new screen window.
    SaveConfigFile();
    PrepareDataFolder();
    alarmWindow_ = parts_.CreateAlarmWindow();
    parts_.RebuildVariableTable();
    parts_.RebuildAlarmTable();
    trendWindow_ = parts_.CreateTrendWindow();
    tableWindow_ = parts_.CreateTableWindow();
    EditAddOknoExecute();
    ShowMaximised(tableWindow_);
    RebuildViewWindows();
}

void TMainForm::Zapisz1Click()
{
    // Saving goes on only after OK; the configuration, the tables and the screens are written in
    // that order.
    if (env_.messages->Show(this, Utf8(kAppTitle), Str(40001), MsgIcon::Question, MsgButtons::OkCancel) != mrOk)
        return;
    SaveConfigFile();
    parts_.RebuildVariableTable();
    parts_.RebuildAlarmTable();
    SaveScreens();
}

void TMainForm::ZapiszJako1Click()
{
    const auto folder = env_.folders->Choose(this, Str(40034), configFolder_);
    if (!folder)
        return;
    // Every later save, values included, goes to the new folder.
    configFolder_ = *folder;
    dataFolder_ = configFolder_ + QLatin1Char('/') + QString::fromLatin1(kDataFolderName);
    if (!QDir().mkpath(configFolder_))
        qCWarning(lcMain) << "Cannot create" << configFolder_;
    SaveConfigFile();
    PrepareDataFolder();
    // An open alarm window reopens its tables after the data folder moves.
    if (alarmWindow_)
        parts_.AlarmWindowReopenTables(alarmWindow_);
    parts_.RebuildVariableTable();
    parts_.RebuildAlarmTable();
    SaveScreens();
}

void TMainForm::TrybEdycji1Click()
{
    // Without edit permission in the settings, nothing happens.
    if (settings_.edit == 0)
        return;
    SetEditMode(editMode_ ? 0 : 1);
}

void TMainForm::FileUser1Execute()
{
    if (!usersDlg_)
        return;
    TUsersList& users = usersDlg_->Users();
    // The logged-in user before and after the dialog picks the event: a new user logs a log-in
    // under that name, no user logs a log-out, and the same user logs nothing.
    const TUser* before = users.LoggedIn();
    env_.dialogs->Exec(*usersDlg_);
    const TUser* after = users.LoggedIn();
    if (after != before) {
        if (after)
            parts_.LogEvent(3, after->Name(), LoadStr(40040));
        else
            parts_.LogEvent(4, "System", LoadStr(40041));
    }
    // The rights follow the effective level even when the user did not change.
    ApplyRights(users.EffectiveLevel());
}

void TMainForm::ProgramRaport1Click()
{
    const QString program = programFolder_ + QLatin1Char('/') + QString::fromLatin1(kReportProgram);
    // The report program is started detached with the program folder as its working folder; a
    // failed start shows a message.
    if (!env_.processes->StartDetached(program, programFolder_))
        Message(40015, MsgIcon::Error);
}

void TMainForm::Edytujobiekty1Click() { parts_.ShowStudio(); }

void TMainForm::Uaktualnij1Click() { RebuildViewWindows(); }

void TMainForm::ZapiszTab1Click()
{
    // Only in edit mode, and only with a table window.
    if (editMode_ && tableWindow_)
        parts_.SaveTable(tableWindow_);
}

void TMainForm::EditAddOknoExecute()
{
    // A new screen window, set up by Obraz1Click and shown in the current mode.
    auto* w = new TOkno(*mdi_);
    w->Obraz1Click();
    w->FormShow(editMode_ != 0);
    UpdateMenuItems();
}

void TMainForm::EditDeleteExecute()
{
    // Frees the active sub-window only when it is a screen window.
    if (TOkno* w = ScreenWindowOf(mdi_->currentSubWindow())) {
        w->Free();
        UpdateMenuItems();
    }
}

} // namespace kalvero
