// Threads and mutexes: thin wrappers over POSIX threads. A Thread record is
// owned by its user (often embedded in a larger record); running is 1 from
// Thread_Start until the body has returned, so an owner can poll it without a
// lock and then join. Every Mutex is recursive: the thread that holds it may
// lock it again, and each Lock needs its Unlock.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

struct Thread;
// The body's result becomes the thread's exit value.
typedef void* (*ThreadBody)(Thread* thread);

struct Thread {
    pthread_t handle;
    int32_t error;                  // what thread creation returned, 0 on success
    std::atomic<uint8_t> running;   // written by the worker, polled by the owner
    void* argument;                 // for the body's use
    ThreadBody body;
};

// 1 when the thread was created; 0 with running cleared and error set otherwise.
int Thread_Start(Thread* thread, ThreadBody body, void* argument);
void Thread_Join(Thread* thread);
// Tests: the next count starts fail as if the system refused them (EAGAIN).
void Thread_FailNextStarts(int count);
void Thread_Sleep(int milliseconds);

class Mutex {
public:
    // The name is for diagnostics only and is not kept.
    explicit Mutex(const char* name);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    int Lock();   // 1 when the lock was obtained, 0 when locking failed
    void Unlock();

private:
    pthread_mutex_t m_mutex;
};
