#pragma once
// The main window's "Harmoniczne...": the harmonics window, shown modally over the host's
// window and freed when closed.
#include "kalvero/frame/ShellParts.h"

namespace kalvero {

class THarmonicsWindowPart : public THarmonicsPart {
public:
    void Attach(TShellHost& host) { host_ = &host; }
    void ShowHarmonics(TZmienna* first) override;

private:
    TShellHost* host_ = nullptr;
};

} // namespace kalvero
