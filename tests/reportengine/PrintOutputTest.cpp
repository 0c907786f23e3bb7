// The preview shows every laid-out page and a printer run writes them all (a PDF printer here,
// read back with pdfinfo and pdftotext).
#include "platform/reportengine/ui/PrintOutput.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <gtest/gtest.h>

#include <memory>

using namespace platform::reportengine;
using test_support::CommandOutput;

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "print_output_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            app_ = new QApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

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
    view->updatePreview();
    EXPECT_EQ(view->pageCount(), 3);

    test_support::TempDir dir("print");
    const std::string file = (dir.path() / "p.pdf").string();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    PrintOptionsDialog options;
    EXPECT_EQ(options.windowTitle(), QStringLiteral("Opcje wydruku"));
    EXPECT_EQ(options.destination(), PrintOptionsDialog::Destination::Preview);
    options.apply(printer);
    ASSERT_TRUE(printDocument(paged, printer));
    const std::string info = CommandOutput("pdfinfo '" + file + "'");
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    const std::string text = CommandOutput("pdftotext -layout '" + file + "' -");
    EXPECT_NE(text.find("Łódź"), std::string::npos) << text;
    EXPECT_NE(text.find("Strona 3 z 3"), std::string::npos) << text;
}

} // namespace
