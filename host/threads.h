// Threads for the host's own work on files: the CSV reader parses chunks of
// a file at once, the CSV writer formats blocks of rows at once.  Their
// results are put together in a fixed order, so that every value, message
// and file is the same for any number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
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

}  // namespace quav
