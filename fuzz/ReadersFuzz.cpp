// Any bytes given to a format reader give points or one error report, never a crash or a hang.
// The first byte chooses the reader; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FormatTable.h"
#include "PointSet.h"
#include "ReaderInput.h"
#include "TextInput.h"

namespace {

// The console interface without its error output: reports are what the readers are for here.
class QuietUi : public tervane::ConsoleFileUi {
public:
    void ShowError(const std::string&, const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A small buffer: a fresh megabyte a run under AddressSanitizer would cost more than the
    // read. The longest line follows it, so long lines are reached too; their own limit is
    // tested on its own.
    tervane::TextInput::SetBufferSize(4096);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tervane::fuzz::ReadInput(
        data, size, [](const tervane::FileFormat& format, const std::string& path, uint8_t bits) {
            // One set for every run, as one process converts file after file: its blocks are
            // allocated once, and each read starts it afresh.
            static tervane::ScanPointSet points;
            QuietUi ui;
            format.reader({.path = path,
                           .inchesWanted = (bits & 0x80) != 0,
                           .fileInches = (bits & 0x40) != 0},
                          tervane::FileContext{points, ui});
        });
}
