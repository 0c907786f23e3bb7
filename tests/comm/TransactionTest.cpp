// Transactions on a scripted serial line with a manual clock: statuses, timing rules,
// hand-over, broadcasts, Tamsorbus repeats.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QStringList>

#include "kalvero/comm/ModbusTcp.h"
#include "kalvero/comm/TamsorbusFrame.h"
#include "tests/comm/FakeLine.h"
#include "tests/peers/SlavePattern.h"

using namespace kalvero;
using namespace commtest;

namespace {

// Unframes the most recent frame the port wrote, using the rig's own framing, so callers compare
// bare PDUs whatever the protocol. With no writes it records a failure and returns an empty PDU,
// so the comparison that follows fails too rather than reading past the end.
Bytes LastPdu(FakePortRig& rig)
{
    Bytes pdu;
    EXPECT_FALSE(rig.line.writes.empty());
    if (!rig.line.writes.empty()) {
        EXPECT_TRUE(UnframeModbus(rig.Framing(), rig.line.writes.back(), pdu));
    }
    return pdu;
}

// Pulls `count` 16-bit values of type 'i' from the port's result buffer `which`. The tests pass 0
// after asynchronous calls and 1 after blocking ones. Each value goes through uint16_t, so a word
// of -1 comes back as 65535 and compares equal to the fake slave's unsigned register values.
std::vector<int> Registers(TPort& port, int which, int count)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i) {
        int16_t w = 0;
        // A nonzero result means the buffer ran out before `count` values; the streamed index
        // tells which one failed.
        EXPECT_EQ(port.Unpack('i', w, which), 0) << i;
        v.push_back(uint16_t(w));
    }
    return v;
}

// Expected holding-register values for `count` consecutive registers starting at `reg`, taken from
// the same pattern the fake slave answers with.
std::vector<int> Holding(int reg, int count)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back(SlaveHolding(reg + i));
    return v;
}

Bytes Tams(uint16_t address, const Bytes& payload)
{
    // The buffer is first sized for the largest frame this payload could need, then cut down to
    // the length EncodeTamsorbus reports it actually wrote.
    Bytes out(TamsorbusMaxFrameSize(payload.size()));
    out.resize(EncodeTamsorbus(address, payload, out));
    return out;
}

// Answers Tamsorbus requests: `codes` gives the reply code of each request in turn (the last
// one repeats); a read answers two data bytes made of the register number.
void AnswerTamsorbus(FakePortRig& rig, std::vector<int> codes, std::vector<Bytes>* payloads = nullptr)
{
    // The counter lives behind a shared pointer because the lambda is not mutable. Its by-value
    // captures cannot change, but the pointed-to count can, and every copy of the handler shares
    // it.
    auto n = std::make_shared<size_t>(0);
    rig.line.onWrite = [&rig, codes, payloads, n](const Bytes& frame) {
        uint16_t address;
        Bytes payload;
        ASSERT_TRUE(DecodeTamsorbus(frame, address, payload));
        if (payloads)
            payloads->push_back(payload);
        // The index is clamped to the last code, so codes {Busy, Ok} answer busy to request 0 and
        // Ok to request 1 and to every later request.
        const int code = codes[std::min(*n, codes.size() - 1)];
        ++*n;
        Bytes reply{uint8_t(code)};
        // A read reply echoes payload bytes 1 and 2, the register number high and low. A read of
        // 0x1234 therefore unpacks as 0x1234, as the asynchronous read test expects.
        if (payload[0] == TamsorbusFnRead) {
            reply.push_back(payload[1]);
            reply.push_back(payload[2]);
        }
        // The reply arrives 3 ms after the request was written, so the port sees it only once the
        // clock has moved on.
        rig.line.Deliver(Tams(address, reply), 3);
    };
}

// ASCII, RTU and TCP framings; every test looping over this list must behave the same in each.
const int ModbusProtocols[] = {ppAsciiN81, ppRtuN81, ppModbusTcp};

} // namespace

// Registers 30000 to 39999 select function 4 and go out with 30000 subtracted; for example 30001
// becomes 1 and 39999 becomes 9999. Every other number, including 29999 and 40001, selects
// function 3 and goes out unchanged.
TEST(ModbusRead, RegisterNumbersChooseTheFunction)
{
    struct Case {
        int reg, function, wireReg;
    } cases[] = {
        {30001, 4, 1}, {40001, 3, 40001}, {3, 3, 3}, {30000, 4, 0}, {39999, 4, 9999}, {29999, 3, 29999},
    };
    for (const auto& c : cases) {
        FakePortRig rig;
        ASSERT_EQ(rig.SendAsync([&] { return rig.port->ReadRegistersAsync(1, c.reg, 2); }), psPending);
        const Bytes pdu = LastPdu(rig);
        // PDU layout: address, function, register high, register low, count high, count low.
        EXPECT_EQ(pdu, (Bytes{0x01, uint8_t(c.function), uint8_t(c.wireReg >> 8), uint8_t(c.wireReg), 0x00, 0x02}))
            << c.reg;
    }
}

