#pragma once
// Ends a program cleanly on SIGTERM, SIGINT and SIGHUP (a desktop logout, a service manager,
// `kill`, Ctrl+C in a terminal): the signal is only written to a pipe by its handler, and the
// event loop hands it to `onSignal` in the GUI thread, where closing the program is safe.
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

class EndSignals : public QObject {
public:
    // Installs the handlers; `onSignal` runs in the thread that made this object, with the
    // signal number. A second signal while the first is handled is passed on too.
    explicit EndSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
    // Restores the default handling.
    ~EndSignals() override;

    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

private:
    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform
