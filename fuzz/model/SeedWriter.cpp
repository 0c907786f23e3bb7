// Writes the seed records of the dictionary record fuzz target with our own writer:
// model_seed_writer <folder>.
#include <cstdio>
#include <fstream>
#include <string>

#include "kalvero/model/Slownik.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/binio/ByteStream.h"

using namespace kalvero;

namespace {

// Returns a newly allocated numeric variable with a fixed description, scale 0.1 and range -50 to
// 50, ready to be passed to AddChild.
TZmiennaNum* Num(const char* name, int32_t id, int32_t kind, const char* unit, const char* formula)
{
    auto* v = new TZmiennaNum();
    v->SetName(name);
    v->SetDescription("Zmienna testowa");
    v->id = id;
    v->kind = kind;
    v->unit = unit;
    v->scale = 0.1f;
    v->minimum = -50;
    v->maximum = 50;
    v->AssignFormula(formula);
    return v;
}

// Serialises the dictionary into memory and writes all of its bytes to the file in binary mode;
// the fuzz target reads these bytes as a kind code followed by the record.
void Write(const std::string& path, TSlownik& d)
{
    platform::ByteWriter w;
    d.SaveToStream(w);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(w.data().data()),
                                                static_cast<std::streamsize>(w.size()));
}

} // namespace

int main(int argc, char** argv)
{
    // The only argument is the output folder; any other count prints usage and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];

    TSlownik empty("Pusty", "Bez zmiennych", 100);
    empty.childKind = 1;
    Write(dir + "/empty.rec", empty);

    // The third child's formula refers to the first two by name, so the seed carries a formula
    // along with the device settings.
    TSlownik device("Licznik", "Miernik", 100);
    device.childKind = 1;
    device.address = 5;
    device.SetPeriod(2);
    device.port = 3;
    device.blockLimit = 32;
    std::string cfg = "key=value";
    device.ConfigText(cfg, 0);
    device.AddChild(Num("U1", 1, 1, "V", nullptr));
    device.AddChild(Num("I1", 2, 4, "A", nullptr));
    device.AddChild(Num("P", 3, 9, "kW", "$U1*$I1"));
    Write(dir + "/device.rec", device);

    // Nesting a dictionary (childKind 100) gives the reader a child that is itself a dictionary;
    // its inner variable has id 0x7FFF, or 32767.
    TSlownik outer("Lista", "Zagniezdzona", 100);
    outer.childKind = 100;
    auto* inner = new TSlownik("Wewn", "", 100);
    inner->childKind = 1;
    inner->AddChild(Num("x", 0x7FFF, 1, "", nullptr));
    outer.AddChild(inner);
    Write(dir + "/nested.rec", outer);
    return 0;
}
