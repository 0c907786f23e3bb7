/*
 * Owns the help viewer and, while the part exists, sends every help request to it at the requested
 * topic. The destructor removes the handler, so no request can reach the viewer once it is gone.
 */
#include "kalvero/app/HelpPart.h"

#include "kalvero/frame/HelpTopic.h"

namespace kalvero {

THelpWindowPart::THelpWindowPart() : window_(QStringLiteral(":/help/kalvero"), QStringLiteral("Kalvero - Pomoc"))
{
    SetHelpHandler([this](int topic) { window_.Show(topic); });
}

THelpWindowPart::~THelpWindowPart() { SetHelpHandler(nullptr); }

// Topic 0 opens the help at its contents.
void THelpWindowPart::ShowHelp() { window_.Show(0); }

} // namespace kalvero
