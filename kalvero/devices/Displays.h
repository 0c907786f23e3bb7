#pragma once
// The LED displays driven over a Modbus line: TJurvo (kind 84) shows its variables side by
// side on 20 seven-segment cells, TLokraSyncTime (kind 79) sets the displays' clocks at every
// multiple of its period from midnight. Neither reads anything back nor changes its
// communication state. Their writes are blocking: on a TCP port whose connection is still
// being made (the first write after the port was closed) the write waits for it.
#include <cstdint>
#include <string>

#include "kalvero/devices/Device.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

inline constexpr int kDisplayAddress = 247;
inline constexpr int kDisplayRegister = 4000;
inline constexpr int kClockRegister = 4039;

// What the two displays share: the parameter tree of their children and the value writes.
class TDisplayDevice : public TDevice {
public:
    using TDevice::TDevice;
    // 0: the description (1); n: the n-th child's description (2); past the last child: 0.
    int ParamName(int index, std::string& text) override;
    // The value text of the child at |index|, with its unit.
    void ReadParam(int index, std::string& text, std::string* list) override;
    // n the n-th child, -id the child of that id: 9 none, 16 not writable, 33 not a number
    // or outside its limits; 1 stores the value and asks the polling thread for a refresh.
    int WriteParam(int index, const char* text, std::string& message) override;

protected:
    // Makes the next poll step due at once; the polling thread writes the display.
    virtual void RequestRefresh() = 0;
};

class TJurvo : public TDisplayDevice {
public:
    explicit TJurvo(uint32_t address = 0);
    int Update(double now) override;
    TZmienna* Clone() const override;

protected:
    void RequestRefresh() override { nextPollMs_ = INT64_MIN; }
};

class TLokraSyncTime : public TDisplayDevice {
public:
    explicit TLokraSyncTime(uint32_t address = 0);
    int Update(double now) override;
    TZmienna* Clone() const override;
    void DataTypeNames(std::string& text) override;
    // Date-time of the next synchronisation; 0 after loading, so the first visit writes.
    double NextSync() const { return nextSync_; }

protected:
    void RequestRefresh() override { nextSync_ = 0; }

private:
    double nextSync_ = 0;
};

} // namespace kalvero
