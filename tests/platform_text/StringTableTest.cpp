/*
 * Tests platform::StringTable, which keeps each text under an int id, answers it both as given and
 * in a converted form, lists ids in ascending order and answers unknown ids with empty text.
 */
#include "platform/strings/StringTable.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTable, HoldsBothFormsAndAnswersMissesWithEmptyText)
{
    platform::StringTable t;
    t.add(30, "Błąd");
    t.add(10, "Alarm");
    t.add(20, "Anuluj\rZastosuj");

    EXPECT_EQ(t.size(), 3u);
    // Ascending even though the ids were added as 30, 10, 20.
    EXPECT_EQ(t.ids(), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(t.utf8(30), "Błąd");
    EXPECT_EQ(t.ansi(30), "B\xB3\xB9" "d");
    EXPECT_EQ(t.ansi(20), "Anuluj\rZastosuj");
    EXPECT_TRUE(t.has(10));

    for (int miss : {0, -1, 15, 31, 40000}) {
        EXPECT_FALSE(t.has(miss)) << miss;
        EXPECT_TRUE(t.ansi(miss).empty()) << miss;
        EXPECT_TRUE(t.utf8(miss).empty()) << miss;
    }
    EXPECT_TRUE(platform::StringTable().ansi(1).empty());
}

TEST(StringTable, AddingAnIdAgainReplacesItsText)
{
    platform::StringTable t;
    t.add(5, "stary");
    t.add(7, "siedem");
    // Adding id 5 again replaces both of its forms and leaves the size at 2.
    t.add(5, "nowy ż");
    EXPECT_EQ(t.size(), 2u);
    EXPECT_EQ(t.utf8(5), "nowy ż");
    EXPECT_EQ(t.ansi(5), "nowy \xBF");
    EXPECT_EQ(t.utf8(7), "siedem");
}

} // namespace
