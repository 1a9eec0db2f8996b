// One command run at a time. Every agent of the process shares the point set, the status
// window and the message loop, and a run serves that loop while it reads and writes: a second
// run started from inside it (an OK pressed in another command's dialog, a queued playback
// click) would empty the set under the first one.
#pragma once

#include <QObject>

#include <functional>

namespace tervane {

class RunGate {
public:
    // True while a run holds the gate.
    static bool Busy();

    // Runs `then` now when no run holds the gate; else from the message loop once the gate is
    // free again, unless `context` is gone by then. Waiting calls run in the order they came.
    static void WhenFree(QObject* context, std::function<void()> then);

    // Holds the gate for the lifetime of the object; the gate must be free.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };
};

}  // namespace tervane
