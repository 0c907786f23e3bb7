// Windows open wide enough for their Polish: captions in a window manager's title bar, and the
// columns and places of Qt's file dialogs.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <optional>

#include "platform/qtlocale/QtTranslations.h"
#include "platform/qtlocale/WindowFit.h"

namespace {

// openbox, measured: the caption is centred over the bar and the three buttons take about
// 56 px at the right, so "Opcje wydruku" (about 100 px in the bold title font) is elided at a
// window width of 200 px and shown whole at 220.
int TitleBarNeed(const QWidget& w, const QString& caption)
{
    QFont bold = w.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(caption) + 112;
}

class WindowFit : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The file dialog's remembered sizes: none.
        static QTemporaryDir settings;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        platform::installPolishQtTranslations();
        platform::installWindowFit(*qApp);
    }
};

TEST_F(WindowFit, AShortMessageBoxOpensWideEnoughForItsCaption)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tamsor Kalvero"), QString::fromUtf8("Nieprawidłowe dane!"),
                    QMessageBox::Ok);
    int width = 0;
    QTimer::singleShot(0, &box, [&] {
        width = box.width();
        box.accept();
    });
    box.exec();
    EXPECT_GE(width, TitleBarNeed(box, box.windowTitle()));
}

TEST_F(WindowFit, AFixedSizeDialogGrowsForItsCaptionOnly)
{
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    QDialog narrow(&owner);
    narrow.setWindowTitle(QString::fromUtf8("Opcje wydruku"));
    narrow.setFixedSize(200, 195);
    narrow.show();
    EXPECT_GE(narrow.width(), TitleBarNeed(narrow, narrow.windowTitle()));
    EXPECT_EQ(narrow.height(), 195);
    // Still centred over its owner at its new width.
    EXPECT_NEAR(narrow.geometry().center().x(), owner.geometry().center().x(), 2);

    // One wide enough already keeps its size.
    QDialog wide;
    wide.setWindowTitle(QStringLiteral("Filtr"));
    wide.resize(400, 300);
    wide.show();
    EXPECT_EQ(wide.size(), QSize(400, 300));
}

TEST_F(WindowFit, TheFileDialogsColumnsAndPlacesFitTheirPolishTitles)
{
    QFileDialog d;
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setViewMode(QFileDialog::Detail);
    d.show();
    auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(view);
    QHeaderView* header = view->header();
    for (int c = 0; c < header->count(); ++c) {
        if (!header->isSectionHidden(c)) {
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
                << header->model()->headerData(c, Qt::Horizontal).toString().toStdString();
        }
    }
    // All of them in sight without scrolling.
    QCoreApplication::processEvents();
    EXPECT_LE(header->length(), view->viewport()->width());
    auto* places = d.findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_TRUE(places);
    const QFontMetrics fm(places->font());
    for (int r = 0; r < places->model()->rowCount(); ++r) {
        const QString place = places->model()->index(r, 0).data().toString();
        EXPECT_GT(places->viewport()->width(), fm.horizontalAdvance(place) + places->iconSize().width())
            << place.toStdString();
    }
}

// The folder's types are known only once its files are read, after the dialog is shown: the
// type column then widens for them ("Nieznany typ" of a report template).
TEST_F(WindowFit, TheFileDialogsTypeColumnFitsTheTypesOfItsFolder)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    QTemporaryDir folder;
    for (const char* name : {"tabela.rap", "wykres.rap"}) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x01\x02");
    }
    QFileDialog d(nullptr, QString(), folder.path());
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setViewMode(QFileDialog::Detail);
    d.show();
    auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(view);
    QAbstractItemModel* m = view->model();
    QDeadlineTimer deadline(5000);
    while (m->rowCount(view->rootIndex()) < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(m->rowCount(view->rootIndex()), 2);
    QCoreApplication::processEvents();
    const QFontMetrics fm(view->font());
    for (int r = 0; r < 2; ++r) {
        const QString type = m->index(r, 2, view->rootIndex()).data().toString();
        EXPECT_GE(view->header()->sectionSize(2), fm.horizontalAdvance(type)) << type.toStdString();
    }
    EXPECT_LE(view->header()->length(), view->viewport()->width());
    QLocale::setDefault(before);
}

TEST_F(WindowFit, AFrameIsMovedIntoTheAreaAndCutOnlyWhereItIsLarger)
{
    const QRect area(0, 0, 1280, 1000);
    const struct {
        const char* what;
        QRect frame, fitted;
    } cases[] = {
        {"inside: stays", {100, 100, 400, 300}, {100, 100, 400, 300}},
        {"past the bottom: up", {2, 468, 772, 552}, {2, 448, 772, 552}},
        {"past the right and the bottom: up and left", {1000, 900, 400, 300}, {880, 700, 400, 300}},
        {"above and left of it: down and right", {-50, -20, 400, 300}, {0, 0, 400, 300}},
        {"taller than the area: as tall, at its top", {100, 300, 400, 1200}, {100, 0, 400, 1000}},
        {"larger both ways: the area", {-10, -10, 2000, 1500}, area},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::FrameOnScreen(c.frame, area), c.fitted);
        // The area of a second screen to the right.
        EXPECT_EQ(platform::FrameOnScreen(c.frame.translated(1280, 0), area.translated(1280, 0)),
                  c.fitted.translated(1280, 0));
    }
}

// However a window is put off the screen as it opens (by the program before it shows it, in its
// own show handler, or too large for the screen), it opens wholly on it; a window that fits
// stays where it was put, and one the user moves later is left where it is.
TEST_F(WindowFit, AWindowOpensWhollyOnItsScreen)
{
    class MovesItself : public QDialog {
    public:
        std::optional<QPoint> to;

    protected:
        void showEvent(QShowEvent* e) override
        {
            QDialog::showEvent(e);
            if (to)
                move(*to);
        }
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        QPoint at;
        QSize size;
        bool movesItself;
    } cases[] = {
        {"past the bottom right", area.bottomRight() - QPoint(100, 80), {300, 200}, false},
        {"moved there in its show handler", area.bottomRight() - QPoint(100, 80), {300, 200}, true},
        {"taller than the screen", area.topLeft() + QPoint(40, 30), {300, area.height() + 100}, false},
        {"fitting", area.topLeft() + QPoint(40, 30), {300, 200}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MovesItself w;
        w.setWindowTitle(QStringLiteral("Okno"));
        w.resize(c.size);
        if (c.movesItself)
            w.to = c.at;
        else
            w.move(c.at);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        const QRect frame = w.frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
        if (c.size.height() <= area.height()) {
            EXPECT_EQ(w.size(), c.size);
        }
        if (area.contains(QRect(c.at, c.size + (frame.size() - w.size())))) {
            EXPECT_EQ(frame.topLeft(), c.at);
        }
        // Open: the window is the user's to move.
        w.move(area.bottomRight() - QPoint(50, 50));
        QCoreApplication::processEvents();
        EXPECT_EQ(w.frameGeometry().topLeft(), area.bottomRight() - QPoint(50, 50));
    }
}

} // namespace
