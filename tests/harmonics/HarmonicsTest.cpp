// The harmonics window on fake meters that record the parameter indices they are asked for.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <gtest/gtest.h>

#include "kalvero/devices/Abvo.h"
#include "kalvero/harm/HarmonicsPart.h"
#include "kalvero/harm/HarmonicsReader.h"
#include "kalvero/harm/Harmoniczne.h"
#include "kalvero/model/Slownik.h"
#include "platform/chart/ChartWidget.h"

namespace kalvero {
namespace {

// A meter whose item i of group g has the value g + i / 4, named "g_i", with the unit "%";
// item 0 of a group is the read from the device.
class FakeMeter : public TSlownik {
public:
    // The id is set after construction because the base constructor takes only the name, a string
    // and the kind.
    FakeMeter(const char* name, int32_t kind, int32_t id) : TSlownik(name, "", kind) { this->id = id; }

    // Every index asked for is logged before any check, so tests can compare the exact order of
    // reads even when nothing is answered.
    double ValueWithUnit(int index, std::string& value, std::string& name) override
    {
        asked.push_back(index);
        value.clear();
        name.clear();
        // Item 0 of every group always comes back as 1e20 with empty texts, as does every index
        // while silent or listed in missing; the tests take 1e20 as a read without a value.
        if (index % 100 == 0 || silent || missing.count(index))
            return 1e20;
        // Integer division splits the index: 1301 gives group 13 plus 1 / 4, so 13.25, named
        // "13_1" and shown as "13.25 %".
        const double v = index / 100 + (index % 100) / 4.0;
        name = std::to_string(index / 100) + "_" + std::to_string(index % 100);
        char text[32];
        std::snprintf(text, sizeof text, "%0.2f %%", v);
        value = text;
        return v;
    }

