#include "platform/help/HelpWindow.h"

#include <QApplication>
#include <QEvent>

namespace platform::help {

HelpWindow::HelpWindow(QString folder, QString caption, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), caption_(std::move(caption))
{
}

HelpWindow::~HelpWindow()
{
    if (host_)
        host_->removeEventFilter(this);
    delete viewer_.data();
}

void HelpWindow::Show(int topic)
{
    if (!viewer_)
        viewer_ = new HelpViewer(HelpBook::Load(folder_), caption_);
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == viewer_)
        modal = nullptr;
    if (viewer_->parentWidget() != modal)
        Reparent(modal);
    viewer_->ShowTopic(topic);
    viewer_->show();
    viewer_->raise();
    viewer_->activateWindow();
}

void HelpWindow::Reparent(QWidget* parent)
{
    if (host_)
        host_->removeEventFilter(this);
    const QRect geometry = viewer_->geometry();
    // isHidden: closed by the user (a window hidden only with its parent is not).
    const bool open = !viewer_->isHidden();
    viewer_->setParent(parent, Qt::Window);
    viewer_->setGeometry(geometry);
    host_ = parent;
    if (host_)
        host_->installEventFilter(this);
    if (open)
        viewer_->show();
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The dialog closes: the viewer must outlive it and stay where the user left it.
    if (watched == host_ && viewer_ && event->type() == QEvent::Hide) {
        QWidget* next = QApplication::activeModalWidget();
        if (next == host_ || next == viewer_)
            next = nullptr;
        Reparent(next);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform::help
