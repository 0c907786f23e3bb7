// The class library's own converters as the other side of the screen stream: our writer's
// output must turn into text with them and back into the same bytes through our reader, and
// a record they built from text must load.
#include <filesystem>
#include <fstream>

#include <QMdiArea>
#include <QProcess>

#include "kalvero/screens/Okno.h"
#include "kalvero/screens/ScreenStream.h"
#include "kalvero/screens/elements/gauge/PGauge.h"
#include "kalvero/screens/elements/label/PLabel.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "platform/binio/ByteStream.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/TempDir.h"

namespace kalvero::test {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& b)
{
    // trunc ensures a shorter write keeps nothing of an earlier file.
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Runs the converter; its exit code.
int Convert(const char* mode, const fs::path& in, const fs::path& out)
{
    QProcess p;
    // STREAMCONV is the converter's path; the mode, input and output go to it as three arguments.
    p.start(QString::fromUtf8(STREAMCONV), {mode, QString::fromStdString(in.string()),
                                             QString::fromStdString(out.string())});
    // The timeout is one minute. A timeout and a crash both return -1, which keeps them apart from
    // a normal nonzero exit.
    if (!p.waitForFinished(60000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The top-level "object ... end" blocks of a text.
std::vector<std::string> Objects(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line, current;
    while (std::getline(in, line)) {
        current += line + "\n";
        // Only "end" at the very start of a line closes a block, so an indented end stays inside
        // the current block; text after the last such line is dropped.
        if (line.rfind("end", 0) == 0) {
            out.push_back(current);
            current.clear();
        }
    }
    return out;
}

class PeerTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        // An empty STREAMCONV means the converter is not available, and the test is skipped before
        // the fixture is set up.
        if (std::string(STREAMCONV).empty())
            GTEST_SKIP() << "fpc not installed";
        ScreenFixture::SetUp();
        // Each test its own folder: ctest runs the tests of this file side by side.
        dir = folder.path();
    }

    // Text to binary, one object at a time, concatenated.
    std::vector<uint8_t> ToBinary(const std::vector<std::string>& objects)
    {
        std::vector<uint8_t> all;
        // Each object is converted through its own file pair, and the binaries are joined in order
        // into one stream.
        for (size_t i = 0; i < objects.size(); ++i) {
            const fs::path txt = dir / ("o" + std::to_string(i) + ".txt");
            const fs::path bin = dir / ("o" + std::to_string(i) + ".bin");
            std::ofstream(txt, std::ios::trunc) << objects[i];
            // EXPECT rather than ASSERT: a failing object is reported with its text, and the loop
            // still appends whatever bytes the output file holds.
            EXPECT_EQ(Convert("t2b", txt, bin), 0) << objects[i];
            const auto b = ReadBytes(bin);
            all.insert(all.end(), b.begin(), b.end());
        }
        return all;
    }

    test_support::TempDir folder{"screens_peer"};
    fs::path dir;
};

TEST_F(PeerTest, OurRecordsBecomeTextAndComeBackTheSame)
{
    auto* w = new TOkno(area);
    w->setObjectName("Hala");
    w->setWindowTitle("Hala główna");
    w->Obraz1Click();
    w->Obraz1Click();
    w->Page(1)->SetCaption("Kotłownia");
    auto* g = new TPGauge(w->Page(0));
    g->setObjectName("PGauge1");
    g->Hint = "$Exp.Moc";
    g->SetKind(gkNeedle);
    g->SetRange(150, 200.5f, 170);
    g->HiHiLimit = 0.1;
    auto* l = new TPCLabel(w->Page(1));
    l->setObjectName("PCLabel1");
    // A line longer than 255 characters and non-ASCII captions also go through the converter.
    l->Lines = {"1=jeden", "2=dwa", QString(260, QChar('y'))};
    auto* p = new TPLabel(w->Page(1));
    p->setObjectName("PLabel1");
    p->SetCaption("€€");

    platform::ByteWriter out;
    w->SaveToStream(out);
    WriteBytes(dir / "ours.gfc", out.data());
    ASSERT_EQ(Convert("b2t", dir / "ours.gfc", dir / "ours.txt"), 0);
    std::ifstream t(dir / "ours.txt");
    const std::string text{std::istreambuf_iterator<char>(t), {}};
    EXPECT_NE(text.find("object PGauge1: TPGauge"), std::string::npos) << text;
    // The converter prints 150 in its own float notation, and the check matches that text exactly.
    EXPECT_NE(text.find("MinValue =  1.50000000000000000000E+0002"), std::string::npos) << text;
    EXPECT_NE(text.find("Kind = gkNeedle"), std::string::npos) << text;

    const std::vector<std::string> objects = Objects(text);
    // Three top-level blocks are expected; each is converted back on its own.
    ASSERT_EQ(objects.size(), 3u);
    TOkno* back = new TOkno(area);
    const std::vector<uint8_t> fromText = ToBinary(objects);
    platform::ByteReader in(fromText.data(), fromText.size());
    back->LoadFromStream(in);
    EXPECT_EQ(back->windowTitle(), TOkno::kDefaultCaption) << "the stored name belongs to the first window";
    // back takes w's name and title and w gets another name, so both saves start from the same
    // name and title.
    back->setObjectName("Hala");
    back->setWindowTitle(w->windowTitle());
    w->setObjectName("Inna");
    platform::ByteWriter again;
    back->SaveToStream(again);
    WriteBytes(dir / "again.gfc", again.data());
    // Byte-for-byte equality; on failure the message names both files for comparison.
    EXPECT_EQ(again.data(), out.data()) << "compare " << (dir / "ours.gfc") << " and " << (dir / "again.gfc");
}

TEST_F(PeerTest, RecordsBuiltFromTextLoad)
{
    std::vector<std::string> objects;
    for (const char* name : {"pagecontrol.txt", "page.txt"}) {
        // The two text records come from the source tree and are joined into one stream.
        std::ifstream f(fs::path(KALVERO_SOURCE_DIR) / "tests/screens/peer" / name);
        objects.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    const std::vector<uint8_t> bytes = ToBinary(objects);
    auto* w = new TOkno(area);
    platform::ByteReader in(bytes.data(), bytes.size());
    w->LoadFromStream(in);
    // The load must consume the whole stream.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(w->objectName(), "Hala");
    EXPECT_EQ(w->windowTitle(), "Hala główna");
    ASSERT_EQ(w->PageCount(), 1);
    EXPECT_EQ(w->PageCaption(0), "Kotłownia");

    auto* g = w->Page(0)->findChild<TPGauge*>("PGauge1");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->geometry(), QRect(8, 16, 150, 90));
    EXPECT_EQ(g->Kind(), gkVerticalBar);
    EXPECT_EQ(g->BorderStyle(), rsDown);
    EXPECT_EQ(g->ForeColor(), 0x0000FF);
    EXPECT_EQ(g->BackColor(), 0xC0C0C0);
    EXPECT_FLOAT_EQ(g->MinValue(), 150);
    EXPECT_FLOAT_EQ(g->MaxValue(), 200.5f);
    EXPECT_FLOAT_EQ(g->Progress(), 170);
    EXPECT_EQ(g->ChangeColor, ccFore);
    EXPECT_DOUBLE_EQ(g->HiHiLimit, 190.25);
    EXPECT_EQ(g->HiHiColor, 0xFF00FF);
    EXPECT_EQ(g->Text(), "Moc");

    auto* l = w->Page(0)->findChild<TPLabel*>("PLabel1");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Caption(), "Napięcie");
    EXPECT_TRUE(l->Font.bold && l->Font.italic);
    EXPECT_TRUE(l->ChangeColor);
    EXPECT_DOUBLE_EQ(l->LoLoLimit, -2.5);

    auto* c = w->Page(0)->findChild<TPCLabel*>("PCLabel1");
    ASSERT_NE(c, nullptr);
    // The label sits inside Panel1, not directly on the page; findChild still finds it because by
    // default it searches all descendants.
    EXPECT_EQ(c->parentWidget()->objectName(), "Panel1");
    EXPECT_EQ(c->Mode, mmCondition);
    EXPECT_EQ(c->Lines, QStringList({"10=niski", "50=średni", "100=wysoki"}));

    // Bound and refreshed like any other window.
    w->FormShow(false);
    // One timer tick refreshes the bound elements. The gauge shows 150, the bottom of its range,
    // for a value below that range.
    w->Timer1Timer();
    EXPECT_EQ(g->Tag, moc);
    EXPECT_FLOAT_EQ(g->Progress(), 150) << "12.5 is below the range";
    EXPECT_EQ(c->Tag, nullptr) << "inside a panel: not bound";
}

} // namespace
} // namespace kalvero::test
