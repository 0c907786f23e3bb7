/*
 * Implements a table-driven device. A TDriver takes its registers, groups, value formats and pick
 * lists from a TDriverFamily, and its constructor builds the per-device state: model mask, block
 * limit and value caches. CreateVariables and ParamName use the model mask to leave out rows the
 * model lacks. The family's stride decodes a parameter index into a group and an item before any
 * row or cache is touched. Table texts are UTF-8 and are handed out in Windows-1250.
 */
#include "kalvero/devices/DriverEngine.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <mutex>

#include "kalvero/model/KindCatalogue.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero {

namespace {

// The model bits are bits 8 to 23 of a row's type or a group's word; the low byte is the row's
// value type.
uint32_t ModelBits(uint32_t word) { return word & 0x00FFFF00u; }

// Converted pick-list tables, by the address of the family's table; never shrinks: the views
// ListText hands out point into it.
std::mutex listMutex;
// A deque keeps every earlier entry in place when one is added, so references and views already
// handed out stay valid.
std::deque<std::pair<const void*, std::vector<std::string>>> convertedLists;

const std::vector<std::string>& ConvertedLists(std::span<const char* const> texts)
{
    std::lock_guard<std::mutex> g(listMutex);
    // Entries are keyed by the table's address, not its contents, so each distinct table is
    // converted once.
    for (const auto& [key, lists] : convertedLists)
        if (key == texts.data())
            return lists;
    std::vector<std::string>& lists = convertedLists.emplace_back(texts.data(), std::vector<std::string>{}).second;
    for (const char* t : texts)
        lists.push_back(platform::utf8ToCp1250(t ? t : ""));
    return lists;
}

} // namespace

std::string TableText(const char* utf8) { return utf8 ? platform::utf8ToCp1250(utf8) : std::string(); }

std::string RowDescription(const TRegisterRow& row)
{
    // String-table texts are Windows-1250 already; only the row's own text is converted.
    const char* chosen = RegisterRowDescription(row);
    // The pointer comparison tells whether the row's own text was chosen over a string-table one.
    return chosen == row.description ? TableText(chosen) : std::string(chosen);
}

std::string GroupName(const TParamGroup& group)
{
    const char* chosen = ParamGroupName(group);
    return chosen == group.name ? TableText(chosen) : std::string(chosen);
}

// ---- Construction ------------------------------------------------------------------------------

TDriver::TDriver(const TDriverFamily& family, const char* name, const char* description, int32_t kindCode)
    : TDevice(name, description, kindCode), family_(&family)
{
    firstRegister = family.firstRegister;
    blockRegisters = family.blockCount;
    address = 1;
    blockLimit = family.blockLimit;
    // A kind of the family's class with a catalogue row takes the row's limit: models differ.
    if (const KindDescriptor* row = FindKind(kindCode);
        row && row->blockLimit && std::string_view(row->className) == family.className)
        blockLimit = row->blockLimit;
    childKind = 1;
    decimalPoint_.store(family.decimalPoint, std::memory_order_relaxed);
    modelMask_ = family.defaultMask;
    // There is no break, so when several entries name this kind, the last one wins.
    for (const TKindMask& m : family.models)
        if (m.kind == kindCode)
            modelMask_ = m.mask;
    // Each device keeps its own caches, 0 until read or written, as the rows start.
    size_t n = 0;
    for (size_t gi = 0; gi < family.groups.size(); ++gi) {
        const TParamGroup& g = family.groups[gi];
        const int count = std::max(0, GroupItemCount(family.itemCount, g));
        // A group over the rows of an earlier one (the same items, as many or fewer) shows
        // what that group read.
        size_t shared = SIZE_MAX;
        // Example: groups A and C share an items table with 4 and 3 items, and B has its own 3
        // items. The starts are 0, 4 and 0, with seven slots in all. If C had 5 items, it would
        // get its own slots starting at 7.
        for (size_t e = 0; e < gi && shared == SIZE_MAX; ++e)
            if (g.items && family.groups[e].items == g.items && GroupItemCount(family.itemCount, family.groups[e]) >= count)
                shared = cacheStart_[e];
        cacheStart_.push_back(shared != SIZE_MAX ? shared : n);
        if (shared == SIZE_MAX)
            n += size_t(count);
    }
    caches_.assign(n, 0.0);
}

TDriver::TDriver(const TDriver& o)
    : TDevice(o), family_(o.family_), modelMask_(o.modelMask_), decimalPoint_(o.DecimalPoint()),
      state_(o.state_.load()), caches_(o.caches_), cacheStart_(o.cacheStart_)
{
}