TEST(ModbusRead, AsynchronousReadInEveryFraming)
{
    for (int protocol : ModbusProtocols) {
        SCOPED_TRACE(protocol);
        FakePortRig rig(protocol);
        rig.AnswerModbus(25);
        int calls = 0;
        // RunAsync counts calls. At least three are needed: one that only sends, at least one that
        // finds the reply still travelling, and one that takes it.
        EXPECT_EQ(rig.RunAsync([&] { return rig.port->ReadRegistersAsync(7, 120, 5); }, &calls), psRegisters);
        EXPECT_GE(calls, 3) << "the first call only sends";
        EXPECT_EQ(rig.line.writes.size(), 1u);
        EXPECT_EQ(Registers(*rig.port, 0, 5), Holding(120, 5));
        int16_t extra;
        // Only five values were read, so a sixth Unpack fails with -1; the result buffer holds
        // exactly the reply.
        EXPECT_EQ(rig.port->Unpack('i', extra, 0), -1);
        // A finished transaction leaves state 0, so the next call starts a new request instead of
        // waiting on the old one.
        EXPECT_EQ(rig.port->TransactionState(), 0);
        // The record is free: a new request goes out, after the line's quiet deadline.
        EXPECT_EQ(rig.SendAsync([&] { return rig.port->ReadRegistersAsync(7, 120, 5); }), psPending);
        EXPECT_EQ(rig.line.writes.size(), 2u);
    }
}

TEST(ModbusRead, BlockingReadInEveryFraming)
{
    for (int protocol : ModbusProtocols) {
        SCOPED_TRACE(protocol);
        FakePortRig rig(protocol);
        rig.AnswerModbus(30);
        // Register 30010 is an input register, so the values come from the input pattern at 10 to
        // 12, and a blocking call leaves them in buffer 1.
        EXPECT_EQ(rig.port->ReadRegisters(7, 30010, 3), psRegisters);
        std::vector<int> input;
        for (int i = 0; i < 3; ++i)
            input.push_back(SlaveInput(10 + i));
        EXPECT_EQ(Registers(*rig.port, 1, 3), input);
        EXPECT_EQ(rig.port->TransactionState(), 0);
    }
}

TEST(ModbusRead, ExceptionRepliesComeBackWithBit7)
{
    for (int protocol : ModbusProtocols) {
        SCOPED_TRACE(protocol);
        FakePortRig rig(protocol);
        // Every request is answered with its own function code plus bit 7 and exception code 2.
        // The transaction id is echoed so the TCP framing matches the request.
        rig.line.onWrite = [&](const Bytes& frame) {
            Bytes pdu;
            uint16_t tid = 0;
            ASSERT_TRUE(UnframeModbus(rig.Framing(), frame, pdu, &tid));
            rig.line.Deliver(FrameModbus(rig.Framing(), {pdu[0], uint8_t(pdu[1] | 0x80), 0x02}, tid), 5);
        };
        // Each failure comes back as 128 plus the function code. For example 131 is function 3 for
        // holding register 100, 132 is function 4 for 30100, 144 is function 16 and 134 is
        // function 6.
        EXPECT_EQ(rig.RunAsync([&] { return rig.port->ReadRegistersAsync(1, 100, 1); }), 131);
        EXPECT_EQ(rig.port->ReadRegisters(1, 30100, 1), 132);
        const int16_t v = 1;
        rig.port->Pack('i', &v);
        EXPECT_EQ(rig.port->WriteRegisters(1, 100, 1), 144);
        rig.port->Pack('i', &v);
        EXPECT_EQ(rig.port->WriteRegister(1, 100), 134);
    }
}

// The polling trace: silent unless its logging rule is on, then each request with its frame and
// each finished reply.
TEST(ModbusRead, TraceOnlyWhenSwitchedOn)
{
    // Static because the message handler must be a captureless lambda, converted to a plain
    // function pointer, so it cannot capture a local list.
    static QStringList traced;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& c, const QString& m) {
        // Only messages of the port's own category are collected, so other Qt output cannot spoil
        // the comparison.
        if (qstrcmp(c.category, "kalvero.devices") == 0)
            traced << m;
    });
    auto read = [] {
        FakePortRig rig(ppRtuN81);
        rig.AnswerModbus(20);
        EXPECT_EQ(rig.RunAsync([&] { return rig.port->ReadRegistersAsync(7, 120, 2); }), psRegisters);
        // A second rig with a 100 ms timeout and no answering slave produces the timeout line of
        // the trace.
        FakePortRig silent(ppRtuN81, 100);
        EXPECT_EQ(silent.RunAsync([&] { return silent.port->ReadRegistersAsync(7, 120, 2); }), psTimeout);
    };
    // With the default filter rules the debug category is off, so this first run must leave
    // nothing traced.
    read();
    EXPECT_TRUE(traced.isEmpty()) << traced.join('\n').toStdString();

    QLoggingCategory::setFilterRules(QStringLiteral("kalvero.devices.debug=true"));
    read();
    // The rules and the previous handler are restored before the checks, so a failing expectation
    // cannot leave tracing switched on for later tests.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    // The frame is the RTU form: address 7, function 3, register 0x0078, count 2, then the two
    // check bytes RTU appends. Both rigs log this same request line.
    const QString request = "port 0: request to address 7, function 3, register 120, count 2: 07 03 00 78 00 02 44 74";
    EXPECT_EQ(traced.join('\n').toStdString(),
              QStringList({request, "port 0: reply 3 from address 7", request,
                           "port 0: timeout, or a reply not to this request"})
                  .join('\n')
                  .toStdString());
}