    // Indices in the order they were asked; tests clear it between steps to check only the reads
    // of one action.
    std::vector<int> asked;
    bool silent = false;
    std::set<int> missing;
};

// The 28 indices one quantity costs: the distortion group's read, its item, the harmonics group's
// read, then harmonics 1 to 25. Reads(11, 5, 17) is 1100, 1105, 1700, 1701 … 1725.
std::vector<int> Reads(int distortion, int item, int harmonics)
{
    std::vector<int> r = {distortion * 100, distortion * 100 + item, harmonics * 100};
    for (int n = 1; n <= 25; ++n)
        r.push_back(harmonics * 100 + n);
    return r;
}

// A configuration's top-level objects: meters of several kinds in list order.
struct Config {
    TSlownik root;
    FakeMeter* Add(const char* name, int32_t kind)
    {
        // Ids run 1, 2, 3 … in the order meters are added, which is also the list order that
        // OfferedMeters walks.
        auto* m = new FakeMeter(name, kind, int32_t(count_++ + 1));
        root.AddChild(m);
        return m;
    }
    TZmienna* First() { return root.FirstChild(); }

private:
    int count_ = 0;
};

TEST(HarmonicsReader, GroupsByMeterAndQuantity)
{
    struct Case {
        const char* name;
        int32_t kind;
        int quantity;
        std::vector<int> asked;
    };
    // Traced from these rows, the item is quantity + 1, and the harmonics group is 13 + quantity
    // for Abvo, Quila and kind 138 and 42 + quantity for HudraHar.
    const std::vector<Case> cases = {
        {"Abvo, Prąd L2", kKindAbvo, 4, Reads(11, 5, 17)},
        {"Quila, Napięcie L1", kKindQuila, 0, Reads(11, 1, 13)},
        {"kind 138, Prąd L3", kKindAbvo138, 5, Reads(11, 6, 18)},
        {"HudraHar, Napięcie L1", kKindHudraHar, 0, Reads(41, 1, 42)},
        {"HudraHar, Prąd L3", kKindHudraHar, 5, Reads(41, 6, 47)},
        {"a Hudra has no harmonics", kKindHudra, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMeter m("M", c.kind, 1);
        const THarmonicsView view = ReadHarmonics(m, c.quantity);
        EXPECT_EQ(m.asked, c.asked);
        if (c.asked.empty()) {
            EXPECT_TRUE(view.lines.empty());
            continue;
        }
        // One line for the distortion and one for each of the 25 harmonics.
        ASSERT_EQ(view.lines.size(), 26u);
        // The distortion first, then harmonics 1 to 25; bars only from the second.
        const int d = c.asked[1];
        // rfind at 0 checks the prefix: with item 1105 the line must start with "11_5 = ".
        EXPECT_EQ(view.lines[0].rfind(std::to_string(d / 100) + "_" + std::to_string(d % 100) + " = ", 0), 0u)
            << view.lines[0];
        ASSERT_EQ(view.bars.size(), 24u);
        EXPECT_EQ(view.bars.front().harmonic, 2);
        EXPECT_EQ(view.bars.back().harmonic, 25);
        // The first bar is harmonic 2 of the harmonics group: for group 17 that is 17 + 2 / 4 =
        // 17.5.
        EXPECT_DOUBLE_EQ(view.bars.front().value, c.asked[2] / 100 + 2 / 4.0);
        EXPECT_EQ(view.bars.front().label, std::to_string(c.asked[2] / 100) + "_2");
    }
}

TEST(HarmonicsReader, MissingValues)
{
    // No distortion value: the one line, nothing more read.
    FakeMeter silent("M", kKindAbvo, 1);
    silent.silent = true;
    THarmonicsView view = ReadHarmonics(silent, 0);
    EXPECT_EQ(view.lines, std::vector<std::string>{" = "});
    EXPECT_TRUE(view.bars.empty());
    // After the distortion item 1101 answers nothing, the reader asks for no harmonics at all.
    EXPECT_EQ(silent.asked, (std::vector<int>{1100, 1101}));

    // A harmonic without a value is left out of both; the others stay.
    FakeMeter gaps("M", kKindAbvo, 1);
    gaps.missing = {1301, 1310};
    view = ReadHarmonics(gaps, 0);
    EXPECT_EQ(view.lines.size(), 24u);
    // 26 lines less the two missing harmonics give 24; harmonic 1 is never a bar, so only harmonic
    // 10 is lost from the 24 bars.
    EXPECT_EQ(view.bars.size(), 23u);
    for (const THarmonicBar& b : view.bars)
        EXPECT_NE(b.harmonic, 10);
}

TEST(HarmonicsReader, OfferedMetersInListOrder)
{
    Config config;
    config.Add("Hudra", kKindHudra);
    FakeMeter* abvo = config.Add("Abvo", kKindAbvo);
    config.Add("Nevrik", kKindNevrik);
    FakeMeter* har = config.Add("Har", kKindHudraHar);
    FakeMeter* m138 = config.Add("M138", kKindAbvo138);
    // Hudra and Nevrik are skipped; the rest keep their list order.
    EXPECT_EQ(OfferedMeters(config.First()), (std::vector<TSlownik*>{abvo, har, m138}));
    // From the given object to the end of the list.
    EXPECT_EQ(OfferedMeters(har), (std::vector<TSlownik*>{har, m138}));
    EXPECT_TRUE(OfferedMeters(nullptr).empty());
}

TEST(HarmonicsWindow, ReadsOnOpenOnChoiceOnTabAndOnRefresh)
{
    Config config;
    // Kind 1 is not offered, so the combo holds only the two harmonic meters.
    config.Add("Licznik", 1);
    FakeMeter* first = config.Add("Abvo", kKindAbvo);
    FakeMeter* second = config.Add("HudraHar", kKindHudraHar);

    THarmoniczne w;
    w.SetMeter(config.First());
    w.show();
    EXPECT_EQ(w.windowTitle(), "Harmoniczne");
    ASSERT_EQ(w.ComboBox1->count(), 2);
    EXPECT_EQ(w.ComboBox1->itemText(0), "Abvo");
    EXPECT_EQ(w.ComboBox1->itemText(1), "HudraHar");
    // Opening reads the first meter's first quantity twice, as the form does.
    std::vector<int> twice = Reads(11, 1, 13);
    twice.insert(twice.end(), twice.begin(), twice.end());
    EXPECT_EQ(first->asked, twice);
    EXPECT_TRUE(second->asked.empty());
    EXPECT_EQ(w.ListBox1->count(), 26);
    // 11 + 1 / 4 gives the distortion line; the next line is harmonic 1 of group 13.
    EXPECT_EQ(w.ListBox1->item(0)->text(), "11_1 = 11.25 %");
    EXPECT_EQ(w.ListBox1->item(1)->text(), "13_1 = 13.25 %");
    const platform::chart::Series& bars = w.Chart1->chart().series(0);
    ASSERT_EQ(bars.size(), 24u);
    EXPECT_EQ(bars.x(0), 2);
    EXPECT_EQ(bars.labelAt(0), "13_2");
    EXPECT_NE(bars.colorAt(0), bars.colorAt(1));
    EXPECT_EQ(w.Chart1->chart().bottom.min, 2);
    EXPECT_EQ(w.Chart1->chart().bottom.max, 25);
    EXPECT_FALSE(w.Chart1->chart().legendVisible);

    // Choosing the second meter reads its groups at once.
    w.ComboBox1->setCurrentIndex(1);
    // The handler is called directly, since setting the index alone is not relied on to trigger
    // the read.
    w.ComboBox1Change();
    EXPECT_EQ(second->asked, Reads(41, 1, 42));

    // Tab "Prąd L2".
    second->asked.clear();
    // The tab index is the quantity: 4 reads item 5 and, on a HudraHar, group 42 + 4 = 46, whose
    // distortion line is 41 + 5 / 4 = 42.25.
    w.TabControl2->setCurrentIndex(4);
    EXPECT_EQ(w.TabControl2->tabText(4), QString::fromUtf8("Prąd L2"));
    EXPECT_EQ(second->asked, Reads(41, 5, 46));
    EXPECT_EQ(w.ListBox1->item(0)->text(), "41_5 = 42.25 %");

    // "Odśwież" reads the same again.
    second->asked.clear();
    w.findChild<QPushButton*>("Button2")->click();
    EXPECT_EQ(second->asked, Reads(41, 5, 46));

    // The meter stops answering: its one line, no bars.
    second->silent = true;
    w.findChild<QPushButton*>("Button2")->click();
    EXPECT_EQ(w.ListBox1->count(), 1);
    EXPECT_EQ(w.Chart1->chart().series(0).size(), 0u);
    second->silent = false;
    // Restored and read once more so the screenshot below shows the full list and chart.
    w.findChild<QPushButton*>("Button2")->click();

    const QPixmap shot = w.grab();
    ASSERT_FALSE(shot.isNull());
    const std::string shots = std::string(KALVERO_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(shot.save(QString::fromStdString(shots + "/kalvero-harmonics.png"), "PNG"));

    w.findChild<QPushButton*>("Button1")->click();
    // Button1 closes the dialog with result 1 and hides it.
    EXPECT_EQ(w.result(), 1);
    EXPECT_FALSE(w.isVisible());
}

TEST(HarmonicsWindow, NoMeterOfferedShowsAnEmptyWindow)
{
    Config config;
    FakeMeter* hudra = config.Add("Hudra", kKindHudra);
    THarmoniczne w;
    w.SetMeter(config.First());
    w.show();
    EXPECT_EQ(w.ComboBox1->count(), 0);
    EXPECT_EQ(w.ListBox1->count(), 0);
    EXPECT_TRUE(hudra->asked.empty());
}

TEST(HarmonicsWindow, ThePartShowsItModally)
{
    Config config;
    FakeMeter* abvo = config.Add("Abvo", kKindAbvo);
    THarmonicsWindowPart part;
    bool sawModal = false;
    // The zero-delay timer fires inside the modal loop that ShowHarmonics enters; clicking Button1
    // there closes the window so ShowHarmonics can return and the test go on.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<THarmoniczne*>(QApplication::activeModalWidget());
        sawModal = w != nullptr;
        if (w)
            w->findChild<QPushButton*>("Button1")->click();
    });
    part.ShowHarmonics(config.First());
    EXPECT_TRUE(sawModal);
    EXPECT_FALSE(abvo->asked.empty());
}

} // namespace
} // namespace kalvero
