// The process-wide set of scan points that every reader fills and every writer writes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tervane {

// A table of point rows, numbered from 1, with Width values per row. Rows live in fixed-size
// blocks so that growing by one row never copies or re-touches the rows already stored: with
// millions of points, copying a regrown table costs more than reading the file.
template <int Width>
class PointTable {
public:
    static constexpr int32_t kBlockRows = 1 << 15;

    int32_t Size() const { return size_; }

    // Value `index` (0 .. Width-1) of point `point` (1 .. Size()).
    double& operator()(int index, int32_t point) { return Row(point)[index]; }
    double operator()(int index, int32_t point) const { return Row(point)[index]; }

    double* Row(int32_t point) {
        const int32_t r = point - 1;
        return blocks_[static_cast<size_t>(r / kBlockRows)].get() + (r % kBlockRows) * Width;
    }
    const double* Row(int32_t point) const { return const_cast<PointTable*>(this)->Row(point); }

    // Grows or shrinks to `rows`, keeping the values of the rows that stay. New rows are zero.
    void Resize(int32_t rows) {
        const size_t blocksNeeded = static_cast<size_t>((rows + kBlockRows - 1) / kBlockRows);
        if (blocksNeeded < blocks_.size()) {
            blocks_.resize(blocksNeeded);
        }
        while (blocks_.size() < blocksNeeded) {
            blocks_.push_back(std::make_unique<double[]>(static_cast<size_t>(kBlockRows) * Width));
        }
        if (rows > size_) {
            // Rows that come back after a shrink inside one block must not show old values.
            for (int32_t p = size_ + 1; p <= rows && ((p - 1) % kBlockRows) != 0; ++p) {
                std::fill_n(Row(p), Width, 0.0);
            }
        }
        size_ = rows;
    }

private:
    std::vector<std::unique_ptr<double[]>> blocks_;
    int32_t size_ = 0;
};

struct ScanPointSet {
    int32_t PointCount = 0;
    PointTable<3> ScanPoints;                  // X, Y, Z
    std::optional<PointTable<6>> ScanVectors;  // X, Y, Z, I, J, K; only once a Target file was read
    bool ReplacePoints = false;
    bool StatusVisible = false;

    // Raises PointCount by one and fits ScanPoints to it; the new point is (0, 0, 0) until its
    // values are stored. Returns the new point's number.
    int32_t AddPoint() {
        ++PointCount;
        ScanPoints.Resize(PointCount);
        return PointCount;
    }
};

// The one point set of the process.
ScanPointSet& Scan();

}  // namespace tervane
