#pragma once
// The main window's view part: the table window and the trend window, MDI children of the
// host's MDI area that closing only minimises, reading the host's tree, clock and mode. The main
// window frees them with the configuration.
//
// The part also serves the editing dialogs' reload requests: a changed table or bar
// definition is reloaded at the table window's next tick; when the tree changed under them
// (an object deleted) both windows rebind at once, before they touch a binding again.
#include <QPointer>

#include "kalvero/frame/ShellParts.h"

namespace platform {
class Clock;
}

namespace kalvero {

class TTabele;
class TWykresy;

class TViewWindowsPart : public TViewPart {
public:
    explicit TViewWindowsPart(const platform::Clock& clock);
    ~TViewWindowsPart() override;
    void Attach(TShellHost& host) { host_ = &host; }

    QWidget* CreateTrendWindow() override;
    QWidget* CreateTableWindow() override;
    void RebuildTableWindow(QWidget* tableWindow) override;
    void RebuildTrendWindow(QWidget* trendWindow) override;
    void SaveTable(QWidget* tableWindow) override;
    bool TableModified(QWidget* tableWindow) override;

private:
    QWidget* AddChild(QWidget* window);
    void ServeReloadRequest(unsigned bits);

    const platform::Clock& clock_;
    TShellHost* host_ = nullptr;
    QPointer<TTabele> table_;
    QPointer<TWykresy> trend_;
};

} // namespace kalvero
