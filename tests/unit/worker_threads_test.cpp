#include "platform/worker_threads.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

struct Runs {
    std::vector<LONG> counts;
    std::vector<DWORD> threads;
};

void Count(void* context, std::size_t index) {
    Runs& runs = *static_cast<Runs*>(context);
    InterlockedIncrement(&runs.counts[index]);
    runs.threads[index] = GetCurrentThreadId();
    // Long enough for the other threads to take jobs too.
    Sleep(index % 7 == 0 ? 1 : 0);
}

struct TaskCase {
    unsigned workers;
    std::size_t jobs;
};

class WorkerTasks : public testing::TestWithParam<TaskCase> {};

// One task after another on the same workers: every job runs once, and a task ends only when
// its jobs have.
TEST_P(WorkerTasks, RunEveryJobOnceAndEndWithTheirJobs) {
    WorkerThreads& workers = WorkerThreads::Start(GetParam().workers);
    for (int task = 0; task < 20; ++task) {
        Runs runs{std::vector<LONG>(GetParam().jobs, 0), std::vector<DWORD>(GetParam().jobs, 0)};
        workers.RunEach(GetParam().jobs, Count, &runs);
        for (std::size_t index = 0; index < GetParam().jobs; ++index) {
            ASSERT_EQ(runs.counts[index], 1) << "task " << task << ", job " << index;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WorkerTasks,
                         testing::Values(TaskCase{3, 0}, TaskCase{3, 1}, TaskCase{3, 2},
                                         TaskCase{3, 200}, TaskCase{0, 50}, TaskCase{8, 5}));

TEST(WorkerThreadsAtWork, TakeJobsBesideTheCallingThread) {
    WorkerThreads& workers = WorkerThreads::Start(3);
    Runs runs{std::vector<LONG>(64, 0), std::vector<DWORD>(64, 0)};
    workers.RunEach(64, Count, &runs);
    bool another = false;
    for (DWORD thread : runs.threads) {
        another = another || thread != GetCurrentThreadId();
    }
    EXPECT_TRUE(another);
}

}  // namespace
