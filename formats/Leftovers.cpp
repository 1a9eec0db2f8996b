#include "Leftovers.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

namespace tervane {
namespace {

// A fixed table the handler can walk without allocating or locking: a slot is taken (1),
// filled, then published (2); the handler removes only published paths.
constexpr int kSlots = 256;

struct Slot {
    std::atomic<int> state{0};
    char path[PATH_MAX];
};

Slot gSlots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveLeftovers(int signal) {
    // The files first, then the folders they were in.
    for (const bool folders : {false, true}) {
        for (Slot& slot : gSlots) {
            if (slot.state.load(std::memory_order_acquire) == 2) {
                folders ? ::rmdir(slot.path) : ::unlink(slot.path);
            }
        }
    }
    ::_exit(128 + signal);
}

void InstallHandlers() {
    for (const int signal : kSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0) {
            continue;
        }
        struct sigaction handler {};
        handler.sa_handler = RemoveLeftovers;
        sigfillset(&handler.sa_mask);  // one handler at a time
        ::sigaction(signal, &handler, nullptr);
    }
}

}  // namespace

Leftover::Leftover(const std::string& path) {
    static std::once_flag installed;
    std::call_once(installed, InstallHandlers);
    if (path.empty() || path.size() >= PATH_MAX) {
        return;
    }
    for (int i = 0; i < kSlots; ++i) {
        int free = 0;
        if (gSlots[i].state.compare_exchange_strong(free, 1, std::memory_order_acquire)) {
            std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
            gSlots[i].state.store(2, std::memory_order_release);
            slot_ = i;
            return;
        }
    }
    // A full table: this path alone may be left behind.
}

Leftover& Leftover::operator=(Leftover&& other) noexcept {
    if (this != &other) {
        Release();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void Leftover::Release() noexcept {
    if (slot_ >= 0) {
        gSlots[slot_].state.store(0, std::memory_order_release);
        slot_ = -1;
    }
}

}  // namespace tervane
