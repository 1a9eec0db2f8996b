#include "PointSet.h"

#include <sys/mman.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <thread>

// Linux 5.14; older headers lack the name.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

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

struct BlockWarmer::Work {
    std::thread thread;
};

BlockWarmer::BlockWarmer() = default;
BlockWarmer::BlockWarmer(BlockWarmer&&) noexcept = default;

BlockWarmer& BlockWarmer::operator=(BlockWarmer&& other) noexcept {
    Wait();
    work_ = std::move(other.work_);
    return *this;
}

BlockWarmer::~BlockWarmer() {
    Wait();
}

void BlockWarmer::Start(void* block, size_t bytes) noexcept {
    Wait();
    try {
        auto work = std::make_unique<Work>();
        // Writable pages without writing them. A system without MADV_POPULATE_WRITE refuses,
        // and the block is faulted in as it is filled.
        work->thread =
            std::thread([block, bytes] { ::madvise(block, bytes, MADV_POPULATE_WRITE); });
        work_ = std::move(work);
    } catch (const std::exception&) {
        // No memory or thread to spare: the same.
    }
}

void BlockWarmer::Wait() noexcept {
    if (work_) {
        work_->thread.join();
        work_.reset();
    }
}

ScanPointSet& Scan() {
    static ScanPointSet points;
    return points;
}

}  // namespace tervane
