#pragma once
// Whether the operator holds Esc down, for loops that run without returning to the event
// loop (acknowledging every alarm, the recount on show). An application event filter follows
// the key's presses and releases; Held() first runs a pass over the pending events so a press
// made during the loop is seen. Nothing else may act in the middle of the loop: during the pass
// other keys, clicks, the wheel and shortcuts are held and posted again when it ends, timer
// ticks are skipped (each timer comes again at its next interval), socket notifications wait,
// and a box posted to open meanwhile waits for the pass's end (platform/eventpass).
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
    bool HeldNow() const { return held_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldEvent {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    void Hold(QObject* receiver, const QEvent& event);
    void PostHeld();

    bool held_ = false;
    bool delivering_ = false;
    std::vector<HeldEvent> input_; // held during the pass, in the order they came
};

} // namespace kalvero
