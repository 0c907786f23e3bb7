#pragma once
// What the three Modbus framings share once a frame's bytes are in a reply record.
#include "kalvero/comm/PortFrame.h"

namespace kalvero {

// Function codes of the register services; a reply with bit 7 set is an exception reply.
inline constexpr uint8_t FnReadHolding = 3;
inline constexpr uint8_t FnReadInput = 4;
inline constexpr uint8_t FnWriteSingle = 6;
inline constexpr uint8_t FnWriteMultiple = 16;
inline constexpr uint8_t FnReportSlaveId = 17;

// The reply's frame bytes (address, function, data) lie at the start of the data area; `data`
// is the count after the function code and `end` the offset (from the data area) where Unpack
// stops. Sets address, function, data length, byte count and the read cursor (after the byte
// count for the register reads). Returns the function code, or -1 when the frame is too short
// or a register read's byte count disagrees with its length.
inline int FinishModbusReply(TPortFrame& reply, int data, int end)
{
    if (data < 0)
        return -1;
    const uint8_t* d = reply.Data();
    uint8_t fn = d[1];
    uint8_t byteCount = data >= 1 ? d[2] : 0;
    bool registers = fn == FnReadHolding || fn == FnReadInput;
    if (registers && data - 1 != byteCount)
        return -1;
    reply.address = d[0];
    reply.function = fn;
    reply.dataLength = data;
    reply.byteCount = byteCount;
    reply.cursor = TPortFrame::HeaderRoom + (registers ? 3 : 2);
    reply.end = TPortFrame::HeaderRoom + end;
    return fn;
}

} // namespace kalvero
