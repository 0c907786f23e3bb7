// The file dialogs read no file they list: a type or an icon guessed from a file's contents
// would open whatever a folder holds, and the read of a pipe or of /proc/kmsg never returns.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/qtlocale/FileTypes.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/Wait.h"

namespace {

class FileTypes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::installFileTypesByName(*qApp); }
};

std::string Comment(const char* mime)
{
    return QMimeDatabase().mimeTypeForName(QString::fromLatin1(mime)).comment().toStdString();
}

struct DialogCase {
    const char* what;
    // The dialog as the programs make theirs, given the folder of the files and an empty one.
    std::function<void(QFileDialog&, const QString& files, const QString& empty)> make;
    // The dialog shows the files, every one but the pipe (no dialog lists system entries).
    bool filesShown;
};

TEST_F(FileTypes, AFileDialogListsAFolderWithoutOpeningItsFiles)
{
    const DialogCase cases[] = {
        {"open, in the folder",
         [](QFileDialog& d, const QString& files, const QString&) {
             d.setDirectory(files);
             d.setFileMode(QFileDialog::ExistingFile);
             d.setNameFilter(QStringLiteral("szablon raportu (*.rap)"));
         },
         false},
        {"save, starting on a file of the folder",
         [](QFileDialog& d, const QString& files, const QString&) {
             d.setAcceptMode(QFileDialog::AcceptSave);
             d.selectFile(files + QStringLiteral("/kmsg"));
         },
         true},
        {"a folder chooser", [](QFileDialog& d, const QString& files, const QString&) {
             d.setFileMode(QFileDialog::Directory);
             d.setOption(QFileDialog::ShowDirsOnly);
             d.setDirectory(files);
         },
         false},
        // As one types /proc/ into the name field.
        {"open, the folder typed into the name field",
         [](QFileDialog& d, const QString& files, const QString& empty) {
             d.setDirectory(empty);
             d.setFileMode(QFileDialog::ExistingFile);
             d.show();
             auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
             ASSERT_NE(name, nullptr);
             QTest::keyClicks(name, files + QLatin1Char('/'));
         },
         true},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir files, empty;
        const std::set<std::string> names = test_support::LayOutFilesNotToRead(files.path().toStdString());
        test_support::OpenedFiles opened(files.path().toStdString());

        QFileDialog d(nullptr, QStringLiteral("Otwórz"), empty.path());
        d.setOption(QFileDialog::DontUseNativeDialog);
        auto* model = d.findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        c.make(d, files.path(), empty.path());
        d.show();
        // The listing comes from a thread; its files are typed as it comes in, before it is
        // said to be loaded.
        ASSERT_TRUE(test_support::WaitUntil([&] { return loaded.contains({files.path()}); }, std::chrono::seconds(5),
                                            [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(opened.Names(), std::set<std::string>{});

        if (!c.filesShown)
            continue;
        // Each still has a type told by its name, and an icon.
        EXPECT_EQ(model->rowCount(model->index(files.path())), int(names.size()) - 1);
        const auto file = [&](const std::string& name) { return model->index(files.filePath(QString::fromStdString(name))); };
        EXPECT_EQ(file("opis.txt").siblingAtColumn(2).data().toString().toStdString(), Comment("text/plain"));
        EXPECT_EQ(file("kmsg").siblingAtColumn(2).data().toString().toStdString(), Comment("application/octet-stream"));
        EXPECT_EQ(file("skrypt").siblingAtColumn(2).data().toString().toStdString(), Comment("application/octet-stream"));
        for (const std::string& name : names) {
            if (name != "potok") {
                EXPECT_FALSE(file(name).data(Qt::DecorationRole).value<QIcon>().isNull()) << name;
            }
        }
    }
}

// No desktop's list of types knows the programs' own files; the dialogs name them as the programs
// do, whatever the case of the name, and take only the last suffix for the type.
TEST_F(FileTypes, TheProgramsOwnFilesAreNamedByTheirSuffixes)
{
    const struct {
        const char* file;
        std::string type;
    } cases[] = {
        {"Vavizoz.cfg", "Plik konfiguracyjny"},
        {"Obrazy.gfc", "Plik obrazów synoptycznych"},
        {"Licznik.DEV", "Plik słownika"},
        {"zmienne.rap", "Szablon raportu"},
        {"RAPORT.DRZ", "Drzewko raportów"},
        {"secure.zzz", "Plik użytkowników"},
        {"Vavizoz.cfg.txt", Comment("text/plain")},
        {"rap", Comment("application/octet-stream")},
    };
    QTemporaryDir files;
    for (const auto& c : cases)
        std::ofstream((files.path() + QLatin1Char('/') + QString::fromUtf8(c.file)).toStdString()) << "\x01\x02";
    test_support::OpenedFiles opened(files.path().toStdString());

    QFileDialog d(nullptr, QStringLiteral("Otwórz"), files.path());
    d.setOption(QFileDialog::DontUseNativeDialog);
    auto* model = d.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    d.show();
    ASSERT_TRUE(test_support::WaitUntil([&] { return loaded.contains({files.path()}); }, std::chrono::seconds(5),
                                        [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }));
    QCoreApplication::processEvents();
    for (const auto& c : cases) {
        const QModelIndex type = model->index(files.filePath(QString::fromUtf8(c.file))).siblingAtColumn(2);
        EXPECT_EQ(type.data().toString().toStdString(), c.type) << c.file;
    }
    EXPECT_EQ(opened.Names(), std::set<std::string>{});
}

} // namespace
