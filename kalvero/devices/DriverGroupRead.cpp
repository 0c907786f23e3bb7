// Parameter reads of the driver engine: a group read into the value caches by the family's
// strategy, and the text of one cached item.
#include <algorithm>
#include <climits>
#include <iterator>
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
    const TParamGroup* g = Locate(index, group, n);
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
        *list = TableText(row->unitOrFormula);
}

// One group read into the caches: the group, its port and which rows the replies have filled;
// one member function per strategy, chosen from a table by the family's strategy.
class TGroupReader {
public:
    TGroupReader(TDriver& d, int group, TPort* port)
        : d_(d), f_(*d.family_), group_(group), g_(f_.groups[size_t(group)]), port_(port),
          count_(g_.items ? d.ItemCount(g_) : 0), offset_(d.GroupOffset(g_)),
          logicalShift_(f_.groupField == TGroupField::DeviceOffset ? offset_ : 0),
          chunk_(f_.groupChunk > 0 ? f_.groupChunk : std::max<int>(1, g_.registerCount)), filled_(size_t(count_), 0)
    {
    }

    void Run()
    {
        // A status register read alone first, so the group's values are shown with the
        // device's current decimal point or status.
        if (f_.statusRegister && g_.firstRegister > f_.statusRegister && Read(f_.statusRegister, 1) == psRegisters)
            Seen(f_.statusRegister + logicalShift_, UnpackedValue<uint16_t>(*port_, 'i', 1));
        // A group of values in order reads from its first register whatever the family's strategy.
        if (g_.modelWord & gfInOrder)
            InOrder();
        else
            (this->*kStrategies[size_t(f_.groupRead)].read)();
    }

    // Each strategy's row sits at its own number.
    static constexpr bool InStrategyOrder();

private:
    struct TStrategy {
        TGroupRead how;
        void (TGroupReader::*read)();
    };
    static const TStrategy kStrategies[];

    void ItemsInOrder() { ReadRegisters(true); }
    void ByRegister() { ReadRegisters(false); }
    void ByRegisterThenEach()
    {
        ReadRegisters(false);
        ReadUnfilledAlone();
    }
    void FromFirstItem()
    {
        if (count_ > 0)
            ReadInSequence(d_.DeviceRegister(g_, RowAt(0)), false, false);
    }
    void Placeholders()
    {
        if (count_ > 0)
            ReadInSequence(g_.firstRegister + logicalShift_, true, true);
    }
    // Rows of another model still take their registers; a Placeholders family still skips to
    // a row's own register.
    void InOrder()
    {
        if (count_ > 0)
            ReadInSequence(g_.firstRegister + logicalShift_, false, f_.groupRead == TGroupRead::Placeholders);
    }
    void UntilFilled();
    void FromItemBase();

    void ReadRegisters(bool rowsInOrder);
    void ReadUnfilledAlone();
    void ReadInSequence(int start, bool skipOtherModels, bool skipToOwnRegister);

    int Read(int reg, int n) { return port_ ? port_->ReadRegisters(int(d_.address), reg, n) : int(psNotFit); }
    void Seen(int deviceReg, double value)
    {
        if (f_.hooks.registerSeen && !IsNoValue(value))
            f_.hooks.registerSeen(d_, deviceReg - logicalShift_, value);
    }
    const TRegisterRow& RowAt(int k) const { return g_.items[k]; }
    int RegisterOf(int k) const { return d_.DeviceRegister(g_, RowAt(k)); }
    void Put(int k, double value)
    {
        d_.CacheSlot(group_, k + 1) = value;
        filled_[size_t(k)] = 1;
    }

    TDriver& d_;
    const TDriverFamily& f_;
    const int group_;
    const TParamGroup& g_;
    TPort* const port_;
    const int count_;
    const int offset_;
    const int logicalShift_;
    const int chunk_;
    std::vector<char> filled_;
};

