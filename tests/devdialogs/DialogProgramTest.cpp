#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "kalvero/comm/Ports.h"
#include "kalvero/devdialogs/DeviceDialogPart.h"
#include "kalvero/devdialogs/DialogPort.h"
#include "kalvero/devdialogs/DialogProgram.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devdialogs/FakeParamDevice.h"

namespace kalvero {
namespace {

using test::TFakeParamDevice;

std::unique_ptr<TFakeParamDevice> Device(const char* name)
{
    auto d = std::make_unique<TFakeParamDevice>(name, 132);
    d->Add(0, 1, "Odczyty");
    d->Add(1, 2, "Temperatura", 215, 1, platform::utf8ToCp1250("°C"));
    d->Add(100, 1, "Parametry regulacji");
    d->Add(101, 2, "Zadana", 200, 1, platform::utf8ToCp1250("°C"));
    d->Add(102, 2, "Tryb", 1, 0, "", platform::utf8ToCp1250("Wył\rZał\rAuto"));
    return d;
}

struct DialogProgramTest : ::testing::Test {
    std::unique_ptr<TFakeParamDevice> a = Device("Reg1"), b = Device("Reg2");
    DialogProgramTest() { a->SetNextLink(b.get()); }
    ~DialogProgramTest() override { a->SetNextLink(nullptr); }
};

TEST_F(DialogProgramTest, ReadsSetsAndCopiesAGroupBetweenDevices)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("reg.txt");
    TDialogProgram dlg;
    dlg.SetObjects(a.get());
    dlg.askSaveName = [&] { return file; };
    dlg.askOpenName = [&] { return file; };
    QString shown;
    dlg.showMessage = [&](const QString& s) { shown = s; };
    dlg.show();
    ASSERT_EQ(dlg.deviceBox->count(), 2);
    ASSERT_EQ(dlg.groupBox->count(), 2);
    dlg.groupBox->setCurrentIndex(1);
    dlg.ComboBox3Click();
    ASSERT_EQ(dlg.paramList->count(), 2);
    EXPECT_EQ(dlg.paramList->item(0)->text(), QString::fromUtf8("Zadana\t20.0  °C"));

    dlg.paramList->setCurrentRow(1);
    dlg.ListBox2Click();
    EXPECT_EQ(dlg.valueBox->count(), 3);
    EXPECT_EQ(dlg.valueBox->currentText(), QString::fromUtf8("Zał"));

    dlg.paramList->setCurrentRow(0);
    dlg.ListBox2Click();
    dlg.valueBox->setEditText("12,5");
    dlg.findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(dlg.paramList->item(0)->text(), QString::fromUtf8("Zadana\t12.5  °C"));
    EXPECT_EQ(a->writes, (std::vector<std::pair<int, double>>{{101, 125}}));

    const QPixmap shot = dlg.grab();
    ASSERT_FALSE(shot.isNull());
    const std::string shots = std::string(KALVERO_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(shot.save(QString::fromStdString(shots + "/kalvero-param-dialog.png"), "PNG"));

    // Save from the first device (file commands run with no line chosen: a fresh group choice).
    dlg.ComboBox3Click();
    dlg.valueBox->setEditText("DoPliku");
    dlg.findChild<QPushButton*>("Button1")->click();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("100=132\r\n101=12.5\r\n102=Za\xB3\r\n"));
    saved.close();

    // Write it back to the second device.
    dlg.deviceBox->setCurrentIndex(1);
    dlg.ComboBox2Change();
    dlg.groupBox->setCurrentIndex(1);
    dlg.ComboBox3Click();
    dlg.valueBox->setEditText("ZPliku");
    dlg.findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(shown, QString::fromUtf8("Wykonano 3  Błędy 0"));
    EXPECT_EQ(b->writes, (std::vector<std::pair<int, double>>{{101, 125}, {102, 1}}));
    EXPECT_TRUE(dlg.paramList->item(0)->text().startsWith('*'));
    EXPECT_TRUE(dlg.paramList->item(1)->text().startsWith('*'));
    EXPECT_EQ(dlg.statusLine->text(), QString::fromUtf8("Zapis: 1  Błędy: 0 Kod: 102"));
}

// The box a command shows: its title and text (the box answered at once).
std::pair<QString, QString> BoxOf(const std::function<void()>& command)
{
    std::pair<QString, QString> seen;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen = {box->windowTitle(), box->text()};
            box->accept();
        }
    });
    command();
    return seen;
}

