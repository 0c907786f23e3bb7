#include "kalvero/frame/TickMessage.h"

#include <utility>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "kalvero/frame/ArchiveLog.h"
#include "kalvero/frame/ShellParts.h"
#include "kalvero/frame/ShellServices.h"
#include "platform/eventpass/EventPass.h"

namespace kalvero {

void TTickMessage::Show(const QString& text)
{
    qCWarning(lcArchive) << text;
    if (!host_)
        return;
    if (pending_) {
        if (!text_.split(QLatin1Char('\n')).contains(text))
            text_ += QLatin1Char('\n') + text;
        return;
    }
    pending_ = true;
    text_ = text;
    QPointer<QWidget> window = host_->HostWindow();
    // Never inside a pass of the event loop (the alarm window's check for Esc): the box would
    // run its loop in the middle of the count.
    platform::postOutsideEventPass(window.data(), [this, window] {
        pending_ = false;
        const QString shown = std::exchange(text_, QString());
        if (window)
            host_->Environment().messages->Show(window, QString::fromUtf8(kAppTitle), shown, MsgIcon::Error,
                                                MsgButtons::Ok);
    });
}

} // namespace kalvero
