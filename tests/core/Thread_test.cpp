/*
 * Runs real threads to check the thread record and the recursive mutex. Each body receives its
 * Thread and finds its data through the `argument` pointer, so results come back through objects
 * on the test's own stack; the test must therefore join, or see `running` drop, before it reads
 * them or returns. Whether a mutex is free is asked from a second thread, because its owner could
 * lock it again at any depth and learn nothing.
 */
#include "core/Thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <type_traits>

// The probe reads the mutex as the POSIX mutex it wraps.
static_assert(std::is_standard_layout_v<Mutex>);

namespace {

void* ReturnAtOnce(Thread* thread)
{
    *(int*)thread->argument += 1;
    return nullptr;
}

struct Handshake {
    // Atomic because the test writes it while the body polls it. `result` is plain and relies on
    // order: the body writes it before returning, and the test reads it after `running` drops.
    std::atomic<int> release{0};
    int result = 0;
};

void* WaitForRelease(Thread* thread)
{
    Handshake* handshake = (Handshake*)thread->argument;
    while (handshake->release.load() == 0) Thread_Sleep(1);
    handshake->result = 42;
    return nullptr;
}

struct Counter {
    Mutex* mutex;
    long value;
};

void* CountUnderLock(Thread* thread)
{
    Counter* counter = (Counter*)thread->argument;
    for (int i = 0; i < 20000; i++) {
        counter->mutex->Lock();
        // The nested lock is what owners do when one locked function calls another.
        counter->mutex->Lock();
        // A plain read and write: without the lock two threads could read the same value and one
        // count would be lost.
        counter->value++;
        counter->mutex->Unlock();
        counter->mutex->Unlock();
    }
    return nullptr;
}

struct Probe {
    Mutex* mutex;
    int locked;
};

void* TryFromOtherThread(Thread* thread)
{
    Probe* probe = (Probe*)thread->argument;
    pthread_mutex_t* raw = (pthread_mutex_t*)probe->mutex;
    // A trylock does not wait, so a held mutex gives an answer instead of a hang. When it succeeds
    // this thread owns the mutex and must give it back, or the next probe would find it taken.
    probe->locked = pthread_mutex_trylock(raw) == 0 ? 1 : 0;
    if (probe->locked) pthread_mutex_unlock(raw);
    return nullptr;
}

// Whether another thread could take the mutex right now.
int FreeForOthers(Mutex* mutex)
{
    // The -1 survives if the body never ran, and so matches neither the 0 nor the 1 that callers
    // expect.
    Probe probe{mutex, -1};
    Thread thread{};
    EXPECT_EQ(Thread_Start(&thread, TryFromOtherThread, &probe), 1);
    Thread_Join(&thread);
    return probe.locked;
}

}  // namespace

TEST(Thread, BodyThatReturnsAtOnceLeavesTheRecordIdleAndJoinable)
{
    int calls = 0;
    Thread thread{};
    ASSERT_EQ(Thread_Start(&thread, ReturnAtOnce, &calls), 1);
    EXPECT_EQ(thread.error, 0);
    EXPECT_EQ(thread.argument, &calls);
    EXPECT_EQ(thread.body, &ReturnAtOnce);
    Thread_Join(&thread);
    EXPECT_EQ(thread.running, 0);
    EXPECT_EQ(calls, 1);
}

TEST(Thread, RunningStaysSetWhileTheBodyRuns)
{
    Handshake handshake;
    Thread thread{};
    ASSERT_EQ(Thread_Start(&thread, WaitForRelease, &handshake), 1);
    Thread_Sleep(5);
    EXPECT_EQ(thread.running, 1);
    handshake.release = 1;
    // Owners poll the flag, then join; the body's work is visible once it drops.
    while (thread.running) Thread_Sleep(1);
    EXPECT_EQ(handshake.result, 42);
    Thread_Join(&thread);
}

TEST(Thread, JoinAfterAFailedStartReturns)
{
    Thread thread{};
    // No thread was started on this record; the join must return although there is nothing to wait
    // for.
    thread.error = 11;
    Thread_Join(&thread);
    EXPECT_EQ(thread.running, 0);
}

TEST(Thread, SleepWaitsAboutTheAskedTime)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    Thread_Sleep(16);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(16));
    // 0 and negative values return at once: nothing to check but that they come back.
    Thread_Sleep(0);
    Thread_Sleep(-5);
}

TEST(Mutex, IsRecursiveAndFreeOnlyAfterEveryUnlock)
{
    Mutex mutex("TermMutex");
    EXPECT_EQ(FreeForOthers(&mutex), 1);
    EXPECT_EQ(mutex.Lock(), 1);
    EXPECT_EQ(mutex.Lock(), 1);
    EXPECT_EQ(FreeForOthers(&mutex), 0);
    mutex.Unlock();
    // Two locks and one unlock leave a depth of 1, so the mutex is still held.
    EXPECT_EQ(FreeForOthers(&mutex), 0);
    mutex.Unlock();
    EXPECT_EQ(FreeForOthers(&mutex), 1);
}

TEST(Mutex, SerialisesThreads)
{
    Mutex mutex("OggMutex");
    Counter counter{&mutex, 0};
    Thread threads[4] = {};
    for (Thread& thread : threads) ASSERT_EQ(Thread_Start(&thread, CountUnderLock, &counter), 1);
    for (Thread& thread : threads) Thread_Join(&thread);
    EXPECT_EQ(counter.value, 4 * 20000);
}
