#pragma once
// The main window's help part: the viewer of Kalvero's help pages (kalvero/help), opened by
// "&Pomoc" at the contents and by every "Pomoc" and F1 at its topic.
#include "kalvero/frame/ShellParts.h"
#include "platform/help/HelpWindow.h"

namespace kalvero {

class THelpWindowPart : public THelpPart {
public:
    // Answers the program's help requests (kalvero/frame/HelpTopic.h) while it exists.
    THelpWindowPart();
    ~THelpWindowPart() override;
    void ShowHelp() override;
    platform::help::HelpWindow& Window() { return window_; }

private:
    platform::help::HelpWindow window_;
};

} // namespace kalvero
