/*
 * Stands in for a serial line and a Modbus slave in communication tests, driven by a shared fake
 * clock. FakeSerial records every open attempt, attribute change, modem-control change, drain and
 * written frame. Replies sit in a queue until their due time passes on the clock. FrameModbus and
 * UnframeModbus build and check RTU, TCP and ASCII frames, and ModbusAnswer forms the slave's
 * reply from the SlavePattern registers. FakePortRig sets up a port on one fake device. After
 * AnswerModbus, each valid frame the port writes gets a framed reply, and RunAsync and SendAsync
 * repeat a call, moving the clock 10 ms between calls.
 */
#include "tests/comm/FakeLine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kalvero/comm/ModbusAscii.h"
#include "kalvero/comm/ModbusRtu.h"
#include "kalvero/comm/ModbusTcp.h"
#include "tests/peers/SlavePattern.h"

namespace commtest {

using namespace kalvero;

void FakeSerial::Deliver(const Bytes& bytes, int64_t delayMs)
{
    // Queued bytes become readable delayMs after the current clock time.
    queue_.Deliver(clock_.monotonicMs() + delayMs, bytes);
}

int64_t FakeSerial::NextDue() const { return queue_.NextDue(); }

int FakeSerial::open(const std::string& path)
{
    // Every attempt is recorded with its time, even one that fails.
    openAttempts.push_back(path);
    openTimes.push_back(clock_.monotonicMs());
    // Fails with -ENOENT for an unknown path or while the device is already open, so only one
    // handle exists at a time.
    if (!devices_.count(path) || isOpen)
        return -ENOENT;
    isOpen = true;
    return Fd;
}

void FakeSerial::close(int) { isOpen = false; }

int FakeSerial::getAttr(int, termios& t)
{
    t = attr;
    return 0;
}

int FakeSerial::setAttr(int, const termios& t)
{
    attr = t;
    ++setAttrCalls;
    return 0;
}

int FakeSerial::modemControl(int, int bits, bool on)
{
    if (modemNotty)
        return -ENOTTY;
    // Storing the counts of writes and drains so far lets tests check where each modem change came
    // relative to written frames.
    modem.push_back({bits, on, writes.size(), drains});
    return 0;
}

int FakeSerial::pending(int)
{
    if (failPending)
        return -EIO;
    // Only bytes whose due time has passed count as pending.
    return int(queue_.Readable(clock_.monotonicMs()));
}

long FakeSerial::read(int, void* buf, size_t n)
{
    return long(queue_.Read(clock_.monotonicMs(), static_cast<uint8_t*>(buf), n));
}

long FakeSerial::write(int, const void* buf, size_t n, int)
{
    auto* p = static_cast<const uint8_t*>(buf);
    // The frame is recorded before onWrite runs, so any reply it queues is timed from the clock at
    // the moment of the write.
    writes.emplace_back(p, p + n);
    if (onWrite)
        onWrite(writes.back());
    return long(n);
}

int FakeSerial::drain(int)
{
    ++drains;
    return 0;
}

int FakeSerial::flush(int)
{
    // Flushing drops everything queued, including replies not yet due.
    queue_.Clear();
    return 0;
}

int FakeSerial::clearBreak(int) { return 0; }

Bytes FrameModbus(TFraming framing, const Bytes& pdu, uint16_t transactionId)
{
    // The buffer is sized from the ASCII frame size plus 16 bytes, then cut to the count the
    // chosen encoder returns.
    Bytes out(ModbusAsciiFrameSize(pdu.size()) + 16);
    size_t n = 0;
    switch (framing) {
    case TFraming::ModbusRtu: n = EncodeModbusRtu(pdu, out); break;
    case TFraming::ModbusTcp: n = EncodeModbusTcp(transactionId, pdu, out); break;
    default: n = EncodeModbusAscii(pdu, out); break;
    }
    out.resize(n);
    return out;
}

bool UnframeModbus(TFraming framing, const Bytes& frame, Bytes& pdu, uint16_t* transactionId)
{
    switch (framing) {
    case TFraming::ModbusRtu:
        // A frame is accepted only when the CRC over all of it, its own two check bytes included,
        // is zero. The PDU is the frame without those two bytes.
        if (frame.size() < 4 || ModbusCrc16(frame) != 0)
            return false;
        pdu.assign(frame.begin(), frame.end() - 2);
        return true;
    case TFraming::ModbusTcp: {
        // Bytes 2 and 3 must be zero, and bytes 4 and 5 must give the count of bytes after them. A
        // 12-byte frame carries 6. The PDU kept starts at byte 6.
        if (frame.size() < 8 || frame[2] != 0 || frame[3] != 0 || size_t(frame[4] << 8 | frame[5]) != frame.size() - 6)
            return false;
        if (transactionId)
            *transactionId = uint16_t(frame[0] << 8 | frame[1]);
        pdu.assign(frame.begin() + 6, frame.end());
        return true;
    }
    default: {
        if (frame.size() < 7 || frame.front() != ':' || frame[frame.size() - 2] != '\r' || frame.back() != '\n')
            return false;
        Bytes b;
        // Hex pairs run from after the colon to before CR LF. For a 9-byte frame, i takes 1, 3 and
        // 5, giving three bytes.
        for (size_t i = 1; i + 3 < frame.size(); i += 2) {
            auto hex = [](uint8_t c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
            b.push_back(uint8_t(hex(frame[i]) << 4 | hex(frame[i + 1])));
        }
        // The LRC over the decoded bytes, including the trailing check byte, must come to zero.
        // That check byte is then dropped.
        if (ModbusLrc(b) != 0)
            return false;
        pdu.assign(b.begin(), b.end() - 1);
        return true;
    }
    }
}

// Every character needs odd parity, and bits 4 to 6 give its class. The first character has class
// 0 and carries one nibble. Each middle character has class 4 or more: it adds class minus 4 zero
// nibbles, then its low nibble, so class 6 adds two zeros. The second-to-last and last characters
// have classes 2 and 3, and their low nibbles must equal the XOR of all earlier characters. Nibble
// pairs form bytes, and a first byte with its top bit set starts a 15-bit address across two
// bytes.
bool DecodeTamsorbus(const Bytes& frame, uint16_t& address, Bytes& payload)
{
    if (frame.size() < 4)
        return false;
    uint8_t x = 0;
    std::vector<uint8_t> nibbles;
    for (size_t i = 0; i < frame.size(); ++i) {
        uint8_t c = frame[i];
        int ones = __builtin_popcount(c);
        if ((ones & 1) == 0)
            return false; // every character has odd parity
        int cls = (c >> 4) & 7;
        bool check = i + 2 >= frame.size();
        if (check) {
            if (cls != (i + 2 == frame.size() ? 2 : 3))
                return false;
            continue;
        }
        x ^= c;
        if (i == 0) {
            if (cls != 0)
                return false;
            nibbles.push_back(c & 15);
            continue;
        }
        if (cls < 4)
            return false;
        for (int z = 0; z < cls - 4; ++z)
            nibbles.push_back(0);
        nibbles.push_back(c & 15);
    }
    uint8_t hi = frame[frame.size() - 2] & 15, lo = frame[frame.size() - 1] & 15;
    if (uint8_t(hi << 4 | lo) != x || nibbles.size() % 2)
        return false;
    Bytes bytes;
    for (size_t i = 0; i < nibbles.size(); i += 2)
        bytes.push_back(uint8_t(nibbles[i] << 4 | nibbles[i + 1]));
    size_t k;
    if (bytes[0] & 0x80) {
        address = uint16_t((bytes[0] & 0x7F) << 8 | bytes[1]);
        k = 2;
    } else {
        address = bytes[0];
        k = 1;
    }
    payload.assign(bytes.begin() + long(k), bytes.end());
    return true;
}

// Function codes 3 and 4 return count big-endian registers from SlaveHolding or SlaveInput. So
// {1,3,0,10,0,2} gets {1,3,4} followed by registers 10 and 11. Codes 6 and 16 echo the request's
// first six bytes, and 17 reports slaveId. Any other code gets an exception reply with code 1.
Bytes ModbusAnswer(const Bytes& request, int slaveId)
{
    if (request.size() < 2)
        return {};
    const uint8_t addr = request[0], fn = request[1];
    auto word = [&](size_t i) { return int(request[i] << 8 | request[i + 1]); };
    switch (fn) {
    case 3:
    case 4: {
        int reg = word(2), count = word(4);
        Bytes r{addr, fn, uint8_t(2 * count)};
        for (int i = 0; i < count; ++i) {
            uint16_t v = fn == 3 ? SlaveHolding(reg + i) : SlaveInput(reg + i);
            r.push_back(uint8_t(v >> 8));
            r.push_back(uint8_t(v));
        }
        return r;
    }
    case 6: return Bytes(request.begin(), request.begin() + 6);
    case 16: return Bytes(request.begin(), request.begin() + 6);
    case 17: return Bytes{addr, 17, 2, uint8_t(slaveId), 0xFF};
    default: return Bytes{addr, uint8_t(fn | 0x80), 1};
    }
}

FakePortRig::FakePortRig(int protocol, int timeoutMs, int lineMode)
{
    clock.setMonotonicMs(5'000'000);
    names.Set(0, "/dev/fake-com1");
    line.AddDevice("/dev/fake-com1");
    const TPortEnvironment env = test_support::FakePortEnvironment(&clock, &waiter, &line, &names);
    port = std::make_unique<TPort>(0, env);
    TPortSettings s = TPortSettings::Defaults(0);
    s.protocol = protocol;
    s.timeout = timeoutMs;
    s.lineMode = lineMode;
    port->StoreSettings(s);
}

TFraming FakePortRig::Framing() const
{
    return ProtocolTable[size_t(ValidProtocol(port->StoredSettings().protocol))].framing;
}

void FakePortRig::AnswerModbus(int delayMs)
{
    // A frame that fails unframing gets no reply. A reply keeps the request's framing and TCP
    // transaction id, and it arrives delayMs after the write.
    line.onWrite = [this, delayMs](const Bytes& frame) {
        Bytes pdu;
        uint16_t tid = 0;
        if (!UnframeModbus(Framing(), frame, pdu, &tid))
            return;
        line.Deliver(FrameModbus(Framing(), ModbusAnswer(pdu), tid), delayMs);
    };
}

int FakePortRig::RunAsync(const std::function<int()>& call, int* calls, int maxCalls)
{
    // Calls until a result other than psPending or until maxCalls calls, moving the clock 10 ms
    // after each pending result. *calls receives the number of calls made.
    int n = 0, r = psPending;
    while (n < maxCalls) {
        ++n;
        r = call();
        if (r != psPending)
            break;
        clock.advanceMs(10);
    }
    if (calls)
        *calls = n;
    return r;
}

int FakePortRig::SendAsync(const std::function<int()>& call, int maxCalls)
{
    const size_t before = line.writes.size();
    int r = psPending;
    // Stops at the first call that writes a new frame and returns that call's result. The clock
    // moves before every call except the first.
    for (int n = 0; n < maxCalls; ++n) {
        if (n > 0)
            clock.advanceMs(10);
        r = call();
        if (line.writes.size() > before)
            break;
    }
    return r;
}

} // namespace commtest
