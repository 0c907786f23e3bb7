/*
 * Round-trips a Modbus device dictionary through EncodeDictionary and DecodeDictionaries. The
 * encoder writes a header and then a record for the device with its registers. The decoder hands
 * each rebuilt object to a callback and stops when the callback returns false. The tests check
 * three things: decoding and then encoding again gives the same bytes, every record after one
 * header is offered, and each damaged input is refused with its own result and no object.
 */
#include "kalvero/editor/DictionaryFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EditorWorld.h"
#include "kalvero/model/ZmiennaNum.h"

namespace kalvero {
namespace {

// Clones the kind 88 prototype and gives it a name with a non-ASCII letter, address 7, port 3 and
// two kind 4 registers, added as 40 and then 12; test::Registry makes sure the prototypes exist
// first.
std::unique_ptr<TSlownik> ModbusWithTwoRegisters()
{
    test::Registry();
    auto* dev = dynamic_cast<TSlownik*>(PrototypeRegistry()->FindByType(88)->Clone());
    dev->SetNextLink(nullptr);
    dev->SetName("Kocioł");
    dev->address = 7;
    dev->port = 3;
    for (int reg : {40, 12}) {
        auto* v = new TZmiennaNum();
        v->id = reg;
        v->kind = 4;
        v->SetName(("R" + std::to_string(reg)).c_str());
        v->unit = "kW";
        v->scale = 0.1f;
        dev->AddChild(v);
    }
    return std::unique_ptr<TSlownik>(dev);
}

// Owns every offered object, the refused one included, through its unique_ptrs; with
// refuseAfterFirst it answers false for the first object it takes, which stops decoding.
struct Taken {
    std::vector<std::unique_ptr<TZmienna>> objects;
    bool refuseAfterFirst = false;
    bool operator()(TZmienna* obj)
    {
        objects.emplace_back(obj);
        return !(refuseAfterFirst && objects.size() == 1);
    }
};

int Decode(const std::vector<uint8_t>& bytes, Taken& taken)
{
    return DecodeDictionaries(bytes, [&taken](TZmienna* obj) { return taken(obj); });
}

TEST(DictionaryFile, WriteReadWriteIsByteForByte)
{
    auto dev = ModbusWithTwoRegisters();
    const std::vector<uint8_t> first = EncodeDictionary(*dev);
    ASSERT_GE(first.size(), 10u);
    // The first two bytes form a little-endian 16-bit value that must be 1281, and the third byte
    // must be 1.
    EXPECT_EQ(first[0] | first[1] << 8, 1281);
    EXPECT_EQ(first[2], 1);

    Taken taken;
    ASSERT_EQ(Decode(first, taken), kDictionaryEnd);
    ASSERT_EQ(taken.objects.size(), 1u);
    auto* back = dynamic_cast<TSlownik*>(taken.objects[0].get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind, 88);
    EXPECT_EQ(back->address, 7u);
    EXPECT_EQ(back->port, 3);
    ASSERT_NE(back->FirstChild(), nullptr);
    // The decoded device lists R12 before register 40, though 40 was added first, and encoding it
    // again gives the very same bytes.
    EXPECT_STREQ(back->FirstChild()->Name(), "R12");
    EXPECT_EQ(back->FirstChild()->Next()->id, 40);
    EXPECT_EQ(EncodeDictionary(*back), first);
}

TEST(DictionaryFile, TwoRecordsAreBothOffered)
{
    auto dev = ModbusWithTwoRegisters();
    std::vector<uint8_t> bytes = EncodeDictionary(*dev);
    std::vector<uint8_t> second = EncodeDictionary(*dev);
    // The header is the first 6 bytes, so appending the second encoding without them gives one
    // header followed by two records.
    bytes.insert(bytes.end(), second.begin() + 6, second.end());

    Taken all;
    EXPECT_EQ(Decode(bytes, all), kDictionaryEnd);
    EXPECT_EQ(all.objects.size(), 2u);

    Taken first;
    first.refuseAfterFirst = true;
    // Refusing the first object stops decoding there with kDictionaryStopped, and the second
    // record is never offered.
    EXPECT_EQ(Decode(bytes, first), kDictionaryStopped);
    EXPECT_EQ(first.objects.size(), 1u);
}

TEST(DictionaryFile, RefusedInputs)
{
    auto dev = ModbusWithTwoRegisters();
    const std::vector<uint8_t> good = EncodeDictionary(*dev);

    std::vector<uint8_t> wrongTag = good;
    wrongTag[0] = 0x02;
    std::vector<uint8_t> unknownKind = good;
    // Bytes 6 and 7, the first ones after the 6-byte header, are overwritten so that the record's
    // kind is unknown.
    unknownKind[6] = 0xEE;
    unknownKind[7] = 0xEE;
    // Dropping the last three bytes cuts the record short.
    std::vector<uint8_t> cut(good.begin(), good.end() - 3);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int result;
    } cases[] = {
        {"empty", {}, kDictionaryBadTag},
        {"one byte", {0x01}, kDictionaryBadTag},
        {"wrong tag", wrongTag, kDictionaryBadTag},
        {"unknown kind", unknownKind, kDictionaryUnknownKind},
        {"cut record", cut, kDictionaryDamaged},
        {"header only", {0x01, 0x05, 1, 0, 0, 0}, kDictionaryEnd},
    };
    for (const auto& c : cases) {
        Taken taken;
        EXPECT_EQ(Decode(c.bytes, taken), c.result) << c.what;
        // No refused input offers any object, and a header with no record ends normally with none.
        EXPECT_TRUE(taken.objects.empty()) << c.what;
    }
}

} // namespace
} // namespace kalvero
