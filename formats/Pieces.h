// Work cut into pieces that the work threads do at once, taken in order on the calling thread:
// a writer formats pieces of the point set into buffers and writes them in the file's order, so
// the file is byte for byte what one thread writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace tervane {

// The threads a read or write may use: every core, or fewer where SetWorkThreads caps them.
int WorkThreads();
// Caps the work threads at `threads`; 0 (or less) lets them use every core.
void SetWorkThreads(int threads);
// For tests: exactly `threads` work threads, however many cores the machine has, so that a test
// of several threads tests several on a one-core machine too; 0 ends it.
void ForceWorkThreads(int threads);

// A growing buffer a piece is written into.
class PieceBuffer {
public:
    // A place for at least `n` bytes; write there, then call Advance.
    char* Reserve(size_t n) {
        if (capacity_ - used_ < n) {
            Grow(n);
        }
        return data_.get() + used_;
    }
    void Advance(char* end) { used_ = static_cast<size_t>(end - data_.get()); }
    void Clear() { used_ = 0; }
    std::string_view View() const { return {data_.get(), used_}; }

private:
    void Grow(size_t n);

    std::unique_ptr<char[]> data_;
    size_t capacity_ = 0;
    size_t used_ = 0;
};

// Runs make(piece, buffer) for the pieces 0 .. count-1 on `threads` threads, a few pieces ahead
// at most, and take(piece, buffer) here, in order. An exception of either stops the rest and is
// thrown here once every thread has ended.
void PiecesInOrder(int64_t count, int threads,
                   const std::function<void(int64_t piece, PieceBuffer& buffer)>& make,
                   const std::function<void(int64_t piece, const PieceBuffer& buffer)>& take);

}  // namespace tervane
