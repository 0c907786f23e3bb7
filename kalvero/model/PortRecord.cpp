/*
 * Moves TPortSettings records through byte streams and keeps the program's 100 records. Write
 * emits six i32 fields, the socket port and the whole 30-byte host field, 58 bytes in all. Read
 * and ReadLegacy fill a copy and assign it only when every field arrived, so a short read leaves
 * the record as it was.
 */
#include "kalvero/model/PortRecord.h"

#include <algorithm>
#include <cstring>

namespace kalvero {

TPortSettings TPortSettings::Defaults(int index)
{
    TPortSettings s;
    s.portNumber = index;
    return s;
}

std::string TPortSettings::Host() const
{
    // The length is bounded at 29, so a stored field with no terminator still gives at most 29
    // characters.
    size_t n = strnlen(host.data(), HostSize - 1);
    return std::string(host.data(), n);
}

void TPortSettings::SetHost(std::string_view text)
{
    // Clearing first zeroes every byte after the text, so records holding the same host compare
    // equal and write the same bytes.
    host.fill(0);
    std::memcpy(host.data(), text.data(), std::min(text.size(), HostSize - 1));
}

void TPortSettings::Write(platform::ByteWriter& w) const
{
    WriteLegacy(w);
    w.i32(socketPort);
    w.bytes(host.data(), HostSize);
}

bool TPortSettings::Read(platform::ByteReader& r)
{
    TPortSettings s = *this;
    if (!s.ReadLegacy(r) || !r.i32(s.socketPort) || !r.bytes(s.host.data(), HostSize))
        return false;
    *this = s;
    return true;
}

void TPortSettings::WriteLegacy(platform::ByteWriter& w) const
{
    w.i32(portNumber);
    w.i32(baudIndex);
    w.i32(protocol);
    w.i32(lineMode);
    w.i32(timeout);
    w.i32(reserved);
}

bool TPortSettings::ReadLegacy(platform::ByteReader& r)
{
    TPortSettings s = *this;
    if (!r.i32(s.portNumber) || !r.i32(s.baudIndex) || !r.i32(s.protocol) || !r.i32(s.lineMode)
        || !r.i32(s.timeout) || !r.i32(s.reserved))
        return false;
    *this = s;
    return true;
}

PortRecords DefaultPortRecords()
{
    PortRecords r;
    for (int i = 0; i < kStoredPortCount; ++i)
        r[static_cast<size_t>(i)] = TPortSettings::Defaults(i);
    return r;
}

PortRecords& StoredPortRecords()
{
    // A function-local static, built on the first call with each port numbered by its index.
    static PortRecords records = DefaultPortRecords();
    return records;
}

} // namespace kalvero
