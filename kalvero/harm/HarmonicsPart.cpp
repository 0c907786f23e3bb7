/*
 * Runs the harmonics dialog modally on the stack, so it is destroyed when exec returns.
 */
#include "kalvero/harm/HarmonicsPart.h"

#include "kalvero/harm/Harmoniczne.h"

namespace kalvero {

void THarmonicsWindowPart::ShowHarmonics(TZmienna* first)
{
    THarmoniczne window(host_ ? host_->HostWindow() : nullptr);
    window.SetMeter(first);
    window.exec();
}

} // namespace kalvero
