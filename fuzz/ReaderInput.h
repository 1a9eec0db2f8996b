// What the reader fuzz targets share: the reader the first byte chooses, and the rest of the
// input as a file a reader opens by path.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FormatTable.h"

namespace tervane::fuzz {

// The reader of every format that has one, chosen by `selector`.
inline const FileFormat* ReaderOf(uint8_t selector) {
    std::vector<const FileFormat*> readers;
    for (const FileFormat* f : Formats()) {
        if (f->reader) {
            readers.push_back(f);
        }
    }
    return readers[selector % readers.size()];
}

// Bytes as a file in memory, for as long as the object lives; Path() is "" when none could be
// made.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size) : fd_(memfd_create("scan", 0)) {
        if (fd_ >= 0 && size > 0 && write(fd_, data, size) != static_cast<ssize_t>(size)) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~MemoryFile() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string Path() const {
        return fd_ < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd_);
    }

private:
    int fd_;
};

// Runs read(format, path, selector) on an input: its first byte chooses the reader and is the
// selector, the rest is the file. Nothing for an empty input.
template <class Read>
int ReadInput(const uint8_t* data, size_t size, Read&& read) {
    if (size == 0) {
        return 0;
    }
    const MemoryFile file(data + 1, size - 1);
    const std::string path = file.Path();
    if (!path.empty()) {
        read(*ReaderOf(data[0]), path, data[0]);
    }
    return 0;
}

}  // namespace tervane::fuzz
