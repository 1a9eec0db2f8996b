#include "PointsLoad.h"

#include <algorithm>
#include <map>

#include "FormatTable.h"
#include "PointSet.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

struct Cancelled {};

// The reader's interface on the loading thread: no windows; texts taken beforehand, as the
// string service belongs to the interface thread; the first error kept; a cancel stops the
// read at its next point.
class LoadUi : public FileUi {
public:
    LoadUi(const std::atomic<bool>* cancel, std::atomic<int>* percent)
        : cancel_(cancel), percent_(percent) {}
    std::string Text(int id) override {
        const auto found = texts_.find(id);
        return found == texts_.end() ? std::string() : found->second;
    }
    void ShowStatus(const std::string&) override {}
    void SetStatusCaption(const std::string&) override {}
    void SetProgress(int percent) override {
        if (percent_) {
            percent_->store(percent, std::memory_order_relaxed);
        }
    }
    void Serve() override {
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
            throw Cancelled{};
        }
    }
    void DestroyStatus() override {}
    void HideStatus() override {}
    void ShowError(const std::string&, const std::string& message) override {
        if (error.empty()) {
            error = message;
        }
    }

    // Takes every text the readers may use, on the interface thread.
    void TakeTexts() {
        for (const int32_t id : ids::kAll) {
            texts_[id] = GetResString(id).toStdString();
        }
    }

    std::string error;

private:
    const std::atomic<bool>* cancel_;
    std::atomic<int>* percent_;
    std::map<int, std::string> texts_;
};

// Reads the file into a point set of its own and makes the picture of it.
std::shared_ptr<PointsPicture> ReadPicture(const std::string& path, bool hostInches, LoadUi& ui) {
    auto picture = std::make_shared<PointsPicture>();
    ScanPointSet points;
    double stated = 0;
    int16_t result = -1;
    try {
        result = ReadByExtension({.path = path,
                                  .inchesWanted = hostInches,
                                  .fileInches = hostInches,
                                  .fileMillimetres = &stated},
                                 FileContext{points, ui});
    } catch (const Cancelled&) {
        return nullptr;
    }
    if (result != 0) {
        picture->error = ui.error;
        return picture;
    }
    // Read into the host's units; a file that records its own is shown in them.
    const double host = hostInches ? 25.4 : 1;
    picture->unitsStated = stated > 0;
    picture->millimetres = picture->unitsStated ? stated : host;
    const double factor = host / picture->millimetres;
    if (factor != 1) {
        for (int32_t p = 1; p <= points.PointCount; ++p) {
            double* row = points.ScanPoints.Row(p);
            for (int k = 0; k < 3; ++k) {
                row[k] *= factor;
            }
        }
    }
    picture->summary = Summarize(points, {});
    picture->stride = std::max<int32_t>(
        1, (points.PointCount + PointsLoad::kDrawLimit - 1) / PointsLoad::kDrawLimit);
    picture->drawn.reserve(static_cast<size_t>(points.PointCount / picture->stride + 1) * 3);
    for (int32_t p = 1; p <= points.PointCount; p += picture->stride) {
        const double* row = points.ScanPoints.Row(p);
        picture->drawn.insert(
            picture->drawn.end(),
            {static_cast<float>(row[0]), static_cast<float>(row[1]), static_cast<float>(row[2])});
    }
    return picture;
}

}  // namespace

PointsLoad::PointsLoad(const std::string& path, bool hostInches,
                       std::function<void(std::shared_ptr<PointsPicture>)> done) {
    auto ui = std::make_unique<LoadUi>(&cancel_, &percent_);
    ui->TakeTexts();
    thread_ = std::thread([this, path, hostInches, done = std::move(done), ui = std::move(ui)] {
        std::shared_ptr<PointsPicture> picture;
        try {
            picture = ReadPicture(path, hostInches, *ui);
        } catch (const std::bad_alloc&) {
            picture = std::make_shared<PointsPicture>();
            picture->error = "Out of memory";
        }
        if (picture && !cancel_.load()) {
            done(std::move(picture));
        }
    });
}

PointsLoad::~PointsLoad() {
    cancel_.store(true);
    thread_.join();
}

}  // namespace tervane
