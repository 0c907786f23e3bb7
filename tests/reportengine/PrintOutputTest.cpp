// The preview shows every laid-out page and a printer run writes them all (a PDF printer here,
// read back with pdfinfo and pdftotext).
#include "platform/reportengine/ui/PrintOutput.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QPrinter>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

using namespace platform::reportengine;
using test_support::CommandOutput;

namespace {

// Creates the one QApplication these widget tests need before any test runs, and deletes it after
// all of them, since gtest calls a global environment's SetUp and TearDown once for the whole
// program.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The arguments are static because QApplication keeps references to argc and argv for as
        // long as it lives, so they must outlive SetUp.
        static int argc = 1;
        static char name[] = "print_output_test";
        static char* argv[] = {name, nullptr};
        // If an application already exists it is used as it is and app_ stays null, so the later
        // delete does nothing.
        if (!QApplication::instance())
            app_ = new QApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};
// Registering at namespace scope puts the environment in front of every test in the binary without
// a main of its own; gtest takes ownership of the object.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Three empty pictures of 400 by 700 and a closing paragraph; the tests expect exactly three pages
// from this, so the paragraph shares the third page, and the footer there reads "Strona 3 z 3".
Document threePages()
{
    Document d;
    d.title = QStringLiteral("Wydruk próbny");
    d.footer = QStringLiteral("Strona %p z %n");
    for (int i = 0; i < 3; ++i)
        d.body.push_back(Block::picture(QByteArray(), {400, 700}));
    d.body.push_back(Block::paragraph(QStringLiteral("Łódź")));
    return d;
}

TEST(PrintOutput, PreviewShowsEveryPageAndPrinterWritesThem)
{
    const PagedDocument paged = paginate(threePages());
    ASSERT_EQ(paged.pages.size(), 3u);

    std::unique_ptr<QDialog> preview(createPreview(paged));
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Podgląd raportu"));
    QPrintPreviewWidget* view = previewWidget(preview.get());
    ASSERT_NE(view, nullptr);
    // updatePreview makes the widget build its pages now, without the dialog being shown, so
    // pageCount can be read.
    view->updatePreview();
    EXPECT_EQ(view->pageCount(), 3);

    test_support::TempDir dir("print");
    const std::string file = (dir.path() / "p.pdf").string();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    // A new options dialog starts with the preview as its destination; apply hands its choices to
    // the printer that printDocument then draws on.
    PrintOptionsDialog options;
    EXPECT_EQ(options.windowTitle(), QStringLiteral("Opcje wydruku"));
    EXPECT_EQ(options.destination(), PrintOptionsDialog::Destination::Preview);
    options.apply(printer);
    ASSERT_TRUE(printDocument(paged, printer));
    const std::string info = CommandOutput("pdfinfo '" + file + "'");
    // pdfinfo pads its labels with spaces, so the search text carries the exact run of spaces
    // before the count.
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    const std::string text = CommandOutput("pdftotext -layout '" + file + "' -");
    // pdftotext can only give back "Łódź" if the text was written as text with its Polish letters,
    // not dropped or drawn as shapes.
    EXPECT_NE(text.find("Łódź"), std::string::npos) << text;
    EXPECT_NE(text.find("Strona 3 z 3"), std::string::npos) << text;
}