constexpr TGroupReader::TStrategy TGroupReader::kStrategies[] = {
    {TGroupRead::ItemsInOrder, &TGroupReader::ItemsInOrder},
    {TGroupRead::ByRegister, &TGroupReader::ByRegister},
    {TGroupRead::FromFirstItem, &TGroupReader::FromFirstItem},
    {TGroupRead::Placeholders, &TGroupReader::Placeholders},
    {TGroupRead::UntilFilled, &TGroupReader::UntilFilled},
    {TGroupRead::FromItemBase, &TGroupReader::FromItemBase},
    {TGroupRead::ByRegisterThenEach, &TGroupReader::ByRegisterThenEach},
};

constexpr bool TGroupReader::InStrategyOrder()
{
    for (size_t i = 0; i < std::size(kStrategies); ++i)
        if (size_t(kStrategies[i].how) != i)
            return false;
    return std::size(kStrategies) == size_t(TGroupRead::ByRegisterThenEach) + 1;
}

// The group's registers in transfers of at most chunk registers. `rowsInOrder`: each register
// goes to the successive rows of that register, a row outside the group's registers keeping
// its cache; otherwise to every row of that register.
void TGroupReader::ReadRegisters(bool rowsInOrder)
{
    int start = g_.firstRegister;
    if (f_.groupField == TGroupField::ReadOffset || f_.groupField == TGroupField::DeviceOffset)
        start += offset_;
    int k = 0; // rowsInOrder: the next row to match
    for (int done = 0; done < g_.registerCount;) {
        const int n = std::min(chunk_, g_.registerCount - done);
        const bool ok = Read(start + done, n) == psRegisters;
        for (int i = 0; i < n;) {
            const int reg = start + done + i;
            // The first row of this register tells how it is decoded.
            const TRegisterRow* first = nullptr;
            for (int j = 0; j < count_ && !first; ++j)
                if (RegisterOf(j) == reg)
                    first = &RowAt(j);
            int span = 1;
            const double value = ok ? d_.DecodeRegister(*port_, g_, reg, 1, first, span) : NoValue;
            Seen(reg, value);
            if (!rowsInOrder) {
                for (int j = 0; j < count_; ++j)
                    if (RegisterOf(j) == reg)
                        Put(j, value);
            } else {
                while (k < count_ && RegisterOf(k) < reg)
                    ++k;
                while (k < count_ && RegisterOf(k) == reg)
                    Put(k++, value);
            }
            i += span;
        }
        done += n;
    }
}

// Rows the group's registers did not reach are read one by one.
void TGroupReader::ReadUnfilledAlone()
{
    for (int j = 0; j < count_; ++j) {
        if (filled_[size_t(j)])
            continue;
        const int reg = RegisterOf(j);
        int span = 1;
        const double value =
            Read(reg, 1) == psRegisters ? d_.DecodeRegister(*port_, g_, reg, 1, &RowAt(j), span, reg) : NoValue;
        Seen(reg, value);
        Put(j, value);
    }
}

// One transfer from `start`; rows take values in order, each as wide as its type, bit rows the
// current value (or none). `skipOtherModels`: a row of another model takes no register;
// `skipToOwnRegister`: a row further on (after a gap, or after rows of another model) is
// decoded from its own register.
void TGroupReader::ReadInSequence(int start, bool skipOtherModels, bool skipToOwnRegister)
{
    const bool ok = Read(start, g_.registerCount) == psRegisters;
    int reg = start;
    double current = NoValue;
    for (int j = 0; j < count_; ++j) {
        const TRegisterRow& row = RowAt(j);
        if (skipOtherModels && !(ModelBits(row.type) & d_.modelMask_))
            continue;
        if (row.type & rfBit) {
            if (f_.feedBitItems)
                Put(j, current);
            continue;
        }
        if (skipToOwnRegister && ok) {
            for (const int at = d_.DeviceRegister(g_, row); reg < at && reg < start + g_.registerCount; ++reg)
                UnpackedValue<uint16_t>(*port_, 'i', 1);
        }
        int span = 1;
        current = ok && reg < start + g_.registerCount ? d_.DecodeRegister(*port_, g_, reg, 1, &row, span) : NoValue;
        Seen(reg, current);
        Put(j, current);
        reg += span;
    }
}

