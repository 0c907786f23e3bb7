#pragma once
// Placeholder classes for kinds whose class is not linked into the program. Every kind has a
// class, but the model alone (the configuration tool, the model's own tests) has only its
// own: the device drivers and the client lists are built as placeholders there, and in
// the programs until their libraries supply the classes (SetClassFactory).
//
// A placeholder keeps what a configuration stores about its kind: the name, the description,
// the dictionary settings of the class's constructor and the object record, read and written
// unchanged, so a configuration holding such objects loads and saves byte for byte. It does
// nothing else: no polling, no values, no parameters. The rows are made from the kind
// catalogues: a register driver's from its kind row, the few kinds whose constructors set
// more from a settings row of their own.
#include <cstdint>
#include <span>
#include <vector>

#include "kalvero/model/Slownik.h"
#include "kalvero/model/Zmienna.h"

namespace platform {
class ByteWriter;
}

namespace kalvero {

enum class StandInBase {
    Plain,      // a plain TZmienna record: head, names, configuration text
    TwoBlocks,  // a TZmienna record followed by a u16-counted fixed block and a u16-counted
                // text block (alarms, archive triggers), kept as read
    Dictionary, // a TSlownik record with its settings and children
};

struct StandInRow {
    int32_t kind;
    const char* className;
    const char* name;       // the constructor's default name
    uint16_t descriptionId; // the constructor's default description
    StandInBase base;
    // Dictionary settings the class's constructor gives (Dictionary rows only).
    uint32_t childKind;
    int32_t port;
    int32_t periodSeconds;
    uint32_t address;
    int32_t blockLimit;
    // Configuration text a new object of the class saves (client lists rebuild theirs from
    // their defaults); null for none.
    const char* configText;
    // The kind part a new object of the class writes (TwoBlocks rows only).
    void (*writeDefaultKindPart)(platform::ByteWriter& out);
};

std::span<const StandInRow> StandInRows();
const StandInRow* FindStandInRow(int32_t kind);

// A new placeholder of the kind with the given name and description (Windows-1250); the
// row's own name and description when they are null. Null when the kind has no row.
TZmienna* NewStandIn(int32_t kind, const char* name = nullptr, const char* description = nullptr);

// The row of a placeholder object; null for objects of real classes.
const StandInRow* StandInRowOf(const TZmienna& obj);

// Plain and TwoBlocks placeholders.
class TStandIn : public TZmienna {
public:
    TStandIn(const StandInRow& row, const char* name, const char* description);
    TStandIn(const TStandIn& other);

    void SaveToStream(platform::ByteWriter& out) override;
    bool LoadFromStream(platform::ByteReader& in) override;
    TZmienna* Clone() const override;

    const StandInRow& Row() const { return *row_; }
    // The kind part exactly as it was read (or the class's default).
    std::span<const uint8_t> KindPart() const { return kindPart_; }

private:
    const StandInRow* row_;
    std::vector<uint8_t> kindPart_;
};

// Dictionary placeholders: lists and devices.
class TStandInDictionary : public TSlownik {
public:
    TStandInDictionary(const StandInRow& row, const char* name, const char* description);
    TStandInDictionary(const TStandInDictionary& other);

    // Not polled: the generic step would hand the time to numeric children as a raw value.
    int Update(double now) override;
    TZmienna* Clone() const override;

    const StandInRow& Row() const { return *row_; }

private:
    const StandInRow* row_;
};

} // namespace kalvero
