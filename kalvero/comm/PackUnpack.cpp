/*
 * Copies values between memory and a frame's bytes at the frame's cursor, chosen by a letter. c is
 * one byte, i is two bytes in reverse memory order, l, f, g and w are four bytes in one of three
 * orders, and s is a zero-terminated string. PackValue writes into a request and advances its
 * cursor and data length. UnpackValue reads from a reply up to its end and replaces any float that
 * is not finite or is too large with FloatNoValue.
 */
#include "kalvero/comm/PackUnpack.h"

#include <cmath>
#include <cstring>

namespace kalvero {

namespace {
// Wire position of each memory byte (memory byte i goes to wire byte Order[i]).
constexpr uint8_t OrderMsbFirst[4] = {3, 2, 1, 0}; // l, f
constexpr uint8_t OrderMemory[4] = {0, 1, 2, 3};   // g
// For w, memory bytes m0 m1 m2 m3 go on the wire as m1 m0 m3 m2.
constexpr uint8_t OrderLowWord[4] = {1, 0, 3, 2};  // w: wire bytes are memory bytes 1, 0, 3, 2

const uint8_t* Order4(char letter)
{
    switch (letter) {
    case 'l':
    case 'f': return OrderMsbFirst;
    case 'g': return OrderMemory;
    case 'w': return OrderLowWord;
    default: return nullptr;
    }
}
} // namespace

int ValueWidth(char letter)
{
    switch (letter) {
    case 'c': return 1;
    case 'i': return 2;
    case 'l':
    case 'f':
    case 'g':
    case 'w': return 4;
    default: return 0;
    }
}

// NaN, infinity and anything larger in magnitude than FloatNoValue all read as FloatNoValue.
void CheckFloat(float* value)
{
    float v = *value;
    if (!std::isfinite(v) || std::fabs(v) > FloatNoValue)
        *value = FloatNoValue;
}

int PackValue(TPortFrame& request, char letter, const void* value)
{
    // A null value resets the request instead of packing anything, and still returns success.
    if (!value) {
        request.ResetRequest();
        return 0;
    }
    if (request.PackedLength() > PackLimit)
        return -1;
    uint8_t* out = request.bytes.data() + request.cursor;
    const auto* in = static_cast<const uint8_t*>(value);
    int n = 0;
    switch (letter) {
    case 'c':
        out[0] = in[0];
        n = 1;
        break;
    case 'i':
        out[0] = in[1];
        out[1] = in[0];
        n = 2;
        break;
    case 'l':
    case 'f':
    case 'g':
    case 'w': {
        const uint8_t* order = Order4(letter);
        // Wire byte k is memory byte order[k] (the orders are their own inverses).
        for (int k = 0; k < 4; ++k)
            out[k] = in[order[k]];
        n = 4;
        break;
    }
    case 's': {
        const size_t room = size_t(TPortFrame::BufferSize - request.cursor);
        // strnlen reads at most room bytes; a string that leaves no space for its zero is refused.
        const size_t len = strnlen(static_cast<const char*>(value), room);
        if (len + 1 > room)
            return -1;
        std::memcpy(out, in, len);
        out[len] = 0;
        n = int(len + 1);
        break;
    }
    // An unknown letter packs nothing but still succeeds and refreshes dataLength.
    default: break;
    }
    request.cursor += n;
    request.dataLength = request.PackedLength();
    return 0;
}

int UnpackValue(TPortFrame& reply, char letter, void* result, size_t size)
{
    if (reply.cursor >= reply.end)
        return -1;
    const uint8_t* in = reply.bytes.data() + reply.cursor;
    auto* out = static_cast<uint8_t*>(result);
    if (letter == 's') {
        if (size == 0)
            return -1;
        size_t n = 0;
        // The first byte is taken whatever it is; then up to the next zero, which stays unread.
        do {
            uint8_t b = reply.bytes[size_t(reply.cursor++)];
            if (n + 1 < size)
                out[n++] = b;
        } while (reply.cursor < reply.end && reply.bytes[size_t(reply.cursor)] != 0);
        out[n] = 0;
        return 0;
    }
    const int width = ValueWidth(letter);
    if (width == 0 || size < size_t(width) || reply.cursor + width > TPortFrame::BufferSize)
        return -1;
    switch (letter) {
    case 'c': out[0] = in[0]; break;
    case 'i':
        out[0] = in[1];
        out[1] = in[0];
        break;
    default: {
        const uint8_t* order = Order4(letter);
        // This is the inverse of packing: wire byte k goes to memory byte order[k].
        for (int k = 0; k < 4; ++k)
            out[order[k]] = in[k];
        // Only l is an integer, so f, g and w go through CheckFloat.
        if (letter != 'l') {
            float f;
            std::memcpy(&f, out, 4);
            CheckFloat(&f);
            std::memcpy(out, &f, 4);
        }
        break;
    }
    }
    reply.cursor += width;
    // A value that runs past end has already been copied into result, but the call returns -1.
    return reply.cursor > reply.end ? -1 : 0;
}

} // namespace kalvero