TEST(ModbusRead, TimeoutAfterTheEffectiveTimeout)
{
    for (int timeout : {100, 1000, 2500}) {
        FakePortRig rig(ppRtuN81, timeout);
        // The request leaves only after the 10 ms quiet deadline, so timing is measured from then.
        const int64_t sent = rig.clock.monotonicMs() + 10; // after the pause
        EXPECT_EQ(rig.RunAsync([&] { return rig.port->ReadRegistersAsync(1, 0, 1); }), psTimeout);
        const int64_t took = rig.clock.monotonicMs() - sent;
        EXPECT_GT(took, timeout);
        // Thirty milliseconds of slack covers RunAsync's clock steps past the deadline.
        EXPECT_LE(took, timeout + 30);

        const int64_t start = rig.clock.monotonicMs();
        EXPECT_EQ(rig.port->ReadRegisters(1, 0, 1), psTimeout);
        EXPECT_GT(rig.clock.monotonicMs() - start, timeout);
        // The blocking bound allows 50 ms: the 20 ms pause blocking calls make before their
        // request, plus the same slack.
        EXPECT_LE(rig.clock.monotonicMs() - start, timeout + 50);
    }
}

TEST(ModbusRead, ReplyOfAnotherAddressIsIgnored)
{
    FakePortRig rig(ppRtuN81, 1000);
    rig.line.onWrite = [&](const Bytes& frame) {
        Bytes pdu;
        ASSERT_TRUE(UnframeModbus(rig.Framing(), frame, pdu));
        Bytes answer = ModbusAnswer(pdu);
        // The reply is rewritten to come from address 5, so it does not answer the request to
        // address 1.
        answer[0] = 5;
        rig.line.Deliver(FrameModbus(rig.Framing(), answer), 5);
    };
    const int64_t sent = rig.clock.monotonicMs() + 10;
    EXPECT_EQ(rig.RunAsync([&] { return rig.port->ReadRegistersAsync(1, 0, 1); }), psTimeout);
    // The wait runs on past 200 ms, so the foreign frame neither ended the read nor was taken as
    // its reply.
    EXPECT_GT(rig.clock.monotonicMs() - sent, 200) << "the wait went on after the foreign reply";
    EXPECT_EQ(rig.port->ReadRegisters(1, 0, 1), psTimeout);
}

// A register reply of the awaited device is taken when it holds two or four bytes a register;
// any other size cannot be unpacked and fails the read at once, well before the timeout.
TEST(ModbusRead, ReplyOfAnotherSizeFailsAtOnce)
{
    struct Case {
        // For 3 registers, 6 bytes means two per register and 12 means four. The sizes 4, 8 and 0
        // fit neither, and the test expects the timeout status for them.
        int dataBytes; // after the byte count, for a read of 3 registers
        int status;
    } cases[] = {{6, psRegisters}, {12, psRegisters}, {4, psTimeout}, {8, psTimeout}, {0, psTimeout}};
    for (int protocol : ModbusProtocols) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(protocol) + ": " + std::to_string(c.dataBytes) + " bytes");
            FakePortRig rig(protocol, 1000);
            rig.line.onWrite = [&](const Bytes& frame) {
                Bytes pdu;
                uint16_t id = 0;
                ASSERT_TRUE(UnframeModbus(rig.Framing(), frame, pdu, &id));
                // Reply header: address, function and the chosen byte count, followed by that many
                // 0x11 filler bytes.
                Bytes answer{pdu[0], pdu[1], uint8_t(c.dataBytes)};
                answer.resize(answer.size() + size_t(c.dataBytes), 0x11);
                rig.line.Deliver(FrameModbus(rig.Framing(), answer, id), 5);
            };
            const int64_t sent = rig.clock.monotonicMs() + 10;
            EXPECT_EQ(rig.RunAsync([&] { return rig.port->ReadRegistersAsync(1, 100, 3); }), c.status);
            // With a 1000 ms timeout, finishing within 100 ms shows a bad size ends the read at
            // once instead of waiting it out.
            EXPECT_LT(rig.clock.monotonicMs() - sent, 100);
            const int64_t start = rig.clock.monotonicMs();
            EXPECT_EQ(rig.port->ReadRegisters(1, 100, 3), c.status);
            EXPECT_LT(rig.clock.monotonicMs() - start, 100);
        }
    }
}

TEST(ModbusRead, ArrivingBytesMoveTheAsynchronousDeadline)
{
    // Timeout 1000 ms: the wait ends 0.2 x 1000 ms after the last bytes that arrived.
    struct Case {
        std::vector<int> arrivals; // ms after sending, each a byte of an unfinished reply
        // Per the cases, the first arrival replaces the fixed deadline with one 200 ms after the
        // latest byte. Bytes at 100 end the wait near 300, well before 1000, and bytes ending at
        // 1200 push it to about 1400.
        int64_t endsAfter;         // the result 2 comes after this long ...
        int64_t endsBy;            // ... and by this long after sending
    } cases[] = {
        {{}, 1000, 1030},
        {{100}, 300, 330},
        {{150, 300, 450, 600, 750, 900, 1050, 1200}, 1400, 1430},
        {{900}, 1100, 1130}, // a reply that starts late extends the wait
    };
    for (const auto& c : cases) {
        FakePortRig rig(ppRtuN81, 1000);
        rig.line.onWrite = [&](const Bytes&) {
            for (int at : c.arrivals)
                rig.line.Deliver(Bytes{0x01}, at);
        };
        // SendAsync brings the read to the point where its request is on the line, so `sent` marks
        // the start of the reply wait.
        ASSERT_EQ(rig.SendAsync([&] { return rig.port->ReadRegistersAsync(1, 0, 1); }), psPending);
        const int64_t sent = rig.clock.monotonicMs();
        int r;
        // Steps of 10 ms, so each bound allows up to 30 ms past the expected end.
        do {
            rig.clock.advanceMs(10);
            r = rig.port->ReadRegistersAsync(1, 0, 1);
        } while (r == psPending);
        EXPECT_EQ(r, psTimeout);
        const int64_t took = rig.clock.monotonicMs() - sent;
        EXPECT_GT(took, c.endsAfter) << c.arrivals.size();
        EXPECT_LE(took, c.endsBy) << c.arrivals.size();
    }
}

