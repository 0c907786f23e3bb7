// The help viewer on a small book in a folder: the topic table, the search, the viewer's
// pages, links, history and contents, F1 by the focused widget's context, and the viewer
// opened from a modal dialog, and where it opens.
#include "platform/help/HelpBook.h"
#include "platform/help/HelpContext.h"
#include "platform/help/HelpViewer.h"
#include "platform/help/HelpWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <memory>

namespace platform::help {
namespace {

// ASSERT_TRUE inside a void helper returns only from this helper, so a failed open lets the
// calling SetUp carry on.
void Write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Both the <title> and the <h1> take the title as raw HTML. An "&amp;" passed in therefore stays
// an entity and reads as "&" once the page is parsed, as the table test expects of "Pompa &amp;
// zawór".
QByteArray Page(const char* title, const char* body)
{
    return QByteArray("<html><head><meta charset=\"utf-8\"><title>") + title + "</title></head><body><h1>" +
           title + "</h1>" + body + "</body></html>";
}

// index (0) with the pages a (5) and, under it, b (no number).
class HelpBookFixture : public ::testing::Test {
protected:
    // The table deliberately holds a comment line, a blank line, a CRLF ending and an indented "-
    // b.html" with no number. The book must skip the first two, accept the third, and place b one
    // level under a.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Write(dir.filePath("topics.txt"), "# comment\n0 index.html\n\n5 a.html\r\n  - b.html\n");
        // The index links to both pages, and a links to b. These are the links the viewer test
        // follows.
        Write(dir.filePath("index.html"), Page("Spis treści", "<a href=\"a.html\">A</a> <a href=\"b.html\">B</a>"));
        Write(dir.filePath("a.html"), Page("Pompa &amp; zawór", "<p>Ciśnienie wody.</p><a href=\"b.html\">dalej</a>"));
        Write(dir.filePath("b.html"), Page("Zawór", "<p>Przepływ wody.</p>"));
    }
    // The book is loaded fresh on every call. A test that rewrites the files before calling Book,
    // as the contents-width test does, sees the new files.
    HelpBook Book() const { return HelpBook::Load(dir.path()); }
    QTemporaryDir dir;
};

// Numbered topics map to their files, levels and parsed titles. Topic -1 and topic 7 find nothing.
// The unnumbered b is stored with topic -1 and level 1.
TEST_F(HelpBookFixture, TableGivesTopicsLevelsAndTitles)
{
    const HelpBook book = Book();
    ASSERT_EQ(book.Pages().size(), 3u);
    const struct {
        int topic;
        const char* file; // null: no page
        int level;
        const char* title;
    } cases[] = {
        {0, "index.html", 0, "Spis treści"}, {5, "a.html", 0, "Pompa & zawór"}, {-1, nullptr, 0, ""}, {7, nullptr, 0, ""},
    };
    for (const auto& c : cases) {
        const HelpPage* p = book.Topic(c.topic);
        // A null file means no page for that topic. Looking up -1 must not reach b, even though -1
        // is b's stored topic.
        if (!c.file) {
            EXPECT_EQ(p, nullptr) << c.topic;
            continue;
        }
        ASSERT_NE(p, nullptr) << c.topic;
        EXPECT_EQ(p->file, QString::fromLatin1(c.file));
        EXPECT_EQ(p->level, c.level);
        EXPECT_EQ(p->title, QString::fromUtf8(c.title));
    }
    // Pages() keeps the order of topics.txt, so index 2 is b.
    const HelpPage& b = book.Pages()[2];
    EXPECT_EQ(b.topic, -1);
    EXPECT_EQ(b.level, 1);
    EXPECT_EQ(b.title, QStringLiteral("Zawór"));
    // A URL with a fragment still maps to its page. b's URL resolved against "#x" keeps b's file
    // and only adds the fragment.
    EXPECT_EQ(book.PageAt(book.UrlOf(b).resolved(QUrl(QStringLiteral("#x")))), &b);
}

// Each query is split on whitespace and matched without regard to case. A page matches only when
// it holds every word, titles included, and results come in book order. "WODY  ciśnienie" has two
// spaces and upper case, yet only a.html holds both words. "zawór" finds a by its title "Pompa &
// zawór" and b by its title "Zawór". A blank query finds nothing.
TEST_F(HelpBookFixture, SearchFindsThePagesHoldingEveryWord)
{
    const HelpBook book = Book();
    const struct {
        const char* words;
        std::vector<const char*> files;
    } cases[] = {
        {"wody", {"a.html", "b.html"}},
        {"WODY  ciśnienie", {"a.html"}},
        {"zawór", {"a.html", "b.html"}}, // a title counts
        {"wody para", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) {
        std::vector<QString> found;
        for (const HelpPage* p : book.Search(QString::fromUtf8(c.words)))
            found.push_back(p->file);
        std::vector<QString> want;
        for (const char* f : c.files)
            want.push_back(QString::fromLatin1(f));
        EXPECT_EQ(found, want) << c.words;
    }
}

// The viewer opens topic 5, follows a link and walks back and forward through its history. A topic
// with no page falls back to the contents. The contents tree, the search list and Home each take
// it to the expected page.
TEST_F(HelpBookFixture, ViewerOpensTopicsFollowsLinksAndKeepsItsHistory)
{
    HelpViewer viewer(Book(), QStringLiteral("Test - Pomoc"));
    viewer.show();
    EXPECT_TRUE(viewer.ShowTopic(5));
    EXPECT_EQ(viewer.CurrentTitle(), QStringLiteral("Pompa & zawór"));
    EXPECT_EQ(viewer.Title->text(), viewer.CurrentTitle());
    // The window title is the name given to the viewer, then ": ", then the page title.
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Test - Pomoc: Pompa & zawór"));
    // Opening a page also selects that page's entry in the contents tree.
    EXPECT_EQ(viewer.Contents->currentItem()->text(0), viewer.CurrentTitle());

    // A link between pages stays in the viewer.
    emit viewer.Browser->anchorClicked(QUrl(QStringLiteral("b.html")));
    EXPECT_EQ(viewer.CurrentTitle(), QStringLiteral("Zawór"));
    EXPECT_TRUE(viewer.Back->isEnabled());
    viewer.Back->click();
    EXPECT_EQ(viewer.CurrentTitle(), QStringLiteral("Pompa & zawór"));
    EXPECT_EQ(viewer.Title->text(), viewer.CurrentTitle());
    EXPECT_TRUE(viewer.Forward->isEnabled());
    viewer.Forward->click();
    EXPECT_EQ(viewer.CurrentTitle(), QStringLiteral("Zawór"));

    // A topic without a page shows the contents.
    EXPECT_FALSE(viewer.ShowTopic(42));
    EXPECT_EQ(viewer.CurrentTitle(), QStringLiteral("Spis treści"));

    // The contents tree holds b under a; the search lists what it finds.
    QTreeWidgetItem* a = viewer.Contents->topLevelItem(1);
    ASSERT_EQ(a->childCount(), 1);
    emit viewer.Contents->itemClicked(a->child(0), 0);
    EXPECT_EQ(viewer.CurrentTitle(), QStringLiteral("Zawór"));
    // Setting the text is enough to run the search and fill the list; no button is pressed.
    viewer.SearchEdit->setText(QStringLiteral("ciśnienie"));
    ASSERT_EQ(viewer.Found->count(), 1);
    emit viewer.Found->itemClicked(viewer.Found->item(0));
    EXPECT_EQ(viewer.CurrentTitle(), QStringLiteral("Pompa & zawór"));
    viewer.Home->click();
    EXPECT_EQ(viewer.CurrentTitle(), QStringLiteral("Spis treści"));
}

// The contents open wide enough for every title at its depth; a title longer than the pane may
// grow is still shown whole, the tree scrolling sideways.
TEST_F(HelpBookFixture, TheContentsShowEveryTitleWhole)
{
    // The table gains a third level, c under b, and both titles are long. c's title is wider than
    // any pane may grow, so it is the one entry left to sideways scrolling.
    Write(dir.filePath("topics.txt"), "0 index.html\n5 a.html\n  - b.html\n    - c.html\n");
    Write(dir.filePath("b.html"), Page("Zawór zwrotny na powrocie instalacji", "<p>Przepływ.</p>"));
    Write(dir.filePath("c.html"), Page("Odpowietrznik automatyczny z zaworem stopowym, kołnierzowy, na pionie "
                                       "zasilającym budynku głównego", "<p>Powietrze.</p>"));
    HelpViewer viewer(Book(), QStringLiteral("Test - Pomoc"));
    viewer.show();
    QTreeWidget* tree = viewer.Contents;
    const QFontMetrics fm(tree->font());
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QModelIndex index = tree->indexFromItem(*it);
        const QRect shown = tree->visualRect(index);
        // Each title's text and its margins fit its cell, none elided.
        EXPECT_GE(shown.width(), fm.horizontalAdvance((*it)->text(0)) + 6) << (*it)->text(0).toStdString();
        if ((*it)->text(0).startsWith(QString::fromUtf8("Odpowietrznik")))
            continue; // longer than any pane: reached by scrolling
        // Every other title must end inside the viewport without scrolling. The pane opened wide
        // enough for it at its depth.
        EXPECT_LE(shown.left() + fm.horizontalAdvance((*it)->text(0)) + 6, tree->viewport()->width())
            << (*it)->text(0).toStdString();
    }
}

// A widget's context is its own number or, failing that, the nearest ancestor's. A widget with
// none anywhere above it gets 0. F1 reports the focused widget's context until the returned
// handler is deleted.
TEST(HelpContext, F1AsksForTheNearestContextAboveTheFocus)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new QWidget;
    auto* own = new QLineEdit;
    auto* inherits = new QLineEdit;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(own);
    panelLayout->addWidget(inherits);
    layout->addWidget(panel);
    // own has 106 of its own; inherits has none and reaches window's 100 through panel.
    SetHelpContext(&window, 100);
    SetHelpContext(own, 106);
    QWidget orphan;
    EXPECT_EQ(HelpContextAt(own), 106);
    EXPECT_EQ(HelpContextAt(inherits), 100);
    EXPECT_EQ(HelpContextAt(&orphan), 0);

