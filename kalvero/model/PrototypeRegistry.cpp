#include "kalvero/model/PrototypeRegistry.h"

#include <string>
#include <string_view>
#include <vector>

#include "kalvero/model/Prototypes.h"
#include "kalvero/model/StandIns.h"

namespace kalvero {

namespace {

TZmienna* MakeStandIn(const char* name, const char* description, int32_t kind)
{
    return NewStandIn(kind, name, description);
}

// Classes supplied from outside the model (SetKindFactory), by kind code.
struct KindFactory {
    int32_t kind;
    MakeObject make;
};
std::vector<KindFactory> kFactories;

TSlownik* builtRegistry = nullptr;

} // namespace

MakeObject ClassFactory(const KindDescriptor& row)
{
    for (const KindFactory& f : kFactories)
        if (f.kind == row.kind)
            return f.make;
    return row.make;
}

TZmienna* ConstructKind(const KindDescriptor& row)
{
    std::string description = KindDescription(row);
    MakeObject make = ClassFactory(row);
    return (make ? make : MakeStandIn)(row.name, description.c_str(), row.kind);
}

TZmienna* ConstructKind(int32_t kind)
{
    const KindDescriptor* row = FindKind(kind);
    return row ? ConstructKind(*row) : nullptr;
}

TSlownik& BuildPrototypeRegistry()
{
    // Built once and kept to the end of the program; prototypes are never polled, shown or
    // saved, and their child lists stay empty.
    static TSlownik registry;
    static const bool built = [] {
        for (const KindDescriptor& row : KindTable())
            registry.AddChild(ConstructKind(row));
        SetPrototypeRegistry(&registry);
        builtRegistry = &registry;
        return true;
    }();
    (void)built;
    return registry;
}

void SetKindFactory(int32_t kind, MakeObject make)
{
    std::erase_if(kFactories, [kind](const KindFactory& f) { return f.kind == kind; });
    if (make)
        kFactories.push_back({kind, make});

    if (!builtRegistry)
        return;
    // Swap the prototypes of that kind in place, so the registry keeps its order. Prototypes of
    // one kind keep the order of their rows. The first prototype (kind 200) is never one of them.
    TZmienna* prev = builtRegistry->FirstChild();
    if (!prev)
        return;
    size_t seen = 0;
    for (TZmienna* p = prev->Next(); p; prev = p, p = p->Next()) {
        if (p->kind != kind)
            continue;
        const KindDescriptor* row = nullptr;
        size_t n = 0;
        for (const KindDescriptor& k : KindTable())
            if (k.kind == kind && n++ == seen)
                row = &k;
        ++seen;
        if (!row)
            continue;
        TZmienna* fresh = ConstructKind(*row);
        if (!fresh)
            continue;
        fresh->SetParent(builtRegistry);
        fresh->SetNextLink(p->Next());
        prev->SetNextLink(fresh);
        p->SetNextLink(nullptr);
        delete p;
        p = fresh;
    }
}

size_t SetClassFactory(const char* className, MakeObject make)
{
    size_t bound = 0;
    int32_t last = 0;
    for (const KindDescriptor& row : KindTable()) {
        if (std::string_view(row.className) != className || (bound && row.kind == last))
            continue;
        SetKindFactory(row.kind, make);
        last = row.kind;
        ++bound;
    }
    return bound;
}

} // namespace kalvero
