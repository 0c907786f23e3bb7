// Opening, closing, settings, sending and receiving of a port on a scripted serial line.
#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include "kalvero/comm/Ports.h"
#include "platform/ini/IniFile.h"
#include "tests/comm/FakeLine.h"

using namespace kalvero;
using namespace commtest;

// A failed Open returns -1 and a held-back one returns PortClosed without touching the device. The
// first failure records its time; further tries within 50 ms of it still go to the device. From 50
// to 999 ms nothing is tried. At 1000 a try is made and recorded anew, so 1010 is tried, 1600 is
// held back and 2000 is tried again.
TEST(PortOpen, ReopenThrottleAfterAFailedOpen)
{
    FakePortRig rig;
    rig.names.Set(0, "/dev/missing");
    // Milliseconds after the first attempt, and whether an attempt is made then.
    struct Step {
        int64_t at;
        bool attempt;
    } steps[] = {
        {0, true},     // recorded
        {10, true},    // within 50 ms: tried again, not recorded
        {49, true},
        {50, false},   // 50 to 999 ms: no attempt
        {500, false},
        {999, false},
        {1000, true},  // recorded anew
        {1010, true},
        {1600, false},
        {2000, true},
    };
    // Step times are offsets from the rig's fake monotonic clock.
    const int64_t t0 = rig.clock.monotonicMs();
    size_t attempts = 0;
    for (const auto& s : steps) {
        rig.clock.setMonotonicMs(t0 + s.at);
        EXPECT_EQ(rig.port->Open(0), s.attempt ? -1 : PortClosed) << s.at;
        attempts += s.attempt;
        // openAttempts grows by one for each device open call, so it counts real attempts only.
        EXPECT_EQ(rig.line.openAttempts.size(), attempts) << s.at;
    }
}

TEST(PortOpen, CloseClearsTheThrottle)
{
    FakePortRig rig;
    ASSERT_EQ(rig.port->Open(0), 0);
    rig.clock.advanceMs(300);
    rig.port->Close();
    // Close leaves LastActivity far in the past, so the reopen 200 ms later is not held back.
    EXPECT_EQ(rig.port->LastActivity(), std::numeric_limits<int64_t>::min() / 4);
    rig.clock.advanceMs(200);
    EXPECT_EQ(rig.port->Open(0), 0);
    EXPECT_EQ(rig.line.openAttempts.size(), 2u);
}

// Port indexes are zero-based: index n is COM(n+1).
TEST(PortOpen, DeviceNamesOfComPorts)
{
    EXPECT_EQ(ComPortName(0), "COM1");
    EXPECT_EQ(ComPortName(8), "COM9");
    EXPECT_EQ(ComPortName(9), "COM10");
    EXPECT_EQ(ComPortName(99), "COM100");

    SerialPortMap map;
    platform::IniFile ini;
    // Only the [serialports] section counts, and its keys match regardless of case. The COM1 entry
    // under [Application] is ignored, so index 0 keeps its default /dev/ttyS0.
    ini.loadBytes("[Application]\r\nCOM1=/dev/wrong\r\n[serialports]\r\ncom10=/dev/ttyUSB3\r\nCOM100=/dev/ttyACM0\r\n");
    map.Load(ini);
    EXPECT_EQ(map.DevicePath(0), "/dev/ttyS0");
    EXPECT_EQ(map.DevicePath(8), "/dev/ttyS8");
    EXPECT_EQ(map.DevicePath(9), "/dev/ttyUSB3");
    EXPECT_EQ(map.DevicePath(99), "/dev/ttyACM0");
    // Indexes outside 0–99 have no device.
    EXPECT_EQ(map.DevicePath(100), "");
    EXPECT_EQ(map.DevicePath(-1), "");
}

// SetSettings on a closed port stores the record without any termios or open call. The first
// transaction then opens the device mapped to the stored COM number, and OpenState reports that
// index, 6.
TEST(PortOpen, OpensTheComPortOfTheStoredRecord)
{
    FakePortRig rig;
    rig.names.Set(6, "/dev/fake-com7");
    rig.line.AddDevice("/dev/fake-com7");
    TPortSettings s = rig.port->StoredSettings();
    s.portNumber = 6;
    {
        TPortLock lock(*rig.port);
        rig.port->SetSettings(s); // a closed port: no device is touched
    }
    EXPECT_EQ(rig.line.setAttrCalls, 0);
    EXPECT_TRUE(rig.line.openAttempts.empty());
    rig.AnswerModbus();
    EXPECT_EQ(rig.port->ReadRegisters(1, 0, 1), psRegisters);
    ASSERT_EQ(rig.line.openAttempts.size(), 1u);
    EXPECT_EQ(rig.line.openAttempts[0], "/dev/fake-com7");
    EXPECT_EQ(rig.port->OpenState(), 6);
}

