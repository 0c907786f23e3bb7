// Received bytes through a reply parser, then every value letter through Unpack.
// Input: byte 0 places the ring's read index (so frames wrap around the ring's end), bytes 1
// and 2 are the Modbus TCP transaction id awaited, the rest is what arrived.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kalvero/comm/ModbusAscii.h"
#include "kalvero/comm/ModbusRtu.h"
#include "kalvero/comm/ModbusTcp.h"
#include "kalvero/comm/PackUnpack.h"
#include "kalvero/comm/TamsorbusFrame.h"

using namespace kalvero;

namespace {

int Parse(TReceiveRing& ring, TPortFrame& reply, uint16_t tid)
{
#if defined(COMM_FUZZ_ASCII)
    (void)tid;
    return ParseModbusAsciiReply(ring, reply);
#elif defined(COMM_FUZZ_RTU)
    (void)tid;
    return ParseModbusRtuReply(ring, reply);
#elif defined(COMM_FUZZ_TCP)
    return ParseModbusTcpReply(ring, reply, tid);
#else
    (void)tid;
    return ParseTamsorbusReply(ring, reply);
#endif
}

void UnpackAll(const TPortFrame& parsed)
{
    for (char letter : {'c', 'i', 'l', 'f', 'g', 'w', 's', '?'}) {
        TPortFrame r = parsed;
        uint8_t out[16];
        int guard = 0;
        while (UnpackValue(r, letter, out, letter == 's' ? sizeof out : 4) == 0 && ++guard < 1000) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    TReceiveRing ring;
    ring.read = ring.write = (data[0] * 5) & TReceiveRing::Mask;
    const uint16_t tid = uint16_t(data[1] << 8 | data[2]);
    ring.Push(std::span<const uint8_t>(data + 3, size - 3));
    TPortFrame reply;
    for (int i = 0; i < 2 * TReceiveRing::Size; ++i) {
        const int before = ring.read;
        const int r = Parse(ring, reply, tid);
        if (reply.cursor < 0 || reply.end > TPortFrame::BufferSize || reply.dataLength < 0)
            __builtin_trap();
        if (r < 0)
            break;
        UnpackAll(reply);
        if (ring.read == before && ring.Available() > 0)
            break; // nothing consumed: the next call would find the same reply
    }
    return 0;
}
