/*
 * Builds the placeholder rows once and makes placeholder objects from them. Rows come from two
 * sources: the own-settings table, and every register driver or archive kind in the kind table.
 * RowOf gives each of these rows the Dictionary base, port 0 and no kind-part writer. NewStandIn
 * looks a row up by kind and picks TStandInDictionary for Dictionary rows and TStandIn for the
 * rest. Each object keeps a pointer into the static row vector, and copies share that pointer.
 * TStandIn saves its TZmienna record followed by the raw kind part; for TwoBlocks rows, loading
 * rebuilds that kind part with its lengths, so a later save writes the same bytes.
 */
#include "kalvero/model/StandIns.h"

#include <string>
#include <utility>
#include <vector>

#include "kalvero/model/KindCatalogue.h"
#include "kalvero/model/KindCodes.h"
#include "kalvero/model/NoValue.h"
#include "kalvero/model/RecordIo.h"
#include "kalvero/strings/Strings.h"
#include "platform/binio/ByteStream.h"

namespace kalvero {

namespace {

// Short alias used by RowOf for the base of every row built in this file.
constexpr StandInBase D = StandInBase::Dictionary;

// The settings of the kinds whose constructors set more than a register driver's (client
// lists, generic devices, displays); the class, name and description come from the kind's row.
struct OwnSettings {
    int32_t kind;
    uint32_t childKind;
    int32_t periodSeconds;
    uint32_t address;
    int32_t blockLimit;
    // Null when the class saves no configuration text; only the two client lists give one here.
    const char* configText;
};

// clang-format off
const OwnSettings kOwnSettings[] = {
    // kind child period addr limit config
    {kKindClientDde, kKindItem,       1,   0, 1,  "DdeSrvr\rDdeTestTopic"},
    {kKindClientTcp, kKindItem,       1,   0, 1,  "\r4001"},
    {kKindModbus,    kKindAnalog,     0,   0, 10, nullptr},
    {kKindTamsorbus, kKindAnalog,     0,   0, 10, nullptr},
    {kKindJurvo,     kKindExpression, 0,   0, 10, nullptr},
    {kKindLokraSync, kKindAnalog,     600, 0, 10, nullptr},
};
// clang-format on

StandInRow RowOf(const KindDescriptor& k, const OwnSettings& s)
{
    // Class, name and description id come from the kind row; port is always 0 and there is no
    // kind-part writer.
    return {k.kind, k.className, k.name, k.descriptionId, D, s.childKind, 0, s.periodSeconds, s.address,
            s.blockLimit, s.configText, nullptr};
}

// Register drivers and archives take their settings from the kind's row: address 1, numeric
// children, the row's block limit.
bool IsDriverRow(const KindDescriptor& k)
{
    // Only these two sections get the register-driver defaults; other sections need a row in
    // kOwnSettings to get a placeholder.
    const KindSection s = SectionOf(k);
    return s == KindSection::Drivers || s == KindSection::Archives;
}

// A kind of two rows (two templates) has one stand-in, by its first row.
const std::vector<StandInRow>& Rows()
{
    // Built on the first call and never changed afterwards, so pointers to its elements stay valid
    // for the program. Objects and FindStandInRow rely on this.
    static const std::vector<StandInRow> rows = [] {
        std::vector<StandInRow> all;
        // The own-settings rows go in first. A kind that appears here and again among the drivers
        // is therefore found by this row.
        for (const OwnSettings& s : kOwnSettings)
            if (const KindDescriptor* k = FindKind(s.kind))
                all.push_back(RowOf(*k, s));
        // A row is kept only when FindKind resolves its kind to this very row, so a kind listed
        // twice gives one placeholder row.
        for (const KindDescriptor& k : KindTable())
            if (IsDriverRow(k) && FindKind(k.kind) == &k)
                all.push_back(RowOf(k, {k.kind, 1, 0, 1, k.blockLimit, nullptr}));
        return all;
    }();
    return rows;
}

std::string DefaultDescription(const StandInRow& row)
{
    // Description id 0 means no default description, which gives an empty text.
    return row.descriptionId ? std::string(LoadStr(row.descriptionId)) : std::string();
}

} // namespace

std::span<const StandInRow> StandInRows() { return Rows(); }

const StandInRow* FindStandInRow(int32_t kind)
{
    // Linear search that returns the first row with that kind.
    for (const StandInRow& r : Rows())
        if (r.kind == kind)
            return &r;
    return nullptr;
}

TZmienna* NewStandIn(int32_t kind, const char* name, const char* description)
{
    const StandInRow* row = FindStandInRow(kind);
    if (!row)
        return nullptr;
    // Given texts win over the row defaults. desc lives until the constructor returns.
    std::string desc = description ? std::string(description) : DefaultDescription(*row);
    const char* n = name ? name : row->name;
    if (row->base == StandInBase::Dictionary)
        return new TStandInDictionary(*row, n, desc.c_str());
    return new TStandIn(*row, n, desc.c_str());
}

const StandInRow* StandInRowOf(const TZmienna& obj)
{
    // Checks both placeholder classes; any other class gives null.
    if (auto* v = dynamic_cast<const TStandIn*>(&obj))
        return &v->Row();
    if (auto* d = dynamic_cast<const TStandInDictionary*>(&obj))
        return &d->Row();
    return nullptr;
}

TStandIn::TStandIn(const StandInRow& row, const char* name, const char* description)
    : TZmienna(name, description, row.kind), row_(&row)
{
    if (row.configText)
        configText_ = row.configText;
    // A new TwoBlocks object starts with the kind part the class would write, so saving it before
    // any load still gives a full record.
    if (row.base == StandInBase::TwoBlocks && row.writeDefaultKindPart) {
        platform::ByteWriter w;
        row.writeDefaultKindPart(w);
        kindPart_ = w.data();
    }
}

// The copy shares the row pointer and copies the kind-part bytes.
TStandIn::TStandIn(const TStandIn& o) : TZmienna(o), row_(o.row_), kindPart_(o.kindPart_) {}

void TStandIn::SaveToStream(platform::ByteWriter& out)
{
    TZmienna::SaveToStream(out);
    // kindPart_ already holds the block lengths, so it is written raw.
    out.bytes(kindPart_.data(), kindPart_.size());
}

bool TStandIn::LoadFromStream(platform::ByteReader& in)
{
    if (!TZmienna::LoadFromStream(in))
        return false;
    // Plain rows have no kind part after the base record; kindPart_ keeps what it held.
    if (row_->base != StandInBase::TwoBlocks)
        return true;
    // Both blocks are kept whole, lengths included, so the record is written back as read.
    std::span<const uint8_t> fixed;
    std::span<const uint8_t> texts;
    // If either block fails to read, false is returned and the previous kind part stays in place.
    if (!record::ReadBlock(in, record::kMaxFixedBlock, fixed))
        return false;
    if (!record::ReadBlock(in, record::kMaxTextBlock, texts))
        return false;
    platform::ByteWriter w;
    w.u16(static_cast<uint16_t>(fixed.size()));
    w.bytes(fixed.data(), fixed.size());
    w.u16(static_cast<uint16_t>(texts.size()));
    w.bytes(texts.data(), texts.size());
    // Replaces the default kind part with the bytes just read.
    kindPart_ = std::move(w.data());
    return true;
}

TZmienna* TStandIn::Clone() const { return new TStandIn(*this); }

TStandInDictionary::TStandInDictionary(const StandInRow& row, const char* name,
                                       const char* description)
    : TSlownik(name, description, row.kind), row_(&row)
{
    // These are applied after the TSlownik constructor's defaults. For example, the LokraSync
    // row's 600 seconds gives a periodDt of 600/86400, about 0.00694 days.
    childKind = row.childKind;
    port = row.port;
    address = row.address;
    blockLimit = row.blockLimit;
    SetPeriod(row.periodSeconds);
    if (row.configText)
        configText_ = row.configText;
}

// TSlownik's copy clones the children, and the copy shares the row.
TStandInDictionary::TStandInDictionary(const TStandInDictionary& o) : TSlownik(o), row_(o.row_) {}

// Always 0, so the scheduler never waits on a placeholder and its children are never touched.
int TStandInDictionary::Update(double) { return 0; }

TZmienna* TStandInDictionary::Clone() const { return new TStandInDictionary(*this); }

} // namespace kalvero
