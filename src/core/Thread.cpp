// Threads and mutexes over POSIX threads. Nothing here allocates, so the
// memory manager can build its own lock from a Mutex.
#include "core/Thread.h"

#include <cerrno>

#include "core/Timing.h"

static std::atomic<int> g_failures{0};

void Thread_FailNextStarts(int count) { g_failures = count; }

static void* Thread_Trampoline(void* record)
{
    Thread* thread = (Thread*)record;
    void* result = thread->body(thread);
    thread->running = 0;
    return result;
}

int Thread_Start(Thread* thread, ThreadBody body, void* argument)
{
    thread->argument = argument;
    thread->body = body;
    thread->running = 1;
    if (g_failures > 0) {
        g_failures--;
        thread->error = EAGAIN;
    } else {
        thread->error = pthread_create(&thread->handle, nullptr, Thread_Trampoline, thread);
    }
    if (thread->error != 0) {
        thread->running = 0;
        return 0;
    }
    return 1;
}

void Thread_Join(Thread* thread)
{
    // A failed start leaves no thread behind the handle.
    if (thread->error != 0) return;
    pthread_join(thread->handle, nullptr);
}

void Thread_Sleep(int milliseconds) { Timing_Sleep((int64_t)milliseconds * 1000); }

Mutex::Mutex(const char*)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex() { pthread_mutex_destroy(&m_mutex); }

int Mutex::Lock() { return pthread_mutex_lock(&m_mutex) == 0 ? 1 : 0; }

void Mutex::Unlock() { pthread_mutex_unlock(&m_mutex); }
