#include "platform/eventpass/EventPass.h"

#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace platform {

namespace {

struct Waiting {
    QPointer<QObject> context;
    std::function<void()> fn;
};

int depth = 0;
// What came up inside a pass, in the order it was posted.
std::vector<Waiting> waiting;

} // namespace

EventPass::EventPass() { ++depth; }

EventPass::~EventPass()
{
    if (--depth > 0)
        return;
    // Posted again rather than run here: the work that ran the pass goes on first. Should it
    // run another pass before the event loop turns, the work waits for that one's end too.
    for (Waiting& w : std::exchange(waiting, {}))
        if (w.context)
            postOutsideEventPass(w.context.data(), std::move(w.fn));
}

bool EventPass::Active() { return depth > 0; }

void postOutsideEventPass(QObject* context, std::function<void()> fn)
{
    QTimer::singleShot(0, context, [context = QPointer<QObject>(context), fn = std::move(fn)]() mutable {
        if (depth > 0)
            waiting.push_back({context, std::move(fn)});
        else
            fn();
    });
}

} // namespace platform
