/*
 * Checks the port-settings tables and the record validation without any line. The tables turn a
 * stored timeout and baud index into the timeout in use, turn baud and protocol indexes into line
 * text, and replace any field outside its table with its default. ImpossibleField reports the
 * first impossible field of a record, and the last test moves whole records into the port array
 * and back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "kalvero/comm/PortSettings.h"
#include "kalvero/comm/Ports.h"

using namespace kalvero;

// A stored timeout of 100 ms or more is used as given. Below 100 (-1, 0, 99) the timeout comes
// from the baud index: 5000 at index 0 or 1, 3900 at 2, 2100 at 3, 1500 at 4, 5 and 9.
TEST(PortTables, EffectiveTimeout)
{
    struct Case {
        int stored, baudIndex, expected;
    } cases[] = {
        {-1, 5, 1500}, {99, 5, 1500}, {100, 5, 100}, {2001, 5, 2001}, {0, 0, 5000}, {-1, 1, 5000},
        {-1, 2, 3900}, {-1, 3, 2100}, {-1, 4, 1500}, {-1, 9, 1500},
        // outside the table: the default baud index
        {-1, 13, 1500}, {-1, -1, 1500},
    };
    // Index 13 and -1 both give 1500, the value of the default index 5.
    for (const auto& c : cases)
        EXPECT_EQ(EffectiveTimeoutMs(c.stored, c.baudIndex), c.expected) << c.stored << " at " << c.baudIndex;
    // The fast end of the baud table never yields a derived timeout shorter than an explicit one
    // may be.
    for (int b = 10; b < BaudCount; ++b)
        EXPECT_GE(EffectiveTimeoutMs(-1, b), MinExplicitTimeoutMs) << b;
}

TEST(PortTables, LineSettingsText)
{
    struct Case {
        int baud, protocol;
        const char* text;
    } cases[] = {
        {5, 0, "9600,N,8,1"}, {5, 1, "9600,E,7,1"}, {6, 2, "19200,O,7,1"}, {0, 3, "300,N,8,2"},
        {9, 4, "115200,E,8,1"}, {12, 5, "921600,O,8,1"}, {3, 6, "2400,N,8,1"}, {7, 7, "38400,N,8,1"},
        // fields outside their tables are defaulted, never used as indexes
        {40, 0, "9600,N,8,1"}, {5, 10, "9600,N,8,1"}, {-2, -5, "9600,N,8,1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineSettingsText(c.baud, c.protocol), c.text);
}

// Each input goes through all three clamps at once. Baud indexes pass from 0 to 12, protocols from
// 0 to 9 and line modes from 0 to 5. Anything else becomes 5, 0 and 0; for example, 12 stays 12 as
// a baud index but becomes protocol 0.
TEST(PortTables, OutOfRangeFieldsTakeTheirDefaults)
{
    struct Case {
        int v, baud, proto, mode;
    } cases[] = {
        {-1, 5, 0, 0}, {0, 0, 0, 0}, {5, 5, 5, 5}, {6, 6, 6, 0}, {9, 9, 9, 0}, {12, 12, 0, 0}, {13, 5, 0, 0},
        {1 << 30, 5, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValidBaudIndex(c.v), c.baud) << c.v;
        EXPECT_EQ(ValidProtocol(c.v), c.proto) << c.v;
        EXPECT_EQ(ValidLineMode(c.v), c.mode) << c.v;
    }
}

// Each field at both ends of what a port takes and one step beyond; the first field outside is
// named, in record order, and fields a port reads any value of are never named.
TEST(PortTables, ImpossibleFieldIsTheFirstOutsideItsTable)
{
    struct Case {
        const char* what;
        void (*set)(TPortSettings&);
        const char* field; // nullptr: the record is sound
        const char* value;
        const char* allowed;
    };
    // Each case starts from the defaults of port 3 and changes only the fields it names.
    const Case cases[] = {
        {"defaults", [](TPortSettings&) {}, nullptr, nullptr, nullptr},
        {"last of each", [](TPortSettings& s) {
             // The largest accepted value of every field; a 29-character host is still accepted.
             s.portNumber = 99, s.baudIndex = 12, s.protocol = 9, s.lineMode = 5, s.socketPort = 65535;
             s.SetHost(std::string(29, 'h'));
         }, nullptr, nullptr, nullptr},
        {"any timeout and reserved", [](TPortSettings& s) { s.timeout = INT32_MIN, s.reserved = INT32_MAX; },
         nullptr, nullptr, nullptr},
        {"COM number", [](TPortSettings& s) { s.portNumber = 100; }, "numer portu COM", "100", "0–99"},
        {"negative COM number", [](TPortSettings& s) { s.portNumber = -1; }, "numer portu COM", "-1", "0–99"},
        {"speed", [](TPortSettings& s) { s.baudIndex = 13; }, "prędkość", "13", "0–12"},
        {"protocol", [](TPortSettings& s) { s.protocol = 1291845632; }, "protokół", "1291845632", "0–9"},
        {"negative protocol", [](TPortSettings& s) { s.protocol = -1; }, "protokół", "-1", "0–9"},
        {"line mode", [](TPortSettings& s) { s.lineMode = 6; }, "typ łącza", "6", "0–5"},
        {"TCP port", [](TPortSettings& s) { s.socketPort = 65536; }, "port TCP", "65536", "0–65535"},
        {"negative TCP port", [](TPortSettings& s) { s.socketPort = -1; }, "port TCP", "-1", "0–65535"},
        {"host without its end", [](TPortSettings& s) { s.host.fill('x'); }, "adres IP", "bez zakończenia",
         "najwyżej 29 znaków"},
        {"two fields: the first in the record", [](TPortSettings& s) { s.socketPort = -5, s.protocol = 10; },
         "protokół", "10", "0–9"},
    };
    // SCOPED_TRACE labels any failure with the case name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPortSettings s = TPortSettings::Defaults(3);
        c.set(s);
        const auto problem = ImpossibleField(s);
        if (!c.field) {
            // The streamed message is evaluated only when the expectation fails, so problem is
            // dereferenced only when it holds a value.
            EXPECT_FALSE(problem.has_value()) << problem->field;
            continue;
        }
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->field, c.field);
        EXPECT_EQ(problem->value, c.value);
        EXPECT_EQ(problem->allowed, c.allowed);
    }
}

// PortsFromRecords is called before ConstructPorts and after it. The first call must be a no-op.
TEST(PortRecords, PortsTakeTheStoredRecordsAndGiveThemBack)
{
    PortRecords records = DefaultPortRecords();
    PortsFromRecords(records); // before the ports exist: nothing to do, no crash

    ConstructPorts();
    TPortSettings tcp = TPortSettings::Defaults(42);
    tcp.protocol = ppModbusTcp;
    tcp.lineMode = lmSocket;
    tcp.timeout = 2001;
    tcp.socketPort = 502;
    tcp.SetHost("10.1.2.3");
    records[42] = tcp;
    records[7].baudIndex = 9;
    // Copying records into the ports only stores them, so port 42 stays closed even with a
    // complete socket record.
    PortsFromRecords(records);
    EXPECT_EQ(Ports[42].StoredSettings(), tcp);
    EXPECT_EQ(Ports[42].OpenState(), PortClosed) << "stored, not applied: nothing is opened";
    EXPECT_EQ(Ports[7].StoredSettings().baudIndex, 9);

    PortRecords back = DefaultPortRecords();
    // Starting from fresh defaults, the read-back must match every record, the edited and the
    // untouched alike.
    PortsToRecords(back);
    EXPECT_EQ(back, records);
    DestroyPorts();
}