TEST(PrintOutput, PreviewToolBarZoomsTurnsPagesPrintsAndSaves)
{
    const PagedDocument paged = paginate(threePages());
    test_support::TempDir dir("preview");
    const QString pdf = QString::fromStdString((dir.path() / "zapis").string()); // ".pdf" is added
    const QString printed = QString::fromStdString((dir.path() / "druk.pdf").string());
    // The two callbacks answer what the save and print actions would otherwise ask the user: a
    // file name for the PDF, and a printer set to write a PDF file, with true to go on.
    PreviewDialogs asks;
    asks.pdfFile = [&pdf](QWidget*) { return pdf; };
    asks.printer = [&printed](QPrinter& p, QWidget*) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(printed);
        return true;
    };
    std::unique_ptr<QDialog> preview(createPreview(paged, nullptr, asks));
    // Showing the dialog and processing events lays out the tool bar and labels and lets the view
    // render before anything is read.
    preview->resize(900, 700);
    preview->show();
    QApplication::processEvents();
    QPrintPreviewWidget* view = previewWidget(preview.get());
    ASSERT_NE(view, nullptr);
    // Actions are looked up by object name; a missing one fails the test with that name.
    auto act = [&](const char* name) {
        QAction* a = preview->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    };
    QLabel* page = preview->findChild<QLabel*>(QStringLiteral("pageLabel"));
    QLabel* zoom = preview->findChild<QLabel*>(QStringLiteral("zoomLabel"));
    ASSERT_TRUE(page && zoom);
    EXPECT_EQ(page->text().trimmed(), QStringLiteral("Strona 1 z 3"));
    EXPECT_EQ(zoom->text(), QStringLiteral("100 %"));
    EXPECT_FALSE(act("previousPage")->isEnabled());
    EXPECT_FALSE(act("firstPage")->isEnabled());

    // From page 1: nextPage goes to 2 with both directions open, lastPage to 3 where forward is
    // off, previousPage back to 2, firstPage to 1 where backward is off.
    const struct {
        const char* action;
        int page;
        bool nextEnabled, previousEnabled;
    } steps[] = {{"nextPage", 2, true, true}, {"lastPage", 3, false, true}, {"previousPage", 2, true, true},
                 {"firstPage", 1, true, false}};
    for (const auto& st : steps) {
        SCOPED_TRACE(st.action);
        act(st.action)->trigger();
        QApplication::processEvents();
        EXPECT_EQ(view->currentPage(), st.page);
        EXPECT_EQ(page->text().trimmed(), QStringLiteral("Strona %1 z 3").arg(st.page));
        EXPECT_EQ(act("nextPage")->isEnabled(), st.nextEnabled);
        // lastPage is held to nextEnabled because both only move forward and go off together on
        // the last page.
        EXPECT_EQ(act("lastPage")->isEnabled(), st.nextEnabled);
        EXPECT_EQ(act("previousPage")->isEnabled(), st.previousEnabled);
    }

    act("zoomIn")->trigger();
    // Zoom moves in steps of 0.25: one zoomIn from 1.0 gives 1.25, and the two zoomOut calls below
    // give 1.25 − 0.5 = 0.75.
    EXPECT_DOUBLE_EQ(view->zoomFactor(), 1.25);
    EXPECT_EQ(zoom->text(), QStringLiteral("125 %"));
    act("zoomOut")->trigger();
    act("zoomOut")->trigger();
    EXPECT_DOUBLE_EQ(view->zoomFactor(), 0.75);
    act("fitWidth")->trigger();
    EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitToWidth);
    act("fitPage")->trigger();
    EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitInView);

    act("savePdf")->trigger();
    act("print")->trigger();
    // Three pages in both files shows that saving and printing from the preview write the whole
    // document, not only the page on screen.
    for (const QString& f : {pdf + ".pdf", printed}) {
        SCOPED_TRACE(f.toStdString());
        const std::string info = CommandOutput("pdfinfo '" + f.toStdString() + "'");
        EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    }

    // The window's picture holds the tool bar above the pages.
    QToolBar* bar = preview->findChild<QToolBar*>(QStringLiteral("previewTools"));
    ASSERT_NE(bar, nullptr);
    const QImage shot = preview->grab().toImage();
    EXPECT_TRUE(shot.rect().contains(bar->geometry()));
    // QRect::bottom is the last row inside the rectangle, so this lets the bar end at most on the
    // view's first row.
    EXPECT_LT(bar->geometry().bottom(), view->geometry().top() + 1);
    std::set<QRgb> colours;
    const QRect r = bar->geometry();
    // Every second pixel is sampled to keep the loop short; more than two colours means the bar
    // holds more than a flat background and one other colour.
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 2u) << "the tool bar is drawn";
    // The picture is saved under the build folder to be looked at; nothing in the test reads it
    // back.
    const std::filesystem::path shots = std::filesystem::path(KALVERO_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    shot.save(QString::fromStdString((shots / "print-preview.png").string()), "PNG");
}

TEST(PrintOutput, PrintingTellsEachPageAndStopsWhenTold)
{
    const PagedDocument paged = paginate(threePages());
    test_support::TempDir dir("print-stop");
    const std::string file = (dir.path() / "p.pdf").string();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    std::vector<int> told;
    // The callback gets each page number from 1 and answers whether to go on: true for 1, false
    // for 2, so page 3 is never told and printDocument returns false.
    EXPECT_FALSE(printDocument(paged, printer, [&told](int page) {
        told.push_back(page);
        return page < 2;
    }));
    EXPECT_EQ(told, (std::vector<int>{1, 2}));

    std::vector<int> laidOut;
    // paginate also tells each page it lays out, here 1, 2 and 3 for the three pictures.
    paginate(threePages(), [&laidOut](int page) { laidOut.push_back(page); });
    EXPECT_EQ(laidOut, (std::vector<int>{1, 2, 3}));
}

} // namespace
