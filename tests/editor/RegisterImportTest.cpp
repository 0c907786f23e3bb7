/*
 * Tests the import of a semicolon-separated register list into a device: the first line gives the
 * device's address, port, name and description, and every later line gives a register's id, data
 * type, name, description and unit. Tabled cases give each input with either the expected device
 * and variables or a fragment of the error text, so a refused list must return null. Further tests
 * cover the text encodings a list may be saved in, reading the list from a file, and the line and
 * field splitting it is built on.
 */
#include "kalvero/editor/RegisterImport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "EditorWorld.h"
#include "kalvero/editor/DelimitedText.h"
#include "kalvero/model/ZmiennaNum.h"
#include "tests/support/TempDir.h"

namespace kalvero {
namespace {

// "id:kind:name:unit" of every variable, in order.
std::string Variables(TSlownik& dev)
{
    std::string out;
    for (TZmienna* c = dev.FirstChild(); c; c = c->Next()) {
        // Only numeric variables have a unit; any other child prints "?" so a wrong kind shows up
        // in the expected string.
        auto* v = dynamic_cast<TZmiennaNum*>(c);
        // Each entry ends with a space, so expected strings end with one and a device without
        // registers gives "".
        out += std::to_string(c->id) + ":" + std::to_string(c->kind) + ":" + c->Name() + ":" + (v ? v->unit : "?") + " ";
    }
    return out;
}

TEST(RegisterImport, Lines)
{
    test::Registry();
    const struct {
        const char* what;
        std::string text;
        const char* device;     // name;address;port, or null when refused
        const char* variables;  // or the error's fragment when refused
    } cases[] = {
        {"device and registers", "5;2;Kocioł;Sala\r\n10;1;U1;Napięcie;V\r\n11;4;P;Moc;kW\r\n",
         "Kocioł;5;2", "10:1:U1:V 11:4:P:kW "},
        {"six fields: the sixth ignored", "1;0;D;d\n7;2;A;a;A;extra\n", "D;1;0", "7:2:A:A "},
        {"blank line between registers", "1;0;D;d\n7;1;A;a;x\n\n8;1;B;b;y", "D;1;0", "7:1:A:x 8:1:B:y "},
        {"repeated register keeps file order", "1;0;D;d\r9;1;First;a;u\r9;1;Second;b;u\r", "D;1;0",
         "9:1:First:u 9:1:Second:u "},
        {"quoted field with the separator", "1;0;\"A;B\";\"say \"\"hi\"\"\"\n3;1;\"x;y\";d;u\n", "A;B;1;0", "3:1:x;y:u "},
        {"no device line keeps the defaults", ";;;\n4;1;V;v;u\n", "Modbus;0;0", "4:1:V:u "},
        {"long name is cut", "1;0;ABCDEFGHIJKLMNOPQRSTUVWXYZ;d\n", "ABCDEFGHIJKLMNOPQRS;1;0", ""},
        {"four fields abort", "1;0;D;d\n7;1;A;a\n", nullptr, "Wiersz 2: za mało pól"},
        {"device line short", "1;0;D\n", nullptr, "Wiersz 1: za mało pól"},
        {"not a number", "1;0;D;d\n7x;1;A;a;u\n", nullptr, "Wiersz 2: \"7x\" nie jest liczbą całkowitą"},
        {"port above 99", "1;100;D;d\n", nullptr, "Wiersz 1: port 100 poza zakresem 0-99"},
        {"negative port", "1;-1;D;d\n", nullptr, "Wiersz 1: port -1"},
        {"type the device lacks", "1;0;D;d\n7;10;A;a;u\n", nullptr, "Wiersz 2: typ danych 10"},
        {"type zero", "1;0;D;d\n\n7;0;A;a;u\n", nullptr, "Wiersz 3: typ danych 0"},
        {"empty file", "", nullptr, "Pusty plik"},
    };
    for (const auto& c : cases) {
        std::string error;
        // The table is written in UTF-8 and passed through test::Ansi so the import receives the
        // Windows-1250 bytes it stores; encodings themselves are tested in TextEncodings.
        auto dev = ImportRegisterList(test::Ansi(c.text), error);
        if (!c.device) {
            EXPECT_EQ(dev, nullptr) << c.what;
            EXPECT_NE(error.find(c.variables), std::string::npos) << c.what << ": " << error;
            continue;
        }
        // ASSERT rather than EXPECT, because dev is dereferenced below.
        ASSERT_NE(dev, nullptr) << c.what << ": " << error;
        EXPECT_EQ(dev->kind, 88) << c.what;
        // In "Kocioł;5;2" the file's first field 5 becomes the address and the second field 2 the
        // port; the long-name case keeps 19 of 26 letters.
        EXPECT_EQ(std::string(dev->Name()) + ";" + std::to_string(dev->address) + ";" + std::to_string(dev->port),
                  test::Ansi(c.device))
            << c.what;
        EXPECT_EQ(Variables(*dev), test::Ansi(c.variables)) << c.what;
    }
}

// A list saved as UTF-8 (with or without the byte-order mark) reads as the same texts as one
// saved in Windows-1250; the tree gets them in Windows-1250 and cuts names in those bytes.
TEST(RegisterImport, TextEncodings)
{
    test::Registry();
    const std::string polish = "1;0;Kocioł;Ciśnienie kotła\n7;1;P;Ciśnienie;°C\n";
    // Nineteen Polish letters fill a name in Windows-1250, the twentieth is cut; in UTF-8 they
    // are twice as many bytes.
    const std::string longName = "1;0;ŻÓŁĆŻÓŁĆŻÓŁĆŻÓŁĆŻÓŁĆ;d\n";
    const struct {
        const char* what;
        std::string bytes;      // the file as stored
        const char* device;     // name;description, or null when refused (UTF-8)
        const char* variables;  // id:kind:name:unit ..., or the error's fragment
    } cases[] = {
        {"UTF-8 with the byte-order mark", "\xEF\xBB\xBF" + polish, "Kocioł;Ciśnienie kotła", "7:1:P:°C "},
        {"UTF-8 without the mark", polish, "Kocioł;Ciśnienie kotła", "7:1:P:°C "},
        {"Windows-1250", test::Ansi(polish), "Kocioł;Ciśnienie kotła", "7:1:P:°C "},
        {"plain ASCII", "1;0;Pompa;Przeplyw\n7;1;Q;Przeplyw;m3/h\n", "Pompa;Przeplyw", "7:1:Q:m3/h "},
        {"ASCII after the mark", "\xEF\xBB\xBF" "1;0;Pompa;P\n", "Pompa;P", ""},
        {"widths counted in Windows-1250 bytes", longName, "ŻÓŁĆŻÓŁĆŻÓŁĆŻÓŁĆŻÓŁ;d", ""},
        {"a character Windows-1250 has not", "1;0;D;d\n7;1;A;Powierzchnia;m²\n", nullptr,
         "Wiersz 2: znak \"²\" nie ma odpowiednika w kodowaniu Windows-1250"},
        {"the same after the mark", "\xEF\xBB\xBF" "1;0;Дом;d\n", nullptr, "Wiersz 1: znak \"Д\""},
        {"malformed after the mark", "\xEF\xBB\xBF" "1;0;D;d\n7;1;A;\xC5;u\n", nullptr,
         "Wiersz 2: nieprawidłowy zapis UTF-8 w bajcie 7"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE names the case in every failure inside this iteration.
        SCOPED_TRACE(c.what);
        std::string error;
        // The bytes go in exactly as stored, so the byte-order mark and UTF-8 reach the import
        // untouched.
        auto dev = ImportRegisterList(c.bytes, error);
        if (!c.device) {
            EXPECT_EQ(dev, nullptr);
            EXPECT_NE(error.find(c.variables), std::string::npos) << error;
            continue;
        }
        ASSERT_NE(dev, nullptr) << error;
        // The expected name and description are given in UTF-8 and converted, so all three
        // encodings must land on the same Windows-1250 bytes.
        EXPECT_EQ(std::string(dev->Name()) + ";" + dev->Description(), test::Ansi(c.device));
        EXPECT_EQ(Variables(*dev), test::Ansi(c.variables));
    }
}

TEST(RegisterImport, FileThatCannotBeReadIsAnError)
{
    test::Registry();
    test_support::TempDir dir("regimport");
    std::string error;
    // A missing file gives null, and the error must name the file.
    EXPECT_EQ(ImportRegisterFile((dir.path() / "none.csv").string(), error), nullptr);
    EXPECT_NE(error.find("none.csv"), std::string::npos);

    // The upper-case extension checks that the file is still read.
    const auto path = dir.path() / "list.CSV";
    // The temporary stream is flushed and closed at the end of this statement, before the import
    // opens the file.
    std::ofstream(path) << "2;1;Dev;Opis\n1;3;L;l;A\n";
    auto dev = ImportRegisterFile(path.string(), error);
    ASSERT_NE(dev, nullptr) << error;
    // Port 1 comes from the second field of the device line "2;1;Dev;Opis".
    EXPECT_EQ(dev->port, 1);
}

TEST(DelimitedText, FieldsAndLines)
{
    // Spaces inside a field are kept, and a trailing separator yields one more, empty field.
    EXPECT_EQ(SplitDelimited("a; b ;", ';'), (std::vector<std::string>{"a", " b ", ""}));
    // A doubled quote inside quotes becomes one quote, and text after the closing quote ("z")
    // joins the same field.
    EXPECT_EQ(SplitDelimited("\"x;\"\"y\"\"\"z;w", ';'), (std::vector<std::string>{"x;\"y\"z", "w"}));
    // Empty input gives no fields at all, not one empty field.
    EXPECT_TRUE(SplitDelimited("", ';').empty());
    // CR LF, a lone CR and a lone LF each end a line, and an empty line between them is kept.
    EXPECT_EQ(SplitLines("a\r\nb\rc\n\nd"), (std::vector<std::string>{"a", "b", "c", "", "d"}));
    // A final line break adds no empty line after it.
    EXPECT_EQ(SplitLines("a\n"), (std::vector<std::string>{"a"}));
}

} // namespace
} // namespace kalvero
