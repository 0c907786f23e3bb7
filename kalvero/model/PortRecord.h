#pragma once
// The stored settings of the 100 ports as the configuration file carries them: one
// TPortSettings record (58 bytes, or its first 24 in older files) per port, port 0 first.
// The configuration reader and writer move these records without applying them; the port
// layer takes them from here when a configuration is opened and puts them back before one
// is saved.
#include <array>

#include "kalvero/comm/PortSettings.h"

namespace kalvero {

inline constexpr int kStoredPortCount = 100;

using PortRecords = std::array<TPortSettings, kStoredPortCount>;

// Every port's settings before anything is stored.
inline PortRecords DefaultPortRecords()
{
    PortRecords r;
    for (int i = 0; i < kStoredPortCount; ++i)
        r[static_cast<size_t>(i)] = TPortSettings::Defaults(i);
    return r;
}

// The program's records, read by TSystem::SaveConfig and filled by TSystem::LoadConfig. GUI
// thread only, like the configuration commands that use them.
inline PortRecords& StoredPortRecords()
{
    static PortRecords records = DefaultPortRecords();
    return records;
}

} // namespace kalvero
