// Every window and dialog of Raport that a user reaches from the menus, the tool bars, the
// buttons of its views and the popups, on the demo's report tree, at its opening size: no text
// cut, no English.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "platform/help/HelpWindow.h"
#include "raport/core/Template.h"
#include "raport/ui/DateTimePicker.h"
#include "raport/ui/DlgAlarm.h"
#include "raport/ui/DlgParam.h"
#include "raport/ui/OknoGl.h"
#include "raport/ui/OknoWkr.h"
#include "raport/ui/RaportApp.h"
#include "raport/ui/UiServices.h"
#include "tests/raport_ui/RaportWidgets.h"
#include "tests/support/TempDir.h"
#include "tests/ui_sweep/SweepCheck.h"

namespace raport::ui::sweeptest {
namespace {

namespace fs = std::filesystem;
using sweep::WindowWatcher;

// The demo folder laid out by the tool and the report program on it with the desktop's own
// dialogs; only documents are not handed to other programs.
class RaportWorld {
public:
    // Runs the demo tool with the temporary folder as its argument and throws on a non-zero exit
    // status, so a case fails before any window exists. Only the StartHint case passes true. Every
    // other case appends the Dlgoff line to RAPORT.INI, and only StartHint lists the start caption
    // among the windows it must reach.
    explicit RaportWorld(bool hint)
    {
        const auto r = test_support::RunCommand(std::string(KALVERO_DEMO_TOOL) + " " + dir.path().string());
        if (r.status != 0)
            throw std::runtime_error("kalvero-demo failed");
        if (!hint)
            std::ofstream(dir.path() / "RAPORT.INI", std::ios::app) << "Dlgoff=1\r\n";
        QApplication::setApplicationName(QStringLiteral("Raport"));
        services.messages = &messages;
        services.files = &files;
        services.programFolder = dir.path();
        // Help requests go to this world's own help window, carrying the context number the
        // program passes.
        services.showHelp = [this](int context) { help.Show(context); };
        // Opening a document reports success without starting anything, so the program goes on
        // along its success path.
        services.openDocument = [](const QString&) { return true; };
        // Every service field is filled in before this call, which is handed the whole set at
        // once.
        windows = createRaportWindows(services);
        // Borrowed from the main window held in windows, which owns it and outlives every use of
        // it in a case.
        w = windows.main.get();
    }

    void Show()
    {
        // Processing events after show lets the show and layout events run, including the
        // watcher's Show handling, before a case inspects or clicks anything.
        w->show();
        QApplication::processEvents();
    }

