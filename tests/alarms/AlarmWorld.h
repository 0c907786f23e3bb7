#pragma once
// A small configuration for the tests of alarms, archive triggers, averages and links: the
// six fixed lists and a device "Dev" whose numeric variables the tests set directly.
#include <cmath>
#include <string>
#include <string_view>

#include "kalvero/model/FixedLists.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/ansi/Cp1250.h"
#include "platform/datetime/DateTime.h"

namespace kalvero::test {

// A date-time of a fixed day.
inline double At(int h, int m, int s = 0, int ms = 0, int day = 0)
{
    return platform::EncodeDate(2024, 3, 11 + day) + platform::EncodeTime(h, m, s, ms);
}

inline std::string Ansi(std::string_view utf8) { return platform::utf8ToCp1250(utf8); }

// "No value" in the tables of sequences.
inline constexpr double kGap = NoValue;

class AlarmWorld {
public:
    AlarmWorld()
    {
        sys.NewProject();
        dev = new TSlownik("Dev", "", 200);
        dev->id = 6;
        sys.InsertAfter(dev);
    }

    TSlownik& List(int32_t kind) { return *static_cast<TSlownik*>(sys.FindList(kind)); }

    // A device variable (kind 1, scale 1): Set stores a raw value, kGap makes it invalid.
    TZmiennaNum& Var(const char* name)
    {
        if (auto* v = dynamic_cast<TZmiennaNum*>(dev->FindByPath(name, 2)))
            return *v;
        auto* v = new TZmiennaNum();
        v->SetName(name);
        v->id = nextId_++;
        dev->AddChild(v);
        return *v;
    }
    void Set(const char* name, double v) { Var(name).Update(v); }

    // A writable expression variable of the values list.
    TZmiennaNum& Expr(const char* name, bool writable = true)
    {
        auto* v = new TZmiennaNum();
        v->kind = 9;
        v->SetName(name);
        v->id = nextId_++;
        v->SetFlags(zfWritable, writable);
        List(kKindValuesList).AddChild(v);
        return *v;
    }

    TSystem sys;
    TSlownik* dev = nullptr;

private:
    int32_t nextId_ = 1;
};

} // namespace kalvero::test
