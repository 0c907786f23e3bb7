// The configuration file against files built from the layout by make_configs.py: the new
// configuration, every accepted version, result codes, every cut of a file, damaged records
// and the writer's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "kalvero/model/Alarm.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/Link.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/StandIns.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/binio/ByteStream.h"

namespace kalvero {
namespace {

using namespace test;

// The kinds of the six fixed lists, in the order a new project puts them at the top level.
constexpr int32_t kFixedKinds[] = {202, 203, 204, 206, 207, 208};

// SetUp runs BuildPrototypeRegistry before every test, so each encode and decode below runs after
// it.
class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override { BuildPrototypeRegistry(); }

    // Ports holding values no fixture writes, to see which fields a load replaces.
    static PortRecords Sentinels()
    {
        // Every port gets values that differ by index (port 3 has number 903, socket 7003, host
        // "pre3"), so a missed or shifted record shows up.
        PortRecords p;
        for (int i = 0; i < kStoredPortCount; ++i) {
            TPortSettings& s = p[static_cast<size_t>(i)];
            s.portNumber = 900 + i;
            s.baudIndex = 1;
            s.protocol = 2;
            s.lineMode = 2;
            s.timeout = 3;
            s.reserved = 4;
            s.socketPort = 7000 + i;
            s.SetHost("pre" + std::to_string(i));
        }
        return p;
    }

    static std::vector<int32_t> TopKinds(TSystem& sys)
    {
        std::vector<int32_t> kinds;
        // Walks the top-level siblings in tree order, so the comparisons below check order as well
        // as kinds.
        for (TZmienna* c = sys.FirstChild(0); c; c = c->Next())
            kinds.push_back(c->kind);
        return kinds;
    }

    static bool HasFixedLists(TSystem& sys)
    {
        // True only when all six fixed kinds are found.
        for (int32_t k : kFixedKinds)
            if (!sys.FindList(k))
                return false;
        return true;
    }

    static TZmienna* Find(TSystem& sys, const char* path)
    {
        return sys.FindByPath(Ansi(path), 0);
    }
};

TEST_F(ConfigFile, NewConfigurationIsTheHeaderAndTheSixLists)
{
    TSystem sys;
    sys.NewProject();
    // The serial fields are zeroed so that the encoding can equal the stored fixture byte for
    // byte.
    ZeroSerials(sys.FirstChild(0));
    const std::vector<uint8_t> bytes = EncodeConfig(sys, DefaultPortRecords());
    EXPECT_EQ(bytes, Fixture("new.cfg"));

    TSystem back;
    PortRecords ports = Sentinels();
    ASSERT_EQ(DecodeConfig(back, bytes, ports), kConfigOk);
    // Decoding over the sentinels and getting the defaults back proves every field of every port
    // record is replaced.
    EXPECT_EQ(ports, DefaultPortRecords());
    struct Top {
        int32_t id;
        int32_t kind;
        const char* name;
        int32_t port;
        int32_t definitionKind; // 0: no definition inside
    };
    // The first three lists have port 100 and no child; the last three have port -1 and a single
    // definition child of kind 12, 13 or 14.
    const std::vector<Top> expected = {
        {0, 202, "Alarms", 100, 0}, {1, 203, "Exp", 100, 0},    {2, 204, "Archive", 100, 0},
        {3, 206, "Table", -1, 12},  {4, 207, "Trends", -1, 13}, {5, 208, "Bars", -1, 14},
    };
    TZmienna* c = back.FirstChild(0);
    for (const Top& t : expected) {
        SCOPED_TRACE(t.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->id, t.id);
        EXPECT_EQ(c->kind, t.kind);
        EXPECT_STREQ(c->Name(), t.name);
        auto* list = dynamic_cast<TSlownik*>(c);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->port, t.port);
        TZmienna* def = list->FirstChild();
        if (t.definitionKind) {
            ASSERT_NE(def, nullptr);
            EXPECT_EQ(def->kind, t.definitionKind);
            EXPECT_EQ(def->Next(), nullptr);
        } else {
            EXPECT_EQ(def, nullptr);
        }
        c = c->Next();
    }
    // Six top-level objects and no more.
    EXPECT_EQ(c, nullptr);

