// Texts made at compile time: each text of the pool is its parts written one after another,
// numbers in decimal, and the pool holds exactly the texts and their terminators.
#include <string_view>

#include <gtest/gtest.h>

#include "kalvero/devices/TextPool.h"

namespace kalvero {
namespace {

constexpr auto kTexts = MakeTexts<[](TTextWriter& w) {
    w.Text("A", 1, "_n");
    w.Text("Harmoniczna nr ", 21, " napięcia ", 'U', "1");
    w.Text("D2.b", TTwoDigits{7});
    w.Text("b", TTwoDigits{15});
    w.Text();
    w.Text(-40, " ", 0);
}>();

// Made in constant evaluation: rows of constant tables can point into it.
static_assert(std::string_view(kTexts[2]) == "D2.b07");

TEST(TextPool, EachTextIsItsPartsInOrder)
{
    const struct {
        size_t index;
        std::string_view text;
    } cases[] = {
        {0, "A1_n"}, {1, "Harmoniczna nr 21 napięcia U1"}, {2, "D2.b07"}, {3, "b15"}, {4, ""}, {5, "-40 0"},
    };
    ASSERT_EQ(kTexts.size(), std::size(cases));
    size_t chars = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(std::string_view(kTexts[c.index]), c.text) << "text " << c.index;
        chars += c.text.size() + 1;
    }
    // Measured exactly: no text runs into the next and nothing is left over.
    EXPECT_EQ(kTexts.chars.size(), chars);
}

} // namespace
} // namespace kalvero
