// Any bytes given to a format reader give points or one error report, never a crash or a hang.
// The first byte chooses the reader; the rest is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FormatTable.h"
#include "PointSet.h"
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
    if (size == 0) {
        return 0;
    }
    std::vector<const tervane::FileFormat*> readers;
    for (const tervane::FileFormat* f : tervane::Formats()) {
        if (f->reader) {
            readers.push_back(f);
        }
    }
    const tervane::FileFormat* format = readers[data[0] % readers.size()];
    const int fd = memfd_create("scan", 0);
    if (fd < 0) {
        return 0;
    }
    if (size > 1 && write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // One set for every run, as one process converts file after file: its blocks are
    // allocated once, and each read starts it afresh.
    static tervane::ScanPointSet points;
    QuietUi ui;
    format->reader(
        {.path = path, .inchesWanted = (data[0] & 0x80) != 0, .fileInches = (data[0] & 0x40) != 0},
        tervane::FileContext{points, ui});
    close(fd);
    return 0;
}
