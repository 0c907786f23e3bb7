#pragma once
// TDataModulePart: the main window's data module on TDM1: the event log, the data folder's
// tables, archive writing from the 100 ms timer, the archive information box and the events
// window.
#include "kalvero/archive/DataModule.h"
#include "kalvero/frame/ShellParts.h"

namespace platform {
class Clock;
}

namespace kalvero {

class TTickMessage;

class TDataModulePart final : public TDataPart {
public:
    // `tickMessage` shows the failures of the timer's work; it outlives this part.
    TDataModulePart(const platform::Clock& clock, TTickMessage& tickMessage);
    ~TDataModulePart() override;

    void Attach(TShellHost& host) { host_ = &host; }

    std::string OpenEvents(const std::filesystem::path& programFolder) override;
    void LogEvent(int id, std::string_view user, std::string_view description) override;
    void PrepareTables(const std::filesystem::path& dataFolder) override;
    void RebuildVariableTable() override;
    void WriteArchive(double now) override;
    void ShowArchiveInfo() override;
    void ShowEvents() override;
    void CloseTables() override;

    TDM1& DataModule() { return dm_; }

private:
    // A damaged table set aside: a box, the status bar and (when `log`) the event log say so;
    // an empty one only removed only the log and the event log (setAsideWantsBox).
    void TellSetAside(const TTableSetAside& moved, std::string_view whenStuck, bool log);

    const platform::Clock& clock_;
    TTickMessage& tickMessage_;
    TShellHost* host_ = nullptr;
    TDM1 dm_;
};

} // namespace kalvero
