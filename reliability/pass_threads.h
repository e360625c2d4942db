// The threads of RELIABILITY's case passes.  A batch of cases is cut into
// parts; producers screen and prepare the parts (any part on any thread),
// consumers each own some of the sums and walk the parts in case order as
// they become ready, so that every sum takes its cases in case order
// whatever the number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "host/threads.h"

// The team of a command's passes, made when a pass first has a batch long
// enough to share and kept to the end of the command.
class RelThreads {
public:
    // The run's thread count (--threads).
    int count() const { return threads_; }
    quav::ThreadTeam& team() {
        if (!team_) team_ = std::make_unique<quav::ThreadTeam>(threads_);
        return *team_;
    }

    // produce(p) for the parts p < parts and consume(t, p) for the
    // consumers t < consumers and every part: consume(t, p) after
    // produce(p) and after consume(t, p - 1).  On one thread (or when the
    // team cannot run every consumer beside a producer) part by part in
    // order; otherwise each consumer on a thread of its own, following the
    // producers.
    template <class Produce, class Consume>
    void run(std::int32_t parts, std::int32_t consumers, Produce&& produce, Consume&& consume) {
        if (threads_ <= 1 || parts <= 1 || consumers < 1 || team().size() <= consumers) {
            for (std::int32_t p = 0; p < parts; ++p) {
                produce(p);
                for (std::int32_t t = 0; t < consumers; ++t) consume(t, p);
            }
            return;
        }
        if (ready_.size() < static_cast<std::size_t>(parts)) ready_ = std::vector<std::atomic<int>>(parts);
        for (std::int32_t p = 0; p < parts; ++p) ready_[static_cast<std::size_t>(p)].store(0);
        // The consumers are taken first, so that each is running before the
        // parts it waits for, and they leave at least one thread to the
        // producers.
        team().run(static_cast<std::size_t>(consumers + parts), [&](std::size_t k) {
            const auto task = static_cast<std::int32_t>(k);
            if (task < consumers) {
                for (std::int32_t p = 0; p < parts; ++p) {
                    wait(p);
                    consume(task, p);
                }
                return;
            }
            produce(task - consumers);
            ready_[static_cast<std::size_t>(task - consumers)].store(1, std::memory_order_release);
        });
    }

private:
    void wait(std::int32_t p) const {
        for (int spin = 0; !ready_[static_cast<std::size_t>(p)].load(std::memory_order_acquire); ++spin) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if ((spin & 255) == 255) std::this_thread::yield();
        }
    }

    int threads_ = std::max(quav::host_threads(), 1);
    std::unique_ptr<quav::ThreadTeam> team_;
    std::vector<std::atomic<int>> ready_;
};
