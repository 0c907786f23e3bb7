/*
 * Out-of-line destructors for the host and the part interfaces, so each abstract class has one
 * place where its virtual destructor is defined.
 */
#include "kalvero/frame/ShellParts.h"

namespace kalvero {

TShellHost::~TShellHost() = default;
TDataPart::~TDataPart() = default;
TAlarmPart::~TAlarmPart() = default;
TLinkPart::~TLinkPart() = default;
TScreenPart::~TScreenPart() = default;
TViewPart::~TViewPart() = default;
THarmonicsPart::~THarmonicsPart() = default;
TConfigEditorPart::~TConfigEditorPart() = default;
TProgramDialogPart::~TProgramDialogPart() = default;
TPortDialogPart::~TPortDialogPart() = default;
TWebPart::~TWebPart() = default;
THelpPart::~THelpPart() = default;

} // namespace kalvero
