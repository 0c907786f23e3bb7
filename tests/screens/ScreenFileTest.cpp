// Screen windows through their records: three pages with every element kind and back, the
// window's name and caption in the page control's Hint, and what a reader of files of other
// origins must tolerate.
#include <filesystem>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/ScreenPart.h"
#include "kalvero/screens/ScreenStream.h"
#include "kalvero/screens/elements/gauge/PGauge.h"
#include "kalvero/screens/elements/grid/PGrid.h"
#include "kalvero/screens/elements/label/PLabel.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "platform/binio/ByteStream.h"
#include "platform/fileio/AtomicFile.h"
#include "tests/screens/ScreenFixture.h"

namespace kalvero::test {
namespace {

using screens::StreamComponent;
using screens::StreamValue;

// Serialises the window into a fresh writer and returns its bytes, so two calls on unchanged
// windows can be compared byte for byte.
std::vector<uint8_t> Save(TOkno& w)
{
    platform::ByteWriter out;
    w.SaveToStream(out);
    return out.data();
}

// Builds a new window in the area and reads it from the bytes; the fixture's TearDown deletes the
// area's subwindows, including this one.
TOkno* Load(QMdiArea& area, const std::vector<uint8_t>& bytes)
{
    auto* w = new TOkno(area);
    platform::ByteReader in(bytes.data(), bytes.size());
    w->LoadFromStream(in);
    // A reader that leaves bytes unread fails the test, but the window is still returned so later
    // checks can run.
    EXPECT_TRUE(in.atEnd());
    return w;
}

// Every stored property of every element of every page, as text, for comparing windows.
std::string Describe(TOkno& w)
{
    std::string out;
    for (int i = 0; i < w.PageCount(); ++i) {
        // Each page is turned into its stream form, the same tree the writer stores, and its
        // captions and children are walked from there.
        const StreamComponent page = StoreComponent(*w.Page(i), true);
        out += "page " + w.PageCaption(i).toStdString() + "\n";
        // Held in a std::function so the lambda can call itself for the children; each depth
        // indents two spaces.
        std::function<void(const StreamComponent&, int)> walk = [&](const StreamComponent& c, int depth) {
            out += std::string(depth * 2, ' ') + c.className + " " + c.name;
            for (const auto& p : c.properties) {
                // Each property is written alone in a one-property component stream and only that
                // stream's size is recorded, so a change of encoded type or length shows even
                // where the printed value is the same.
                platform::ByteWriter v;
                StreamComponent one;
                one.properties = {p};
                screens::WriteComponentStream(v, one);
                out += " " + p.name + ":" + std::to_string(v.size());
                // Texts are printed first, then numbers, then identifier bytes; sets, lists and
                // binary data appear only through their size.
                if (const auto t = p.value.Text())
                    out += "=" + *t;
                else if (const auto n = p.value.Number())
                    out += "=" + std::to_string(*n);
                else if (p.value.type == screens::vaIdent)
                    out += "=" + p.value.bytes;
            }
            out += "\n";
            for (const auto& child : c.children)
                walk(child, depth + 1);
        };
        // Pages start at depth 1 so their elements sit indented under the "page" line.
        walk(page, 1);
    }
    return out;
}

using ScreenFileTest = ScreenFixture;

TEST_F(ScreenFileTest, ThreePagesComeBackWithEveryElement)
{
    auto* w = new TOkno(area);
    w->setObjectName("Hala");
    w->setWindowTitle("Hala główna\nlinia 2");
    for (int i = 0; i < 3; ++i)
        w->Obraz1Click();
    w->Page(1)->SetCaption("Kotłownia");
    w->PageControl1()->SetOwnerDraw(true);

    auto* gauge = new TPGauge(w->Page(0));
    gauge->setObjectName("PGauge1");
    gauge->setGeometry(5, 6, 120, 70);
    gauge->Hint = "$Exp.Moc";
    gauge->SetKind(gkPie);
    gauge->SetBorderStyle(rsUp);
    gauge->SetForeColor(0x123456);
    // Minimum 150, maximum 200, position 175; the reloaded gauge must show all three.
    gauge->SetRange(150, 200, 175);
    gauge->ChangeColor = ccBack;
    gauge->HiHiLimit = 190.5;
    gauge->HiHiColor = 0x0000FF;
    // 1 matches the declared default, so it is not written and the reloaded gauge keeps the 15
    // checked below.
    gauge->BackIndex = 1;
    gauge->SetGradient(true);
    gauge->Font.bold = true;

    auto* label = new TPLabel(w->Page(1));
    label->setObjectName("PLabel1");
    label->Hint = "$Dev.U1";
    label->ChangeColor = true;
    label->LoLoLimit = -3.25;
    label->LoLoColor = 0xFF00FF;
    label->SetColor(0xC0DCC0);
    label->Alignment = taRightJustify;
    label->WordWrap = true;

    auto* panel = new TPanel(w->Page(2));
    panel->setObjectName("Panel1");
    panel->setGeometry(10, 10, 200, 100);
    panel->Caption = "Pompy";
    auto* list = new TPCLabel(panel);
    list->setObjectName("PCLabel1");
    list->Mode = mmStatus;
    list->BitField = true;
    list->BitNumber = 4;
    list->BitsCount = 3;
    // The 300-character line is longer than a short string holds, so the long-string form must
    // round-trip too.
    list->Lines = {"0.1=praca", "1.1=awaria", QString(300, QChar('x'))};
    auto* second = new TPCLabel(w->Page(2));
    second->setObjectName("PCLabel2");
    // An empty Hint must survive the round trip as well; Describe compares it below.
    second->Hint = "";

    const std::vector<uint8_t> bytes = Save(*w);
    TOkno* back = Load(area, bytes);
    // w is still in the area under the name "Hala", so, as the "name of another window" Hint case
    // shows, the load keeps the new window's own name and uses the default caption.
    EXPECT_EQ(back->objectName(), "Okno") << "the stored name belongs to the first window";
    EXPECT_EQ(back->windowTitle(), TOkno::kDefaultCaption);
    ASSERT_EQ(back->PageCount(), 3);
    EXPECT_EQ(back->PageCaption(0), "Obraz 0");
    EXPECT_EQ(back->PageCaption(1), "Kotłownia");
    EXPECT_EQ(back->PageCaption(2), "Obraz 2");
    EXPECT_TRUE(back->PageControl1()->OwnerDraw());

    auto* g = back->Page(0)->findChild<TPGauge*>("PGauge1");
    ASSERT_NE(g, nullptr);
    // Set together by SetRange on the source; the reloaded gauge must end with the same minimum,
    // maximum and position.
    EXPECT_FLOAT_EQ(g->MinValue(), 150) << "the range is applied as a pair";
    EXPECT_FLOAT_EQ(g->MaxValue(), 200);
    EXPECT_FLOAT_EQ(g->Progress(), 175);
    EXPECT_EQ(g->BackIndex, 15) << "1 is the declared default and is not stored";
    // Loading does not bind elements to variables, even where the Hint names one that exists, as
    // "$Exp.Moc" does.
    EXPECT_EQ(g->Tag, nullptr) << "elements are unbound until the next bind pass";
    auto* l = back->Page(2)->findChild<TPCLabel*>("PCLabel1");
    ASSERT_NE(l, nullptr);
    // The list label comes back inside its panel, not directly on the page.
    EXPECT_EQ(l->parentWidget()->objectName(), "Panel1");
    EXPECT_EQ(l->Lines, list->Lines);

    // Everything else comes back as it was, and saved again the window gives the same bytes.
    gauge->BackIndex = 15;
    EXPECT_EQ(Describe(*back), Describe(*w));
    // Name and caption are copied because the load could not restore them (see above); any
    // difference left in the bytes then comes from the elements.
    back->setObjectName(w->objectName());
    back->setWindowTitle(w->windowTitle());
    EXPECT_EQ(Save(*back), Save(*w));
    // The first save left BackIndex 1 out; after the change the source writes 15, so its bytes
    // must differ.
    EXPECT_NE(Save(*w), bytes) << "BackIndex 15 is stored, 1 is not";
}

// The page control's Hint carries the window's name and its caption, split at the first line feed;
// a name that is empty, taken or not an identifier is rejected.
TEST_F(ScreenFileTest, NameAndCaptionFromTheHint)
{
    auto* other = new TOkno(area);
    other->setObjectName("Zajete");
    const struct {
        const char* what;
        QString hint;
        QString name; // null: the window's own
        QString caption;
    } cases[] = {
        {"name and caption", "Hala\nHala główna", "Hala", "Hala główna"},
        {"caption with line feeds", "Hala\na\nb", "Hala", "a\nb"},
        {"no line feed: all caption", "Tylko podpis", {}, "Tylko podpis"},
        {"leading line feed: no name", "\nPodpis", {}, "Podpis"},
        {"name of another window", "Zajete\nPodpis", {}, TOkno::kDefaultCaption},
        {"not an identifier", "1abc\nPodpis", {}, TOkno::kDefaultCaption},
    };
    for (const auto& c : cases) {
        // The source's own name and title are replaced by the case's Hint below, so they never
        // reach the loaded window.
        auto* src = new TOkno(area);
        src->Obraz1Click();
        src->setObjectName("Zrodlo");
        src->setWindowTitle("x");
        std::vector<uint8_t> bytes = Save(*src);
        // Put the case's Hint in place of the one written.
        platform::ByteReader in(bytes.data(), bytes.size());
        // The record is read back and its page control's Hint is replaced, so each case tests one
        // exact Hint text.
        screens::ScreenRecord record = screens::ReadScreenRecord(in);
        for (auto& p : record.pageControl.properties)
            if (p.name == "Hint")
                p.value = StreamValue::Str(c.hint.toStdString());
        platform::ByteWriter out;
        screens::WriteScreenRecord(out, record);
        // The source is freed before loading so its name takes no part in the name check.
        src->Free();

        TOkno* w = Load(area, out.data());
        const QString ownName = w->objectName();
        EXPECT_EQ(w->objectName(), c.name.isNull() ? ownName : c.name) << c.what;
        EXPECT_EQ(w->windowTitle(), c.caption) << c.what;
        // Each loaded window is freed, otherwise "Hala" from the first case would be taken in the
        // second and the name rejected.
        w->Free();
    }
}

// Records from elsewhere may hold classes without a widget here, properties this program does not
// know, and ranges stored minimum first; the reader keeps what it can.
TEST_F(ScreenFileTest, OtherOriginsAreReadWithWhatCanBeShown)
{
    // A page holding a chart with one curve, a label
    // with a property this program does not know, and a gauge whose range comes in the stored
    // order, minimum first.
    StreamComponent chart{0, std::nullopt, "TPChart", "PChart1", {{"Left", StreamValue::Int(3)}}, {}};
    chart.children.push_back({0, std::nullopt, "TLineSeries", "Series1", {{"Title", StreamValue::Str("U")}}, {}});
    // "Glow" sits between known properties, so the reader must skip its value and go on to
    // "Caption".
    StreamComponent label{0, std::nullopt, "TPLabel", "PLabel1",
                          {{"Hint", StreamValue::Str("$Exp.Moc")},
                           {"Glow", StreamValue::Int(5)},
                           {"Caption", StreamValue::Str("z pliku")}},
                          {}};
    StreamComponent gauge{0, std::nullopt, "TPGauge", "PGauge1",
                          {{"MinValue", StreamValue::Float(150)}, {"MaxValue", StreamValue::Float(200)}},
                          {}};
    StreamComponent page{0, std::nullopt, "TPTabSheet", "TabSheet1", {{"Caption", StreamValue::Str("A")}}, {}};
    screens::ScreenRecord record;
    // The page control gets a copy of the page before its children are set, so the tab list holds
    // only the caption while record.pages carries the elements.
    record.pageControl = {0, std::nullopt, "TPageControl", "PageControl1", {}, {page}};
    page.children = {chart, label, gauge};
    record.pages = {page};
    platform::ByteWriter out;
    screens::WriteScreenRecord(out, record);

    TOkno* w = Load(area, out.data());
    ASSERT_EQ(w->PageCount(), 1);
    auto* l = w->Page(0)->findChild<TPLabel*>("PLabel1");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Caption(), "z pliku") << "the properties after an unknown one are read";
    auto* g = w->Page(0)->findChild<TPGauge*>("PGauge1");
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->MinValue(), 150);
    EXPECT_FLOAT_EQ(g->MaxValue(), 200);

