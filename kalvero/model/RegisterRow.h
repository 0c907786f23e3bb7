#pragma once
// Static rows of the drivers' variable and parameter tables.
#include <cstdint>

namespace kalvero {

// One row of a driver's table: a measured variable or a device parameter.
struct TRegisterRow {
    int32_t reg;               // register number; becomes the variable's id
    uint32_t type;             // low byte: data type = kind code (1-9); bits 8 up: model variants
    const char* name;          // variable name (at most 19 bytes) / parameter name
    const char* description;   // literal description, used when descriptionId is 0
    float scaleOrMin;          // variables: scale; parameters: lowest raw value a write accepts
    float offsetOrMax;         // variables: offset; parameters: highest raw value accepted
    const char* unitOrFormula; // unit; the formula for data type 9; may be null
    uint16_t descriptionId;    // string-table id of the description, or 0
    uint16_t gap;              // 0
};

// Row makers: the overloaded fields take their meaning from the maker's name.

// A measured variable: the raw value x scale + offset, shown with its unit.
constexpr TRegisterRow Reading(int32_t reg, uint32_t type, const char* name, const char* description,
                               const char* unit = nullptr, uint16_t descriptionId = 0, float scale = 1.0f,
                               float offset = 0.0f)
{
    return TRegisterRow{reg, type, name, description, scale, offset, unit, descriptionId, 0};
}

// A bit-field variable ($X >> shift) & mask (data type 8): the shift sits in the scale field and
// the mask in the offset field.
constexpr TRegisterRow BitFieldReading(int32_t reg, uint32_t type, const char* name, const char* description,
                                       int shift, int mask)
{
    return TRegisterRow{reg, type, name, description, float(shift), float(mask), nullptr, 0, 0};
}

// A variable computed by its formula (data type 9), not read from the device.
constexpr TRegisterRow Computed(int32_t reg, uint32_t type, const char* name, const char* description,
                                const char* formula, uint16_t descriptionId = 0, float scale = 1.0f)
{
    return TRegisterRow{reg, type, name, description, scale, 0.0f, formula, descriptionId, 0};
}

// A device parameter: a write accepts raw values from minimum to maximum (for bit and field
// types, the bit number and the field's width; 0 to 0 for a value that is only shown).
constexpr TRegisterRow Setting(int32_t reg, uint32_t type, const char* name, const char* description,
                               float minimum, float maximum, const char* unit = nullptr, uint16_t descriptionId = 0)
{
    return TRegisterRow{reg, type, name, description, minimum, maximum, unit, descriptionId, 0};
}

// One group of a driver's parameter tree.
struct TParamGroup {
    uint32_t modelWord;        // bits 8 up: model variants; family A: low byte = item count
    const TRegisterRow* items; // first parameter row; the group's rows follow each other
    const char* name;          // literal name, used when nameId is 0
    uint16_t firstRegister;    // first register read for the group
    uint16_t registerCount;    // registers read for the group
    uint16_t itemCount;        // family B: number of items; family A: 0
    uint16_t nameId;           // string-table id of the name, or 0
};

// Program-wide choice of texts from the string table over literal texts. On; nothing changes it.
extern bool UseStringTableTexts;

// The row's description: the string-table text of its id when the choice is on and the id is
// not 0, else the literal description (empty when there is none). Zero-terminated.
const char* RegisterRowDescription(const TRegisterRow& row);
// The group's name, chosen the same way.
const char* ParamGroupName(const TParamGroup& group);

} // namespace kalvero
