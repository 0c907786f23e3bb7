/*
 * Tests TProgramPresenter, the widget-free logic behind the device programming dialog, on fake
 * parameter devices and on a driver over a simulated slave. It covers which devices and groups are
 * offered, the lines of a group, the value box, writes through Apply, parameter files saved and
 * loaded, and ParseParamFile on its own. Each test chains objects with TObjects and passes the
 * first to SetObjects. It then calls Show, ChooseGroup and ChooseParam in that order before
 * reading lines or applying text. Group and line positions are list rows, while each item's index
 * is the device's own parameter number.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/devdialogs/ParamFile.h"
#include "kalvero/devdialogs/ProgramPresenter.h"
#include "kalvero/devices/DriverTables.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devdialogs/FakeParamDevice.h"
#include "tests/devices/SimSlave.h"

namespace kalvero {
namespace {

using test::TFakeParamDevice;

// The model's texts are Windows-1250.
std::string A(const char* utf8) { return platform::utf8ToCp1250(utf8); }

// Top-level objects chained like a configuration's list.
struct TObjects {
    // Owns every object; the list links between them are raw pointers into these.
    std::vector<std::unique_ptr<TSlownik>> objects;
    // Links the current last object to the new one before taking ownership, so the chain follows
    // the order of the Add calls; returns the object with its own type for the test to inspect.
    template <class T> T* Add(std::unique_ptr<T> obj)
    {
        T* raw = obj.get();
        if (!objects.empty())
            objects.back()->SetNextLink(raw);
        objects.push_back(std::move(obj));
        return raw;
    }
    TZmienna* First() const { return objects.empty() ? nullptr : objects.front().get(); }
    // Clears every link before the vector destroys the objects, so no object is destroyed while
    // still chained to the others.
    ~TObjects()
    {
        for (auto& o : objects)
            o->SetNextLink(nullptr);
    }
};

// A controller: group 100 with a number in tenths, a pick list, a hidden and a read-only
// parameter; group 200 hidden; group 300 with one parameter.
std::unique_ptr<TFakeParamDevice> Controller(const char* name = "Reg", int kind = 132)
{
    // Traced from the tests below: 101 holds raw 200 with one decimal (20.0 °C), and 102 holds raw
    // 1 in a three-entry list ("Zał"). Histereza holds raw 5 (0.5 K) with a limit of 100 raw, so
    // typing 11 is out of range. 105 is read-only.
    auto d = std::make_unique<TFakeParamDevice>(name, kind);
    d->Add(0, 1, "Odczyty");
    d->Add(1, 2, "Temperatura", 215, 1, A("°C"));
    d->Add(100, 1, "Parametry regulacji");
    d->Add(101, 2, "Zadana", 200, 1, A("°C"));
    d->Add(102, 2, "Tryb", 1, 0, "", A("Wył\rZał\rAuto"));
    d->Add(103, 4, "Ukryty", 7);
    d->Add(104, 2, "Histereza", 5, 1, "K", "", false, 100);
    d->Add(105, 2, "Wersja", 12, 0, "", "", true);
    d->Add(200, 3, "Serwis");
    d->Add(201, 2, "Kalibracja", 3);
    d->Add(300, 1, "Komunikacja");
    d->Add(301, 2, "Adres", 1);
    return d;
}

// Collects only the display texts of presenter items, for whole-list comparisons.
std::vector<std::string> Texts(const std::vector<TProgramPresenter::TItem>& items)
{
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.text);
    return out;
}

// Kinds 50, 210 and 1279 are offered, while kinds 200 and 1280 and the plain TSlownik are not. The
// box keeps the chain's order.
TEST(ProgramPresenter, DeviceBoxOffersTheKindsWithAParameterTree)
{
    TObjects objs;
    objs.Add(std::make_unique<TSlownik>("Lista", "", 1));
    objs.Add(std::make_unique<TFakeParamDevice>("A", 50));
    objs.Add(std::make_unique<TFakeParamDevice>("Za", 200));
    objs.Add(std::make_unique<TFakeParamDevice>("Tcp", 210));
    objs.Add(std::make_unique<TFakeParamDevice>("B", 1279));
    objs.Add(std::make_unique<TFakeParamDevice>("Poza", 1280));
    TProgramPresenter p;
    p.SetObjects(objs.First());
    p.Show();
    EXPECT_EQ(Texts(p.Devices()), (std::vector<std::string>{"A", "Tcp", "B"}));
    // The first object is not a device, so the first offered row is chosen and the current device
    // is the second object.
    EXPECT_EQ(p.DeviceRow(), 0); // the first object is no device: the first line is chosen
    EXPECT_EQ(p.CurrentDevice(), objs.objects[1].get());

    // With no objects at all, Show leaves every list empty and no current device.
    TProgramPresenter empty;
    empty.Show();
    EXPECT_TRUE(empty.Devices().empty());
    EXPECT_TRUE(empty.Groups().empty());
    EXPECT_EQ(empty.CurrentDevice(), nullptr);
}

// Groups are found at the device's stride: with step 200 they sit at 0, 200, 400 and 600, and the
// hidden third one (type 3) is left out in both cases.
TEST(ProgramPresenter, GroupsSkipHiddenOnesAndFollowTheDevicesStride)
{
    struct Case {
        int step;
        std::vector<int> groupIndexes; // the device's groups, the third hidden
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {0, {0, 100, 200, 300}, {"G0", "G100", "G300"}},
        {200, {0, 200, 400, 600}, {"G0", "G200", "G600"}},
    };
    for (const Case& c : cases) {
        TObjects objs;
        auto* d = objs.Add(std::make_unique<TFakeParamDevice>("D", 132, c.step));
        for (size_t i = 0; i < c.groupIndexes.size(); ++i) {
            const int g = c.groupIndexes[i];
            d->Add(g, i == 2 ? 3 : 1, "G" + std::to_string(g));
            d->Add(g + 1, 2, "p", 1);
        }
        TProgramPresenter p;
        p.SetObjects(objs.First());
        p.Show();
        EXPECT_EQ(Texts(p.Groups()), c.shown) << "step " << c.step;
    }
}

TEST(ProgramPresenter, GroupLinesReadTheGroupAndSkipHiddenParameters)
{
    TObjects objs;
    auto* d = objs.Add(Controller());
    TProgramPresenter p;
    p.SetObjects(objs.First());
    p.Show();
    // Row 1 of the groups is group 100, because hidden group 200 is skipped and group 0 is row 0.
    p.ChooseGroup(1);
    // Choosing a group reads that group from the device exactly once.
    EXPECT_EQ(d->groupReads, std::vector<int>{100});
    EXPECT_EQ(Texts(p.Lines()), (std::vector<std::string>{A("Zadana\t20.0  °C"), A("Tryb\tZał  "), "Histereza\t0.5  K",
                                                          "Wersja\t12  "}));
    // The hidden 103 is skipped, so row 2 carries parameter index 104 and not 103.
    EXPECT_EQ(p.Lines()[2].index, 104);

    // The last group ends at the device's end of the tree.
    p.ChooseGroup(2);
    EXPECT_EQ(Texts(p.Lines()), std::vector<std::string>{"Adres\t1  "});
    p.Refresh();
    // Refresh reads the chosen group again, so 300 appears twice.
    EXPECT_EQ(d->groupReads, (std::vector<int>{100, 300, 300}));
}

TEST(ProgramPresenter, ChoosingAParameterFillsTheValueBox)
{
    TObjects objs;
    auto* d = objs.Add(Controller());
    // A pick list far longer than any fixed buffer: every entry reaches the box.
    std::string longList;
    for (int i = 0; i < 60; ++i) {
        if (i)
            longList += '\r';
        longList += "Pozycja listy nr " + std::to_string(i);
    }
    // Raw 59 selects the last of the 60 entries, which proves that both the list and the chosen
    // text reach the end.
    d->At(102).pickList = longList;
    d->At(102).raw = 59;
    TProgramPresenter p;
    p.SetObjects(objs.First());
    p.Show();
    p.ChooseGroup(1);

    p.ChooseParam(1);
    ASSERT_EQ(p.ValueItems().size(), 60u);
    EXPECT_EQ(p.ValueItems().back(), "Pozycja listy nr 59");
    EXPECT_EQ(p.ValueText(), "Pozycja listy nr 59");

    // A numeric parameter has no list, and its value box shows the number without the unit.
    p.ChooseParam(0);
    EXPECT_TRUE(p.ValueItems().empty());
    EXPECT_EQ(p.ValueText(), "20.0");
}

TEST(ProgramPresenter, ApplyWritesWithADecimalPointAndShowsTheStatusText)
{
    struct Case {
        int line;
        const char* typed;
        TProgramPresenter::TApply result;
        const char* status;
        std::string lineText;
    };
    // A comma is taken as the decimal point, and "12,5" is written as raw 125 in tenths. Text that
    // is out of range or is not a number is refused with the range message, and the line keeps its
    // old value. A read-only parameter is refused with its own message, and every refusal writes
    // nothing.
    const Case cases[] = {
        {0, "12,5", TProgramPresenter::TApply::Written, "", A("Zadana\t12.5  °C")},
        {1, "Auto", TProgramPresenter::TApply::Written, "", "Tryb\tAuto  "},
        {2, "11", TProgramPresenter::TApply::Refused, "Przekroczenie zakresu", "Histereza\t0.5  K"},
        {2, "abc", TProgramPresenter::TApply::Refused, "Przekroczenie zakresu", "Histereza\t0.5  K"},
        {3, "13", TProgramPresenter::TApply::Refused, "Parametr tylko do odczytu", "Wersja\t12  "},
    };
    for (const Case& c : cases) {
        TObjects objs;
        auto* d = objs.Add(Controller());
        TProgramPresenter p;
        p.SetObjects(objs.First());
        p.Show();
        p.ChooseGroup(1);
        p.ChooseParam(c.line);
        EXPECT_EQ(p.Apply(c.typed), c.result) << c.typed;
        EXPECT_EQ(p.Status(), c.status) << c.typed;
        EXPECT_EQ(p.Lines()[size_t(c.line)].text, c.lineText) << c.typed;
        if (c.result == TProgramPresenter::TApply::Written)
            EXPECT_EQ(d->writes.size(), 1u);
        else
            EXPECT_TRUE(d->writes.empty());
    }
    TObjects objs;
    auto* d = objs.Add(Controller());
    TProgramPresenter p;
    p.SetObjects(objs.First());
    p.Show();
    p.ChooseGroup(1);
    p.ChooseParam(0);
    p.Apply("12,5");
    // The write goes to parameter 101 in raw units, 12.5 with one decimal being 125.
    EXPECT_EQ(d->writes, (std::vector<std::pair<int, double>>{{101, 125}}));
}

TEST(ProgramPresenter, FileCommandsNeedAGroupAndTheExactWord)
{
    TObjects objs;
    objs.Add(Controller());
    TProgramPresenter p;
    p.SetObjects(objs.First());
    p.Show();
    // The file words act only once a group is chosen; the match is case-sensitive, and empty text
    // does nothing.
    EXPECT_EQ(p.Apply("DoPliku"), TProgramPresenter::TApply::Nothing); // no group yet
    p.ChooseGroup(1);
    EXPECT_EQ(p.Apply("DoPliku"), TProgramPresenter::TApply::SaveFile);
    EXPECT_EQ(p.Apply("ZPliku"), TProgramPresenter::TApply::LoadFile);
    EXPECT_EQ(p.Apply("dopliku"), TProgramPresenter::TApply::Nothing);
    EXPECT_EQ(p.Apply(""), TProgramPresenter::TApply::Nothing);
}

TEST(ProgramPresenter, SavedFileWrittenBackSetsUpAnotherDeviceLikeTheFirst)
{
    TObjects source;
    auto* a = source.Add(Controller());
    a->At(101).raw = 655;
    a->At(102).raw = 0;
    TProgramPresenter save;
    save.SetObjects(source.First());
    save.Show();
    save.ChooseGroup(1);
    // The first line is the group number and the device kind. Each visible parameter follows as
    // index=shown text: raw 655 becomes 65.5 and raw 0 becomes "Wył", while the hidden 103 is left
    // out.
    const std::string bytes = save.SaveFileBytes();
    // Windows-1250 ("ł" is 0xB3), CR LF, the header of group and kind.
    EXPECT_EQ(bytes, "100=132\r\n101=65.5\r\n102=Wy\xB3\r\n104=0.5\r\n105=12\r\n");

    TObjects target;
    auto* b = target.Add(Controller());
    // The target's 105 is made writable so that every saved line can be written back.
    b->At(105).readOnly = false;
    TProgramPresenter load;
    load.SetObjects(target.First());
    load.Show();
    load.ChooseGroup(1);
    std::vector<std::string> progress;
    const std::string summary = load.LoadFile(bytes, [&](const std::string& s) { progress.push_back(s); });
    // The five lines counted are the header and four parameters; each parameter is written in raw
    // units.
    EXPECT_EQ(summary, A("Wykonano 5  Błędy 0"));
    EXPECT_EQ(b->writes, (std::vector<std::pair<int, double>>{{101, 655}, {102, 0}, {104, 5}, {105, 12}}));
    // Every line written from the file is marked with a leading "*".
    for (const auto& line : load.Lines())
        EXPECT_EQ(line.text.substr(0, 1), "*") << line.text;
    // Progress is reported once per written parameter, four times here.
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_EQ(progress.back(), A("Zapis: 3  Błędy: 0 Kod: 105"));
}

TEST(ProgramPresenter, LoadRefusesForeignFilesAndTextsThatAreNoValues)
{
    struct Case {
        const char* name;
        std::string file;
        std::string summary;
        std::vector<std::pair<int, double>> writes;
        std::vector<bool> starred; // per line of group 100
    };
    // A header with another group or kind stops the load with nothing written. A key outside the
    // group counts as an error, and the load goes on. Lines in any order mark their own lines,
    // text that is not a number counts as an error, and a line without a key ends the load,
    // counting only the lines before it.
    const Case cases[] = {
        {"other group", "300=132\r\n301=5\r\n", A("Wykonano 0  Błędy 0"), {}, {false, false, false, false}},
        {"other kind", "100=77\r\n101=5\r\n", A("Wykonano 0  Błędy 0"), {}, {false, false, false, false}},
        {"key of another group", "100=132\r\n301=5\r\n104=0,7\r\n", A("Wykonano 3  Błędy 1"), {{104, 7}},
         {false, false, true, false}},
        {"lines out of order mark their own line", "100=132\r\n104=0.2\r\n101=1\r\n", A("Wykonano 3  Błędy 0"),
         {{104, 2}, {101, 10}}, {true, false, true, false}},
        {"not a number", "100=132\r\n101=abc\r\n102=Auto\r\n", A("Wykonano 3  Błędy 1"), {{102, 2}},
         {false, true, false, false}},
        {"stops at a line without a key", "100=132\r\nx=1\r\n101=1\r\n", A("Wykonano 1  Błędy 0"), {},
         {false, false, false, false}},
    };
    for (const Case& c : cases) {
        TObjects objs;
        auto* d = objs.Add(Controller());
        TProgramPresenter p;
        p.SetObjects(objs.First());
        p.Show();
        p.ChooseGroup(1);
        EXPECT_EQ(p.LoadFile(c.file), c.summary) << c.name;
        EXPECT_EQ(d->writes, c.writes) << c.name;
        for (size_t i = 0; i < c.starred.size(); ++i)
            EXPECT_EQ(p.Lines()[i].text[0] == '*', c.starred[i]) << c.name << " line " << i;
    }
}

// A driver whose one group holds a security code between two plain settings.
constexpr uint32_t kCodeModel = 256;
constexpr int32_t kCodeKind = 1200;
// Three registers, 10 to 12, tied to the model bit kCodeModel; only the middle one carries
// rfSecret.
TRegisterRow gCodeItems[] = {
    {10, 2 | kCodeModel, "Adres", "", 0, 247, nullptr, 0, 0},
    {11, 2 | rfSecret | kCodeModel, "Kod", "", 0, 9999, nullptr, 0, 0},
    {12, 2 | kCodeModel, "Czas", "", 0, 100, nullptr, 0, 0},
};
TParamGroup gCodeGroups[] = {{kCodeModel | 3, &gCodeItems[0], "Ustawienia", 10, 3, 0, 0}};
const TKindMask kCodeModels[] = {{kCodeKind, kCodeModel}};
// Ties kind 1200 to the model bit, so a TDriver of that kind sees those rows as one group.
const TDriverFamily kCodeFamily{.className = "TKod", .models = kCodeModels, .groups = gCodeGroups};

TEST(ProgramPresenter, SecurityCodesAreShownMaskedButNeverSaved)
{
    devtest::SimRig rig;
    devtest::SimSlave& slave = rig.AddSlave(0);
    // Holding values for the three registers; the communication state is set to kCommOk so that
    // the presenter's reads reach the slave.
    slave.holding = {{10, 5}, {11, 1234}, {12, 60}};
    TDriver dev(kCodeFamily, "Kod", "", kCodeKind);
    dev.port = 0;
    dev.SetCommState(kCommOk);
    TProgramPresenter p;
    p.SetObjects(&dev);
    p.Show();
    ASSERT_EQ(p.Groups().size(), 1u);
    p.ChooseGroup(0);
    ASSERT_EQ(p.Lines().size(), 3u);
    // The secret value is shown masked and not as 1234.
    EXPECT_NE(p.Lines()[1].text.find("****"), std::string::npos) << p.Lines()[1].text;
    const int g = p.Groups()[0].index;
    EXPECT_FALSE(dev.SavedInParamFile(g + 2));
    // The saved file holds the header and items g+1 and g+3; the secret g+2 is left out.
    const std::string expected = std::to_string(g) + "=1200\r\n" + std::to_string(g + 1) + "=5\r\n" +
                                 std::to_string(g + 3) + "=60\r\n";
    EXPECT_EQ(p.SaveFileBytes(), expected);
}

TEST(ParamFile, LinesKeepTheTextAfterTheFirstEqualsSign)
{
    // CR LF, a lone LF and a lone CR each end a line. A blank line and a line without "=" get key
    // -1, spaces around a key are accepted, and a negative key is read as it stands.
    const auto lines = ParseParamFile("7=a=b\r\n\r\n 12 =x\n-3=\rlast");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].key, 7);
    EXPECT_EQ(lines[0].value, "a=b");
    EXPECT_EQ(lines[1].key, -1);
    EXPECT_EQ(lines[2].key, 12);
    EXPECT_EQ(lines[3].key, -3);
    EXPECT_EQ(lines[4].key, -1);
    EXPECT_EQ(ParseParamFile("1=\xB3").at(0).value, "\xB3"); // kept as the file holds it
}

} // namespace
} // namespace kalvero
