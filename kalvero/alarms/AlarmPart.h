#pragma once
// TAlarmWindowPart: the main window's alarm part on TWAlarms and TAlarmBox: the alarm window
// and its tables, the events the 100 ms timer dispatches to it, and the program-wide pop-up.
#include <memory>
#include <vector>

#include <QPointer>

#include "kalvero/archive/ArchiveWriter.h"
#include "kalvero/frame/ShellParts.h"

namespace platform {
class Clock;
}

namespace kalvero {

class TAlarmBox;
class TTickMessage;
class TWAlarms;

class TAlarmWindowPart final : public TAlarmPart {
public:
    // `tickMessage` shows the failures of the timer's work; it outlives this part.
    TAlarmWindowPart(const platform::Clock& clock, TTickMessage& tickMessage);
    ~TAlarmWindowPart() override;

    void Attach(TShellHost& host) { host_ = &host; }

    QWidget* CreateAlarmWindow() override;
    void ShowAlarmWindow() override;
    void AlarmWindowReopenTables(QWidget* alarmWindow) override;
    void RebuildAlarmTable() override;
    void DispatchEvents(double now) override;
    void CloseAlarmPopup() override;

    // The program-wide pop-up, made on first use.
    TAlarmBox& AlarmBox();
    TWAlarms* AlarmWindow() const;

private:
    // The alarm window when it has the tables of a data folder; null without a configuration.
    TWAlarms* WindowWithTables() const;
    // Damaged alarm tables moved aside: a box, the status bar and the event log say so.
    void TablesSetAside(const std::vector<TArchiveWriter::SetAside>& moved);

    const platform::Clock& clock_;
    TTickMessage& tickMessage_;
    TShellHost* host_ = nullptr;
    QPointer<TWAlarms> alarms_;
    std::unique_ptr<TAlarmBox> popup_;
};

} // namespace kalvero
