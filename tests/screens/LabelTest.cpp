// The two labels: colours by limits, and the texts a value chooses in each mode.
#include <QStringList>

#include <gtest/gtest.h>

#include "kalvero/model/NoValue.h"
#include "kalvero/screens/elements/label/PLabel.h"

namespace kalvero {
namespace {

// Limits count only when passed strictly: 80 gets HiLoColor rather than HiHiColor, 60 gets
// NormalColor, 10 still gets LoHiColor, and only 5 reaches LoLoColor.
TEST(PLabel, LimitsChooseTheBackgroundInOrder)
{
    TPLabel l;
    l.ChangeColor = true;
    l.HiHiLimit = 80;
    l.HiLoLimit = 60;
    l.LoHiLimit = 20;
    l.LoLoLimit = 10;
    l.HiHiColor = 1;
    l.HiLoColor = 2;
    l.LoHiColor = 3;
    l.LoLoColor = 4;
    l.NormalColor = 5;
    const struct {
        double v;
        TColor colour;
    } cases[] = {{90, 1}, {80, 2}, {70, 2}, {60, 5}, {40, 5}, {15, 3}, {10, 3}, {5, 4}, {NoValue, 5}};
    for (const auto& c : cases) {
        // Consecutive values differ, so no case is skipped as a repeat.
        l.UpdateColor(c.v);
        EXPECT_EQ(l.Color(), c.colour) << c.v;
    }
}

TEST(PLabel, AFirstZeroColoursAndARepeatedValueDoesNot)
{
    TPLabel l;
    EXPECT_EQ(l.Color(), 0x808080);
    l.ChangeColor = true;
    l.NormalColor = 0x00FF00;
    // A new label has seen no value yet, so even 0 counts as new and NormalColor applies.
    l.UpdateColor(0);
    EXPECT_EQ(l.Color(), 0x00FF00) << "the first value, 0, is a new value";

    // SetColor sets the colour directly, so the next check shows whether UpdateColor painted over
    // it.
    l.SetColor(0x123456);
    l.UpdateColor(0);
    EXPECT_EQ(l.Color(), 0x123456) << "the same value again changes nothing";

    TPLabel off;
    off.NormalColor = 0x00FF00;
    off.UpdateColor(7);
    EXPECT_EQ(off.Color(), 0x808080) << "without ChangeColor the colour stays";
}

TEST(PCLabel, ModesAndBitFields)
{
    // Only the bit-field rows set the last three fields. 0x35 is binary 110101: bits 4 and 5 give
    // 3, a count of 0 keeps all of 53, and a count of 33 keeps bit 0 alone, which is 1.
    const struct {
        const char* what;
        TMsgMode mode;
        QStringList lines;
        double value;
        QString caption;
        bool bitField = false;
        int bitNumber = 0, bitsCount = 1;
    } cases[] = {
        {"index", mmIndex, {"a", "b", "c"}, 2.9, "c"},
        {"index out of range", mmIndex, {"a", "b"}, 2, "***"},
        {"negative index", mmIndex, {"a", "b"}, -1, "***"},
        {"key", mmKey, {"1=jeden", "3=trzy"}, 3.7, "trzy"},
        {"key without a line", mmKey, {"1=jeden"}, 2, ""},
        {"condition below the first", mmCondition, {"10=A", "50=B", "100=C"}, 5, "A"},
        {"condition between", mmCondition, {"10=A", "50=B", "100=C"}, 30, "B"},
        {"condition equal", mmCondition, {"10=A", "50=B", "100=C"}, 50, "B"},
        {"condition above all", mmCondition, {"10=A", "50=B", "100=C"}, 120, ""},
        {"condition skips names that are no numbers", mmCondition, {"x=X", "10=A"}, 3, "A"},
        {"status: bits 0 and 3", mmStatus, {"0.1=A", "0.0=B", "3.1=C"}, 9, "A, C"},
        {"status: no bit", mmStatus, {"0.1=A", "0.0=B", "3.1=C"}, 0, "B"},
        {"text for a value", mmText, {"x", "y"}, 4, "x\ny\n"},
        {"text for zero", mmText, {"x", "y"}, 0, ""},
        {"bit field 4..5 of 0x35", mmIndex, {"0", "1", "2", "3"}, 0x35, "3", true, 4, 2},
        {"bit count 0 keeps 32 bits", mmKey, {"53=all"}, 0x35, "all", true, 0, 0},
        {"bit count 33 keeps one bit", mmKey, {"1=one"}, 0x35, "one", true, 0, 33},
        {"no value", mmIndex, {"a"}, NoValue, "***"},
        {"beyond any integer", mmIndex, {"a"}, 1e19, "***"},
    };
    for (const auto& c : cases) {
        TPCLabel l;
        l.Mode = c.mode;
        l.Lines = c.lines;
        l.BitField = c.bitField;
        l.BitNumber = c.bitNumber;
        l.BitsCount = c.bitsCount;
        l.ShowValue(NoValue); // as the bind pass does
        l.ShowValue(c.value);
        EXPECT_EQ(l.Caption(), c.caption) << c.what;
    }
}

TEST(PCLabel, TheSameValueKeepsTheCaption)
{
    TPCLabel l;
    l.Lines = {"a", "b"};
    l.ShowValue(1);
    EXPECT_EQ(l.Caption(), "b");
    // The repeated 1 is ignored, so the caption set by hand stays.
    l.SetCaption("changed");
    l.ShowValue(1);
    EXPECT_EQ(l.Caption(), "changed");
    EXPECT_EQ(TPCLabel().Caption(), "<Tekst>");
}

} // namespace
} // namespace kalvero
