// The main window with a configuration open, grabbed to PNG (in the test's folder and under
// the build tree's screenshots/ for people to look at).
#include <set>

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>

#include "kalvero/screens/Okno.h"
#include "tests/shell/MainFormTestSupport.h"

namespace kalvero::test {
namespace {

using ScreenshotTest = MainFormFixture;

TEST_F(ScreenshotTest, MainWindowWithAConfigurationOpen)
{
    WriteTestConfig(program.path());
    Build();
    main->resize(1024, 700);
    main->show(); // the first show opens the configuration
    ASSERT_TRUE(main->TableWindow());
    main->EditAddOknoExecute();
    Okno->Obraz1Click();
    Okno->SubWindow()->showNormal();
    Okno->SubWindow()->setGeometry(20, 20, 520, 360);
    main->SetArchiveStatus(1234);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();

    const QPixmap shot = main->grab();
    const QImage image = shot.toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), main->size() * shot.devicePixelRatio());
    // Menus, tool bar, MDI children and status bar make more than a handful of colours.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8u);
    EXPECT_TRUE(main->ToolBar()->isVisible());
    EXPECT_TRUE(main->statusBar()->isVisible());

    const QString local = program.qpath() + "/kalvero-main.png";
    ASSERT_TRUE(shot.save(local, "PNG"));
    EXPECT_FALSE(QImage(local).isNull());
    const std::string shots = std::string(KALVERO_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(shot.save(QString::fromStdString(shots + "/kalvero-main.png"), "PNG"));
}

} // namespace
} // namespace kalvero::test
