#include "CallWait.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>
#include <vector>

namespace tervane {
namespace {

struct Waiting {
    QPointer<QObject> context;
    std::function<void()> then;
};

int& Depth() {
    static int depth = 0;
    return depth;
}

std::vector<Waiting>& Queue() {
    static std::vector<Waiting> queue;
    return queue;
}

void RunQueue() {
    std::vector<Waiting> queue = std::exchange(Queue(), {});
    for (std::size_t i = 0; i < queue.size(); ++i) {
        if (CallWait::Active()) {
            // A call began inside one of them: the rest wait again, still in order.
            Queue().insert(Queue().begin(), std::make_move_iterator(queue.begin() + i),
                           std::make_move_iterator(queue.end()));
            return;
        }
        if (queue[i].context) {
            queue[i].then();
        }
    }
}

}  // namespace

bool CallWait::Active() {
    return Depth() > 0;
}

void CallWait::WhenDone(QObject* context, std::function<void()> then) {
    if (!Active()) {
        then();
        return;
    }
    Queue().push_back({context, std::move(then)});
}

CallWait::Scope::Scope() {
    ++Depth();
}

CallWait::Scope::~Scope() {
    if (--Depth() == 0 && !Queue().empty()) {
        // From the loop, after the caller has the answer in hand.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &RunQueue, Qt::QueuedConnection);
    }
}

}  // namespace tervane
