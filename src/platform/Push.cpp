// Push events and local notifications: see the header.
#include "platform/Push.h"

#include <atomic>
#include <cstring>

#include "core/Builtin.h"
#include "core/Console.h"
#include "core/DS_Native.h"
#include "core/MemoryManager.h"
#include "core/Thread.h"
#include "platform/LocalNotifications.h"
#include "world/EventDispatch.h"
#include "world/Run_Globals.h"

// Collects push events in a linked chain and turns each into an asynchronous event carrying a
// three-entry map. Queueing links an event in at the head under the mutex; dispatch and reset both
// detach the whole chain first and then walk and free it without the lock. The remaining functions
// wrap the local notification list, giving 0, 1 or an index as results. The enabled flag and scan
// index are plain values outside the mutex.
static const int ASYNC_PUSH = 71;
static const char* const PUSH_TYPE_NAMES[] = {"register", "remote", "local"};

// The service's state; the event chain is guarded by the queue's mutex.
struct PushState {
    bool enabled = false;
    int scanIndex = -1;
    // Atomic because it is also read without the mutex, before queueing and before taking the
    // chain.
    std::atomic<bool> setUp{false};
    PushEvent* head = nullptr;
};
static PushState s_push;

int Push_IsEnabled() { return s_push.enabled ? 1 : 0; }
void Push_SetEnabled(bool enabled) { s_push.enabled = enabled; }
int Push_GetScanIndex() { return s_push.scanIndex; }
void Push_SetScanIndex(int index) { s_push.scanIndex = index; }

// Made on first use, which the language makes safe from any thread.
static Mutex& PushMutex()
{
    // Never deleted, so the mutex stays usable for as long as the process runs.
    static Mutex* mutex = new Mutex("PushQMutex");
    return *mutex;
}

void Push_SetUpQueue()
{
    Mutex& mutex = PushMutex();
    if (s_push.setUp) return;
    mutex.Lock();
    // Checked again under the lock: a second thread that also saw false would otherwise clear the
    // head and lose an event queued in between.
    if (!s_push.setUp) {
        s_push.head = nullptr;
        s_push.setUp = true;
    }
    mutex.Unlock();
}

void QueuePushEvent(int status, int type, const char* text)
{
    // The event is built and its text copied before the lock is taken, which keeps the locked part
    // down to two pointer writes.
    PushEvent* event = new PushEvent();
    event->status = status;
    event->type = type;
    if (text != nullptr) {
        size_t length = strlen(text);
        event->text = (char*)MEMORY_ALLOC(length + 1);
        memcpy(event->text, text, length + 1);
    }
    dbg_csol->Output("Queue PushEvent: type=%d\n", type);
    Push_SetUpQueue();
    Mutex& mutex = PushMutex();
    mutex.Lock();
    event->next = s_push.head;
    s_push.head = event;
    mutex.Unlock();
}

void Push_QueueEvent(int status, int type, const char* text) { QueuePushEvent(status, type, text); }

static void FreeEvent(PushEvent* event)
{
    MEMORY_FREE(event->text);
    delete event;
}

// The whole chain, newest first; the queue is left empty.
static PushEvent* TakeChain()
{
    if (!s_push.setUp) return nullptr;
    Mutex& mutex = PushMutex();
    mutex.Lock();
    // Once detached, the chain belongs to the caller alone; an event queued during dispatch starts
    // a new chain and waits for the next call.
    PushEvent* chain = s_push.head;
    s_push.head = nullptr;
    mutex.Unlock();
    return chain;
}

void DispatchPushEvents()
{
    PushEvent* chain = TakeChain();
    if (chain == nullptr) return;
    dbg_csol->Output("dispatching push events...\n");
    while (chain != nullptr) {
        PushEvent* event = chain;
        // Read before the event is freed at the end of the pass.
        chain = event->next;
        AsyncLoad = -1;
        const char* name = event->type >= 0 && event->type <= 2 ? PUSH_TYPE_NAMES[event->type] : "";
        // Status 0 wins over the type: a type 1 event with status 0 is named "remote" but carries
        // its text under "error".
        const char* key = event->status == 0                   ? "error"
                          : event->type == PUSH_TYPE_REGISTER ? "reg_id"
                                                               : "data";
        const DSMapPair pairs[] = {
            {"type", 0, name},
            {"status", (double)event->status, nullptr},
            {key, 0, event->text != nullptr ? event->text : ""},
        };
        // The pairs point into the event's text, so the event is freed only after this call.
        HandleAsyncMapEvent(ASYNC_PUSH, DS_MapCreateFromPairs(3, pairs));
        FreeEvent(event);
    }
}

void PostLocalNotification(const char* title, const char* message, const char* data, double seconds)
{
    dbg_csol->Output("Post Local Notification in %d seconds:%s\n", Builtin_RealToInt32(seconds), message != nullptr ? message : "");
    LocalNotifications_Schedule(seconds, message, data);
}

int Push_GetScheduled(int index, int map)
{
    const LocalNotification* notification = LocalNotifications_Get(index);
    if (notification == nullptr) return 0;
    // A negative map asks only whether the entry exists.
    if (map < 0) return 1;
    DS_MapAddString(map, "message", notification->body.c_str());
    DS_MapAddString(map, "data", notification->data.c_str());
    return 1;
}

// A miss is -1 because 0 is a valid index.
int Push_FindScheduled(int index, int map) { return Push_GetScheduled(index, map) ? index : -1; }

int Push_CancelScheduled(int index) { return LocalNotifications_Cancel(index) ? 1 : 0; }

void Push_Reset()
{
    // Events still waiting are freed without being dispatched.
    for (PushEvent* event = TakeChain(); event != nullptr;) {
        PushEvent* next = event->next;
        FreeEvent(event);
        event = next;
    }
    s_push.enabled = false;
    s_push.scanIndex = -1;
}
