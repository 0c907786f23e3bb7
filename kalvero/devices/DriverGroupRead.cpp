// Parameter reads of the driver engine: a group read into the value caches by the family's
// strategy, and the text of one cached item.
#include <algorithm>
#include <climits>
#include <vector>

#include "kalvero/comm/Port.h"
#include "kalvero/devices/DriverEngine.h"

namespace kalvero {

namespace {

// A row whose range holds values above the signed 16-bit range is read unsigned.
bool NeedsUnsigned(const TRegisterRow& row) { return row.scaleOrMin >= 0.0f && row.offsetOrMax > 32767.0f; }

uint32_t ModelBits(uint32_t word) { return word & 0x00FFFF00u; }

} // namespace

double TDriver::DecodeRegister(TPort& port, const TParamGroup& g, int reg, int which, const TRegisterRow* row,
                               int& span, int readStart)
{
    const TDriverFamily& f = *family_;
    span = 1;
    if (f.hooks.groupValue)
        return f.hooks.groupValue(*this, port, g, reg);
    char letter = 'i';
    bool isUnsigned = row && NeedsUnsigned(*row);
    const TTypeFormat* rule = row ? TypeRule(int(row->type & 0xFF)) : nullptr;
    const TRegisterArea* area = AreaFor(f.areas, reg, aGroup);
    bool byStart = false;
    if (!f.groupAreas.empty()) {
        int start = readStart;
        if (start < 0) {
            start = g.firstRegister;
            if (f.groupField == TGroupField::ReadOffset || f.groupField == TGroupField::DeviceOffset)
                start += GroupOffset(g);
        }
        area = AreaFor(f.groupAreas, start, aAll);
        byStart = area != nullptr;
    }
    if (rule && !byStart && (rule->letter != 'i' || rule->registers > 1)) {
        letter = rule->letter;
        span = std::max<int>(1, rule->registers);
        isUnsigned = isUnsigned || rule->isUnsigned;
    } else if (area) {
        letter = area->letter;
        span = std::max<int>(1, area->registers);
        isUnsigned = isUnsigned || area->isUnsigned || (rule && rule->isUnsigned);
    } else if (rule) {
        isUnsigned = isUnsigned || rule->isUnsigned;
    }
    switch (letter) {
    case 'i':
        return isUnsigned ? UnpackedValue<uint16_t>(port, 'i', which) : UnpackedValue<int16_t>(port, 'i', which);
    case 'd': {
        double joined = 0.0;
        for (int k = 0; k < span; ++k) {
            const double word = UnpackedValue<uint16_t>(port, 'i', which);
            if (IsNoValue(word))
                return NoValue;
            joined = joined * 10000.0 + word;
        }
        return joined;
    }
    case 'l':
        return isUnsigned ? UnpackedValue<uint32_t>(port, 'l', which) : UnpackedValue<int32_t>(port, 'l', which);
    default: return UnpackedValue<float>(port, letter, which);
    }
}

void TDriver::ReadParam(int index, std::string& text, std::string* list)
{
    text.clear();
    if (list)
        list->clear();
    const bool listRequest = index < 0;
    index = ParamNumber(index);
    int group = 0, n = 0;
    TParamGroup* g = Locate(index, group, n);
    if (!g || (CommState() != kCommOk && !family_->readsWithoutLink))
        return;
    if (g->modelWord & gfVariables) {
        // The dictionary's own variables: nothing to read, the value as the variable shows it.
        if (TZmienna* v = n > 0 && n <= ItemCount(*g) ? NthChild(n) : nullptr)
            v->GetValue(&text);
        return;
    }
    if (n == 0) {
        ReadGroup(group);
        return;
    }
    const TRegisterRow* row = ItemRow(*g, n);
    if (!row)
        return;
    // No value shows "????" alone: neither the unit nor, unless the family offers it, the list.
    if (!FormatValue(group, n, text, list, listRequest)) {
        const int type = int(row->type & 0xFF);
        if (listRequest && list && family_->listWithoutValue && FormatOf(type) == TValueFormat::PickList)
            list->assign(ListText(ListOf(type)).substr(0, 100));
        return;
    }
    if (!listRequest && list && row->unitOrFormula)
        list->assign(row->unitOrFormula);
}

void TDriver::ReadGroup(int group)
{
    const TDriverFamily& f = *family_;
    TParamGroup& g = f.groups[size_t(group)];
    const int count = g.items ? ItemCount(g) : 0;
    TPort* port = DevicePort();
    auto lock = LockPort(port);
    const int offset = GroupOffset(g);
    const int logicalShift = f.groupField == TGroupField::DeviceOffset ? offset : 0;
    auto seen = [&](int deviceReg, double value) {
        if (f.hooks.registerSeen && !IsNoValue(value))
            f.hooks.registerSeen(*this, deviceReg - logicalShift, value);
    };
    auto read = [&](int reg, int n) { return port ? port->ReadRegisters(int(address), reg, n) : int(psNotFit); };

    // A status register read alone first, so the group's values are shown with the device's
    // current decimal point or status.
    if (f.statusRegister && g.firstRegister > f.statusRegister && read(f.statusRegister, 1) == psRegisters)
        seen(f.statusRegister + logicalShift, UnpackedValue<uint16_t>(*port, 'i', 1));

    std::vector<char> filled(size_t(count), 0);
    auto rowAt = [&](int k) -> TRegisterRow& { return g.items[k]; };
    auto put = [&](int k, double value) {
        CacheSlot(group, k + 1) = value;
        filled[size_t(k)] = 1;
    };
    const int chunk = f.groupChunk > 0 ? f.groupChunk : std::max<int>(1, g.registerCount);

    // A group of values in order reads from its first register whatever the family's strategy.
    const bool inOrder = (g.modelWord & gfInOrder) != 0;
    const TGroupRead how = inOrder ? TGroupRead::FromFirstItem : f.groupRead;
    switch (how) {
    case TGroupRead::FromItemBase: ReadFromItemBase(group, port); break;
    case TGroupRead::ItemsInOrder:
    case TGroupRead::ByRegister:
    case TGroupRead::ByRegisterThenEach: {
        int start = g.firstRegister;
        if (f.groupField == TGroupField::ReadOffset || f.groupField == TGroupField::DeviceOffset)
            start += offset;
        int k = 0; // ItemsInOrder: the next row to match
        for (int done = 0; done < g.registerCount;) {
            const int n = std::min(chunk, g.registerCount - done);
            const bool ok = read(start + done, n) == psRegisters;
            for (int i = 0; i < n;) {
                const int reg = start + done + i;
                // The first row of this register tells how it is decoded.
                const TRegisterRow* first = nullptr;
                for (int j = 0; j < count && !first; ++j)
                    if (DeviceRegister(g, rowAt(j)) == reg)
                        first = &rowAt(j);
                int span = 1;
                const double value = ok ? DecodeRegister(*port, g, reg, 1, first, span) : NoValue;
                seen(reg, value);
                if (f.groupRead != TGroupRead::ItemsInOrder) {
                    for (int j = 0; j < count; ++j)
                        if (DeviceRegister(g, rowAt(j)) == reg)
                            put(j, value);
                } else {
                    while (k < count && DeviceRegister(g, rowAt(k)) < reg)
                        ++k; // a row outside the group's registers keeps its cache
                    while (k < count && DeviceRegister(g, rowAt(k)) == reg)
                        put(k++, value);
                }
                i += span;
            }
            done += n;
        }
        if (f.groupRead == TGroupRead::ByRegisterThenEach) {
            // Rows the group's registers did not reach are read one by one.
            for (int j = 0; j < count; ++j) {
                if (filled[size_t(j)])
                    continue;
                const int reg = DeviceRegister(g, rowAt(j));
                int span = 1;
                const double value =
                    read(reg, 1) == psRegisters ? DecodeRegister(*port, g, reg, 1, &rowAt(j), span, reg) : NoValue;
                seen(reg, value);
                put(j, value);
            }
        }
        break;
    }
    case TGroupRead::FromFirstItem:
    case TGroupRead::Placeholders: {
        if (count == 0)
            break;
        const int start = how == TGroupRead::FromFirstItem && !inOrder ? DeviceRegister(g, rowAt(0))
                                                                        : g.firstRegister + logicalShift;
        const bool ok = read(start, g.registerCount) == psRegisters;
        int reg = start;
        double current = NoValue;
        for (int j = 0; j < count; ++j) {
            TRegisterRow& row = rowAt(j);
            if (how == TGroupRead::Placeholders && !(ModelBits(row.type) & modelMask_))
                continue; // a row of another model takes no register
            if (row.type & rfBit) {
                if (f.feedBitItems)
                    put(j, current);
                continue;
            }
            if (f.groupRead == TGroupRead::Placeholders && ok) {
                // A row further on (after a gap, or after rows of another model) is decoded
                // from its own register.
                for (const int at = DeviceRegister(g, row); reg < at && reg < start + g.registerCount; ++reg)
                    UnpackedValue<uint16_t>(*port, 'i', 1);
            }
            int span = 1;
            current = ok && reg < start + g.registerCount ? DecodeRegister(*port, g, reg, 1, &row, span) : NoValue;
            seen(reg, current);
            put(j, current);
            reg += span;
        }
        break;
    }
    case TGroupRead::UntilFilled: {
        // Each transfer starts at the first row still without a value; the rows after it take
        // the values by register offset for as long as they follow in register order.
        for (int transfers = 0; transfers <= count; ++transfers) {
            const auto u = int(std::find(filled.begin(), filled.end(), 0) - filled.begin());
            if (u >= count)
                break;
            const int base = DeviceRegister(g, rowAt(u));
            const int n = chunk;
            const bool ok = read(base, n) == psRegisters;
            int j = u;
            for (int i = 0; i < n; ++i) {
                int span = 1;
                const double value = ok ? DecodeRegister(*port, g, base + i, 1, j < count ? &rowAt(j) : nullptr, span)
                                        : NoValue;
                seen(base + i, value);
                while (j < count && DeviceRegister(g, rowAt(j)) == base + i)
                    put(j++, value);
                i += span - 1;
            }
            if (!ok) {
                for (int r = u; r < count; ++r)
                    if (!filled[size_t(r)])
                        put(r, NoValue);
            }
        }
        break;
    }
    }
}

void TDriver::ReadFromItemBase(int group, TPort* port)
{
    const TDriverFamily& f = *family_;
    const TParamGroup& g = f.groups[size_t(group)];
    const int count = g.items ? ItemCount(g) : 0;
    if (count == 0)
        return;
    // Every value of the reply is as wide as the register area of the read's start says.
    char letter = 'i';
    int width = 1;
    bool isUnsigned = false;
    for (const TRegisterArea& a : f.areas)
        if (g.firstRegister >= a.first && g.firstRegister <= a.last) {
            letter = a.letter;
            width = std::max<int>(1, a.registers);
            isUnsigned = a.isUnsigned;
        }
    const bool ok = port && port->ReadRegisters(int(address), g.firstRegister, g.registerCount) == psRegisters;
    int base = 0;
    for (int j = 0; j < count; ++j)
        if (!(g.items[j].type & rfBit)) {
            base = g.items[j].reg;
            break;
        }
    int j = 0;
    for (int offset = 0, which = 0; offset < g.registerCount && j < count; offset += width, ++which) {
        double value = NoValue;
        if (ok) {
            switch (letter) {
            case 'i':
                value = isUnsigned ? UnpackedValue<uint16_t>(*port, 'i', 1) : UnpackedValue<int16_t>(*port, 'i', 1);
                break;
            case 'l': value = UnpackedValue<int32_t>(*port, 'l', 1); break;
            default: value = UnpackedValue<float>(*port, letter, 1); break;
            }
        }
        if (f.hooks.registerSeen && !IsNoValue(value))
            f.hooks.registerSeen(*this, g.firstRegister + offset, value);
        // The rows of this register take the value; a row of another register ends it (its
        // value is further on, or the register has no row).
        for (; j < count; ++j) {
            const TRegisterRow& row = g.items[j];
            if (row.type & rfBit)
                continue;
            if (row.reg != base + offset)
                break;
            CacheSlot(group, j + 1) = value;
        }
    }
    // Rows the reply did not reach have no value; bit rows show the register they point back to.
    for (; j < count; ++j)
        if (!(g.items[j].type & rfBit))
            CacheSlot(group, j + 1) = NoValue;
    for (int k = 0; k < count; ++k) {
        const TRegisterRow& row = g.items[k];
        if (row.type & rfBit)
            CacheSlot(group, k + 1) = row.reg < 0 && k + row.reg >= 0 ? CacheSlot(group, k + 1 + row.reg) : NoValue;
    }
}

} // namespace kalvero