    std::vector<int> asked;
    // InstallF1 hands back an object, held here in a unique_ptr. Deleting it ends the F1 handling,
    // which the reset below relies on.
    std::unique_ptr<QObject> f1(InstallF1(qApp, [&](int c) { asked.push_back(c); }));
    window.show();
    // Each editor gets F1, F2 and Shift+F1. Only the unmodified F1 is counted, so each editor adds
    // exactly one entry.
    for (QLineEdit* e : {own, inherits}) {
        e->setFocus();
        QTest::keyClick(e, Qt::Key_F1);
        QTest::keyClick(e, Qt::Key_F2);
        QTest::keyClick(e, Qt::Key_F1, Qt::ShiftModifier);
    }
    EXPECT_EQ(asked, (std::vector<int>{106, 100}));
    // After the handler is deleted, another F1 adds nothing, so the count stays at 2.
    f1.reset();
    QTest::keyClick(own, Qt::Key_F1);
    EXPECT_EQ(asked.size(), 2u);
}

// HelpWindow creates its viewer only on the first Show. That viewer is parented to the active
// modal dialog and reparented to no parent when the dialog goes. Later Show calls reuse the same
// viewer.
TEST_F(HelpBookFixture, ViewerOpenedFromAModalDialogIsItsWindowUntilItCloses)
{
    HelpWindow help(dir.path(), QStringLiteral("Test - Pomoc"));
    EXPECT_EQ(help.Viewer(), nullptr);
    auto dialog = std::make_unique<QDialog>();
    dialog->setModal(true);
    dialog->show();
    ASSERT_EQ(QApplication::activeModalWidget(), dialog.get());
    help.Show(5);
    HelpViewer* viewer = help.Viewer();
    ASSERT_NE(viewer, nullptr);
    // A window of the modal dialog is not blocked by it.
    EXPECT_EQ(viewer->parentWidget(), dialog.get());
    EXPECT_TRUE(viewer->isWindow());
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->CurrentTitle(), QStringLiteral("Pompa & zawór"));

    dialog->hide();
    // Destroying the dialog must not destroy its child viewer. It survives with no parent and
    // stays shown.
    dialog.reset();
    ASSERT_EQ(help.Viewer(), viewer);
    EXPECT_EQ(viewer->parentWidget(), nullptr);
    EXPECT_TRUE(viewer->isVisible());

    // Closed by the user, it stays closed until asked again, on the page asked.
    viewer->close();
    auto next = std::make_unique<QDialog>();
    next->setModal(true);
    next->show();
    next->hide();
    EXPECT_FALSE(viewer->isVisible());
    help.Show(0);
    EXPECT_EQ(help.Viewer(), viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->CurrentTitle(), QStringLiteral("Spis treści"));
}