TEST(ModbusRead, BlockingCallHandsTheFinishedReadOver)
{
    FakePortRig rig(ppRtuN81);
    rig.AnswerModbus(40);
    ASSERT_EQ(rig.SendAsync([&] { return rig.port->ReadRegistersAsync(1, 4000, 8); }), psPending);
    // A value write from the GUI while the poll's read is pending: it finishes the read first.
    const int16_t v = 321;
    rig.port->Pack('i', &v);
    // The blocking write first completes the pending read, which is why two frames are on the
    // line: the read's, then the write's.
    EXPECT_EQ(rig.port->WriteRegisters(1, 10, 1), psWriteMultiple);
    ASSERT_EQ(rig.line.writes.size(), 2u);

    // The very same read: taken over at once, nothing sent.
    EXPECT_EQ(rig.port->ReadRegistersAsync(1, 4000, 8), psRegisters);
    EXPECT_EQ(rig.line.writes.size(), 2u);
    EXPECT_EQ(Registers(*rig.port, 0, 8), Holding(4000, 8));
    // Taken once only: the next read is a new request.
    EXPECT_EQ(rig.SendAsync([&] { return rig.port->ReadRegistersAsync(1, 4000, 8); }), psPending);
    EXPECT_EQ(rig.line.writes.size(), 3u);
}

TEST(ModbusRead, HandOverThatDoesNotMatchReportsTwoOnce)
{
    struct Case {
        int address, reg, count;
    } cases[] = {
        {1, 4001, 8}, // another register
        {1, 4000, 9}, // another count
        {2, 4000, 8}, // another device
        {1, 34000, 8}, // another function
    };
    for (const auto& c : cases) {
        FakePortRig rig(ppRtuN81);
        rig.AnswerModbus(40);
        ASSERT_EQ(rig.SendAsync([&] { return rig.port->ReadRegistersAsync(1, 4000, 8); }), psPending);
        // The blocking read completes the pending async read before its own request, leaving that
        // result waiting for hand-over.
        EXPECT_EQ(rig.port->ReadRegisters(1, 7, 1), psRegisters);
        const size_t before = rig.line.writes.size();
        // An async call that does not match the finished read gets the timeout status once, with
        // nothing sent, and the unmatched result is dropped.
        EXPECT_EQ(rig.port->ReadRegistersAsync(c.address, c.reg, c.count), psTimeout);
        EXPECT_EQ(rig.line.writes.size(), before) << "nothing sent with the 2";
        // The following call proceeds normally and sends its own request.
        EXPECT_EQ(rig.SendAsync([&] { return rig.port->ReadRegistersAsync(c.address, c.reg, c.count); }),
                  psPending);
        EXPECT_EQ(rig.line.writes.size(), before + 1);
    }
}

TEST(ModbusRead, PendingReplyForAnotherRequestIsTwo)
{
    FakePortRig rig(ppRtuN81);
    rig.AnswerModbus(5);
    ASSERT_EQ(rig.SendAsync([&] { return rig.port->ReadRegistersAsync(1, 100, 2); }), psPending);
    // By now the reply to register 100, delivered 5 ms after sending, is there. An async call for
    // register 200 gets the timeout status instead of that reply.
    rig.clock.advanceMs(10);
    EXPECT_EQ(rig.port->ReadRegistersAsync(1, 200, 2), psTimeout);
    // The next calls send register 200's own request and take its reply.
    EXPECT_EQ(rig.RunAsync([&] { return rig.port->ReadRegistersAsync(1, 200, 2); }), psRegisters);
    EXPECT_EQ(Registers(*rig.port, 0, 2), Holding(200, 2));
}

