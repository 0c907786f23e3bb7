// What the table window writes and copies: the editor's text, writes through the owning
// dictionary (accepted and refused), the cell hint and the copied selection.
#include <gtest/gtest.h>

#include "kalvero/views/ValueEdit.h"
#include "platform/datetime/DateTime.h"
#include "tests/views/ViewWorld.h"

namespace kalvero::test {
namespace {

TEST(ValueEdit, OnlyTheFirstCommaBecomesAPoint)
{
    struct Case {
        const char* typed;
        const char* written;
    } cases[] = {{"12,5", "12.5"}, {"1,234,5", "1.234,5"}, {"7.25", "7.25"}, {"", ""}, {",", "."}};
    // Only the first comma becomes a point, so "1,234,5" gives "1.234,5"; an empty text stays
    // empty and a lone comma becomes ".".
    for (const Case& c : cases)
        EXPECT_EQ(EditorValueText(c.typed), c.written) << c.typed;
}

TEST(ValueEdit, WritesGoToTheParentWithMinusTheId)
{
    ViewWorld w;
    // vars[2] has id 3, so the dictionary records the write at index -3.
    const TWriteResult ok = WriteVariable(*w.vars[2], "12.5");
    EXPECT_TRUE(ok.written);
    // A non-empty refusal makes the fake dictionary answer 3 with that message, which the result
    // reports as not written.
    w.dict->refusal = "Zmienna tylko do odczytu";
    const TWriteResult refused = WriteVariable(*w.vars[1], "1");
    EXPECT_FALSE(refused.written);
    EXPECT_EQ(refused.message, "Zmienna tylko do odczytu");
    ASSERT_EQ(w.dict->writes.size(), 2u);
    EXPECT_EQ(w.dict->writes[0], std::make_pair(-3, std::string("12.5")));
    EXPECT_EQ(w.dict->writes[1], std::make_pair(-2, std::string("1")));

    // A variable with no parent dictionary is neither written nor given a message, and no write is
    // recorded.
    FakeVar orphan("Sam", 9);
    const TWriteResult none = WriteVariable(orphan, "1");
    EXPECT_FALSE(none.written);
    EXPECT_TRUE(none.message.empty());
    EXPECT_EQ(w.dict->writes.size(), 2u);
}

TEST(ValueEdit, HintNamesTheDictionaryDescriptionAndTime)
{
    ViewWorld w;
    // Only the time of day appears in the hint: 05:06:07, after "(Dev)" and the description "opis
    // V1".
    w.vars[1]->SetTimeStamp(platform::EncodeDateTime(2026, 3, 4, 5, 6, 7, 0));
    EXPECT_EQ(CellHint(*w.vars[1]), "(Dev)opis V1 05:06:07");
}

TEST(ValueEdit, SelectionTextSeparatesCellsByTabsAndRowsByCrLf)
{
    const auto cell = [](int r, int c) { return std::to_string(r) + ":" + std::to_string(c); };
    // Both row and column ranges include their ends. Rows 1 to 2 and columns 2 to 4 give two lines
    // of three cells, with no trailing separator.
    EXPECT_EQ(SelectionText(1, 2, 2, 4, cell), "1:2\t1:3\t1:4\r\n2:2\t2:3\t2:4");
    EXPECT_EQ(SelectionText(0, 0, 0, 0, cell), "0:0");
}

} // namespace
} // namespace kalvero::test