    // The member writes the same file from the program's port records.
    TempDir dir;
    // SaveConfig takes the ports from StoredPortRecords, so these are set to the defaults first
    // for the file to equal bytes.
    StoredPortRecords() = DefaultPortRecords();
    std::string error;
    ASSERT_TRUE(sys.SaveConfig(dir / "Vavizoz.cfg", &error)) << error;
    EXPECT_EQ(ReadBytes(dir / "Vavizoz.cfg"), bytes);
    TSystem loaded;
    EXPECT_EQ(loaded.LoadConfig(dir / "Vavizoz.cfg"), kConfigOk);
    EXPECT_EQ(TopKinds(loaded), TopKinds(sys));
}

TEST_F(ConfigFile, Version773LoadsEveryKind)
{
    TSystem sys;
    PortRecords ports = Sentinels();
    ConfigHeader header;
    // A 5800-byte port block holds 100 records of 58 bytes each, which is why index 99 is the last
    // port checked.
    ASSERT_EQ(DecodeConfig(sys, Fixture("v773.cfg"), ports, &header), kConfigOk);
    EXPECT_EQ(header.version, 773);
    EXPECT_EQ(header.portBlockSize, 5800u);
    EXPECT_EQ(header.objectCount, 10u);

    struct PortCase {
        size_t index;
        TPortSettings expected;
    };
    auto port = [](int32_t n, int32_t baud, int32_t protocol, int32_t line, int32_t timeout, int32_t socket,
                   const char* host) {
        TPortSettings s;
        s.portNumber = n;
        s.baudIndex = baud;
        s.protocol = protocol;
        s.lineMode = line;
        s.timeout = timeout;
        // Every port record in this fixture stores -1 in the reserved field.
        s.reserved = -1;
        s.socketPort = socket;
        s.SetHost(host);
        return s;
    };
    const std::vector<PortCase> portCases = {
        {0, port(0, 0, 0, 0, 100, 0, "")},
        {2, port(2, 2, 2, 2, 102, 4002, "host2")},
        {98, port(98, 7, 8, 2, 198, 4098, "host98")},
        {99, port(99, 8, 9, 0, 199, 0, "")},
    };
    for (const PortCase& p : portCases) {
        SCOPED_TRACE(p.index);
        EXPECT_EQ(ports[p.index], p.expected);
    }

    // The six fixed lists come first, then the four other objects in file order.
    EXPECT_EQ(TopKinds(sys), (std::vector<int32_t>{202, 203, 204, 206, 207, 208, 80, 300, 211, 210}));

    auto* over = dynamic_cast<TAlarm*>(Find(sys, "$Alarms.Over"));
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->State(), 1);
    EXPECT_EQ(over->priority, 3);
    EXPECT_EQ(over->condition, "$Dev.P>100");
    EXPECT_EQ(over->message, Ansi("Moc za duża"));
    EXPECT_EQ(std::string(over->Description()), Ansi("Przekroczenie mocy"));

    auto* v = dynamic_cast<TZmiennaNum*>(Find(sys, "$Exp.v"));
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v->TestFlags(zfWritable), 0u);
    EXPECT_EQ(v->unit, "bar");
    EXPECT_EQ(v->format, "0.00");
    EXPECT_EQ(v->minimum, -10.0f);
    EXPECT_EQ(v->maximum, 250.0f);
    auto* w = dynamic_cast<TZmiennaNum*>(Find(sys, "$Exp.w"));
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->GetFormula(), "$X.v*2");

    auto* peak = dynamic_cast<TZmiennaA*>(Find(sys, "$Archive.Dev_P"));
    ASSERT_NE(peak, nullptr);
    // The period is a fraction of a day: 15 minutes is 15 / 1440.
    EXPECT_EQ(peak->period, 15.0 / 1440);
    EXPECT_EQ(peak->source, "$Dev.P");
    EXPECT_EQ(peak->mode, "MAXIMUM");
    EXPECT_EQ(peak->unit, "kW");
    auto* formula = dynamic_cast<TZmiennaA*>(Find(sys, "$Archive.Exp_v"));
    ASSERT_NE(formula, nullptr);
    // Here the mode field holds a condition rather than a keyword such as MAXIMUM.
    EXPECT_EQ(formula->mode, "$Exp.v>5");
    EXPECT_EQ(formula->Extreme(), 42.5f);

    std::string config;
    Find(sys, "$Table.Tab")->ConfigText(config, 1);
    // ConfigText joins its lines with a carriage return.
    EXPECT_EQ(config, "Cols=2\r$Dev.P\r$Exp.v");

    auto* dev = dynamic_cast<TSlownik*>(sys.FindByPath("Dev", 2));
    ASSERT_NE(dev, nullptr);
    ASSERT_NE(StandInRowOf(*dev), nullptr);
    EXPECT_EQ(dev->address, 5u);
    EXPECT_EQ(dev->period, 2);
    EXPECT_EQ(dev->port, 3);
    EXPECT_EQ(dev->blockLimit, 50);
    std::vector<std::pair<int32_t, int32_t>> children;
    for (TZmienna* c = dev->FirstChild(); c; c = c->Next()) {
        EXPECT_NE(dynamic_cast<TZmiennaNum*>(c), nullptr);
        children.emplace_back(c->kind, c->id);
    }
    // Each child keeps the kind and id stored in the file, in file order.
    EXPECT_EQ(children, (std::vector<std::pair<int32_t, int32_t>>{{1, 7000}, {4, 7002}, {9, 7004}}));
    EXPECT_EQ(static_cast<TZmiennaNum*>(dev->FirstChild())->scale, 0.1f);

    auto* links = dynamic_cast<TLinks*>(sys.FindByPath("Links", 2));
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->period, 60);
    auto* l1 = dynamic_cast<TLink*>(links->FirstChild());
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(l1->Destination(), "$Exp.v");
    EXPECT_STREQ(l1->GetFormula(), "2*3");
    auto* l2 = dynamic_cast<TLink*>(l1->Next());
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(l2->Destination(), "$Exp.w");
    // A link without a formula gives a null pointer, not an empty string.
    EXPECT_EQ(l2->GetFormula(), nullptr);

    auto* avg = dynamic_cast<TAverage*>(sys.FindByPath("Average", 2));
    ASSERT_NE(avg, nullptr);
    ASSERT_NE(avg->FirstChild(), nullptr);
    EXPECT_EQ(avg->FirstChild()->kind, 4);
    EXPECT_STREQ(avg->FirstChild()->GetFormula(), "$Dev.P");
    // The average holds its formula child first and the counter child after it.
    EXPECT_EQ(avg->FirstChild()->Next()->kind, kAverageCounter);

    auto* remote = sys.FindByPath("Remote", 2);
    ASSERT_NE(remote, nullptr);
    remote->ConfigText(config, 1);
    EXPECT_EQ(config, "plc.local\r4002");

    // The loaded objects work: the link list's first pass writes 2*3 into the setpoint.
    sys.InvalidateAllValues();
    // All values were invalidated first, so v can only be valid again because the link wrote 2*3 =
    // 6 into it.
    links->Update(45000.5);
    EXPECT_NE(v->TestFlags(zfValid), 0u);
    EXPECT_EQ(v->Value(), 6.0);
}

