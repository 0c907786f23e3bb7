// A seeded random campaign against the table as it was just before the damage: tables written by
// the programs and by sqlite3 (other page sizes, insertion orders, deletions, overflow pages),
// each damaged in one of the shapes below, then salvaged. Each run counts the rows whose bytes
// the damage left whole but which were not carried, deleted rows that came back, rows carried
// that the table never held, a count told that is not the count carried, and rows lost without a
// word. CI runs a few seeds; SALVAGE_CAMPAIGN_SEEDS=N runs N of them (SALVAGE_CAMPAIGN_FIRST the
// first), SALVAGE_CAMPAIGN_VERBOSE=1 tells each run that failed, and the figures are printed per
// table and shape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iomanip>
#include <iostream>

#include "SalvageCampaign.h"
#include "kalvero/archive/TableSalvage.h"
#include "tests/support/TempDir.h"

namespace kalvero::test::campaign {
namespace {

struct Folder : test_support::TempDir {
    Folder() : TempDir("salvage-campaign") {}
};

// Page n's header fields.
struct Head {
    uint8_t type = 0;
    uint32_t cells = 0, content = 0, pointersEnd = 0; // offsets within the page
};

Head HeadOf(const fs::path& file, const Tree& t, uint32_t n)
{
    const std::string h = Read(file, t.pageStart(n) + (n == 1 ? 100 : 0), 12);
    Head head;
    head.type = uint8_t(h[0]);
    head.cells = (uint32_t(uint8_t(h[3])) << 8) | uint8_t(h[4]);
    head.content = (uint32_t(uint8_t(h[5])) << 8) | uint8_t(h[6]);
    if (head.content == 0)
        head.content = 65536;
    head.pointersEnd = (n == 1 ? 100 : 0) + (head.type == 2 || head.type == 5 ? 12 : 8) + 2 * head.cells;
    return head;
}

uint32_t Pick(const std::vector<uint32_t>& pages, std::mt19937& random) { return pages[random() % pages.size()]; }

// Leaves other than those of the free list (a page may be both in a file written with deletions).
std::vector<uint32_t> MiddleLeaves(const Tree& t)
{
    std::vector<uint32_t> leaves(t.leaves.begin() + (t.leaves.size() > 2), t.leaves.end() - (t.leaves.size() > 2));
    return leaves;
}

std::vector<Damage> Damages()
{
    std::vector<Damage> d;
    const auto interiorRoot = [](const Tree& t) { return !t.interior.empty() && t.root != 1; };
    const auto hasFreeList = [](const Tree& t) { return t.firstTrunk != 0; };
    // The header's page size told as another: the pages decide.
    for (const uint32_t size : {512u, 1024u, 2048u, 4096u, 8192u, 16384u, 32768u, 65536u})
        d.push_back({"the header's page size told as " + std::to_string(size), false,
                     [size](const Tree& t) { return t.pageSize != size; },
                     [size](const fs::path& f, const Tree&, std::mt19937&) {
                         const uint32_t field = size == 65536 ? 1 : size;
                         Overwrite(f, 16, std::string{char(field >> 8), char(field)});
                         return Ranges{};
                     }});
    // The header's other fields: the pages it counts, the free pages it counts.
    for (const auto& [what, at] : {std::pair{"the header's page count garbled", 28}, std::pair{"the header's count of free pages garbled", 36}})
        d.push_back({what, false, Always, [at](const fs::path& f, const Tree&, std::mt19937& r) {
                         Overwrite(f, uint64_t(at), Garbage(4, r));
                         return Ranges{};
                     }});
    d.push_back({"the root and a leaf swapped", false, interiorRoot, [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const uint32_t leaf = Pick(MiddleLeaves(t), r);
                     const std::string root = Read(f, t.pageStart(t.root), t.pageSize);
                     Overwrite(f, t.pageStart(t.root), Read(f, t.pageStart(leaf), t.pageSize));
                     Overwrite(f, t.pageStart(leaf), root);
                     return Ranges{};
                 }});
    d.push_back({"a leaf copied over the root", false, interiorRoot, [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     Overwrite(f, t.pageStart(t.root), Read(f, t.pageStart(Pick(MiddleLeaves(t), r)), t.pageSize));
                     return Ranges{{t.pageStart(t.root), t.pageStart(t.root) + t.pageSize}};
                 }});
    d.push_back({"two leaves swapped", false, Always, [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const std::vector<uint32_t> leaves = MiddleLeaves(t);
                     const uint32_t a = Pick(leaves, r), b = Pick(leaves, r);
                     const std::string pa = Read(f, t.pageStart(a), t.pageSize);
                     Overwrite(f, t.pageStart(a), Read(f, t.pageStart(b), t.pageSize));
                     Overwrite(f, t.pageStart(b), pa);
                     return Ranges{};
                 }});
    d.push_back({"a leaf copied over another", false, Always, [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const std::vector<uint32_t> leaves = MiddleLeaves(t);
                     const uint32_t from = Pick(leaves, r), to = Pick(leaves, r);
                     if (from == to)
                         return Ranges{};
                     Overwrite(f, t.pageStart(to), Read(f, t.pageStart(from), t.pageSize));
                     return Ranges{{t.pageStart(to), t.pageStart(to) + t.pageSize}};
                 }});
    d.push_back({"a leaf's cell pointers shuffled", false, Always, [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const uint32_t leaf = Pick(MiddleLeaves(t), r);
                     const Head h = HeadOf(f, t, leaf);
                     const uint64_t at = t.pageStart(leaf) + 8;
                     std::string pointers = Read(f, at, 2 * h.cells);
                     std::vector<std::string> each;
                     for (size_t k = 0; k + 1 < pointers.size(); k += 2)
                         each.push_back(pointers.substr(k, 2));
                     std::shuffle(each.begin(), each.end(), r);
                     pointers.clear();
                     for (const std::string& p : each)
                         pointers += p;
                     Overwrite(f, at, pointers);
                     return Ranges{};
                 }});
    // Deletions, then the free list damaged under a whole tree: its pages are free all the same.
    d.push_back({"the free list's first trunk unnamed", true, hasFreeList, [](const fs::path& f, const Tree&, std::mt19937&) {
                     Overwrite(f, 32, Be32(0));
                     return Ranges{};
                 }});
    d.push_back({"the free list's first trunk named as the root", true, hasFreeList,
                 [](const fs::path& f, const Tree& t, std::mt19937&) {
                     Overwrite(f, 32, Be32(t.root));
                     return Ranges{};
                 }});
    d.push_back({"the free list's trunk naming live leaves in place of free ones", true, hasFreeList,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const uint64_t trunk = t.pageStart(t.firstTrunk);
                     const uint32_t count = Bytes(f).be32(trunk + 4);
                     const std::vector<uint32_t> leaves = MiddleLeaves(t);
                     std::string named;
                     for (uint32_t i = 0; i < std::min<uint32_t>(count, 20); ++i)
                         named += Be32(Pick(leaves, r));
                     Overwrite(f, trunk + 8, named);
                     return Ranges{};
                 }});
    d.push_back({"the free list naming three live leaves besides its own", true, hasFreeList,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const uint64_t trunk = t.pageStart(t.firstTrunk);
                     const uint32_t count = Bytes(f).be32(trunk + 4);
                     if (8 + 4 * (count + 3) > t.pageSize)
                         return Ranges{};
                     const std::vector<uint32_t> leaves = MiddleLeaves(t);
                     Overwrite(f, trunk + 8 + 4 * count, Be32(Pick(leaves, r)) + Be32(Pick(leaves, r)) + Be32(Pick(leaves, r)));
                     Overwrite(f, trunk + 4, Be32(count + 3));
                     return Ranges{};
                 }});
    const auto withFreeSpace = [](const Tree& t) { return !t.leavesWithFreeSpace.empty(); };
    d.push_back({"a leaf with free blocks: its cell pointers zeroed", true, withFreeSpace,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const uint32_t leaf = Pick(t.leavesWithFreeSpace, r);
                     const Head h = HeadOf(f, t, leaf);
                     Overwrite(f, t.pageStart(leaf) + 8, std::string(2 * h.cells, '\0'));
                     return Ranges{};
                 }});
    d.push_back({"a leaf with free blocks: its header zeroed", true, withFreeSpace,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     Overwrite(f, t.pageStart(Pick(t.leavesWithFreeSpace, r)), std::string(8, '\0'));
                     return Ranges{};
                 }});
    // Random bytes from a leaf's start over its header and pointers, up to its cells or a little
    // into them.
    d.push_back({"random bytes over a leaf's header and pointers", false, Always,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const uint32_t leaf = Pick(MiddleLeaves(t), r);
                     const Head h = HeadOf(f, t, leaf);
                     const uint32_t upTo = h.pointersEnd + uint32_t(r() % (h.content - h.pointersEnd + 1));
                     Overwrite(f, t.pageStart(leaf), Garbage(upTo, r));
                     return Ranges{{t.pageStart(leaf), t.pageStart(leaf) + upTo}};
                 }});
    d.push_back({"random bytes over a leaf's header, pointers and first cells", false, Always,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const uint32_t leaf = Pick(MiddleLeaves(t), r);
                     const Head h = HeadOf(f, t, leaf);
                     const uint32_t upTo = std::min(t.pageSize, h.content + 1 + uint32_t(r() % 80));
                     Overwrite(f, t.pageStart(leaf), Garbage(upTo, r));
                     return Ranges{{t.pageStart(leaf), t.pageStart(leaf) + upTo}};
                 }});
    d.push_back({"page 1 zeroed", false, Always, [](const fs::path& f, const Tree& t, std::mt19937&) {
                     Overwrite(f, 0, std::string(t.pageSize, '\0'));
                     return Ranges{{0, t.pageSize}};
                 }});
    d.push_back({"page 1 garbled", false, Always, [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     Overwrite(f, 0, Garbage(t.pageSize, r));
                     return Ranges{{0, t.pageSize}};
                 }});
    return d;
}

