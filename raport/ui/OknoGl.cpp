/*
 * Builds and runs the main report window, which holds six tabs, the menus and the two toolbars,
 * and hands its work to parts (outputs, generation, template editor, event lists, time range,
 * report tree, variable grid) that get the window as their host. The constructor builds the form,
 * reads the ini settings and the report tree, and holds back any start-up file problems until
 * FormShow. The tree selection drives the state: RapTreeClick takes a node's template path and
 * data folder and loads the template. applyReportCommands then enables each button together with
 * its menu entry. ConfigMode switches between reporting (0) and configuration (1). Ending by
 * signal goes through EndWithoutAsking and finishEnd, which wait until no work or modal dialog is
 * running.
 */
#include "raport/ui/OknoGl.h"
#include "raport/ui/QtText.h"

#include "raport/ui/ColumnFit.h"

#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "platform/ending/ModalWidgets.h"
#include "platform/fileio/FileProblem.h"
#include "raport/ui/DateTimePicker.h"
#include "raport/ui/DlgAbout.h"
#include "raport/ui/DlgMode.h"
#include "raport/ui/DlgWykonuje.h"
#include "raport/ui/FolderBrowser.h"
#include "raport/ui/RaportIni.h"
#include "raport/ui/ReportOutputsPart.h"
#include "raport/ui/UiTexts.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace raport::ui {

namespace {

// A widget's own enabled switch, whatever its parents say.
bool ownEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

} // namespace

// The parts are created in the initializer list, so the page builders below can already call them.
// Their callbacks route edits to ModifyTempl, ChangeChange or the TemplateModified flag.
TOknoGl::TOknoGl(const RaportServices& services, QWidget* owner)
    : QMainWindow(owner),
      services_(services),
      outputs_(std::make_unique<ReportOutputsPart>(*this)),
      generation_(std::make_unique<ReportGenerationPart>(*this, *this)),
      editor_(std::make_unique<TemplateEditorPart>(
          *this, TemplateEditorPart::Events{[this] { ModifyTempl(); }, [this] { TemplateModified = true; },
                                            [this] { ComboTypChange(); }, [this] { ChangeChange(); }})),
      lists_(std::make_unique<EventListsPart>(*this, [this] { ModifyTempl(); })),
      time_(std::make_unique<TimeRangePart>(
          *this, [this] { ChangeChange(); }, [this] { TemplateModified = true; })),
      tree_(std::make_unique<ReportTreePart>(*this)),
      grid_(std::make_unique<VariableGrid>(*this, [this] { ModifyTempl(); }))
{
    setObjectName(QStringLiteral("OknoGl"));
    setWindowTitle(u(text::AppTitle).trimmed());

    // 1. The form, the grid's widths and header row.
    auto* pages = new QTabWidget(this);
    PageControl1 = pages;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = buildReportPage();
    TabTyp = buildTypePage();
    TabSheet3 = buildParametersPage();
    TabWykres = editor_->buildChartPage();
    TabZdarzenia = buildEventsPage();
    TabOkresy = editor_->buildPeaksPage();
    PageControl1->addTab(TabSheet1, QStringLiteral("RAPORT"));
    PageControl1->addTab(TabTyp, QStringLiteral("Typ raportu"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Parametry raportu"));
    PageControl1->addTab(TabWykres, QStringLiteral("Wykres"));
    PageControl1->addTab(TabZdarzenia, QStringLiteral("Zdarzenia"));
    PageControl1->addTab(TabOkresy, QStringLiteral("Okresy szczytów"));
    // Only the report page is visible at first; the template pages appear in
    // SetTemplateEditing(true).
    for (QWidget* p : {TabTyp, TabSheet3, TabWykres, TabZdarzenia, TabOkresy})
        showTab(p, false);
    // Leaving the parameters page for any other tab runs TabSheet3Hide.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() != TabSheet3)
            TabSheet3Hide();
    });
    setCentralWidget(PageControl1);
    buildMenus();
    buildToolBars();
    buildTreeMenu();
    grid_->buildMenu(this, [this] { TabelaClick(); });
    grid_->attach(PageControl1, TabSheet3);
    grid_->setHeader();
    // F1 by the control under the focus.
    SetHelpContext(this, hcMainWindow);
    for (QWidget* w : {TabTyp, TabSheet3, TabWykres, TabZdarzenia, TabOkresy})
        SetHelpContext(w, hcTemplate);

    // 2. The generation part starts without row records.
    LockGenerate(false);
    GeneratedNode = nullptr;
    // 3.
    ++loading_;
    editor_->setReportType(kNewReportType);
    editor_->setPeriod(0);
    editor_->setStartSteps();
    // 4. Today at 00:00 in both date pickers.
    const platform::Clock& clock = services_.clock ? *services_.clock : platform::systemClock();
    // DateOf cuts the clock's time down to its date, giving midnight of today for both pickers.
    const double today = platform::DateOf(clock.now());
    time_->setDays(today);
    time_->applyMode(false);
    --loading_;

    // 5. The program folder, with its case kept: folders are told apart by case here.
    const std::filesystem::path programFolder =
        services_.programFolder.empty() ? std::filesystem::path(QCoreApplication::applicationDirPath().toStdString())
                                        : services_.programFolder;
    // The trailing slash lets file names be appended directly, as FormShow does for
    // ReportProjectFile.
    WorkDir = withTrailingSlash(QString::fromStdString(programFolder.string()));
    // 6.
    const RaportIniSettings ini = readRaportIni(programFolder);
    ConfigDir = ini.configDir;
    HintOff = ini.hintOff;
    // Before the window is shown, tellFileProblem queues the text, and FormShow reports it.
    if (!ini.problem.isEmpty())
        tellFileProblem(ini.problem);
    // 7.
    DataDir.clear();
    // Table and chart stay off until a generation enables them through showViews.
    BtnWykres->setEnabled(false);
    mWykres->setEnabled(false);
    BtnTabela->setEnabled(false);
    mTabela->setEnabled(false);
    // 8.
    BuildDate = u(text::BuildDate);
    // 9.
    TreeReady = ReadReportTree(ConfigDir);
    // 10.
    TreeModified = false;
    ConfigMode = 0;
}

