// The values file: restoring from a file built by make_configs.py and from its cuts, the
// result codes, and the writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/binio/ByteStream.h"

namespace kalvero {
namespace {

using namespace test;

constexpr double kKept = 2.0; // what variable 3 holds before a load

// A configuration whose values list holds the writable variables 1 and 3.
struct ValuesWorld {
    ValuesWorld()
    {
        sys.NewProject();
        list = static_cast<TSlownik*>(sys.FindList(kKindValuesList));
        v1 = Add(1, true);
        v2 = Add(2, false);
        v3 = Add(3, true);
        v3->Update(kKept);
    }
    TZmiennaNum* Add(int32_t id, bool writable)
    {
        auto* v = new TZmiennaNum();
        v->kind = 9;
        v->id = id;
        v->SetName(("v" + std::to_string(id)).c_str());
        v->SetFlags(zfWritable, writable);
        list->AddChild(v);
        return v;
    }
    TSystem sys;
    TSlownik* list;
    TZmiennaNum* v1;
    TZmiennaNum* v2;
    TZmiennaNum* v3;
};

std::vector<uint8_t> Cut(const std::vector<uint8_t>& b, size_t n) { return {b.begin(), b.begin() + n}; }

TEST(ValuesFile, RestoresUntilTheEnd)
{
    // values.dat: tag, {1, valid, 12.5}, {99, valid, 3.0} (no such variable), {3, invalid, 7.25}.
    const std::vector<uint8_t> file = Fixture("values.dat");
    ASSERT_EQ(file.size(), 50u);
    // damaged: not a file the writer makes, to be told; left: of the writable v1 and v3, those
    // no record restored.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int code;
        bool v1Restored;
        bool v3Restored;
        bool damaged;
        int left;
    };
    std::vector<uint8_t> badTag = file;
    badTag[0] = 0x00;
    std::vector<uint8_t> trailing = file;
    trailing.push_back(0x00);
    const std::vector<Case> cases = {
        {"whole file", file, kValuesEnd, true, true, false, 0},
        {"tag only", Cut(file, 2), kValuesEnd, false, false, false, 2},
        {"cut inside an id", Cut(file, 36), kValuesEnd, true, false, true, 1},
        {"cut inside a valid field", Cut(file, 40), kValuesEnd, true, false, true, 1},
        {"cut inside a value", Cut(file, 45), kValuesCutValue, true, false, true, 1},
        {"a byte after the last record", trailing, kValuesEnd, true, true, true, 0},
        {"cut inside the tag", Cut(file, 1), kValuesBadTag, false, false, true, 2},
        {"empty", {}, kValuesBadTag, false, false, true, 2},
        {"wrong tag", badTag, kValuesBadTag, false, false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValuesWorld w;
        ValuesRestore restore;
        EXPECT_EQ(DecodeValues(w.sys, c.bytes, &restore), c.code);
        EXPECT_EQ(restore.damaged, c.damaged);
        EXPECT_EQ(restore.writable, 2);
        EXPECT_EQ(restore.notRestored, c.left);
        if (c.v1Restored) {
            EXPECT_NE(w.v1->TestFlags(zfValid), 0u);
            EXPECT_EQ(w.v1->Value(), 12.5);
        } else {
            EXPECT_EQ(w.v1->TestFlags(zfValid), 0u);
        }
        if (c.v3Restored) {
            // Stored, but without a valid value, as it was saved.
            EXPECT_EQ(w.v3->Value(), 7.25);
            EXPECT_EQ(w.v3->TestFlags(zfValid), 0u);
        } else {
            EXPECT_EQ(w.v3->Value(), kKept);
            EXPECT_NE(w.v3->TestFlags(zfValid), 0u);
        }
    }
}

TEST(ValuesFile, FileCodes)
{
    TempDir dir;
    WriteBytes(dir / "Exp.dat", Fixture("values.dat"));
    ValuesWorld w;
    EXPECT_EQ(w.sys.LoadValues(dir / "missing.dat"), kValuesCannotOpen);
    EXPECT_EQ(w.sys.LoadValues(dir.path()), kValuesCannotOpen);
    EXPECT_EQ(w.sys.LoadValues(dir / "Exp.dat"), kValuesEnd);
    EXPECT_EQ(w.v1->Value(), 12.5);

    // Without a values list the file is not read; a missing file is still reported first.
    TSystem bare;
    EXPECT_EQ(bare.LoadValues(dir / "Exp.dat"), kValuesNoList);
    EXPECT_EQ(bare.LoadValues(dir / "missing.dat"), kValuesCannotOpen);
}

TEST(ValuesFile, WriterKeepsWritableVariablesInListOrder)
{
    ValuesWorld w;
    w.v1->Update(12.5);
    w.v2->Update(99.0);
    w.v3->Update(NoValue); // no value is written as it is
    platform::ByteWriter expected;
    expected.u16(1025);
    expected.i32(1);
    expected.i32(1);
    expected.f64(12.5);
    expected.i32(3);
    expected.i32(0);
    expected.f64(NoValue);
    auto bytes = EncodeValues(w.sys);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, expected.data());

    // Written and read back into a fresh configuration.
    TempDir dir;
    std::string error;
    ASSERT_TRUE(w.sys.SaveValues(dir / "Exp.dat", &error)) << error;
    ValuesWorld back;
    back.sys.InvalidateAllValues();
    EXPECT_EQ(back.sys.LoadValues(dir / "Exp.dat"), kValuesEnd);
    EXPECT_EQ(back.v1->Value(), 12.5);
    EXPECT_NE(back.v1->TestFlags(zfValid), 0u);
    EXPECT_EQ(back.v3->TestFlags(zfValid), 0u);
    EXPECT_EQ(back.v2->TestFlags(zfValid), 0u);

    // None writable: the tag alone.
    w.v1->SetFlags(zfWritable, 0);
    w.v3->SetFlags(zfWritable, 0);
    bytes = EncodeValues(w.sys);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, (std::vector<uint8_t>{0x01, 0x04}));

    // An unwritable path is reported.
    error.clear();
    EXPECT_FALSE(w.sys.SaveValues(dir / "none/Exp.dat", &error));
    EXPECT_FALSE(error.empty());
}

TEST(ValuesFile, NothingToWriteLeavesTheFileAlone)
{
    TempDir dir;
    TSystem empty;
    empty.NewProject(); // a values list without children
    TSystem none;       // no values list at all
    for (TSystem* sys : {&empty, &none}) {
        EXPECT_FALSE(EncodeValues(*sys).has_value());
        EXPECT_TRUE(sys->SaveValues(dir / "Exp.dat"));
        EXPECT_TRUE(dir.Names().empty());
    }
    WriteBytes(dir / "Exp.dat", {1, 2, 3});
    EXPECT_TRUE(empty.SaveValues(dir / "Exp.dat"));
    EXPECT_EQ(ReadBytes(dir / "Exp.dat"), (std::vector<uint8_t>{1, 2, 3}));
}

} // namespace
} // namespace kalvero