// The figures of one table and shape over the runs.
struct Tally {
    int runs = 0;
    int64_t before = 0, lostWhole = 0, back = 0, invented = 0, miscounted = 0, untold = 0;
    bool clean() const { return lostWhole == 0 && back == 0 && invented == 0 && miscounted == 0 && untold == 0; }
};

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// Runs every damage over the tables of `specs` for the seeds; prints the figures and expects
// none lost, back, invented, miscounted or untold.
void RunCampaign(const std::vector<Spec>& specs, int ciSeeds)
{
    const int first = EnvInt("SALVAGE_CAMPAIGN_FIRST", 1);
    const int seeds = EnvInt("SALVAGE_CAMPAIGN_SEEDS", ciSeeds);
    const bool verbose = EnvInt("SALVAGE_CAMPAIGN_VERBOSE", 0) != 0;
    const std::vector<Damage> damages = Damages();
    std::map<std::pair<std::string, std::string>, Tally> tallies;
    for (const Spec& spec : specs) {
        for (int seed = first; seed < first + seeds; ++seed) {
            Folder made;
            const std::string table = TableOf(spec.kind);
            const fs::path sound = made.path() / "sound.DB";
            const Written w = Write(sound, spec, unsigned(seed));
            ASSERT_FALSE(w.rows.empty()) << SpecName(spec);
            ASSERT_EQ(spec.deletions, !w.deleted.empty()) << SpecName(spec);
            const Tree tree = MapTree(sound, spec.kind);
            // Rows no program writes (texts beyond their field) are not the table's to carry.
            std::set<std::string> carryable;
            for (const std::string& row : w.rows)
                if (const auto cell = tree.cells.find(CellKey(row, spec.kind)); cell != tree.cells.end() && cell->second.size() == 1)
                    carryable.insert(row);
            for (size_t k = 0; k < damages.size(); ++k) {
                const Damage& damage = damages[k];
                if ((damage.needsDeletions && !spec.deletions) || !damage.applies(tree))
                    continue;
                SCOPED_TRACE(SpecName(spec) + ", " + damage.what + ", seed " + std::to_string(seed));
                Folder dir;
                const fs::path aside = dir.path() / (table + ".damaged-20240311-120000.DB");
                const fs::path fresh = dir.path() / (table + ".DB");
                fs::copy_file(sound, aside);
                std::mt19937 random(unsigned(seed * 1000 + k));
                const Ranges hit = damage.apply(aside, tree, random);
                const std::set<std::string> whole = WholeRows(carryable, spec.kind, tree, hit);

                const TSalvageResult r = salvageTable(aside, fresh, LayoutOfKind(spec.kind));
                EXPECT_TRUE(r.complete) << r.why;
                const std::set<std::string> carried = RowsOfKind(fresh, spec.kind);
                Tally& t = tallies[{SpecName(spec), damage.what}];
                ++t.runs;
                t.before += int64_t(w.rows.size());
                for (const std::string& row : whole)
                    t.lostWhole += !carried.contains(row);
                for (const std::string& row : carried) {
                    t.back += w.deleted.contains(row);
                    t.invented += !w.deleted.contains(row) && !w.rows.contains(row);
                }
                t.miscounted += r.rows != int64_t(carried.size());
                const int64_t lost = int64_t(w.rows.size()) - int64_t(carried.size());
                t.untold += lost > 0 && r.unreadable + r.lostPages == 0;
                if (verbose && !t.clean())
                    std::cout << SpecName(spec) << ", " << damage.what << ", seed " << seed << ": " << w.rows.size()
                              << " rows, " << whole.size() << " whole, carried " << carried.size() << " (told "
                              << r.rows << "), unreadable cells " << r.unreadable << ", pages " << r.lostPages << "\n";
            }
        }
    }
    bool clean = true;
    std::cout << std::left << std::setw(110) << "table, damage" << " runs   rows  lost  back  false miscount untold\n";
    for (const auto& [key, t] : tallies) {
        std::cout << std::left << std::setw(110) << (key.first + ", " + key.second).substr(0, 109) << std::right
                  << std::setw(5) << t.runs << std::setw(7) << t.before << std::setw(6) << t.lostWhole << std::setw(6)
                  << t.back << std::setw(7) << t.invented << std::setw(9) << t.miscounted << std::setw(7) << t.untold
                  << (t.clean() ? "" : "  <--") << "\n";
        clean &= t.clean();
    }
    EXPECT_TRUE(clean) << "see the figures above";
}

