// Buffered output that replaces its target only when the whole file has been written.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tervane {

// Writes into a new file beside the target and renames it over the target on Commit, keeping
// an existing target's permissions. A failure at any point (full disk, no room left by a
// quota, an unwritable folder) leaves an existing target as it was and no partial file: Merge
// may name one of its sources as its destination. Targets that are not regular files (a
// device, a pipe) are written in place.
class TextOutput {
public:
    static constexpr size_t kBufferSize = size_t{1} << 20;

    // Throws FileError (errno) when the file cannot be created.
    explicit TextOutput(std::string path);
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

    std::string path_;       // the target as given, for messages
    std::string target_;     // where the file ends up (a symbolic link's destination)
    std::string temporary_;  // empty when writing in place
    int fd_ = -1;
    bool targetExisted_ = false;
    unsigned targetMode_ = 0;
    unsigned targetUid_ = 0;
    unsigned targetGid_ = 0;
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
    bool committed_ = false;
};

}  // namespace tervane
