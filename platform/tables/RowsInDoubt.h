#pragma once
// Which rows read from a damaged table may be carried, and under which key. A cell's key can be
// damaged as well as its values, and a damaged key still decodes: one bit of a month's Time or Id,
// or of a rowid, makes a row of another place of the table (another variable's sample, another
// event). No row is carried under a key it did not hold:
//
// - Keys come in order: a page's cells rise in the order of its pointers. The rows kept are those
//   on every longest run of rising keys; the others break the order or could be the one that
//   does (of a key raised past its neighbour and that neighbour, nothing tells which was damaged).
//   Where the pointers of a sound page hold no order at all (moved themselves, the cells whole),
//   only the keys tell.
// - Two cells of one key: a key lowered onto the one before it or raised onto the one after it
//   look alike, so neither is carried, unless something outside the cells tells which holds it
//   (the alarm history's index names each row's Time beside its Count). Two cells whose rows are
//   equal in every field are one row read twice.
// - That a leaf's keys lie within what its parent's dividers give it, and a divider of a table
//   stored in key order (a row itself) above its left child's and below its right child's rows,
//   the tree walk decides (PageRows.cpp) with the same consequence: the rows in doubt are told as
//   not read, never carried.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/tables/RecordShape.h"

namespace platform::tables {

// Of rows that hold one key, the one that holds it by something outside them (its position in
// `rows`), or nothing when it cannot tell.
using KeyWitness = std::function<std::optional<size_t>(const Key& key, std::span<const StoredRow* const> rows)>;

struct Candidate {
    Key key;
    const StoredRow* row = nullptr;
};

enum class Doubt : uint8_t {
    Carried,
    InDoubt, // told as not read
    Again,   // the row of another candidate read a second time: neither carried again nor told
};

// How the candidates' order speaks for their keys.
enum class KeyOrder : uint8_t {
    Pointers,     // the order of a page's pointers, some of which may lead to garbage that decoded
    PointersOrNot, // the pointers of a page whose every pointer leads to a whole cell: their order
                   // is judged when it mostly rises, else (pointers moved) the keys alone
    None,         // rows found apart from any order: their keys alone
};

// The rule above for the rows of one page (or of one key, from several pages), per candidate.
std::vector<Doubt> rowsInDoubt(std::span<const Candidate> rows, KeyOrder order, const KeyWitness* witness = nullptr);

// Whether two rows are one row: equal in every field.
bool sameRow(const StoredRow& a, const StoredRow& b);

} // namespace platform::tables
