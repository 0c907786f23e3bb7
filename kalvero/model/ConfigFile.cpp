/*
 * Turns the object tree and the port records into configuration bytes and back, and saves and
 * restores the values of the values list's writable children. EncodeConfig writes the chosen
 * version's header, then each top-level object's own record in chain order. DecodeConfig reads the
 * header into local copies and takes them over only once the header is whole. It then clones a
 * prototype for each kind code, lets the clone read its record and inserts it. Values records are
 * matched to variables by id. The file functions and TSystem members only add reading and atomic
 * writing around the byte functions.
 */
#include "kalvero/model/ConfigFile.h"

#include <algorithm>

#include "kalvero/model/FixedLists.h"
#include "kalvero/model/Prototypes.h"
#include "kalvero/model/System.h"
#include "platform/binio/ByteStream.h"
#include "platform/fileio/AtomicFile.h"

namespace kalvero {

namespace {

constexpr uint16_t kVersionCounters = 769;

bool IsLegacyPortVersion(uint16_t v) { return v == 770 || v == 771; }
bool IsFullPortVersion(uint16_t v) { return v == 772 || v == 773; }

// Records a port block of n bytes holds, as the reader takes them.
size_t PortRecordsIn(uint32_t n, size_t recordSize)
{
    // Whole records only, capped: n 5850 with 58-byte records gives 5850 / 58 = 100 records, and
    // the 50 leftover bytes are neither written nor skipped.
    return std::min<size_t>(n / recordSize, kStoredPortCount);
}

size_t CountTopLevel(TSystem& system)
{
    // Walks the same chain EncodeConfig writes, so the stored count equals the number of records
    // that follow.
    size_t n = 0;
    for (TZmienna* c = system.FirstChild(0); c; c = c->Next())
        ++n;
    return n;
}

TSlownik* ValuesList(TSystem& system) { return dynamic_cast<TSlownik*>(system.FindList(kKindValuesList)); }

} // namespace

void AddMissingFixedLists(TSystem& system)
{
    struct Fixed {
        int32_t kind;
        int32_t id;
        TSlownik* (*make)();
    };
    // Each list gets a fixed id when it is added; the view lists are built with form 0, so each
    // gets its default definition.
    static const Fixed kFixed[] = {
        {kKindAlarmList, 0, [] () -> TSlownik* { return new TAlarmy(); }},
        {kKindValuesList, 1, [] () -> TSlownik* { return new TValues(); }},
        {kKindArchiveList, 2, [] () -> TSlownik* { return new TArchiwum(); }},
        {kKindTableList, 3, [] () -> TSlownik* { return new TSTabela(0); }},
        {kKindTrendList, 4, [] () -> TSlownik* { return new TSTrend(0); }},
        {kKindBarList, 5, [] () -> TSlownik* { return new TSBars(0); }},
    };
    for (const Fixed& f : kFixed) {
        // A list the file already held is kept as read; only missing kinds are built.
        if (system.FindList(f.kind))
            continue;
        TSlownik* list = f.make();
        list->id = f.id;
        system.InsertAfter(list);
    }
}

std::vector<uint8_t> EncodeConfig(TSystem& system, const PortRecords& ports, const ConfigHeader* header)
{
    // Without a header the defaults give version 773 and block size 5800, the program's own form.
    const ConfigHeader form = header ? *header : ConfigHeader{};
    platform::ByteWriter w;
    w.data().reserve(kConfigHeaderSize + 4096);
    w.u16(form.version);
    // Version 769 stores the system counters in place of a port block.
    if (form.version == kVersionCounters) {
        for (int32_t c : system.counters)
            w.i32(c);
    } else if (IsLegacyPortVersion(form.version)) {
        w.u32(form.portBlockSize);
        // Writes exactly as many records as the reader of the same n will take, so the bytes read
        // back in step; n itself is written as given.
        size_t n = PortRecordsIn(form.portBlockSize, TPortSettings::LegacyRecordSize);
        for (size_t i = 0; i < n; ++i)
            ports[i].WriteLegacy(w);
    } else {
        w.u32(form.portBlockSize);
        size_t n = PortRecordsIn(form.portBlockSize, TPortSettings::RecordSize);
        for (size_t i = 0; i < n; ++i)
            ports[i].Write(w);
    }
    // The count is written for the format even though DecodeConfig only copies it into the header;
    // readers go by the end of the bytes.
    w.u32(static_cast<uint32_t>(CountTopLevel(system)));
    for (TZmienna* c = system.FirstChild(0); c; c = c->Next())
        c->SaveToStream(w);
    return std::move(w.data());
}

int DecodeConfig(TSystem& system, std::span<const uint8_t> bytes, PortRecords& ports, ConfigHeader* header)
{
    platform::ByteReader in(bytes);
    ConfigHeader form;
    // Fewer than two bytes give no tag and count as a bad version.
    if (!in.u16(form.version))
        return kConfigBadVersion;

    // The header is read into copies and taken over only when it is whole.
    PortRecords staged = ports;
    int32_t counters[4] = {};
    if (form.version == kVersionCounters) {
        for (int32_t& c : counters)
            if (!in.i32(c))
                return kConfigDamaged;
        form.portBlockSize = 0;
    } else if (IsLegacyPortVersion(form.version) || IsFullPortVersion(form.version)) {
        if (!in.u32(form.portBlockSize))
            return kConfigDamaged;
        const bool legacy = IsLegacyPortVersion(form.version);
        const size_t n = PortRecordsIn(form.portBlockSize,
                                       legacy ? TPortSettings::LegacyRecordSize : TPortSettings::RecordSize);
        for (size_t i = 0; i < n; ++i) {
            // Only slots 0 to n-1 of the staged copy are read; later slots keep the caller's
            // records.
            bool ok = legacy ? staged[i].ReadLegacy(in) : staged[i].Read(in);
            if (!ok)
                return kConfigDamaged;
        }
    } else {
        return kConfigBadVersion;
    }
    // A file that ends right after the port block holds no object; one that ends inside the
    // count is cut.
    if (!in.atEnd() && !in.u32(form.objectCount))
        return kConfigDamaged;

    // Only here, with the header whole, are the counters or the port records taken over. Version
    // 769 leaves the ports unchanged, and the other versions leave the counters unchanged.
    if (form.version == kVersionCounters)
        std::copy(std::begin(counters), std::end(counters), system.counters);
    else
        ports = staged;
    if (header)
        *header = form;

    TSlownik* registry = PrototypeRegistry();
    // All remaining bytes are top-level records, each starting with a u32 kind code.
    while (!in.atEnd()) {
        uint32_t code = 0;
        if (!in.u32(code))
            return kConfigDamaged;
        // Code 0 or a missing registry finds no prototype: kConfigUnknownKind, with the objects
        // already inserted left in the tree.
        TZmienna* proto = registry && code != 0 ? registry->FindByType(static_cast<int32_t>(code)) : nullptr;
        if (!proto)
            return kConfigUnknownKind;
        // The clone gives an object of the record's kind, whose fields LoadFromStream then
        // overwrites.
        TZmienna* obj = proto->Clone();
        // A record cut short or inconsistent would leave a half-read object behind: the file
        // is damaged, and the caller replaces the whole tree.
        if (!obj->LoadFromStream(in) || !in.ok()) {
            obj->SetNextLink(nullptr);
            delete obj;
            return kConfigDamaged;
        }
        system.InsertAfter(obj);
    }
    // Reached only when every record was read to the end; each failure return above skips it.
    AddMissingFixedLists(system);
    return kConfigOk;
}

std::optional<std::vector<uint8_t>> EncodeValues(TSystem& system)
{
    TSlownik* list = ValuesList(system);
    if (!list || !list->FirstChild())
        return std::nullopt;
    platform::ByteWriter w;
    w.u16(kValuesTag);
    // Values and flags are read one variable at a time while the polling thread may be
    // updating them; each is read whole.
    for (TZmienna* c = list->FirstChild(); c; c = c->Next()) {
        // Only writable children get a record, matching the children DecodeValues counts; each
        // record is 4 + 4 + 8 = 16 bytes.
        if (!c->TestFlags(zfWritable))
            continue;
        w.i32(c->id);
        w.i32(c->TestFlags(zfValid) ? 1 : 0);
        w.f64(c->GetValue(nullptr));
    }
    return std::move(w.data());
}

int DecodeValues(TSystem& system, std::span<const uint8_t> bytes, ValuesRestore* restore)
{
    TSlownik* list = ValuesList(system);
    if (!list)
        return kValuesNoList;
    // Starts as every writable child; each record read removes its id, so what is left at the end
    // is the notRestored count.
    std::vector<TZmienna*> unrestored;
    for (TZmienna* c = list->FirstChild(); c; c = c->Next())
        if (c->TestFlags(zfWritable))
            unrestored.push_back(c);
    const auto report = [&](int result) {
        if (restore) {
            constexpr size_t kRecordSize = 16;
            // Example: 2 + 3 × 16 + 5 = 55 bytes gives (55 − 2) % 16 = 5, so damaged. A file under
            // two bytes fails the tag first, and the short-circuit skips the subtraction.
            restore->damaged = result == kValuesBadTag || (bytes.size() - 2) % kRecordSize != 0;
            restore->notRestored = static_cast<int>(unrestored.size());
        }
        return result;
    };
    // Filled before reading, so it is set even when the tag check fails.
    if (restore)
        restore->writable = static_cast<int>(unrestored.size());
    platform::ByteReader in(bytes);
    uint16_t tag = 0;
    if (!in.u16(tag) || tag != kValuesTag)
        return report(kValuesBadTag);
    // Ends only when the bytes run out. A cut at or inside an id or valid field is the normal end,
    // and a cut inside the 8-byte value gives kValuesCutValue. Every whole record before the cut
    // is restored.
    for (;;) {
        int32_t id = 0;
        int32_t valid = 0;
        double value = 0.0;
        if (!in.i32(id) || !in.i32(valid))
            return report(kValuesEnd);
        if (!in.f64(value))
            return report(kValuesCutValue);
        // A record whose variable no longer exists is skipped.
        RestoreValueById(list, id, value, valid);
        // A second record with the same id restores again but changes no count.
        std::erase_if(unrestored, [id](const TZmienna* c) { return c->id == id; });
    }
}

int LoadConfigFile(TSystem& system, const std::string& path, PortRecords& ports, ConfigHeader* header,
                   platform::FileProblem* problem)
{
    const platform::FileContent file = platform::readFileOrProblem(path);
    if (problem)
        *problem = file.problem;
    if (file.problem != platform::FileProblem::None)
        return kConfigCannotOpen;
    return DecodeConfig(system, file.bytes, ports, header);
}

bool SaveConfigFile(TSystem& system, const std::string& path, const PortRecords& ports, std::string* error,
                    const ConfigHeader* header)
{
    std::vector<uint8_t> bytes = EncodeConfig(system, ports, header);
    return platform::writeFileAtomic(path, bytes, error);
}

// ---- TSystem members -------------------------------------------------------------------

bool TSystem::SaveConfig(const std::string& path, std::string* error)
{
    return SaveConfigFile(*this, path, StoredPortRecords(), error);
}

int TSystem::LoadConfig(const std::string& path, platform::FileProblem* problem)
{
    return LoadConfigFile(*this, path, StoredPortRecords(), nullptr, problem);
}

bool TSystem::SaveValues(const std::string& path, std::string* error)
{
    std::optional<std::vector<uint8_t>> bytes = EncodeValues(*this);
    // No list or an empty list leaves any existing file untouched and counts as success.
    if (!bytes)
        return true;
    return platform::writeFileAtomic(path, *bytes, error);
}

int TSystem::LoadValues(const std::string& path, platform::FileProblem* problem, ValuesRestore* restore)
{
    const platform::FileContent file = platform::readFileOrProblem(path);
    // Without a list the file is not used: nothing stood in the way.
    const bool noList = file.problem != platform::FileProblem::Missing && !ValuesList(*this);
    if (problem)
        *problem = noList ? platform::FileProblem::None : file.problem;
    if (noList)
        return kValuesNoList;
    if (file.problem != platform::FileProblem::None)
        return kValuesCannotOpen;
    return DecodeValues(*this, file.bytes, restore);
}

} // namespace kalvero
