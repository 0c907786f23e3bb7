// "Programowanie..." and "Ustawienia portu..." of a real main window: the dialogs open modally
// over its tree (a display device read from the configuration) and its ports.
#include "kalvero/devdialogs/DeviceDialogPart.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "../shell/MainFormTestSupport.h"
#include "kalvero/devdialogs/DialogPort.h"
#include "kalvero/devdialogs/DialogProgram.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Displays.h"
#include "kalvero/model/PrototypeRegistry.h"

namespace kalvero::test {
namespace {

class DeviceDialogsTest : public MainFormFixture {
protected:
    // Runs `act` on the modal dialog the command opens, then closes it.
    template <class Dialog> bool RunCommand(const char* command, std::function<void(Dialog&)> act)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = true;
            act(*d);
            d->reject();
        });
        main->Action(command)->trigger();
        return seen;
    }

    // The main window goes before the parts it was built with.
    void TearDown() override { main.reset(); }

    TDeviceDialogPart devices;
};

TEST_F(DeviceDialogsTest, BothCommandsOpenTheirDialogsOnTheProgramsTreeAndPorts)
{
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    {
        TSystem s;
        s.Init();
        auto* display = new TJurvo(0);
        display->id = 20;
        display->SetName("Tablica");
        s.InsertAfter(display);
        ASSERT_TRUE(SaveConfigFile(s, program / "Vavizoz.cfg", DefaultPortRecords()));
    }
    TShellParts p = parts.Parts();
    p.programDialog = &devices;
    p.portDialog = &devices;
    shellParts = p;
    Build();
    devices.Attach(*main);
    main->show(); // the first show opens the configuration
    main->Zadanie()->Stop();
    ASSERT_NE(dynamic_cast<TJurvo*>(system.FindByPath("Tablica", 2)), nullptr);
    main->ApplyRights(4);
    ASSERT_TRUE(main->Action("OptionProg")->isEnabled());
    ASSERT_TRUE(main->Action("OptionPort")->isEnabled());

    QStringList offered;
    EXPECT_TRUE(RunCommand<TDialogProgram>("OptionProg", [&](TDialogProgram& d) {
        for (int i = 0; i < d.deviceBox->count(); ++i)
            offered << d.deviceBox->itemText(i);
    }));
    EXPECT_TRUE(offered.contains("Tablica")) << offered.join(",").toStdString();

    EXPECT_TRUE(RunCommand<TDialogPort>("OptionPort", [](TDialogPort& d) {
        d.portList->setCurrentIndex(0);
        d.timeoutEdit->setText("250");
        d.findChild<QPushButton*>("OKBtn")->click();
    }));
    EXPECT_EQ(Ports[0].StoredSettings().timeout, 250);
}

} // namespace
} // namespace kalvero::test
