#pragma once
// The device driver engine.
//
// TDriver: one engine for every register driver family. A family is a TDriverFamily table set
// (DriverTables.h); the engine does the poll template with block planning, CreateVariables,
// the parameter tree, group reads, parameter and value writes and the value formats.
//
// Threads: Update runs in the polling thread; ParamName, ReadParam and WriteParam in the GUI
// thread. Both hold the device's port lock for one request and its answer.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "kalvero/devices/Device.h"
#include "kalvero/devices/DriverTables.h"
#include "kalvero/model/Slownik.h"

namespace kalvero {

class TPort;
class TZmiennaNum;

class TDriver : public TDevice {
public:
    // The family's constructor defaults: first register, block count, address 1, block limit,
    // child kind 1, decimal point, and the model mask of the kind code (0 for an unknown code).
    TDriver(const TDriverFamily& family, const char* name, const char* description, int32_t kind);
    TDriver(const TDriver& other);

    /* 18 */ int Update(double now) override;
    /* 19 */ TZmienna* Clone() const override;
    // 0 no such node, 1 group, 2 parameter, 3 hidden group, 4 hidden parameter. Index 1000000
    // asks for the stride: families of stride 200 answer 200, the others 0.
    /* 25 */ int ParamName(int index, std::string& text) override;
    // Item 0 reads the group into the value caches; item n formats the cached value. A negative
    // index gives the pick list in `list` instead of the unit.
    /* 26 */ void ReadParam(int index, std::string& text, std::string* list) override;
    /* 27 */ int WriteParam(int index, const char* text, std::string& message) override;
    /* 30 */ void CreateVariables() override;
    /* 31 */ void DataTypeNames(std::string& text) override;

    const TDriverFamily& Family() const { return *family_; }
    uint16_t ModelMask() const { return modelMask_; }
    int DecimalPoint() const { return decimalPoint_.load(std::memory_order_relaxed); }
    void SetDecimalPoint(int dp) { decimalPoint_.store(int16_t(dp), std::memory_order_relaxed); }

    // The parameter text of a row's cached raw value by its format; `next` is the row after it
    // in its group (null for the last), whose value is the low word of a 32-bit format. False
    // (text "????") when the cache holds no value.
    bool FormatValue(const TRegisterRow& row, const TRegisterRow* next, std::string& text, std::string* list,
                     bool listRequest) const;

protected:
    // Parts of the poll template the families may call from their own hooks.
    void StoreBlock(TPort& port, double now);
    void PlanBlock();
    int ItemCount(const TParamGroup& g) const;
    // The group of a parameter index (null when the group number is out of range) and the item.
    TParamGroup* GroupOf(int index, int& item) const;
    TRegisterRow* ItemRow(const TParamGroup& g, int item) const;

private:
    const TDriverFamily* family_;
    uint16_t modelMask_ = 0;
    std::atomic<int16_t> decimalPoint_{1};
};

// Converts a family's UTF-8 row and group texts to Windows-1250, once per family.
void PrepareFamily(const TDriverFamily& family);

// The date-and-time format of device values: seconds, shown as the EST5EDT local time of
// (value - 3600 s), "yy/mm/dd hh:nn"; 0 gives an empty text.
std::string FormatDeviceDateTime(double seconds);

// Entry `number` of a CR-separated pick list whose first entry is `first`; empty when none.
std::string_view PickListEntry(std::string_view list, int first, int number);
// The number of `text` in the list (entries numbered from `first`), or -1.
int PickListNumber(std::string_view list, int first, std::string_view text);

} // namespace kalvero
