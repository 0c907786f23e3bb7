#pragma once
// TWendo: the event-log download of the Wendo and Xandro pulse concentrators (kind 83). The
// device keeps timed records (channel id, time, value); each period the driver downloads them,
// groups them by time and appends them to the monthly tables of the device's own folder
// (DeviceArchive.h). Its children are the channels, by record id. The parameter tree shows and
// sets the device's clock, clears its archive and shows the last row written.
//
// Threads: Update (the download, one step per visit, blocking transactions under the port's
// lock) runs in the polling thread; ParamName, ReadParam and WriteParam in the GUI thread.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "common/archive/Archive.h"
#include "kalvero/devices/Device.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

class TPort;


class TWendo : public TDevice {
public:
    enum State : int { Idle = 0, Start = 1, Reading = 2, Finished = 3 };

    TWendo(const char* name, const char* description, int32_t kind = kKindWendo);
    // All settings and children; the download starts afresh and the last row is looked up again.
    TWendo(const TWendo& other);

    /* 18 */ int Update(double now) override;
    /* 19 */ TZmienna* Clone() const override;
    /* 25 */ int ParamName(int index, std::string& text) override;
    /* 26 */ void ReadParam(int index, std::string& text, std::string* list) override;
    /* 27 */ int WriteParam(int index, const char* text, std::string& message) override;
    /* 31 */ void DataTypeNames(std::string& text) override;

    int DownloadState() const { return state_; }
    struct LastWritten {
        archive::TimeMs time = 0; // 0: none known
        int32_t id = -2;
        double value = 0.0;
        int64_t count = 0;
    };
    LastWritten Last() const;
    // The table layer's reason (UTF-8) of the last append that failed; empty after a good one.
    std::string TableError() const;

private:
    // Each step works without a port too: it then fails as a device that does not answer.
    void Step(TPort* port, double now);
    void StartDownload(TPort* port, double now);
    void ReadBlock(TPort* port);
    bool SendCommand(TPort* port, int command, uint32_t value);
    void ClearChannels();
    // Appends the valid channels as rows of device time `seconds`; false when the table failed.
    bool WriteGroup(int64_t seconds);
    void LinkFailed();

    int state_ = Idle;
    int retries_ = 0;
    int64_t groupTime_ = 0;
    int groupCount_ = 0;
    int64_t recordTime_ = 0;

    mutable std::mutex mutex_; // the facts below, shown by the GUI thread
    LastWritten last_;
    std::string tableError_;
    std::array<uint8_t, 6> clock_{}; // year - 2000, month, day, hour, minute, second
};

} // namespace kalvero
