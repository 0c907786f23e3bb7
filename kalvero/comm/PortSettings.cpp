/*
 * Holds the tables that a port's stored baud, protocol and line-mode indexes select, and turns
 * stored fields into what a port uses. ValidBaudIndex, ValidProtocol and ValidLineMode map an
 * out-of-range index to the record's default. EffectiveTimeoutMs and LineSettingsText go through
 * them, so even a damaged record yields a table row. ImpossibleField only names the first
 * out-of-range field and changes nothing.
 */
#include "kalvero/comm/PortSettings.h"

#include <cstring>

namespace kalvero {

// The three fastest rates keep the 1500 ms of the rates below them: at these speeds the
// device's turnaround, not the characters on the line, sets the reply time.
const std::array<TBaudRow, BaudCount> BaudTable = {{
    {"300", 300, 5000},
    {"600", 600, 5000},
    {"1200", 1200, 3900},
    {"2400", 2400, 2100},
    {"4800", 4800, 1500},
    {"9600", 9600, 1500},
    {"19200", 19200, 1500},
    {"38400", 38400, 1500},
    {"57600", 57600, 1500},
    {"115200", 115200, 1500},
    {"230400", 230400, 1500},
    {"460800", 460800, 1500},
    {"921600", 921600, 1500},
}};

// Row order is the stored protocol index (TPortProtocol): RTU N,8,1 sits at index 7, after
// Tamsorbus, so reordering rows would change what stored records mean.
const std::array<TProtocolRow, ProtocolCount> ProtocolTable = {{
    {TFraming::ModbusAscii, "N,8,1"},
    {TFraming::ModbusAscii, "E,7,1"},
    {TFraming::ModbusAscii, "O,7,1"},
    {TFraming::ModbusRtu, "N,8,2"},
    {TFraming::ModbusRtu, "E,8,1"},
    {TFraming::ModbusRtu, "O,8,1"},
    {TFraming::Tamsorbus, "N,8,1"},
    {TFraming::ModbusRtu, "N,8,1"},
    {TFraming::ModbusTcp, "N,8,1"},
    {TFraming::LinkTcp, "N,8,1"},
}};

// Rows 3 to 5 have no dialog text and send nothing on a COM line; they exist so that those stored
// values still index a row.
const std::array<TLineModeRow, LineModeCount> LineModeTable = {{
    {"Auto RS485", TLineKind::Com, TComWrite::Plain},
    {"RTS Control ", TLineKind::Com, TComWrite::WithRts},
    {"Socket", TLineKind::Tcp, TComWrite::None},
    {"", TLineKind::Com, TComWrite::None},
    {"", TLineKind::Com, TComWrite::None},
    {"", TLineKind::Com, TComWrite::None},
}};

// Each returns v unchanged when it indexes its table: ValidBaudIndex(13) and ValidBaudIndex(-1)
// both give DefaultBaudIndex, while ValidBaudIndex(4) gives 4.
int ValidBaudIndex(int v) { return v >= 0 && v < BaudCount ? v : DefaultBaudIndex; }
int ValidProtocol(int v) { return v >= 0 && v < ProtocolCount ? v : DefaultProtocol; }
int ValidLineMode(int v) { return v >= 0 && v < LineModeCount ? v : DefaultLineMode; }

namespace {

// The highest TCP port number.
constexpr int32_t kLastSocketPort = 65535;

// Both bounds are inclusive; the allowed text joins them with an en dash, so a stored speed of 20
// gives value "20" and allowed "0–12".
std::optional<TPortFieldProblem> OutsideRange(const char* field, int32_t v, int32_t first, int32_t last)
{
    if (v >= first && v <= last)
        return std::nullopt;
    return TPortFieldProblem{field, std::to_string(v), std::to_string(first) + "–" + std::to_string(last)};
}

} // namespace

std::optional<TPortFieldProblem> ImpossibleField(const TPortSettings& s)
{
    // The COM number is 0-based: 0 opens COM1, the last one COM100.
    const struct {
        const char* field;
        int32_t value, first, last;
    } ranges[] = {
        {"numer portu COM", s.portNumber, 0, kStoredPortCount - 1},
        {"prędkość", s.baudIndex, 0, BaudCount - 1},
        {"protokół", s.protocol, 0, ProtocolCount - 1},
        {"typ łącza", s.lineMode, 0, LineModeCount - 1},
        {"port TCP", s.socketPort, 0, kLastSocketPort},
    };
    // Fields are checked in table order and the first bad one wins: a record with both a bad COM
    // number and a bad protocol names only the COM number.
    for (const auto& r : ranges)
        if (auto problem = OutsideRange(r.field, r.value, r.first, r.last))
            return problem;
    // The host is a fixed array of HostSize bytes; without a zero byte anywhere in it, it cannot
    // be read as a C string, hence the limit of HostSize - 1 characters.
    if (std::memchr(s.host.data(), 0, TPortSettings::HostSize) == nullptr)
        return TPortFieldProblem{"adres IP", "bez zakończenia",
                                 "najwyżej " + std::to_string(TPortSettings::HostSize - 1) + " znaków"};
    return std::nullopt;
}

int EffectiveTimeoutMs(int storedTimeout, int baudIndex)
{
    // Any stored value below MinExplicitTimeoutMs, zero and negatives included, is automatic: 50
    // at baud index 2 (1200) gives 3900 ms, while 250 stays 250.
    if (storedTimeout >= MinExplicitTimeoutMs)
        return storedTimeout;
    return BaudTable[size_t(ValidBaudIndex(baudIndex))].autoTimeoutMs;
}

std::string LineSettingsText(int baudIndex, int protocol)
{
    // An out-of-range index takes the default row instead of reading past a table; baud index 5
    // with protocol 4 gives "9600,E,8,1".
    std::string s = BaudTable[size_t(ValidBaudIndex(baudIndex))].text;
    s += ',';
    s += ProtocolTable[size_t(ValidProtocol(protocol))].lineFormat;
    return s;
}

} // namespace kalvero
