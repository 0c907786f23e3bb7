#pragma once
// The one help viewer of a program, made at its first use. Opened while a modal dialog runs,
// the viewer becomes a window of that dialog, so that the dialog's modality does not block it,
// and it goes back to being a window of its own when the dialog closes.
#include <QObject>
#include <QPointer>
#include <QRect>

#include "platform/help/HelpViewer.h"

namespace platform::help {

// Where a window whose frame is `frame` (its size is what counts) opens: centred on `over`, the
// frame of the window that asked for it, or on `area` when nothing asked, and moved (then, if
// still too big, shrunk) so that the whole frame, title bar included, lies within `area`, the
// screen's available geometry.
QRect PlacedFrame(const QRect& frame, const QRect& over, const QRect& area);

class HelpWindow : public QObject {
    Q_OBJECT
public:
    // `folder` holds the book (":/help/kalvero"); `caption` leads the viewer's title.
    HelpWindow(QString folder, QString caption, QObject* parent = nullptr);
    ~HelpWindow() override;

    // Shows the viewer at the topic's page (0: the contents), raised and active. A topic
    // without a page shows the contents. The first time, the viewer opens centred on the
    // window that asked (the modal dialog, or the active window) and wholly on its screen;
    // afterwards it stays where the user put it.
    void Show(int topic);
    // The viewer, or null before the first Show.
    HelpViewer* Viewer() const { return viewer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reparent(QWidget* parent);
    void Place(QWidget* asker);

    QString folder_;
    QString caption_;
    QPointer<HelpViewer> viewer_;
    QPointer<QWidget> host_; // the modal dialog the viewer belongs to, if any
    bool placed_ = false;
};

} // namespace platform::help
