// The rule for rows in doubt on its own: which rows of a page are carried, given their keys in the
// order of the page's pointers (or in none) and, for two rows of one key, a witness.
#include "platform/tables/RowsInDoubt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace tables = platform::tables;
using tables::Doubt;
using tables::KeyOrder;

// Rows of keys (Time, Id), each with its own value unless `same` says which repeat another.
struct Rows {
    std::vector<tables::StoredRow> rows;
    std::vector<tables::Candidate> candidates;
    Rows(const std::vector<tables::Key>& keys, const std::vector<int>& sameAs = {})
    {
        rows.resize(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            const int value = i < sameAs.size() && sameAs[i] >= 0 ? sameAs[i] : int(i);
            rows[i].values = {keys[i].a, keys[i].b, double(value)};
        }
        for (size_t i = 0; i < keys.size(); ++i)
            candidates.push_back({keys[i], &rows[i]});
    }
};

// The verdicts as text: C carried, D in doubt, A the same row again.
std::string Verdicts(const std::vector<Doubt>& d)
{
    std::string text;
    for (Doubt v : d)
        text += v == Doubt::Carried ? 'C' : v == Doubt::InDoubt ? 'D' : 'A';
    return text;
}

TEST(RowsInDoubt, OnlyRowsThatHoldTheirKeysAreCarried)
{
    const struct {
        const char* what;
        std::vector<tables::Key> keys;
        std::vector<int> sameAs;
        KeyOrder order;
        const char* verdicts;
    } cases[] = {
        {"keys in order", {{1, 1}, {1, 2}, {1, 3}, {1, 4}}, {}, KeyOrder::Pointers, "CCCC"},
        {"one key raised past the rest", {{1, 1}, {1, 9}, {1, 3}, {1, 4}, {1, 5}}, {}, KeyOrder::Pointers, "CDCCC"},
        // (1, 6) before (1, 5): either could be the damaged one.
        {"a key raised past its neighbour only", {{1, 1}, {1, 2}, {1, 6}, {1, 5}, {1, 7}}, {}, KeyOrder::Pointers,
         "CCDDC"},
        {"a key lowered onto the one before", {{1, 1}, {1, 2}, {1, 2}, {1, 4}}, {}, KeyOrder::Pointers, "CDDC"},
        {"a key raised onto one three on", {{1, 1}, {1, 5}, {1, 3}, {1, 4}, {1, 5}, {1, 6}}, {}, KeyOrder::Pointers,
         "CDCCCC"},
        {"one cell reached by two pointers running", {{1, 1}, {1, 2}, {1, 2}, {1, 3}}, {-1, -1, 1, -1},
         KeyOrder::Pointers, "CCAC"},
        // Pointers shuffled, every cell whole: their order says nothing, the keys alone do.
        {"pointers in no order, keys all different",
         {{1, 7}, {1, 2}, {1, 9}, {1, 4}, {1, 1}, {1, 8}, {1, 3}, {1, 6}, {1, 5}, {1, 10}},
         {},
         KeyOrder::PointersOrNot,
         "CCCCCCCCCC"},
        {"pointers in no order, two rows of one key",
         {{1, 7}, {1, 2}, {1, 9}, {1, 4}, {1, 1}, {1, 8}, {1, 3}, {1, 6}, {1, 7}, {1, 10}},
         {},
         KeyOrder::PointersOrNot,
         "DCCCCCCCDC"},
        {"pointers mostly in order: their order judges", {{1, 1}, {1, 2}, {1, 9}, {1, 4}, {1, 5}, {1, 6}}, {},
         KeyOrder::PointersOrNot, "CCDCCC"},
        {"rows found apart: two of one key", {{1, 1}, {1, 2}, {1, 2}}, {}, KeyOrder::None, "CDD"},
        {"rows found apart: one row twice", {{1, 1}, {1, 2}, {1, 2}}, {-1, -1, 1}, KeyOrder::None, "CCA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Rows rows(c.keys, c.sameAs);
        EXPECT_EQ(Verdicts(tables::rowsInDoubt(rows.candidates, c.order)), c.verdicts);
    }
}

// Of two rows of one key, the one a witness names is carried, in order or not; a witness that
// names none leaves both in doubt.
TEST(RowsInDoubt, AWitnessNamesWhichOfTwoRowsHoldsTheKey)
{
    const Rows rows({{1, 1}, {1, 2}, {1, 2}, {1, 4}});
    for (const int named : {0, 1, -1}) {
        SCOPED_TRACE(named);
        const tables::KeyWitness witness = [&](const tables::Key& key, std::span<const tables::StoredRow* const> two) {
            EXPECT_EQ(key, (tables::Key{1, 2}));
            EXPECT_EQ(two.size(), 2u);
            return named < 0 ? std::nullopt : std::optional<size_t>(size_t(named));
        };
        for (const KeyOrder order : {KeyOrder::Pointers, KeyOrder::None}) {
            const std::string v = Verdicts(tables::rowsInDoubt(rows.candidates, order, &witness));
            EXPECT_EQ(v, named == 0 ? "CCDC" : named == 1 ? "CDCC" : "CDDC");
        }
    }
}

} // namespace