TEST(ModbusRead, SlowDevicesGetSilenceBeforeEachRequest)
{
    // A stored timeout of exactly 2001 ms asks for 100 ms without received bytes before a read.
    FakePortRig rig(ppRtuN81, 2001);
    rig.AnswerModbus(5);
    EXPECT_EQ(rig.RunAsync([&] { return rig.port->ReadRegistersAsync(1, 0, 1); }), psRegisters);
    const int64_t replied = rig.clock.monotonicMs();
    const size_t sent = rig.line.writes.size();
    int calls = 0;
    EXPECT_EQ(rig.RunAsync(
                  [&] {
                      int r = rig.port->ReadRegistersAsync(1, 0, 1);
                      // The lambda returns 0 as soon as a new frame is on the line, so RunAsync
                      // stops at the moment the request leaves and `calls` counts the calls spent
                      // waiting.
                      return rig.line.writes.size() > sent ? 0 : r;
                  },
                  &calls),
              0);
    EXPECT_GE(rig.clock.monotonicMs() - replied, 100);
    // More than five calls shows the 100 ms of line silence held the request back well beyond the
    // quiet deadline.
    EXPECT_GT(calls, 5);

    FakePortRig normal(ppRtuN81, 2000);
    normal.AnswerModbus(5);
    EXPECT_EQ(normal.RunAsync([&] { return normal.port->ReadRegistersAsync(1, 0, 1); }), psRegisters);
    const size_t sentNormal = normal.line.writes.size();
    int normalCalls = 0;
    EXPECT_EQ(normal.RunAsync(
                  [&] {
                      int r = normal.port->ReadRegistersAsync(1, 0, 1);
                      return normal.line.writes.size() > sentNormal ? 0 : r;
                  },
                  &normalCalls),
              0);
    // With 2000 ms there is no extra silence: one call finds the quiet deadline and the next
    // sends.
    EXPECT_EQ(normalCalls, 2) << "only the 10 ms quiet deadline";
}

TEST(ModbusRead, AsynchronousReadWaitsForTheQuietDeadlineWithoutSleeping)
{
    // Calls come one per scheduler step; whatever the steps' spacing, the request goes out at
    // the first call 10 ms or more after the port's first call, and no call moves the clock.
    for (int stepMs : {1, 4, 10, 25}) {
        SCOPED_TRACE(stepMs);
        FakePortRig rig(ppRtuN81);
        rig.AnswerModbus(5);
        const int64_t first = rig.clock.monotonicMs();
        int64_t sentAt = -1;
        int result = psPending;
        // Each iteration makes one call and then advances the clock by the step, like a scheduler;
        // the cap of 100 calls stops a read that never finishes.
        for (int call = 0; call < 100 && result == psPending; ++call) {
            const int64_t before = rig.clock.monotonicMs();
            const size_t writes = rig.line.writes.size();
            result = rig.port->ReadRegistersAsync(1, 0, 1);
            ASSERT_EQ(rig.clock.monotonicMs(), before) << "a call never waits";
            if (rig.line.writes.size() > writes)
                sentAt = before;
            rig.clock.advanceMs(stepMs);
        }
        EXPECT_EQ(result, psRegisters);
        // The asynchronous path never uses the waiter's pauses; only blocking calls do.
        EXPECT_TRUE(rig.waiter.pauses.empty());
        ASSERT_EQ(rig.line.writes.size(), 1u);
        EXPECT_GE(sentAt - first, 10);
        // The request leaves at the first step at or after 10 ms. With 25 ms steps, for example,
        // that is at 25.
        EXPECT_LT(sentAt - first, 10 + stepMs);
    }
}

TEST(ModbusRead, TrafficBeforeTheDeadlineStartsTheQuietPeriodAgain)
{
    // A blocking call of the GUI thread between two steps puts frames on the line: the poll's
    // read waits 10 ms from its next call, not from the call before that traffic.
    FakePortRig rig(ppRtuN81);
    rig.AnswerModbus(5);
    // The first call only starts the quiet deadline, so nothing is written yet.
    ASSERT_EQ(rig.port->ReadRegistersAsync(1, 0, 1), psPending);
    EXPECT_TRUE(rig.line.writes.empty());
    // The blocking read goes out ahead of the async one and becomes the only frame on the line.
    EXPECT_EQ(rig.port->ReadRegisters(1, 50, 2), psRegisters);
    ASSERT_EQ(rig.line.writes.size(), 1u);
    const int64_t afterBlocking = rig.clock.monotonicMs();
    EXPECT_EQ(rig.SendAsync([&] { return rig.port->ReadRegistersAsync(1, 0, 1); }), psPending);
    // Exactly 10 ms after the blocking traffic: the quiet deadline started over when that traffic
    // ended.
    EXPECT_EQ(rig.clock.monotonicMs() - afterBlocking, 10) << "a fresh deadline, then the request";
    // This confirms the frame that followed is the async read of holding register 0, count 1.
    EXPECT_EQ(LastPdu(rig), (Bytes{1, 3, 0, 0, 0, 1}));

    // A port that was closed and reopened starts afresh too.
    EXPECT_EQ(rig.RunAsync([&] { return rig.port->ReadRegistersAsync(1, 0, 1); }), psRegisters);
    // A read is left pending when the port is closed.
    ASSERT_EQ(rig.port->ReadRegistersAsync(1, 0, 1), psPending);
    rig.port->Close();
    rig.clock.advanceMs(1000);
    const size_t writes = rig.line.writes.size();
    EXPECT_EQ(rig.port->ReadRegistersAsync(1, 0, 1), psPending);
    // After closing, a call 1000 ms later still waits instead of sending. A reopened line gets its
    // own quiet deadline, and the old one does not carry over.
    EXPECT_EQ(rig.line.writes.size(), writes) << "the deadline of the closed line is gone";
}

