#pragma once
// The main window's view part: the table window and the trend window, MDI children of the
// host's MDI area that closing only hides, reading the host's tree, clock and mode. The main
// window frees them with the configuration.
#include "kalvero/shell/ShellParts.h"

namespace platform {
class Clock;
}

namespace kalvero {

class TViewWindowsPart : public TViewPart {
public:
    explicit TViewWindowsPart(const platform::Clock& clock);
    void Attach(TShellHost& host) { host_ = &host; }

    QWidget* CreateTrendWindow() override;
    QWidget* CreateTableWindow() override;
    void RebuildTableWindow(QWidget* tableWindow) override;
    void RebuildTrendWindow(QWidget* trendWindow) override;
    void SaveTable(QWidget* tableWindow) override;

private:
    QWidget* AddChild(QWidget* window);

    const platform::Clock& clock_;
    TShellHost* host_ = nullptr;
};

} // namespace kalvero
