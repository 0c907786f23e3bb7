// A Jomek meter on a LinkTCP port reads its values from another instance of the program: our
// own LinkTCP server, serving a small tree on a free port.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kalvero/comm/Ports.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Jomek.h"
#include "kalvero/links/LinkClasses.h"
#include "kalvero/links/OknoTcp.h"
#include "kalvero/model/NoValue.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "platform/datetime/Clock.h"
#include "tests/links/LinkTestSupport.h"

namespace kalvero {
namespace {

TEST(JomekLink, ValuesFromTheOtherInstance)
{
    linktest::QtApp();
    BuildPrototypeRegistry();
    RegisterLinkClasses();
    RegisterDeviceClasses();
    TSystem tree;
    TSlownik* d = linktest::AddDictionary(tree, "M", 100, 10);
    TZmiennaNum* served = linktest::NewVariable("Curr", 12.5, 1);
    d->AddChild(served);
    d->AddChild(linktest::NewVariable("Min", NoValue, 2));
    auto okno = std::make_unique<TOknoTCP>(tree, platform::systemClock());
    ASSERT_TRUE(okno->StartServer("0"));

    ConstructPorts();
    constexpr int kPort = 7;
    TPortSettings s = TPortSettings::Defaults(kPort);
    s.protocol = ppLinkTcp;
    s.lineMode = lmSocket;
    s.timeout = 2000;
    s.socketPort = okno->ServerPort();
    s.SetHost("127.0.0.1");
    {
        TPortLock lock(Ports[kPort]);
        Ports[kPort].StoreSettings(s);
    }

    // The meter asks for "#1" and the paths of its variables, named as the served ones.
    TJomek dev("M", "", kKindJomekU);
    dev.port = kPort;
    dev.SetPeriod(1);
    TZmiennaNum* curr = linktest::NewVariable("Curr", NoValue, 7505);
    TZmiennaNum* min = linktest::NewVariable("Min", NoValue, 7503);
    dev.AddChild(min);
    dev.AddChild(curr);
    auto poll = [&](const std::function<bool()>& until) {
        return linktest::WaitFor(
            [&] {
                dev.Update(platform::systemClock().now());
                return until();
            },
            10000);
    };
    ASSERT_TRUE(poll([&] { return curr->TestFlags(zfValid) != 0; }));
    EXPECT_EQ(curr->Value(), 12.5);
    EXPECT_FALSE(min->TestFlags(zfValid));
    EXPECT_EQ(dev.CommState(), kCommOk);

    served->Update(99.125);
    ASSERT_TRUE(poll([&] { return curr->Value() == 99.125; }));

    // A reply without a single value: the meter has no link.
    served->Update(NoValue);
    dev.SetFlags(zfChanged, 0);
    ASSERT_TRUE(poll([&] { return dev.CommState() == kCommNoLink; }));
    EXPECT_TRUE(dev.TestFlags(zfChanged));
    EXPECT_FALSE(curr->TestFlags(zfValid));
    DestroyPorts();
}

} // namespace
} // namespace kalvero