    QTreeWidgetItem* Report(const QString& name)
    {
        // Searches the whole tree recursively for an exact caption. With duplicates the first
        // found wins, and with none the result is nullptr, which callers assert on.
        const auto found = uitest::uiOf(w).RapTree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Selects the report and generates it over the last `hours` of the demo's samples.
    void Generate(const char* name, double hours)
    {
        // ASSERT_TRUE in a void function returns from Generate at once, so a missing report stops
        // here and the remaining lines never run.
        QTreeWidgetItem* node = Report(QString::fromUtf8(name));
        ASSERT_TRUE(node) << name;
        uitest::uiOf(w).RapTree->setCurrentItem(node);
        w->RapTreeClick();
        // Times are counted in days, so the hours are divided by 24. For hours = 3, start is now -
        // 0.125, three hours back.
        const double now = platform::systemClock().now();
        const double start = now - hours / 24.0;
        uitest::uiOf(w).FDatePicker->setValue(platform::DateOf(start));
        uitest::uiOf(w).FTimePicker->setValue(1.0 + platform::TimeOf(start));
        uitest::uiOf(w).LDatePicker->setValue(platform::DateOf(now));
        uitest::uiOf(w).LTimePicker->setValue(1.0 + platform::TimeOf(now));
        // Generation finishes asynchronously, so this waits, within WaitFor's two seconds, until
        // GeneratedNode is set. A timeout fails with the report's name.
        w->BtnRaportClick();
        ASSERT_TRUE(sweep::WaitFor([this] { return w->GeneratedNode != nullptr; })) << name;
    }

    void Configuring()
    {
        // Switches the main window into configuration mode. The following processEvents lets what
        // the action changed settle before the caller goes on.
        uitest::uiOf(w).mTrybKonfig->trigger();
        QApplication::processEvents();
    }

    // Declared first among the members, so the folder exists before the constructor body runs the
    // tool into it. Members are destroyed in reverse order, so it outlives the windows that use
    // it.
    test_support::TempDir dir{"ui-sweep-raport"};
    QtMessageService messages;
    QtFileDialogs files;
    platform::help::HelpWindow help{QStringLiteral(":/help/raport"), QStringLiteral("Raport - Pomoc")};
    RaportServices services;
    RaportWindows windows;
    TOknoGl* w = nullptr;
};

// qobject_cast yields nullptr both for a widget of another type and for a null widget, so callers
// can test the result directly.
template <class W> W* As(QWidget* w) { return qobject_cast<W*>(w); }

// The watcher of the case running: what a case changes in a window is checked again.
WindowWatcher* gWatcher = nullptr;

// Mnemonic ampersands are removed before comparing, so a button shown as "&Do Pliku.." matches "Do
// Pliku..". The first match in findChildren order is returned, or nullptr when none matches.
QPushButton* Button(QWidget* window, const QString& text)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text().remove(QLatin1Char('&')) == text)
            return b;
    return nullptr;
}

// One sweep case. reach lists captions, or "menu" for a popup, that must appear among the
// watcher's checked windows. prepare runs before open. Windows shown during prepare are also seen,
// because the watcher is already installed by then.
struct Case {
    const char* name;
    std::vector<const char*> reach;
    bool hint = false;
    std::function<void(RaportWorld&)> prepare;
    std::function<void(RaportWorld&, WindowWatcher&)> open;
    // Returns true when the window is to stay open (the watcher closes it otherwise).
    std::function<bool(RaportWorld&, QWidget* window, int depth)> inside;
};

// A case whose open only triggers an action relies on the watcher. Each modal window it reaches is
// checked and then rejected, unless the case's inside callback says to keep it.
std::vector<Case> Cases()
{
    std::vector<Case> c;
    // The start hint appears when the main window is shown, because hint is true, so open has
    // nothing left to do.
    c.push_back({"StartHint", {"Co można zrobić w programie Raport"}, true, {},
                 [](RaportWorld&, WindowWatcher&) {}, {}});
    c.push_back({"MainWindow", {}, false, {},
                 [](RaportWorld& w, WindowWatcher& watcher) { watcher.CheckNow(w.w); }, {}});
    c.push_back({"MainWindowTemplate", {}, false,
                 [](RaportWorld& w) {
                     QTreeWidgetItem* node = w.Report(QString::fromUtf8("Wartości minutowe"));
                     ASSERT_TRUE(node);
                     uitest::uiOf(w.w).RapTree->setCurrentItem(node);
                     w.w->RapTreeClick();
                 },
                 [](RaportWorld& w, WindowWatcher& watcher) { watcher.CheckNow(w.w); }, {}});
    c.push_back({"ConfigurationMode", {}, false, [](RaportWorld& w) { w.Configuring(); },
                 [](RaportWorld& w, WindowWatcher& watcher) { watcher.CheckNow(w.w); }, {}});
    c.push_back({"TemplateEditor", {}, false,
                 [](RaportWorld& w) {
                     w.Configuring();
                     QTreeWidgetItem* node = w.Report(QString::fromUtf8("Wartości minutowe"));
                     ASSERT_TRUE(node);
                     uitest::uiOf(w.w).RapTree->setCurrentItem(node);
                     w.w->RapTreeClick();
                     uitest::uiOf(w.w).BtnEdit->click();
                     ASSERT_TRUE(w.w->TemplateEditing);
                 },
                 [](RaportWorld& w, WindowWatcher& watcher) {
                     // The value kind's selector in the grid's cell.
                     uitest::uiOf(w.w).PageControl1->setCurrentWidget(uitest::uiOf(w.w).TabSheet3);
                     QTableWidget* grid = uitest::uiOf(w.w).StringGridPkt;
                     // Starting an edit in the value column creates the cell's selector editor, so
                     // the main window's check covers it while it is open.
                     grid->setCurrentCell(0, gcWartosc);
                     grid->editItem(grid->item(0, gcWartosc));
                     watcher.CheckNow(w.w);
                 },
                 {}});
    // "menu" is what the watcher records for a popup menu, in place of a caption.
    c.push_back({"TemplateGridPopup", {"menu", "Uwaga"}, false,
                 [](RaportWorld& w) {
                     w.Configuring();
                     QTreeWidgetItem* node = w.Report(QString::fromUtf8("Wartości minutowe"));
                     ASSERT_TRUE(node);
                     uitest::uiOf(w.w).RapTree->setCurrentItem(node);
                     w.w->RapTreeClick();
                     uitest::uiOf(w.w).BtnEdit->click();
                     ASSERT_TRUE(w.w->TemplateEditing);
                 },
                 [](RaportWorld& w, WindowWatcher&) {
                     // The grid's row commands, then a new template's question.
                     uitest::uiOf(w.w).PageControl1->setCurrentWidget(uitest::uiOf(w.w).TabSheet3);
                     // The watcher checks and closes the popup from its own timer. WaitFor holds
                     // off BtnNowy until no popup is active, so its "Uwaga" question is not opened
                     // beneath the menu.
                     uitest::uiOf(w.w).PopupMenu->popup(uitest::uiOf(w.w).StringGridPkt->mapToGlobal(QPoint(10, 10)));
                     sweep::WaitFor([] { return !QApplication::activePopupWidget(); });
                     uitest::uiOf(w.w).BtnNowy->click();
                 },
                 {}});
    c.push_back({"TemplateFiles", {}, false,
                 [](RaportWorld& w) {
                     w.Configuring();
                     QTreeWidgetItem* node = w.Report(QString::fromUtf8("Wartości minutowe"));
                     uitest::uiOf(w.w).RapTree->setCurrentItem(node);
                     w.w->RapTreeClick();
                     uitest::uiOf(w.w).BtnEdit->click();
                 },
                 [](RaportWorld& w, WindowWatcher&) {
                     // Each click opens a modal file dialog that the watcher checks and rejects
                     // before the next line runs. The same happens with the variables window from
                     // mZmienne.
                     uitest::uiOf(w.w).BtnOtworz->click();
                     uitest::uiOf(w.w).BtnZapiszJako->click();
                     uitest::uiOf(w.w).mZmienne->trigger();
                 },
                 {}});
    c.push_back({"ConfigFolder", {"Wybierz katalog konfiguracji"}, false, {},
                 [](RaportWorld& w, WindowWatcher&) { uitest::uiOf(w.w).mSciezka->trigger(); }, {}});
    // Each Node…Click opens a modal dialog whose exec returns only after the watcher has checked
    // and rejected it.
    c.push_back({"TreePopup", {"menu", "Grupa raportów", "Właściwości raportu", "Uwaga"}, false,
                 [](RaportWorld& w) { w.Configuring(); },
                 [](RaportWorld& w, WindowWatcher&) {
                     QTreeWidgetItem* node = w.Report(QString::fromUtf8("Wartości minutowe"));
                     uitest::uiOf(w.w).RapTree->setCurrentItem(node);
                     w.w->RapTreeClick();
                     uitest::uiOf(w.w).RapTreeMnu->popup(uitest::uiOf(w.w).RapTree->mapToGlobal(QPoint(10, 10)));
                     sweep::WaitFor([] { return !QApplication::activePopupWidget(); });
                     w.w->NodeGrAddmClick();
                     w.w->NodeAddmClick();
                     w.w->NodeEditmClick();
                     // Its question; the answer is no.
                     w.w->NodeDelmClick();
                     // Rejecting the delete question must leave the report in the tree.
                     ASSERT_TRUE(w.Report(QString::fromUtf8("Wartości minutowe")));
                 },
                 [](RaportWorld&, QWidget* window, int depth) {
                     // The node dialog's import file and data folder.
                     if (depth == 0 && sweep::Caption(window) == QString::fromUtf8("Właściwości raportu")) {
                         for (QToolButton* b : window->findChildren<QToolButton*>())
                             b->click();
                         for (QPushButton* b : window->findChildren<QPushButton*>())
                             if (b->text() == QStringLiteral("Import") || b->text() == QStringLiteral("Wybierz"))
                                 b->click();
                     }
                     return false;
                 }});
    c.push_back({"Generate", {"Raport - Konwersja na plik tymczasowy  (ESC - Anuluj)"}, false, {},
                 [](RaportWorld& w, WindowWatcher&) { w.Generate("Wartości minutowe", 1); },
                 [](RaportWorld&, QWidget*, int) { return true; }});
    c.push_back({"TableView", {"Wartości minutowe"}, false, [](RaportWorld& w) { w.Generate("Wartości minutowe", 1); },
                 [](RaportWorld& w, WindowWatcher&) { uitest::uiOf(w.w).BtnTabela->click(); },
                 [](RaportWorld&, QWidget* window, int depth) {
                     // Only the table window itself, at depth 0, presses "Do Pliku..". The dialog
                     // that opens from it is handled at depth 1 and rejected.
                     if (depth == 0)
                         if (QPushButton* b = Button(window, QStringLiteral("Do Pliku..")))
                             b->click();
                     return false;
                 }});
    c.push_back({"StatisticsView", {"Statystyka zmiennych", " Raport"}, false, [](RaportWorld& w) { w.Generate("Statystyka zmiennych", 3); },
                 [](RaportWorld& w, WindowWatcher&) { uitest::uiOf(w.w).BtnTabela->click(); },
                 [](RaportWorld&, QWidget* window, int depth) {
                     if (depth == 0)
                         if (QPushButton* b = Button(window, QStringLiteral("Podsumowanie..")))
                             b->click();
                     return false;
                 }});
    // No caption is required here. The case only needs some window checked and no findings.
    c.push_back({"StatementView", {}, false, [](RaportWorld& w) { w.Generate("Zestawienie energii", 24); },
                 [](RaportWorld& w, WindowWatcher&) { uitest::uiOf(w.w).BtnTabela->click(); }, {}});
    c.push_back({"ChartView", {"Wykres fali", "Parametry wykresu"}, false,
                 [](RaportWorld& w) { w.Generate("Wykres fali", 3); },
                 [](RaportWorld& w, WindowWatcher&) { uitest::uiOf(w.w).BtnWykres->click(); },
                 [](RaportWorld&, QWidget* window, int depth) {
                     // Each parameter page and the chart saved to a file; then the legend on top.
                     if (auto* chart = As<TOknoWkr>(window); chart && depth == 0) {
                         for (const char* name : {"ParamX", "ParamY", "ParamSerie", "Poziom", "WykrSave", "ParamL"})
                             chart->findChild<QAction*>(QString::fromLatin1(name))->trigger();
                         // The actions have changed the chart, so the chart window is checked
                         // again in its new state.
                         gWatcher->CheckNow(window);
                     }
                     // Only the parameters dialog showing TabSheet2 is filled in and accepted. Any
                     // other page returns false and is rejected.
                     if (auto* params = As<TDlgParam>(window); params && params->PageControl->currentWidget() ==
                                                                             params->TabSheet2) {
                         params->CheckWysLegend->setChecked(true);
                         params->RadioGLegend->button(2)->click(); // "góra"
                         params->BOk->click();
                         // BOk has already closed the dialog, so true keeps the watcher from
                         // rejecting it a second time.
                         return true;
                     }
                     return false;
                 }});
    c.push_back({"Events", {"Zdarzenia", "Filtr"}, false,
                 [](RaportWorld& w) {
                     QTreeWidgetItem* node = w.Report(QString::fromUtf8("Wartości minutowe"));
                     uitest::uiOf(w.w).RapTree->setCurrentItem(node);
                     w.w->RapTreeClick();
                 },
                 [](RaportWorld& w, WindowWatcher& watcher) {
                     // The events window is not modal. CheckShown picks it up from the watcher's
                     // list of shown windows before the test reaches into it.
                     uitest::uiOf(w.w).mZdarzenia->trigger();
                     watcher.CheckShown();
                     ASSERT_TRUE(uitest::liveWindow<TDlgAlarm>("DlgAlarm"));
                     uitest::liveWindow<TDlgAlarm>("DlgAlarm")->ButtonOtworz->click();
                     // Rechecks the events window after ButtonOtworz has changed what it shows.
                     watcher.CheckNow(uitest::liveWindow<TDlgAlarm>("DlgAlarm"));
                     uitest::liveWindow<TDlgAlarm>("DlgAlarm")->ButtonFiltr->click();
                 },
                 {}});
    c.push_back({"Print", {"Opcje wydruku", "Podgląd raportu", "Drukowanie", "Zachowaj jako"}, false, [](RaportWorld& w) { w.Generate("Wartości minutowe", 1); },
                 [](RaportWorld& w, WindowWatcher&) { uitest::uiOf(w.w).BtnPodglad->click(); },
                 [](RaportWorld&, QWidget* window, int depth) {
                     // From the options on to the preview, and from there the printer and the PDF file.
                     if (depth == 0 && window->objectName() == QStringLiteral("OpcjeWydruku")) {
                         // Accepting the options dialog, rather than letting the watcher reject
                         // it, is what leads on to the preview. True keeps the watcher from
                         // closing the dialog again.
                         static_cast<QDialog*>(window)->accept();
                         return true;
                     }
                     // The print and savePdf actions open the printing and save dialogs, which are
                     // checked and rejected at depth 1.
                     if (depth == 0 && sweep::Caption(window) == QString::fromUtf8("Podgląd raportu"))
                         for (const char* name : {"print", "savePdf"})
                             window->findChild<QAction*>(QString::fromLatin1(name))->trigger();
                     return false;
                 }});
    c.push_back({"About", {}, false, {}, [](RaportWorld& w, WindowWatcher&) { uitest::uiOf(w.w).mOprogramie->trigger(); }, {}});
    c.push_back({"Help", {}, false, {}, [](RaportWorld& w, WindowWatcher&) { uitest::uiOf(w.w).mPomoc->trigger(); }, {}});
    c.push_back({"Hint", {"Co można zrobić w programie Raport"}, false, {},
                 [](RaportWorld& w, WindowWatcher&) { uitest::uiOf(w.w).mPodpowiedz->trigger(); }, {}});
    return c;
}

// A case by its name in the test's listing.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RaportSweep : public ::testing::TestWithParam<Case> {};

// The order matters. The world is built first, the watcher is installed as an application event
// filter before Show, and gWatcher is set before any callback can use it.
TEST_P(RaportSweep, NoTextCutNoEnglish)
{
    const Case& c = GetParam();
    RaportWorld world(c.hint);
    // Without an inside callback, every modal window and menu is closed right after it has been
    // checked.
    WindowWatcher watcher([&](QWidget* w, int depth) { return c.inside ? c.inside(world, w, depth) : false; });
    gWatcher = &watcher;
    world.Show();
    if (c.prepare)
        c.prepare(world);
    c.open(world, watcher);
    // Catches non-modal windows that are still visible and have not been checked yet, such as the
    // events window.
    watcher.CheckShown();
    for (const char* caption : c.reach)
        EXPECT_TRUE(watcher.Checked().contains(QString::fromUtf8(caption)))
            << "not reached: " << caption << "; checked: " << watcher.Checked().join(" | ").toStdString();
    // Fails even for a case with an empty reach when nothing at all was checked.
    EXPECT_FALSE(watcher.Checked().isEmpty()) << "no window reached";
    EXPECT_TRUE(watcher.Findings().isEmpty()) << watcher.Findings().join("\n").toStdString();
    std::cout << "checked: " << watcher.Checked().join(" | ").toStdString() << "\n";
}

// Cases() is evaluated once, when the suite is instantiated. Each case's name becomes the suffix
// of its test name, so the names must stay distinct and be valid identifiers.
INSTANTIATE_TEST_SUITE_P(Windows, RaportSweep, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace raport::ui::sweeptest
