// Work that must not start while something is under way, deferred until it is over. Two gates:
// - RunGate: one command run at a time. Every agent of the process shares the point set, the
//   status window and the message loop, and a run serves that loop while it reads and writes:
//   a second run started from inside it (an OK pressed in another command's dialog, a queued
//   playback click) would empty the set under the first one.
// - CallGate: a call to another process that waits for its answer serves the calls arriving
//   meanwhile (the callee calling back), but the work a form has queued for later (its Post
//   and OK clicks) must not start inside it: it starts once no such call waits any more, as it
//   would after the call returned.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace tervane {

class WorkGate {
public:
    // True while anything holds the gate.
    bool Busy() const { return holders_ > 0; }

    // Runs `then` now when the gate is free; else from the message loop once it is, unless
    // `context` is gone by then. Waiting work runs in the order it came; work that finds the
    // gate taken again (by work that ran before it) waits again, still in order.
    void WhenFree(QObject* context, std::function<void()> then);

    // Holds the gate for the lifetime of the object; holds may nest.
    class Hold {
    public:
        explicit Hold(WorkGate& gate);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        WorkGate& gate_;
    };

private:
    struct Waiting {
        QPointer<QObject> context;
        std::function<void()> then;
    };
    void RunWaiting();

    int holders_ = 0;
    std::vector<Waiting> waiting_;
};

WorkGate& RunGate();
WorkGate& CallGate();

}  // namespace tervane
