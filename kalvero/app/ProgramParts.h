#pragma once
// TProgramParts: the parts the program runs with, put together in one place. Each part is
// made by its own area; the main window receives them as TShellParts and attaches as their
// host. Commands whose part is left null here stay disabled in the main window.
//
// Members are destroyed in reverse order: the link part first (conversations and sockets go
// before the tree they read from can change), the data module's tables last.
#include "kalvero/alarms/AlarmPart.h"
#include "kalvero/app/HelpPart.h"
#include "kalvero/app/LinkPart.h"
#include "kalvero/devdialogs/DeviceDialogPart.h"
#include "kalvero/events/DataPart.h"
#include "kalvero/frame/ShellParts.h"
#include "kalvero/frame/TickMessage.h"
#include "kalvero/harm/HarmonicsPart.h"
#include "kalvero/screens/ScreenPart.h"
#include "kalvero/studio/StudioPart.h"
#include "kalvero/views/ViewPart.h"
#include "kalvero/web/WebForm.h"

namespace kalvero {

class TProgramParts {
public:
    TProgramParts(TSystem& system, const platform::Clock& clock);

    TShellParts Parts();
    void Attach(TShellHost& host);

    TDataModulePart& Data() { return data_; }
    TAlarmWindowPart& Alarms() { return alarms_; }
    TViewWindowsPart& Views() { return views_; }
    TLinkWindowPart& Links() { return links_; }

private:
    TTickMessage tickMessage_;
    TDataModulePart data_;
    TAlarmWindowPart alarms_;
    TScreenWindowsPart screens_;
    TViewWindowsPart views_;
    TLinkWindowPart links_;
    TStudioPart studio_;
    TDeviceDialogPart deviceDialogs_;
    THarmonicsWindowPart harmonics_;
    TWebWindowPart web_;
    THelpWindowPart help_;
};

} // namespace kalvero
