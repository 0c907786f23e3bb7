#pragma once
// Helpers for the length-prefixed blocks of object records. A stored length is trusted only
// as far as it is sane: a block fills the fields it holds whole, in order, and leaves the rest
// as they were; bytes beyond the fields are skipped; a length above the block's bound marks
// the record damaged and fails the read. Nothing is ever read past the buffer.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/binio/ByteStream.h"

namespace kalvero::record {

// Bounds for blocks whose writers produce far less: fixed-field blocks (head, settings,
// numeric block) and the names block.
inline constexpr uint16_t kMaxFixedBlock = 1024;
inline constexpr uint16_t kMaxNamesBlock = 1024;
// Text blocks: their length was a signed 16-bit count, so 32768 and up never was valid.
inline constexpr uint16_t kMaxTextBlock = 0x7FFF;

// Reads a u16 length and that many bytes. False (and the reader failed) when the length or
// the bytes are missing or the length is above maxLen.
inline bool ReadBlock(platform::ByteReader& in, uint16_t maxLen, std::span<const uint8_t>& out)
{
    uint16_t n = 0;
    if (!in.u16(n))
        return false;
    if (n > maxLen) {
        in.fail();
        return false;
    }
    return in.view(n, out);
}

// The text of a block up to its first zero byte (the whole block when it holds none).
inline std::string_view BlockText(std::span<const uint8_t> block)
{
    auto p = reinterpret_cast<const char*>(block.data());
    auto z = static_cast<const char*>(std::memchr(p, 0, block.size()));
    return std::string_view(p, z ? static_cast<size_t>(z - p) : block.size());
}

// Takes little-endian fields from a block in order, each only when the block still holds it
// whole; a field that does not fit keeps its value.
class FieldTaker {
public:
    explicit FieldTaker(std::span<const uint8_t> block) : block_(block) {}
    template <typename T> void take(T& field)
    {
        if (block_.size() - pos_ >= sizeof(T)) {
            std::memcpy(&field, block_.data() + pos_, sizeof(T));
            pos_ += sizeof(T);
        } else {
            pos_ = block_.size();
        }
    }
    void skip(size_t n) { pos_ = block_.size() - pos_ >= n ? pos_ + n : block_.size(); }

private:
    std::span<const uint8_t> block_;
    size_t pos_ = 0;
};

// Writes a text block: u16 length including the zero, the text and a zero; an empty text as
// u16 0 alone when emptyAsZero. Texts are cut to fit the signed 16-bit length.
inline void WriteTextBlock(platform::ByteWriter& out, std::string_view text, bool emptyAsZero)
{
    if (text.empty() && emptyAsZero) {
        out.u16(0);
        return;
    }
    if (text.size() > kMaxTextBlock - 1u)
        text = text.substr(0, kMaxTextBlock - 1u);
    out.u16(static_cast<uint16_t>(text.size() + 1));
    out.bytes(text.data(), text.size());
    out.u8(0);
}

// Writes texts joined by TABs as one text block.
inline void WriteTabbedTextBlock(platform::ByteWriter& out, std::initializer_list<std::string_view> parts)
{
    size_t size = parts.size();
    for (std::string_view part : parts)
        size += part.size();
    std::string texts;
    texts.reserve(size);
    bool first = true;
    for (std::string_view part : parts) {
        if (!first)
            texts.append(1, '\t');
        texts.append(part);
        first = false;
    }
    WriteTextBlock(out, texts, false);
}

// Reads a text block (whole up to kMaxTextBlock, so the stream stays on the record boundary)
// and splits it at its first parts.size() - 1 TABs: the last part keeps the rest, the parts
// that have no text are empty. The parts view the reader's buffer.
inline bool ReadTabbedTextBlock(platform::ByteReader& in, std::span<std::string_view> parts)
{
    std::span<const uint8_t> block;
    if (!ReadBlock(in, kMaxTextBlock, block))
        return false;
    std::string_view text = BlockText(block);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i + 1 == parts.size()) {
            parts[i] = text;
            break;
        }
        const size_t tab = text.find('\t');
        parts[i] = text.substr(0, tab);
        text = tab == std::string_view::npos ? std::string_view() : text.substr(tab + 1);
    }
    return true;
}

} // namespace kalvero::record
