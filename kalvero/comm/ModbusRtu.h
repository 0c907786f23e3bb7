#pragma once
// Modbus RTU framing: the bytes, then their CRC-16 (polynomial 0xA001, start 0xFFFF), low
// byte first.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kalvero/comm/PortFrame.h"

namespace kalvero {

constexpr size_t ModbusRtuFrameSize(size_t pduBytes) { return pduBytes + 2; }

uint16_t ModbusCrc16(std::span<const uint8_t> bytes, uint16_t crc = 0xFFFF);

// Returns the frame length, 0 when `out` is too small.
size_t EncodeModbusRtu(std::span<const uint8_t> pdu, std::span<uint8_t> out);

// A reply is the run of bytes that ends at the ring's write index (or just before one trailing
// 0xFF that some converters add) and checks with its CRC. Bytes in front of it (noise, a stale
// reply) are passed over; nothing is consumed until a reply is found, so the next call scans
// the same bytes with whatever has arrived since. Frames shorter than address, function and CRC,
// longer than the data area, or register reads whose byte count disagrees are not replies.
// On success the ring is emptied up to the end of the reply; returns the function code, or -1.
int ParseModbusRtuReply(TReceiveRing& ring, TPortFrame& reply);

} // namespace kalvero
