#include "kalvero/model/StandIns.h"

#include <string>
#include <utility>

#include "kalvero/model/NoValue.h"
#include "kalvero/model/RecordIo.h"
#include "kalvero/strings/Strings.h"
#include "platform/binio/ByteStream.h"

namespace kalvero {

namespace {

constexpr StandInBase P = StandInBase::Plain;
constexpr StandInBase D = StandInBase::Dictionary;

// Register drivers: address 1, children are numeric variables (kind 1), the class's block
// limit. The registry builds the generic devices and the displays with address 0.
#define DRIVER(kind, cls, name, desc, limit) {kind, cls, name, desc, D, 1, 0, 0, 1, limit, nullptr, nullptr}

// clang-format off
const StandInRow kRows[] = {
    // kind  class          name         desc   base child port period addr limit config
    {209,  "TClientDde",     "CliDde",    51040, D, 8, 0, 1, 0, 1, "DdeSrvr\rDdeTestTopic", nullptr},
    {210,  "TClientTCP",     "CliTCP",    50065, D, 8, 0, 1, 0, 1, "\r4001", nullptr},
    {88,   "TModbus",        "Modbus",    51038, D, 1, 0, 0, 0, 10, nullptr, nullptr},
    {89,   "TTamsorbus",     "Tamsorbus", 51039, D, 1, 0, 0, 0, 10, nullptr, nullptr},
    {84,   "TJurvo",         "Lokra",     50064, D, 9, 0, 0, 0, 10, nullptr, nullptr},
    {79,   "TLokraSyncTime", "LokraSync", 50064, D, 1, 0, 600, 0, 10, nullptr, nullptr},
    DRIVER(80,   "TAbvo",   "Abvo",      50016, 50),
    DRIVER(81,   "TAbvo",   "AbvoA",     50017, 50),
    DRIVER(85,   "TAbvo",   "Quila",     50018, 50),
    DRIVER(86,   "TAbvo",   "QuilaA",    50019, 50),
    DRIVER(118,  "TAbvo",   "Hudra",     50020, 50),
    DRIVER(82,   "TAbvo",   "HudraHar",  50021, 50),
    DRIVER(172,  "TAbvo",   "Nevrik",    50022, 60),
    DRIVER(180,  "TVarko",  "Varko",     50023, 45),
    DRIVER(1204, "TVarko",  "VarkoA",    50023, 45),
    DRIVER(1199, "TVarko",  "Fendo",     50034, 56),
    DRIVER(1240, "TTuvik",  "Orvel",     50028, 122),
    DRIVER(188,  "TMorza",  "Morza",     50028, 40),
    DRIVER(1244, "TMorza",  "MorzaLite", 50028, 40),
    DRIVER(1241, "TTuvik",  "Tuvik",     50028, 60),
    DRIVER(1238, "TTuvik",  "Ferlo",     50028, 60),
    DRIVER(1227, "TMorza",  "Lirvo",     50028, 40),
    DRIVER(1231, "TMorza",  "Grulo",     50028, 40),
    DRIVER(96,   "TGisko",  "GiskoT",    50024, 25),
    DRIVER(97,   "TGisko",  "GiskoS",    50025, 25),
    DRIVER(98,   "TGisko",  "GiskoH",    50026, 25),
    DRIVER(99,   "TGisko",  "GiskoO",    50027, 25),
    DRIVER(100,  "TGisko",  "GiskoP",    50028, 25),
    DRIVER(101,  "TGisko",  "GiskoB",    50029, 25),
    DRIVER(113,  "TRumbo",  "RumboH",    50030, 25),
    DRIVER(114,  "TRumbo",  "RumboS",    50031, 25),
    DRIVER(116,  "TRumbo",  "RumboU",    50032, 25),
    DRIVER(117,  "TRumbo",  "RumboO",    50033, 25),
    DRIVER(121,  "TRumbo",  "RumboP",    50034, 25),
    DRIVER(83,   "TWendo",  "Wendo",     50035, 1),
    DRIVER(136,  "TKovra",  "Kovra",     50037, 25),
    DRIVER(137,  "TKovra",  "Pexa",      50038, 25),
    DRIVER(139,  "TMivra",  "Mivra",     50039, 25),
    DRIVER(140,  "TMivra",  "Ronto",     50040, 25),
    DRIVER(143,  "TMivra",  "Sulma",     50041, 25),
    DRIVER(141,  "TSaxelW", "SaxelW",    50042, 30),
    DRIVER(170,  "TTobri",  "Tobri",     50043, 26),
    DRIVER(104,  "TYarbo",  "Yarbo",     50044, 25),
    DRIVER(120,  "TZilvo",  "ZilvoS",    50045, 25),
    DRIVER(161,  "TZilvo",  "ZilvoP",    50046, 25),
    DRIVER(162,  "TZilvo",  "ZilvoV",    50047, 25),
    DRIVER(132,  "TAmbro",  "Ambro",     50048, 25),
    DRIVER(142,  "TFulko",  "Fulko",     50049, 25),
    DRIVER(159,  "THevik",  "Hevik",     50050, 27),
    DRIVER(160,  "THevik",  "Gavro",     50051, 27),
    DRIVER(128,  "TKelpa",  "Kelpa",     50052, 25),
    DRIVER(129,  "TKelpa",  "Osvat",     50053, 25),
    DRIVER(130,  "TKelpa",  "Ketru",     50054, 25),
    DRIVER(165,  "TIbnar",  "Ibnar",     50055, 25),
    DRIVER(90,   "TDolka",  "DolkaM",    0,     20),
    DRIVER(91,   "TEmvar",  "EmvarM",    0,     20),
    DRIVER(183,  "TJomek",  "JomekU",    55300, 30),
    DRIVER(187,  "TJomek",  "JomekH",    55300, 30),
    DRIVER(181,  "TJomek",  "Jomeko",    55300, 30),
    DRIVER(179,  "TJomek",  "JomekP",    55300, 30),
    DRIVER(190,  "TJomekB", "JomekB",    55300, 60),
    DRIVER(191,  "TBevra",  "Bevra",     56000, 100),
    DRIVER(192,  "TBevra",  "Cuvio",     56001, 100),
};
// clang-format on
#undef DRIVER

std::string DefaultDescription(const StandInRow& row)
{
    return row.descriptionId ? std::string(LoadStr(row.descriptionId)) : std::string();
}

} // namespace

std::span<const StandInRow> StandInRows() { return kRows; }

const StandInRow* FindStandInRow(int32_t kind)
{
    for (const StandInRow& r : kRows)
        if (r.kind == kind)
            return &r;
    return nullptr;
}

TZmienna* NewStandIn(int32_t kind, const char* name, const char* description)
{
    const StandInRow* row = FindStandInRow(kind);
    if (!row)
        return nullptr;
    std::string desc = description ? std::string(description) : DefaultDescription(*row);
    const char* n = name ? name : row->name;
    if (row->base == StandInBase::Dictionary)
        return new TStandInDictionary(*row, n, desc.c_str());
    return new TStandIn(*row, n, desc.c_str());
}

const StandInRow* StandInRowOf(const TZmienna& obj)
{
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
    if (row.base == StandInBase::TwoBlocks && row.writeDefaultKindPart) {
        platform::ByteWriter w;
        row.writeDefaultKindPart(w);
        kindPart_ = w.data();
    }
}

TStandIn::TStandIn(const TStandIn& o) : TZmienna(o), row_(o.row_), kindPart_(o.kindPart_) {}

void TStandIn::SaveToStream(platform::ByteWriter& out)
{
    TZmienna::SaveToStream(out);
    out.bytes(kindPart_.data(), kindPart_.size());
}

bool TStandIn::LoadFromStream(platform::ByteReader& in)
{
    if (!TZmienna::LoadFromStream(in))
        return false;
    if (row_->base != StandInBase::TwoBlocks)
        return true;
    // Both blocks are kept whole, lengths included, so the record is written back as read.
    std::span<const uint8_t> fixed;
    std::span<const uint8_t> texts;
    if (!record::ReadBlock(in, record::kMaxFixedBlock, fixed))
        return false;
    if (!record::ReadBlock(in, record::kMaxTextBlock, texts))
        return false;
    platform::ByteWriter w;
    w.u16(static_cast<uint16_t>(fixed.size()));
    w.bytes(fixed.data(), fixed.size());
    w.u16(static_cast<uint16_t>(texts.size()));
    w.bytes(texts.data(), texts.size());
    kindPart_ = std::move(w.data());
    return true;
}

TZmienna* TStandIn::Clone() const { return new TStandIn(*this); }

TStandInDictionary::TStandInDictionary(const StandInRow& row, const char* name,
                                       const char* description)
    : TSlownik(name, description, row.kind), row_(&row)
{
    childKind = row.childKind;
    port = row.port;
    address = row.address;
    blockLimit = row.blockLimit;
    SetPeriod(row.periodSeconds);
    if (row.configText)
        configText_ = row.configText;
}

TStandInDictionary::TStandInDictionary(const TStandInDictionary& o) : TSlownik(o), row_(o.row_) {}

int TStandInDictionary::Update(double) { return 0; }

TZmienna* TStandInDictionary::Clone() const { return new TStandInDictionary(*this); }

} // namespace kalvero
