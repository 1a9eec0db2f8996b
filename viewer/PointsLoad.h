// Reads a scan file's points for the points view on a thread of its own, so that the viewer
// answers while millions of points are read: the exact count and box, and a thinned set to draw.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PointSummary.h"

namespace tervane {

// What the view draws.
struct PointsPicture {
    PointSummary summary;      // every point's count and box, in the units of `units`
    std::vector<float> drawn;  // x, y, z of the points drawn, in the same units
    int32_t stride = 1;        // every stride-th point is drawn
    double millimetres = 1;    // in one unit of the figures
    bool unitsStated = false;  // the file records its units; else they are the host's
    std::string error;         // why nothing could be read; then the rest is empty
};

class PointsLoad {
public:
    // More points than this are thinned to every n-th: a picture of them draws at once, and
    // the eye sees no more.
    static constexpr int32_t kDrawLimit = 250'000;

    // Starts reading `path` on a thread; `done` runs on that thread with the picture, unless
    // the load is cancelled first. A file without units of its own is read in the host's
    // (`hostInches`).
    PointsLoad(const std::string& path, bool hostInches,
               std::function<void(std::shared_ptr<PointsPicture>)> done);
    // Cancels the read and waits for the thread.
    ~PointsLoad();
    PointsLoad(const PointsLoad&) = delete;
    PointsLoad& operator=(const PointsLoad&) = delete;

    // How far the read is, 0 to 100.
    int Percent() const { return percent_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> cancel_{false};
    std::atomic<int> percent_{0};
    std::thread thread_;
};

}  // namespace tervane
