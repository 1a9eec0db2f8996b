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
std::atomic<int> forcedWorkThreads{0};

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
    if (const int forced = forcedWorkThreads.load(std::memory_order_relaxed); forced > 0) {
        return forced;
    }
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int cap = workThreadCap.load(std::memory_order_relaxed);
    return cap > 0 ? std::min(cap, cores) : cores;
}

void SetWorkThreads(int threads) {
    workThreadCap.store(std::max(0, threads), std::memory_order_relaxed);
}

void ForceWorkThreads(int threads) {
    forcedWorkThreads.store(std::max(0, threads), std::memory_order_relaxed);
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

namespace {

// What the threads of one PiecesInOrder call share: a slot for each piece being made, and
// which piece each slot holds. A thread claims piece i only once piece i - slots is taken.
class PieceSlots {
public:
    using Make = std::function<void(int64_t, PieceBuffer&)>;

    PieceSlots(int64_t count, int threads, const Make& make)
        : count_(count),
          slots_(2 * static_cast<int64_t>(threads)),
          buffers_(static_cast<size_t>(slots_)),
          ready_(static_cast<size_t>(slots_), -1),
          make_(make) {}

    // A helper's loop: claims and makes pieces until none is left or the call stops.
    void Work() {
        for (;;) {
            int64_t piece;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock,
                              [&] { return stop_ || next_ >= count_ || next_ < taken_ + slots_; });
                if (stop_ || next_ >= count_) {
                    return;
                }
                piece = next_++;
            }
            if (!MakeClaimed(piece)) {
                return;
            }
        }
    }

    // The buffer of `piece` once it is made; meanwhile this thread makes pieces too. Rethrows
    // what a make threw.
    const PieceBuffer& AwaitReady(int64_t piece) {
        const auto slot = static_cast<size_t>(piece % slots_);
        std::unique_lock lock(mutex_);
        while (ready_[slot] != piece) {
            if (failure_) {
                std::rethrow_exception(failure_);
            }
            if (next_ < count_ && next_ < taken_ + slots_) {
                const int64_t own = next_++;
                lock.unlock();
                MakeClaimed(own);
                lock.lock();
                continue;
            }
            changed_.wait(lock);
        }
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return buffers_[slot];
    }

    // `piece` is taken: its slot is free for the piece `slots` after it.
    void Taken(int64_t piece) {
        {
            const std::lock_guard lock(mutex_);
            ready_[static_cast<size_t>(piece % slots_)] = -1;
            taken_ = piece + 1;
        }
        changed_.notify_all();
    }

    void Stop() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
    }

private:
    // Makes a piece claimed by this thread into its slot; false when make failed, which stops
    // the rest.
    bool MakeClaimed(int64_t piece) {
        const auto slot = static_cast<size_t>(piece % slots_);
        buffers_[slot].Clear();
        try {
            make_(piece, buffers_[slot]);
        } catch (...) {
            {
                const std::lock_guard lock(mutex_);
                if (!failure_) {
                    failure_ = std::current_exception();
                }
                stop_ = true;
            }
            changed_.notify_all();
            return false;
        }
        {
            const std::lock_guard lock(mutex_);
            ready_[slot] = piece;
        }
        changed_.notify_all();
        return true;
    }

    const int64_t count_;
    const int64_t slots_;
    std::vector<PieceBuffer> buffers_;
    std::vector<int64_t> ready_;  // by slot: the piece made into it, or -1
    const Make& make_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int64_t next_ = 0;   // the next piece to claim
    int64_t taken_ = 0;  // the pieces taken
    bool stop_ = false;
    std::exception_ptr failure_;
};

}  // namespace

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
    PieceSlots slots(count, threads, make);
    // The helpers end however this call does: stopped, woken and done.
    HelperPool::Job job{[&] { slots.Work(); }};
    struct Finish {
        HelperPool::Job& job;
        PieceSlots& slots;
        ~Finish() {
            slots.Stop();
            HelperPool::Shared().Finish(job);
        }
    } finish{job, slots};
    // This thread is one of them: while the piece it takes next is not ready, it makes one.
    HelperPool::Shared().Start(job, threads - 1);
    for (int64_t piece = 0; piece < count; ++piece) {
        take(piece, slots.AwaitReady(piece));
        slots.Taken(piece);
    }
}

}  // namespace tervane
