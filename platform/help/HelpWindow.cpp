#include "platform/help/HelpWindow.h"

#include "platform/qtlocale/WindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>

namespace platform::help {

namespace {

// What the window manager adds around a window's client area, as far as it is known.
QMargins FrameMargins(const QWidget* w)
{
    if (!w)
        return {};
    const QRect inner = w->geometry(), outer = w->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

} // namespace

QRect PlacedFrame(const QRect& frame, const QRect& over, const QRect& area)
{
    QRect r(QPoint(0, 0), frame.size());
    r.moveCenter(over.isValid() ? over.center() : area.center());
    return FrameOnScreen(r, area);
}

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
    QWidget* asker = modal ? modal : QApplication::activeWindow();
    if (asker == viewer_)
        asker = nullptr;
    if (viewer_->parentWidget() != modal)
        Reparent(modal);
    viewer_->ShowTopic(topic);
    // Left alone, a new window may open at the screen's corner with its title bar off the
    // screen (a window placed before it is shown is placed by its client area).
    if (!placed_ && !viewer_->isVisible())
        Place(asker);
    viewer_->show();
    viewer_->raise();
    viewer_->activateWindow();
}

void HelpWindow::Reparent(QWidget* parent)
{
    if (host_)
        host_->removeEventFilter(this);
    // A window's pos() and move() are its frame's: the client area would move by the frame.
    const QPoint at = viewer_->pos();
    const QSize size = viewer_->size();
    // isHidden: closed by the user (a window hidden only with its parent is not).
    const bool open = !viewer_->isHidden();
    viewer_->setParent(parent, Qt::Window);
    viewer_->resize(size);
    viewer_->move(at);
    host_ = parent;
    if (host_)
        host_->installEventFilter(this);
    if (open)
        viewer_->show();
}

void HelpWindow::Place(QWidget* asker)
{
    QScreen* screen = asker ? asker->screen() : QGuiApplication::primaryScreen();
    if (asker)
        if (QScreen* at = QGuiApplication::screenAt(asker->frameGeometry().center()))
            screen = at;
    if (!screen)
        return;
    // The viewer's own frame is not known before it is first shown: the asker's is the best guess.
    const QMargins m = FrameMargins(asker);
    const QSize frameSize = viewer_->size().grownBy(m);
    const QRect frame = PlacedFrame(QRect(QPoint(0, 0), frameSize), asker ? asker->frameGeometry() : QRect(),
                                    screen->availableGeometry());
    viewer_->resize(frame.size().shrunkBy(m));
    // A window's move() places its frame.
    viewer_->move(frame.topLeft());
    placed_ = true;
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
