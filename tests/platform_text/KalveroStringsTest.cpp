#include "kalvero/strings/Strings.h"
#include "kalvero/strings/StringsData.h"
#include "platform/ansi/Cp1250.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out(1);
    for (char c : s)
        if (c == sep)
            out.emplace_back();
        else
            out.back().push_back(c);
    return out;
}

TEST(KalveroStrings, MessagesAndDescriptions)
{
    EXPECT_EQ(kalvero::LoadStr(50009), "Zmienna Analogowa");
    EXPECT_EQ(kalvero::LoadStrUtf8(50009), "Zmienna Analogowa");
    // Windows-1250 bytes written out by hand: "Błąd", "Otwórz".
    EXPECT_EQ(kalvero::LoadStr(50005), "B\xB3\xB9"
                                       "d");
    EXPECT_EQ(kalvero::LoadStr(40002), "Otw\xF3rz");
    EXPECT_EQ(kalvero::LoadStrUtf8(50006), "Opcja niedostępna dla %s");
    // A real line break, and trailing blanks that callers append names to.
    EXPECT_EQ(kalvero::LoadStrUtf8(40004),
              "Proszę zamknąć wszystkie aplikacje\n używające pliku Variable.db i ponowić zapis.");
    EXPECT_EQ(kalvero::LoadStr(55300), "Miernik ");
    EXPECT_EQ(kalvero::LoadStr(56000), "Regulator Bevra ");
    // Callers hand data() on as a C string.
    for (int id : {50009, 12345})
        EXPECT_EQ(kalvero::LoadStr(id).data()[kalvero::LoadStr(id).size()], '\0') << id;
}

TEST(KalveroStrings, PickListsAreCrSeparated)
{
    struct Case {
        int id;
        size_t count;
        const char* first;
        const char* last;
    } cases[] = {
        {51001, 5, "4800", "57600"},
        {51203, 9, "15 min, podokres 3 min", "60 min, podokres 60 min"},
        {53249, 23, "Pt100", "0..5A"},            // list 53248 and four more
        {53464, 35, "off", "Pav"},
        {53465, 36, "off", "Pord"},               // list 53464 and one more
        {53813, 20, "SP1", "PRG15"},
        {55003, 22, "THD", "21"},
        {56009, 18, "Off", "ev3"},                // list 56008 with two inserted
        {54109, 20, "none", "shif"},
    };
    for (const Case& c : cases) {
        const auto items = split(kalvero::LoadStrUtf8(c.id), '\r');
        ASSERT_EQ(items.size(), c.count) << c.id;
        EXPECT_EQ(items.front(), c.first) << c.id;
        EXPECT_EQ(items.back(), c.last) << c.id;
    }
    const auto list = split(kalvero::LoadStrUtf8(56009), '\r');
    EXPECT_EQ(list[11], "aLtr");
    EXPECT_EQ(list[12], "aLhb");
    EXPECT_EQ(list[13], "aLos");
    EXPECT_EQ(list[14], "retr");
}

TEST(KalveroStrings, MissingIdsGiveEmptyText)
{
    for (int id : {0, -1, 40000, 50001, 50063, 51084, 99999}) {
        EXPECT_FALSE(kalvero::Strings().has(id)) << id;
        EXPECT_TRUE(kalvero::LoadStr(id).empty()) << id;
        EXPECT_TRUE(kalvero::LoadStrUtf8(id).empty()) << id;
    }
}

// The source lines are sorted and unique (a repeated id would silently replace the first
// text), and every text is whole in Windows-1250: nothing turned into '?', no empty entry in
// a pick list.
TEST(KalveroStrings, SourceTextsAreSortedUniqueAndEncodable)
{
    using kalvero::detail::kStringSourceCount;
    using kalvero::detail::kStringSources;
    ASSERT_GT(kStringSourceCount, 0u);
    for (size_t i = 1; i < kStringSourceCount; ++i)
        EXPECT_LT(kStringSources[i - 1].id, kStringSources[i].id) << "line of id " << kStringSources[i].id;
    EXPECT_EQ(kalvero::Strings().size(), kStringSourceCount);
    for (int id : kalvero::Strings().ids()) {
        const std::string& utf8 = kalvero::Strings().utf8(id);
        ASSERT_FALSE(utf8.empty()) << id;
        EXPECT_EQ(platform::cp1250ToUtf8(kalvero::Strings().ansi(id)), utf8) << id;
        if (utf8.find('\r') != std::string::npos) {
            for (const auto& item : split(utf8, '\r'))
                EXPECT_FALSE(item.empty()) << id;
        }
    }
}

} // namespace