TZmienna* TDriver::Clone() const { return new TDriver(*this); }

void TDriver::DataTypeNames(std::string& text)
{
    if (family_->dataTypeNames)
        text.assign(family_->dataTypeNames);
    else
        TSlownik::DataTypeNames(text);
}

void TDriver::CreateVariables()
{
    for (const TRegisterRow& row : family_->rows) {
        // A row outside this model's bits makes no variable.
        if (!(ModelBits(row.type) & modelMask_))
            continue;
        const std::string name = TableText(row.name), description = TableText(row.description),
                          unit = TableText(row.unitOrFormula);
        // The copy keeps only the type's low byte and points at this iteration's converted texts,
        // which end with the iteration; a null text stays null.
        TRegisterRow copy = row;
        copy.type = row.type & 0xFF;
        copy.name = row.name ? name.c_str() : nullptr;
        copy.description = row.description ? description.c_str() : nullptr;
        copy.unitOrFormula = row.unitOrFormula ? unit.c_str() : nullptr;
        AddChild(new TZmiennaNum(copy, int32_t(copy.type)));
    }
}

// ---- Tables ------------------------------------------------------------------------------------

const TTypeFormat* TDriver::TypeRule(int type) const
{
    // The first rule for a type wins.
    for (const TTypeFormat& tf : family_->formats)
        if (tf.type == type)
            return &tf;
    return nullptr;
}

bool TDriver::IsListType(int type) const
{
    // A type in the list range counts as a list only when the family has a source of texts.
    return type >= family_->listFirst && type <= family_->listLast
           && (family_->listBase || !family_->listTexts.empty());
}

TValueFormat TDriver::FormatOf(int type) const
{
    // An explicit format rule outranks the list range, and the family default covers the rest.
    if (const TTypeFormat* r = TypeRule(type))
        return r->format;
    return IsListType(type) ? TValueFormat::PickList : family_->defaultFormat;
}

std::string_view TDriver::ListText(int n) const
{
    const TDriverFamily& f = *family_;
    if (n < 0)
        return std::string_view();
    // Inline texts take precedence over the string-table base; a number past their end gives an
    // empty view.
    if (!f.listTexts.empty()) {
        const std::vector<std::string>& lists = ConvertedLists(f.listTexts);
        if (size_t(n) >= lists.size())
            return std::string_view();
        return lists[size_t(n)];
    }
    if (!f.listBase)
        return std::string_view();
    // The string id is derived from the base, the list number and the first list type.
    return LoadStr(f.listBase + n + f.listFirst - 10);
}

int TDriver::ListOf(int type) const
{
    // Without a hook, a list type maps to its distance from listFirst: with listFirst 20, type 23
    // uses list 3.
    return family_->hooks.listOf ? family_->hooks.listOf(*this, type) : type - family_->listFirst;
}

TValueFormat TDriver::RowFormat(const TRegisterRow& row) const
{
    // The hook sees the whole row; without it, only the type's low byte decides the format.
    return family_->hooks.formatOf ? family_->hooks.formatOf(*this, row) : FormatOf(int(row.type & 0xFF));
}

int TDriver::ItemCount(const TParamGroup& g) const { return GroupItemCount(family_->itemCount, g); }

const TParamGroup* TDriver::GroupOf(int index, int& item) const
{
    const int stride = family_->stride;
    if (index < 0 || stride <= 0)
        return nullptr;
    // Example: stride 200 and index 403 give group 2, item 3; item 0 is the group's own node.
    const size_t g = size_t(index / stride);
    item = index % stride;
    if (g >= family_->groups.size())
        return nullptr;
    return &family_->groups[g];
}

const TParamGroup* TDriver::Locate(int index, int& group, int& item) const
{
    const TParamGroup* g = GroupOf(index, item);
    group = g ? int(g - family_->groups.data()) : -1;
    return g;
}

const TRegisterRow* TDriver::ItemRow(const TParamGroup& g, int item) const
{
    // Item numbers are checked against the group: a number past the group's items (or the
    // group node itself) would read a row of another group or one past the table.
    if (item < 1 || item > ItemCount(g) || !g.items)
        return nullptr;
    return &g.items[item - 1];
}

