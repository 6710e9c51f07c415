#pragma once

// A few threads that run the jobs of one task at a time beside the calling thread, for work that
// waits more than it computes: under Wine every registry call waits for the wine server.
//
// They are started before the server is loaded and never end: a thread that starts after a DLL
// is loaded runs its DllMain, and a thread that ends runs the DllMain of every DLL loaded, so
// either would run the server's code outside the fault guard. The process's end takes them.

#include "platform/unique_handle.h"

#include <windows.h>

#include <cstddef>

class WorkerThreads {
public:
    using Job = void (*)(void* context, std::size_t index);

    // Lives until the process ends, since its threads do; fewer threads, or none, when the
    // system gives no more, and then the calling thread does more of the jobs.
    static WorkerThreads& Start(unsigned count);

    // Runs job(context, index) once for every index below jobCount, on the workers and on the
    // calling thread, and returns when every job has ended. One task at a time.
    void RunEach(std::size_t jobCount, Job job, void* context);

private:
    explicit WorkerThreads(unsigned count);
    static DWORD WINAPI Work(void* self);
    void TakeJobs();

    UniqueHandle start_;  // a semaphore: one release for each worker a task wakes
    UniqueHandle done_;   // set by the last worker to leave a task
    unsigned workers_ = 0;
    LONG working_ = 0;
    volatile LONG next_ = 0;
    std::size_t jobCount_ = 0;
    Job job_ = nullptr;
    void* context_ = nullptr;
};