void TOknoGl::attachWindows(TDM* dm, TDlgWykonuje* progress, TDlgAbout* about)
{
    dm_ = dm;
    progress_ = progress;
    about_ = about;
}

TOknoGl::~TOknoGl()
{
    // FormDestroy: the report engine project and the start-up hint go with the window.
    delete mode_;
}

// ---- the form ----

QWidget* TOknoGl::buildReportPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto* split = new QHBoxLayout(page);

    // The first callback handles a selection and the second handles a context-menu request at a
    // point in the tree.
    split->addLayout(tree_->buildColumn([this] { RapTreeClick(); },
                                        [this](const QPoint& at) {
                                            // The menu opens only in configuration mode.
                                            if (ConfigMode == 1)
                                                tree_->popup(RapTreeMnu, at);
                                        }),
                     1);

    auto* right = new QVBoxLayout;
    right->addWidget(time_->buildRangeBox());

    auto* header = new QGroupBox(QStringLiteral("Nagłówek raportu"));
    auto* hl = new QVBoxLayout(header);
    Memo2 = new QPlainTextEdit;
    Memo2->setObjectName(QStringLiteral("Memo2"));
    // In configuration mode RapTreeClick writes the template path and data folder here.
    Memo2->setReadOnly(true);
    hl->addWidget(Memo2);
    right->addWidget(header, 1);

    right->addLayout(editor_->buildChartLimits());
    split->addLayout(right, 2);
    return page;
}

QWidget* TOknoGl::buildTypePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabTyp"));
    auto* g = new QGridLayout(page);
    editor_->buildTypeFields(g);

    g->addWidget(time_->buildModeBox(), 3, 0, 1, 2);

    g->addWidget(editor_->buildPrintBox(), 4, 0, 1, 2);
    return page;
}

QWidget* TOknoGl::buildParametersPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    auto* l = new QVBoxLayout(page);
    grid_->place(l);

    l->addWidget(editor_->buildDataBox());
    return page;
}

QWidget* TOknoGl::buildEventsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabZdarzenia"));
    auto* l = new QHBoxLayout(page);
    lists_->buildFilterBoxes(l);
    l->addWidget(editor_->buildEventKindsBox());
    return page;
}