// The file commands' boxes carry the program's title, and a file that cannot be used is
// named in a Polish sentence before the system's reason.
TEST_F(DialogProgramTest, FileCommandBoxesSayWhatFailedUnderTheProgramsTitle)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("reg.txt");
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("100=132\r\n101=12.5\r\n");
    f.close();
    const QString missing = dir.filePath("brak.txt");
    const QString noFolder = dir.filePath("brak/reg.txt");
    const struct {
        const char* command;
        QString file;
        QString text; // the box's text, or its start followed by the system's reason
        bool whole;
    } cases[] = {
        {"ZPliku", good, QString::fromUtf8("Wykonano 2  Błędy 0"), true},
        {"ZPliku", missing, QString::fromUtf8("Nie można odczytać pliku %1: ").arg(missing), false},
        {"DoPliku", noFolder, QString::fromUtf8("Nie można zapisać pliku %1: ").arg(noFolder), false},
    };
    for (const auto& c : cases) {
        TDialogProgram dlg;
        dlg.SetObjects(a.get());
        dlg.askSaveName = [&] { return c.file; };
        dlg.askOpenName = [&] { return c.file; };
        dlg.show();
        dlg.groupBox->setCurrentIndex(1);
        dlg.ComboBox3Click();
        dlg.valueBox->setEditText(QString::fromLatin1(c.command));
        const auto [title, text] = BoxOf([&] { dlg.findChild<QPushButton*>("Button1")->click(); });
        EXPECT_EQ(title, QStringLiteral("Tamsor Kalvero")) << c.command;
        if (c.whole) {
            EXPECT_EQ(text, c.text);
        } else {
            EXPECT_TRUE(text.startsWith(c.text) && text.size() > c.text.size()) << text.toStdString();
        }
    }
}

TEST(DeviceDialogPart, OpensBothDialogsModally)
{
    if (!Ports.Constructed())
        ConstructPorts();
    TDeviceDialogPart part;
    QString seen;
    auto closeModal = [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (w) {
            seen = w->windowTitle();
            static_cast<QDialog*>(w)->reject();
        }
    };
    QTimer::singleShot(0, closeModal);
    part.ShowPortDialog();
    EXPECT_EQ(seen, QString::fromUtf8("Ustawienia portów"));
    auto d = Device("Reg");
    QTimer::singleShot(0, closeModal);
    part.ShowProgramDialog(d.get());
    EXPECT_EQ(seen, QString::fromUtf8("Parametry"));
    DestroyPorts();
}

// The ink of one row of a grab, cut into runs wherever at least `gap` blank pixels lie
// between them: {first x, last x} of each run.
std::vector<std::pair<int, int>> InkRuns(const QImage& image, const QRect& row, int gap)
{
    const QColor blank = image.pixelColor(image.width() - 2, row.center().y());
    std::vector<std::pair<int, int>> runs;
    int lastInk = -gap - 1;
    for (int x = row.left(); x < image.width() - 2; ++x) {
        bool ink = false;
        for (int y = row.top(); y <= row.bottom() && !ink; ++y)
            ink = image.pixelColor(x, y) != blank;
        if (!ink)
            continue;
        if (runs.empty() || x - lastInk > gap)
            runs.emplace_back(x, x);
        runs.back().second = x;
        lastInk = x;
    }
    return runs;
}

