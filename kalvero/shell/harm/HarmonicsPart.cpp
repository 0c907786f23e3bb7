/*
 * Shows the harmonics dialog modally for the given meter, parented to the host window when a host
 * is attached.
 */
#include "kalvero/shell/harm/HarmonicsPart.h"

#include "kalvero/shell/harm/Harmoniczne.h"

namespace kalvero {

void THarmonicsWindowPart::ShowHarmonics(TZmienna* first)
{
    THarmoniczne window(host_ ? host_->HostWindow() : nullptr);
    window.SetMeter(first);
    window.exec();
}

} // namespace kalvero
