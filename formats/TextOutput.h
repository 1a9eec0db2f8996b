// Buffered output that replaces its target only when the whole file has been written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FileDescriptor.h"
#include "Leftovers.h"

namespace tervane {

// Writes into a new file beside the target and renames it over the target on Commit, keeping
// an existing target's mode, owner and group. A failure at any point (full disk, no room left
// by a quota) leaves an existing target as it was and no partial file: Merge may name one of
// its sources as its destination.
//
// Otherwise it does what creating or emptying the target would do:
// - a target the user may not write is refused with the system's error, untouched;
// - symbolic links are followed, also to a file that does not exist yet, which is created;
// - the target is written in place (emptied, then written) where a new file could not take
//   its place: it has other hard links, its folder refuses new files, or the new file could
//   not be given the target's owner and group. A failure halfway then leaves the target as
//   far as it was written, as a plain write would. Such a target is locked (flock) while it is
//   written: a second writer is refused at once rather than mixing its lines in.
// Only regular files are written: a folder, a FIFO or a device is refused. A committed file is
// on the disk (fsync, the folder too) before it takes the target's name.
class TextOutput {
public:
    static constexpr size_t kBufferSize = size_t{1} << 20;

    // Writes `path`, a relative one in `folder` (InFolder). Throws FileError (errno), which
    // names the path as given, when the file cannot be created.
    explicit TextOutput(std::string path, std::string_view folder = {});
    ~TextOutput();  // discards everything unless committed
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    // A place for at least `n` bytes (n <= kBufferSize); write there, then call Advance.
    char* Reserve(size_t n) {
        if (kBufferSize - used_ < n) {
            Flush();
        }
        return buffer_.get() + used_;
    }
    void Advance(char* end) { used_ = static_cast<size_t>(end - buffer_.get()); }

    void Write(std::string_view text);

    // Writes what is buffered, then puts the file in place of the target. Throws FileError.
    void Commit();

private:
    void Flush();
    void Discard() noexcept;
    // A new file beside target_, owned like the target; false when the system will not have it.
    bool OpenTemporary(int& error);
    void OpenInPlace();

    std::string path_;       // the target as given, for messages
    std::string target_;     // where the file ends up (the end of any symbolic links)
    std::string temporary_;  // empty when writing in place
    Leftover leftover_;      // the temporary file, removed by an interrupt
    FileDescriptor fd_;
    bool targetExisted_ = false;
    unsigned targetMode_ = 0;
    unsigned targetUid_ = 0;
    unsigned targetGid_ = 0;
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
    // What was written, and how much of it the disk was asked to take already.
    uint64_t written_ = 0;
    uint64_t handedToDisk_ = 0;
    bool committed_ = false;
};

}  // namespace tervane