TEST(ModbusRead, BlockingCallsPauseBeforeTheirRequests)
{
    struct Case {
        const char* what;
        int protocol;
        std::function<int(TPort&)> call;
        int pause;
    } cases[] = {
        {"blocking read", ppRtuN81, [](TPort& p) { return p.ReadRegisters(1, 0, 1); }, 20},
        {"write", ppRtuN81, [](TPort& p) {
             const int16_t v = 1;
             p.Pack('i', &v);
             return p.WriteRegister(1, 0);
         }, 20},
        {"slave id", ppRtuN81, [](TPort& p) {
             int id;
             return p.ReportSlaveId(1, id);
         }, 20},
        {"tamsorbus read", ppTamsorbus, [](TPort& p) { return p.TamsorbusReadAsync(1, 0); }, 0},
    };
    for (const auto& c : cases) {
        FakePortRig rig(c.protocol);
        // The handler checks the length of the last pause taken before each write; an empty pause
        // list counts as 0.
        rig.line.onWrite = [&](const Bytes&) {
            const int paused = rig.waiter.pauses.empty() ? 0 : rig.waiter.pauses.back();
            EXPECT_EQ(paused, c.pause) << c.what;
        };
        c.call(*rig.port);
        EXPECT_EQ(rig.line.writes.size(), 1u) << c.what;
    }
}

TEST(ModbusWrite, FramesAndResults)
{
    for (int protocol : ModbusProtocols) {
        SCOPED_TRACE(protocol);
        FakePortRig rig(protocol);
        rig.AnswerModbus(5);
        const int16_t a = 0x0102, b = -1;
        // Pack queues values in order; the write then sends everything queued.
        rig.port->Pack('i', &a);
        rig.port->Pack('i', &b);
        EXPECT_EQ(rig.port->WriteRegisters(3, 0x0456, 2), psWriteMultiple);
        // Function 16 layout: address, 16, register, count, byte count 4, then each value
        // big-endian, so -1 becomes FF FF.
        EXPECT_EQ(LastPdu(rig), (Bytes{3, 16, 0x04, 0x56, 0x00, 0x02, 0x04, 0x01, 0x02, 0xFF, 0xFF}));
        rig.port->Pack('i', &a);
        EXPECT_EQ(rig.port->WriteRegister(3, 0x0010), psWriteSingle);
        // Function 6 carries the single value in place of a count and has no byte count.
        EXPECT_EQ(LastPdu(rig), (Bytes{3, 6, 0x00, 0x10, 0x01, 0x02}));
        EXPECT_EQ(rig.port->TransactionState(), 0);
    }
}

TEST(ModbusWrite, BroadcastsReturnAtOnce)
{
    // The test treats both 0 and 247 as broadcast addresses, for which no reply is awaited.
    for (int address : {0, 247}) {
        FakePortRig rig(ppRtuN81, 1000);
        const int16_t v = 5;
        rig.port->Pack('i', &v);
        const int64_t start = rig.clock.monotonicMs();
        EXPECT_EQ(rig.port->WriteRegisters(address, 1, 1), psWriteMultiple);
        // The clock moves only by the 20 ms pre-request pause, so no reply wait took place.
        EXPECT_EQ(rig.clock.monotonicMs() - start, 20) << "only the pause before the request";
        EXPECT_EQ(LastPdu(rig)[0], address);
        EXPECT_EQ(rig.port->TransactionState(), 0);
    }
}

TEST(ModbusWrite, NothingPackedOrNoPort)
{
    FakePortRig rig(ppRtuN81);
    rig.AnswerModbus(5);
    // With nothing packed both writes fail before touching the line.
    EXPECT_EQ(rig.port->WriteRegisters(1, 0, 1), psNotFit);
    EXPECT_EQ(rig.port->WriteRegister(1, 0), psNotFit);
    EXPECT_TRUE(rig.line.writes.empty());
    // A read's frame leaves no data to be written by a write with nothing packed.
    EXPECT_EQ(rig.RunAsync([&] { return rig.port->ReadRegistersAsync(1, 0, 3); }), psRegisters);
    // A read's own frame does not count as packed data, so the write still has nothing to send.
    EXPECT_EQ(rig.port->WriteRegisters(1, 0, 1), psNotFit);

    // The port cannot be opened: the values packed for that write go with it.
    rig.port->Close();
    // Port 0 is pointed at a device the fake line cannot open, so the write fails with psNotOpen.
    rig.names.Set(0, "/dev/gone");
    const int16_t stale = 0x7777, fresh = 0x0101;
    rig.port->Pack('i', &stale);
    EXPECT_EQ(rig.port->WriteRegisters(1, 0, 1), psNotOpen);
    rig.names.Set(0, "/dev/fake-com1");
    rig.clock.advanceMs(1000);
    rig.port->Pack('i', &fresh);
    EXPECT_EQ(rig.port->WriteRegisters(1, 0, 1), psWriteMultiple);
    // Only the fresh value 0x0101 goes out, which shows the stale value was discarded with the
    // failed write.
    EXPECT_EQ(LastPdu(rig), (Bytes{1, 16, 0, 0, 0, 1, 2, 0x01, 0x01}));
}

TEST(ModbusSlaveId, ReportsTheIdByte)
{
    for (int protocol : ModbusProtocols) {
        FakePortRig rig(protocol);
        rig.AnswerModbus(5);
        int id = -1;
        EXPECT_EQ(rig.port->ReportSlaveId(9, id), psSlaveId) << protocol;
        // 0x2A is the id the fake slave reports; the PDU is just the address and function 17.
        EXPECT_EQ(id, 0x2A);
        EXPECT_EQ(LastPdu(rig), (Bytes{9, 17}));
    }
}

