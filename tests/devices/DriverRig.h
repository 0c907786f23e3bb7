#pragma once
// One driver on a simulated line, set up as a loaded configuration leaves it, with the calls the
// parameter dialog makes. The family tests build on it instead of each keeping its own set-up.
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "kalvero/model/ZmiennaNum.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/SimSlave.h"

namespace devtest {

// Test texts are written in UTF-8; drivers take and give the configuration's code page.
inline std::string Ansi(std::string_view utf8) { return platform::utf8ToCp1250(utf8); }

inline uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }
inline float FloatOf(uint32_t bits) { return std::bit_cast<float>(bits); }

template <class Driver>
struct DriverRig {
    SimRig rig;
    SimSlave& slave;
    std::unique_ptr<Driver> dev;

    // On port 0, a period of one second, values invalid until read; with the family's measured
    // variables unless `variables` is false.
    explicit DriverRig(std::unique_ptr<Driver> driver, bool variables = true)
        : slave(rig.AddSlave(0)), dev(std::move(driver))
    {
        dev->port = 0;
        dev->SetPeriod(1);
        if (variables)
            dev->CreateVariables();
        dev->InvalidateValues();
    }

    // The text the dialog shows for a node; `second` takes the unit or the pick list.
    std::string Read(int index, std::string* second = nullptr)
    {
        std::string text, unit;
        dev->ReadParam(index, text, second ? second : &unit);
        return text;
    }
    // A text typed into the dialog, in the code page the dialog hands over; `message` gets
    // what the driver says (a refusal that says nothing leaves it as it was).
    int Write(int index, std::string_view text, std::string* message = nullptr)
    {
        std::string unused;
        return dev->WriteParam(index, std::string(text).c_str(), message ? *message : unused);
    }
    // A variable of a register and type, as a configuration adds one.
    kalvero::TZmiennaNum& Add(int reg, int type, const char* formula = nullptr)
    {
        kalvero::TRegisterRow row{reg, uint32_t(type), "v", "", 1, 0, formula, 0, 0};
        auto* v = new kalvero::TZmiennaNum(row, type);
        dev->AddChild(v);
        return *v;
    }
    // The child variable of a register.
    kalvero::TZmiennaNum& Var(int reg) { return *dynamic_cast<kalvero::TZmiennaNum*>(dev->FindById(reg)); }
};

} // namespace devtest
