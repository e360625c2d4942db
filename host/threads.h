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
// making threads for every loop.  An exception of a task is thrown again by
// run once every thread has stopped.  One caller at a time.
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
            stop_ = true;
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
        {
            std::lock_guard<std::mutex> lock(mutex_);
            call_ = [](void* c, std::size_t k) { (*static_cast<T*>(c))(k); };
            context_ = const_cast<void*>(static_cast<const void*>(&task));
            ntasks_ = ntasks;
            next_.store(0, std::memory_order_relaxed);
            busy_ = helpers_.size();
            failure_ = nullptr;
            ++generation_;
        }
        wake_.notify_all();
        drain();
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void drain() {
        try {
            for (std::size_t k; (k = next_.fetch_add(1, std::memory_order_relaxed)) < ntasks_;) call_(context_, k);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            next_.store(ntasks_, std::memory_order_relaxed);
        }
    }
    void serve() {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            lock.unlock();
            drain();
            lock.lock();
            if (--busy_ == 0) done_.notify_one();
        }
    }

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    bool stop_ = false;
    std::uint64_t generation_ = 0;
    std::size_t busy_ = 0;
    void (*call_)(void*, std::size_t) = nullptr;
    void* context_ = nullptr;
    std::size_t ntasks_ = 0;
    std::atomic<std::size_t> next_{0};
    std::exception_ptr failure_;
};

}  // namespace quav
