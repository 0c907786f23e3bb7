/*
 * Installs the properties dialog as the hook behind every object's edit call and the studio's
 * picker as the variable picker, for as long as the part lives; the destructor clears both again.
 * ShowStudio opens the editor modally on the attached host's tree.
 */
#include "kalvero/studio/StudioPart.h"

#include "kalvero/frame/ShellServices.h"
#include "kalvero/frame/VariablePicker.h"
#include "kalvero/model/Flags.h"
#include "kalvero/model/Zmienna.h"
#include "kalvero/studio/DialogDev.h"
#include "kalvero/studio/DialogStudio.h"

namespace kalvero {

TStudioPart::TStudioPart()
{
    // The hook's owner arrives untyped and is taken to be the parent QWidget for the dialog.
    TZmienna::EditDialogHook = [](TZmienna& obj, void* owner) {
        return TDialogDev::Run(obj, static_cast<QWidget*>(owner));
    };
    SetVariablePicker(PickVariableText);
}

TStudioPart::~TStudioPart()
{
    TZmienna::EditDialogHook = nullptr;
    SetVariablePicker(nullptr);
}

void TStudioPart::ShowStudio()
{
    // Without Attach there is no host, and the call does nothing.
    if (!host_)
        return;
    TDialogStudio studio(host_->HostWindow());
    studio.root = &host_->System();
    studio.listingMask = zfUser | zfPolled | zfStrictRefs | zfCopyable;
    studio.messages = host_->Environment().messages;
    // The host's dialog service runs the editor when it has one; otherwise it runs as a plain
    // modal exec.
    if (host_->Environment().dialogs)
        host_->Environment().dialogs->Exec(studio);
    else
        studio.exec();
}

} // namespace kalvero