TEST(Preamble, CallsThatDoNotFitThePort)
{
    // The lambdas below capture `id` and `v` by reference; both outlive every call made through
    // `cases`.
    int id;
    const int16_t v = 1;
    struct Case {
        const char* what;
        int protocol;
        std::function<int(TPort&)> call;
        int result;
    } cases[] = {
        {"modbus read on LinkTCP", ppLinkTcp, [](TPort& p) { return p.ReadRegistersAsync(1, 0, 1); }, psNotFit},
        {"blocking read on LinkTCP", ppLinkTcp, [](TPort& p) { return p.ReadRegisters(1, 0, 1); }, psNotFit},
        {"modbus write on LinkTCP", ppLinkTcp, [&](TPort& p) {
             p.Pack('i', &v);
             return p.WriteRegisters(1, 0, 1);
         }, psNotFit},
        {"slave id on LinkTCP", ppLinkTcp, [&](TPort& p) { return p.ReportSlaveId(1, id); }, psNotFit},
        {"tamsorbus on LinkTCP", ppLinkTcp, [](TPort& p) { return p.TamsorbusReadAsync(1, 0); }, psNotFit},
        {"read of address 0", ppRtuN81, [](TPort& p) { return p.ReadRegistersAsync(0, 0, 1); }, psNotFit},
        {"blocking read of address 0", ppRtuN81, [](TPort& p) { return p.ReadRegisters(0, 0, 1); }, psNotFit},
        {"modbus read on Tamsorbus", ppTamsorbus, [](TPort& p) { return p.ReadRegistersAsync(1, 0, 1); }, psNotFit},
        {"modbus write on Tamsorbus", ppTamsorbus, [&](TPort& p) {
             p.Pack('i', &v);
             return p.WriteRegister(1, 0);
         }, psNotFit},
        {"slave id on Tamsorbus", ppTamsorbus, [&](TPort& p) { return p.ReportSlaveId(1, id); }, psNotOpen},
        {"tamsorbus on Modbus", ppRtuN81, [](TPort& p) { return p.TamsorbusRead(1, 0); }, psNotOpen},
        {"tamsorbus write, nothing packed", ppTamsorbus, [](TPort& p) { return p.TamsorbusWrite(1, 0); }, psNotFit},
        {"LinkTCP query on a serial port", ppLinkTcp, [](TPort& p) {
             char buf[8];
             return p.LinkQuery("x", buf, sizeof buf);
         }, psNotFit},
    };
    for (const auto& c : cases) {
        FakePortRig rig(c.protocol);
        EXPECT_EQ(c.call(*rig.port), c.result) << c.what;
        EXPECT_TRUE(rig.line.writes.empty()) << c.what;
        // Every rejected call also empties the request's packed data, so nothing queued carries
        // over to the next call.
        EXPECT_EQ(rig.port->AsyncRequest().PackedLength(), 0) << c.what << ": packed data discarded";
    }
}

TEST(SilentPort, ClosesAfter120SecondsWithoutBytesAndReopens)
{
    struct Case {
        int64_t silentMs;
        bool closes;
    } cases[] = {{121000, true}, {110000, false}};
    for (const auto& c : cases) {
        FakePortRig rig(ppRtuN81, 1000);
        rig.AnswerModbus(5);
        EXPECT_EQ(rig.RunAsync([&] { return rig.port->ReadRegistersAsync(1, 0, 1); }), psRegisters);
        rig.line.onWrite = nullptr; // the device falls silent
        // The clock jumps to 1000 ms short of the silence under test; the timeout wait that
        // follows adds about 1000 ms. That makes about 121 s in the first case, past the 120 s
        // limit, and about 110 s in the second, within it.
        rig.clock.advanceMs(c.silentMs - 1000);
        EXPECT_EQ(rig.RunAsync([&] { return rig.port->ReadRegistersAsync(1, 0, 1); }), psTimeout);
        EXPECT_EQ(rig.port->OpenState() == PortClosed, c.closes) << c.silentMs;
        EXPECT_EQ(rig.line.isOpen, !c.closes);
        const size_t opens = rig.line.openAttempts.size();
        EXPECT_EQ(rig.port->ReadRegistersAsync(1, 0, 1), psPending);
        // A port closed for silence is opened again by the very next call.
        EXPECT_EQ(rig.line.openAttempts.size(), opens + (c.closes ? 1 : 0)) << "reopened at once";
    }
}

TEST(Tamsorbus, AsynchronousRead)
{
    FakePortRig rig(ppTamsorbus);
    std::vector<Bytes> payloads;
    AnswerTamsorbus(rig, {TamsorbusOk}, &payloads);
    EXPECT_EQ(rig.RunAsync([&] { return rig.port->TamsorbusReadAsync(70, 0x1234); }), TamsorbusOk);
    ASSERT_EQ(payloads.size(), 1u);
    // Payload: read function, then the register big-endian; address 70 travels in the frame, not
    // the payload.
    EXPECT_EQ(payloads[0], (Bytes{0x00, 0x12, 0x34}));
    EXPECT_EQ(Registers(*rig.port, 0, 1), std::vector<int>{0x1234});
}

