#include "kalvero/model/TemplateCatalogue.h"

#include <string>
#include <string_view>

#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/strings/Strings.h"

namespace kalvero {

namespace {

// clang-format off
ModbusTemplate kModbusTemplates[] = {
    {"Countis", 51041, nullptr,   50,  nullptr},
    {"UlvanU",  53244, nullptr,   40,  nullptr},
    {"Ulvano",  53244, nullptr,   40,  nullptr},
    {"UlvanP",  53244, " UlvanP", 40,  nullptr},
    {"UlvanH",  53244, " UlvanH", 40,  nullptr},
    {"Cidvo",   53804, nullptr,   126, nullptr},
    {"Tavik",   53244, " Tavik",  100, nullptr},
    {"Wobra",   54186, " Wobra",  40,  nullptr},
    {"PelmoP",  55300, " PelmoP", 40,  nullptr},
};
// clang-format on

// Devices with their own catalogue step, not built from the model rows.
bool IsGenericOrDisplay(std::string_view cls)
{
    return cls == "TModbus" || cls == "TTamsorbus" || cls == "TJurvo" || cls == "TLokraSyncTime";
}

TSlownik* AsDictionary(TZmienna* obj)
{
    if (auto* d = dynamic_cast<TSlownik*>(obj))
        return d;
    delete obj;
    return nullptr;
}

} // namespace

std::span<const ModbusTemplate> ModbusTemplates() { return kModbusTemplates; }

bool SetModbusTemplateBuilder(const char* name, ModbusTemplateBuilder build)
{
    for (ModbusTemplate& t : kModbusTemplates) {
        if (std::string_view(t.name) == name) {
            t.build = build;
            return true;
        }
    }
    return false;
}

TTemplateCatalogue::TTemplateCatalogue() : TSlownik("", "", kKindCatalogue) {}

TTemplateCatalogue::~TTemplateCatalogue() = default;

void TTemplateCatalogue::Clear() { DestroyChildren(); }

void TTemplateCatalogue::Fill()
{
    SetName(std::string(LoadStr(50013)).c_str());
    SetDescription(std::string(LoadStr(50014)).c_str());
    kind = kKindCatalogue;
    Clear();

    // 1. One device per model row, from the first power meter to the last controller, each
    //    with its variables, except the concentrator archives, which get theirs on download.
    std::span<const KindDescriptor> rows = KindTable();
    size_t first = rows.size();
    size_t last = rows.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (first == rows.size() && rows[i].kind == 80)
            first = i;
        if (rows[i].kind == 192)
            last = i;
    }
    for (size_t i = first; i <= last && i < rows.size(); ++i) {
        if (IsGenericOrDisplay(rows[i].className))
            continue;
        TSlownik* device = AsDictionary(ConstructKind(rows[i]));
        if (!device)
            continue;
        if (std::string_view(rows[i].className) != "TWendo")
            device->CreateVariables();
        AddChild(device);
    }

    // 2. The generic devices, the client lists and the displays, without variables.
    for (int32_t k : {88, 89, 209, 210, 84, 79}) {
        TSlownik* obj = AsDictionary(ConstructKind(k));
        if (!obj)
            continue;
        if (k != 209 && k != 210)
            obj->address = 0;
        AddChild(obj);
    }

    // 3. The ready-made generic Modbus devices.
    for (const ModbusTemplate& t : kModbusTemplates) {
        TSlownik* device = AsDictionary(ConstructKind(88));
        if (!device)
            continue;
        device->address = 0;
        device->SetName(t.name);
        std::string description(LoadStr(t.descriptionId));
        if (t.descriptionSuffix)
            description.append(t.descriptionSuffix);
        device->SetDescription(description.c_str());
        device->blockLimit = t.blockLimit;
        if (t.build)
            t.build(*device);
        AddChild(device);
    }

    // 4. A link list and an averages device.
    AddChild(ConstructKind(300));
    AddChild(ConstructKind(211));

    SetFlags(zfUser | zfWritable | zfCopyable, 0);
    for (TZmienna* c = FirstChild(); c; c = c->Next())
        c->SetFlags(zfUser | zfWritable, 0);
}

} // namespace kalvero
