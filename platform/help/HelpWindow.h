#pragma once
// The one help viewer of a program, made at its first use. Opened while a modal dialog runs,
// the viewer becomes a window of that dialog, so that the dialog's modality does not block it,
// and it goes back to being a window of its own when the dialog closes.
#include <QObject>
#include <QPointer>

#include "platform/help/HelpViewer.h"

namespace platform::help {

class HelpWindow : public QObject {
    Q_OBJECT
public:
    // `folder` holds the book (":/help/kalvero"); `caption` leads the viewer's title.
    HelpWindow(QString folder, QString caption, QObject* parent = nullptr);
    ~HelpWindow() override;

    // Shows the viewer at the topic's page (0: the contents), raised and active. A topic
    // without a page shows the contents.
    void Show(int topic);
    // The viewer, or null before the first Show.
    HelpViewer* Viewer() const { return viewer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reparent(QWidget* parent);

    QString folder_;
    QString caption_;
    QPointer<HelpViewer> viewer_;
    QPointer<QWidget> host_; // the modal dialog the viewer belongs to, if any
};

} // namespace platform::help