TEST(Tamsorbus, AsynchronousBusyIsPassedOnAndSentAgain)
{
    FakePortRig rig(ppTamsorbus);
    AnswerTamsorbus(rig, {TamsorbusBusy, TamsorbusOk});
    ASSERT_EQ(rig.port->TamsorbusReadAsync(1, 5), psPending);
    rig.clock.advanceMs(10);
    // The busy reply is taken (25 again for the scheduler) ...
    EXPECT_EQ(rig.port->TamsorbusReadAsync(1, 5), TamsorbusBusy);
    // A busy reply still ends the transaction, and state 0 frees the record for the next step.
    EXPECT_EQ(rig.port->TransactionState(), 0);
    EXPECT_EQ(rig.line.writes.size(), 1u);
    // ... and the next step sends the request again.
    rig.clock.advanceMs(10);
    EXPECT_EQ(rig.port->TamsorbusReadAsync(1, 5), psPending);
    EXPECT_EQ(rig.line.writes.size(), 2u);
    // The repeated request is byte for byte the same frame.
    EXPECT_EQ(rig.line.writes[1], rig.line.writes[0]);
    rig.clock.advanceMs(10);
    EXPECT_EQ(rig.port->TamsorbusReadAsync(1, 5), TamsorbusOk);
}

TEST(Tamsorbus, PendingReadOfAnotherRegisterSendsThisOne)
{
    FakePortRig rig(ppTamsorbus);
    std::vector<Bytes> payloads;
    AnswerTamsorbus(rig, {TamsorbusOk}, &payloads);
    ASSERT_EQ(rig.port->TamsorbusReadAsync(1, 5), psPending);
    rig.clock.advanceMs(10);
    // Unlike Modbus, a Tamsorbus read of another register does not get the timeout status; its own
    // request goes out at once.
    EXPECT_EQ(rig.port->TamsorbusReadAsync(1, 6), psPending);
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_EQ(payloads[1], (Bytes{0x00, 0x00, 0x06}));
    EXPECT_EQ(rig.RunAsync([&] { return rig.port->TamsorbusReadAsync(1, 6); }), TamsorbusOk);
    EXPECT_EQ(Registers(*rig.port, 0, 1), std::vector<int>{6});
}

TEST(Tamsorbus, BlockingCallsRepeatWhileBusyButNotForever)
{
    // The retry count comes from the default timing, so the cases follow it if it changes.
    const int retries = TPortTiming{}.tamsorbusBusyRetries;
    struct Case {
        int busyReplies;
        int result;
    } cases[] = {
        {0, TamsorbusOk},
        {2, TamsorbusOk},
        {retries, TamsorbusOk},
        {retries + 1, psTimeout},
        {1000, psTimeout},
    };
    for (bool write : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.busyReplies) + (write ? " write" : " read"));
            FakePortRig rig(ppTamsorbus);
            std::vector<int> codes(size_t(c.busyReplies), TamsorbusBusy);
            codes.push_back(TamsorbusOk);
            AnswerTamsorbus(rig, codes);
            const float f = 2.5f;
            // A write packs a float, so the repeats are checked for writes carrying data as well
            // as for reads.
            if (write)
                rig.port->Pack('f', &f);
            EXPECT_EQ(write ? rig.port->TamsorbusWrite(1, 9) : rig.port->TamsorbusRead(1, 9), c.result);
            // Each busy reply causes one repeat, up to `retries`. For example, `retries` + 1 busy
            // replies stop after `retries` + 1 requests, with the final Ok never asked for.
            const size_t requests = size_t(std::min(c.busyReplies, retries) + 1);
            EXPECT_EQ(rig.line.writes.size(), requests);
            for (const Bytes& w : rig.line.writes)
                EXPECT_EQ(w, rig.line.writes[0]) << "the same request again";
            EXPECT_EQ(rig.port->TransactionState(), 0);
        }
    }
}

TEST(Tamsorbus, WriteSendsThePackedDataAndReturnsTheCode)
{
    for (int code : {TamsorbusOk, 3, 0x41}) {
        FakePortRig rig(ppTamsorbus);
        std::vector<Bytes> payloads;
        AnswerTamsorbus(rig, {code}, &payloads);
        const int16_t v = 0x0A0B;
        rig.port->Pack('i', &v);
        // The reply code is returned unchanged, whether it is Ok, 3 or 0x41; address 300 is
        // accepted.
        EXPECT_EQ(rig.port->TamsorbusWrite(300, 0x0102), code);
        ASSERT_EQ(payloads.size(), 1u);
        // Write payload: function, register big-endian, then the packed value big-endian.
        EXPECT_EQ(payloads[0], (Bytes{TamsorbusFnWrite, 0x01, 0x02, 0x0A, 0x0B}));
    }
}

TEST(Tamsorbus, BlockingReadFinishesAPendingRead)
{
    FakePortRig rig(ppTamsorbus);
    AnswerTamsorbus(rig, {TamsorbusOk});
    ASSERT_EQ(rig.port->TamsorbusReadAsync(1, 5), psPending);
    // The blocking read first completes the pending read of 5, then sends its own request for 6,
    // whose value lands in buffer 1.
    EXPECT_EQ(rig.port->TamsorbusRead(1, 6), TamsorbusOk);
    EXPECT_EQ(Registers(*rig.port, 1, 1), std::vector<int>{6});
    EXPECT_EQ(rig.line.writes.size(), 2u);
    // The async read sends afresh rather than taking a reply over.
    EXPECT_EQ(rig.port->TamsorbusReadAsync(1, 5), psPending);
    EXPECT_EQ(rig.line.writes.size(), 3u);
}
