// Reply parsing in memory: a reply of 10 registers put into the receive ring and parsed, per
// framing. items_per_second is frames per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "kalvero/comm/ModbusAscii.h"
#include "kalvero/comm/ModbusRtu.h"
#include "kalvero/comm/ModbusTcp.h"
#include "kalvero/comm/PackUnpack.h"
#include "kalvero/comm/TamsorbusFrame.h"

using namespace kalvero;

namespace {

// Builds the reply PDU for a register read: unit 1, the function code, a byte count of 20, then 10
// registers of two bytes each (i and i*7).
std::vector<uint8_t> RegisterReply(uint8_t function)
{
    std::vector<uint8_t> pdu{1, function, 20};
    for (int i = 0; i < 10; ++i) {
        pdu.push_back(uint8_t(i));
        pdu.push_back(uint8_t(i * 7));
    }
    return pdu;
}

// Each iteration pushes the whole frame, parses it into reply and unpacks the first value as an
// int16, so every run also pays for one unpack.
template <class Parse>
void ParseLoop(benchmark::State& state, const std::vector<uint8_t>& frame, Parse parse)
{
    TReceiveRing ring;
    TPortFrame reply;
    int16_t first = 0;
    for (auto _ : state) {
        ring.Push(frame);
        // r and first go through DoNotOptimize so the parse and unpack are not optimized away.
        int r = parse(ring, reply);
        UnpackValue(reply, 'i', &first, sizeof first);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(first);
        ring.read = ring.write; // what a port's Send does before the next request
    }
    // One frame per iteration, so items_per_second counts frames and bytes_processed uses the full
    // frame, including any noise byte.
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

void BM_ParseRtuReply(benchmark::State& state)
{
    auto pdu = RegisterReply(3);
    // The buffer has room for the PDU plus two bytes and is cut to the length EncodeModbusRtu
    // returns.
    std::vector<uint8_t> frame(pdu.size() + 2);
    frame.resize(EncodeModbusRtu(pdu, frame));
    ParseLoop(state, frame, [](TReceiveRing& r, TPortFrame& f) { return ParseModbusRtuReply(r, f); });
}

void BM_ParseRtuReplyAfterNoise(benchmark::State& state)
{
    // A stale byte in front: every start before the reply is tried first.
    auto pdu = RegisterReply(3);
    std::vector<uint8_t> frame(pdu.size() + 2);
    frame.resize(EncodeModbusRtu(pdu, frame));
    frame.insert(frame.begin(), 0x00);
    ParseLoop(state, frame, [](TReceiveRing& r, TPortFrame& f) { return ParseModbusRtuReply(r, f); });
}

void BM_ParseTcpReply(benchmark::State& state)
{
    auto pdu = RegisterReply(3);
    // Six bytes of room beyond the PDU; the same 42 is given to the encoder and the parser, so the
    // reply matches what the parser expects.
    std::vector<uint8_t> frame(pdu.size() + 6);
    frame.resize(EncodeModbusTcp(42, pdu, frame));
    ParseLoop(state, frame, [](TReceiveRing& r, TPortFrame& f) { return ParseModbusTcpReply(r, f, 42); });
}

void BM_ParseAsciiReply(benchmark::State& state)
{
    auto pdu = RegisterReply(3);
    // The ASCII encoding is longer than the PDU, so the buffer is sized by ModbusAsciiFrameSize
    // and trimmed afterwards.
    std::vector<uint8_t> frame(ModbusAsciiFrameSize(pdu.size()));
    frame.resize(EncodeModbusAscii(pdu, frame));
    ParseLoop(state, frame, [](TReceiveRing& r, TPortFrame& f) { return ParseModbusAsciiReply(r, f); });
}

void BM_ParseTamsorbusReply(benchmark::State& state)
{
    std::vector<uint8_t> payload{0x01};
    for (int i = 0; i < 20; ++i)
        payload.push_back(uint8_t(i * 13));
    // The buffer is sized for the longest possible frame and trimmed to what EncodeTamsorbus
    // wrote.
    std::vector<uint8_t> frame(TamsorbusMaxFrameSize(payload.size()));
    frame.resize(EncodeTamsorbus(12, payload, frame));
    ParseLoop(state, frame, [](TReceiveRing& r, TPortFrame& f) { return ParseTamsorbusReply(r, f); });
}

} // namespace

BENCHMARK(BM_ParseRtuReply);
BENCHMARK(BM_ParseRtuReplyAfterNoise);
BENCHMARK(BM_ParseTcpReply);
BENCHMARK(BM_ParseAsciiReply);
BENCHMARK(BM_ParseTamsorbusReply);
