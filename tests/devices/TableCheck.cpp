/*
 * Checks one driver family's declared tables against a test's expectations, collecting each
 * problem as a line of text instead of stopping at the first. For every expected model it finds
 * the model's mask, walks the family rows whose type selects that mask, checks their register
 * order and overlap, and counts them. It then checks the group count, that every nonzero string id
 * exists, the items of each group, and that each group transfer fits the reply data limit. When a
 * table has no entry, the helper lookups fall back to one register per row or two bytes per
 * register.
 */
#include "tests/devices/TableCheck.h"

#include <algorithm>

#include "kalvero/comm/PackUnpack.h"
#include "kalvero/devices/Device.h"
#include "kalvero/strings/Strings.h"

namespace devtest {

using namespace kalvero;

namespace {

// Builds the prefix naming what a problem concerns: Where("row", 40) gives "row 40: ".
std::string Where(const char* what, int reg) { return std::string(what) + " " + std::to_string(reg) + ": "; }

// Returns how many registers a row of this poll type spans, at least 1. A type with no entry spans
// 1.
int PollRegisters(const TDriverFamily& f, int type)
{
    for (const TPollType& t : f.pollTypes)
        if (t.type == type)
            return std::max<int>(1, t.registers);
    return 1;
}

int ItemRegisters(const TDriverFamily& f, int type)
{
    for (const TTypeFormat& t : f.formats)
        if (t.type == type)
            return std::max<int>(1, t.registers);
    return 1;
}

int BytesPerRegister(const TDriverFamily& f, int reg)
{
    // Returns the bytes a group area gives each register: an area with value width 4 over 2
    // registers gives 2. A register outside every group area counts 2 bytes.
    if (const TRegisterArea* a = AreaFor(f.areas, reg, aGroup))
        return ValueWidth(a->letter) / std::max<int>(1, a->registers);
    return 2;
}

int ItemCountOf(const TDriverFamily& f, const TParamGroup& g)
{
    // Counts a group's items by the family's counting rule: with LowByte, modelWord 0x0105 gives
    // 5.
    switch (f.itemCount) {
    case TItemCount::LowByte: return int(g.modelWord & 0xFF);
    case TItemCount::Field: return g.itemCount;
    case TItemCount::FieldOrRegisters: return g.itemCount ? g.itemCount : g.registerCount;
    case TItemCount::Registers: return g.registerCount;
    }
    return 0;
}

bool Present(int id) { return Strings().has(id); }

} // namespace

std::vector<std::string> CheckFamilyTables(const TDriverFamily& f, const TableExpect& expect)
{
    std::vector<std::string> problems;
    auto problem = [&](std::string text) { problems.push_back(std::move(text)); };

    for (const ModelRows& m : expect.models) {
        uint16_t mask = 0;
        for (const TKindMask& km : f.models)
            if (km.kind == m.kind)
                mask = km.mask;
        if (!mask) {
            problem("kind " + std::to_string(m.kind) + ": no model mask");
            continue;
        }
        size_t count = 0;
        const TRegisterRow* last = nullptr;
        for (const TRegisterRow& row : f.rows) {
            // A row belongs to the model when bits 8 to 23 of its type share a bit with the mask.
            if (!(row.type & 0x00FFFF00u & mask))
                continue;
            ++count;
            // Families that fill every variable of a register (bit fields) may repeat one.
            if (last && !(row.reg == last->reg && f.storeEveryVariable)) {
                // Rows must rise strictly, and the previous row's span must end at or before this
                // one. A row at 10 spanning 2 registers followed by a row at 11 overlaps; one at
                // 12 does not.
                if (row.reg <= last->reg)
                    problem(Where("row", row.reg) + "not above the row before it (" + std::to_string(last->reg) + ")");
                else if (last->reg + PollRegisters(f, int(last->type & 0xFF)) > row.reg)
                    problem(Where("row", last->reg) + "overlaps the row at " + std::to_string(row.reg));
            }
            last = &row;
        }
        if (count != m.rows)
            problem("kind " + std::to_string(m.kind) + ": " + std::to_string(count) + " rows, expected "
                    + std::to_string(m.rows));
    }
    if (f.groups.size() != expect.groups)
        problem(std::to_string(f.groups.size()) + " groups, expected " + std::to_string(expect.groups));

    // A string id of 0 means none and is not checked.
    for (const TRegisterRow& row : f.rows)
        if (row.descriptionId && !Present(row.descriptionId))
            problem(Where("row", row.reg) + "no string " + std::to_string(row.descriptionId));

    for (size_t gi = 0; gi < f.groups.size(); ++gi) {
        const TParamGroup& g = f.groups[gi];
        const std::string at = "group " + std::to_string(gi) + ": ";
        if (g.nameId && !Present(g.nameId))
            problem(at + "no string " + std::to_string(g.nameId));
        // A group without item rows has nothing to check, whatever its counts say.
        const int n = g.items ? ItemCountOf(f, g) : 0;
        for (int i = 0; i < n; ++i) {
            const TRegisterRow& item = g.items[i];
            const int type = int(item.type & 0xFF);
            if (item.descriptionId && !Present(item.descriptionId))
                problem(at + Where("item", item.reg) + "no string " + std::to_string(item.descriptionId));
            const bool listType = type >= f.listFirst && type <= f.listLast;
            // Families without list texts name each list by a string id derived from listBase and
            // the type. Families with texts index them by type - listFirst, which must fall inside
            // the table.
            if (listType && f.listTexts.empty() && f.listBase && !Present(f.listBase + type - 10))
                problem(at + Where("item", item.reg) + "no list " + std::to_string(f.listBase + type - 10));
            if (listType && !f.listTexts.empty() && size_t(type - f.listFirst) >= f.listTexts.size())
                problem(at + Where("item", item.reg) + "no list " + std::to_string(type - f.listFirst));
            if (i > 0 && f.groupRead == TGroupRead::ItemsInOrder) {
                const TRegisterRow& before = g.items[i - 1];
                // An item may repeat the register of the item before it; otherwise it must start
                // at or after the end of that item's span.
                if (item.reg < before.reg + ItemRegisters(f, int(before.type & 0xFF)) && item.reg != before.reg)
                    problem(at + Where("item", item.reg) + "overlaps or precedes the item at "
                            + std::to_string(before.reg));
            }
        }
        // Each transfer of the group must fit the reply area.
        const int chunk = f.groupChunk > 0 ? std::min<int>(f.groupChunk, g.registerCount) : g.registerCount;
        // Sums only the first chunk of the group: with groupChunk 8 and registerCount 20, 8
        // registers from firstRegister count. With groupChunk 0 the whole group counts.
        int bytes = 0;
        for (int r = 0; r < chunk; ++r)
            bytes += BytesPerRegister(f, g.firstRegister + r);
        if (bytes > kMaxReplyData)
            problem(at + std::to_string(bytes) + " reply bytes, more than " + std::to_string(kMaxReplyData));
    }
    return problems;
}

} // namespace devtest