int TDriver::GroupOffset(const TParamGroup& g) const
{
    switch (family_->groupField) {
    case TGroupField::ItemCount: return 0;
    // The offset is the group's first register minus its first item's register, so the items keep
    // their relative spacing.
    case TGroupField::FirstItemOffset: return g.items ? int(g.firstRegister) - g.items[0].reg : 0;
    // The item-count field is read as a signed 16-bit offset, so 0xFFF6 gives -10.
    default: return int(int16_t(g.itemCount));
    }
}

int TDriver::DeviceRegister(const TParamGroup& g, const TRegisterRow& row) const
{
    switch (family_->groupField) {
    case TGroupField::ItemOffset:
    case TGroupField::DeviceOffset:
    // These layouts shift the row's register by the group's offset; ItemCount groups use the
    // register as stored.
    case TGroupField::FirstItemOffset: return row.reg + GroupOffset(g);
    default: return row.reg;
    }
}

int TDriver::RowRegisters(const TRegisterRow& row) const
{
    const TTypeFormat* r = TypeRule(int(row.type & 0xFF));
    return r && r->registers > 0 ? r->registers : 1;
}

// ---- Caches ------------------------------------------------------------------------------------

const double* TDriver::CacheSlotOrNull(int group, int item) const
{
    if (group < 0 || size_t(group) >= family_->groups.size())
        return nullptr;
    const TParamGroup& g = family_->groups[size_t(group)];
    const TRegisterRow* row = ItemRow(g, item);
    if (!row)
        return nullptr;
    // ItemRow has already bounded the item to the group's count, so a shared group reads only
    // inside the earlier group's slots.
    return &caches_[cacheStart_[size_t(group)] + size_t(item - 1)];
}

double& TDriver::CacheSlot(int group, int item)
{
    // Callers must pass a group and item that ItemRow accepts; any other pair dereferences a null
    // pointer.
    return *const_cast<double*>(CacheSlotOrNull(group, item));
}

double TDriver::Cached(int group, int item) const
{
    const double* slot = CacheSlotOrNull(group, item);
    return slot ? *slot : NoValue;
}

bool TDriver::SavedInParamFile(int index) const
{
    int g = 0, n = 0;
    const TParamGroup* group = Locate(index, g, n);
    const TRegisterRow* row = group ? ItemRow(*group, n) : nullptr;
    // The group node and any index that names no row count as not saved, and so do secret rows.
    return row && !(row->type & rfSecret);
}

// ---- Parameter tree ----------------------------------------------------------------------------

TZmienna* TDriver::NthChild(int n) const
{
    TZmienna* v = firstChild_;
    for (int i = 1; v && i < n; ++i)
        v = v->Next();
    // Positions are 1-based; 0 or below yields null even though the walk starts at the first
    // child.
    return n >= 1 ? v : nullptr;
}

int TDriver::ParamName(int index, std::string& text)
{
    text.clear();
    // This fixed index asks for the stride: it returns 200 when the family uses that stride and 0
    // otherwise.
    if (index == 1000000)
        return family_->stride == 200 ? 200 : 0;
    int n = 0;
    const TParamGroup* g = GroupOf(index, n);
    // Returns 0 for no such entry, 1 for a group, 2 for an item, and 3 or 4 for a group or row
    // outside this model.
    if (!g || n > ItemCount(*g))
        return 0;
    if (n == 0) {
        if (!(ModelBits(g->modelWord) & modelMask_))
            return 3;
        text = GroupName(*g);
        return 1;
    }
    if ((g->modelWord & gfNumbered) && g->items) {
        // One template row: "Harmoniczna nr %d" with the item's number.
        const TRegisterRow& t = g->items[0];
        std::string format = RowDescription(t);
        const size_t at = format.find("%d");
        // Example: scale 2 and offset 1 make item 3 read "7"; the product is truncated to int.
        const std::string number = std::to_string(int(n * double(t.scaleOrMin) + double(t.offsetOrMax)));
        if (at != std::string::npos)
            format.replace(at, 2, number);
        text = format;
        return 2;
    }
    // These groups list the device's own children, with the n-th child standing for item n.
    if (g->modelWord & gfVariables) {
        const TZmienna* v = NthChild(n);
        if (!v)
            return 0;
        text.assign(v->Description());
        return 2;
    }
    const TRegisterRow* row = ItemRow(*g, n);
    if (!row)
        return 0;
    if (!(ModelBits(row->type) & modelMask_))
        return 4;
    text = RowDescription(*row);
    if (row->type & rfFormatDescription) {
        // The text names which output; the literal gives its number.
        const size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, TableText(row->description));
    }
    return 2;
}

} // namespace kalvero
