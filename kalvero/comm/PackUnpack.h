#pragma once
// Values in and out of request and reply data, by value letter:
//   c one byte; i 16-bit integer, high byte first; l 32-bit integer, most significant byte
//   first; f float, most significant byte first; g float in memory order (least significant
//   first); w float with the low 16-bit word first, each word high byte first; s zero-terminated
//   text with its zero.
// Values in memory are little-endian.
#include <cstddef>
#include <cstdint>

#include "common/novalue/NoValue.h"
#include "kalvero/comm/PortFrame.h"

namespace kalvero {

// The no-value marker as devices carry it: the float nearest to 1e20.
inline constexpr float FloatNoValue = novalue::kSingle;

// Once more than this many bytes are packed, Pack refuses further values.
inline constexpr int PackLimit = 100;

// Bytes a letter takes on the wire; 0 for 's' (variable) and for unknown letters.
int ValueWidth(char letter);

// A float that is not finite or whose magnitude exceeds 1e20 becomes 1e20.
void CheckFloat(float* value);

// Appends a value at the request's cursor. A null value resets the request (start and cursor at
// the data area, nothing packed). Returns 0; -1 (nothing packed) once more than 100 bytes are
// packed or when a text would not fit the data area. An unknown letter packs nothing.
int PackValue(TPortFrame& request, char letter, const void* value);

// Reads the next value at the reply's cursor into `result`, which holds `size` bytes. "c" writes
// one byte, "i" two, "l", "f", "g", "w" four, leaving the rest of `result` alone; floats pass
// through CheckFloat. "s" copies the first byte and then every byte up to the next zero (left
// unread) or the reply's end, keeps what fits in size - 1 bytes and terminates it with a zero.
// Returns -1 without reading when the cursor is at or past the end, the letter is unknown or
// `result` is too small; -1 after reading when the value ran past the end; else 0.
int UnpackValue(TPortFrame& reply, char letter, void* result, size_t size);

} // namespace kalvero
