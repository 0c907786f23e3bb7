#include "kalvero/frame/TickMessage.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "kalvero/frame/ArchiveLog.h"
#include "kalvero/frame/ShellParts.h"
#include "kalvero/frame/ShellServices.h"

namespace kalvero {

void TTickMessage::Show(const QString& text)
{
    qCWarning(lcArchive) << text;
    if (!host_ || pending_)
        return;
    pending_ = true;
    QPointer<QWidget> window = host_->HostWindow();
    QTimer::singleShot(0, window.data(), [this, window, text] {
        pending_ = false;
        if (window)
            host_->Environment().messages->Show(window, QString::fromUtf8(kAppTitle), text, MsgIcon::Error,
                                                MsgButtons::Ok);
    });
}

} // namespace kalvero
