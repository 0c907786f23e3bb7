/*
 * Downloads the timed records of a Wendo or Xandro concentrator into the device's archive tables
 * and serves its parameter tree. Update drives a state machine one step per visit. Start checks
 * the slave id and sends the opening commands. Reading fetches reply blocks until the retries run
 * out, and Finished hands control back to the schedule. Records that share a device time are
 * gathered in the child channels, and WriteGroup writes them as one group and keeps last_ up to
 * date. mutex_ guards last_, tableError_ and clock_, which both the polling thread and the GUI
 * thread touch.
 */
#include "kalvero/devices/Wendo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kalvero/comm/Port.h"
#include "kalvero/devices/DeviceArchive.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/ansi/Cp1250.h"
#include "platform/cnum/CNumber.h"

namespace kalvero {

namespace {

// Device registers.
constexpr int kCommandBlock = 4200;
constexpr int kReplyBlock = 4204;
// A reply block holds a status word, a record count and 50 registers of records.
constexpr int kReplyRegisters = 52;
constexpr int kClock = 4510;
constexpr int kClear = 9001;
// One record is a 1-register id, a 2-register time in seconds and a 2-register value.
constexpr int kRecordRegisters = 5;
// Fourth word of every write made by SendCommand.
constexpr int kCommandTail = 50;

// Only these two slave ids pass the check in StartDownload.
constexpr int kIdWendo = 117;
constexpr int kIdXandro = 171;

// Data type "long" of the channel list ("float\rlong"): a 32-bit count.
constexpr int32_t kTypeLong = 2;
// A value of this magnitude or more leaves its channel not valid, so WriteGroup leaves it out.
constexpr double kValidBound = 1e20;

// The parameter tree: two groups, the items by key.
struct Row {
    // index is the parameter key, group * 100 + item, where item 0 is the group header; unit
    // doubles as the list that ReadParam hands out.
    int index;
    const char* name;
    const char* unit;
};
const Row kGroups[] = {{0, "Parametry konfiguracyjne", nullptr}, {100, "Ostatni odczytany rekord", nullptr}};
const Row kItems[] = {
    {1, "Data i czas w Bramo", "rrrr/mm/dd hh:mm:ss"},
    {2, "Kasowanie archiwum", "Kasuj"},
    {101, "Numer", nullptr},
    {102, "Data i Czas", nullptr},
    {103, "Identyfikator", nullptr},
    {104, "Wartość", nullptr},
};
// Item counts per group, which ParamName uses as bounds: keys 1-2 in group 0 and 101-104 in group
// 1.
constexpr int kItemsOfGroup[] = {2, 4};

// Linear search by key; gives nullptr for a group header or an unknown key.
const Row* ItemAt(int index)
{
    for (const Row& r : kItems)
        if (r.index == index)
            return &r;
    return nullptr;
}

} // namespace

// Base-class defaults for a new device; of these, this file uses only address, because the
// download and the parameters reach fixed registers of their own.
TWendo::TWendo(const char* name, const char* description, int32_t kindCode) : TDevice(name, description, kindCode)
{
    firstRegister = 7500;
    blockRegisters = 34;
    address = 1;
    childKind = 1;
    blockLimit = 1;
    period = 0;
    periodDt = 60.0;
}

// std::mutex cannot be copied, so the copy is written out; it keeps the cached clock, and every
// other member starts from its default.
TWendo::TWendo(const TWendo& other) : TDevice(other), clock_(other.clock_) {}

TZmienna* TWendo::Clone() const { return new TWendo(*this); }

// Names are read by position from 1, so kind 1 is float and kind 2 (kTypeLong) is long.
void TWendo::DataTypeNames(std::string& text) { text.assign("float\rlong"); }

// Returns a copy taken under the lock, so the GUI never reads a half-updated row.
TWendo::LastWritten TWendo::Last() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return last_;
}

std::string TWendo::TableError() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return tableError_;
}

// ---- Download ----------------------------------------------------------------------------------

int TWendo::Update(double now)
{
    // The Test setting has no simulation here: the download runs as it is.
    if (!PollStepDue(TPollPolicy{.honoursTestMode = false}))
        return 0;
    // The state before the step decides what follows. A step from Idle does nothing and arms Start
    // for the next visit. A step from Finished, which Step turns into Idle, schedules the next
    // cycle.
    const int outcome = state_;
    TPort* port = DevicePort();
    {
        // The port stays locked for the blocking transactions of this one step only; a null port
        // still steps and fails there.
        auto lock = LockPort(port);
        Step(port, now);
    }
    if (outcome == Idle)
        state_ = Start;
    else if (outcome == Finished)
        ScheduleNextCycle();
    // The device gives up its list's turn after every step.
    return 0;
}

