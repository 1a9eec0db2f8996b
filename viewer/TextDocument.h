// A text file held for viewing: its bytes, read by a thread of its own, and its lines, indexed
// as the bytes arrive. The window shows and searches what has arrived while the
// rest comes in, so that a file of millions of lines opens at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tervane {

class TextDocument {
public:
    // Opens `path` and starts reading it. Regular files only: a FIFO or a device would block
    // or never end. Nothing, with `error` set, when it cannot be opened.
    static std::unique_ptr<TextDocument> Open(const std::string& path, std::string& error);
    // A document of `text`, complete at once.
    static std::unique_ptr<TextDocument> FromText(std::string_view text);
    ~TextDocument();
    TextDocument(const TextDocument&) = delete;
    TextDocument& operator=(const TextDocument&) = delete;

    // The file's size when it was opened: the most that is read.
    int64_t Size() const { return size_; }
    // The bytes read so far; they never change once read.
    std::string_view Bytes() const { return {data_.get(), static_cast<size_t>(Loaded())}; }
    int64_t Loaded() const { return loaded_.load(std::memory_order_acquire); }
    // True once reading has ended: at the file's size, or earlier where the file ended sooner
    // (truncated meanwhile) or a read failed.
    bool Complete() const { return complete_.load(std::memory_order_acquire); }

    // Lines whose start is known, at least 1. Lines end in LF, CR LF or CR.
    int64_t LineCount() const { return lines_.load(std::memory_order_acquire); }
    // Where line `line` (from 0, below LineCount()) starts.
    int64_t LineStart(int64_t line) const;
    // Where the text of line `line` ends, before its line end; for the last line known, the
    // end of what has been read (less a CR that may yet be followed by its LF).
    int64_t LineEnd(int64_t line) const;
    // The line (from 0) that holds `offset`, among the lines known.
    int64_t LineOf(int64_t offset) const;
    // The widest line known so far, in screen columns at most: its bytes, a tab counting as
    // the eight columns it may take.
    int64_t LongestLine() const { return longest_.load(std::memory_order_acquire); }

    // Waits until reading has ended.
    void WaitComplete() const;

private:
    TextDocument() = default;
    // The index keeps every 32nd line start, and any line start more than 4 KiB after the last
    // one kept; a start in between is found by passing at most 4 KiB from the nearest kept one.
    // So the index holds at most half a byte a byte of the file, however short its lines.
    static constexpr int64_t kKeepEvery = 32;
    static constexpr int64_t kKeepWithin = 4096;
    struct Kept {
        int64_t line;
        int64_t start;
    };
    static constexpr int kBlockBits = 16;
    static constexpr int64_t kBlockSize = int64_t{1} << kBlockBits;

    // Room for the kept starts of a file of `size` bytes.
    void SizeIndex(int64_t size);
    const Kept& KeptAt(int64_t i) const {
        return kept_[static_cast<size_t>(i >> kBlockBits)][i & (kBlockSize - 1)];
    }
    int64_t KeptCount() const { return keptCount_.load(std::memory_order_acquire); }
    // The last kept start for which `before` holds; it holds for a first part of them.
    template <class Before>
    const Kept& LastKept(Before before) const;
    // The start of the line `lines` lines after the one starting at `start`, all of them known.
    int64_t PassLines(int64_t start, int64_t lines) const;

    // Adds the line starts found in [from, to) of the bytes read; single writer.
    void Index(int64_t from, int64_t to);
    void AddLine(int64_t start);
    void Load(int fd);

    struct FreeBuffer {
        void operator()(char* p) const;
    };

    int64_t size_ = 0;
    std::unique_ptr<char[], FreeBuffer> data_;
    std::vector<std::unique_ptr<Kept[]>> kept_;  // sized once: never moves under a reader
    std::atomic<int64_t> keptCount_{0};
    std::atomic<int64_t> loaded_{0};
    std::atomic<int64_t> lines_{0};
    std::atomic<int64_t> longest_{0};
    std::atomic<bool> complete_{false};
    std::atomic<bool> stop_{false};
    int64_t lineTabs_ = 0;   // the tabs of the line being read so far
    int64_t lastStart_ = 0;  // the start of the last line added
    Kept lastKept_{0, 0};
    bool pendingCr_ = false;  // the bytes read end in a CR whose LF may follow
    std::thread loader_;
};

}  // namespace tervane
