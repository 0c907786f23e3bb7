#pragma once
// Tamsorbus, the maker's character bus. Every character carries odd parity in bit 7; bits 4 to
// 6 give its class: 0 (and 1) start an address, 2 and 3 are the two check characters, 4 to 7
// carry a nibble after (class - 4) zero nibbles that were folded into it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kalvero/comm/PortFrame.h"

namespace kalvero {

// Reply codes: 1 success, 25 "busy, send the request again"; others are refusals.
inline constexpr int TamsorbusOk = 1;
inline constexpr int TamsorbusBusy = 25;
// Request functions.
inline constexpr uint8_t TamsorbusFnRead = 0;
inline constexpr uint8_t TamsorbusFnWrite = 4;

// Sets bit 7 when the other seven bits hold an even number of ones.
uint8_t TamsorbusParity(uint8_t c);

// Upper bound of the encoded length of a payload (before zero nibbles are folded).
constexpr size_t TamsorbusMaxFrameSize(size_t payloadBytes) { return 4 + 2 * payloadBytes + 2; }

// Encodes an address (up to 0x7FFF: two characters below 64, four from 64 on) and a payload
// (function, register high and low byte, data). Returns the length, 0 when `out` could be too
// small.
size_t EncodeTamsorbus(uint16_t address, std::span<const uint8_t> payload, std::span<uint8_t> out);

// Looks for a reply from the ring's read index on; skipped characters are consumed, a frame
// still arriving stays from its start character on. A frame with a bad check, one that is no
// reply (bit 0 of its function clear), one too short for its address and function, or one
// longer than the data area is dropped and the scan goes on. Sets the reply's address (its low
// byte), the reply code as function, data and cursor after the function. Returns the reply
// code, or -1.
int ParseTamsorbusReply(TReceiveRing& ring, TPortFrame& reply);

} // namespace kalvero
