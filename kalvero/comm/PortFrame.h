#pragma once
// The request and reply records of a port and its receive ring.
#include <array>
#include <cstdint>
#include <limits>
#include <span>

namespace kalvero {

// Receive ring of a port: 1024 bytes with a read and a write index. There is no overflow test
// against the read index: the ring holds the latest bytes. Send empties it.
struct TReceiveRing {
    static constexpr int Size = 1024;
    static constexpr int Mask = Size - 1;

    std::array<uint8_t, Size> bytes{};
    int read = 0;  // 0..1023
    int write = 0; // 0..1023

    int Available() const { return (write - read) & Mask; }
    // The byte `offset` places after the read index.
    uint8_t At(int offset) const { return bytes[size_t((read + offset) & Mask)]; }
    void Clear() { read = write = 0; }
    void Push(uint8_t b)
    {
        bytes[size_t(write)] = b;
        write = (write + 1) & Mask;
    }
    void Push(std::span<const uint8_t> s)
    {
        for (uint8_t b : s)
            Push(b);
    }
};

// Wait start of a record whose wait has not begun.
inline constexpr int64_t WaitNotStarted = std::numeric_limits<int64_t>::min();

// One request or reply record. A request's header bytes are written into the room in front of
// the data area, so the frame is one run of bytes from `start`; a reply is stored from the
// start of the data area (address, function, data, and for RTU the CRC).
struct TPortFrame {
    static constexpr int DataSize = 250;
    static constexpr int HeaderRoom = 8; // longest request header (7) fits in front of the data
    static constexpr int BufferSize = HeaderRoom + DataSize;

    int32_t lastResult = -1;            // result of the last wait
    int64_t waitStart = WaitNotStarted; // tick of the first wait, milliseconds

    // Modbus TCP header of a reply.
    uint16_t mbapTransaction = 0;
    uint16_t mbapProtocol = 0;
    uint16_t mbapLength = 0;
    uint8_t mbapUnit = 0;

    // What a request expects of its reply (stored into the reply record).
    uint16_t expectedCount = 0;
    uint16_t expectedRegister = 0;
    uint8_t expectedFunction = 0;
    uint8_t expectedAddress = 0;

    uint16_t tamsorbusAddress = 0;
    int32_t dataLength = 0; // request: bytes from start; reply: bytes after the function code
    uint8_t byteCount = 0;  // reply: the first data byte

    // Request header fields; for a reply, address and function as parsed.
    int32_t count = 0; // count or value
    int32_t reg = 0;
    uint8_t function = 0;
    int32_t address = 0;

    // Offsets into `bytes`: a request's first byte and write position; a reply's read
    // position and end.
    int start = HeaderRoom;
    int cursor = HeaderRoom;
    int end = HeaderRoom;

    std::array<uint8_t, BufferSize> bytes{};

    uint8_t* Data() { return bytes.data() + HeaderRoom; }
    const uint8_t* Data() const { return bytes.data() + HeaderRoom; }
    // A request's bytes from its start (header and data).
    std::span<const uint8_t> RequestBytes() const
    {
        return {bytes.data() + start, size_t(dataLength > 0 ? dataLength : 0)};
    }
    // Bytes packed into the data area since the last reset.
    int PackedLength() const { return cursor - start; }
    // Back to an empty request: start and cursor at the data area.
    void ResetRequest()
    {
        start = cursor = HeaderRoom;
        dataLength = 0;
    }
    // Back to an empty reply before a parse.
    void ResetReply()
    {
        dataLength = 0;
        cursor = end = HeaderRoom;
        function = 0;
    }
    // Writes header bytes in front of the packed data and makes the frame start there.
    void PutHeader(std::span<const uint8_t> header)
    {
        start = HeaderRoom - int(header.size());
        for (size_t i = 0; i < header.size(); ++i)
            bytes[size_t(start) + i] = header[i];
    }
};

} // namespace kalvero
