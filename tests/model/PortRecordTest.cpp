// The port record as the configuration file stores it: layout, host field, legacy form.
#include <gtest/gtest.h>

#include <cstring>

#include "kalvero/model/PortRecord.h"

using namespace kalvero;

namespace {

// Serializes through Write, so each test compares the whole record the writer emits rather than
// single fields.
std::vector<uint8_t> Record(const TPortSettings& s)
{
    platform::ByteWriter w;
    s.Write(w);
    return w.data();
}

// Little-endian field bytes, laid out by hand from the record's table.
std::vector<uint8_t> HandRecord(int32_t port, int32_t baud, int32_t proto, int32_t mode, int32_t timeout,
                                int32_t reserved, int32_t sockPort, const char (&host)[30])
{
    // Each of the seven int32 fields becomes four bytes, lowest first: 502 gives F6 01 00 00 and
    // -1 gives FF FF FF FF. The 30 host bytes follow, so a full record is 7 * 4 + 30 = 58 bytes.
    std::vector<uint8_t> b;
    for (int32_t v : {port, baud, proto, mode, timeout, reserved, sockPort})
        for (int k = 0; k < 4; ++k)
            b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    b.insert(b.end(), host, host + 30);
    return b;
}

} // namespace

TEST(PortSettingsRecord, WritesTheFieldsAtTheirOffsets)
{
    TPortSettings s;
    s.portNumber = 7;
    s.baudIndex = 9;
    s.protocol = 8;
    s.lineMode = 2;
    s.timeout = 2001;
    s.reserved = -1;
    s.socketPort = 502;
    s.SetHost("plc-7.example");
    // The array is zero-filled past the literal, so the comparison also requires Write to emit
    // zeros after the host's terminator.
    char host[30] = "plc-7.example";
    EXPECT_EQ(Record(s), HandRecord(7, 9, 8, 2, 2001, -1, 502, host));
}

TEST(PortSettingsRecord, ReadsBackByteForByte)
{
    // Records as other writers may have left them: garbage after the host's terminator, a host
    // of all 30 characters without terminator, fields outside their tables.
    char garbage[30] = "10.0.0.5\0\x7f\x01junk";
    char full[30];
    std::memset(full, 'h', sizeof full);
    char empty[30] = {};
    // The records hold defaults, out-of-range values and negatives; Read must keep every byte as
    // stored, even bytes Host() never shows, so that Write reproduces the record exactly.
    const std::vector<std::vector<uint8_t>> records = {
        HandRecord(0, 5, 0, 0, -1, -1, 0, empty),
        HandRecord(99, 12, 9, 2, 100, 1234, 65535, garbage),
        HandRecord(-3, 77, -1, 9, 99, -1, -7, full),
    };
    for (const auto& bytes : records) {
        platform::ByteReader r(bytes);
        TPortSettings s;
        ASSERT_TRUE(s.Read(r));
        // Reaching the end shows Read consumed exactly one full record and no more.
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(Record(s), bytes);
    }
}

TEST(PortSettingsRecord, HostIsCutAtItsTerminatorOrAt29Characters)
{
    // A 40-character host comes back as 29 characters because the last of the 30 bytes is kept for
    // the terminator.
    struct Case {
        std::string set;
        std::string read;
    } cases[] = {
        {"", ""},
        {"192.168.1.10", "192.168.1.10"},
        {std::string(29, 'a'), std::string(29, 'a')},
        {std::string(40, 'b'), std::string(29, 'b')},
    };
    for (const auto& c : cases) {
        TPortSettings s;
        s.SetHost(c.set);
        EXPECT_EQ(s.Host(), c.read) << c.set;
        // The terminator holds for every input, including those of 29 characters or more.
        EXPECT_EQ(s.host[29], 0);
    }
}

TEST(PortSettingsRecord, LegacyFormKeepsSocketPortAndHost)
{
    TPortSettings s;
    s.socketPort = 4001;
    s.SetHost("remote");
    char host[30] = {};
    // The socket port and host are zero in this record, yet the test expects the earlier values,
    // so the legacy form carries only the first six fields, 24 bytes.
    auto legacy = HandRecord(3, 2, 6, 1, 500, 9, 0, host);
    legacy.resize(TPortSettings::LegacyRecordSize);
    platform::ByteReader r(legacy);
    ASSERT_TRUE(s.ReadLegacy(r));
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(s.portNumber, 3);
    EXPECT_EQ(s.baudIndex, 2);
    EXPECT_EQ(s.protocol, 6);
    EXPECT_EQ(s.lineMode, 1);
    EXPECT_EQ(s.timeout, 500);
    EXPECT_EQ(s.reserved, 9);
    // Fields outside the legacy record keep what the object held before reading.
    EXPECT_EQ(s.socketPort, 4001);
    EXPECT_EQ(s.Host(), "remote");

    platform::ByteWriter w;
    // WriteLegacy must emit the same six fields and nothing more.
    s.WriteLegacy(w);
    EXPECT_EQ(w.data(), legacy);
}

TEST(PortSettingsRecord, ShortDataFailsAndChangesNothing)
{
    TPortSettings s = TPortSettings::Defaults(4);
    s.SetHost("keep");
    const TPortSettings before = s;
    auto bytes = Record(TPortSettings::Defaults(9));
    // The cuts are empty, inside a field, exactly the legacy length (not enough for Read) and one
    // byte short of the full record.
    for (size_t cut : {size_t(0), size_t(10), TPortSettings::LegacyRecordSize, TPortSettings::RecordSize - 1}) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
        platform::ByteReader r(part);
        EXPECT_FALSE(s.Read(r)) << cut;
        // Read must fail without assigning any field, so a partial record never leaves a
        // half-updated object.
        EXPECT_EQ(s, before) << cut;
    }
    // One byte short of the legacy record.
    std::vector<uint8_t> shortLegacy(bytes.begin(), bytes.begin() + 23);
    platform::ByteReader r(shortLegacy);
    EXPECT_FALSE(s.ReadLegacy(r));
    EXPECT_EQ(s, before);
}

TEST(PortSettingsRecord, DefaultsOfAPort)
{
    // The port number is the argument; every other field takes its fixed default.
    TPortSettings s = TPortSettings::Defaults(17);
    EXPECT_EQ(s.portNumber, 17);
    EXPECT_EQ(s.baudIndex, 5);
    EXPECT_EQ(s.protocol, 0);
    EXPECT_EQ(s.lineMode, 0);
    EXPECT_EQ(s.timeout, -1);
    EXPECT_EQ(s.reserved, -1);
    EXPECT_EQ(s.socketPort, 0);
    EXPECT_EQ(s.Host(), "");
    EXPECT_EQ(Record(s).size(), TPortSettings::RecordSize);
}
