// Every data type that a register device family offers in its type list, over all families: a
// variable of that type at a register the family polls reads the value seeded in the device's
// registers, and writing the value back sends what the family sends for that type (the same
// registers where values are written as they are read).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/Abvo.h"
#include "kalvero/devices/Ambro.h"
#include "kalvero/devices/Bevra.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/EmvarDolka.h"
#include "kalvero/devices/Fulko.h"
#include "kalvero/devices/Gisko.h"
#include "kalvero/devices/Hevik.h"
#include "kalvero/devices/Ibnar.h"
#include "kalvero/devices/Jomek.h"
#include "kalvero/devices/Kelpa.h"
#include "kalvero/devices/Kovra.h"
#include "kalvero/devices/Mivra.h"
#include "kalvero/devices/Modbus.h"
#include "kalvero/devices/Morza.h"
#include "kalvero/devices/Rumbo.h"
#include "kalvero/devices/Saxel.h"
#include "kalvero/devices/Tobri.h"
#include "kalvero/devices/Tuvik.h"
#include "kalvero/devices/Varko.h"
#include "kalvero/devices/Yarbo.h"
#include "kalvero/devices/Zilvo.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/ZmiennaNum.h"
#include "tests/devices/SimSlave.h"

namespace kalvero {
namespace {

using Words = std::vector<uint16_t>;

// How a seeded value sits in the device: 16-bit registers from the variable's register on, or
// register numbers that each hold 32 bits (two words each).
enum class Area { Regs16, Regs32 };

// What writing the value read back does.
enum class Back {
    Same,    // status 1: the seeded words go out again, over as many registers
    Word,    // status 1: one 16-bit register with `word`
    Refused, // status 0, nothing sent (no value writes, or a type that is never written)
    ReadOnly, // status 16, nothing sent (formula variables)
};

// Seeds, high word first.
const Words kU16{0xFFF0};                 // 65520 unsigned, -16 signed
const Words kFloat{0x4020, 0x0000};       // 2.5
const Words kFloatLowFirst{0x0000, 0x4020}; // 2.5, low word first
const Words kFloatBytesSwapped{0x0000, 0x2040}; // 2.5, least significant byte first
const Words kLong{0x0001, 0xE240};        // 123456
const Words kTenths{0x0000, 0x007B};      // 123
const Words kTwoFloats{0x4140, 0x0000, 0x3F00, 0x0000}; // 12.0 then 0.5
const Words kOffset9999{0x2719};          // 10009

struct Case {
    const char* family;
    int32_t kind;
    int type;
    int reg;
    Area area;
    Words seed;
    double value; // raw value the variable gets (scale 1, offset 0)
    Back back;
    int function = 16;  // of the write
    uint16_t word = 0;  // Back::Word
    const char* formula = nullptr;
};

constexpr Area R16 = Area::Regs16;
constexpr Area R32 = Area::Regs32;

std::vector<Case> Cases()
{
    std::vector<Case> c;
    // Families whose registers from 7000 (or above 6999) are floats in one register number,
    // 16-bit integers below, whatever the variable's type; value writes refused.
    struct ByRegister {
        const char* family;
        int32_t kind;
    };
    for (const ByRegister& f : {ByRegister{"Tobri", kKindTobri}, ByRegister{"Rumbo", kKindRumboH},
                                ByRegister{"Jomek", kKindJomekU}, ByRegister{"Kovra", kKindKovra},
                                ByRegister{"Kelpa", kKindKelpa}, ByRegister{"Saxel", kKindSaxelW},
                                ByRegister{"Gisko", kKindGiskoT}})
        for (int type = 1; type <= 8; ++type)
            c.push_back({f.family, f.kind, type, 7520, R32, kFloat, 2.5, Back::Refused});
    // The Ibnar the same, but a float register is written as a float.
    for (int type = 1; type <= 8; ++type)
        c.push_back({"Ibnar", kKindIbnar, type, 7520, R32, kFloat, 2.5, Back::Same});
    // 16-bit devices: unsigned for "unsigned int", signed otherwise.
    for (int type = 1; type <= 8; ++type) {
        const double v = type == 1 ? 65520.0 : -16.0;
        c.push_back({"Fulko", kKindFulko, type, 4020, R16, kU16, v, Back::Refused});
        c.push_back({"Mivra", kKindMivra, type, 4020, R16, kU16, v, Back::Same});
    }
    // Controllers with a decimal point (1 at start) and formula variables.
    for (int type : {1, 2, 3, 5, 6, 7, 8})
        c.push_back({"Ambro", kKindAmbro, type, 4010, R16, kU16, type == 1 ? 65520.0 : -16.0, Back::Refused});
    c.push_back({"Ambro", kKindAmbro, 4, 4010, R16, {1234}, 123.4, Back::Refused});
    for (int type : {1, 2, 3, 5, 6, 7, 8})
        c.push_back({"Zilvo", kKindZilvoS, type, 4100, R16, kU16, type == 1 ? 65520.0 : -16.0, Back::Same,
                     type <= 2 ? 6 : 16});
    c.push_back({"Zilvo", kKindZilvoS, 4, 4100, R16, kOffset9999, 10, Back::Same});
    c.push_back({"Zilvo", kKindZilvoS, 9, 4100, R16, {}, 5, Back::ReadOnly, 16, 0, "2+3"});
    for (int type : {1, 2, 3, 5, 6, 7, 8})
        c.push_back({"Yarbo", kKindYarbo, type, 4100, R16, kU16, type == 1 ? 65520.0 : -16.0, Back::Same,
                     type <= 2 ? 6 : 16});
    c.push_back({"Yarbo", kKindYarbo, 4, 4100, R16, {1234}, 123.4, Back::Same});
    c.push_back({"Yarbo", kKindYarbo, 9, 4100, R16, {}, 5, Back::ReadOnly, 16, 0, "2+3"});
    for (int type : {1, 2, 6, 7, 8})
        c.push_back({"Bevra", kKindBevra, type, 4100, R16, kU16, type == 1 ? 65520.0 : -16.0, Back::Same});
    // The decimal point is 0 until the status register is read.
    c.push_back({"Bevra", kKindBevra, 3, 4100, R16, {1234}, 1234, Back::Same});
    // Every value write is one 16-bit integer, floats included (rounded, as every write is).
    c.push_back({"Bevra", kKindBevra, 4, 7520, R32, kFloat, 2.5, Back::Word, 16, 3});
    c.push_back({"Bevra", kKindBevra, 5, 4100, R16, kFloat, 2.5, Back::Word, 16, 3});
    c.push_back({"Bevra", kKindBevra, 9, 4100, R16, {}, 5, Back::ReadOnly, 16, 0, "2+3"});
    for (auto [family, kind] : {std::pair{"Emvar", kKindEmvar}, std::pair{"Dolka", kKindDolka}}) {
        for (int type = 1; type <= 7; ++type)
            c.push_back({family, kind, type, 4300, R16, kU16, type == 1 ? 65520.0 : -16.0, Back::Same,
                         type <= 2 ? 6 : 16});
        // ($X >> 0) & 0x0F
        c.push_back({family, kind, 8, 4300, R16, {0x00A5}, 5, Back::Word, 16, 0x0F05});
        c.push_back({family, kind, 9, 4300, R16, {}, 5, Back::ReadOnly, 16, 0, "2+3"});
    }
    // Hevik: hundredths and tenths, 32-bit values over two registers; no writes.
    c.push_back({"Hevik", kKindHevik, 1, 4010, R16, kU16, 65520, Back::Refused});
    c.push_back({"Hevik", kKindHevik, 2, 4010, R16, kU16, -16, Back::Refused});
    c.push_back({"Hevik", kKindHevik, 3, 4010, R16, kLong, 1234.56, Back::Refused});
    c.push_back({"Hevik", kKindHevik, 4, 4010, R16, kU16, -1.6, Back::Refused});
    c.push_back({"Hevik", kKindHevik, 5, 4010, R16, kLong, 123456, Back::Refused});
    for (int type : {6, 7, 8})
        c.push_back({"Hevik", kKindHevik, type, 4010, R16, kU16, -16, Back::Refused});
    // JomekB: by type; no value writes.
    c.push_back({"JomekB", kKindJomekB, 1, 7100, R16, kU16, 65520, Back::Refused});
    c.push_back({"JomekB", kKindJomekB, 2, 7100, R16, kU16, -16, Back::Refused});
    c.push_back({"JomekB", kKindJomekB, 3, 7100, R16, kLong, 123456, Back::Refused});
    c.push_back({"JomekB", kKindJomekB, 4, 7520, R32, kFloat, 2.5, Back::Refused});
    c.push_back({"JomekB", kKindJomekB, 5, 7100, R16, kFloat, 2.5, Back::Refused});

    // The generic device and the network meters: 32-bit register numbers for "long", "float"
    // and the energies of two floats, 16-bit registers for the others; "wfloat" high word first,
    // "rfloat" low word first.
    c.push_back({"Modbus", kKindModbus, 1, 100, R16, kU16, 65520, Back::Same});
    c.push_back({"Modbus", kKindModbus, 2, 100, R16, kU16, -16, Back::Same});
    c.push_back({"Modbus", kKindModbus, 3, 7600, R32, kLong, 123456, Back::Same});
    c.push_back({"Modbus", kKindModbus, 4, 7600, R32, kFloat, 2.5, Back::Same});
    c.push_back({"Modbus", kKindModbus, 5, 7600, R32, kTwoFloats, 1200000.5, Back::Refused});
    c.push_back({"Modbus", kKindModbus, 6, 100, R16, kFloat, 2.5, Back::Same});
    c.push_back({"Modbus", kKindModbus, 7, 100, R16, kLong, 123456, Back::Same});
    c.push_back({"Modbus", kKindModbus, 8, 100, R16, kFloatLowFirst, 2.5, Back::Same});
    c.push_back({"Modbus", kKindModbus, 9, 100, R16, {}, 5, Back::ReadOnly, 16, 0, "2+3"});
    for (auto [family, kind] : {std::pair{"Abvo", kKindAbvo}, std::pair{"Varko", kKindVarko},
                                std::pair{"Morza", kKindMorza}, std::pair{"Grulo", kKindGrulo}}) {
        const bool abvo = kind == kKindAbvo;
        c.push_back({family, kind, 1, 4100, R16, kU16, 65520, Back::Same});
        c.push_back({family, kind, 2, 4100, R16, kU16, -16, Back::Same});
        c.push_back({family, kind, 3, 7800, R32, kLong, 123456, Back::Same});
        c.push_back({family, kind, 4, 7600, R32, kFloat, 2.5, Back::Same});
        if (abvo)
            c.push_back({family, kind, 5, 7600, R32, kFloatBytesSwapped, 2.5, Back::Same});
        else
            c.push_back({family, kind, 5, 7600, R32, kTwoFloats, 1200000.5, Back::Refused});
        c.push_back({family, kind, 6, 4100, R16, kFloat, 2.5, Back::Same});
        c.push_back({family, kind, 7, 4100, R16, kTenths, 12.3, Back::Same});
        c.push_back({family, kind, 8, 4100, R16, kFloatLowFirst, 2.5, Back::Same});
    }
    for (auto [family, kind] : {std::pair{"Tuvik", kKindTuvik}, std::pair{"Orvel", kKindOrvel}}) {
        c.push_back({family, kind, 1, 100, R16, kU16, 65520, Back::Same});
        c.push_back({family, kind, 2, 100, R16, kU16, -16, Back::Same});
        c.push_back({family, kind, 3, 100, R16, kLong, 123456, Back::Same});
        c.push_back({family, kind, 4, 7600, R32, kFloat, 2.5, Back::Same});
        c.push_back({family, kind, 5, 7600, R32, kTwoFloats, 1200000.5, Back::Refused});
        c.push_back({family, kind, 6, 100, R16, kTwoFloats, 12000.5, Back::Refused});
        c.push_back({family, kind, 7, 100, R16, kFloat, 2.5, Back::Same});
        c.push_back({family, kind, 8, 100, R16, kFloatLowFirst, 2.5, Back::Same});
    }
    return c;
}

// The bytes of words, high byte first.
devtest::Bytes BytesOf(const Words& words)
{
    devtest::Bytes b;
    for (uint16_t w : words) {
        b.push_back(uint8_t(w >> 8));
        b.push_back(uint8_t(w));
    }
    return b;
}

std::string Describe(const Case& c) { return std::string(c.family) + " type " + std::to_string(c.type); }

TEST(DataTypes, EveryTypeOfEveryFamilyReadsItsSeedAndWritesItBack)
{
    RegisterDeviceClasses();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(Describe(c));
        devtest::SimRig rig;
        devtest::SimSlave& slave = rig.AddSlave(0);
        std::unique_ptr<TZmienna> made(ConstructKind(c.kind));
        auto* dev = dynamic_cast<TDevice*>(made.get());
        ASSERT_NE(dev, nullptr);
        dev->address = 1;
        dev->port = 0;
        dev->SetPeriod(1);

        // The family's type list offers the type.
        std::string names;
        dev->DataTypeNames(names);
        int offered = names.empty() ? 0 : 1;
        for (char ch : names)
            offered += ch == '\r';
        EXPECT_LE(c.type, offered) << names;

        TRegisterRow row{c.reg, uint32_t(c.type), "v", "", c.type == 8 && c.word == 0x0F05 ? 0.0f : 1.0f,
                         c.type == 8 && c.word == 0x0F05 ? 15.0f : 0.0f, c.formula, 0, 0};
        auto* v = new TZmiennaNum(row, c.type);
        v->SetFlags(zfWritable | zfPolled, 1);
        v->minimum = -1e9;
        v->maximum = 1e9;
        dev->AddChild(v);
        dev->InvalidateValues();
        dev->SetCommState(kCommOk);

        for (size_t i = 0; i < c.seed.size(); ++i) {
            if (c.area == Area::Regs16)
                slave.holding[c.reg + int(i)] = c.seed[i];
            else if (i % 2 == 0)
                slave.wide[c.reg + int(i / 2)] = uint32_t(c.seed[i]) << 16 | c.seed[i + 1];
        }
        rig.FirstCycle(*dev);
        ASSERT_TRUE(v->TestFlags(zfValid));
        EXPECT_NEAR(v->Value(), c.value, 1e-9 * std::max(1.0, std::abs(c.value)));

        // The value as the tables and screens hand it over.
        char text[64];
        std::snprintf(text, sizeof text, "%.9g", v->Value());
        const auto holding = slave.holding;
        const auto wide = slave.wide;
        slave.log.clear();
        std::string message;
        const int status = dev->WriteParam(-c.reg, text, message);
        switch (c.back) {
        case Back::Refused:
        case Back::ReadOnly:
            EXPECT_EQ(status, c.back == Back::Refused ? 0 : 16) << message;
            EXPECT_TRUE(slave.log.empty());
            break;
        case Back::Same:
        case Back::Word: {
            EXPECT_EQ(status, 1) << message;
            ASSERT_EQ(slave.log.size(), 1u);
            const devtest::Request& sent = slave.log[0];
            EXPECT_EQ(sent.function, c.function);
            EXPECT_EQ(sent.reg, c.reg);
            if (c.back == Back::Word) {
                EXPECT_EQ(sent.data, BytesOf({c.word}));
                break;
            }
            EXPECT_EQ(sent.data, BytesOf(c.seed));
            EXPECT_EQ(slave.holding, holding);
            EXPECT_EQ(slave.wide, wide);
            EXPECT_NEAR(v->Value(), c.value, 1e-9 * std::max(1.0, std::abs(c.value)));
            break;
        }
        }
    }
}

} // namespace
} // namespace kalvero
