#pragma once
// The main window's configuration editor part: "Edytuj obiekty..." opens the editor on the
// host's tree. Made once per program, it also installs the properties dialog as every
// object's EditDialog and the editor's picker as the variable picker of the windows below.
#include "kalvero/frame/ShellParts.h"

namespace kalvero {

class TStudioPart : public TConfigEditorPart {
public:
    TStudioPart();
    ~TStudioPart() override;
    void Attach(TShellHost& host) { host_ = &host; }
    void ShowStudio() override;

private:
    TShellHost* host_ = nullptr;
};

} // namespace kalvero
