#include "kalvero/frame/TickMessage.h"

#include <utility>

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "kalvero/frame/ArchiveLog.h"
#include "kalvero/frame/ShellParts.h"
#include "kalvero/frame/ShellServices.h"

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
    QTimer::singleShot(0, window.data(), [this, window] {
        pending_ = false;
        const QString shown = std::exchange(text_, QString());
        if (window)
            host_->Environment().messages->Show(window, QString::fromUtf8(kAppTitle), shown, MsgIcon::Error,
                                                MsgButtons::Ok);
    });
}

} // namespace kalvero
