#include "platform/worker_threads.h"

WorkerThreads& WorkerThreads::Start(unsigned count) {
    return *new WorkerThreads(count);
}

WorkerThreads::WorkerThreads(unsigned count)
    : start_(CreateSemaphoreW(nullptr, 0, static_cast<LONG>(count) + 1, nullptr)),
      done_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    if (!start_.Valid() || !done_.Valid()) {
        return;
    }
    for (unsigned index = 0; index < count; ++index) {
        // A small stack: a job walks with a heap of its own, not by recursion.
        UniqueHandle thread(CreateThread(nullptr, 256 * 1024, Work, this,
                                         STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
        if (!thread.Valid()) {
            break;
        }
        ++workers_;
    }
}

DWORD WINAPI WorkerThreads::Work(void* self) {
    WorkerThreads& workers = *static_cast<WorkerThreads*>(self);
    for (;;) {
        WaitForSingleObject(workers.start_.Get(), INFINITE);
        workers.TakeJobs();
        if (InterlockedDecrement(&workers.working_) == 0) {
            SetEvent(workers.done_.Get());
        }
    }
}

void WorkerThreads::TakeJobs() {
    for (;;) {
        const std::size_t index = static_cast<std::size_t>(InterlockedIncrement(&next_) - 1);
        if (index >= jobCount_) {
            return;
        }
        job_(context_, index);
    }
}

void WorkerThreads::RunEach(std::size_t jobCount, Job job, void* context) {
    jobCount_ = jobCount;
    job_ = job;
    context_ = context;
    next_ = 0;
    // Only as many workers as there are jobs beyond the caller's first.
    const unsigned woken = jobCount > workers_ ? workers_ : static_cast<unsigned>(jobCount);
    working_ = static_cast<LONG>(woken);
    if (woken > 0) {
        ReleaseSemaphore(start_.Get(), static_cast<LONG>(woken), nullptr);
    }
    TakeJobs();
    if (woken > 0) {
        WaitForSingleObject(done_.Get(), INFINITE);
    }
}
