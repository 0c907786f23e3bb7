#pragma once
// Modbus TCP framing: the MBAP header (transaction id, protocol id 0, length, all big-endian)
// followed by unit id (the device address), function and data.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kalvero/comm/PortFrame.h"

namespace kalvero {

inline constexpr size_t MbapHeaderSize = 6;
constexpr size_t ModbusTcpFrameSize(size_t pduBytes) { return MbapHeaderSize + pduBytes; }

// The transaction id for the next request: one 16-bit counter for all ports, from 0 at start,
// wrapping from 65535 to 0.
uint16_t NextModbusTcpTransactionId();
// Sets the counter (tests, and nothing else).
void SetModbusTcpTransactionCounter(uint16_t next);

// Returns the frame length, 0 when `out` is too small or the PDU does not fit the length field.
size_t EncodeModbusTcp(uint16_t transactionId, std::span<const uint8_t> pdu, std::span<uint8_t> out);

// Looks for the reply to `transactionId` from the ring's read index on. Whole frames of other
// transactions (a late reply to an earlier request) are consumed and passed over; a header that
// cannot start a frame (protocol id not 0, a length that cannot hold unit id and function or
// does not fit the data area) is passed over a byte at a time. A register read whose byte count
// disagrees is dropped. On success the ring is emptied up to the end of the frame; returns the
// function code, or -1 when the reply is not (yet) whole.
int ParseModbusTcpReply(TReceiveRing& ring, TPortFrame& reply, uint16_t transactionId);

} // namespace kalvero
