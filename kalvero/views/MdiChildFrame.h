#pragma once
// The MDI frame of the table and trend windows. They have no close handler of their own, so a
// close (the title bar's button, Ctrl+F4, "Zamknij" of the frame's menu) only minimises them:
// the window keeps its tabs, grid, bars and chart, and its command restores it whole. Qt's own
// frame would close the window inside it instead, and showing the frame again left it empty.
// The main window frees the frame with the configuration.
#include <QMdiSubWindow>

namespace kalvero {

class TMdiChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    // Takes `window` as the frame's widget.
    explicit TMdiChildFrame(QWidget* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Minimised from the maximised state: restored, it is maximised again.
    bool maximiseOnRestore_ = false;
    int stateChanges_ = 0; // nested in one another while Qt sets a state
};

} // namespace kalvero