void TWendo::Step(TPort* port, double now)
{
    switch (state_) {
    case Start: StartDownload(port, now); break;
    case Reading: ReadBlock(port); break;
    case Finished: state_ = Idle; break;
    default: break;
    }
}

void TWendo::LinkFailed() { MarkNoLink(); }

// Writes four registers at kCommandBlock: the command, the high 16 bits of value, the low 16 bits
// and kCommandTail. For example, value 0x00012345 goes out as 1 and 0x2345. Returns true only when
// the device acknowledges the multiple write.
bool TWendo::SendCommand(TPort* port, int command, uint32_t value)
{
    if (!port)
        return false;
    const int r = SendValues({TWireValue{'i', command}, TWireValue{'i', int64_t(value >> 16)},
                              TWireValue{'i', int64_t(value & 0xFFFF)}, TWireValue{'i', kCommandTail}},
                             [&](TPort& p) { return p.WriteRegisters(int(address), kCommandBlock, 4); });
    return r == psWriteMultiple;
}

void TWendo::StartDownload(TPort* port, double now)
{
    int id = 0;
    // Without a port the check fails with psNotFit.
    const int r = port ? port->ReportSlaveId(int(address), id) : psNotFit;
    // A wrong id or no answer ends the cycle at once.
    if (r != psSlaveId || (id != kIdWendo && id != kIdXandro)) {
        LinkFailed();
        state_ = Finished;
        return;
    }
    archive::TimeMs lastTime;
    {
        std::lock_guard<std::mutex> g(mutex_);
        lastTime = last_.time;
    }
    // When no last row is held in memory, it is looked up in the device's archive folder and taken
    // into last_.
    if (lastTime <= 0) {
        if (auto folder = DeviceArchiveFolder(Name())) {
            const TLastRow row = FindLastRow(*folder, archive::daysToMs(now));
            std::lock_guard<std::mutex> g(mutex_);
            last_ = LastWritten{row.time, row.id, row.result, row.count};
            lastTime = row.time;
        }
    }
    // Command 2 goes out only when no row is known even after the search; command 5 goes out at
    // every start.
    if (lastTime == 0)
        SendCommand(port, 2, 0);
    SendCommand(port, 5, 0);
    ClearChannels();
    MarkCommunicating();
    recordTime_ = groupTime_ = 0;
    groupCount_ = 0;
    // Three empty or failed reads are allowed before the download ends.
    retries_ = 3;
    state_ = Reading;
}