// Each transfer starts at the first row still without a value; the rows after it take the
// values by register offset for as long as they follow in register order.
void TGroupReader::UntilFilled()
{
    for (int transfers = 0; transfers <= count_; ++transfers) {
        const auto u = int(std::find(filled_.begin(), filled_.end(), 0) - filled_.begin());
        if (u >= count_)
            break;
        const int base = RegisterOf(u);
        const int n = chunk_;
        const bool ok = Read(base, n) == psRegisters;
        int j = u;
        for (int i = 0; i < n; ++i) {
            int span = 1;
            const double value =
                ok ? d_.DecodeRegister(*port_, g_, base + i, 1, j < count_ ? &RowAt(j) : nullptr, span) : NoValue;
            Seen(base + i, value);
            while (j < count_ && RegisterOf(j) == base + i)
                Put(j++, value);
            i += span - 1;
        }
        if (!ok) {
            for (int r = u; r < count_; ++r)
                if (!filled_[size_t(r)])
                    Put(r, NoValue);
        }
    }
}

void TGroupReader::FromItemBase()
{
    if (count_ == 0)
        return;
    // Every value of the reply is as wide as the register area of the read's start says.
    char letter = 'i';
    int width = 1;
    bool isUnsigned = false;
    for (const TRegisterArea& a : f_.areas)
        if (g_.firstRegister >= a.first && g_.firstRegister <= a.last) {
            letter = a.letter;
            width = std::max<int>(1, a.registers);
            isUnsigned = a.isUnsigned;
        }
    const bool ok = port_ && port_->ReadRegisters(int(d_.address), g_.firstRegister, g_.registerCount) == psRegisters;
    int base = 0;
    for (int j = 0; j < count_; ++j)
        if (!(g_.items[j].type & rfBit)) {
            base = g_.items[j].reg;
            break;
        }
    int j = 0;
    for (int offset = 0, which = 0; offset < g_.registerCount && j < count_; offset += width, ++which) {
        double value = NoValue;
        if (ok) {
            switch (letter) {
            case 'i':
                value = isUnsigned ? UnpackedValue<uint16_t>(*port_, 'i', 1) : UnpackedValue<int16_t>(*port_, 'i', 1);
                break;
            case 'l': value = UnpackedValue<int32_t>(*port_, 'l', 1); break;
            default: value = UnpackedValue<float>(*port_, letter, 1); break;
            }
        }
        // Registers here are the group's own: no device offset to take away.
        if (f_.hooks.registerSeen && !IsNoValue(value))
            f_.hooks.registerSeen(d_, g_.firstRegister + offset, value);
        // The rows of this register take the value; a row of another register ends it (its
        // value is further on, or the register has no row).
        for (; j < count_; ++j) {
            const TRegisterRow& row = g_.items[j];
            if (row.type & rfBit)
                continue;
            if (row.reg != base + offset)
                break;
            d_.CacheSlot(group_, j + 1) = value;
        }
    }
    // Rows the reply did not reach have no value; bit rows show the register they point back to.
    for (; j < count_; ++j)
        if (!(g_.items[j].type & rfBit))
            d_.CacheSlot(group_, j + 1) = NoValue;
    for (int k = 0; k < count_; ++k) {
        const TRegisterRow& row = g_.items[k];
        if (row.type & rfBit)
            d_.CacheSlot(group_, k + 1) =
                row.reg < 0 && k + row.reg >= 0 ? d_.CacheSlot(group_, k + 1 + row.reg) : NoValue;
    }
}

static_assert(TGroupReader::InStrategyOrder());

void TDriver::ReadGroup(int group)
{
    TPort* port = DevicePort();
    auto lock = LockPort(port);
    TGroupReader(*this, group, port).Run();
}

} // namespace kalvero
