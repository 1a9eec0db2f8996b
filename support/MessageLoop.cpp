#include "MessageLoop.h"

#include <QCoreApplication>

#include <ctime>

namespace tervane {
namespace {

// The coarse clock is read from memory without a system call.
int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

unsigned calls = 0;
int64_t lastServedMs = 0;

}  // namespace

void ServeMessageLoop() {
    if ((++calls & 63u) != 0) {
        return;
    }
    const int64_t now = NowMs();
    if (now - lastServedMs < 10) {
        return;
    }
    lastServedMs = now;
    QCoreApplication::processEvents();
}

}  // namespace tervane
