/*
 * Encodes Tamsorbus requests into characters and scans the receive ring for replies.
 * EncodeTamsorbus writes the address characters, then the payload nibbles with runs of zero
 * nibbles folded into the next character's class. It then applies parity and appends two check
 * characters built from the XOR of everything before them. ParseTamsorbusReply undoes these steps
 * and rebuilds bytes in the reply frame. It accepts a frame only when that XOR comes back to zero.
 */
#include "kalvero/comm/TamsorbusFrame.h"

#include <bit>

namespace kalvero {

uint8_t TamsorbusParity(uint8_t c)
{
    c &= 0x7F;
    // 0x41 has two ones, so it becomes 0xC1; 0x43 has three and stays 0x43.
    return (std::popcount(unsigned(c)) & 1) ? c : uint8_t(c | 0x80);
}

size_t EncodeTamsorbus(uint16_t address, std::span<const uint8_t> payload, std::span<uint8_t> out)
{
    if (out.size() < TamsorbusMaxFrameSize(payload.size()))
        return 0;
    size_t k = 0;
    // Address 5 goes out as 0x00, 0x45. From 64 on, the first character carries bit 3, so the
    // parser finds bit 7 set in the first decoded byte and reads a two-byte address.
    if (address < 64) {
        out[k++] = uint8_t(address >> 4);
        out[k++] = uint8_t(0x40 | (address & 15));
    } else {
        out[k++] = uint8_t(((address >> 12) & 15) | 0x08);
        out[k++] = uint8_t(0x40 | ((address >> 8) & 15));
        out[k++] = uint8_t(0x40 | ((address >> 4) & 15));
        out[k++] = uint8_t(0x40 | (address & 15));
    }
    // Up to three zero nibbles ride in the prefix of the next character; a fourth goes out as
    // 0x70 itself, and the last nibble always goes out.
    const size_t nibbles = payload.size() * 2;
    uint8_t prefix = 0x40;
    for (size_t i = 0; i < nibbles; ++i) {
        uint8_t b = payload[i / 2];
        uint8_t nib = (i & 1) ? (b & 15) : (b >> 4);
        // Payload bytes 0x00 0x05 give nibbles 0, 0, 0, 5: the prefix climbs 0x50, 0x60, 0x70, and
        // the single character 0x75 (class 7, three folded zeros) carries them all.
        if (nib != 0 || prefix == 0x70 || i + 1 == nibbles) {
            out[k++] = uint8_t(prefix | nib);
            prefix = 0x40;
        } else {
            prefix = uint8_t(prefix + 0x10);
        }
    }
    uint8_t x = 0;
    for (size_t i = 0; i < k; ++i) {
        out[i] = TamsorbusParity(out[i]);
        x ^= out[i];
    }
    // The check pair splits x: class 2 carries its high nibble and class 3 its low. The parser
    // XORs these nibbles back in place, so a sound frame comes to zero.
    out[k++] = TamsorbusParity(uint8_t((x >> 4) | 0x20));
    out[k++] = TamsorbusParity(uint8_t((x & 15) | 0x30));
    return k;
}

int ParseTamsorbusReply(TReceiveRing& ring, TPortFrame& reply)
{
    reply.ResetReply();
    uint8_t* d = reply.Data();
    constexpr int MaxNibbles = 2 * TPortFrame::DataSize;
    bool inFrame = false;
    uint8_t x = 0;
    int pos = 0; // next nibble position
    const int avail = ring.Available();
    // The ring's read index only moves past discarded characters or onto a start character, so a
    // frame still arriving is scanned again from its start on the next call.
    const int base = ring.read;
    auto putNibble = [&](uint8_t v) {
        if (pos & 1)
            d[pos / 2] = uint8_t(d[pos / 2] | v);
        else
            d[pos / 2] = uint8_t(v << 4);
        ++pos;
    };
    for (int i = 0; i < avail; ++i) {
        const int at = (base + i) & TReceiveRing::Mask;
        const int next = (at + 1) & TReceiveRing::Mask;
        const uint8_t c = ring.bytes[size_t(at)];
        const int cls = (c >> 4) & 7;
        if (cls <= 1) {
            // A start character, also inside a frame: collection starts again here.
            ring.read = at;
            inFrame = true;
            x = c;
            pos = 0;
            putNibble(c & 15);
            continue;
        }
        if (!inFrame) {
            ring.read = next;
            continue;
        }
        if (cls == 2) {
            x = uint8_t(x ^ ((c & 15) << 4));
            continue;
        }
        if (cls >= 4) {
            x ^= c;
            const int skip = cls - 4;
            // More nibbles than 2 x DataSize would write past the data area, so the frame is
            // abandoned.
            if (pos + skip + 1 > MaxNibbles) { // no end in sight: too long for the data area
                inFrame = false;
                ring.read = next;
                continue;
            }
            for (int z = 0; z < skip; ++z)
                putNibble(0);
            putNibble(c & 15);
            continue;
        }
        // Class 3: the frame ends here.
        inFrame = false;
        ring.read = next;
        x = uint8_t(x ^ (c & 15));
        if (x != 0)
            continue;
        const int count = pos / 2;
        if (count < 2)
            continue;
        int address, k;
        // Bytes 0x81 0x23 give address 1 x 256 + 0x23 = 291; only its low byte, 0x23, is kept in
        // reply.address. A two-byte address needs a third byte for the function.
        if (d[0] & 0x80) {
            if (count < 3)
                continue;
            address = (d[0] & 0x7F) * 256 + d[1];
            k = 2;
        } else {
            address = d[0];
            k = 1;
        }
        const uint8_t fn = d[k];
        // Requests carry an even function (read 0, write 4), so only an odd one can be a reply.
        if (!(fn & 1))
            continue;
        // Bit 7 is dropped: function byte 0x19 gives code 25, busy.
        const int code = fn & 0x7F;
        reply.address = address & 0xFF;
        reply.function = uint8_t(code);
        reply.dataLength = count - k - 1;
        reply.byteCount = reply.dataLength >= 1 ? d[k + 1] : 0;
        // The cursor points at the first data byte after the function; HeaderRoom is the offset of
        // the data area within the frame.
        reply.cursor = TPortFrame::HeaderRoom + k + 1;
        reply.end = TPortFrame::HeaderRoom + count;
        return code;
    }
    return -1;
}

} // namespace kalvero
