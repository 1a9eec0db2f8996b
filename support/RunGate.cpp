#include "RunGate.h"

#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace tervane {
namespace {

bool held = false;

struct Waiting {
    QPointer<QObject> context;
    std::function<void()> then;
};

std::vector<Waiting>& Queue() {
    static std::vector<Waiting> queue;
    return queue;
}

// Runs from the loop, outside the call chain that freed the gate. A call that finds the gate
// taken again (by a waiting call queued before it) goes back to waiting.
void Post(Waiting waiting) {
    if (!waiting.context) {
        return;
    }
    QObject* context = waiting.context.data();
    QTimer::singleShot(0, context, [context, then = std::move(waiting.then)] {
        RunGate::WhenFree(context, then);
    });
}

}  // namespace

bool RunGate::Busy() {
    return held;
}

void RunGate::WhenFree(QObject* context, std::function<void()> then) {
    if (held) {
        Queue().push_back({context, std::move(then)});
    } else {
        then();
    }
}

RunGate::Hold::Hold() {
    held = true;
}

RunGate::Hold::~Hold() {
    held = false;
    std::vector<Waiting> waiting = std::move(Queue());
    Queue().clear();
    for (Waiting& w : waiting) {
        Post(std::move(w));
    }
}

}  // namespace tervane
