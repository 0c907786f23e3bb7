#pragma once
// What a transaction sends and what it awaits, apart from the frames, which hold bytes only:
// the request's head (the framing puts its address around the bytes where it needs it), and the
// reply's frame with what it must match and the state of its wait.
#include <cstdint>
#include <limits>

#include "kalvero/comm/PortFrame.h"

namespace kalvero {

// Wait start of a reply whose wait has not begun.
inline constexpr int64_t WaitNotStarted = std::numeric_limits<int64_t>::min();

// Device, function, register and count (or value) of a request.
struct TRequestHead {
    int address = 0;
    uint8_t function = 0;
    int reg = 0;
    int count = 0;
};

// What a request expects of its reply.
struct TExpectation {
    uint8_t address = 0; // low byte of the device address
    uint8_t function = 0;
    uint16_t reg = 0;
    uint16_t count = 0;
};

struct TAwaitedReply {
    TPortFrame frame;
    TExpectation expect;
    int32_t lastResult = -1;            // result of the last look
    int64_t waitStart = WaitNotStarted; // tick of the first look, milliseconds
};

} // namespace kalvero
