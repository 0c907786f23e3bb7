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
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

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

} // namespace
