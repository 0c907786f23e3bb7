#pragma once
// A failure of the 100 ms timer's work, shown in a box with the program's title once the
// current tick is over (never from inside it, nor from inside a pass of the event loop), and
// only once while a box is pending: a stuck table neither repeats its box every tick nor
// re-enters the timer. The data module and the alarm parts share one, so one tick shows at most
// one box; another failure told meanwhile is added to it on a line of its own.
#include <QString>

namespace kalvero {

class TShellHost;

class TTickMessage {
public:
    void Attach(TShellHost& host) { host_ = &host; }
    void Show(const QString& text);

private:
    TShellHost* host_ = nullptr;
    bool pending_ = false;
    QString text_; // of the pending box
};

} // namespace kalvero
