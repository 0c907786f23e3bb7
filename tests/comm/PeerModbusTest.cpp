// Our ports against the libmodbus slave: Modbus TCP on loopback, RTU on one end of a socat
// pseudo-terminal pair mapped as a COM port, and RTU carried over TCP through socat.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <modbus/modbus.h>
#include <poll.h>
#include <thread>

#include "kalvero/comm/Port.h"
#include "tests/peers/Peers.h"
#include "tests/peers/SlavePattern.h"

using namespace kalvero;
using Clock = std::chrono::steady_clock;

namespace {

enum class Transport { Tcp, RtuPty, RtuOverTcp };

std::string Name(const testing::TestParamInfo<Transport>& p)
{
    switch (p.param) {
    case Transport::Tcp: return "Tcp";
    case Transport::RtuPty: return "RtuPty";
    default: return "RtuOverTcp";
    }
}

constexpr int SlaveId = 1;
constexpr int TimeoutMs = 400;

class PeerModbus : public testing::TestWithParam<Transport> {
protected:
    void SetUp() override
    {
        if (GetParam() != Transport::Tcp && !peers::HaveProgram("socat"))
            GTEST_SKIP() << "socat is not installed";
        TPortSettings s = TPortSettings::Defaults(2);
        s.timeout = TimeoutMs;
        switch (GetParam()) {
        case Transport::Tcp:
            slave_ = peers::ModbusSlave::StartTcp(SlaveId);
            ASSERT_TRUE(slave_);
            s.lineMode = lmSocket;
            s.protocol = ppModbusTcp;
            s.SetHost("127.0.0.1");
            s.socketPort = slave_->port;
            break;
        case Transport::RtuPty:
            pair_ = peers::PtyPair::Start(dir_, "com3");
            ASSERT_TRUE(pair_);
            slave_ = peers::ModbusSlave::StartRtu(pair_->b, SlaveId);
            ASSERT_TRUE(slave_);
            names_.Set(2, pair_->a); // COM3
            s.protocol = ppRtuN81;
            break;
        case Transport::RtuOverTcp:
            bridge_ = peers::TcpPtyBridge::Start(dir_, "rtu");
            ASSERT_TRUE(bridge_);
            slave_ = peers::ModbusSlave::StartRtu(bridge_->pty, SlaveId);
            ASSERT_TRUE(slave_);
            s.lineMode = lmSocket;
            s.protocol = ppRtuN81;
            s.SetHost("127.0.0.1");
            s.socketPort = bridge_->port;
            break;
        }
        TPortEnvironment env;
        env.serialPorts = &names_;
        port_ = std::make_unique<TPort>(2, env);
        port_->StoreSettings(s);
        // A connection on loopback may need a second attempt; later calls find the port open.
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (port_->Open(2) < 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(port_->OpenState(), 0);
    }

    // Calls an asynchronous transaction again while it answers 25, waiting for input on the
    // line between calls as a scheduler step would.
    int Async(const std::function<int()>& call)
    {
        auto deadline = Clock::now() + std::chrono::seconds(10);
        int r;
        do {
            r = call();
            if (r != psPending)
                return r;
            pollfd p{port_->LineHandle(), POLLIN, 0};
            ::poll(&p, p.fd >= 0 ? 1 : 0, 5);
        } while (Clock::now() < deadline);
        return r;
    }

    std::vector<int> Words(int which, int count)
    {
        std::vector<int> v;
        for (int i = 0; i < count; ++i) {
            int16_t w = 0;
            EXPECT_EQ(port_->Unpack('i', w, which), 0);
            v.push_back(uint16_t(w));
        }
        return v;
    }

    peers::TempDir dir_;
    std::unique_ptr<peers::PtyPair> pair_;
    std::unique_ptr<peers::TcpPtyBridge> bridge_;
    std::unique_ptr<peers::ModbusSlave> slave_;
    SerialPortMap names_;
    std::unique_ptr<TPort> port_; // last: closed before the peers go
};

std::vector<int> Pattern(uint16_t (*f)(int), int reg, int count)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back(f(reg + i));
    return v;
}

} // namespace

TEST_P(PeerModbus, ReadsHoldingAndInputRegisters)
{
    TPortLock lock(*port_);
    EXPECT_EQ(Async([&] { return port_->ReadRegistersAsync(SlaveId, 100, 10); }), psRegisters);
    EXPECT_EQ(Words(0, 10), Pattern(SlaveHolding, 100, 10));
    EXPECT_EQ(Async([&] { return port_->ReadRegistersAsync(SlaveId, 30020, 4); }), psRegisters);
    EXPECT_EQ(Words(0, 4), Pattern(SlaveInput, 20, 4));
    EXPECT_EQ(port_->ReadRegisters(SlaveId, 40001, 3), psRegisters);
    EXPECT_EQ(Words(1, 3), Pattern(SlaveHolding, 40001, 3));
}