    // The chart is written back as it was read, in its place.
    platform::ByteWriter again;
    w->SaveToStream(again);
    platform::ByteReader in(again.data().data(), again.size());
    const screens::ScreenRecord saved = screens::ReadScreenRecord(in);
    // The chart is still the first of the three elements, written back in the position it was
    // read.
    ASSERT_EQ(saved.pages[0].children.size(), 3u);
    EXPECT_EQ(saved.pages[0].children[0].className, "TPChart");
    EXPECT_EQ(saved.pages[0].children[0].children[0].TextOf("Title"), "U");

    // A class that is not registered at all makes the record unreadable.
    record.pages[0].children.push_back({0, std::nullopt, "TObcy", "X", {}, {}});
    platform::ByteWriter bad;
    screens::WriteScreenRecord(bad, record);
    auto* w2 = new TOkno(area);
    platform::ByteReader badIn(bad.data().data(), bad.size());
    EXPECT_THROW(w2->LoadFromStream(badIn), screens::ScreenStreamError);
}

// Windows are read while the main window is on screen: the elements of the active page must
// appear (they stayed hidden, and were then stored hidden), while one stored hidden stays so.
TEST_F(ScreenFileTest, ElementsOfAShownWindowAppear)
{
    auto* src = new TOkno(area);
    src->Obraz1Click();
    src->Obraz1Click();
    auto* shown = new TPLabel(src->Page(0));
    shown->setObjectName("Widoczna");
    auto* hidden = new TPLabel(src->Page(0));
    hidden->setObjectName("Ukryta");
    // Stored with Visible false; after the load it must stay hidden even though its page is shown.
    hidden->hide();
    // An unnamed label on the second page, which is not the active one.
    new TPLabel(src->Page(1));
    const std::vector<uint8_t> bytes = Save(*src);

    area.resize(640, 480);
    // The area is on screen before the load, so the loaded window and its active page are shown.
    area.show();
    TOkno* back = Load(area, bytes);
    ASSERT_TRUE(back->Page(0)->isVisible()) << "the active page of a window on screen";
    auto* a = back->Page(0)->findChild<TPLabel*>("Widoczna");
    auto* b = back->Page(0)->findChild<TPLabel*>("Ukryta");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->isVisible());
    // isHidden checks the widget's own hidden flag, not its parents, so this checks the hide was
    // restored from the record.
    EXPECT_TRUE(b->isHidden());
    EXPECT_FALSE(back->Page(1)->isVisible()) << "the page control still shows one page";
    // The label is not visible because its page is not, but it is not hidden itself, so it shows
    // once its page is chosen.
    EXPECT_FALSE(back->Page(1)->findChild<TPLabel*>()->isHidden()) << "shown with its page";
    // Elements shown on screen after the load still store the same visibility as the source had.
    EXPECT_EQ(Describe(*back), Describe(*src));
}

