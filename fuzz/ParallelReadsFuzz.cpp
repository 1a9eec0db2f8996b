// Any bytes read on one thread and on several give the same points, the same first error and
// the same progress. The first byte chooses the reader; the rest is the file. Batches and pieces
// of a few lines make even short inputs pass between threads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FileRun.h"
#include "FormatTable.h"
#include "Pieces.h"
#include "PointSet.h"
#include "ReaderInput.h"
#include "TextInput.h"

namespace {

// What a read shows: its errors and progress.
class RecordingUi : public tervane::ConsoleFileUi {
public:
    void ShowError(const std::string& operation, const std::string& message) override {
        shown.push_back(operation + ": " + message);
    }
    void SetProgress(int percent) override { shown.push_back(std::to_string(percent)); }
    std::vector<std::string> shown;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tervane::TextInput::SetBufferSize(4096);
    tervane::LinePiece::SetSizes(40, 8);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tervane::fuzz::ReadInput(
        data, size, [](const tervane::FileFormat& format, const std::string& path, uint8_t bits) {
            static tervane::ScanPointSet sets[2];
            RecordingUi uis[2];
            for (int i = 0; i < 2; ++i) {
                tervane::SetWorkThreads(i == 0 ? 1 : 3);
                format.reader({.path = path, .fileInches = (bits & 0x40) != 0},
                              tervane::FileContext{sets[i], uis[i], true});
            }
            if (uis[0].shown != uis[1].shown || sets[0].PointCount != sets[1].PointCount) {
                __builtin_trap();
            }
            for (int32_t p = 1; p <= sets[0].PointCount; ++p) {
                for (int k = 0; k < 3; ++k) {
                    const double a = sets[0].ScanPoints(k, p);
                    const double b = sets[1].ScanPoints(k, p);
                    if (a != b && !(a != a && b != b)) {
                        __builtin_trap();
                    }
                }
            }
        });
}