// Each line shows its name and, from one tab stop on, its value with the unit beside it, whole
// and within the list's width, at the dialog's opening width and at its narrowest; a name too
// long for its column is cut and the row's tooltip shows the whole line. Nothing scrolls sideways.
TEST_F(DialogProgramTest, ValueAndUnitShowTogetherWithinTheListsWidth)
{
    struct Line {
        const char* name;
        double raw;
        int decimals;
        const char* unit;
        const char* pickList;
    };
    const Line lines[] = {
        {"Zadana", 200, 1, "°C", ""},
        {"Przekładnik prądowy strony pierwotnej układu pomiarowego", 123456, 0, "A", ""},
        {"Temp. zimnych końców przy kompensacji ręcznej", 1, 0, "°C", "bezwzględny dolny\rbezwzględny górny"},
        {"Sposób pracy wyjścia", 0, 0, "", "przekaźnikowe\rciągłe"},
        {"Stała licznika", 1234567, 3, "kWh/imp", ""},
    };
    TFakeParamDevice device("Dlugie", 132);
    device.Add(0, 1, "Grupa");
    int index = 1;
    for (const Line& l : lines)
        device.Add(index++, 2, platform::utf8ToCp1250(l.name), l.raw, l.decimals, platform::utf8ToCp1250(l.unit),
                   platform::utf8ToCp1250(l.pickList));
    TDialogProgram dlg;
    dlg.SetObjects(&device);
    dlg.show();
    dlg.groupBox->setCurrentIndex(0);
    dlg.ComboBox3Click();
    ASSERT_EQ(dlg.paramList->count(), int(std::size(lines)));
    // The line texts stay "name TAB value, two blanks, unit".
    EXPECT_EQ(dlg.paramList->item(0)->text(), QString::fromUtf8("Zadana\t20.0  °C"));
    EXPECT_EQ(dlg.paramList->item(2)->text(),
              QString::fromUtf8("Temp. zimnych końców przy kompensacji ręcznej\tbezwzględny górny  °C"));

    const QFontMetrics fm(dlg.paramList->font());
    for (int width : {dlg.width(), dlg.minimumWidth()}) {
        SCOPED_TRACE(width);
        dlg.resize(width, dlg.height());
        dlg.paramList->clearSelection();
        QApplication::processEvents();
        EXPECT_EQ(dlg.paramList->horizontalScrollBar()->maximum(), 0);
        QWidget* viewport = dlg.paramList->viewport();
        const QImage image = viewport->grab().toImage();
        int valueStart = -1;
        int cut = 0;
        for (int r = 0; r < dlg.paramList->count(); ++r) {
            SCOPED_TRACE(lines[r].name);
            const QString text = dlg.paramList->item(r)->text();
            const QString name = text.section(QLatin1Char('\t'), 0, 0);
            const QString valueAndUnit = text.section(QLatin1Char('\t'), 1).trimmed();
            const QRect rect = dlg.paramList->visualItemRect(dlg.paramList->item(r));
            // The words of a text, and a value and its unit, lie closer than 14 pixels; the name
            // and the value further apart.
            const auto runs = InkRuns(image, rect, 14);
            ASSERT_EQ(runs.size(), 2u);
            EXPECT_LT(runs[0].second, runs[1].first);
            // The value and its unit drawn whole, inside the list.
            const int inkWidth = runs[1].second - runs[1].first + 1;
            EXPECT_GE(inkWidth, fm.horizontalAdvance(valueAndUnit) - 4) << valueAndUnit.toStdString();
            EXPECT_LT(runs[1].second, viewport->width());
            if (valueStart < 0)
                valueStart = runs[1].first;
            EXPECT_NEAR(runs[1].first, valueStart, 2);
            // A name cut short shows whole in the tooltip.
            if (runs[0].second - runs[0].first + 1 < fm.horizontalAdvance(name) - 4) {
                ++cut;
                QHelpEvent help(QEvent::ToolTip, rect.center(), viewport->mapToGlobal(rect.center()));
                QApplication::sendEvent(viewport, &help);
                EXPECT_EQ(QToolTip::text(), name + QStringLiteral(": ") + valueAndUnit);
            }
        }
        // The two long names at the narrowest.
        if (width == dlg.minimumWidth())
            EXPECT_EQ(cut, 2);
    }
}

} // namespace
} // namespace kalvero
