// A call to another process that waits for its answer serves the calls arriving meanwhile
// (the callee calling back), but the work a form has queued for later (its Post and OK
// clicks) must not start inside it: it starts once no such call waits any more, as it would
// after the call returned.
#pragma once

#include <QObject>

#include <functional>

namespace tervane {

class CallWait {
public:
    // True while a call waits for its answer.
    static bool Active();

    // Runs `then` now when no call waits; else from the message loop once none does, unless
    // `context` is gone by then. Waiting work runs in the order it came.
    static void WhenDone(QObject* context, std::function<void()> then);

    // Marks a call waiting for the lifetime of the object.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

}  // namespace tervane