TEST(SalvageCampaign, MonthsLoseNoWholeRowAndBringNoDeletedOneBack)
{
    RunCampaign({{Kind::Month, 12'600},
                 {Kind::Month, 6'000, 1024, Spec::Order::Shuffled},
                 {Kind::Month, 40'000, 1024, Spec::Order::Shuffled, true},
                 {Kind::Month, 9'000, 2048, Spec::Order::Halves, true},
                 {Kind::Month, 9'000, 1024, Spec::Order::Falling, true}},
                2);
}

TEST(SalvageCampaign, AlarmHistoriesLoseNoWholeRowAndBringNoDeletedOneBack)
{
    RunCampaign({{Kind::History, 6'000},
                 {Kind::History, 6'000, 1024, Spec::Order::Shuffled, true},
                 {Kind::History, 8'000, 512, Spec::Order::Rising, true}},
                2);
}

TEST(SalvageCampaign, EventLogsLoseNoWholeRowAndBringNoDeletedOneBack)
{
    RunCampaign({{Kind::Events, 6'000},
                 {Kind::Events, 6'000, 4096, Spec::Order::Rising, false, 200},
                 {Kind::Events, 6'000, 8192, Spec::Order::Shuffled, true}},
                2);
}

} // namespace
} // namespace kalvero::test::campaign
