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
#include <cstring>
#include <type_traits>
#include <vector>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "kalvero/devices/Device.h"
#include "kalvero/devices/DeviceDateTime.h"
#include "kalvero/devices/DriverMath.h"
#include "kalvero/devices/DriverTables.h"
#include "kalvero/devices/PickLists.h"
#include "kalvero/model/Slownik.h"

namespace kalvero {

class TPort;
class TZmiennaNum;

class TDriver : public TDevice {
public:
    // The family's constructor defaults: first register, block count, address 1, block limit
    // (the kind's catalogue row's when it has one), child kind 1, decimal point, and the model
    // mask of the kind code (the family's default mask for an unknown code).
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
    // n >= 0 writes a parameter, -id the value of the variable of that id (by the family's
    // value-write policy).
    /* 27 */ int WriteParam(int index, const char* text, std::string& message) override;
    // Families with valueWithUnit: item 0 reads the group (1e20); item n gives the cached value,
    // its text with the unit and the row's name. Others: the dictionary's empty answer.
    /* 29 */ double ValueWithUnit(int index, std::string& valueText, std::string& nameText) override;
    /* 30 */ void CreateVariables() override;
    /* 31 */ void DataTypeNames(std::string& text) override;

    const TDriverFamily& Family() const { return *family_; }
    uint16_t ModelMask() const { return modelMask_; }
    int DecimalPoint() const { return decimalPoint_.load(std::memory_order_relaxed); }
    void SetDecimalPoint(int dp) { decimalPoint_.store(int16_t(dp), std::memory_order_relaxed); }

    // The family's own state of this device (status words, decimal points): a trivially
    // copyable struct of at most 8 bytes, read and replaced as a whole, atomically, so the
    // polling thread and the GUI thread never see half of it. Zero after construction.
    template <class S> S State() const
    {
        static_assert(std::is_trivially_copyable_v<S> && sizeof(S) <= sizeof(uint64_t));
        const uint64_t bits = state_.load(std::memory_order_acquire);
        S s;
        std::memcpy(&s, &bits, sizeof(S));
        return s;
    }
    template <class S, class F> void ChangeState(F&& change)
    {
        static_assert(std::is_trivially_copyable_v<S> && sizeof(S) <= sizeof(uint64_t));
        uint64_t old = state_.load(std::memory_order_acquire);
        for (;;) {
            S s;
            std::memcpy(&s, &old, sizeof(S));
            change(s);
            uint64_t bits = old;
            std::memcpy(&bits, &s, sizeof(S));
            if (state_.compare_exchange_weak(old, bits, std::memory_order_acq_rel))
                return;
        }
    }

    // The cached raw value of an item of this device (each device keeps its own); NoValue for
    // no such item.
    double Cached(int group, int item) const;
    // Whether a parameter goes into parameter files: not a secret item, not a group node.
    bool SavedInParamFile(int index) const;

    // The parameter text of an item's cached raw value by its format; `listRequest` puts the
    // list of a list format into `list`. False (text "????") when the cache holds no value.
    bool FormatValue(int group, int item, std::string& text, std::string* list, bool listRequest) const;

    // The format of a data type by the family's tables (for hooks that choose by more).
    TValueFormat FormatOfType(int type) const { return FormatOf(type); }

    // Pick list n of the family (see TDriverFamily), whole; empty beyond the lists.
    std::string_view ListText(int n) const;
    // The number of the pick list a list type shows.
    int ListOf(int type) const;

protected:
    // Parts of the poll template the families may call from their own hooks.
    void StoreBlock(TPort& port, double now);
    void PlanBlock(double now);
    int ItemCount(const TParamGroup& g) const;
    // The group of a parameter index (null when the group number is out of range) and the item.
    const TParamGroup* GroupOf(int index, int& item) const;
    const TRegisterRow* ItemRow(const TParamGroup& g, int item) const;
    const TTypeFormat* TypeRule(int type) const;
    TValueFormat FormatOf(int type) const;
    // The format of an item row: the family's hook, else by its type.
    TValueFormat RowFormat(const TRegisterRow& row) const;
    bool IsListType(int type) const;
    // The device register of an item row of a group, by the group's third field.
    int DeviceRegister(const TParamGroup& g, const TRegisterRow& row) const;
    int GroupOffset(const TParamGroup& g) const;

    // The n-th variable of the dictionary (from 1), or null.
    TZmienna* NthChild(int n) const;
    // The shared preamble of ReadParam and WriteParam: the group and item of a parameter index
    // (null when the group number is out of range).
    const TParamGroup* Locate(int index, int& group, int& item) const;
    // The steps after the preamble, each replaceable by a family class of its own. ReadGroup
    // reads group `group` into the caches by the family's strategy. EncodeParam turns the text
    // into the value sent (it may change the function and register count); SendParam sends it
    // to the item's device register; WriteVariable is the value write of a variable by id.
    // The write steps return a TWriteStatus.
    virtual void ReadGroup(int group);
    virtual int EncodeParam(const TParamGroup& g, const TRegisterRow& row, const char* text, TWireValue& wire,
                            uint8_t& function, int& registers);
    virtual int SendParam(const TParamGroup& g, const TRegisterRow& row, const TWireValue& wire, uint8_t function,
                          int registers);
    virtual int WriteVariable(int id, const char* text, std::string& message);
    // The cache of an item of a group (see Cached); the item must exist.
    double& CacheSlot(int group, int item);
    // One value of a group read at register `reg`, decoded for `row` (null: no row there) by the
    // family's hook, the group areas of `readStart` (-1: where the group's read starts), the
    // row's type or the register areas; `span` gets the registers it took.
    double DecodeRegister(TPort& port, const TParamGroup& g, int reg, int which, const TRegisterRow* row, int& span,
                          int readStart = -1);

private:
    friend class TGroupReader;
    int WriteBit(const TParamGroup& g, const TRegisterRow& row, const char* text, TWireValue& wire);
    const double* CacheSlotOrNull(int group, int item) const;
    void StoreFormulas(double now);
    int RowRegisters(const TRegisterRow& row) const;

    const TDriverFamily* family_;
    uint16_t modelMask_ = 0;
    std::atomic<int16_t> decimalPoint_{1};
    std::atomic<uint64_t> state_{0};
    // Own parameter caches: the items of group g from cacheStart_[g] on.
    // Groups that share their item rows share the caches too.
    std::vector<double> caches_;
    std::vector<size_t> cacheStart_;
};

// Table texts as devices show them: the tables hold UTF-8, the program Windows-1250 (null: "").
std::string TableText(const char* utf8);
// A row's description and a group's name as shown: the string-table text, or the table's own.
std::string RowDescription(const TRegisterRow& row);
std::string GroupName(const TParamGroup& group);

} // namespace kalvero
