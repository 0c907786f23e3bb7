/*
 * Builds the constant table of framing rows, looked up by TFraming or by stored protocol index.
 * Each row wraps one framing's encoder and parser in lambdas of one common signature. The envelope
 * carries the extra state some framings need: Tamsorbus reads the address from it, and Modbus TCP
 * writes a transaction id into it on encode and matches the reply against that id on parse. A
 * compile-time check keeps the array in the enum's order.
 */
#include "kalvero/comm/Framing.h"

#include <array>

#include "kalvero/comm/ModbusAscii.h"
#include "kalvero/comm/ModbusRtu.h"
#include "kalvero/comm/ModbusTcp.h"
#include "kalvero/comm/TamsorbusFrame.h"

namespace kalvero {

namespace {

// Addresses 0 and 247 reach every device on a Modbus line; none of them answers.
bool ModbusBroadcast(int address) { return address == 0 || address == 247; }

constexpr TFramingRow AsciiRow{
    TFraming::ModbusAscii, TService::Modbus, false, false,
    [](TEnvelope&, std::span<const uint8_t> pdu, std::span<uint8_t> out) { return EncodeModbusAscii(pdu, out); },
    [](TReceiveRing& ring, TPortFrame& reply, const TEnvelope&) { return ParseModbusAsciiReply(ring, reply); },
    ModbusBroadcast,
};

constexpr TFramingRow RtuRow{
    TFraming::ModbusRtu, TService::Modbus, false, false,
    [](TEnvelope&, std::span<const uint8_t> pdu, std::span<uint8_t> out) { return EncodeModbusRtu(pdu, out); },
    [](TReceiveRing& ring, TPortFrame& reply, const TEnvelope&) { return ParseModbusRtuReply(ring, reply); },
    ModbusBroadcast,
};

// Tamsorbus rows drop blanks and have no broadcast address, so IsBroadcast is false for every
// address.
constexpr TFramingRow TamsorbusRow{
    TFraming::Tamsorbus, TService::Tamsorbus, false, true,
    [](TEnvelope& e, std::span<const uint8_t> payload, std::span<uint8_t> out) {
        return EncodeTamsorbus(e.address, payload, out);
    },
    [](TReceiveRing& ring, TPortFrame& reply, const TEnvelope&) { return ParseTamsorbusReply(ring, reply); },
    nullptr,
};

constexpr TFramingRow TcpRow{
    TFraming::ModbusTcp, TService::Modbus, false, false,
    [](TEnvelope& e, std::span<const uint8_t> pdu, std::span<uint8_t> out) {
        // A new id is drawn on every encode, so a resent request carries a new id and a late reply
        // to the earlier send is skipped by the parser.
        e.transactionId = NextModbusTcpTransactionId();
        return EncodeModbusTcp(e.transactionId, pdu, out);
    },
    [](TReceiveRing& ring, TPortFrame& reply, const TEnvelope& e) {
        return ParseModbusTcpReply(ring, reply, e.transactionId);
    },
    ModbusBroadcast,
};

// LinkText has no encoder, parser or broadcast test because its reply is gathered apart from the
// ring, and it needs a TCP line.
constexpr TFramingRow LinkTextRow{TFraming::LinkTcp, TService::LinkText, true, false, nullptr, nullptr, nullptr};

// FramingRow indexes this array by TFraming's value, so the order here must follow the enum.
constexpr std::array<TFramingRow, FramingCount> Rows = {AsciiRow, RtuRow, TamsorbusRow, TcpRow, LinkTextRow};

constexpr bool OneRowPerFraming()
{
    for (size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].framing != TFraming(i))
            return false;
    // The count is checked as well: with five rows, LinkTcp must be the fifth enumerator.
    return Rows.size() == size_t(TFraming::LinkTcp) + 1;
}
static_assert(OneRowPerFraming(), "the rows follow TFraming, one each");

} // namespace

const TFramingRow& FramingRow(TFraming f) { return Rows[size_t(f)]; }

// ValidProtocol maps an index outside the protocol table to one inside it before the table is
// indexed.
const TFramingRow& FramingOf(int protocol) { return FramingRow(ProtocolTable[size_t(ValidProtocol(protocol))].framing); }

} // namespace kalvero
