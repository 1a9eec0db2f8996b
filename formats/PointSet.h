// The process-wide set of scan points that every reader fills and every writer writes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace tervane {

// Memory for point blocks, in huge pages where the system offers them. Throws std::bad_alloc.
void* AllocatePointBlock(size_t bytes);
void FreePointBlock(void* block) noexcept;

// Faults a fresh block's pages in on a thread of its own, so that the thread filling the table
// does not clear them on its first touch. Only the kernel touches the block, never its values,
// so rows may be stored while it works. Waits for the work when destroyed or given another
// block.
class BlockWarmer {
public:
    BlockWarmer();
    BlockWarmer(BlockWarmer&&) noexcept;
    BlockWarmer& operator=(BlockWarmer&&) noexcept;
    ~BlockWarmer();

    // Nothing happens where no thread can be had: the block is then faulted in as it is filled.
    void Start(void* block, size_t bytes) noexcept;
    void Wait() noexcept;

private:
    struct Work;
    std::unique_ptr<Work> work_;
};

// A table of point rows, numbered from 1, with Width values per row. Rows live in fixed-size
// blocks so that growing by one row never copies or re-touches the rows already stored: with
// millions of points, copying a regrown table costs more than reading the file.
template <int Width>
class PointTable {
public:
    // 2^18 rows make whole 2 MiB pages for both widths, so a block can live in huge pages:
    // the first touch of fresh memory, not parsing, dominates reading a large file.
    static constexpr int32_t kBlockRows = 1 << 18;

    int32_t Size() const { return size_; }

    // Value `index` (0 .. Width-1) of point `point` (1 .. Size()).
    double& operator()(int index, int32_t point) { return Row(point)[index]; }
    double operator()(int index, int32_t point) const { return Row(point)[index]; }

    PointTable() = default;
    PointTable(PointTable&&) noexcept = default;
    PointTable& operator=(PointTable&& other) noexcept {
        warmer_.Wait();  // before its block goes
        blocks_ = std::move(other.blocks_);
        warmer_ = std::move(other.warmer_);
        size_ = other.size_;
        return *this;
    }

    double* Row(int32_t point) {
        const int32_t r = point - 1;
        return blocks_[static_cast<size_t>(r / kBlockRows)].get() + (r % kBlockRows) * Width;
    }
    const double* Row(int32_t point) const { return const_cast<PointTable*>(this)->Row(point); }

    // Grows or shrinks to `rows`, keeping the values of the rows that stay; new rows are zero.
    // Blocks stay allocated when the table shrinks, so that the next read into the same set
    // reuses memory that is already touched.
    void Resize(int32_t rows) {
        if (rows <= size_) {
            size_ = rows;
            return;
        }
        while (size_ < rows) {
            Grow();
        }
    }

    // Adds one zero row.
    void Grow() {
        if (size_ % kBlockRows == 0 && static_cast<size_t>(size_ / kBlockRows) == blocks_.size()) {
            AddBlock();
        }
        ++size_;
        // Halfway through the last block, the next is made ready on another thread. A table
        // of fewer rows never asks for one, and a larger one holds at most one block unused.
        if (size_ % kBlockRows == kBlockRows / 2 &&
            static_cast<size_t>(size_ / kBlockRows) + 1 == blocks_.size()) {
            PrepareNextBlock();
        }
        std::fill_n(Row(size_), Width, 0.0);
    }

private:
    static constexpr size_t kBlockBytes = sizeof(double) * kBlockRows * Width;

    void AddBlock() {
        std::unique_ptr<double, FreeBlock> block(
            static_cast<double*>(AllocatePointBlock(kBlockBytes)));
        blocks_.push_back(std::move(block));  // the block stays ours if the list cannot grow
    }

    // Only a head start: without the memory for it now, the block is asked for when needed.
    void PrepareNextBlock() noexcept {
        try {
            AddBlock();
        } catch (const std::bad_alloc&) {
            return;
        }
        warmer_.Start(blocks_.back().get(), kBlockBytes);
    }

    struct FreeBlock {
        void operator()(double* p) const { FreePointBlock(p); }
    };
    std::vector<std::unique_ptr<double, FreeBlock>> blocks_;
    BlockWarmer warmer_;  // after the blocks: it ends before they are freed
    int32_t size_ = 0;
};

struct ScanPointSet {
    int32_t PointCount = 0;
    PointTable<3> ScanPoints;                  // X, Y, Z
    std::optional<PointTable<6>> ScanVectors;  // X, Y, Z, I, J, K; only once a Target file was read

    // Raises PointCount by one and fits ScanPoints to it; the new point is (0, 0, 0) until its
    // values are stored. Returns the new point's number.
    int32_t AddPoint() {
        ++PointCount;
        if (PointCount == ScanPoints.Size() + 1) {
            ScanPoints.Grow();
        } else {
            ScanPoints.Resize(PointCount);
        }
        return PointCount;
    }

    // AddPoint for a read that fills the six-value table as well (a Target file): both
    // tables fit PointCount; the vector table is created when there is none.
    int32_t AddVectorPoint() {
        if (!ScanVectors) {
            ScanVectors.emplace();
        }
        const int32_t point = AddPoint();
        if (point == ScanVectors->Size() + 1) {
            ScanVectors->Grow();
        } else {
            ScanVectors->Resize(point);
        }
        return point;
    }
};

// The one point set of the process.
ScanPointSet& Scan();

}  // namespace tervane
