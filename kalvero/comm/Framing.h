#pragma once
// One row per framing: which requests it carries, how a request is put on the line and a reply
// found in the receive ring, and the rules that differ between framings. The port and its
// transactions read the row of the port's protocol and never ask which framing they have.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kalvero/comm/PortFrame.h"
#include "kalvero/comm/PortSettings.h"

namespace kalvero {

// The requests a framing carries.
enum class TService {
    Modbus,    // register reads and writes, report slave id
    Tamsorbus, // register reads and writes of the character bus
    LinkText,  // the LinkTCP text exchange (its reply is gathered apart from the ring)
};

// What a framing puts around a request besides its bytes, and what a reply must carry back.
struct TEnvelope {
    uint16_t address = 0;       // Tamsorbus: the device address in front of the payload
    uint16_t transactionId = 0; // Modbus TCP: set by the encoder for each request
};

struct TFramingRow {
    TFraming framing;
    TService service;
    bool tcpOnly;     // the framing needs a TCP line
    bool dropsBlanks; // Tamsorbus devices may pad with blanks; they never belong to a frame
    // Encodes a request (for Modbus: address, function, data; for Tamsorbus: function, register,
    // data) into `out`: the frame length, 0 when `out` is too small. Null for LinkText.
    size_t (*encode)(TEnvelope& envelope, std::span<const uint8_t> pdu, std::span<uint8_t> out);
    // Looks for a whole reply in the ring: its function or reply code, or -1. Null for LinkText.
    int (*parse)(TReceiveRing& ring, TPortFrame& reply, const TEnvelope& envelope);
    // Whether a request to this address is heard by every device and answered by none; null
    // when the framing has no such address.
    bool (*broadcast)(int address);

    bool IsBroadcast(int address) const { return broadcast && broadcast(address); }
};

inline constexpr int FramingCount = 5;

const TFramingRow& FramingRow(TFraming f);
// The row of a stored protocol index (one outside its table takes the default).
const TFramingRow& FramingOf(int protocol);

} // namespace kalvero
