// Deleting an object only when none of its handlers is on the stack. Host calls and operator
// clicks arrive inside nested message loops (a waiting host command, a read, a modal box), so
// an agent or a window may be let go while one of its own handlers still runs.
#pragma once

#include <QObject>
#include <QPointer>

namespace tervane {

class DeferredDelete {
public:
    explicit DeferredDelete(QObject* owner) : owner_(owner) {}

    // Deletes the owner from the message loop now, or once the last running handler returns.
    void Request() {
        if (depth_ == 0) {
            owner_->deleteLater();
        } else {
            pending_ = true;
        }
    }

    // Put one at the start of every handler that may run a nested message loop.
    class Scope {
    public:
        explicit Scope(DeferredDelete& guard) : guard_(&guard), owner_(guard.owner_) {
            ++guard_->depth_;
        }
        ~Scope() {
            if (!owner_) {
                return;  // deleted outright meanwhile, guard and all
            }
            if (--guard_->depth_ == 0 && guard_->pending_) {
                guard_->pending_ = false;
                owner_->deleteLater();
            }
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DeferredDelete* guard_;
        QPointer<QObject> owner_;
    };

private:
    QObject* owner_;
    int depth_ = 0;
    bool pending_ = false;
};

}  // namespace tervane