// The frame is centred on the asker, or on the area when the asker is empty, then shifted to lie
// wholly inside the area. Asker (350,200,900,600) has centre (800,500), giving (350,190). No asker
// gives x=(1600-900)/2=350 and y=24+(976-620)/2=202. Asker (0,0,300,200) gives (-300,-210),
// clamped to (0,24). Asker (1500,900,400,300) gives (1250,740), clamped to (1600-900,
// 1000-620)=(700,380). Asker (-500,400,300,200) gives (-800,190), clamped to x=0.
TEST(HelpPlacement, TheFrameOpensCentredOnTheAskerAndWhollyWithinTheScreen)
{
    const QRect area(0, 24, 1600, 976); // a screen under a panel 24 pixels high
    struct Case {
        const char* what;
        QRect over;
        QRect want;
    };
    const QSize size(900, 620);
    const Case cases[] = {
        {"centred on the window that asked", QRect(350, 200, 900, 600), QRect(350, 190, 900, 620)},
        {"nothing asked: centred on the screen", QRect(), QRect(350, 202, 900, 620)},
        {"an asker at the top left corner: title bar below the panel", QRect(0, 0, 300, 200), QRect(0, 24, 900, 620)},
        {"an asker partly off the bottom right", QRect(1500, 900, 400, 300), QRect(700, 380, 900, 620)},
        {"an asker off the left edge", QRect(-500, 400, 300, 200), QRect(0, 190, 900, 620)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect r = PlacedFrame(QRect(QPoint(0, 0), size), c.over, area);
        EXPECT_EQ(r, c.want);
        EXPECT_TRUE(area.contains(r));
    }
    // Larger than the screen: as large as the screen, on it.
    const QRect big = PlacedFrame(QRect(0, 0, 2000, 1200), QRect(100, 100, 300, 200), area);
    EXPECT_EQ(big, area);
}

// This runs on the real primary screen. The first placement must keep the whole frame on screen.
// Once the viewer is open, later Show calls and reparenting must leave its position alone.
TEST_F(HelpBookFixture, ViewerOpensOnTheScreenOverTheAskerAndAnOpenOneIsNotMoved)
{
    HelpWindow help(dir.path(), QStringLiteral("Test - Pomoc"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A modal dialog in the screen's bottom right corner asks for help.
    QDialog dialog;
    dialog.setModal(true);
    dialog.resize(300, 200);
    // The dialog hangs 100 pixels past the area's right and bottom edges, so centring on it alone
    // would push the viewer off screen.
    dialog.move(area.right() - 200, area.bottom() - 100);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    help.Show(5);
    HelpViewer* viewer = help.Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->isVisible());
    // frameGeometry includes the window decorations and geometry does not, so both are checked to
    // lie inside the area.
    const QRect opened = viewer->frameGeometry();
    EXPECT_TRUE(area.contains(opened)) << opened.x() << "," << opened.y() << " " << opened.width() << "x"
                                       << opened.height();
    EXPECT_TRUE(area.contains(viewer->geometry()));
    EXPECT_GT(viewer->width(), 200);
    EXPECT_GT(viewer->height(), 200);

    // Open, it is raised where it is, whoever asks, also after its dialog has closed.
    viewer->move(area.topLeft() + QPoint(10, 15));
    const QRect moved = viewer->frameGeometry();
    help.Show(0);
    EXPECT_EQ(viewer->frameGeometry(), moved);
    dialog.hide();
    ASSERT_EQ(viewer->parentWidget(), nullptr);
    EXPECT_EQ(viewer->frameGeometry(), moved);
    QDialog other;
    other.setModal(true);
    other.show();
    help.Show(5);
    EXPECT_EQ(viewer->parentWidget(), &other);
    EXPECT_EQ(viewer->frameGeometry(), moved);
}

} // namespace
} // namespace platform::help
