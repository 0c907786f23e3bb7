#pragma once
// Modbus ASCII framing: ':' then every byte as two upper-case hex characters, the LRC (two's
// complement of the byte sum) the same way, CR LF.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kalvero/comm/PortFrame.h"

namespace kalvero {

constexpr size_t ModbusAsciiFrameSize(size_t pduBytes) { return 1 + 2 * pduBytes + 4; }

uint8_t ModbusLrc(std::span<const uint8_t> bytes);

// Encodes address, function and data into `out`. Returns the frame length, 0 when `out` is
// too small.
size_t EncodeModbusAscii(std::span<const uint8_t> pdu, std::span<uint8_t> out);

// Looks for a reply from the ring's read index on. Characters outside a frame are consumed as
// they are skipped; a frame still arriving stays in the ring from its ':' on. Lower-case hex,
// a bad LRC, a half byte, a frame too short for address, function and LRC, one longer than the
// data area, or a register read whose byte count disagrees drop the frame and the scan goes on.
// Returns the reply's function code, or -1 when no whole reply is there. The reply's end stays
// after the LRC byte.
int ParseModbusAsciiReply(TReceiveRing& ring, TPortFrame& reply);

} // namespace kalvero
