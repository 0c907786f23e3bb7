/*
 * Simulates serial slave devices for port tests. SimLine implements the serial system calls, maps
 * each opened device path to a file descriptor and hands every written frame to Answer. Answer
 * unframes the frame, lets the attached SimSlave build a reply and queues the framed reply on that
 * descriptor's timed queue. Replies become readable only once the ManualClock reaches their
 * delivery time, so reads, pending counts and the waiter all follow the same clock. SimRig builds
 * the global ports on this line when constructed and removes them when destroyed; Step and Cycle
 * drive one device's Update, moving the clock 10 ms per call.
 */
#include "tests/devices/SimSlave.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "kalvero/comm/Ports.h"
#include "kalvero/comm/TamsorbusFrame.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/model/Zmienna.h"
#include "platform/datetime/DateTime.h"
#include "tests/comm/FakeLine.h"

namespace devtest {

using namespace kalvero;

namespace {

constexpr int kFirstFd = 100;

// Reads a big-endian 16-bit value from two bytes: {0xFF, 0xF9} at i gives 0xFFF9. The caller must
// keep i + 1 in range.
int Word(const Bytes& b, size_t i) { return int(b[i] << 8 | b[i + 1]); }

// Appends the low 16 bits of v, high byte first. The casts drop any higher bits, so 0x12345678
// appends 0x56, 0x78.
void PutWord(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

} // namespace

// ---- Slave --------------------------------------------------------------------------------

void SimSlave::SetFloat(int reg, float v)
{
    // Copies the float's bit pattern without conversion; the high half goes to reg and the low
    // half to reg + 1.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    holding[reg] = uint16_t(bits >> 16);
    holding[reg + 1] = uint16_t(bits);
}

void SimSlave::SetLong(int reg, int32_t v)
{
    // Stores through unsigned, so -2 gives 0xFFFF at reg and 0xFFFE at reg + 1.
    holding[reg] = uint16_t(uint32_t(v) >> 16);
    holding[reg + 1] = uint16_t(uint32_t(v));
}

uint16_t SimSlave::Holding(int reg) const
{
    // Uses find rather than operator[], so reading a missing register returns 0 without adding it
    // to the map.
    auto it = holding.find(reg);
    return it == holding.end() ? 0 : it->second;
}

bool SimSlave::AnswerModbus(const Bytes& pdu, Bytes& reply, Fault& fault)
{
    if (pdu.size() < 2)
        return false;
    const uint8_t to = pdu[0];
    // Address 0 is a broadcast. It is parsed, logged and applied like any request but gets no
    // answer, because of the return at the end.
    if (to != address && to != 0)
        return false; // another device's request
    Request r;
    r.address = to;
    r.function = pdu[1];
    const uint8_t fn = pdu[1];
    // Requests shorter than six bytes keep reg and count at 0, so a short read answers no
    // registers.
    if (pdu.size() >= 6) {
        r.reg = Word(pdu, 2);
        if (fn == 6) // two bytes, or four where a device takes a float in one request
            r.data.assign(pdu.begin() + 4, pdu.end());
        else
            r.count = Word(pdu, 4);
        // Function 16 carries a byte count at offset 6, so its value bytes start at 7. The byte
        // count itself is never checked against the data.
        if (fn == 16 && pdu.size() >= 7)
            r.data.assign(pdu.begin() + 7, pdu.end());
    }
    // The request is logged before its fault is drawn, so silent and failing requests also appear
    // in the log.
    log.push_back(r);
    fault = NextFault();
    // The callback runs before the reply is built, so register changes it makes show in this very
    // answer.
    if (onRequest)
        onRequest(*this, r);

    reply = Bytes{to, fn};
    switch (fn) {
    case 3:
    case 4: {
        // The first register alone decides the width. If it is in `wide`, every register of the
        // read answers four bytes, missing ones as zero: function 3 at a wide register with count
        // 2 gives byte count 8 and four words.
        const bool isWide = fn == 3 && wide.count(r.reg);
        reply.push_back(uint8_t((isWide ? 4 : 2) * r.count));
        for (int i = 0; i < r.count; ++i) {
            const int reg = r.reg + i;
            if (isWide) {
                auto it = wide.find(reg);
                const uint32_t v = it == wide.end() ? 0 : it->second;
                PutWord(reply, v >> 16);
                PutWord(reply, v);
            } else {
                const auto& map = fn == 3 ? holding : input;
                auto it = map.find(reg);
                PutWord(reply, it == map.end() ? 0 : it->second);
            }
        }
        break;
    }
    case 6:
        if (pdu.size() < 6)
            return false;
        if (masked.count(r.reg)) {
            const uint16_t mask = pdu[4], bits = pdu[5];
            // Only the masked bits change: holding 0x00F0 with mask 0x0F and bits 0x05 becomes
            // 0x00F5.
            holding[r.reg] = uint16_t((Holding(r.reg) & ~mask) | (bits & mask));
        } else if (wide.count(r.reg) && pdu.size() >= 8)
            wide[r.reg] = uint32_t(Word(pdu, 4)) << 16 | uint32_t(Word(pdu, 6));
        else
            holding[r.reg] = uint16_t(Word(pdu, 4));
        // The write is echoed as its first six bytes (address, function, register, value), even
        // when a wide write sent more.
        reply.assign(pdu.begin(), pdu.begin() + 6);
        break;
    case 16: {
        if (pdu.size() < 7)
            return false;
        const bool isWide = wide.count(r.reg) != 0;
        const size_t step = isWide ? 4 : 2;
        // Stores only whole steps, as many as the data holds. The count field is not consulted,
        // and a trailing partial step is ignored.
        for (size_t i = 0; i + step <= r.data.size(); i += step) {
            const int reg = r.reg + int(i / step);
            if (isWide)
                wide[reg] = uint32_t(Word(r.data, i)) << 16 | uint32_t(Word(r.data, i + 2));
            else
                holding[reg] = uint16_t(Word(r.data, i));
        }
        reply.assign(pdu.begin(), pdu.begin() + 6);
        break;
    }
    case 17: reply = Bytes{to, 17, 2, slaveId, 0xFF}; break;
    // Any other function gets a Modbus exception with code 1, illegal function.
    default: reply = Bytes{to, uint8_t(fn | 0x80), 1}; break;
    }
    // This runs after the switch, so a write faulted with Exception has still changed the
    // registers.
    if (fault == Fault::Exception)
        reply = Bytes{to, uint8_t(fn | 0x80), exceptionCode};
    // Appends a zero byte and raises the byte count to match. The frame stays consistent but
    // carries one byte more than its registers.
    if (fault == Fault::WrongByteCount && (fn == 3 || fn == 4)) {
        reply.push_back(0);
        ++reply[2];
    }
    return to != 0; // nobody answers a broadcast
}

Fault SimSlave::NextFault()
{
    // Queued faults apply one per request; they never change the standing fault.
    if (faults.empty())
        return fault;
    const Fault f = faults.front();
    faults.pop_front();
    return f;
}

// ---- Line ---------------------------------------------------------------------------------

SimSlave& SimLine::Attach(const std::string& path, int protocol)
{
    // Device and slave live on the heap, so the returned reference stays valid as devices_ grows.
    // Devices are never removed.
    auto d = std::make_unique<Device>();
    d->path = path;
    d->protocol = protocol;
    d->slave = std::make_unique<SimSlave>();
    devices_.push_back(std::move(d));
    return *devices_.back()->slave;
}

SimLine::Device* SimLine::ByFd(int fd)
{
    // Descriptors start at kFirstFd in attach order; fd 99, or one past the last device, gives
    // null.
    const int i = fd - kFirstFd;
    return i >= 0 && i < int(devices_.size()) ? devices_[size_t(i)].get() : nullptr;
}

const SimLine::Device* SimLine::ByFd(int fd) const
{
    const int i = fd - kFirstFd;
    return i >= 0 && i < int(devices_.size()) ? devices_[size_t(i)].get() : nullptr;
}

int64_t SimLine::NextDue(int fd) const
{
    const Device* d = ByFd(fd);
    // An unknown fd reports the largest time, so no wait ever stops for it.
    return d ? d->queue.NextDue() : std::numeric_limits<int64_t>::max();
}

int SimLine::open(const std::string& path)
{
    for (size_t i = 0; i < devices_.size(); ++i) {
        // Each attached device can be open only once. A second open of the same path takes the
        // next unopened device with that path, or fails with -ENOENT.
        if (devices_[i]->path == path && !devices_[i]->open) {
            devices_[i]->open = true;
            return kFirstFd + int(i);
        }
    }
    return -ENOENT;
}

void SimLine::close(int fd)
{
    if (Device* d = ByFd(fd)) {
        d->open = false;
        // Drops answers still queued, so a reopened device does not read replies from before it
        // was closed.
        d->queue.Clear();
    }
}

int SimLine::getAttr(int, termios& t)
{
    // Reports zeroed attributes. setAttr, modemControl, drain and clearBreak all succeed without
    // effect.
    t = termios{};
    return 0;
}

int SimLine::setAttr(int, const termios&) { return 0; }
int SimLine::modemControl(int, int, bool) { return 0; }
int SimLine::drain(int) { return 0; }
int SimLine::clearBreak(int) { return 0; }

int SimLine::flush(int fd)
{
    // Clears undelivered answers as well as due ones.
    if (Device* d = ByFd(fd))
        d->queue.Clear();
    return 0;
}

int SimLine::pending(int fd)
{
    const Device* d = ByFd(fd);
    if (!d)
        return -EBADF;
    // Counts only bytes whose delivery time has passed on the manual clock.
    return int(d->queue.Readable(clock_.monotonicMs()));
}

long SimLine::read(int fd, void* buf, size_t n)
{
    Device* d = ByFd(fd);
    if (!d)
        return -EBADF;
    return long(d->queue.Read(clock_.monotonicMs(), static_cast<uint8_t*>(buf), n));
}

long SimLine::write(int fd, const void* buf, size_t n, int)
{
    Device* d = ByFd(fd);
    if (!d)
        return -EBADF;
    auto* p = static_cast<const uint8_t*>(buf);
    // Each write is taken as one whole frame and answered at once. The answer is only queued, and
    // the write always reports all n bytes sent.
    Answer(*d, Bytes(p, p + n));
    return long(n);
}

void SimLine::Answer(Device& d, const Bytes& frame)
{
    SimSlave& s = *d.slave;
    const TFraming framing = ProtocolTable[size_t(ValidProtocol(d.protocol))].framing;

    // Starts from the standing fault. The Modbus path replaces it through AnswerModbus and the
    // Tamsorbus path through takeFault; both take the first queued fault when one is left.
    Fault fault = s.fault;
    auto takeFault = [&] {
        if (!s.faults.empty()) {
            fault = s.faults.front();
            s.faults.pop_front();
        }
    };

    Bytes reply; // Modbus PDU or Tamsorbus payload
    uint16_t replyAddress = s.address;
    if (framing == TFraming::Tamsorbus) {
        uint16_t address = 0;
        Bytes payload;
        // Tamsorbus has no broadcast, so only the slave's own address is answered. A payload needs
        // at least a function byte and a two-byte register.
        if (!commtest::DecodeTamsorbus(frame, address, payload) || payload.size() < 3 || address != s.address)
            return;
        Request r;
        r.address = uint8_t(address);
        r.function = payload[0];
        r.reg = Word(payload, 1);
        r.data.assign(payload.begin() + 3, payload.end());
        s.log.push_back(r);
        takeFault();
        // A read answers the ok code followed by the stored bytes, or the ok code alone for a
        // register with none. Every other function answers only tamsorbusWriteCode.
        if (r.function == TamsorbusFnRead) {
            reply.push_back(uint8_t(TamsorbusOk));
            auto it = s.tamsorbus.find(r.reg);
            if (it != s.tamsorbus.end())
                reply.insert(reply.end(), it->second.begin(), it->second.end());
        } else {
            reply.push_back(uint8_t(s.tamsorbusWriteCode));
        }
        if (fault == Fault::Exception)
            reply = Bytes{s.exceptionCode};
        replyAddress = address;
    } else {
        Bytes pdu;
        if (!commtest::UnframeModbus(framing, frame, pdu) || !s.AnswerModbus(pdu, reply, fault))
            return;
    }

    // A silent request is logged but nothing is queued, so the port sees no answer.
    if (fault == Fault::Silent)
        return;
    if (fault == Fault::WrongAddress) {
        if (framing == TFraming::Tamsorbus)
            replyAddress = uint16_t(replyAddress + 1);
        else
            reply[0] = uint8_t(reply[0] + 1);
    }

    Bytes out;
    if (framing == TFraming::Tamsorbus) {
        // The buffer is first sized for the largest frame the payload can make, then cut to the
        // length the encoder reports.
        out.resize(TamsorbusMaxFrameSize(reply.size()));
        out.resize(EncodeTamsorbus(replyAddress, reply, out));
    } else {
        out = commtest::FrameModbus(framing, reply);
    }
    if (fault == Fault::BadCheck && out.size() >= 3)
        out[out.size() - (framing == TFraming::ModbusAscii ? 3 : 1)] ^= 0x01;
    // The answer becomes readable delayMs after the write, on the manual clock.
    d.queue.Deliver(clock_.monotonicMs() + s.delayMs, std::move(out));
}

// ---- Waiter and rig ---------------------------------------------------------------------

SimRig::SimRig() : clock(platform::EncodeDateTime(2024, 3, 1, 12, 0, 0, 0))
{
    clock.setMonotonicMs(10'000'000);
    // The environment routes the ports' clock, waits, serial calls and path names to this rig's
    // members. All of these are constructed before this body runs.
    const TPortEnvironment env = test_support::FakePortEnvironment(&clock, &waiter, &line, &names);
    ConstructPorts(env);
    SetPollClock(&clock);
}

SimRig::~SimRig()
{
    // The ports are taken down before the poll clock is cleared, the reverse of construction.
    DestroyPorts();
    SetPollClock(nullptr);
}

SimSlave& SimRig::AddSlave(int port, int protocol, int timeoutMs)
{
    // Port 0 becomes /dev/sim-com1. It is mapped to the port in names, so the port opens this
    // slave's device.
    const std::string path = "/dev/sim-com" + std::to_string(port + 1);
    names.Set(port, path);
    SimSlave& s = line.Attach(path, protocol);
    TPortSettings settings = TPortSettings::Defaults(port);
    settings.protocol = protocol;
    settings.timeout = timeoutMs;
    Ports[port].StoreSettings(settings);
    return s;
}

int SimRig::Step(TZmienna& obj)
{
    // Each step moves the clock 10 ms before Update, so answers due within that time become
    // readable.
    clock.advanceMs(10);
    return obj.Update(clock.now());
}

std::vector<int> SimRig::Cycle(TZmienna& obj, int limit)
{
    std::vector<int> results;
    for (int i = 0; i < limit; ++i) {
        results.push_back(Step(obj));
        // The first result other than psPending ends the cycle and is kept, giving for example
        // {25, 25, 25, 0}. If limit steps pass first, every result is pending.
        if (results.back() != psPending)
            break;
    }
    return results;
}

} // namespace devtest