// Every case uses a fresh rig, opens it and applies one baud/protocol pair. The test then reads
// back the termios the fake line last received. The last case carries indexes outside both tables
// and must come out as 9600,N,8,1.
TEST(PortSettingsApply, LineFormatReachesTheLine)
{
    struct Case {
        int baudIndex, protocol;
        speed_t speed;
        tcflag_t size;
        bool parity, odd, twoStop;
    } cases[] = {
        {5, ppAsciiN81, B9600, CS8, false, false, false},
        {6, ppAsciiE71, B19200, CS7, true, false, false},
        {0, ppAsciiO71, B300, CS7, true, true, false},
        {9, ppRtuN82, B115200, CS8, false, false, true},
        {3, ppRtuE81, B2400, CS8, true, false, false},
        {12, ppRtuO81, B921600, CS8, true, true, false},
        {4, ppTamsorbus, B4800, CS8, false, false, false},
        {77, 44, B9600, CS8, false, false, false}, // damaged record: defaults
    };
    for (const auto& c : cases) {
        FakePortRig rig;
        ASSERT_EQ(rig.port->Open(0), 0);
        TPortSettings s = rig.port->StoredSettings();
        s.baudIndex = c.baudIndex;
        s.protocol = c.protocol;
        // At least one attribute call must follow SetSettings on an open port.
        const int before = rig.line.setAttrCalls;
        rig.port->SetSettings(s);
        ASSERT_GT(rig.line.setAttrCalls, before);
        const termios& t = rig.line.attr;
        SCOPED_TRACE(rig.port->LineSettings());
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        EXPECT_EQ(bool(t.c_cflag & PARENB), c.parity);
        EXPECT_EQ(bool(t.c_cflag & PARODD), c.odd);
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), c.twoStop);
        EXPECT_FALSE(t.c_cflag & CRTSCTS);
        // VMIN and VTIME of 0, no canonical mode and no echo make reads return at once with
        // whatever bytes have arrived.
        EXPECT_EQ(t.c_cc[VMIN], 0);
        EXPECT_EQ(t.c_cc[VTIME], 0);
        EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
        // RTS is dropped after the settings are applied.
        ASSERT_FALSE(rig.line.modem.empty());
        EXPECT_EQ(rig.line.modem.back().bits, TIOCM_RTS);
        EXPECT_FALSE(rig.line.modem.back().on);
    }
}

// The port works with defaulted baud, protocol and line mode, and a 50 ms timeout, being below
// 100, is replaced by the 1500 ms of the default baud index. GetSettings still returns the record
// exactly as given.
TEST(PortSettingsApply, OutOfRangeFieldsAreDefaultedButStoredAsGiven)
{
    FakePortRig rig;
    TPortSettings s = TPortSettings::Defaults(0);
    s.baudIndex = 13;
    s.protocol = -1;
    s.lineMode = 6;
    s.timeout = 50;
    rig.port->SetSettings(s);
    EXPECT_EQ(rig.port->BaudIndex(), DefaultBaudIndex);
    EXPECT_EQ(rig.port->Protocol(), DefaultProtocol);
    EXPECT_EQ(rig.port->LineMode(), DefaultLineMode);
    EXPECT_EQ(rig.port->EffectiveTimeout(), 1500);
    EXPECT_EQ(rig.port->LineSettings(), "9600,N,8,1");
    TPortSettings back;
    rig.port->GetSettings(back);
    EXPECT_EQ(back, s);
}

// A transaction left pending and bytes already in the ring are both discarded by applying
// settings, even unchanged ones. A TransactionState of 0 means no transaction.
TEST(PortSettingsApply, SetSettingsResetsTransactionAndRing)
{
    FakePortRig rig;
    ASSERT_EQ(rig.SendAsync([&] { return rig.port->ReadRegistersAsync(1, 0, 1); }), psPending);
    ASSERT_EQ(rig.port->TransactionState(), psPending);
    rig.port->Ring().Push(commtest::Bytes{1, 2, 3});
    rig.port->SetSettings(rig.port->StoredSettings());
    EXPECT_EQ(rig.port->TransactionState(), 0);
    EXPECT_EQ(rig.port->Ring().Available(), 0);
}

