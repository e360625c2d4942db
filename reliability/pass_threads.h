// The threads of RELIABILITY's case passes.  A batch of cases is cut into
// parts; a part is screened and prepared on any thread, and each set of
// sums (a unit) takes the parts in case order, one thread at a time, so
// that every sum takes its cases in case order whatever the number of
// threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/threads.h"

// The team of a command's passes, made when a pass first has a batch long
// enough to share and kept to the end of the command.
class RelThreads {
public:
    // The run's thread count (--threads).
    int count() const { return threads_; }

    // produce(p) for the parts p < parts of a batch and consume(u, p) for
    // the units u < units (each a set of sums) and every part, with
    // consume(u, p) after produce(p) and after consume(u, p - 1): a unit
    // takes the parts in order.  Every thread does what is there to do: it
    // advances a unit whose next part is ready (no other thread holds that
    // unit meanwhile), or else produces the next part; so a thread held up
    // holds up only its own unit, and one thread goes part by part in order.
    template <class Produce, class Consume>
    void run(std::int32_t parts, std::int32_t units, Produce&& produce, Consume&& consume) {
        const auto np = static_cast<std::size_t>(std::max(parts, 0)), nu = static_cast<std::size_t>(std::max(units, 0));
        if (ready_.size() < np) ready_ = std::vector<std::atomic<int>>(np);
        if (progress_.size() < nu) {
            progress_ = std::vector<std::atomic<std::int32_t>>(nu);
            held_ = std::vector<std::atomic<int>>(nu);
        }
        for (std::size_t p = 0; p < np; ++p) ready_[p].store(0);
        for (std::size_t u = 0; u < nu; ++u) {
            progress_[u].store(0);
            held_[u].store(0);
        }
        next_.store(0);
        joined_.store(0);
        const bool share = threads_ > 1 && parts > 1;
        const std::int32_t workers = share ? team().size() : 1;
        auto work = [&] {
            const std::int32_t me = joined_.fetch_add(1);
            const std::int32_t start =
                units > 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(me) * units / workers) : 0;
            for (;;) {
                bool did = false;
                for (std::int32_t i = 0; i < units; ++i) {
                    const std::int32_t u = (start + i) % units;
                    did |= advance(u, parts, consume);
                }
                if (did) continue;
                const std::int32_t p = next_.fetch_add(1);
                if (p < parts) {
                    produce(p);
                    ready_[static_cast<std::size_t>(p)].store(1);
                    continue;
                }
                // Every part is made or being made, and no unit can move on
                // now: a unit that can later is advanced by the thread that
                // makes its next part ready or lets the unit go.
                return;
            }
        };
        if (!share) return work();
        team().run(static_cast<std::size_t>(workers), [&](std::size_t) { work(); });
    }

private:
    quav::ThreadTeam& team() {
        if (!team_) team_ = std::make_unique<quav::ThreadTeam>(threads_);
        return *team_;
    }
    // Unit u through its ready parts, when no other thread holds it; true
    // when it moved on.  After letting it go the part it waits for is looked
    // at again (a producer that made it ready meanwhile saw it held).
    template <class Consume>
    bool advance(std::int32_t u, std::int32_t parts, Consume& consume) {
        std::atomic<std::int32_t>& progress = progress_[static_cast<std::size_t>(u)];
        std::atomic<int>& held = held_[static_cast<std::size_t>(u)];
        bool moved = false;
        for (;;) {
            std::int32_t p = progress.load();
            if (p >= parts || !ready_[static_cast<std::size_t>(p)].load()) return moved;
            if (held.exchange(1) != 0) return moved;
            p = progress.load();
            while (p < parts && ready_[static_cast<std::size_t>(p)].load()) {
                consume(u, p);
                ++p;
                moved = true;
            }
            progress.store(p);
            held.store(0);
        }
    }

    int threads_ = std::max(quav::host_threads(), 1);
    std::unique_ptr<quav::ThreadTeam> team_;
    std::vector<std::atomic<int>> ready_, held_;
    std::vector<std::atomic<std::int32_t>> progress_;
    std::atomic<std::int32_t> next_{0}, joined_{0};
};
