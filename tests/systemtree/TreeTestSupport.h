#pragma once
// Helpers shared by the system-tree tests: text conversion and hand-built object records.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi/Cp1250.h"
#include "platform/binio/ByteStream.h"

namespace kalvero::test {

// Texts of the tests are written in UTF-8; the tree holds Windows-1250.
inline std::string Ansi(std::string_view utf8) { return platform::utf8ToCp1250(utf8); }
inline std::string Utf8(std::string_view ansi) { return platform::cp1250ToUtf8(ansi); }

// An object record head written from the layout: kind code, head block, names block,
// configuration block.
inline void WriteHead(platform::ByteWriter& w, uint32_t kind, int32_t id, uint32_t flags, int32_t serial,
                      std::string_view name, std::string_view description, std::string_view config = {})
{
    w.u32(kind);
    w.u16(14);
    w.i32(id);
    w.u32(flags);
    w.i32(serial);
    w.i16(0);
    std::string names = std::string(name) + "\t" + std::string(description);
    w.u16(static_cast<uint16_t>(names.size() + 1));
    w.bytes(names.data(), names.size());
    w.u8(0);
    if (config.empty()) {
        w.u16(0);
    } else {
        w.u16(static_cast<uint16_t>(config.size() + 1));
        w.bytes(config.data(), config.size());
        w.u8(0);
    }
}

// The settings block of a dictionary record; the children and the terminator follow.
inline void WriteSettings(platform::ByteWriter& w, uint32_t address, int32_t period, uint32_t childKind,
                          int32_t port, int32_t blockLimit)
{
    w.u16(20);
    w.u32(address);
    w.i32(period);
    w.u32(childKind);
    w.i32(port);
    w.i32(blockLimit);
}

// The kind part of a numeric variable.
inline void WriteNumericPart(platform::ByteWriter& w, float minimum, float maximum, float scale, float offset,
                             std::string_view unit, std::string_view format, std::string_view formula)
{
    w.u16(30);
    w.f32(minimum);
    w.f32(maximum);
    w.f32(1e20f); // count state
    w.f32(scale);
    w.f32(offset);
    w.i16(0);
    w.i16(0);
    w.i16(0);
    w.zeros(2);
    w.zeros(2);
    std::string texts = std::string(unit) + "\t" + std::string(format) + "\t" + std::string(formula);
    w.u16(static_cast<uint16_t>(texts.size() + 1));
    w.bytes(texts.data(), texts.size());
    w.u8(0);
}

// A u16-counted block followed by a u16-counted text (alarms and archive triggers).
inline void WriteTwoBlocks(platform::ByteWriter& w, const std::vector<uint8_t>& fixed, std::string_view text)
{
    w.u16(static_cast<uint16_t>(fixed.size()));
    w.bytes(fixed.data(), fixed.size());
    w.u16(static_cast<uint16_t>(text.size() + 1));
    w.bytes(text.data(), text.size());
    w.u8(0);
}

} // namespace kalvero::test