TEST(PortSend, LineModes)
{
    const Bytes frame{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    // Line modes 3 to 5 send nothing, yet the ring is still emptied before Send returns 0.
    for (int mode : {0, 1, 3, 4, 5}) {
        SCOPED_TRACE(mode);
        FakePortRig rig(ppRtuN81, 1000, mode);
        ASSERT_EQ(rig.port->Open(0), 0);
        // Bytes left in the ring before a send.
        rig.port->Ring().Push(Bytes{9, 9, 9});
        // Clearing the modem log leaves only the RTS changes made by Send.
        rig.line.modem.clear();
        const int n = rig.port->Send(frame);
        EXPECT_EQ(rig.port->Ring().Available(), 0) << "bytes before a request are never its reply";
        if (mode >= 3) {
            EXPECT_EQ(n, 0);
            EXPECT_TRUE(rig.line.writes.empty());
            continue;
        }
        EXPECT_EQ(n, int(frame.size()));
        ASSERT_EQ(rig.line.writes.size(), 1u);
        EXPECT_EQ(rig.line.writes[0], frame);
        // Mode 0 writes the frame without any modem-line change.
        if (mode == 0) {
            EXPECT_TRUE(rig.line.modem.empty());
        } else {
            // RTS up before the frame, down after it has drained.
            ASSERT_EQ(rig.line.modem.size(), 2u);
            EXPECT_TRUE(rig.line.modem[0].on);
            // writesBefore and drainsBefore count the writes and drains made before each modem
            // change. RTS goes on before any write and goes off only after one write and one
            // drain.
            EXPECT_EQ(rig.line.modem[0].writesBefore, 0u);
            EXPECT_FALSE(rig.line.modem[1].on);
            EXPECT_EQ(rig.line.modem[1].writesBefore, 1u);
            EXPECT_EQ(rig.line.modem[1].drainsBefore, 1);
        }
    }
}

// modemNotty makes the modem-line calls fail as on a line without modem control. Send then still
// writes the frame unchanged and returns its length.
TEST(PortSend, RtsModeOnALineWithoutRtsWritesPlainly)
{
    FakePortRig rig(ppRtuN81, 1000, lmRtsControl);
    rig.line.modemNotty = true;
    ASSERT_EQ(rig.port->Open(0), 0);
    const Bytes frame{1, 2, 3};
    EXPECT_EQ(rig.port->Send(frame), 3);
    ASSERT_EQ(rig.line.writes.size(), 1u);
    EXPECT_EQ(rig.line.writes[0], frame);
}

TEST(PortSend, ClosedPortAndVanishedDevice)
{
    FakePortRig rig;
    // A port never opened answers psNotOpen without touching the line.
    EXPECT_EQ(rig.port->Send(Bytes{1}), psNotOpen);
    ASSERT_EQ(rig.port->Open(0), 0);
    // A write that fails marks the port closed and Send returns 0. The handle itself stays open
    // until the next call.
    rig.line.failPending = true;
    EXPECT_EQ(rig.port->Send(Bytes{1}), 0);
    EXPECT_EQ(rig.port->OpenState(), PortClosed);
    EXPECT_TRUE(rig.port->SerialOpen()) << "the handle is closed by the next call";
    rig.line.failPending = false;
    rig.AnswerModbus();
    EXPECT_EQ(rig.port->ReadRegisters(1, 0, 1), psRegisters);
    // The next transaction opens the device again, which makes the second open attempt.
    EXPECT_EQ(rig.line.openAttempts.size(), 2u);
}

// Receive returns the count of bytes taken from the line, 6 here, even when Tamsorbus stores only
// the three that are not blanks.
TEST(PortReceive, BlanksAreDroppedOnlyOnTamsorbus)
{
    for (int protocol : {ppTamsorbus, ppAsciiN81, ppRtuN81}) {
        FakePortRig rig(protocol);
        ASSERT_EQ(rig.port->Open(0), 0);
        rig.line.Deliver(Bytes{'A', ' ', 'B', ' ', ' ', 'C'});
        EXPECT_EQ(rig.port->Receive(), 6);
        const Bytes expected = protocol == ppTamsorbus ? Bytes{'A', 'B', 'C'} : Bytes{'A', ' ', 'B', ' ', ' ', 'C'};
        const TReceiveRing& ring = rig.port->Ring();
        Bytes got;
        for (int i = 0; i < ring.Available(); ++i)
            got.push_back(ring.At(i));
        EXPECT_EQ(got, expected) << protocol;
        // A zero byte at the write position makes the ring contents read as a C string.
        EXPECT_EQ(ring.bytes[size_t(ring.write)], 0) << "the ring reads as text";
        EXPECT_EQ(rig.port->Receive(), 0);
    }
}

// Size + 100 bytes wrap the write position to 100. The last byte delivered lands just before it,
// at 99.
TEST(PortReceive, RingKeepsTheLatestBytes)
{
    FakePortRig rig;
    ASSERT_EQ(rig.port->Open(0), 0);
    Bytes many(TReceiveRing::Size + 100);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = uint8_t(i);
    rig.line.Deliver(many);
    EXPECT_EQ(rig.port->Receive(), int(many.size()));
    const TReceiveRing& ring = rig.port->Ring();
    EXPECT_EQ(ring.write, 100);
    EXPECT_EQ(ring.bytes[99], uint8_t(many.size() - 1));
}

// Close releases the handle, ends the pending transaction, empties the ring and lowers DTR and
// RTS. The two modem changes may come in either order, so only their combined bits are checked.
TEST(PortClose, ReleasesTheLine)
{
    FakePortRig rig;
    ASSERT_EQ(rig.port->Open(0), 0);
    ASSERT_EQ(rig.SendAsync([&] { return rig.port->ReadRegistersAsync(1, 0, 1); }), psPending);
    ASSERT_EQ(rig.port->TransactionState(), psPending);
    rig.port->Ring().Push(Bytes{1, 2});
    rig.line.modem.clear();
    EXPECT_EQ(rig.port->Close(), PortClosed);
    EXPECT_FALSE(rig.line.isOpen);
    EXPECT_EQ(rig.port->OpenState(), PortClosed);
    EXPECT_EQ(rig.port->TransactionState(), 0);
    EXPECT_EQ(rig.port->Ring().Available(), 0);
    // DTR and RTS dropped.
    ASSERT_EQ(rig.line.modem.size(), 2u);
    EXPECT_EQ(rig.line.modem[0].bits | rig.line.modem[1].bits, TIOCM_DTR | TIOCM_RTS);
    EXPECT_FALSE(rig.line.modem[0].on || rig.line.modem[1].on);
}

// A socket record with an empty host or port 0 is never tried. Even with 1000 ms steps past the
// reopen throttle, every transaction answers psNotOpen and no open is attempted.
TEST(PortOpen, SocketPortWithoutHostOrPortNeverOpens)
{
    struct Case {
        const char* host;
        int port;
    } cases[] = {{"", 502}, {"127.0.0.1", 0}};
    for (const auto& c : cases) {
        FakePortRig rig(ppModbusTcp, 1000, lmSocket);
        TPortSettings s = rig.port->StoredSettings();
        s.SetHost(c.host);
        s.socketPort = c.port;
        rig.port->StoreSettings(s);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rig.port->ReadRegistersAsync(1, 0, 1), psNotOpen);
            rig.clock.advanceMs(1000);
        }
        EXPECT_TRUE(rig.line.openAttempts.empty());
    }
}

// ConstructPorts builds the whole array. Each port carries its own index and the defaults of that
// index, starts closed and has an 800 ms timeout from its default record.
TEST(Ports, OneHundredPortsWithFixedIndexes)
{
    ConstructPorts();
    ASSERT_TRUE(Ports.Constructed());
    for (int i = 0; i < TPortArray::size(); ++i) {
        EXPECT_EQ(Ports[i].Index(), i);
        TPortSettings s;
        Ports[i].GetSettings(s);
        EXPECT_EQ(s, TPortSettings::Defaults(i));
        EXPECT_EQ(Ports[i].OpenState(), PortClosed);
        EXPECT_EQ(Ports[i].EffectiveTimeout(), 800);
    }
    // Taking Ports[7] twice gives the same object, so the element does not move while the array is
    // constructed.
    TPort* p7 = &Ports[7];
    EXPECT_EQ(&Ports[7], p7);
    DestroyPorts();
    EXPECT_FALSE(Ports.Constructed());
}
