#include "TextDocument.h"

#include "FileDescriptor.h"
#include "TextCells.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "LineEnd.h"

namespace tervane {
namespace {

// Enough to fill the first screen at once, small enough to keep the window responsive.
constexpr int64_t kChunk = int64_t{1} << 20;

// Room for `bytes`, in huge pages where the system offers them: first touching a fresh page
// costs more than reading into it, and a large file has tens of thousands of small ones.
char* AllocateBuffer(int64_t bytes) {
    constexpr size_t kHugePage = size_t{2} << 20;
    if (bytes < static_cast<int64_t>(kHugePage)) {
        return static_cast<char*>(std::malloc(static_cast<size_t>(std::max<int64_t>(bytes, 1))));
    }
    const size_t size =
        (static_cast<size_t>(std::max<int64_t>(bytes, 1)) + kHugePage - 1) / kHugePage * kHugePage;
    void* buffer = std::aligned_alloc(kHugePage, size);
    if (buffer) {
        ::madvise(buffer, size, MADV_HUGEPAGE);
    }
    return static_cast<char*>(buffer);
}

}  // namespace

void TextDocument::FreeBuffer::operator()(char* p) const {
    std::free(p);
}

std::unique_ptr<TextDocument> TextDocument::Open(const std::string& path, std::string& error) {
    // Non-blocking, so that opening a FIFO cannot hang before the check below.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "Not a regular file";
        return nullptr;
    }
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    std::unique_ptr<TextDocument> doc(new TextDocument());
    doc->size_ = st.st_size;
    // The pages of the buffer are touched only as the file arrives.
    doc->data_.reset(AllocateBuffer(doc->size_));
    if (!doc->data_) {
        error = std::strerror(ENOMEM);
        return nullptr;
    }
    doc->SizeIndex(doc->size_);
    doc->AddLine(0);
    doc->loader_ = std::thread([d = doc.get(), file = std::move(fd)] { d->Load(file.Get()); });
    return doc;
}

std::unique_ptr<TextDocument> TextDocument::FromText(std::string_view text) {
    std::unique_ptr<TextDocument> doc(new TextDocument());
    doc->size_ = static_cast<int64_t>(text.size());
    doc->data_.reset(AllocateBuffer(doc->size_));
    if (!doc->data_) {
        throw std::bad_alloc();
    }
    if (!text.empty()) {
        std::memcpy(doc->data_.get(), text.data(), text.size());
    }
    doc->SizeIndex(doc->size_);
    doc->AddLine(0);
    doc->Index(0, doc->size_);
    doc->loaded_.store(doc->size_, std::memory_order_release);
    doc->complete_.store(true, std::memory_order_release);
    return doc;
}

TextDocument::~TextDocument() {
    stop_.store(true);
    if (loader_.joinable()) {
        loader_.join();
    }
}

void TextDocument::Load(int fd) {
    int64_t done = 0;
    while (done < size_ && !stop_.load(std::memory_order_relaxed)) {
        const ssize_t n =
            ::read(fd, data_.get() + done, static_cast<size_t>(std::min(kChunk, size_ - done)));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // the file ended early, or cannot be read further: keep what came
        }
        Index(done, done + n);
        done += n;
        loaded_.store(done, std::memory_order_release);
    }
    complete_.store(true, std::memory_order_release);
    complete_.notify_all();
}

void TextDocument::SizeIndex(int64_t size) {
    // Lines are at most one more than bytes.
    const int64_t most = (size + 1) / kKeepEvery + size / kKeepWithin + 2;
    kept_.resize(static_cast<size_t>(most / kBlockSize + 1));
}

