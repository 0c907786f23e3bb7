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

// The edit-mode tool bar: a gradient from yellow at the left to the window colour at the right,
// its labels in the palette's text colour on it.
TEST_F(ScreenshotTest, EditModeToolBarGradient)
{
    WriteTestConfig(program.path());
    Build();
    main->resize(800, 500);
    main->show();
    main->SetEditMode(1);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QToolBar* bar = main->ToolBar();
    const QImage image = bar->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const int y = image.height() / 2;
    const QColor left = image.pixelColor(1, y);
    const QColor right = image.pixelColor(image.width() - 2, y);
    EXPECT_GT(left.red(), 200);
    EXPECT_GT(left.green(), 200);
    EXPECT_LT(left.blue(), 80) << "yellow at the left";
    const QColor window = main->palette().color(QPalette::Window);
    EXPECT_LT(std::abs(right.lightness() - window.lightness()), 24) << "the window colour at the right";
    // No black band: the background behind the labels is light.
    int dark = 0;
    for (int x = 0; x < image.width(); ++x)
        dark += image.pixelColor(x, 1).lightness() < 60;
    EXPECT_LT(dark, image.width() / 10);
    const std::string shots = std::string(KALVERO_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(main->grab().save(QString::fromStdString(shots + "/kalvero-edit-toolbar-offscreen.png"), "PNG"));
    main->SetEditMode(0);
    EXPECT_TRUE(bar->styleSheet().isEmpty()) << "run mode: the plain bar";
}

} // namespace
} // namespace kalvero::test