TEST_P(PeerModbus, WritesAreReadBack)
{
    TPortLock lock(*port_);
    const int16_t a = 1234, b = -5;
    const float f = 21.75f;
    port_->Pack('i', &a);
    port_->Pack('i', &b);
    port_->Pack('f', &f);
    EXPECT_EQ(port_->WriteRegisters(SlaveId, 500, 4), psWriteMultiple);
    EXPECT_EQ(Async([&] { return port_->ReadRegistersAsync(SlaveId, 500, 4); }), psRegisters);
    int16_t ra = 0, rb = 0;
    float rf = 0;
    EXPECT_EQ(port_->Unpack('i', ra, 0), 0);
    EXPECT_EQ(port_->Unpack('i', rb, 0), 0);
    EXPECT_EQ(port_->Unpack('f', rf, 0), 0);
    EXPECT_EQ(ra, a);
    EXPECT_EQ(rb, b);
    EXPECT_EQ(rf, f);

    const int16_t single = 0x7ABC;
    port_->Pack('i', &single);
    EXPECT_EQ(port_->WriteRegister(SlaveId, 600), psWriteSingle);
    EXPECT_EQ(port_->ReadRegisters(SlaveId, 599, 3), psRegisters);
    EXPECT_EQ(Words(1, 3), (std::vector<int>{SlaveHolding(599), 0x7ABC, SlaveHolding(601)}));
}

TEST_P(PeerModbus, ExceptionRepliesAreStatuses)
{
    TPortLock lock(*port_);
    // Past the slave's registers: libmodbus answers "illegal data address".
    EXPECT_EQ(Async([&] { return port_->ReadRegistersAsync(SlaveId, SlaveHoldingCount - 2, 5); }), 3 + 128);
    EXPECT_EQ(port_->ReadRegisters(SlaveId, 30000 + SlaveInputCount - 1, 2), 4 + 128);
    const int16_t v = 1;
    port_->Pack('i', &v);
    port_->Pack('i', &v);
    EXPECT_EQ(port_->WriteRegisters(SlaveId, SlaveHoldingCount - 1, 2), 16 + 128);
    // The port goes on normally afterwards.
    EXPECT_EQ(Async([&] { return port_->ReadRegistersAsync(SlaveId, 0, 2); }), psRegisters);
    EXPECT_EQ(Words(0, 2), Pattern(SlaveHolding, 0, 2));
}

TEST_P(PeerModbus, TimeoutWhileTheSlaveIsStoppedThenRecovers)
{
    TPortLock lock(*port_);
    slave_->process->Suspend();
    auto start = Clock::now();
    EXPECT_EQ(Async([&] { return port_->ReadRegistersAsync(SlaveId, 10, 2); }), psTimeout);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(ms, TimeoutMs);
    EXPECT_LT(ms, TimeoutMs + 1000);
    EXPECT_EQ(port_->ReadRegisters(SlaveId, 10, 2), psTimeout);
    slave_->process->Resume();
    // The stopped slave answers the old requests late; those replies must not pass for the
    // answer to a new one.
    EXPECT_EQ(Async([&] { return port_->ReadRegistersAsync(SlaveId, 20, 3); }), psRegisters);
    EXPECT_EQ(Words(0, 3), Pattern(SlaveHolding, 20, 3));
    EXPECT_EQ(port_->ReadRegisters(SlaveId, 30, 2), psRegisters);
    EXPECT_EQ(Words(1, 2), Pattern(SlaveHolding, 30, 2));
}

TEST_P(PeerModbus, BroadcastWriteDoesNotWait)
{
    // Address 0 reaches every slave. 247 is a broadcast for our port too, but a libmodbus RTU
    // slave takes it for another unit and then ignores its line for a while, so it is only
    // sent to the TCP slave, which answers it (late, and the answer must not confuse the port).
    std::vector<int> addresses{0};
    if (GetParam() == Transport::Tcp)
        addresses.push_back(247);
    TPortLock lock(*port_);
    for (int address : addresses) {
        SCOPED_TRACE(address);
        const int16_t v = int16_t(9 + address);
        port_->Pack('i', &v);
        auto start = Clock::now();
        EXPECT_EQ(port_->WriteRegisters(address, 700, 1), psWriteMultiple);
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), TimeoutMs);
        EXPECT_EQ(Async([&] { return port_->ReadRegistersAsync(SlaveId, 700, 2); }), psRegisters);
        EXPECT_EQ(Words(0, 2), (std::vector<int>{v, SlaveHolding(701)}));
    }
}

TEST_P(PeerModbus, ReportSlaveIdAgreesWithLibmodbus)
{
    // What libmodbus's own master reads from a slave of the same build.
    auto reference = peers::ModbusSlave::StartTcp(SlaveId);
    ASSERT_TRUE(reference);
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", reference->port);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(modbus_connect(ctx), 0);
    uint8_t dest[MODBUS_MAX_PDU_LENGTH];
    const int n = modbus_report_slave_id(ctx, sizeof dest, dest);
    modbus_close(ctx);
    modbus_free(ctx);
    ASSERT_GT(n, 0);

    TPortLock lock(*port_);
    int id = -1;
    EXPECT_EQ(port_->ReportSlaveId(SlaveId, id), psSlaveId);
    EXPECT_EQ(id, dest[0]);
}

INSTANTIATE_TEST_SUITE_P(Transports, PeerModbus,
                         testing::Values(Transport::Tcp, Transport::RtuPty, Transport::RtuOverTcp), Name);
