#pragma once
// The main window's device dialogs: "Programowanie..." and "Ustawienia portu...", each shown
// modally over the host's window and freed when closed.
#include "kalvero/frame/ShellParts.h"

namespace kalvero {

class TDeviceDialogPart : public TProgramDialogPart, public TPortDialogPart {
public:
    void Attach(TShellHost& host) { host_ = &host; }
    void ShowProgramDialog(TZmienna* first) override;
    void ShowPortDialog() override;

private:
    TShellHost* host_ = nullptr;
};

} // namespace kalvero
