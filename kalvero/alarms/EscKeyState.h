#pragma once
// Whether the operator holds Esc down, for loops that run without returning to the event
// loop (acknowledging every alarm, the recount on show). An application event filter follows
// the key's presses and releases; Held() first delivers pending input so a press made during
// the loop is seen. While it does, other clicks, keys and timer ticks are dropped and socket
// notifications wait, so nothing else runs in the middle of the loop. GUI thread only.
#include <QObject>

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
    bool held_ = false;
    bool delivering_ = false;
};

} // namespace kalvero