// A table in the file that asks for more columns or rows than a table takes is cut to them, and
// the user is told at once which window, page and table, as for a damaged record.
TEST_F(ScreenFileTest, TablesCutToTheirLimitsAreReported)
{
    // Builds a string grid at the given position with the given count properties appended after
    // Left and Top.
    auto grid = [](const char* name, int left, int top, std::vector<screens::StreamProperty> counts) {
        StreamComponent g{0, std::nullopt, "TPStringGrid", name,
                          {{"Left", StreamValue::Int(left)}, {"Top", StreamValue::Int(top)}}, {}};
        g.properties.insert(g.properties.end(), counts.begin(), counts.end());
        return g;
    };
    // Builds one whole record whose Hint gives the window name and caption that the messages
    // quote; the page is copied into the tab list before its elements are set.
    auto record = [](const char* hint, std::vector<StreamComponent> elements) {
        StreamComponent page{0, std::nullopt, "TPTabSheet", "TabSheet1", {{"Caption", StreamValue::Str("Kotłownia")}}, {}};
        screens::ScreenRecord r;
        r.pageControl = {0, std::nullopt, "TPageControl", "PageControl1", {{"Hint", StreamValue::Str(hint)}}, {page}};
        page.children = std::move(elements);
        r.pages = {page};
        platform::ByteWriter out;
        screens::WriteScreenRecord(out, r);
        return out.data();
    };
    // Asked twice, by the stored count and by param: told once.
    const std::vector<uint8_t> tooBig = record(
        "Hala\nHala główna",
        {grid("Tabela1", 10, 20, {{"ColCount", StreamValue::Int(500)}, {"param", StreamValue::Str("LCol=500\rLRow=3")}}),
         grid("", 30, 40, {{"param", StreamValue::Str("LRow=5000")}})});
    const std::vector<uint8_t> fits =
        record("Biuro\nBiuro", {grid("Tabela2", 0, 0, {{"param", StreamValue::Str("LCol=100\rLRow=1000")}})});
    const std::vector<uint8_t> damaged =
        record("Zepsute\nZepsute", {{0, std::nullopt, "TObcy", "X", {}, {}}});
    // One line per cut table, joined by a line feed with none after the last; Tabela1's LRow=3
    // fits and adds no line.
    const std::string cut =
        "Obrazy.gfc: okno Hala („Hala główna”), strona „Kotłownia”, tabela Tabela1: liczba kolumn 500 "
        "ograniczona do 100.\n"
        "Obrazy.gfc: okno Hala („Hala główna”), strona „Kotłownia”, tabela bez nazwy (lewo 30, góra 40): "
        "liczba wierszy 5000 ograniczona do 1000.";
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> records;
        std::string message; // "damaged": the cut lines, then the damaged record's line
        // Windows expected in the area after the case: tooBig loads with cuts, the damaged record
        // adds none.
        int windows;
    } const cases[] = {
        {"within the limits", {fits}, "", 1},
        {"too many", {fits, tooBig}, cut, 2},
        {"too many, then a damaged record", {tooBig, damaged}, "damaged", 1},
    };
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("Obrazy.gfc").toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The area is emptied before each case so the window count and name checks start fresh.
        for (QMdiSubWindow* w : area.subWindowList())
            delete w;
        std::vector<uint8_t> bytes;
        // Records are placed one after another in a single file, the form a screens file takes.
        for (const auto& r : c.records)
            bytes.insert(bytes.end(), r.begin(), r.end());
        ASSERT_TRUE(platform::writeFileAtomic(file.string(), bytes, nullptr));
        TScreenWindowsPart part;
        // Only the message of the load result is checked here, along with the windows left in the
        // area.
        const std::string message = part.LoadScreens(area, file).message;
        if (c.message == "damaged") {
            // The cut lines come first, followed by the line feed that separates them from the
            // damaged record's line.
            EXPECT_EQ(message.substr(0, cut.size() + 1), cut + "\n");
            // The damage line must name the file's second record, the one that could not be read.
            EXPECT_NE(message.find("nie można odczytać okna 2"), std::string::npos) << message;
        } else {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(area.subWindowList().size(), c.windows);
    }
    // After the last case the area holds only the window read from tooBig, which has Tabela1.
    auto* table = area.subWindowList().front()->findChild<TPStringGrid*>("Tabela1");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ColCount(), kMaxGridCols);
    // The column count is cut but param keeps the text the file asked for.
    EXPECT_EQ(table->param(), "LCol=500\rLRow=3") << "what the file asked for is kept";
}

