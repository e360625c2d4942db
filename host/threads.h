// Threads for the host's own work on files: the CSV reader parses chunks of
// a file at once, the CSV writer formats blocks of rows at once; and a team
// of threads kept for a procedure's many short parallel loops.  Their
// results are put together in a fixed order, so that every value, message
// and file is the same for any number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace quav {

// The number of threads the host uses for a CSV file: the session's setting
// (--threads), or the processors this process may run on when it is 0.
int host_threads();

// Runs task(k, on_caller) for k = 0 .. ntasks - 1 on up to nthreads threads,
// the calling thread among them (on_caller true there); each thread takes
// the next task as it comes free (fewer threads when no more can be made).
// An exception of a task is thrown again here once every thread has stopped.
template <class Task>
void parallel_for(std::size_t ntasks, int nthreads, Task&& task) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    auto run = [&](bool on_caller) {
        try {
            for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < ntasks;) task(k, on_caller);
        } catch (...) {
            std::lock_guard<std::mutex> lock(failure_mutex);
            if (!failure) failure = std::current_exception();
            next.store(ntasks, std::memory_order_relaxed);
        }
    };
    const std::size_t helpers = std::min<std::size_t>(static_cast<std::size_t>(std::max(nthreads, 1)), ntasks);
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < helpers; ++t) {
        try {
            pool.emplace_back(run, false);
        } catch (const std::system_error&) {
            break;
        }
    }
    run(true);
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

// A team of threads kept for many short parallel loops: run(ntasks, task)
// runs task(k) for k = 0 .. ntasks - 1 as parallel_for does, on helpers made
// once (size() - 1 of them) and the calling thread, without the cost of
// making threads for every loop.  Between loops a helper waits a moment
// awake (loops that follow each other closely start at once), then asleep.
// run returns as soon as every task has finished: a helper that has not
// yet woken for a loop (a thread the system has set aside for a while)
// holds nobody up, and when it wakes finds the loop's tasks taken.  An
// exception of a task is thrown again by run once every task has finished
// or been given up.  One caller at a time.
class ThreadTeam {
public:
    explicit ThreadTeam(int nthreads) {
        for (int t = 1; t < nthreads; ++t) {
            try {
                helpers_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    ~ThreadTeam() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_.store(true, std::memory_order_release);
        }
        wake_.notify_all();
        for (std::thread& t : helpers_) t.join();
    }
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    int size() const { return static_cast<int>(helpers_.size()) + 1; }

    template <class Task>
    void run(std::size_t ntasks, Task&& task) {
        using T = std::remove_reference_t<Task>;
        if (helpers_.empty() || ntasks <= 1) {
            for (std::size_t k = 0; k < ntasks; ++k) task(k);
            return;
        }
        // More tasks than a claim's index can count run on this thread.
        if (ntasks >= kIndexMask) {
            for (std::size_t k = 0; k < ntasks; ++k) task(k);
            return;
        }
        // The claims are closed (a claim of the last loop that read the
        // old claim word fails from here on, whatever count it then reads),
        // the loop is described, and its claims are opened.  The closing
        // store, the count and the claims' loads are sequentially
        // consistent, so that a thread that reads the new count also sees
        // the claims closed.
        const std::uint64_t loop = ++loops_ & kIndexMask;
        claim_.store((loop << kIndexBits) | kIndexMask, std::memory_order_seq_cst);
        ntasks_.store(ntasks, std::memory_order_seq_cst);
        call_ = [](void* c, std::size_t k) { (*static_cast<T*>(c))(k); };
        context_ = const_cast<void*>(static_cast<const void*>(&task));
        failure_ = nullptr;
        finished_.store(0, std::memory_order_relaxed);
        claim_.store(loop << kIndexBits, std::memory_order_seq_cst);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            generation_.store(loop, std::memory_order_release);
        }
        wake_.notify_all();
        drain(loop);
        auto all_done = [&] { return finished_.load(std::memory_order_acquire) == ntasks; };
        if (!spin_until(all_done)) {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, all_done);
        }
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    // A claim is the loop's number (modulo 2^32) in the high bits and the
    // next task's index in the low ones, so that a thread still holding an
    // earlier loop's number can take nothing of a later loop.
    static constexpr int kIndexBits = 32;
    static constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << kIndexBits) - 1;

    // Waits awake for a moment (about 0.2 ms) for done(); false if it is
    // not done by then.
    template <class Done>
    static bool spin_until(Done&& done) {
        for (int i = 0; i < 4096; ++i) {
            if (done()) return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if ((i & 1023) == 1023) std::this_thread::yield();
        }
        return done();
    }
    // Takes the next task of loop `loop`; false when that loop has none
    // left (or is over).
    bool claim(std::uint64_t loop, std::size_t& k) {
        std::uint64_t c = claim_.load(std::memory_order_seq_cst);
        while (true) {
            if ((c >> kIndexBits) != loop) return false;
            const std::size_t index = static_cast<std::size_t>(c & kIndexMask);
            if (index >= ntasks_.load(std::memory_order_seq_cst)) return false;
            if (claim_.compare_exchange_weak(c, c + 1, std::memory_order_seq_cst)) {
                k = index;
                return true;
            }
        }
    }
    // Counts `count` tasks of the loop as finished; the last one wakes the
    // caller.
    void finish(std::size_t count) {
        const std::size_t total = ntasks_.load(std::memory_order_relaxed);
        if (finished_.fetch_add(count, std::memory_order_acq_rel) + count == total) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_one();
        }
    }
    void drain(std::uint64_t loop) {
        for (std::size_t k; claim(loop, k);) {
            try {
                call_(context_, k);
            } catch (...) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (!failure_) failure_ = std::current_exception();
                }
                // The tasks not yet taken are given up.
                std::size_t given_up = 0;
                std::uint64_t c = claim_.load(std::memory_order_acquire);
                while ((c >> kIndexBits) == loop) {
                    const std::uint64_t index = c & kIndexMask;
                    const std::uint64_t total = ntasks_.load(std::memory_order_relaxed);
                    if (index >= total) break;
                    if (claim_.compare_exchange_weak(c, (loop << kIndexBits) | total, std::memory_order_acq_rel,
                                                     std::memory_order_acquire)) {
                        given_up = static_cast<std::size_t>(total - index);
                        break;
                    }
                }
                finish(1 + given_up);
                return;
            }
            finish(1);
        }
    }
    void serve() {
        std::uint64_t seen = 0;
        while (true) {
            auto called = [&] {
                return stop_.load(std::memory_order_acquire) || generation_.load(std::memory_order_acquire) != seen;
            };
            if (!spin_until(called)) {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, called);
            }
            if (stop_.load(std::memory_order_acquire)) return;
            seen = generation_.load(std::memory_order_acquire);
            drain(seen);
        }
    }

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> generation_{0};
    std::uint64_t loops_ = 0;  // the caller's count of loops run
    std::atomic<std::uint64_t> claim_{0};
    std::atomic<std::size_t> ntasks_{0};
    std::atomic<std::size_t> finished_{0};
    void (*call_)(void*, std::size_t) = nullptr;
    void* context_ = nullptr;
    std::exception_ptr failure_;
};

}  // namespace quav
