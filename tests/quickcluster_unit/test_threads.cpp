// The thread team of host/threads.h on its own: every task runs exactly
// once for any team size and task count, one team serves many loops in
// turn, and a task's exception comes back to the caller with the team
// still usable.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "host/threads.h"

namespace {

struct TeamCase {
    int threads;
    std::size_t tasks;
};

class Team : public ::testing::TestWithParam<TeamCase> {};

TEST_P(Team, EveryTaskOnceInEachOfManyLoops) {
    const TeamCase c = GetParam();
    quav::ThreadTeam team(c.threads);
    EXPECT_GE(team.size(), 1);
    EXPECT_LE(team.size(), c.threads < 1 ? 1 : c.threads);
    std::vector<std::atomic<int>> hits(c.tasks);
    for (int loop = 1; loop <= 200; ++loop) {
        team.run(c.tasks, [&](std::size_t k) { hits[k].fetch_add(1, std::memory_order_relaxed); });
        for (std::size_t k = 0; k < c.tasks; ++k) ASSERT_EQ(hits[k].load(), loop) << "task " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Team,
                         ::testing::Values(TeamCase{1, 5}, TeamCase{0, 3}, TeamCase{2, 1}, TeamCase{4, 0},
                                           TeamCase{8, 3}, TeamCase{8, 64}, TeamCase{3, 1000}));

TEST(TeamFailure, ExceptionReachesTheCallerAndTheTeamGoesOn) {
    quav::ThreadTeam team(4);
    std::atomic<int> ran{0};
    EXPECT_THROW(team.run(100,
                          [&](std::size_t k) {
                              ran.fetch_add(1);
                              if (k == 7) throw std::runtime_error("task 7");
                          }),
                 std::runtime_error);
    EXPECT_GE(ran.load(), 1);
    std::atomic<int> after{0};
    team.run(50, [&](std::size_t) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 50);
}

// Loops of fewer tasks than threads, one after another: most helpers come
// too late for a loop and must take nothing of it, nor of the next one
// with the task they meant for the last.  Each loop's tasks see that loop's
// number, once each.
TEST(TeamLateHelpers, TakeNothingOfAnotherLoop) {
    quav::ThreadTeam team(8);
    std::vector<std::atomic<int>> hits(3);
    int wrong = 0;
    for (int loop = 1; loop <= 20000; ++loop) {
        const std::size_t tasks = 1 + static_cast<std::size_t>(loop % 3);
        std::atomic<int> seen_wrong{0};
        team.run(tasks, [&, loop](std::size_t k) {
            if (hits[k].fetch_add(1, std::memory_order_relaxed) + 1 != loop) seen_wrong.fetch_add(1);
        });
        for (std::size_t k = tasks; k < hits.size(); ++k) hits[k].fetch_add(1, std::memory_order_relaxed);
        wrong += seen_wrong.load();
        for (std::size_t k = 0; k < hits.size(); ++k) ASSERT_EQ(hits[k].load(), loop) << "loop " << loop;
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
