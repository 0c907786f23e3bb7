#pragma once
// The catalogue of ready-made device templates that the configuration editor offers for
// copying. Held inside the system tree; never saved, never polled. Templates can be copied
// (zfCopyable) but never deleted.
#include <cstdint>
#include <span>

#include "kalvero/model/KindCodes.h"
#include "kalvero/model/Slownik.h"

namespace kalvero {

// A register profile that turns a new TModbus (address 0) into a ready-made device: adds
// the profile's variables (and may set its texts and block limit again).
using ModbusTemplateBuilder = void (*)(TSlownik& device);

// One generic Modbus template: the head the catalogue sets, then the profile's builder.
struct ModbusTemplate {
    const char* name;
    uint16_t descriptionId;
    const char* descriptionSuffix; // appended to the string-table text; may be null
    int32_t blockLimit;
    ModbusTemplateBuilder build;   // null while the Modbus device brings no register profiles
};

// The generic Modbus templates in catalogue order.
std::span<const ModbusTemplate> ModbusTemplates();
// Gives the template of that name its register profile (the Modbus device library supplies
// them at start-up, before the catalogue is filled). False when no template has that name.
bool SetModbusTemplateBuilder(const char* name, ModbusTemplateBuilder build);

class TTemplateCatalogue : public TSlownik {
public:
    // Empty; Fill builds the templates.
    TTemplateCatalogue();
    ~TTemplateCatalogue() override;

    // Name and description from the string table, kind 1000; then every template in
    // catalogue order, after which the catalogue loses zfUser, zfWritable and zfCopyable and
    // each template zfUser and zfWritable. Templates built before are dropped first.
    void Fill();
    // Drops every template.
    void Clear();
};

} // namespace kalvero
