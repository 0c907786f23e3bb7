#include "kalvero/model/System.h"

#include <string>

#include "kalvero/model/FixedLists.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/Prototypes.h"
#include "kalvero/strings/Strings.h"

namespace kalvero {

namespace {
// A scheduler result that keeps an object's turn: a transaction is pending.
constexpr int kPending = 25;
} // namespace

TSystem::TSystem() : TSlownik("System", "", 1) {}

// The catalogue member goes before the dictionary part, which deletes the top-level objects.
TSystem::~TSystem() = default;

TZmienna* TSystem::FirstChild(int which)
{
    if (which)
        return &catalogue_;
    return firstChild_;
}

int TSystem::InsertAfter(TZmienna* obj) { return AddChild(obj); }

void TSystem::RemoveSibling(TZmienna* obj) { RemoveChild(obj); }

void TSystem::RemoveChild(TZmienna* obj)
{
    TSlownik::RemoveChild(obj);
    // The cursor may have pointed at the object just deleted.
    updateCursor_ = nullptr;
}

TZmienna* TSystem::FindByType(int32_t code)
{
    if (code == 0)
        return nullptr;
    TSlownik* registry = PrototypeRegistry();
    return registry ? registry->FindByType(code) : nullptr;
}

TZmienna* TSystem::FindByPath(std::string_view path, int mode)
{
    if (mode == 2) {
        if (path.empty())
            return nullptr;
        for (TZmienna* c = firstChild_; c; c = c->Next())
            if (path == c->Name())
                return c;
        return nullptr;
    }
    // Mode 0 never climbs, so the walk cannot come back here.
    return firstChild_ ? firstChild_->FindByPath(path, 0) : nullptr;
}

TZmienna* TSystem::FindHere(std::string_view path, int mode, bool& tryNext)
{
    tryNext = false;
    return FindByPath(path, mode);
}

int TSystem::Update(double now)
{
    if (!updateCursor_)
        updateCursor_ = firstChild_;
    while (updateCursor_) {
        if (updateCursor_->Update(now) == kPending)
            break;
        updateCursor_ = updateCursor_->Next();
    }
    return 0;
}

void TSystem::CreateVariables() { NewProject(); }

void TSystem::Init()
{
    // The name field keeps 19 bytes: "Pomiar parametrów s".
    SetName(std::string(LoadStr(50012)).c_str());
    NewProject();
    BuildPrototypeRegistry();
    catalogue_.Fill();
}

void TSystem::Clear()
{
    updateCursor_ = nullptr;
    DestroyChildren();
}

void TSystem::NewProject()
{
    Clear();
    SetParent(nullptr);

    TSlownik* lists[] = {new TAlarmy(), new TValues(), new TArchiwum(),
                         new TSTabela(0), new TSTrend(0), new TSBars(0)};
    int32_t nextId = 0;
    for (TSlownik* list : lists) {
        list->id = nextId++;
        AddChild(list);
    }
    counters[0] = -1;
    counters[1] = 6;
    counters[2] = 0;
    counters[3] = 0;
}

TZmienna* TSystem::FindList(int32_t kindCode) const
{
    for (TZmienna* c = firstChild_; c; c = c->Next())
        if (c->kind == kindCode)
            return c;
    return nullptr;
}

void TSystem::InvalidateAllValues()
{
    for (TZmienna* c = firstChild_; c; c = c->Next()) {
        if (auto* dict = dynamic_cast<TSlownik*>(c))
            dict->InvalidateValues();
        else
            c->SetFlags(zfValid | zfChanged, 0); // a lone top-level object read from a file
    }
}

TSystem& GlobalSystem()
{
    static TSystem system;
    return system;
}

} // namespace kalvero