TEST_F(ConfigFile, OlderPortBlocks)
{
    struct Case {
        const char* file;
        size_t portsReplaced;
        bool counters; // version 769: the counters come from the file
    };
    // 2400 bytes of 24-byte records give 100 ports and 240 bytes give 10; the version 769 file has
    // no port records and carries the counters instead.
    const std::vector<Case> cases = {
        {"v771_2400.cfg", 100, false},
        {"v771_240.cfg", 10, false},
        {"v769.cfg", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TSystem sys;
        PortRecords ports = Sentinels();
        const PortRecords before = ports;
        ASSERT_EQ(DecodeConfig(sys, Fixture(c.file), ports), kConfigOk);
        for (size_t i = 0; i < ports.size(); ++i) {
            SCOPED_TRACE(i);
            TPortSettings expected = before[i];
            // Records past portsReplaced keep every sentinel, and even replaced records keep their
            // socket port and host.
            if (i < c.portsReplaced) {
                // The 24-byte records carry the first six fields only.
                expected.portNumber = 50 + static_cast<int32_t>(i);
                expected.baudIndex = 3;
                expected.protocol = 7;
                expected.lineMode = 1;
                expected.timeout = 500 + static_cast<int32_t>(i);
                expected.reserved = 0;
            }
            EXPECT_EQ(ports[i], expected);
        }
        const std::vector<int32_t> counters(sys.counters, sys.counters + 4);
        // Files without counters leave the counters at -1, 6, 0, 0.
        EXPECT_EQ(counters, (c.counters ? std::vector<int32_t>{11, 12, 13, 14} : std::vector<int32_t>{-1, 6, 0, 0}));
        EXPECT_EQ(TopKinds(sys), (std::vector<int32_t>{202, 203, 204, 206, 207, 208}));
    }
}

// Copies the patch over bytes starting at the offset; the patch must fit inside bytes, and the
// vector is taken by value so the fixture itself is untouched.
std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t at, std::initializer_list<uint8_t> patch)
{
    std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// Returns a copy of the bytes with the tail added at the end.
std::vector<uint8_t> Appended(std::vector<uint8_t> bytes, std::initializer_list<uint8_t> tail)
{
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

TEST_F(ConfigFile, ResultCodes)
{
    const std::vector<uint8_t> fresh = Fixture("new.cfg");
    // The first record (the alarm list) starts right after the header.
    const size_t first = kConfigHeaderSize;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int code;
        size_t topLevel; // objects in the tree afterwards
    };
    // Tags are read little-endian, so 0x06,0x03 is 774 and 0x04,0x03 is 772; damage inside the
    // first record leaves an empty tree, while damage after the lists keeps the six already read.
    const std::vector<Case> cases = {
        {"empty file", {}, kConfigBadVersion, 0},
        {"one byte", {0x05}, kConfigBadVersion, 0},
        {"tag 774", With(fresh, 0, {0x06, 0x03}), kConfigBadVersion, 0},
        {"tag 768", With(fresh, 0, {0x00, 0x03}), kConfigBadVersion, 0},
        {"tag 772 reads 58-byte records", With(fresh, 0, {0x04, 0x03}), kConfigOk, 6},
        {"unknown kind after the lists", Appended(fresh, {0x92, 0x10, 0, 0, 14, 0}), kConfigUnknownKind, 6},
        {"kind code 0", Appended(fresh, {0, 0, 0, 0}), kConfigUnknownKind, 6},
        {"kind code cut", Appended(fresh, {10, 0}), kConfigDamaged, 6},
        {"absurd head length", With(fresh, first + 4, {0x60, 0xEA}), kConfigDamaged, 0},
        {"names longer than the file", With(fresh, first + 4 + 2 + 14, {0xFF, 0x7F}), kConfigDamaged, 0},
        {"port block size cut", std::vector<uint8_t>(fresh.begin(), fresh.begin() + 4), kConfigDamaged, 0},
        {"huge port block: 100 records, then on", With(fresh, 2, {0xFF, 0xFF, 0xFF, 0xFF}), kConfigOk, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSystem sys;
        PortRecords ports = Sentinels();
        EXPECT_EQ(DecodeConfig(sys, c.bytes, ports), c.code);
        // The tree's size is checked along with the code, since a failed load may still keep what
        // was read before the damage.
        EXPECT_EQ(TopKinds(sys).size(), c.topLevel);
    }

    TempDir dir;
    TSystem sys;
    PortRecords ports = Sentinels();
    // A missing file and a folder both give the cannot-open code, from the free function and from
    // the member alike.
    EXPECT_EQ(LoadConfigFile(sys, dir / "missing.cfg", ports), kConfigCannotOpen);
    EXPECT_EQ(LoadConfigFile(sys, dir.path(), ports), kConfigCannotOpen);
    EXPECT_EQ(sys.LoadConfig(dir / "missing.cfg"), kConfigCannotOpen);
}

TEST_F(ConfigFile, EveryCutGivesAClearCode)
{
    const std::vector<uint8_t> full = Fixture("v773.cfg");
    // Offsets where a cut leaves whole parts: after the port block, after the count, after
    // each record.
    std::set<size_t> clean;
    {
        // The offsets file lists every clean cut point, one number per entry.
        const std::vector<uint8_t> text = ReadBytes(FixturePath("v773.offsets"));
        std::istringstream in(std::string(text.begin(), text.end()));
        size_t o;
        while (in >> o)
            clean.insert(o);
    }
    ASSERT_TRUE(clean.count(full.size()));
    const PortRecords sentinels = Sentinels();
    // The smallest clean offset is the end of the port block.
    const size_t portsEnd = *clean.begin();
    // Every prefix length is tried, from the empty file up to and including the whole file.
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE(cut);
        TSystem sys;
        PortRecords ports = sentinels;
        int code = DecodeConfig(sys, std::span<const uint8_t>(full.data(), cut), ports);
        // Under 2 bytes no version tag can be read; any other cut is fine only at a clean offset.
        int expected = cut < 2 ? kConfigBadVersion : clean.count(cut) ? kConfigOk : kConfigDamaged;
        ASSERT_EQ(code, expected);
        if (code == kConfigOk) {
            // Any load that succeeds has all six fixed lists, even when the cut comes before the
            // file's own lists.
            EXPECT_TRUE(HasFixedLists(sys));
        }
        // The port records change only with a whole header: the port block, and the object
        // count unless the file ends right after the ports.
        const bool wholeHeader = cut == portsEnd || cut >= portsEnd + 4;
        // A cut at portsEnd + 2 leaves half an object count, so the ports stay as sentinels; a cut
        // at portsEnd + 4 or later replaces them.
        EXPECT_EQ(ports == sentinels, !wholeHeader);
    }
}

TEST_F(ConfigFile, HeaderWithoutObjectsGetsTheFixedLists)
{
    const std::vector<uint8_t> full = Fixture("v773.cfg");
    // Both cuts end within the header: one right after the port block, one after the object count.
    for (size_t cut : {kConfigHeaderSize - 4, kConfigHeaderSize}) {
        SCOPED_TRACE(cut);
        TSystem sys;
        PortRecords ports = DefaultPortRecords();
        ASSERT_EQ(DecodeConfig(sys, std::span<const uint8_t>(full.data(), cut), ports), kConfigOk);
        EXPECT_EQ(TopKinds(sys), (std::vector<int32_t>{202, 203, 204, 206, 207, 208}));
        // A table list added for a file that lacks it still gets its definition child.
        EXPECT_NE(dynamic_cast<TSlownik*>(sys.FindList(206))->FirstChild(), nullptr);
    }
    // A file whose lists are partly missing gets the missing ones only.
    TSystem sys;
    PortRecords ports = DefaultPortRecords();
    std::vector<uint8_t> bytes = Fixture("v773.cfg");
    ASSERT_EQ(DecodeConfig(sys, bytes, ports), kConfigOk);
    TZmienna* bars = sys.FindList(208);
    // The bars list is taken out of the tree so that the re-encoded file lacks it.
    bars->SetFlags(zfUser, 1);
    sys.RemoveSibling(bars);
    ASSERT_EQ(sys.FindList(208), nullptr);
    const std::vector<uint8_t> without = EncodeConfig(sys, ports);
    TSystem again;
    ASSERT_EQ(DecodeConfig(again, without, ports), kConfigOk);
    // The missing list is restored in its fixed place among the other lists, before the file's
    // other objects, and those objects still load.
    EXPECT_EQ(TopKinds(again), (std::vector<int32_t>{202, 203, 204, 206, 207, 208, 80, 300, 211, 210}));
    EXPECT_NE(dynamic_cast<TAlarm*>(Find(again, "$Alarms.Over")), nullptr);
}

TEST_F(ConfigFile, WriterReplacesWholeOrReportsFailure)
{
    TempDir dir;
    TSystem sys;
    sys.NewProject();
    PortRecords ports = DefaultPortRecords();
    const std::string path = dir / "Vavizoz.cfg";
    // A longer file first: the new one must replace it whole, not be written over it.
    WriteBytes(path, Fixture("v773.cfg"));
    std::string error;
    // The target already holds the longer v773 file, so a write that only overwrote the old bytes
    // would leave stale data at the end.
    ASSERT_TRUE(SaveConfigFile(sys, path, ports, &error)) << error;
    EXPECT_EQ(ReadBytes(path), EncodeConfig(sys, ports));
    // Only the target is in the folder, so no temporary file was left behind.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"Vavizoz.cfg"});

    struct Case {
        const char* what;
        std::string path;
    };
    std::filesystem::create_directory(dir / "folder");
    const std::vector<Case> cases = {
        {"a folder of that name", dir / "folder"},
        {"a folder that does not exist", dir / "none/Vavizoz.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        error.clear();
        EXPECT_FALSE(SaveConfigFile(sys, c.path, ports, &error));
        EXPECT_FALSE(error.empty());
        // The member save fails on the same paths as the free function.
        EXPECT_FALSE(sys.SaveConfig(c.path));
        // Nothing half-written is left behind, and the old file stays as it was.
        std::vector<std::string> names = dir.Names();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Vavizoz.cfg", "folder"}));
        // The good file from the first save is unchanged after each failed write.
        EXPECT_EQ(ReadBytes(path), EncodeConfig(sys, ports));
    }
}

} // namespace
} // namespace kalvero