void TWendo::ReadBlock(TPort* port)
{
    int result = 0;
    int n = 0;
    // The whole reply block comes in one read, and Unpack then takes its fields in order. result
    // -1 marks a link or unpack failure; -2 marks a status other than 1 or 3.
    if (!port || port->ReadRegisters(int(address), kReplyBlock, kReplyRegisters) != psRegisters) {
        result = -1;
    } else {
        uint16_t status = 0, count = 0;
        if (port->Unpack('i', status, 1) != 0)
            result = -1;
        else if (status != 1 && status != 3)
            result = -2;
        else if (port->Unpack('i', count, 1) != 0)
            result = -1;
        else
            n = count;
    }
    if (result == -1)
        LinkFailed();
    else
        MarkCommunicating();

    bool tableFailed = false;
    if (result == 0 && n > 0) {
        // The count is the device's word: no more records than the reply block holds, and none
        // past the first that does not unpack.
        const int records = std::min(n, kReplyRegisters - 2) / kRecordRegisters;
        for (int i = 0; i < records && !tableFailed; ++i) {
            uint16_t id = 0;
            uint32_t seconds = 0;
            if (port->Unpack('i', id, 1) != 0 || port->Unpack('l', seconds, 1) != 0)
                break;
            // A record whose id has no channel still counts in the group; its value is read as a
            // float only to step past it.
            TZmienna* channel = ChildWithRegister(id);
            double value = NoValue;
            if (channel && channel->kind == kTypeLong) {
                uint32_t whole = 0;
                if (port->Unpack('l', whole, 1) != 0)
                    break;
                value = double(whole);
            } else {
                float f = 0.0f;
                if (port->Unpack('f', f, 1) != 0)
                    break;
                value = f;
            }
            const int64_t t = seconds;
            // A new device time closes the group before it, which is written, cleared and
            // replaced. groupTime_ is 0 when each block begins, so the first record opens a group
            // without any write.
            if (t != groupTime_) {
                if (groupTime_ != 0 && !WriteGroup(groupTime_)) {
                    tableFailed = true;
                    break;
                }
                ClearChannels();
                MarkCommunicating();
                groupTime_ = t;
                groupCount_ = 0;
            }
            ++groupCount_;
            recordTime_ = t;
            if (channel) {
                channel->Update(value);
                channel->SetFlags(zfValid, std::fabs(value) < kValidBound ? 1 : 0);
            }
        }
    }
    // A block with records leaves retries_ as it is, so reading goes on while the device has
    // records. A bad status ends the download, and an empty or failed block costs one try.
    if (result == -2)
        retries_ = 0;
    else if (result == -1 || n == 0)
        --retries_;

    // The group still open is written at the end of each block, so a group never spans two blocks;
    // records of the same time in the next block form a new group at that time.
    if (groupCount_ != 0 && !tableFailed)
        tableFailed = !WriteGroup(recordTime_);
    if (groupCount_ != 0 || tableFailed) {
        ClearChannels();
        groupTime_ = 0;
        groupCount_ = 0;
    }
    if (tableFailed) {
        // The rows not written stay unknown to the tables; the next download starts from the
        // last row that was.
        MarkNoLink();
        retries_ = 0;
    }
    if (retries_ <= 0)
        state_ = Finished;
}

// Resets every child to no value, not valid, not changed and time 0, so a group holds only the
// channels its own records set.
void TWendo::ClearChannels()
{
    for (TZmienna* c = firstChild_; c; c = c->Next()) {
        c->Update(NoValue);
        c->SetFlags(zfValid | zfChanged, 0);
        c->SetTimeStamp(0.0);
    }
}

bool TWendo::WriteGroup(int64_t seconds)
{
    // No children or a negative time means nothing to write, which counts as success.
    if (!firstChild_ || seconds < 0)
        return true;
    const archive::TimeMs rowTime = DeviceSecondsToTime(seconds);
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Rows already in the tables are skipped; the same time again meets the unique key.
        if (last_.time > 0 && rowTime < last_.time)
            return true;
    }
    std::vector<TArchiveRow> rows;
    for (TZmienna* c = firstChild_; c; c = c->Next()) {
        if (!c->TestFlags(zfValid))
            continue;
        // Clearing the flag keeps a channel from being written twice before the next
        // ClearChannels.
        c->SetFlags(zfValid, 0);
        auto* num = dynamic_cast<TZmiennaNum*>(c);
        rows.push_back(TArchiveRow{c->id, num ? num->Value() : c->GetValue(nullptr)});
    }
    if (rows.empty())
        return true;
    const auto folder = DeviceArchiveFolder(Name());
    TAppendResult r;
    if (folder) {
        r = AppendRows(*folder, rowTime, rows);
    } else {
        r.failed = true;
        r.error = "no folder for the device name";
    }
    std::lock_guard<std::mutex> g(mutex_);
    // last_ follows each row the table layer reports as written: count grows by one per row, and
    // time, id and value come from the last row. After a partial failure the rows that were
    // written still count.
    for (const TArchiveRow& w : r.written) {
        ++last_.count;
        last_.time = rowTime;
        last_.id = w.id;
        last_.value = w.result;
    }
    // Replaced on every append, good or failed.
    tableError_ = r.error;
    return !r.failed;
}

// ---- Parameters --------------------------------------------------------------------------------

int TWendo::ParamName(int index, std::string& text)
{
    // Returns 1 for a group header, 2 for an item, and 0 with empty text outside the tree. For
    // example, 102 is group 1, item 2, "Data i Czas"; 3 and 105 exceed their groups' counts, and
    // 200 or more has no group.
    text.clear();
    if (index < 0)
        return 0;
    const int group = index / 100, n = index % 100;
    if (group >= 2 || n > kItemsOfGroup[group])
        return 0;
    if (n == 0) {
        text = platform::utf8ToCp1250(kGroups[group].name);
        return 1;
    }
    text = platform::utf8ToCp1250(ItemAt(index)->name);
    return 2;
}

