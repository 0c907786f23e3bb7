#include "kalvero/comm/ModbusAscii.h"

#include "kalvero/comm/ModbusReply.h"

namespace kalvero {

namespace {
constexpr char Hex[] = "0123456789ABCDEF";

int UpperHexValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

uint8_t ModbusLrc(std::span<const uint8_t> bytes)
{
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = uint8_t(sum + b);
    return uint8_t(-sum);
}

size_t EncodeModbusAscii(std::span<const uint8_t> pdu, std::span<uint8_t> out)
{
    size_t n = ModbusAsciiFrameSize(pdu.size());
    if (out.size() < n)
        return 0;
    size_t k = 0;
    out[k++] = ':';
    auto put = [&](uint8_t b) {
        out[k++] = uint8_t(Hex[b >> 4]);
        out[k++] = uint8_t(Hex[b & 15]);
    };
    for (uint8_t b : pdu)
        put(b);
    put(ModbusLrc(pdu));
    out[k++] = '\r';
    out[k++] = '\n';
    return k;
}

int ParseModbusAsciiReply(TReceiveRing& ring, TPortFrame& reply)
{
    reply.ResetReply();
    uint8_t* d = reply.Data();
    bool inFrame = false;
    int n = 0;        // bytes collected
    bool half = false; // a high nibble is waiting for its low nibble
    uint8_t cur = 0, sum = 0;
    const int avail = ring.Available();
    const int base = ring.read;
    for (int i = 0; i < avail; ++i) {
        const int pos = (base + i) & TReceiveRing::Mask;
        const int next = (pos + 1) & TReceiveRing::Mask;
        uint8_t c = ring.bytes[size_t(pos)];
        if (c == ':') {
            // Stay on the colon: a frame still arriving is parsed again from here.
            ring.read = pos;
            inFrame = true;
            n = 0;
            half = false;
            sum = 0;
            continue;
        }
        if (!inFrame) {
            ring.read = next;
            continue;
        }
        if (c == '\r')
            continue;
        if (int v = UpperHexValue(c); v >= 0) {
            if (!half) {
                cur = uint8_t(v << 4);
                half = true;
                continue;
            }
            half = false;
            if (n == TPortFrame::DataSize) { // no end in sight: too long for the data area
                inFrame = false;
                ring.read = next;
                continue;
            }
            cur = uint8_t(cur | v);
            d[n++] = cur;
            sum = uint8_t(sum + cur);
            continue;
        }
        inFrame = false;
        ring.read = next;
        if (c != '\n')
            continue;
        if (sum != 0 || half || n < 3)
            continue;
        // Data after the function code, without the LRC; the end stays after the LRC.
        int fn = FinishModbusReply(reply, n - 3, n);
        if (fn >= 0)
            return fn;
        reply.ResetReply();
    }
    return -1;
}

} // namespace kalvero
