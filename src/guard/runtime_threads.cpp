// The functions of the threads library that the runtime's unwinder, its thread-local storage and
// its emergency pool for exceptions call: pthread_once, the thread keys and plain mutexes, on
// Win32's own. Defining them here keeps that library out of the program, and with it the threads,
// read-write locks, conditions and scheduling it brings, about 30 KiB.

#include <windows.h>

#include <cerrno>

namespace {

// The states of a pthread_once_t, which starts at 0.
enum : LONG { NotRun = 0, Running = 1, Done = 2 };

// A pthread_mutex_t, pointer-sized, holds an SRW lock in place, unlocked at 0; the runtime's
// mutexes are never recursive. PTHREAD_MUTEX_INITIALIZER sets it to -1, which becomes an
// unlocked lock on first use.
SRWLOCK* LockOf(INT_PTR* mutex) {
    InterlockedCompareExchangePointer(reinterpret_cast<void**>(mutex), nullptr,
                                      reinterpret_cast<void*>(INT_PTR(-1)));
    return reinterpret_cast<SRWLOCK*>(mutex);
}

}  // namespace

extern "C" {

int pthread_once(LONG* once, void (*function)()) {
    if (InterlockedCompareExchange(once, Running, NotRun) == NotRun) {
        function();
        InterlockedExchange(once, Done);
        return 0;
    }
    while (InterlockedCompareExchange(once, Done, Done) != Done) {
        Sleep(0);
    }
    return 0;
}

// The destructor is not called: the one key, the runtime's thread-local storage, is for the
// tool's own threads, which end with the process.
int pthread_key_create(unsigned* key, void (*)(void*)) {
    const DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) {
        return EAGAIN;
    }
    *key = index;
    return 0;
}

void* pthread_getspecific(unsigned key) {
    // TlsGetValue clears the last error on success; the caller's is kept.
    const DWORD error = GetLastError();
    void* value = TlsGetValue(key);
    SetLastError(error);
    return value;
}

int pthread_setspecific(unsigned key, const void* value) {
    return TlsSetValue(key, const_cast<void*>(value)) ? 0 : ENOMEM;
}

int pthread_mutex_init(INT_PTR* mutex, const void*) {
    *mutex = 0;
    return 0;
}

int pthread_mutex_lock(INT_PTR* mutex) {
    AcquireSRWLockExclusive(LockOf(mutex));
    return 0;
}

int pthread_mutex_unlock(INT_PTR* mutex) {
    ReleaseSRWLockExclusive(LockOf(mutex));
    return 0;
}

int pthread_mutex_destroy(INT_PTR*) { return 0; }

}  // extern "C"
