#pragma once
// TTamsorbus (kind 89): the device dictionary of a device on the maker's character bus. Like
// the generic Modbus device its variables are the registers to read (id = register, kind =
// data type), but the bus reads one register per transaction, so the poll step reads one
// variable per request. The table types (6 and 7) read a whole table of consecutive values
// with one request and spread them over the variables that follow.
#include <cstdint>
#include <string>

#include "kalvero/devices/Device.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

class TPort;


class TTamsorbus : public TDevice {
public:
    // "Tamsorbus", string 51039, kind 89, child kind 1, block limit 10 (unused).
    explicit TTamsorbus(uint32_t address = 0);
    TTamsorbus(const TTamsorbus& other) = default;

    // 25 while a request is pending or the cycle goes on, 0 when the turn passes.
    /* 18 */ int Update(double now) override;
    /* 19 */ TZmienna* Clone() const override;
    /* 25 */ int ParamName(int index, std::string& text) override;
    // 0 reads every child, one blocking request each; n gives the n-th child's value text.
    /* 26 */ void ReadParam(int index, std::string& text, std::string* list) override;
    /* 27 */ int WriteParam(int index, const char* text, std::string& message) override;
    /* 31 */ void DataTypeNames(std::string& text) override;

private:
    // Stores the reply of the cursor's request and moves the cursor past what it filled.
    void StoreReply(TPort& port, double now);
};

} // namespace kalvero