TEST_F(ScreenFileTest, KonfiguracjaAddsPagesWithoutElements)
{
    const std::string folder = ::testing::TempDir() + "/screens_konfiguracja";
    std::filesystem::create_directories(folder);
    auto* src = new TOkno(area);
    src->Obraz1Click();
    src->Obraz1Click();
    new TPLabel(src->Page(0));
    const std::vector<uint8_t> record = Save(*src);
    platform::ByteReader recordIn(record.data(), record.size());
    platform::ByteWriter out;
    // Only the first component stream of the record, the page control with its tab list, goes into
    // the file; the page streams holding the elements are left behind.
    screens::WriteComponentStream(out, screens::ReadComponentStream(recordIn));
    {
        std::ofstream f(folder + "/konfiguracja.ooo", std::ios::binary);
        f.write(reinterpret_cast<const char*>(out.data().data()), static_cast<std::streamsize>(out.size()));
    }
    auto* w = new TOkno(area);
    w->Obraz1Click();
    ScreenServices().configurationFolder = QString::fromStdString(folder);
    // The target window already has one page, so the two pages from the file are added after it.
    w->Odczytaj1Click();
    ASSERT_EQ(w->PageCount(), 3);
    EXPECT_EQ(w->PageCaption(1), "Obraz 0");
    EXPECT_EQ(w->PageCaption(2), "Obraz 1");
    // The file holds no elements, so the added pages stay empty.
    EXPECT_EQ(w->Page(1)->findChild<TPLabel*>(), nullptr) << "pages come without their elements";
    // The successful read reports nothing in the error box.
    EXPECT_TRUE(prompts.errors.empty());

    ScreenServices().configurationFolder = QString::fromStdString(folder + "/missing");
    // Reading from a folder without the file reports through the error prompt instead of changing
    // the pages.
    w->Odczytaj1Click();
    EXPECT_EQ(prompts.errors.size(), 1u) << "a missing file goes to the error box";
}

} // namespace
} // namespace kalvero::test
