/*
 * Counts holds and queues work until none is left; the last hold to go posts the queue to the
 * message loop, where it drains until the gate is taken again.
 */
#include "WorkGate.h"

#include <QCoreApplication>

#include <iterator>
#include <utility>

namespace tervane {

void WorkGate::WhenFree(QObject* context, std::function<void()> then) {
    if (!Busy()) {
        then();
        return;
    }
    waiting_.push_back({context, std::move(then)});
}

void WorkGate::RunWaiting() {
    // Emptied first, since work run below may queue more; if the gate is taken again, the unrun
    // rest goes back in front of those newcomers.
    std::vector<Waiting> queue = std::exchange(waiting_, {});
    for (size_t i = 0; i < queue.size(); ++i) {
        if (Busy()) {
            waiting_.insert(waiting_.begin(), std::make_move_iterator(queue.begin() + i),
                            std::make_move_iterator(queue.end()));
            return;
        }
        // A null context, gone or never given, drops its work.
        if (queue[i].context) {
            queue[i].then();
        }
    }
}

WorkGate::Hold::Hold(WorkGate& gate) : gate_(gate) {
    ++gate_.holders_;
}

WorkGate::Hold::~Hold() {
    if (--gate_.holders_ == 0 && !gate_.waiting_.empty()) {
        // From the loop, outside the call chain that freed the gate.
        WorkGate* gate = &gate_;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [gate] { gate->RunWaiting(); }, Qt::QueuedConnection);
    }
}

WorkGate& RunGate() {
    static WorkGate gate;
    return gate;
}

WorkGate& CallGate() {
    static WorkGate gate;
    return gate;
}

}  // namespace tervane
