/*
 * Builds the program's parts from one system and clock and hands them out. Parts() gives the main
 * window pointers into these members, and Attach() then makes that window the host of each part,
 * the tick message first.
 */
#include "kalvero/app/ProgramParts.h"

namespace kalvero {

// data_ and alarms_ are given tickMessage_, which is declared before them and so is already
// constructed.
TProgramParts::TProgramParts(TSystem& system, const platform::Clock& clock)
    : data_(clock, tickMessage_), alarms_(clock, tickMessage_), views_(clock), links_(system, clock)
{
}

TShellParts TProgramParts::Parts()
{
    TShellParts parts;
    parts.data = &data_;
    parts.alarms = &alarms_;
    parts.links = &links_;
    parts.screens = &screens_;
    parts.configEditor = &studio_;
    // One device-dialog part serves both the program dialog and the port dialog.
    parts.programDialog = &deviceDialogs_;
    parts.portDialog = &deviceDialogs_;
    parts.views = &views_;
    parts.harmonics = &harmonics_;
    parts.web = &web_;
    parts.help = &help_;
    return parts;
}

void TProgramParts::Attach(TShellHost& host)
{
    tickMessage_.Attach(host);
    data_.Attach(host);
    alarms_.Attach(host);
    screens_.Attach(host);
    studio_.Attach(host);
    deviceDialogs_.Attach(host);
    views_.Attach(host);
    harmonics_.Attach(host);
    web_.Attach(host);
}

} // namespace kalvero
