#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "kalvero/comm/Ports.h"
#include "kalvero/shell/devdialogs/DeviceDialogPart.h"
#include "kalvero/shell/devdialogs/DialogPort.h"
#include "kalvero/shell/devdialogs/DialogProgram.h"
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

} // namespace
} // namespace kalvero
