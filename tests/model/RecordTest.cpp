// Object records: our writer against fixtures made from the layout by
// fixtures/make_fixtures.py, the readers on those fixtures, on hand-made edge records and on
// damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/Zmienna.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/binio/ByteStream.h"

namespace kalvero {
namespace {

using test::ReadFixture;
using test::ScopedRegistry;

// ConfigText with mode 1 copies the configuration text out; mode 0, in SetConfig, stores it.
std::string Config(TZmienna& o)
{
    std::string t;
    o.ConfigText(t, 1);
    return t;
}

void SetConfig(TZmienna& o, std::string t) { o.ConfigText(t, 0); }

// The objects of make_fixtures.py, built through the object interface.
std::unique_ptr<TZmienna> MakePlain()
{
    // Each field set here must match the layout that the fixture was built from; changing a value
    // here breaks the byte comparison.
    auto o = std::make_unique<TZmienna>("Obj", "Opis \xB9\xEA", 17); // cp1250 "ą", "ę"
    o->id = 5;
    o->StoreFlags(203);
    o->serial = 42;
    SetConfig(*o, "key=1\rk2=2");
    return o;
}

std::unique_ptr<TZmienna> MakeNumeric()
{
    auto v = std::make_unique<TZmiennaNum>();
    v->kind = 9;
    v->id = 7;
    v->StoreFlags(0x10048);
    v->serial = 99;
    v->SetName("Moc");
    v->SetDescription("Moc czynna");
    v->minimum = -10.0f;
    v->maximum = 250.0f;
    v->scale = 0.1f;
    v->offset = 5.0f;
    v->reservedA = 1;
    v->reservedB = 2;
    v->reservedC = 3;
    v->reservedD = 4;
    v->unit = "kW";
    v->format = "0.00";
    v->AssignFormula("$U1*2");
    return v;
}

// Returned raw because AddChild links the object into the dictionary's chain; the dictionary is
// then responsible for it.
TZmiennaNum* MakeChild(int32_t kind, int32_t id, int32_t serial, const char* name, const char* desc,
                       float scale, const char* unit, const char* format, const char* formula)
{
    auto* v = new TZmiennaNum();
    v->kind = kind;
    v->id = id;
    v->serial = serial;
    v->SetName(name);
    v->SetDescription(desc);
    v->scale = scale;
    v->unit = unit;
    v->format = format;
    v->AssignFormula(formula);
    return v;
}

std::unique_ptr<TZmienna> MakeDictionary()
{
    auto d = std::make_unique<TSlownik>("Dev", "Urzadzenie", 100);
    d->id = 2;
    d->StoreFlags(zfDefault | zfDisabled);
    d->serial = 7;
    d->address = 3;
    d->SetPeriod(10);
    d->childKind = 1;
    d->port = 4;
    d->blockLimit = 16;
    // A null formula gives a child with no formula, which is written as an empty text.
    d->AddChild(MakeChild(1, 1, 11, "U1", "Napiecie", 0.1f, "V", "0.0", nullptr));
    d->AddChild(MakeChild(9, 2, 12, "E", "Wyr", 1.0f, "", "###,##0.###", "$U1*2"));
    return d;
}

std::vector<uint8_t> Save(TZmienna& o)
{
    platform::ByteWriter w;
    o.SaveToStream(w);
    return w.data();
}

struct FixtureCase {
    const char* file;
    std::function<std::unique_ptr<TZmienna>()> make;
    std::function<std::unique_ptr<TZmienna>()> fresh; // what the container would clone
};

std::vector<FixtureCase> FixtureCases()
{
    return {
        {"plain.bin", MakePlain, [] { return std::make_unique<TZmienna>(); }},
        {"numeric.bin", MakeNumeric, [] { return std::make_unique<TZmiennaNum>(); }},
        {"dictionary.bin", MakeDictionary, [] { return std::make_unique<TSlownik>(); }},
    };
}

TEST(ObjectRecord, WriterMatchesLayoutAndReaderRestoresIt)
{
    // An empty prototype configuration makes a child read with a zero-length configuration block
    // write back zero bytes, so Save of the read dictionary can match the fixture.
    ScopedRegistry registry("");
    for (const auto& c : FixtureCases()) {
        SCOPED_TRACE(c.file);
        std::vector<uint8_t> fixture = ReadFixture(c.file);
        ASSERT_FALSE(fixture.empty());
        // An object made, not read, has no run-state bits to carry: its record leaves them
        // out whatever the object shows (the flag word follows kind, head size and id).
        auto made = c.make();
        // The flag word starts at offset 10: 4 bytes of kind, 2 of head size, 4 of id. The
        // run-state bits are cleared there to form the expected record of an unread object.
        std::vector<uint8_t> unread = fixture;
        uint32_t flags = 0;
        std::memcpy(&flags, unread.data() + 10, 4);
        flags &= ~kRunStateFlags;
        std::memcpy(unread.data() + 10, &flags, 4);
        EXPECT_EQ(Save(*made), unread);

        // Read back as a container does: the kind code first, then the object's own reader.
        platform::ByteReader in(fixture);
        // The container reads the kind code itself; LoadFromStream begins after it.
        uint32_t kind = 0;
        ASSERT_TRUE(in.u32(kind));
        auto read = c.fresh();
        ASSERT_TRUE(read->LoadFromStream(in));
        EXPECT_TRUE(in.atEnd());
        // LoadFromStream does not set kind from the stream, so it is assigned here as a container
        // would before Save can reproduce the fixture.
        read->kind = static_cast<int32_t>(kind);
        EXPECT_EQ(Save(*read), fixture);
        // What the object shows while running is not what the record keeps.
        read->SetFlags(zfValid | zfChanged | zfAboveMax, 1);
        EXPECT_EQ(Save(*read), fixture);
    }
}

TEST(ObjectRecord, ReadFieldsOfEachRecordPart)
{
    ScopedRegistry registry;
    {
        auto bytes = ReadFixture("plain.bin");
        // The reader starts after the 4-byte kind code.
        platform::ByteReader in(bytes.data() + 4, bytes.size() - 4);
        TZmienna o;
        ASSERT_TRUE(o.LoadFromStream(in));
        EXPECT_EQ(o.id, 5);
        EXPECT_EQ(o.Flags(), 203u);
        EXPECT_EQ(o.serial, 42);
        EXPECT_STREQ(o.Name(), "Obj");
        EXPECT_STREQ(o.Description(), "Opis \xB9\xEA");
        EXPECT_EQ(Config(o), "key=1\rk2=2");
    }
    {
        auto bytes = ReadFixture("numeric.bin");
        platform::ByteReader in(bytes.data() + 4, bytes.size() - 4);
        TZmiennaNum v;
        ASSERT_TRUE(v.LoadFromStream(in));
        EXPECT_EQ(v.Flags(), 0x10048u);
        EXPECT_EQ(v.minimum, -10.0f);
        EXPECT_EQ(v.maximum, 250.0f);
        EXPECT_EQ(v.scale, 0.1f);
        EXPECT_EQ(v.offset, 5.0f);
        EXPECT_EQ(v.reservedB, 2);
        EXPECT_EQ(v.reservedC, 3);
        EXPECT_EQ(v.reservedD, 4u);
        EXPECT_EQ(v.unit, "kW");
        EXPECT_EQ(v.format, "0.00");
        ASSERT_NE(v.GetFormula(), nullptr);
        EXPECT_STREQ(v.GetFormula(), "$U1*2");
    }
    {
        auto bytes = ReadFixture("dictionary.bin");
        platform::ByteReader in(bytes.data() + 4, bytes.size() - 4);
        TSlownik d;
        ASSERT_TRUE(d.LoadFromStream(in));
        EXPECT_EQ(d.address, 3u);
        EXPECT_EQ(d.period, 10);
        // The period is stored in seconds and also kept as a fraction of a day: 10 / 86400.
        EXPECT_DOUBLE_EQ(d.periodDt, 10.0 / 86400.0);
        EXPECT_EQ(d.childKind, 1u);
        EXPECT_EQ(d.port, 4);
        EXPECT_EQ(d.blockLimit, 16);
        // Children are clones of the kind-1 prototype; the stored code becomes their kind.
        auto* u1 = dynamic_cast<TZmiennaNum*>(d.FirstChild());
        ASSERT_NE(u1, nullptr);
        auto* e = dynamic_cast<TZmiennaNum*>(u1->Next());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Next(), nullptr);
        EXPECT_STREQ(u1->Name(), "U1");
        EXPECT_EQ(u1->kind, 1);
        EXPECT_EQ(u1->Parent(), &d);
        EXPECT_EQ(u1->unit, "V");
        EXPECT_EQ(u1->GetFormula(), nullptr);
        EXPECT_EQ(e->kind, 9);
        EXPECT_EQ(e->id, 2);
        EXPECT_STREQ(e->GetFormula(), "$U1*2");
        // u16 0 keeps the prototype's configuration text.
        EXPECT_EQ(Config(*e), "proto-config");
    }
}

// Hand-made records from the layout tables.
void Block(platform::ByteWriter& w, std::string_view raw)
{
    // Length first, then the raw bytes; no terminator is added, which is why callers wrap text in
    // Z when they want one.
    w.u16(static_cast<uint16_t>(raw.size()));
    w.bytes(raw.data(), raw.size());
}

// The head block cut or padded to headLen bytes.
void Head(platform::ByteWriter& w, uint16_t headLen, int32_t id, uint32_t flags, int32_t serial,
          int16_t reserved = 0)
{
    // The full head is id, flags, serial and reserved, 4 + 4 + 4 + 2 = 14 bytes. A shorter headLen
    // cuts fields off, and a longer one pads with 0xEE so that skipped bytes are not zero.
    platform::ByteWriter h;
    h.i32(id);
    h.u32(flags);
    h.i32(serial);
    h.i16(reserved);
    std::vector<uint8_t> b = h.data();
    b.resize(headLen, 0xEE);
    w.u16(headLen);
    w.bytes(b.data(), b.size());
}

std::string Z(std::string_view s) { return std::string(s) + '\0'; }

// Marks a case where the serial is not in the record and must stay the clone's own.
constexpr int32_t kUnchanged = -1;

struct HeadCase {
    const char* what;
    std::function<void(platform::ByteWriter&)> write;
    int32_t id;
    uint32_t flags;
    int32_t serial; // kUnchanged: the clone's own
    const char* name;
    const char* description;
    const char* config;
};

TEST(ObjectRecord, HeadReaderEdgeCases)
{
    const std::string name25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    const std::string desc45 = std::string(45, 'd');
    // Flags with a bit above 0x1FFFF keep only their low 16 bits: 0x20003 reads as 3. A 6-byte
    // head holds the id whole but only half the flags, so the flags stay zfDefault and the serial
    // stays the clone's.
    const std::vector<HeadCase> cases = {
        {"names without TAB keep the prototype's",
         [](auto& w) { Head(w, 14, 1, 3, 9); Block(w, Z("NoTab")); Block(w, ""); },
         1, 3, 9, "Proto", "ProtoDesc", "proto-config"},
        {"flags with a bit above 0x1FFFF keep their low half",
         [](auto& w) { Head(w, 14, 1, 0x20003, 9); Block(w, Z("N\tD")); Block(w, ""); },
         1, 3, 9, "N", "D", "proto-config"},
        {"flags 0x1FFFF stay whole",
         [](auto& w) { Head(w, 14, 1, 0x1FFFF, 9); Block(w, Z("N\tD")); Block(w, ""); },
         1, 0x1FFFF, 9, "N", "D", "proto-config"},
        {"over-long name and description are cut to their fields",
         [&](auto& w) { Head(w, 14, 1, 3, 9); Block(w, Z(name25 + "\t" + desc45)); Block(w, ""); },
         1, 3, 9, "ABCDEFGHIJKLMNOPQRS", "ddddddddddddddddddddddddddddddddddddddd", "proto-config"},
        {"empty name before the TAB",
         [](auto& w) { Head(w, 14, 1, 3, 9); Block(w, Z("\tOnlyDesc")); Block(w, Z("c")); },
         1, 3, 9, "", "OnlyDesc", "c"},
        {"short head fills its whole fields and keeps the rest",
         [](auto& w) { Head(w, 6, 77, 3, 9); Block(w, Z("N\tD")); Block(w, Z("c")); },
         77, zfDefault, kUnchanged, "N", "D", "c"},
        {"long head: the excess is skipped",
         [](auto& w) { Head(w, 20, 77, 3, 9); Block(w, Z("N\tD")); Block(w, Z("c")); },
         77, 3, 9, "N", "D", "c"},
        {"configuration text ends at its first zero",
         [](auto& w) { Head(w, 14, 1, 3, 9); Block(w, Z("N\tD")); Block(w, std::string("ab\0cd\0", 6)); },
         1, 3, 9, "N", "D", "ab"},
        {"names block without a terminating zero",
         [](auto& w) { Head(w, 14, 1, 3, 9); Block(w, "N\tD"); Block(w, ""); },
         1, 3, 9, "N", "D", "proto-config"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new prototype for each case, so every field the record lacks shows the prototype's
        // value in the clone.
        TZmienna proto("Proto", "ProtoDesc", 5);
        proto.id = 99;
        proto.serial = 1234;
        SetConfig(proto, "proto-config");
        std::unique_ptr<TZmienna> o(proto.Clone());
        // Cloning gives a new serial, so the unchanged case compares against the clone's own, not
        // the prototype's 1234.
        const int32_t ownSerial = o->serial;
        platform::ByteWriter w;
        c.write(w);
        platform::ByteReader in(w.data());
        ASSERT_TRUE(o->LoadFromStream(in));
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(o->id, c.id);
        EXPECT_EQ(o->Flags(), c.flags);
        EXPECT_EQ(o->serial, c.serial == kUnchanged ? ownSerial : c.serial);
        EXPECT_STREQ(o->Name(), c.name);
        EXPECT_STREQ(o->Description(), c.description);
        EXPECT_EQ(Config(*o), c.config);
    }
}

// A numeric record: a valid head, then the block and the text block given.
std::vector<uint8_t> NumericRecord(const std::vector<uint8_t>& block, std::string_view texts)
{
    // A valid head, names "V1\tD" and an empty configuration come before the numeric block, so
    // only the block and the texts vary between cases.
    platform::ByteWriter w;
    Head(w, 14, 1, zfDefault, 5);
    Block(w, Z("V1\tD"));
    Block(w, "");
    w.u16(static_cast<uint16_t>(block.size()));
    w.bytes(block.data(), block.size());
    Block(w, texts);
    return w.data();
}

// Five floats take 20 bytes and five 16-bit fields take 10, hence the full size of 30. A cut of 14
// keeps min, max, the third float and half of scale, so scale and every later field keep the
// prototype's values.
std::vector<uint8_t> NumBlock(float min, float max, float count, float scale, float offset, int16_t a,
                              uint16_t dLow, size_t cut = 30)
{
    platform::ByteWriter w;
    w.f32(min);
    w.f32(max);
    w.f32(count);
    w.f32(scale);
    w.f32(offset);
    w.i16(a);
    w.i16(0);
    w.i16(0);
    w.u16(0);
    // Only the low half of reservedD is stored; the reader keeps the high half already in the
    // object.
    w.u16(dLow);
    std::vector<uint8_t> b = w.data();
    b.resize(cut);
    return b;
}

struct NumCase {
    const char* what;
    std::vector<uint8_t> block;
    std::string texts;
    float minimum, scale, offset;
    int16_t reservedA;
    uint32_t reservedD;
    const char* unit;
    const char* format;
    const char* formula; // nullptr: none
};

TEST(ObjectRecord, NumericReaderEdgeCases)
{
    // Prototype values differ from the block's, so each case shows which fields the reader left
    // alone.
    const float protoScale = 3.0f, protoOffset = 4.0f;
    const uint32_t protoD = 0xABCD0000u;
    // Texts split on TAB into unit, format and formula; an empty formula after the second TAB
    // leaves none. reservedD combines the kept 0xABCD0000 with the read 0x1234.
    const std::vector<NumCase> cases = {
        {"reserved A above 0 reads as 1", NumBlock(1, 2, 0, 1, 0, 7, 0), Z("u\tf\t"),
         1, 1, 0, 1, 0xABCD0000u, "u", "f", nullptr},
        {"negative reserved A stays", NumBlock(1, 2, 0, 1, 0, -3, 0), Z("u\tf\t"),
         1, 1, 0, -3, 0xABCD0000u, "u", "f", nullptr},
        {"text without TAB is the unit alone", NumBlock(1, 2, 0, 1, 0, 0, 0), Z("V"),
         1, 1, 0, 0, 0xABCD0000u, "V", "", nullptr},
        {"one TAB: unit and format, no formula", NumBlock(1, 2, 0, 1, 0, 0, 0), Z("kW\t0.0"),
         1, 1, 0, 0, 0xABCD0000u, "kW", "0.0", nullptr},
        {"formula keeps later TABs", NumBlock(1, 2, 0, 1, 0, 0, 0), Z("a\tb\tc\td"),
         1, 1, 0, 0, 0xABCD0000u, "a", "b", "c\td"},
        {"reserved D: the low half is read, the high half kept", NumBlock(1, 2, 0, 1, 0, 0, 0x1234),
         Z("u\tf\t"), 1, 1, 0, 0, 0xABCD1234u, "u", "f", nullptr},
        {"short block keeps the later fields", NumBlock(1, 2, 0, 1, 0, 0, 0, 14), Z("u\tf\t"),
         1, protoScale, protoOffset, 0, 0xABCD0000u, "u", "f", nullptr},
        {"long block: the excess is skipped", [] { auto b = NumBlock(1, 2, 0, 2, 6, 0, 0); b.resize(40, 0x55); return b; }(),
         Z("u\tf\t"), 1, 2, 6, 0, 0xABCD0000u, "u", "f", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TZmiennaNum proto;
        proto.scale = protoScale;
        proto.offset = protoOffset;
        proto.reservedD = protoD;
        // The prototype's formula "old" shows that the reader replaces or clears the clone's
        // formula.
        proto.AssignFormula("old");
        std::unique_ptr<TZmiennaNum> v(static_cast<TZmiennaNum*>(proto.Clone()));
        auto bytes = NumericRecord(c.block, c.texts);
        platform::ByteReader in(bytes);
        ASSERT_TRUE(v->LoadFromStream(in));
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(v->minimum, c.minimum);
        EXPECT_EQ(v->scale, c.scale);
        EXPECT_EQ(v->offset, c.offset);
        EXPECT_EQ(v->reservedA, c.reservedA);
        EXPECT_EQ(v->reservedD, c.reservedD);
        EXPECT_EQ(v->unit, c.unit);
        EXPECT_EQ(v->format, c.format);
        if (c.formula)
            EXPECT_STREQ(v->GetFormula(), c.formula);
        else
            EXPECT_EQ(v->GetFormula(), nullptr);
    }
}

// A dictionary record whose children are dictionaries again, depth levels deep.
void NestedDictionary(platform::ByteWriter& w, int depth)
{
    // The dictionary block is 20 bytes: address, period, child kind, port, block limit. Each child
    // follows with its kind code, and a kind code of 0 ends the list.
    Head(w, 14, 1, zfDefault, 1);
    Block(w, Z("D\tx"));
    Block(w, "");
    w.u16(20);
    w.u32(0);
    w.i32(0);
    w.u32(100); // children made from the dictionary prototype
    w.i32(0);
    w.i32(1);
    // At depth 0 no child is written, only the closing 0.
    if (depth > 0) {
        w.u32(100);
        NestedDictionary(w, depth - 1);
    }
    w.u32(0);
}

struct DamagedCase {
    const char* what;
    std::function<std::unique_ptr<TZmienna>()> fresh;
    std::vector<uint8_t> bytes;
};

TEST(ObjectRecord, DamagedRecordsFailWithoutOverrun)
{
    ScopedRegistry registry;
    auto fresh = [] { return std::unique_ptr<TZmienna>(new TZmienna()); };
    auto freshNum = [] { return std::unique_ptr<TZmienna>(new TZmiennaNum()); };
    auto freshDict = [] { return std::unique_ptr<TZmienna>(new TSlownik()); };
    auto build = [](auto f) {
        platform::ByteWriter w;
        f(w);
        return w.data();
    };
    // The lengths 0x9000 and 40000 have the top bit set, so they read as negative 16-bit values.
    // The 40-level nesting goes past the reader's depth bound, while 3 levels (tested below) stay
    // within it.
    std::vector<DamagedCase> cases = {
        {"absurd head length", fresh, build([](auto& w) { w.u16(2000); w.zeros(2000); Block(w, Z("N\tD")); Block(w, ""); })},
        {"absurd names length", fresh, build([](auto& w) { Head(w, 14, 1, 3, 9); w.u16(60000); w.zeros(60000); Block(w, ""); })},
        {"configuration length read as negative", fresh, build([](auto& w) { Head(w, 14, 1, 3, 9); Block(w, Z("N\tD")); w.u16(0x9000); w.zeros(0x9000); })},
        {"names length beyond the data", fresh, build([](auto& w) { Head(w, 14, 1, 3, 9); w.u16(50); w.bytes("N\tD", 3); })},
        {"numeric text length read as negative", freshNum,
         build([](auto& w) { Head(w, 14, 1, 3, 9); Block(w, Z("N\tD")); Block(w, ""); w.u16(30); w.zeros(30); w.u16(40000); w.zeros(40000); })},
        {"child kind without prototype", freshDict,
         build([](auto& w) { Head(w, 14, 1, 3, 9); Block(w, Z("N\tD")); Block(w, ""); w.u16(20); w.u32(0); w.i32(0); w.u32(55); w.i32(0); w.i32(1);
                             // The child's own code 1 has a prototype; the failure comes from the
                             // dictionary's child kind 55, from which children are cloned.
                             w.u32(1); Head(w, 14, 1, 3, 9); Block(w, Z("c\td")); Block(w, ""); w.u32(0); })},
        {"dictionaries nested without end", freshDict, build([](auto& w) { NestedDictionary(w, 40); })},
    };
    // Every cut of a valid record ends early.
    for (const char* file : {"plain.bin", "numeric.bin", "dictionary.bin"}) {
        auto bytes = ReadFixture(file);
        // Each fixture is read by the object type that wrote it.
        auto f = std::string(file) == "plain.bin" ? fresh : std::string(file) == "numeric.bin" ? freshNum : freshDict;
        // Every prefix of the body after the kind code, from empty up to one byte short, must
        // fail.
        for (size_t n = 4; n < bytes.size(); ++n)
            cases.push_back({file, f, std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + static_cast<long>(n))});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (" + std::to_string(c.bytes.size()) + " bytes)");
        auto o = c.fresh();
        platform::ByteReader in(c.bytes);
        EXPECT_FALSE(o->LoadFromStream(in));
        // The stream itself must report the failure, so a reader cannot stop early and report
        // false on data that it never reached.
        EXPECT_FALSE(in.ok());
    }
}

TEST(ObjectRecord, NestingWithinTheBoundReads)
{
    ScopedRegistry registry;
    platform::ByteWriter w;
    NestedDictionary(w, 3);
    TSlownik d;
    platform::ByteReader in(w.data());
    ASSERT_TRUE(d.LoadFromStream(in));
    int depth = 0;
    // Follows the first child of each level down; three nested levels give a depth of 3.
    for (TZmienna* p = d.FirstChild(); p; p = p->FirstChild())
        ++depth;
    EXPECT_EQ(depth, 3);
}

TEST(ObjectRecord, EmptyConfigurationTextIsWrittenAsZeroLength)
{
    TZmienna o("A", "B", 3);
    auto bytes = Save(o);
    // kind, head, names "A\tB\0", then u16 0 and nothing more.
    ASSERT_EQ(bytes.size(), 4u + 2 + 14 + 2 + 4 + 2);
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    EXPECT_EQ(bytes[bytes.size() - 1], 0);
}

TEST(ObjectRecord, CloneTakesNewSerialAndReadingRestoresTheStoredOne)
{
    TZmiennaNum source;
    source.AssignFormula("$a+1");
    source.serial = 500;
    // A sibling is linked after the source so the test can show that Clone does not carry over the
    // Next link.
    source.InsertAfter(new TZmiennaNum());
    std::unique_ptr<TZmienna> copy(source.Clone());
    EXPECT_NE(copy->serial, source.serial);
    EXPECT_EQ(copy->Next(), nullptr);
    ASSERT_NE(copy->GetFormula(), nullptr);
    // The clone holds its own copy of the formula text, not the source's pointer.
    EXPECT_NE(copy->GetFormula(), source.GetFormula());
    EXPECT_STREQ(copy->GetFormula(), "$a+1");

    auto bytes = Save(source);
    platform::ByteReader in(bytes.data() + 4, bytes.size() - 4);
    // Reading the source's record into the clone replaces its new serial with the stored 500.
    ASSERT_TRUE(copy->LoadFromStream(in));
    EXPECT_EQ(copy->serial, 500);
}

} // namespace
} // namespace kalvero
