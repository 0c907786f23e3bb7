/*
 * Computes the Modbus CRC-16 with a table built at compile time, and finds a reply as a run of
 * bytes ending at what has arrived whose CRC checks. The parser tries each possible start from the
 * oldest forward and recomputes the CRC for each one. The first start that gives a valid frame
 * wins, and the ring is then emptied to that frame's end.
 */
#include "kalvero/comm/ModbusRtu.h"

#include <algorithm>

#include "kalvero/comm/ModbusReply.h"

namespace kalvero {

namespace {

// Entry i is the CRC register after eight shift steps of i, so CrcStep handles a whole byte with
// one lookup.
constexpr std::array<uint16_t, 256> MakeCrcTable()
{
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t c = uint16_t(i);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
        t[i] = c;
    }
    return t;
}
constexpr auto CrcTable = MakeCrcTable();

inline uint16_t CrcStep(uint16_t crc, uint8_t b) { return uint16_t((crc >> 8) ^ CrcTable[(crc ^ b) & 0xFF]); }

constexpr int MinFrame = 4; // address, function, CRC

} // namespace

uint16_t ModbusCrc16(std::span<const uint8_t> bytes, uint16_t crc)
{
    for (uint8_t b : bytes)
        crc = CrcStep(crc, b);
    return crc;
}

size_t EncodeModbusRtu(std::span<const uint8_t> pdu, std::span<uint8_t> out)
{
    size_t n = ModbusRtuFrameSize(pdu.size());
    if (out.size() < n)
        return 0;
    std::copy(pdu.begin(), pdu.end(), out.begin());
    uint16_t crc = ModbusCrc16(pdu);
    out[pdu.size()] = uint8_t(crc & 0xFF);
    out[pdu.size() + 1] = uint8_t(crc >> 8);
    return n;
}

int ParseModbusRtuReply(TReceiveRing& ring, TPortFrame& reply)
{
    reply.ResetReply();
    const int avail = ring.Available();
    if (avail < MinFrame)
        return -1;
    const bool trailingFF = ring.At(avail - 1) == 0xFF;
    // Only starts from which a frame can reach the end of what has arrived are worth a look.
    const int first = std::max(0, avail - TPortFrame::DataSize - 1);
    for (int s = first; s <= avail - MinFrame; ++s) {
        // CRC over [s, avail - 1) and [s, avail).
        uint16_t crc = 0xFFFF;
        // Running a frame's own CRC bytes (low byte first) through the CRC leaves 0, so each
        // candidate is tested without splitting its CRC off.
        for (int i = s; i < avail - 1; ++i)
            crc = CrcStep(crc, ring.At(i));
        int len = -1;
        const int shortLen = avail - 1 - s;
        // When the last byte is 0xFF, the frame without it is tried first.
        if (trailingFF && crc == 0 && shortLen >= MinFrame && shortLen <= TPortFrame::DataSize)
            len = shortLen;
        else if (CrcStep(crc, ring.At(avail - 1)) == 0 && avail - s <= TPortFrame::DataSize)
            len = avail - s;
        if (len < 0)
            continue;
        uint8_t* d = reply.Data();
        for (int i = 0; i < len; ++i)
            d[i] = ring.At(s + i);
        // The data after address and function excludes the two CRC bytes (len - 4), and Unpack
        // stops before the CRC (len - 2).
        int fn = FinishModbusReply(reply, len - 4, len - 2);
        if (fn < 0) {
            reply.ResetReply();
            continue;
        }
        // Moving write back as well discards the trailing 0xFF when the shorter frame matched.
        ring.read = ring.write = (ring.read + s + len) & TReceiveRing::Mask;
        return fn;
    }
    return -1;
}

} // namespace kalvero
