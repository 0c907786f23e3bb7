#pragma once
// What the window sweep finds wrong in one window as the user sees it, and the watcher that
// catches every window a command opens (modal ones inside their own loop, where the command
// waits for them) and closes it after the check.
//
// A text does not fit when the widget's font needs more room for it than the widget gives it:
// labels (both ways, and a wrapped one may not break a word), buttons, check boxes, radio
// buttons, tool buttons, group titles, tabs, the items shown in a closed combo box, column
// headers, the cells a view shows without scrolling, a chart's bottom labels and window
// captions; nor when a control runs past its parent's edge. A visible text is English when it
// holds a word of Qt's or of our own code's English (kEnglish in SweepCheck.cpp).
#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace sweep {

// Room a window manager's title bar takes beside the caption. The bar centres the caption over
// the whole window, so the three buttons at the right (minimise, maximise, close, with their
// gaps) are lost on both sides: openbox, measured, elides "Opcje wydruku" at 200 px.
inline constexpr int kTitleBarChrome = 112;

// Every fault of `window` and the widgets in it, one line each ("caption > what: why").
QStringList CheckWindow(QWidget* window);

// Whether `text` holds one of the English words; the word found, or an empty text.
QString EnglishWord(QString text);

// Catches each window shown while it lives (top-level windows, dialogs, message boxes, popup
// menus and the sub-windows of an MDI area) and checks it once the event loop turns after its
// showing. A modal one (or a popup menu) is then handed to `inside` (which may open further
// windows from it) and closed; CheckShown() checks what was shown and not yet checked.
class WindowWatcher : public QObject {
public:
    // What to do in a modal window before it is closed; `depth` is 0 for the first one
    // caught. True leaves the window open (a progress window, or one the hook accepted).
    using Inside = std::function<bool(QWidget* window, int depth)>;

    explicit WindowWatcher(Inside inside = {});
    ~WindowWatcher() override;

    // Checks the non-modal windows shown so far that are still open.
    void CheckShown();
    // Checks a window that was open before the watcher (or is open again).
    void CheckNow(QWidget* window);
    // The captions (or, for popup menus, "menu") of every window checked, in order.
    const QStringList& Checked() const { return checked_; }
    const QStringList& Findings() const { return findings_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Check(QWidget* w);
    void RunModal(QPointer<QWidget> w);

    Inside inside_;
    int depth_ = 0;
    std::vector<QPointer<QWidget>> shown_;
    // Checked already; a window freed leaves a null here, so its address may come again.
    std::vector<QPointer<QWidget>> done_;
    bool Done(const QWidget* w) const;
    QStringList checked_;
    QStringList findings_;
};

// The caption a window shows: its title without the "[*]" mark.
QString Caption(const QWidget* window);

// Runs the event loop until `ready` holds or two seconds pass.
bool WaitFor(const std::function<bool()>& ready);

} // namespace sweep
