#pragma once
// TModbus (kind 88): the device dictionary of any Modbus slave without a driver of its own.
// Its variables are the registers to read: a child's id is its register, its kind code its data
// type. The poll step reads them in blocks of consecutive registers, never mixing the 16-bit
// register group (types 1, 2, 6, 7, 8) with the group of devices that hold 32 bits in one
// register number (types 3, 4, 5); type 9 children are computed from their formulas. On a
// LinkTCP port the dictionary mirrors the same-named dictionary of another instance instead.
//
// The register profiles of the ready-made templates are in ModbusProfiles.cpp.
#include <cstdint>
#include <string>

#include "kalvero/devices/Device.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

// What the device reads and writes for a data type. One row per type 0 to 9; a code outside
// the table reads as no value and cannot be written.
struct TModbusType {
    char letter;        // value letter of the reply and of a write; 0: none
    int8_t registers;   // register numbers a value takes (a type-9 child takes one in a block)
    bool wide;          // 32-bit register numbers: four reply bytes per register number
    bool isSigned;      // integers: signed
    int8_t writeCount;  // registers of a write; 0: not writable by value
    // The value of the next reply value of this type (`which`: 0 the asynchronous reply, 1 the
    // blocking one); NoValue when the reply holds none or the device sends its "no value".
    double (*decode)(TPort& port, int which);
};
const TModbusType& ModbusType(int32_t type);

class TModbus : public TDevice {
public:
    // "Modbus", string 51038, kind 88, child kind 1, block limit 10.
    explicit TModbus(uint32_t address = 0);
    TModbus(const TModbus& other);

    // 25 while a block is pending or the cycle goes on, 0 when the turn passes; on a LinkTCP
    // port the exchange's status (0, 2, 25 or negative).
    /* 18 */ int Update(double now) override;
    /* 19 */ TZmienna* Clone() const override;
    // 0: the description (1); n: the n-th child's description (2); past the last child: 0.
    /* 25 */ int ParamName(int index, std::string& text) override;
    // 0 reads every child with blocking reads; n gives the n-th child's value text.
    /* 26 */ void ReadParam(int index, std::string& text, std::string* list) override;
    // -r writes the child of register r, n the n-th child.
    /* 27 */ int WriteParam(int index, const char* text, std::string& message) override;
    /* 31 */ void DataTypeNames(std::string& text) override;

private:
    // Walks `count` registers of a reply from q's register: stores into the children they
    // belong to and returns the child that waits for the next block. `which`: 0 the
    // asynchronous reply, 1 the blocking one; without `have` every value is no value.
    TZmienna* StoreBlock(TPort* port, TZmienna* q, int count, int which, bool have, double now, bool stamp);
    // From the poll cursor: passes over children that are not read (computing the type-9
    // ones) and sets the register count of the next block.
    void PlanBlock(double now);
    // Register count of a block starting at q (blocking read: polled flag not looked at).
    int BlockCount(TZmienna* q, bool pollOnly, double now, bool stamp);
};

// The register profiles of the catalogue's ready-made devices: each sets the device's name,
// description and block limit and adds its variables.
void BuildUlvanUTemplate(TSlownik& device);
void BuildUlvanoTemplate(TSlownik& device);
void BuildUlvanPTemplate(TSlownik& device);
void BuildUlvanHTemplate(TSlownik& device);
void BuildCidvoTemplate(TSlownik& device);
void BuildTavikTemplate(TSlownik& device);
void BuildWobraTemplate(TSlownik& device);
void BuildPelmoPTemplate(TSlownik& device);
void BuildCountisTemplate(TSlownik& device);

} // namespace kalvero
