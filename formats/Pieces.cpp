#include "Pieces.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tervane {
namespace {

std::atomic<int> workThreadCap{0};

// Threads kept for the life of the process: a read hands them many small jobs, one a block of
// lines, which threads started afresh each time would cost more than they save. The pool is
// never destroyed, so that a read still going on another thread at the program's end finds it
// there; its idle threads end with the process.
class HelperPool {
public:
    struct Job {
        std::function<void()> task;
        int unstarted = 0;
        int running = 0;
    };

    static HelperPool& Shared() {
        static HelperPool* const pool = new HelperPool;
        return *pool;
    }

    // Runs job.task on `helpers` threads at once, as they come free.
    void Start(Job& job, int helpers) {
        const std::lock_guard lock(mutex_);
        job.unstarted = helpers;
        queue_.push_back(&job);
        while (static_cast<int>(threads_.size()) < helpers) {
            threads_.emplace_back([this] { Serve(); });
        }
        changed_.notify_all();
    }

    // Once this returns, no thread runs job.task, nor will.
    void Finish(Job& job) {
        std::unique_lock lock(mutex_);
        std::erase(queue_, &job);
        job.unstarted = 0;
        changed_.wait(lock, [&] { return job.running == 0; });
    }

private:
    void Serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return !queue_.empty(); });
            Job& job = *queue_.front();
            if (--job.unstarted == 0) {
                queue_.pop_front();
            }
            ++job.running;
            lock.unlock();
            job.task();
            lock.lock();
            --job.running;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job*> queue_;
    std::vector<std::thread> threads_;
};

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

    // Makes a piece claimed by this thread into its slot; false when make failed, which stops
    // the rest.
    const auto makeClaimed = [&](int64_t piece) {
        const auto slot = static_cast<size_t>(piece % slots);
        buffers[slot].Clear();
        try {
            make(piece, buffers[slot]);
        } catch (...) {
            {
                const std::lock_guard lock(mutex);
                if (!failure) {
                    failure = std::current_exception();
                }
                stop = true;
            }
            changed.notify_all();
            return false;
        }
        {
            const std::lock_guard lock(mutex);
            ready[slot] = piece;
        }
        changed.notify_all();
        return true;
    };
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
            if (!makeClaimed(piece)) {
                return;
            }
        }
    };
    // The helpers end however this call does: stopped, woken and done.
    HelperPool::Job job{work};
    struct Finish {
        HelperPool::Job& job;
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& stop;
        ~Finish() {
            {
                const std::lock_guard lock(mutex);
                stop = true;
            }
            changed.notify_all();
            HelperPool::Shared().Finish(job);
        }
    } finish{job, mutex, changed, stop};
    // This thread is one of them: while the piece it takes next is not ready, it makes one.
    HelperPool::Shared().Start(job, threads - 1);
    for (int64_t piece = 0; piece < count; ++piece) {
        const size_t slot = static_cast<size_t>(piece % slots);
        {
            std::unique_lock lock(mutex);
            while (ready[slot] != piece) {
                if (failure) {
                    std::rethrow_exception(failure);
                }
                if (next < count && next < taken + slots) {
                    const int64_t own = next++;
                    lock.unlock();
                    makeClaimed(own);
                    lock.lock();
                    continue;
                }
                changed.wait(lock);
            }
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
