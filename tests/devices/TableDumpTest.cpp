// Every family's declared tables, written out field by field and compared with a dump kept in
// the tree: the rows polled and their order, names, units, formulas, ranges, the parameter
// groups with their items and which groups share item rows, and the family's switches. A change
// to how families are declared must leave this dump as it is.
//
// KALVERO_WRITE_TABLE_DUMP=1 writes the dump file anew instead of comparing.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/Abvo.h"
#include "kalvero/devices/Ambro.h"
#include "kalvero/devices/Bevra.h"
#include "kalvero/devices/DriverEngine.h"
#include "kalvero/devices/EmvarDolka.h"
#include "kalvero/devices/Fulko.h"
#include "kalvero/devices/Gisko.h"
#include "kalvero/devices/Hevik.h"
#include "kalvero/devices/Ibnar.h"
#include "kalvero/devices/Jomek.h"
#include "kalvero/devices/Kelpa.h"
#include "kalvero/devices/Kovra.h"
#include "kalvero/devices/Mivra.h"
#include "kalvero/devices/Morza.h"
#include "kalvero/devices/Rumbo.h"
#include "kalvero/devices/Saxel.h"
#include "kalvero/devices/Tobri.h"
#include "kalvero/devices/Tuvik.h"
#include "kalvero/devices/Varko.h"
#include "kalvero/devices/Yarbo.h"
#include "kalvero/devices/Zilvo.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero {
namespace {

// Reading and writing both use this one path, built on the KALVERO_SOURCE_DIR macro.
const char* const kDumpPath = KALVERO_SOURCE_DIR "/tests/devices/data/family_tables.txt";

std::string Text(const char* s)
{
    // A null text prints as bare null, which keeps it distinct from an empty text printed as "".
    if (!s)
        return "null";
    std::string out = "\"";
    for (char c : platform::cp1250ToUtf8(s))
        out += c == '\r' ? std::string("\\r") : std::string(1, c);
    return out + "\"";
}

// A table text as devices show it (the tables hold UTF-8).
std::string Shown(const char* utf8) { return utf8 ? Text(TableText(utf8).c_str()) : Text(nullptr); }

std::string Num(double v)
{
    char buf[40];
    // Nine significant digits tell any two floats apart: 0.1f prints as 0.100000001.
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string Hex(uint32_t v)
{
    char buf[16];
    // Always eight hex digits: 0x1234 prints as 0x00001234.
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

std::string Row(const TRegisterRow& r)
{
    // The fields come in a fixed order, separated by spaces. Changing that order changes every row
    // line of the dump.
    return std::to_string(r.reg) + " " + Hex(r.type) + " " + Shown(r.name) + " " + Shown(r.description) + " " +
           Num(r.scaleOrMin) + " " + Num(r.offsetOrMax) + " " + Shown(r.unitOrFormula) + " " +
           std::to_string(r.descriptionId) + " " + std::to_string(r.gap);
}

int ItemsOf(const TDriverFamily& f, const TParamGroup& g) { return GroupItemCount(f.itemCount, g); }

// Where a group's first item row lies: among the variables, or within an earlier group's rows
// (groups that share rows share their caches too).
std::string ItemsAt(const TDriverFamily& f, size_t gi)
{
    const TRegisterRow* p = f.groups[gi].items;
    if (!p)
        return "none";
    // std::less gives a total order even for pointers into different arrays, where the built-in <
    // is unspecified.
    std::less<const TRegisterRow*> before;
    // Items inside the rows array print as their offset: a group whose items start at rows[3]
    // prints variables+3.
    if (!f.rows.empty() && !before(p, f.rows.data()) && before(p, f.rows.data() + f.rows.size()))
        return "variables+" + std::to_string(p - f.rows.data());
    for (size_t e = 0; e < gi; ++e) {
        const TRegisterRow* q = f.groups[e].items;
        const int n = ItemsOf(f, f.groups[e]);
        // A group with no items still claims one row, so a later group pointing at its first row
        // is still found.
        if (q && !before(p, q) && before(p, q + std::max(n, 1)))
            return "group " + std::to_string(e) + "+" + std::to_string(p - q);
    }
    // Reached when the items lie neither among the rows nor within any earlier group's items.
    return "own";
}

template <typename T>
std::string Count(std::span<T> s)
{
    return std::to_string(s.size());
}

void DumpFamily(std::ostream& o, const TDriverFamily& f)
{
    o << "family " << f.className << "\n";
    o << "  models";
    for (const TKindMask& m : f.models)
        o << " " << m.kind << ":" << m.mask;
    o << " default " << f.defaultMask << "\n";
    // uint8_t and enum fields are cast to int so they stream as numbers rather than characters.
    o << "  itemCount " << int(f.itemCount) << " stride " << f.stride << " groupField " << int(f.groupField)
      << " groupRead " << int(f.groupRead) << " groupChunk " << f.groupChunk << " statusRegister "
      << f.statusRegister << " feedBitItems " << f.feedBitItems << "\n";
    o << "  firstRegister " << f.firstRegister << " blockCount " << f.blockCount << " blockLimit " << f.blockLimit
      << " decimalPoint " << f.decimalPoint << "\n";
    o << "  lists " << f.listBase << " " << int(f.listFirst) << "-" << int(f.listLast) << " fromMinimum "
      << f.listFromMinimum << " texts " << Count(f.listTexts) << "\n";
    o << "  formats " << Count(f.formats) << " default " << int(f.defaultFormat) << " areas " << Count(f.areas)
      << " groupAreas " << Count(f.groupAreas) << " pollTypes " << Count(f.pollTypes) << " typeNames "
      << Text(f.dataTypeNames) << "\n";
    o << "  poll stopBelowCursor " << f.stopBelowCursor << " storeEvery " << f.storeEveryVariable << " formulas "
      << f.formulasInPoll << " byWaitingType " << f.pollByWaitingType << " withoutLink " << f.readsWithoutLink
      << " listWithoutValue " << f.listWithoutValue << " linkTcp " << f.linkTcpPoll << "\n";
    o << "  writes function " << int(f.writeFunction) << " readOnly " << Count(f.readOnlyRegisters) << " values "
      << int(f.valueWrites) << " types " << Count(f.variableTypes) << " failureCounts " << f.writeFailureCounts
      << " typesOnly " << f.variableTypesOnly << " withUnit " << f.valueWithUnit << " unavailable "
      << f.writesUnavailable << " byArea " << f.valueWritesByArea << "\n";
    for (const TRegisterRow& r : f.rows)
        o << "  var " << Row(r) << "\n";
    for (size_t gi = 0; gi < f.groups.size(); ++gi) {
        const TParamGroup& g = f.groups[gi];
        o << "  group " << gi << " " << Hex(g.modelWord) << " " << Shown(g.name) << " " << g.firstRegister << " "
          << g.registerCount << " " << g.itemCount << " " << g.nameId << " items at " << ItemsAt(f, gi) << "\n";
        const int n = ItemsOf(f, g);
        // Items are printed only when the group has an item pointer.
        for (int i = 0; g.items && i < n; ++i)
            o << "    item " << Row(g.items[i]) << "\n";
    }
}

std::string Dump()
{
    // The order of this list is the order of the dump, so reordering it changes the kept file.
    const std::vector<const TDriverFamily*> families = {
        &AbvoFamily(),  &AmbroFamily(), &BevraFamily(), &EmvarFamily(),  &DolkaFamily(), &FulkoFamily(),
        &GiskoFamily(), &HevikFamily(), &IbnarFamily(), &JomekFamily(),  &JomekBFamily(), &KelpaFamily(),
        &KovraFamily(), &MivraFamily(), &MorzaFamily(), &RumboFamily(),  &SaxelFamily(), &TobriFamily(),
        &TuvikFamily(), &VarkoFamily(), &YarboFamily(), &ZilvoFamily(),
    };
    std::ostringstream o;
    for (const TDriverFamily* f : families)
        DumpFamily(o, *f);
    return o.str();
}

TEST(FamilyTables, DeclaredTablesMatchTheKeptDump)
{
    const std::string now = Dump();
    // Any set value, even 0 or empty, selects write mode. The test then skips, so a writing run
    // never compares.
    if (std::getenv("KALVERO_WRITE_TABLE_DUMP")) {
        // Binary mode keeps line ends exactly as written, on every platform.
        std::ofstream(kDumpPath, std::ios::binary) << now;
        GTEST_SKIP() << "dump written to " << kDumpPath;
    }
    std::ifstream in(kDumpPath, std::ios::binary);
    // A missing dump file fails here rather than being compared against nothing.
    ASSERT_TRUE(in) << kDumpPath;
    std::stringstream kept;
    kept << in.rdbuf();
    // Line by line, so a difference names the first row that moved.
    std::istringstream a(kept.str()), b(now);
    std::string la, lb;
    int line = 0;
    while (true) {
        // Both streams are read each round. A stream that ends first compares as <end>, so an
        // added or dropped line is reported at its line number.
        const bool ga = bool(std::getline(a, la)), gb = bool(std::getline(b, lb));
        ++line;
        if (!ga && !gb)
            break;
        // The ASSERT stops the loop at the first differing line.
        ASSERT_EQ(ga ? la : "<end>", gb ? lb : "<end>") << "line " << line;
    }
}

} // namespace
} // namespace kalvero
