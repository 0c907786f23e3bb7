/*
 * Encodes requests behind an MBAP header and searches the receive ring for the reply to one
 * transaction id. The parser loops over what has arrived. It slides a byte at a time past headers
 * that cannot start a frame and consumes whole frames carrying other ids. It returns -1 as soon as
 * a header or frame is incomplete, leaving it in the ring to be parsed again from the start.
 */
#include "kalvero/comm/ModbusTcp.h"

#include <algorithm>
#include <atomic>

#include "kalvero/comm/ModbusReply.h"

namespace kalvero {

namespace {
// Used under the lock of whichever port sends, and ports send from different threads.
std::atomic<uint16_t> transactionCounter{0};
} // namespace

// fetch_add returns the old value, so the first id is 0, and the 16-bit counter wraps from 65535
// to 0.
uint16_t NextModbusTcpTransactionId() { return transactionCounter.fetch_add(1, std::memory_order_relaxed); }

void SetModbusTcpTransactionCounter(uint16_t next) { transactionCounter.store(next); }

size_t EncodeModbusTcp(uint16_t transactionId, std::span<const uint8_t> pdu, std::span<uint8_t> out)
{
    size_t n = ModbusTcpFrameSize(pdu.size());
    // The MBAP length field is 16 bits, so a longer PDU cannot be described.
    if (out.size() < n || pdu.size() > 0xFFFF)
        return 0;
    out[0] = uint8_t(transactionId >> 8);
    out[1] = uint8_t(transactionId);
    out[2] = 0;
    out[3] = 0;
    out[4] = uint8_t(pdu.size() >> 8);
    out[5] = uint8_t(pdu.size());
    std::copy(pdu.begin(), pdu.end(), out.begin() + MbapHeaderSize);
    return n;
}

int ParseModbusTcpReply(TReceiveRing& ring, TPortFrame& reply, uint16_t transactionId)
{
    reply.ResetReply();
    for (;;) {
        const int avail = ring.Available();
        if (avail < int(MbapHeaderSize))
            return -1;
        const uint16_t tid = uint16_t(ring.At(0) << 8 | ring.At(1));
        const uint16_t pid = uint16_t(ring.At(2) << 8 | ring.At(3));
        // Length counts from the unit id on: a reply of 01 03 04 and four data bytes has length 7,
        // giving data 5 and byte count 4, which FinishModbusReply accepts.
        const int length = ring.At(4) << 8 | ring.At(5);
        if (pid != 0 || length < 2 || length > TPortFrame::DataSize) {
            ring.read = (ring.read + 1) & TReceiveRing::Mask;
            continue;
        }
        // An incomplete frame is not consumed, so the next call reads its header again.
        if (avail < length + int(MbapHeaderSize))
            return -1;
        const int frameEnd = (ring.read + int(MbapHeaderSize) + length) & TReceiveRing::Mask;
        if (tid != transactionId) {
            ring.read = frameEnd;
            continue;
        }
        uint8_t* d = reply.Data();
        for (int i = 0; i < length; ++i)
            d[i] = ring.At(int(MbapHeaderSize) + i);
        int fn = FinishModbusReply(reply, length - 2, length);
        if (fn < 0) {
            reply.ResetReply();
            ring.read = frameEnd;
            continue;
        }
        // Moving write as well drops any bytes that followed the reply.
        ring.read = ring.write = frameEnd;
        return fn;
    }
}

} // namespace kalvero