void TWendo::ReadParam(int index, std::string& text, std::string* list)
{
    text.clear();
    if (list)
        list->clear();
    // A negative index also asks for the list; ParamNumber maps the index to the key used below.
    const bool listRequest = index < 0;
    index = ParamNumber(index);
    // Key 0 refreshes clock_ from the device and leaves text empty. Three registers at kClock give
    // 6 bytes, and they are kept only when all of them unpack.
    if (index == 0) {
        TPort* port = DevicePort();
        if (!port)
            return;
        auto lock = LockPort(port);
        if (port->ReadRegisters(int(address), kClock, 3) == psRegisters) {
            std::array<uint8_t, 6> bytes{};
            bool ok = true;
            for (uint8_t& b : bytes)
                ok = ok && port->Unpack('c', b, 1) == 0;
            if (ok) {
                std::lock_guard<std::mutex> g(mutex_);
                clock_ = bytes;
            }
        }
        return;
    }
    const Row* row = ItemAt(index);
    if (!row)
        return;
    // The list is the item's unit field: the input format of the clock, or the one word the clear
    // item takes.
    if (listRequest && list && row->unit)
        list->assign(row->unit);
    std::lock_guard<std::mutex> g(mutex_);
    switch (index) {
    case 1:
        // Shows the cached clock, which only key 0 refreshes; the year byte is counted from 2000.
        text = platform::cformat("%04d/%02d/%02d %02d:%02d:%02d", clock_[0] + 2000, clock_[1], clock_[2], clock_[3],
                                 clock_[4], clock_[5]);
        break;
    case 2: text = "Delete"; break;
    case 101: text = platform::cformat("%lld", (long long)last_.count); break;
    case 102:
        if (last_.time == 0) {
            text = "-----";
        } else {
            const archive::CivilTime c = archive::civilOf(last_.time);
            text = platform::cformat("%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                                     c.second);
        }
        break;
    case 103: text = platform::cformat("%d", last_.id); break;
    case 104: text = platform::cformat("%0.6g", last_.value); break;
    default: break;
    }
}

int TWendo::WriteParam(int index, const char* text, std::string& message)
{
    // The channels take no value writes: the device has nothing to write them to.
    if (index < 0)
        return UnavailableWrite(Name(), message);
    // Keys of group 2 and up fail. Keys inside the tree that the switch does not list, such as
    // headers, stay wsImpossible.
    if (index / 100 >= 2)
        return wsFailed;
    const std::string given = text ? text : "";
    int status = wsImpossible;
    switch (index) {
    case 1: {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        // All six numbers must parse, or the result is wsLimits; their ranges are not checked
        // here.
        if (std::sscanf(given.c_str(), "%d/%d/%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) {
            status = wsLimits;
            break;
        }
        // (y + 48) & 0xFF equals y - 2000 for years 2000 to 2255, the form ReadParam adds 2000
        // back to: 2024 gives 2072 & 0xFF = 24. The six bytes fill the three clock registers.
        const int bytes[6] = {(y + 48) & 0xFF, mo, d, h, mi, s};
        const int r = SendValues({TWireValue{'c', bytes[0]}, TWireValue{'c', bytes[1]}, TWireValue{'c', bytes[2]},
                                  TWireValue{'c', bytes[3]}, TWireValue{'c', bytes[4]}, TWireValue{'c', bytes[5]}},
                                 [&](TPort& p) { return p.WriteRegisters(int(address), kClock, 3); });
        status = r == psWriteMultiple ? wsWritten : wsImpossible;
        break;
    }
    case 2: {
        // Only the exact word "Delete", the text ReadParam shows, clears the archive; the device
        // then gets 1 and 1 in the two registers at kClear.
        if (given != "Delete") {
            status = wsLimits;
            break;
        }
        const int r = SendValues({TWireValue{'i', 1}, TWireValue{'i', 1}},
                                 [&](TPort& p) { return p.WriteRegisters(int(address), kClear, 2); });
        status = r == psWriteMultiple ? wsWritten : wsImpossible;
        break;
    }
    case 101:
    case 102:
    case 103:
    case 104: status = wsReadOnly; break;
    default: break;
    }
    // FinishWrite turns the status into the returned code and the message.
    return FinishWrite(status, message);
}

} // namespace kalvero
