#include "Pieces.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tervane {
namespace {

std::atomic<int> workThreadCap{0};

}  // namespace

int WorkThreads() {
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int cap = workThreadCap.load(std::memory_order_relaxed);
    return cap > 0 ? std::min(cap, cores) : cores;
}

void SetWorkThreads(int threads) {
    workThreadCap.store(std::max(0, threads), std::memory_order_relaxed);
}

void PieceBuffer::Grow(size_t n) {
    const size_t capacity = std::max(used_ + n, capacity_ * 2);
    std::unique_ptr<char[]> data(new char[capacity]);
    if (used_ > 0) {
        std::memcpy(data.get(), data_.get(), used_);
    }
    data_ = std::move(data);
    capacity_ = capacity;
}

void PiecesInOrder(int64_t count, int threads,
                   const std::function<void(int64_t, PieceBuffer&)>& make,
                   const std::function<void(int64_t, const PieceBuffer&)>& take) {
    if (threads <= 1 || count <= 1) {
        PieceBuffer buffer;
        for (int64_t i = 0; i < count; ++i) {
            buffer.Clear();
            make(i, buffer);
            take(i, buffer);
        }
        return;
    }
    // Each slot holds one piece; a thread claims piece i only once piece i - slots is taken.
    const int64_t slots = 2 * static_cast<int64_t>(threads);
    std::vector<PieceBuffer> buffers(static_cast<size_t>(slots));
    std::vector<int64_t> ready(static_cast<size_t>(slots), -1);
    std::mutex mutex;
    std::condition_variable changed;
    int64_t next = 0;
    int64_t taken = 0;
    bool stop = false;
    std::exception_ptr failure;

    const auto work = [&] {
        for (;;) {
            int64_t piece;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || next >= count || next < taken + slots; });
                if (stop || next >= count) {
                    return;
                }
                piece = next++;
            }
            PieceBuffer& buffer = buffers[static_cast<size_t>(piece % slots)];
            buffer.Clear();
            try {
                make(piece, buffer);
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!failure) {
                    failure = std::current_exception();
                }
                stop = true;
                changed.notify_all();
                return;
            }
            {
                const std::lock_guard lock(mutex);
                ready[static_cast<size_t>(piece % slots)] = piece;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    // The pool ends however this call does: stopped, woken and joined.
    struct Join {
        std::vector<std::thread>& pool;
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& stop;
        ~Join() {
            {
                const std::lock_guard lock(mutex);
                stop = true;
            }
            changed.notify_all();
            for (std::thread& t : pool) {
                t.join();
            }
        }
    } join{pool, mutex, changed, stop};
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back(work);
    }
    for (int64_t piece = 0; piece < count; ++piece) {
        const size_t slot = static_cast<size_t>(piece % slots);
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return ready[slot] == piece || failure; });
            if (failure) {
                std::rethrow_exception(failure);
            }
        }
        take(piece, buffers[slot]);
        {
            const std::lock_guard lock(mutex);
            ready[slot] = -1;
            taken = piece + 1;
        }
        changed.notify_all();
    }
}

}  // namespace tervane
