// The framing row of every protocol index: what its encoder puts on the line its own parser
// takes back, with what the encoder set in the envelope (the Modbus TCP transaction id).
#include <gtest/gtest.h>

#include <vector>

#include "kalvero/comm/Framing.h"
#include "kalvero/comm/PackUnpack.h"

using namespace kalvero;

TEST(FramingTable, EveryBinaryFramingTakesBackWhatItEncodes)
{
    for (int protocol = 0; protocol < ProtocolCount; ++protocol) {
        SCOPED_TRACE(protocol);
        const TFramingRow& row = FramingOf(protocol);
        if (row.service == TService::LinkText) {
            EXPECT_TRUE(row.tcpOnly);
            EXPECT_EQ(row.encode, nullptr);
            continue;
        }
        // A reply as a device would frame it: Modbus carries the address in the frame,
        // Tamsorbus around it (reply code 1 is success).
        const bool modbus = row.service == TService::Modbus;
        const std::vector<uint8_t> pdu = modbus ? std::vector<uint8_t>{0x11, 0x03, 0x02, 0xAB, 0xCD}
                                                : std::vector<uint8_t>{0x01, 0xAB, 0xCD};
        TEnvelope sent{0x11, 0};
        std::vector<uint8_t> wire(64);
        wire.resize(row.encode(sent, pdu, wire));
        ASSERT_FALSE(wire.empty());
        TReceiveRing ring;
        ring.Push(wire);
        TPortFrame reply;
        ASSERT_EQ(row.parse(ring, reply, sent), modbus ? 3 : 1);
        EXPECT_EQ(reply.address, 0x11);
        int16_t value = 0;
        ASSERT_EQ(UnpackValue(reply, 'i', &value, sizeof value), 0);
        EXPECT_EQ(uint16_t(value), 0xABCD);
        // The next request of a Modbus TCP port has a new id: the old reply is not its own.
        if (row.framing == TFraming::ModbusTcp) {
            TEnvelope next = sent;
            std::vector<uint8_t> again(64);
            row.encode(next, pdu, again);
            EXPECT_NE(next.transactionId, sent.transactionId);
            ring.Push(wire);
            EXPECT_EQ(row.parse(ring, reply, next), -1);
        }
    }
}
