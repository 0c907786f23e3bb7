/*
 * Each device dialog lives on the stack, parented to the host's window (or to none before Attach),
 * and exec blocks until it is closed.
 */
#include "kalvero/devdialogs/DeviceDialogPart.h"

#include "kalvero/devdialogs/DialogPort.h"
#include "kalvero/devdialogs/DialogProgram.h"

namespace kalvero {

void TDeviceDialogPart::ShowProgramDialog(TZmienna* first)
{
    TDialogProgram dlg(host_ ? host_->HostWindow() : nullptr);
    dlg.SetObjects(first);
    dlg.exec();
}

void TDeviceDialogPart::ShowPortDialog()
{
    TDialogPort dlg(host_ ? host_->HostWindow() : nullptr);
    dlg.exec();
}

} // namespace kalvero
