#pragma once
// A deadline for a test that opens modal boxes: should the test still run when it passes (a box
// nobody can close), every modal box and dialog is closed unanswered from another thread, so the
// test fails instead of hanging. Closing is posted as a call, which even a loop that holds input
// and timers back delivers.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QCoreApplication>

#include "platform/ending/ModalWidgets.h"

namespace test_support {

class ModalDeadline {
public:
    explicit ModalDeadline(std::chrono::milliseconds timeout)
        : watcher_([this, timeout] {
              std::unique_lock g(lock_);
              if (done_.wait_for(g, timeout, [this] { return over_; }))
                  return;
              passed_ = true;
              // Again each second: a box may open behind the one just closed.
              while (!over_) {
                  QMetaObject::invokeMethod(qApp, [] { platform::closeModalWidgets(); }, Qt::QueuedConnection);
                  done_.wait_for(g, std::chrono::seconds(1), [this] { return over_; });
              }
          })
    {
    }

    ~ModalDeadline()
    {
        {
            std::lock_guard g(lock_);
            over_ = true;
        }
        done_.notify_all();
        watcher_.join();
    }

    // Whether the deadline passed with the test still running.
    bool Passed()
    {
        std::lock_guard g(lock_);
        return passed_;
    }

private:
    std::mutex lock_;
    std::condition_variable done_;
    bool over_ = false;
    bool passed_ = false;
    std::thread watcher_; // last: starts once the rest is made
};

} // namespace test_support
