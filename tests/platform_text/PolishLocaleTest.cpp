// Qt names and formats in Polish for a user whose environment says otherwise (the tests run
// with LANG=C.UTF-8), while the environment stays the user's for the C library and for
// programs started later.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemModel>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/qtlocale/QtTranslations.h"
#include "tests/support/Wait.h"

namespace {

std::optional<std::string> lcAllBefore;

TEST(PolishLocale, TheFileDialogsModelShowsPolishDatesSizesAndTypes)
{
    QTemporaryDir dir;
    // A file of no known type, last changed at a fixed time.
    const QString path = dir.filePath(QStringLiteral("dane.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x01\x02\x03\xfe\xff\x00\x07", 7));
    f.flush();
    const QDateTime changed(QDate(2026, 12, 15), QTime(8, 25));
    ASSERT_TRUE(f.setFileTime(changed, QFileDevice::FileModificationTime));
    f.close();

    QFileSystemModel model;
    model.setRootPath(dir.path());
    QModelIndex file;
    ASSERT_TRUE(test_support::WaitUntil(
        [&] {
            file = model.index(path);
            return file.isValid() && !file.siblingAtColumn(3).data().toString().isEmpty();
        },
        std::chrono::seconds(5), [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }));
    const QString size = file.siblingAtColumn(1).data().toString();
    const QString type = file.siblingAtColumn(2).data().toString();
    const QString date = file.siblingAtColumn(3).data().toString();
    EXPECT_EQ(date.toStdString(), "15.12.2026 08:25") << "not \"15 Dec 2026 08:25:00\"";
    EXPECT_FALSE(type.contains(QStringLiteral("unknown"), Qt::CaseInsensitive)) << type.toStdString();
    EXPECT_FALSE(size.contains(QStringLiteral("bytes"))) << size.toStdString();
    EXPECT_EQ(QLocale().monthName(12, QLocale::LongFormat), QString::fromUtf8("grudnia"));
}

TEST(PolishLocale, TheEnvironmentStaysTheUsers)
{
    // Whatever LC_ALL was before, it is again: a program started from here gets it.
    const char* now = std::getenv("LC_ALL");
    EXPECT_EQ(now ? std::optional<std::string>(now) : std::nullopt, lcAllBefore);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (const char* all = std::getenv("LC_ALL"))
        lcAllBefore = all;
    platform::usePolishLocale();
    QApplication app(argc, argv);
    platform::installPolishQtTranslations();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
