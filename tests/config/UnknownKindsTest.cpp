// Children whose stored kind code names no kind, found in a configuration as the reader leaves
// it: the first in tree order, while codes that name a kind (a row or a register data type)
// never count.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/KindCatalogue.h"
#include "kalvero/model/KindCodes.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/UnknownKinds.h"
#include "kalvero/model/ZmiennaNum.h"

namespace kalvero {
namespace {

TEST(UnknownKinds, ChildKindsThatNameAKind)
{
    const struct {
        int32_t kind;
        bool known;
    } cases[] = {
        // register data types, rows or not
        {1, true}, {2, true}, {7, true}, {8, true}, {9, true},
        // members, lists, devices, services
        {kKindAlarm, true}, {kKindLink, true}, {kKindValuesList, true}, {kKindModbus, true}, {83, true},
        {kKindAverage, true}, {kKindLinks, true}, {kKindVarkoA, true},
        // no row
        {0, false}, {16, false}, {kKindCatalogue, false}, {kKindAbvo138, false}, {8454150, false}, {-1, false},
        {INT32_MIN, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsKnownChildKind(c.kind), c.known) << c.kind;
}

class UnknownKindsInFile : public ::testing::Test {
protected:
    void SetUp() override { BuildPrototypeRegistry(); }

    // The six lists; the values list holds ids 1, 2 and 3, the alarm list id 1.
    static void Fill(TSystem& s)
    {
        s.NewProject();
        auto* values = static_cast<TSlownik*>(s.FindList(kKindValuesList));
        for (int32_t id : {1, 2, 3}) {
            TZmienna* v = values->FindByType(0)->Clone();
            v->id = id;
            v->SetName(("V" + std::to_string(id)).c_str());
            values->AddChild(v);
        }
        values->FindById(2)->kind = 2; // a register data type without a row of its own
        auto* alarms = static_cast<TSlownik*>(s.FindList(kKindAlarmList));
        TZmienna* alarm = alarms->FindByType(0)->Clone();
        alarm->id = 1;
        alarm->SetName("A1");
        alarms->AddChild(alarm);
    }

    static TZmienna* Child(TSystem& s, int32_t list, int32_t id)
    {
        return static_cast<TSlownik*>(s.FindList(list))->FindById(id);
    }
};

// Codes are changed in the tree before it is written, so the file carries them as stored.
TEST_F(UnknownKindsInFile, FirstInTreeOrderAsLoaded)
{
    struct Case {
        const char* what;
        std::function<void(TSystem&)> damage;
        int32_t list, id; // the object named; list 0: none
        int32_t kind;
    };
    const Case cases[] = {
        {"sound", [](TSystem&) {}, 0, 0, 0},
        {"a value", [](TSystem& s) { Child(s, kKindValuesList, 2)->kind = 8454150; }, kKindValuesList, 2, 8454150},
        {"a value and, before it, an alarm",
         [](TSystem& s) {
             Child(s, kKindValuesList, 1)->kind = 16;
             Child(s, kKindAlarmList, 1)->kind = INT32_MAX;
         },
         kKindAlarmList, 1, INT32_MAX},
        {"the first of two in one list",
         [](TSystem& s) {
             Child(s, kKindValuesList, 3)->kind = 5000;
             Child(s, kKindValuesList, 2)->kind = -7;
         },
         kKindValuesList, 2, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSystem written;
        Fill(written);
        c.damage(written);
        const std::vector<uint8_t> bytes = EncodeConfig(written, DefaultPortRecords());

        TSystem read;
        PortRecords ports = DefaultPortRecords();
        ASSERT_EQ(DecodeConfig(read, bytes, ports), kConfigOk);
        TZmienna* found = FirstOfUnknownKind(read);
        if (c.list == 0) {
            EXPECT_EQ(found, nullptr) << found->kind;
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found, Child(read, c.list, c.id));
        EXPECT_EQ(found->kind, c.kind);
    }
}

// A child is looked at before its own children, and those before its next sibling.
TEST_F(UnknownKindsInFile, ChildrenComeBeforeTheNextSibling)
{
    TSystem s;
    s.NewProject();
    auto* values = static_cast<TSlownik*>(s.FindList(kKindValuesList));
    auto* inner = new TSlownik("Inner", "", kKindSystemList);
    inner->id = 1;
    values->AddChild(inner);
    TZmienna* deep = new TZmiennaNum();
    deep->kind = 77777;
    inner->AddChild(deep);
    TZmienna* later = new TZmiennaNum();
    later->kind = 88888;
    later->id = 2;
    values->AddChild(later);
    EXPECT_EQ(FirstOfUnknownKind(s), deep);
    inner->kind = 99999;
    EXPECT_EQ(FirstOfUnknownKind(s), inner);
}

} // namespace
} // namespace kalvero
