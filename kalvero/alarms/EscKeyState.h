#pragma once
// Whether the operator holds Esc down, for loops that run without returning to the event
// loop (acknowledging every alarm). Held() first runs a pass over the
// pending events, then asks the keyboard itself (platform/keystate): the program's own key
// events cannot tell, since the release of a press it saw may land on another program or on no
// window at all (Esc closing a dialog), and every loop would stop until the next release. Where
// the platform tells no key state (offscreen, Wayland) an application event filter follows the
// key's presses and releases, and forgets a press once the program, or the window that took the
// press, loses the keyboard or is gone. Nothing else may act in the middle of the loop: during
// the pass other keys, clicks, the wheel and shortcuts are held and posted again when it ends,
// timer ticks are skipped (each timer comes again at its next interval), socket notifications
// wait, and a box posted to open meanwhile waits for the pass's end (platform/eventpass).
// GUI thread only.
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QEvent;

namespace kalvero {

class TEscKeyState : public QObject {
public:
    explicit TEscKeyState(QObject* parent = nullptr);
    ~TEscKeyState() override;

    // Delivers pending input, then answers.
    bool Held();
    // Answers without delivering anything.
    bool HeldNow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldEvent {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    void Hold(QObject* receiver, const QEvent& event);
    void PostHeld();
    // Follows Esc through the program's own events, for a platform that tells no key state.
    void Follow(QObject* watched, const QEvent& event);
    void Forget();

    bool held_ = false;
    // The window that had the keyboard at the press, and its widget, while held_.
    QPointer<QObject> pressedWindow_, pressedWidget_;
    bool pressedInWindow_ = false; // there was one
    bool delivering_ = false;
    std::vector<HeldEvent> input_; // held during the pass, in the order they came
};

} // namespace kalvero
