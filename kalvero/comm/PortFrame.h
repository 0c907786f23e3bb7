#pragma once
// The request and reply frames of a port and its receive ring.
#include <array>
#include <cstdint>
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

// The bytes of one request or reply. A request's header bytes are written into the room in
// front of the data area, so the frame is one run of bytes from `start`; a reply is stored from
// the start of the data area (address, function, data, and for RTU the CRC). What a framing puts
// around the bytes (a Modbus TCP header, a Tamsorbus address) and what a transaction expects of
// its reply are kept apart (Framing.h, AwaitedReply.h).
struct TPortFrame {
    static constexpr int DataSize = 250;
    static constexpr int HeaderRoom = 8; // longest request header (7) fits in front of the data
    static constexpr int BufferSize = HeaderRoom + DataSize;

    int32_t dataLength = 0; // request: bytes from start; reply: bytes after the function code
    // A reply's address (its low byte for Tamsorbus), function or reply code, and first data
    // byte, as parsed.
    int32_t address = 0;
    uint8_t function = 0;
    uint8_t byteCount = 0;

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