void TextDocument::AddLine(int64_t start) {
    const int64_t line = lines_.load(std::memory_order_relaxed);
    if (line == 0 || line - lastKept_.line >= kKeepEvery || start - lastKept_.start > kKeepWithin) {
        const int64_t i = keptCount_.load(std::memory_order_relaxed);
        auto& block = kept_[static_cast<size_t>(i >> kBlockBits)];
        if (!block) {
            block.reset(new Kept[kBlockSize]);
        }
        lastKept_ = {line, start};
        block[i & (kBlockSize - 1)] = lastKept_;
        // Published before the line itself: a reader that knows the line finds its start.
        keptCount_.store(i + 1, std::memory_order_release);
    }
    if (line > 0) {
        longest_.store(std::max(longest_.load(std::memory_order_relaxed),
                                start - lastStart_ + (kTabWidth - 1) * lineTabs_),
                       std::memory_order_relaxed);
    }
    lastStart_ = start;
    lineTabs_ = 0;
    lines_.store(line + 1, std::memory_order_release);
}

void TextDocument::Index(int64_t from, int64_t to) {
    const char* base = data_.get();
    const char* p = base + from;
    const char* end = base + to;
    if (pendingCr_ && p < end) {
        pendingCr_ = false;
        AddLine(*p == '\n' ? from + 1 : from);
        if (*p == '\n') {
            ++p;
        }
    }
    while (p < end) {
        const char* lineEnd = FindLineEnd(p, end);
        lineTabs_ += std::count(p, lineEnd, '\t');
        p = lineEnd;
        if (p == end) {
            break;
        }
        if (*p == '\r') {
            if (p + 1 == end) {
                // Its LF, if any, comes with the next bytes; at the file's end it ends a line.
                if (to == size_) {
                    AddLine(to);
                } else {
                    pendingCr_ = true;
                }
                break;
            }
            p += p[1] == '\n' ? 2 : 1;
        } else {
            ++p;
        }
        AddLine(p - base);
    }
    const int64_t last = lastStart_;
    longest_.store(
        std::max(longest_.load(std::memory_order_relaxed), to - last + (kTabWidth - 1) * lineTabs_),
        std::memory_order_release);
}

int64_t TextDocument::PassLines(int64_t start, int64_t lines) const {
    // The bytes up to a known line's start were read before the line was published; past the
    // last byte read the scan never goes, as every line passed is known.
    const char* base = data_.get();
    const char* end = base + size_;
    const char* p = base + start;
    for (; lines > 0; --lines) {
        p = FindLineEnd(p, end);
        if (p == end) {
            break;
        }
        p += *p == '\r' && p + 1 < end && p[1] == '\n' ? 2 : 1;
    }
    return p - base;
}

template <class Before>
const TextDocument::Kept& TextDocument::LastKept(Before before) const {
    int64_t low = 0;
    int64_t high = KeptCount() - 1;
    while (low < high) {
        const int64_t mid = low + (high - low + 1) / 2;
        if (before(KeptAt(mid))) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return KeptAt(low);
}

int64_t TextDocument::LineStart(int64_t line) const {
    const Kept& kept = LastKept([line](const Kept& k) { return k.line <= line; });
    return PassLines(kept.start, line - kept.line);
}

int64_t TextDocument::LineEnd(int64_t line) const {
    const char* base = data_.get();
    if (line + 1 < LineCount()) {
        int64_t end = LineStart(line + 1);
        if (end > 0 && base[end - 1] == '\n') {
            --end;
        }
        if (end > LineStart(line) && base[end - 1] == '\r') {
            --end;
        }
        return end;
    }
    int64_t end = Loaded();
    if (end > LineStart(line) && base[end - 1] == '\r') {
        --end;
    }
    return end;
}

int64_t TextDocument::LineOf(int64_t offset) const {
    const int64_t lines = LineCount();
    // The last kept start at or before the offset, then the lines after it. A start kept after
    // `lines` was read belongs to a line not counted here.
    const Kept& kept = LastKept([&](const Kept& k) { return k.start <= offset && k.line < lines; });
    int64_t line = kept.line;
    int64_t start = kept.start;
    while (line + 1 < lines) {
        const int64_t next = PassLines(start, 1);
        if (next > offset) {
            break;
        }
        ++line;
        start = next;
    }
    return line;
}

void TextDocument::WaitComplete() const {
    complete_.wait(false, std::memory_order_acquire);
}

}  // namespace tervane
