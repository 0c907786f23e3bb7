// Arbitrary bytes read as a dictionary record (kind code first, as a container reads it) whose
// children are numeric variables or dictionaries again. Whatever the reader accepts must write
// back into a record that reads again with the same children.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kalvero/model/Prototypes.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/binio/ByteStream.h"

using namespace kalvero;

namespace {

TSlownik* Registry()
{
    static TSlownik* registry = [] {
        auto* r = new TSlownik("Registry", "", 0);
        auto* num = new TZmiennaNum();
        num->id = 1;
        r->AddChild(num);
        auto* dict = new TSlownik("Dict", "", 100);
        dict->id = 2;
        r->AddChild(dict);
        SetPrototypeRegistry(r);
        return r;
    }();
    return registry;
}

int CountChildren(TZmienna& d)
{
    int n = 0;
    for (TZmienna* c = d.FirstChild(); c; c = c->Next())
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Registry();
    platform::ByteReader in(data, size);
    uint32_t kind = 0;
    if (!in.u32(kind))
        return 0;
    TSlownik d;
    d.kind = static_cast<int32_t>(kind);
    bool ok = d.LoadFromStream(in);

    std::string text;
    for (TZmienna* c = d.FirstChild(); c; c = c->Next())
        c->GetValue(&text);
    d.BuildValueRequest(text);
    d.FindByPath(text, 1);
    if (!ok)
        return 0;

    platform::ByteWriter out;
    d.SaveToStream(out);
    platform::ByteReader again(out.data());
    uint32_t kind2 = 0;
    TSlownik d2;
    if (!again.u32(kind2) || kind2 != kind || !d2.LoadFromStream(again) || !again.atEnd())
        std::abort();
    if (CountChildren(d2) != CountChildren(d))
        std::abort();
    return 0;
}
