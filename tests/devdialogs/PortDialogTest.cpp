/*
 * Tests the port settings dialog in three layers: PortSettingsFromDialog and PortDialogFields
 * convert between a stored TPortSettings record and the dialog's control values, ApplyPortSettings
 * stores a record on a port and decides whether the port must close, and TDialogPort shows and
 * applies the record of the chosen port. The logic tests need only a FakePortRig, while the widget
 * test works on the global Ports table, which its fixture builds before the test and destroys
 * after it.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <string>

#include "kalvero/comm/Ports.h"
#include "kalvero/devdialogs/DialogPort.h"
#include "kalvero/devdialogs/PortDialogLogic.h"
#include "tests/comm/FakeLine.h"

namespace kalvero {
namespace {

TEST(PortDialogLogic, ControlsGiveTheStoredRecord)
{
    // The old record is port 3's defaults with reserved set to 77, so each case can show two
    // things: portNumber comes from the argument (9) and not from old, and reserved is carried
    // over untouched.
    TPortSettings old = TPortSettings::Defaults(3);
    old.reserved = 77;
    struct Case {
        const char* name;
        TPortDialogFields f;
        int timeout, socketPort, baud, protocol, lineMode;
        std::string host;
    };
    const std::string longHost(40, 'h');
    // The field order is baud, protocol, line mode, timeout, host, socket port. Traced: "Auto" or
    // an empty timeout gives -1, and "x" as a socket port gives 0. " 4001 " is read as 4001
    // despite its spaces, a 40-character host is cut to 29, and -1 in a list keeps the old
    // record's value.
    const Case cases[] = {
        {"auto timeout", {6, 8, 2, "Auto", "10.0.0.5", "502"}, -1, 502, 6, 8, 2, "10.0.0.5"},
        {"short timeout", {0, 0, 0, "50", "", "0"}, 50, 0, 0, 0, 0, ""},
        {"explicit timeout", {12, 9, 1, "250", "", "x"}, 250, 0, 12, 9, 1, ""},
        {"host cut", {5, 0, 2, "", longHost, " 4001 "}, -1, 4001, 5, 0, 2, std::string(29, 'h')},
        {"no selection keeps the old values", {-1, -1, -1, "1000", "a", "1"}, 1000, 1, old.baudIndex,
         old.protocol, old.lineMode, "a"},
    };
    for (const Case& c : cases) {
        const TPortSettings s = PortSettingsFromDialog(old, 9, c.f);
        EXPECT_EQ(s.portNumber, 9) << c.name;
        EXPECT_EQ(s.timeout, c.timeout) << c.name;
        EXPECT_EQ(s.socketPort, c.socketPort) << c.name;
        EXPECT_EQ(s.baudIndex, c.baud) << c.name;
        EXPECT_EQ(s.protocol, c.protocol) << c.name;
        EXPECT_EQ(s.lineMode, c.lineMode) << c.name;
        EXPECT_EQ(s.Host(), c.host) << c.name;
        EXPECT_EQ(s.reserved, 77) << c.name;
    }
    // The reverse direction: a stored timeout of 0 is shown as "Auto", and any other timeout as
    // its number.
    TPortSettings shown = old;
    shown.timeout = 0;
    EXPECT_EQ(PortDialogFields(shown).timeout, "Auto");
    shown.timeout = 50;
    EXPECT_EQ(PortDialogFields(shown).timeout, "50");
}

// ApplyPortSettings closes an open port only when the port number, line mode, host or socket port
// changes. Baud rate and timeout changes are stored while the port stays open, and the record is
// stored in every case.
TEST(PortDialogLogic, OnlyAChangeOfWhereThePortLeadsClosesIt)
{
    struct Case {
        const char* name;
        void (*change)(TPortSettings&);
        bool closes;
    };
    const Case cases[] = {
        {"same record", [](TPortSettings&) {}, false},
        {"baud rate", [](TPortSettings& s) { s.baudIndex = 7; }, false},
        {"timeout", [](TPortSettings& s) { s.timeout = 500; }, false},
        {"port number", [](TPortSettings& s) { s.portNumber = 4; }, true},
        {"line mode", [](TPortSettings& s) { s.lineMode = lmRtsControl; }, true},
        {"host", [](TPortSettings& s) { s.SetHost("10.1.1.1"); }, true},
        {"socket port", [](TPortSettings& s) { s.socketPort = 502; }, true},
    };
    for (const Case& c : cases) {
        commtest::FakePortRig rig;
        TPort& port = *rig.port;
        // The port is opened first; otherwise a close could not be told apart from a port that was
        // never open.
        ASSERT_EQ(port.Open(0), 0) << c.name;
        TPortSettings s;
        // Starting from the port's own record makes "same record" truly equal, so any close comes
        // only from the one field the case changes.
        port.GetSettings(s);
        c.change(s);
        ApplyPortSettings(port, s);
        EXPECT_EQ(port.OpenState() == PortClosed, c.closes) << c.name;
        EXPECT_EQ(port.StoredSettings(), s) << c.name;
    }
}

// Ports is global, so each test constructs and destroys it and no stored settings leak from one
// test into the next.
struct PortDialogTest : ::testing::Test {
    void SetUp() override { ConstructPorts(); }
    void TearDown() override { DestroyPorts(); }
};

TEST_F(PortDialogTest, ShowsAndAppliesTheChosenPort)
{
    TPortSettings tenth = TPortSettings::Defaults(9);
    tenth.baudIndex = 8;
    tenth.protocol = ppModbusTcp;
    tenth.lineMode = lmSocket;
    tenth.timeout = 0;
    tenth.SetHost("192.168.1.20");
    tenth.socketPort = 502;
    // The record is stored before the dialog exists, so selecting index 9 below must load it from
    // Ports.
    Ports[9].StoreSettings(tenth);

    TDialogPort dlg;
    dlg.show();
    // There are 100 ports, and list index i is labelled COM(i+1), so index 9 is COM10.
    ASSERT_EQ(dlg.portList->count(), 100);
    EXPECT_EQ(dlg.portList->itemText(0), "COM1");
    EXPECT_EQ(dlg.portList->itemText(99), "COM100");
    EXPECT_EQ(dlg.settingsList->count(), 10);
    EXPECT_EQ(dlg.speedList->itemText(12), "921.6kbit/s");
    EXPECT_EQ(dlg.lineTypeList->itemText(1), "RTS Control ");

    // Selecting a port fills every control from its stored record: baudIndex 8 shows "57.6
    // kbit/s", protocol ppModbusTcp shows "9 - ModbusTCP/IP", and timeout 0 shows "Auto".
    dlg.portList->setCurrentIndex(9);
    EXPECT_EQ(dlg.speedList->currentText(), "57.6 kbit/s");
    EXPECT_EQ(dlg.settingsList->currentText(), "9 - ModbusTCP/IP");
    EXPECT_EQ(dlg.lineTypeList->currentText(), "Socket");
    EXPECT_EQ(dlg.timeoutEdit->text(), "Auto");
    EXPECT_EQ(dlg.hostEdit->text(), "192.168.1.20");
    EXPECT_EQ(dlg.socketPortEdit->text(), "502");

    dlg.timeoutEdit->setText("250");
    dlg.socketPortEdit->setText("1502");
    dlg.findChild<QPushButton*>("OKBtn")->click();
    EXPECT_TRUE(dlg.isVisible()); // "Zastosuj" leaves the dialog open
    const TPortSettings& s = Ports[9].StoredSettings();
    EXPECT_EQ(s.portNumber, 9);
    EXPECT_EQ(s.timeout, 250);
    EXPECT_EQ(s.socketPort, 1502);
    EXPECT_EQ(s.Host(), "192.168.1.20");
    // Applying writes only the selected port; its neighbour still equals its defaults.
    EXPECT_EQ(Ports[8].StoredSettings(), TPortSettings::Defaults(8)) << "another port was changed";

    // The dialog is shown, so grab renders it; the PNG goes under the build directory's
    // screenshots folder, which is created if it is missing.
    const QPixmap shot = dlg.grab();
    ASSERT_FALSE(shot.isNull());
    const std::string shots = std::string(KALVERO_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(shot.save(QString::fromStdString(shots + "/kalvero-port-dialog.png"), "PNG"));

    // Unlike OKBtn, CancelBtn ends the dialog with the Rejected result.
    dlg.findChild<QPushButton*>("CancelBtn")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

} // namespace
} // namespace kalvero
