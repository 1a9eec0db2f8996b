// Files a run makes on its way (temporary outputs, a spooled standard input, their folder)
// that an interrupt must not leave behind. While a Leftover lives, SIGINT, SIGTERM and SIGHUP
// remove its path and end the process with exit status 128 + the signal; the target of an
// unfinished write stays as it was.
#pragma once

#include <string>

namespace tervane {

class Leftover {
public:
    Leftover() = default;
    // Removed on a signal from now on: a file, or an empty folder. The handlers are installed
    // with the first one, for each signal whose disposition is still the default (a program's
    // own handler, or nohup's ignoring, is kept).
    explicit Leftover(const std::string& path);
    ~Leftover() { Release(); }
    Leftover(Leftover&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
    Leftover& operator=(Leftover&& other) noexcept;
    Leftover(const Leftover&) = delete;
    Leftover& operator=(const Leftover&) = delete;

    // The path is the run's result now, or gone: a signal leaves it alone.
    void Release() noexcept;

private:
    int slot_ = -1;
};

}  // namespace tervane