void TOknoGl::buildMenus()
{
    auto act = [this](const char* name, const QString& caption) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // Each handler is wrapped in guarded and called through a member pointer, so menu entries and
    // toolbar buttons share one way of running a command.
    auto plain = [this](QAction* a, void (TOknoGl::*h)()) {
        connect(a, &QAction::triggered, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
    };

    mSciezka = act("PlikSciezka", QStringLiteral("Ścieżka..."));
    mZmienne = act("PlikZmienne", QStringLiteral("Zmienne..."));
    mNowy = act("PlikNowy", QStringLiteral("Nowy szablon"));
    mOtworz = act("PlikOtworz", QStringLiteral("Otwórz szablon"));
    mZapisz = act("PlikZapisz", QStringLiteral("Zapisz szablon"));
    mZapiszJako = act("PlikZapiszjako", QStringLiteral("Zapisz szablon jako"));
    mKoniec = act("PlikKoniec", QStringLiteral("Koniec"));
    mTrybRaport = act("OpcjeRaport", QStringLiteral("Tryb raportowania"));
    mTrybKonfig = act("OpcjeKonfig", QStringLiteral("Tryb konfiguracji"));
    mPokaz = act("mPokaz", QStringLiteral("Wyświetl podpowiedź przy starcie"));
    mGenerujrap = act("mGenerujrap", QStringLiteral("Generuj raport"));
    mTabela = act("mTabela", QStringLiteral("Tabela"));
    mWykres = act("mWykres", QStringLiteral("Wykres"));
    mZdarzenia = act("mZdarzenia", QStringLiteral("Zdarzenia"));
    mPodglad = act("RaportPodglad", QStringLiteral("Podgląd/Drukuj"));
    mOprogramie = act("PomocOprog", QStringLiteral("O programie"));
    mPomoc = act("PomocRaport", QStringLiteral("Pomoc programu Raport"));
    mPodpowiedz = act("mPodpowiedz", QStringLiteral("Wyświetl podpowiedź"));
    mTrybRaport->setCheckable(true);
    mTrybKonfig->setCheckable(true);
    auto* modes = new QActionGroup(this);
    modes->addAction(mTrybRaport);
    modes->addAction(mTrybKonfig);
    // The two mode actions form an exclusive group, so checking one unchecks the other.
    mTrybRaport->setChecked(true);
    mPokaz->setCheckable(true);

    plain(mNowy, &TOknoGl::BtnNowyClick);
    plain(mOtworz, &TOknoGl::BtnOtworzClick);
    plain(mZapisz, &TOknoGl::BtnZapiszClick);
    plain(mZapiszJako, &TOknoGl::BtnZapiszJakoClick);
    plain(mKoniec, &TOknoGl::BtnKoniecClick);
    plain(mGenerujrap, &TOknoGl::BtnRaportClick);
    plain(mSciezka, &TOknoGl::SpeedSciezkaClick);
    plain(mZmienne, &TOknoGl::TabelaClick);
    plain(mTrybKonfig, &TOknoGl::OpcjeKonfigExecute);
    plain(mTrybRaport, &TOknoGl::OpcjeRaportExecute);
    plain(mPokaz, &TOknoGl::OpcjePokazExecute);
    plain(mOprogramie, &TOknoGl::Image1Click);
    plain(mPodpowiedz, &TOknoGl::mShowClick);
    // This hidden entry stays in the menu, runs the same handler as mPodpowiedz, and is never
    // shown by the code here.
    mShowHidden = act("OpcjeShow", QStringLiteral("Wyświetl podpowiedź"));
    mShowHidden->setVisible(false);
    plain(mShowHidden, &TOknoGl::mShowClick);
    WireHelp(mPomoc, services_, hcContents);
    plain(mTabela, &TOknoGl::BtnTabelaClick);
    plain(mZdarzenia, &TOknoGl::RaportZdarzeniaExecute);
    plain(mWykres, &TOknoGl::BtnWykresClick);
    plain(mPodglad, &TOknoGl::BtnPodgladDrukujClick);
    // The template file commands run only while a template is edited.
    for (QAction* a : {mNowy, mOtworz, mZapisz, mZapiszJako})
        a->setEnabled(false);

    QMenu* plik = menuBar()->addMenu(QStringLiteral("Plik"));
    plik->addAction(mSciezka);
    plik->addSeparator();
    plik->addActions({mNowy, mOtworz, mZapisz, mZapiszJako});
    plik->addSeparator();
    plik->addAction(mKoniec);
    QMenu* opcje = menuBar()->addMenu(QStringLiteral("Opcje"));
    opcje->addActions({mTrybRaport, mTrybKonfig});
    opcje->addSeparator();
    opcje->addAction(mPokaz);
    opcje->addAction(mShowHidden);
    QMenu* raport = menuBar()->addMenu(QStringLiteral("Raport"));
    raport->addAction(mGenerujrap);
    raport->addSeparator();
    raport->addActions({mTabela, mWykres, mZdarzenia});
    raport->addSeparator();
    raport->addAction(mPodglad);
    QMenu* pomoc = menuBar()->addMenu(QStringLiteral("Pomoc"));
    pomoc->addActions({mOprogramie, mPomoc, mPodpowiedz});
    Image1 = new QToolButton;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAutoRaise(true);
    Image1->setText(QStringLiteral("Tamsor"));
    Image1->setStyleSheet(QStringLiteral("color: navy; font-weight: bold"));
    connect(Image1, &QToolButton::clicked, this, [this] { guarded([this] { Image1Click(); }); });
    menuBar()->setCornerWidget(Image1, Qt::TopRightCorner);
}

void TOknoGl::buildToolBars()
{
    auto button = [](QToolBar* bar, const char* name, const QString& caption) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        return b;
    };
    auto plain = [this](QToolButton* b, void (TOknoGl::*h)()) {
        connect(b, &QToolButton::clicked, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
    };

    ToolBar2 = addToolBar(QStringLiteral("Raport"));
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setMovable(false);
    BtnRaport = button(ToolBar2, "BtnRaport", QStringLiteral("Generuj raport"));
    BtnTabela = button(ToolBar2, "BtnTabela", QStringLiteral("Tabela"));
    BtnWykres = button(ToolBar2, "BtnWykres", QStringLiteral("Wykres"));
    BtnPodglad = button(ToolBar2, "BtnPodglad", QStringLiteral(" Podgląd/Drukuj "));
    BtnAlarm = button(ToolBar2, "BtnAlarm", QStringLiteral("Zdarzenia"));
    BtnCfgDir = button(ToolBar2, "BtnCfgDir", QStringLiteral("Ścieżka..."));
    QToolButton* help2 = button(ToolBar2, "BtnPomoc2", QStringLiteral("Pomoc"));
    QToolButton* end2 = button(ToolBar2, "BtnKoniec2", QStringLiteral("Koniec"));
    plain(BtnRaport, &TOknoGl::BtnRaportClick);
    plain(BtnTabela, &TOknoGl::BtnTabelaClick);
    plain(end2, &TOknoGl::BtnKoniecClick);
    plain(BtnCfgDir, &TOknoGl::SpeedSciezkaClick);
    WireHelp(help2, services_, hcContents);
    plain(BtnWykres, &TOknoGl::BtnWykresClick);
    plain(BtnPodglad, &TOknoGl::BtnPodgladDrukujClick);
    // BtnAlarm is checkable, so it keeps a pressed state between clicks.
    BtnAlarm->setCheckable(true);
    plain(BtnAlarm, &TOknoGl::BtnAlarmClick);

    ToolBar1 = addToolBar(QStringLiteral("Konfiguracja"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    // The padding spaces are part of the caption and widen the button.
    BtnKonfiguracja = button(ToolBar1, "BtnKonfiguracja", QStringLiteral("    Konfiguracja    "));
    BtnEdit = button(ToolBar1, "BtnEdit", QStringLiteral("Edytuj szablon"));
    BtnNowy = button(ToolBar1, "BtnNowy", QStringLiteral("Nowy"));
    BtnOtworz = button(ToolBar1, "BtnOtworz", QStringLiteral("Otwórz"));
    BtnZapisz = button(ToolBar1, "BtnZapisz", QStringLiteral("Zapisz "));
    BtnZapiszJako = button(ToolBar1, "BtnZapiszJako", QStringLiteral("Zapisz jako"));
    QToolButton* help1 = button(ToolBar1, "BtnPomoc1", QStringLiteral("Pomoc"));
    QToolButton* end1 = button(ToolBar1, "BtnKoniec1", QStringLiteral("Koniec"));
    BtnKonfiguracja->setCheckable(true);
    BtnEdit->setCheckable(true);
    plain(BtnNowy, &TOknoGl::BtnNowyClick);
    plain(BtnOtworz, &TOknoGl::BtnOtworzClick);
    plain(BtnZapisz, &TOknoGl::BtnZapiszClick);
    plain(BtnZapiszJako, &TOknoGl::BtnZapiszJakoClick);
    plain(end1, &TOknoGl::BtnKoniecClick);
    plain(BtnKonfiguracja, &TOknoGl::BtnKonfiguracjaClick);
    plain(BtnEdit, &TOknoGl::BtnEditClick);
    WireHelp(help1, services_, hcContents);
    // These stay off until a template is edited; BtnEdit's state comes from applyReportCommands.
    for (QToolButton* b : {BtnNowy, BtnOtworz, BtnZapisz, BtnZapiszJako, BtnEdit})
        b->setEnabled(false);
    ToolBar1->hide();
}

// ---- messages ----

// Once the program ends on a signal, nothing more is shown: a question is answered No, a dialog
// is cancelled, so whatever asked goes on to its end.
void TOknoGl::message(const QString& text, const QString& caption, MsgIcon icon)
{
    // After the end signal the text is dropped, and nothing waits for an answer.
    if (!endSignalled_)
        services_.messages->show(this, text, caption, icon, MsgButtons::Ok, MsgResult::Ok);
}

MsgResult TOknoGl::ask(const QString& text, MsgResult defaultButton)
{
    if (endSignalled_)
        return MsgResult::No;
    return services_.messages->show(this, text, u(text::Uwaga), MsgIcon::Question, MsgButtons::YesNo, defaultButton);
}

int TOknoGl::runModal(QDialog& d)
{
    if (endSignalled_)
        return QDialog::Rejected;
    // A runModal service, when given, replaces exec, so dialogs can be run by other code.
    return services_.runModal ? services_.runModal(d) : d.exec();
}

QString TOknoGl::selectFolder(QWidget* owner, const QString& initial, const QString& pattern, const QString& title)
{
    if (services_.selectFolder)
        return services_.selectFolder(owner, initial, pattern, title);
    QString chosen;
    // Only a return of 0 gives a folder; a refusal or a cancel both give an empty string.
    return SelectFolderWithFile(owner, initial, pattern, &chosen, title, 259) == 0 ? chosen : QString();
}

// ---- showing, splash, end ----

void TOknoGl::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // shown_ makes FormShow run only on the first show, not when the window is shown again.
    if (!shown_) {
        shown_ = true;
        guarded([this] { FormShow(); });
    }
}

void TOknoGl::FormShow()
{
    // 1. The splash goes 2 s after the window is shown, or at the first click on it.
    if (services_.splash && services_.splash->exists()) {
        // The timer exists only while a splash is present, and SplashTimerTick removes it.
        SplashTimer = new QTimer(this);
        SplashTimer->setObjectName(QStringLiteral("SplashTimer"));
        SplashTimer->setInterval(2000);
        connect(SplashTimer, &QTimer::timeout, this, &TOknoGl::SplashTimerTick);
        SplashTimer->start();
    }
    // 2.
    PageControl1->setCurrentWidget(TabSheet1);
    // What could not be read at start-up is said before anything is asked.
    for (const QString& problem : std::exchange(fileProblems_, {}))
        message(problem, u(text::Blad), MsgIcon::Error);
    // 3.
    mode_ = new TDlgMode(*this);
    // The hint opens by itself only when HintOff is 0.
    if (HintOff == 0)
        runModal(*mode_);
    // 4.
    SetConfigMode(ConfigMode);
    // 5.
    mPokaz->setChecked(HintOff == 0);
    tree_->focus();
    TemplEditm->setEnabled(false);
    ToolBar1->hide();
    // 6.
    ReportProjectFile = WorkDir + u(text::ReportProject);
}

void TOknoGl::tellFileProblem(const QString& text)
{
    if (shown_)
        message(text, u(text::Blad), MsgIcon::Error);
    else
        fileProblems_.push_back(text);
}

void TOknoGl::mShowClick()
{
    if (mode_)
        mode_->show();
}

void TOknoGl::OpcjePokazExecute()
{
    // The action has already flipped its mark: it had one before the click when it has none now.
    HintOff = mPokaz->isChecked() ? 0 : 1;
    if (const QString failed = writeRaportIniHintOff(WorkDir.toStdString(), HintOff); !failed.isEmpty())
        message(failed, u(text::Blad), MsgIcon::Error);
}

void TOknoGl::Image1Click()
{
    if (about_)
        runModal(*about_);
}

void TOknoGl::SplashTimerTick()
{
    if (services_.splash)
        services_.splash->close();
    // The tick can come from the timer or from a click, so the timer is checked before it is
    // stopped. deleteLater keeps the timer alive until its own signal handling is done.
    if (SplashTimer) {
        SplashTimer->stop();
        SplashTimer->deleteLater();
        SplashTimer = nullptr;
    }
    clickHandler_ = false;
}

void TOknoGl::FormClick()
{
    // A click ends the splash only while clickHandler_ is set; each tick clears it.
    if (clickHandler_)
        SplashTimerTick();
}

void TOknoGl::mousePressEvent(QMouseEvent* e)
{
    QMainWindow::mousePressEvent(e);
    FormClick();
}

void TOknoGl::BtnKoniecClick() { close(); }

bool TOknoGl::templateEditsSettled()
{
    // Returns true only when nothing is left unsaved: the template was unchanged, the user chose
    // No, or the save succeeded.
    if (!TemplateModified)
        return true;
    // Once the program ends on a signal nobody answers: the edits stay unsaved.
    if (endSignalled_)
        return false;
    const MsgResult r = services_.messages->show(this, u(text::AskSaveTemplate).arg(NodeName), u(text::Uwaga),
                                                 MsgIcon::Question, MsgButtons::YesNoCancel, MsgResult::Yes);
    // A box closed by the end signal was answered by nobody.
    if (endSignalled_ || r == MsgResult::Cancel)
        return false;
    if (r == MsgResult::No)
        return true;
    // A failed save returns false with TemplateModified still set, so the caller keeps the window
    // or mode.
    if (!saveTemplateTo(TemplatePath, true))
        return false;
    TemplateModified = false;
    return true;
}

void TOknoGl::closeEvent(QCloseEvent* e)
{
    // Every way of closing the window (Koniec, its close box, Alt+F4) settles what it holds: a
    // template changed in the editor is offered for saving as leaving the editor offers it, and a
    // changed tree is written. While either stays unsaved the program stays. The end by a signal
    // saves nothing the user did not save.
    if (!ending_ && !endSignalled_) {
        // ignore keeps the window open when the user cancels or the save fails.
        if (TemplateEditing && !templateEditsSettled()) {
            e->ignore();
            return;
        }
        // The tree is written only when changed; a failed write also keeps the window open.
        if (TreeModified && !WriteReportTree(ConfigDir)) {
            e->ignore();
            return;
        }
    }
    // ending_ makes any later close event skip the questions. The generated rows are released
    // before the window closes.
    ending_ = true;
    generation_->results().Rows.assign({});
    QMainWindow::closeEvent(e);
}

void TOknoGl::EndWithoutAsking()
{
    // Only the first signal schedules finishEnd; later ones only cancel and close dialogs again.
    const bool first = !endSignalled_;
    endSignalled_ = true;
    if (progress_)
        progress_->cancel();
    platform::closeModalWidgets();
    // The window closes from the event loop, not from under the code that opened a box or runs
    // the walk (a signal is handled wherever the program handles its pending messages).
    if (first)
        QTimer::singleShot(0, this, &TOknoGl::finishEnd);
}

void TOknoGl::finishEnd()
{
    // While work runs or a modal widget is open, the end is retried every 10 ms after cancelling
    // and closing again. The quit comes only when neither remains.
    if (busy_ || QApplication::activeModalWidget()) {
        if (progress_)
            progress_->cancel();
        platform::closeModalWidgets();
        QTimer::singleShot(10, this, &TOknoGl::finishEnd);
        return;
    }
    close();
    QCoreApplication::quit();
}

// ---- Generate and busy states ----

void TOknoGl::LockGenerate(bool lock)
{
    // The button and its menu entry always change together.
    BtnRaport->setEnabled(!lock);
    mGenerujrap->setEnabled(!lock);
}

void TOknoGl::SetBusy(bool busy)
{
    busy_ = busy;
    // Disabling the window makes every child report itself disabled, which is why BtnRaport is
    // read with ownEnabled.
    setEnabled(!busy);
    // Never enables Generate: LockGenerate alone does.
    BtnRaport->setEnabled(ownEnabled(BtnRaport) && !busy);
    mGenerujrap->setEnabled(mGenerujrap->isEnabled() && !busy);
    editor_->setTypeEnabled(!busy);
    grid_->setEnabled(!busy);
    time_->setBusy(busy);
}

bool TOknoGl::readTimeRange(TimeMs& start, TimeMs& end, QString* error) const
{
    return time_->read(start, end, error);
}

ReportTemplate TOknoGl::generationInput() const
{
    ReportTemplate t;
    t.head.reportType = editor_->reportType();
    t.head.period = editor_->period();
    t.rows = gridRows();
    t.periods = editor_->peakPeriods();
    return t;
}

// Reads the button's own flag, so a window disabled by SetBusy does not count as Generate being
// locked.
bool TOknoGl::generateReleased() const { return ownEnabled(BtnRaport); }

void TOknoGl::generationEnded()
{
    activateWindow();
    // Results count as the node's only while it is GeneratedNode; see hasResults.
    GeneratedNode = tree_->current();
}

void TOknoGl::showViews(std::optional<bool> table, std::optional<bool> chart)
{
    // An empty optional leaves that view as it is, so a caller can switch one view alone.
    if (table) {
        BtnTabela->setEnabled(*table);
        mTabela->setEnabled(*table);
    }
    if (chart) {
        BtnWykres->setEnabled(*chart);
        mWykres->setEnabled(*chart);
    }
}

// ---- modes and the tree selection ----

void TOknoGl::SetConfigMode(int mode)
{
    ConfigMode = mode;
    // Configuration mode keeps the template state and sets commands from the selection. Folder
    // selection is locked there, and the tree is shown fully expanded.
    if (mode == 1) {
        mTrybRaport->setChecked(false);
        mTrybKonfig->setChecked(true);
        BtnKonfiguracja->setChecked(true);
        applyReportCommands();
        BtnCfgDir->setEnabled(false);
        mSciezka->setEnabled(false);
        RapTreeClick();
        tree_->expandAll();
        tree_->setMode(u(text::ModeConfiguration));
        return;
    }
    // 1. The callers settled the template's edits first (templateEditsSettled).
    if (TemplateEditing) {
        TemplateEditing = false;
        SetTemplateEditing(false);
    }
    // 2.
    mTrybRaport->setChecked(true);
    mTrybKonfig->setChecked(false);
    BtnKonfiguracja->setChecked(false);
    for (QToolButton* b : {BtnNowy, BtnOtworz, BtnZapisz, BtnZapiszJako, BtnEdit})
        b->setEnabled(false);
    for (QAction* a : {mNowy, mOtworz, mZapisz, mZapiszJako})
        a->setEnabled(false);
    GeneratedNode = nullptr;
    BtnTabela->setEnabled(false);
    mTabela->setEnabled(false);
    BtnWykres->setEnabled(false);
    mWykres->setEnabled(false);
    BtnCfgDir->setEnabled(true);
    mSciezka->setEnabled(true);
    tree_->setMode(u(text::ModeReporting));
    // 3.
    if (TreeModified)
        WriteReportTree(ConfigDir);
    // 4.
    LockGenerate(!TreeReady);
    tree_->setMissingShown(!TreeReady);
    // 5.
    RapTreeClick();
}

void TOknoGl::SetTemplateEditing(bool on)
{
    BtnEdit->setChecked(on);
    if (on) {
        BtnEdit->setEnabled(true);
        showTab(TabTyp, true);
        showTypeTabs(editor_->reportType());
        showTab(TabSheet1, false);
        PageControl1->setCurrentWidget(TabTyp);
    } else {
        for (QWidget* p : {TabTyp, TabSheet3, TabWykres, TabZdarzenia, TabOkresy})
            showTab(p, false);
        TabSheet3Hide();
        showTab(TabSheet1, true);
        PageControl1->setCurrentWidget(TabSheet1);
    }
    for (QToolButton* b : {BtnNowy, BtnOtworz, BtnZapisz, BtnZapiszJako})
        b->setEnabled(on);
    for (QAction* a : {mNowy, mOtworz, mZapisz, mZapiszJako})
        a->setEnabled(on);
}

bool TOknoGl::hasResults(const QTreeWidgetItem* node) const
{
    // Results belong only to the node they were generated for; a null node never has them.
    return node && node == GeneratedNode && generation_->results().available;
}

ReportSelection TOknoGl::currentSelection() const
{
    ReportSelection s;
    s.reporting = ConfigMode == 0;
    const QTreeWidgetItem* node = tree_->current();
    // A node with a parent is a report, and a top-level node is a group.
    s.node = !node ? ReportSelection::Node::None
                   : node->parent() ? ReportSelection::Node::Report : ReportSelection::Node::Group;
    s.templateLoaded = templateLoaded_;
    s.generated = hasResults(node);
    s.reportType = editor_->reportType();
    return s;
}

void TOknoGl::applyReportCommands()
{
    const ReportCommandStates c = reportCommandStates(currentSelection());
    // A button and its menu entry are one command.
    auto set = [](QToolButton* button, QAction* menu, bool on) {
        button->setEnabled(on);
        menu->setEnabled(on);
    };
    set(BtnRaport, mGenerujrap, c.generate);
    set(BtnTabela, mTabela, c.table);
    set(BtnWykres, mWykres, c.chart);
    set(BtnAlarm, mZdarzenia, c.events);
    set(BtnEdit, TemplEditm, c.editTemplate);
}

void TOknoGl::RapTreeClick()
{
    QTreeWidgetItem* node = tree_->current();
    // 1. No node: no report to serve, whatever the tree file said.
    if (!node) {
        ReportSelected = false;
        templateLoaded_ = false;
        applyReportCommands();
        Memo2->clear();
        if (!TreeReady)
            tree_->setMissingShown(true);
        return;
    }
    const bool report = node->parent() != nullptr;
    auto takeNode = [this, node] {
        NodeName = node->text(0);
        DataDir = folderFromIniText(node->data(0, RoleDataDir).toString());
        // The template file name stored in the node is relative to ConfigDir.
        TemplatePath = ConfigDir + node->data(0, RoleTemplateFile).toString();
    };
    if (ConfigMode == 1) {
        // 2.-3.
        applyReportCommands();
        // For a group, the header text and the tree tip are cleared and nothing is loaded.
        if (!report) {
            Memo2->clear();
            tree_->setTip(QString());
            return;
        }
        takeNode();
        Memo2->setPlainText(QStringLiteral("Nazwa pliku:   ") + TemplatePath + QStringLiteral("\nKatalog danych:  ") +
                            DataDir);
        tree_->setTip(TemplatePath);
        return;
    }
    // 4.
    tree_->setTip(QString());
    // In reporting mode any selection first drops the loaded template, so a failed load never
    // leaves the previous one counted.
    ReportSelected = report;
    templateLoaded_ = false;
    if (report) {
        // 5. A template that cannot be read (a folder, a damaged file) counts as a missing one.
        takeNode();
        // A link to nothing or a link loop stands there: it is named with why, not taken for a missing file.
        if (platform::fileProblem(TemplatePath.toStdString()) != platform::FileProblem::Missing) {
            const TemplateError e = loadTemplateFrom(TemplatePath);
            templateLoaded_ = e.ok();
            if (e.code == TemplateError::CannotOpen)
                message(QString::fromStdString(e.message()), u(text::Blad), MsgIcon::Error);
        } else {
            message(u(text::TemplateMissing), u(text::Uwaga), MsgIcon::Information);
        }
        if (!templateLoaded_)
            ResetTemplate();
    }
    applyReportCommands();
}

void TOknoGl::ChangeChange()
{
    // Changes made while defaults load are ignored entirely.
    if (loading_ > 0)
        return;
    // In the template editor these fields are the template's, whatever was selected last in
    // reporting mode.
    if (TemplateEditing)
        TemplateModified = true;
    // Without a selected report there are no results to drop.
    if (!ReportSelected)
        return;
    // A changed field makes the generated results stale, so GeneratedNode is cleared and
    // hasResults turns false.
    GeneratedNode = nullptr;
    TemplateModified = true;
    // Generate unlocked, and the views of the results, now no report's, off with it.
    applyReportCommands();
}

} // namespace raport::ui
