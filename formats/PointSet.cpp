#include "PointSet.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace tervane {

void* AllocatePointBlock(size_t bytes) {
    constexpr size_t kHugePage = size_t{2} << 20;
    void* block = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
    if (!block) {
        throw std::bad_alloc();
    }
    ::madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void FreePointBlock(void* block) noexcept {
    std::free(block);
}

ScanPointSet& Scan() {
    static ScanPointSet points;
    return points;
}

}  // namespace tervane
