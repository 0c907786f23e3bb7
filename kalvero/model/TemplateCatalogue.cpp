/*
 * Fills the template catalogue, a TSlownik, with devices made by ConstructKind. Fill clears the
 * old templates and then adds them in four groups: drivers and archives, then generic, client and
 * display kinds, then the generic Modbus templates, then services. After that it clears the
 * editing flags. Non-dictionary objects are deleted, not added. The Modbus table can be changed:
 * SetModbusTemplateBuilder writes into it, so a builder only takes effect when it is set before
 * Fill runs.
 */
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

TSlownik* AsDictionary(TZmienna* obj)
{
    // Takes ownership of obj. Anything that is not a dictionary is destroyed here so that callers
    // can simply skip it.
    if (auto* d = dynamic_cast<TSlownik*>(obj))
        return d;
    delete obj;
    return nullptr;
}

void AddTemplates(TSlownik& catalogue, const KindCatalogue& c, bool withVariables)
{
    for (const KindDescriptor& row : c.rows) {
        TSlownik* device = AsDictionary(ConstructKind(row));
        if (!device)
            continue;
        if (withVariables)
            device->CreateVariables();
        // The catalogue owns the device from here on.
        catalogue.AddChild(device);
    }
}

void AddSection(TSlownik& catalogue, KindSection section)
{
    // Every catalogue in the section is added, each without variables.
    for (const KindCatalogue& c : KindCatalogues())
        if (c.section == section)
            AddTemplates(catalogue, c, false);
}

} // namespace

std::span<const ModbusTemplate> ModbusTemplates() { return kModbusTemplates; }

// Compares exact names and stops at the first match.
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

// Destroys the templates. It runs in Fill so that a second Fill does not add everything twice.
void TTemplateCatalogue::Clear() { DestroyChildren(); }

void TTemplateCatalogue::Fill()
{
    // Name, description and kind are set again on every Fill.
    SetName(std::string(LoadStr(50013)).c_str());
    SetDescription(std::string(LoadStr(50014)).c_str());
    kind = kKindCatalogue;
    Clear();

    // 1. One device per register driver and archive row, in registry order, each driver with
    //    its variables; the concentrator archives get theirs on download.
    for (const KindCatalogue& c : KindCatalogues())
        if (c.section == KindSection::Drivers || c.section == KindSection::Archives)
            AddTemplates(*this, c, c.section == KindSection::Drivers);

    // 2. The generic devices, the client lists and the displays, without variables.
    for (KindSection section : {KindSection::Generic, KindSection::Clients, KindSection::Displays})
        AddSection(*this, section);

    // 3. The ready-made generic Modbus devices.
    for (const ModbusTemplate& t : kModbusTemplates) {
        // Each template is a fresh Modbus device; if the kind cannot be built as a dictionary,
        // that template is skipped.
        TSlownik* device = AsDictionary(ConstructKind(kKindModbus));
        if (!device)
            continue;
        device->address = 0;
        device->SetName(t.name);
        // For "Tavik" this is the text of string 53244 followed by " Tavik"; a null suffix leaves
        // the text unchanged.
        std::string description(LoadStr(t.descriptionId));
        if (t.descriptionSuffix)
            description.append(t.descriptionSuffix);
        device->SetDescription(description.c_str());
        device->blockLimit = t.blockLimit;
        // Runs after the head is set, so a builder may override the texts and block limit.
        if (t.build)
            t.build(*device);
        AddChild(device);
    }

    // 4. A link list and an averages device.
    AddSection(*this, KindSection::Services);

    // A value of 0 clears these flags. Only the catalogue and its direct children change; each
    // template's variables keep theirs.
    SetFlags(zfUser | zfWritable | zfCopyable, 0);
    for (TZmienna* c = FirstChild(); c; c = c->Next())
        c->SetFlags(zfUser | zfWritable, 0);
}

} // namespace kalvero
