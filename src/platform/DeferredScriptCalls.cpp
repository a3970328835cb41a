// Deferred script calls: see the header.
#include "platform/DeferredScriptCalls.h"

#include "core/CDS_Queue.h"
#include "core/DS_Core.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/Thread.h"
#include "vm/Script.h"
#include "vm/TNObjectBase.h"

// The queue's state.
struct DeferredCallsState {
    int queue = -1;  // a ds_queue, -1 until the first call is deferred
    Mutex* mutex = nullptr;
};
static DeferredCallsState s_deferred;

void DeferredScriptCalls_Init()
{
    // Later calls keep the first mutex, which lets DeferredScriptCalls_Add call this every time.
    if (s_deferred.mutex == nullptr) s_deferred.mutex = new Mutex("DeferredCallsMutex");
}

int DeferredScriptCalls_Queue() { return s_deferred.queue; }

// Looks the queue up by its handle instead of keeping a pointer, because a script can destroy it
// in between. Callers have to test for null.
static CDS_Queue* Queue() { return g_DSQueueTable.Get(s_deferred.queue); }

void DeferredScriptCalls_Add(int script, int argc, const RValue* args)
{
    DeferredScriptCalls_Init();
    s_deferred.mutex->Lock();
    // Covers the first call as well as a queue that was destroyed since; the new queue brings a
    // new handle.
    if (Queue() == nullptr) s_deferred.queue = g_DSQueueTable.Add(new CDS_Queue());
    CDS_Queue* queue = Queue();
    if (queue != nullptr) {
        // A call lies flat in the queue: script 12 with arguments a and b is the four values 12,
        // 2, a, b. DeferredScriptCalls_Run and RunOne read them back in this order.
        RValue number = {};
        RValue_SetReal(&number, script);
        queue->Enqueue(&number);
        RValue_SetReal(&number, argc);
        queue->Enqueue(&number);
        for (int i = 0; i < argc; i++) queue->Enqueue(&args[i]);
    }
    s_deferred.mutex->Unlock();
}

// Takes the front value into out (a reference of its own); false when empty.
static bool Take(CDS_Queue* queue, RValue* out)
{
    RValue* front = queue->Dequeue();
    if (front == nullptr) return false;
    RValue_Copy(out, front);
    return true;
}

static void RunOne(CDS_Queue* queue, const RValue& first)
{
    RValue countValue = {};
    countValue.kind = KIND_UNDEFINED;
    Take(queue, &countValue);
    // A count that is missing or not a real means no arguments, and a negative one is raised to 0
    // below.
    int count = RValue_Kind(&countValue) == KIND_REAL ? (int)countValue.val : 0;
    RValue_Release(&countValue);
    if (count < 0) count = 0;
    ArrayRow arguments = {0, nullptr, 0};
    if (count > 0) {
        arguments.elements = (RValue*)MemoryManager_Alloc(sizeof(RValue) * (size_t)count, __FILE__, __LINE__, true);
        arguments.length = arguments.capacity = count;
        for (int i = 0; i < count; i++) {
            arguments.elements[i].kind = KIND_UNDEFINED;
            // A queue that runs out early ends the copying, but the script is still called with
            // the full count.
            if (!Take(queue, &arguments.elements[i])) break;
        }
    }
    RValue result = {};
    result.kind = KIND_UNDEFINED;
    auto* global = reinterpret_cast<CInstance*>(GlobalObject);
    int script = (int)first.val;
    Script_Perform(script, global, global, count, &result, &arguments);
    // Whatever the call left (a missing or empty script) is released here.
    for (int i = 0; i < count; i++) RValue_Release(&arguments.elements[i]);
    RValue_Release(&result);
    MemoryManager_Free(arguments.elements);
}

void DeferredScriptCalls_Run()
{
    if (s_deferred.mutex == nullptr) return;
    s_deferred.mutex->Lock();
    // A script may destroy the queue: it is looked up again for each call.
    for (CDS_Queue* queue = Queue(); queue != nullptr && !queue->Empty(); queue = Queue()) {
        RValue first = {};
        first.kind = KIND_UNDEFINED;
        Take(queue, &first);
        // Only the one value is dropped, and the next is tried as a script index: from "x", 5, 0
        // the text goes and script 5 runs without arguments.
        if (RValue_Kind(&first) == KIND_REAL && first.val >= 0) RunOne(queue, first);
        RValue_Release(&first);
    }
    s_deferred.mutex->Unlock();
}

void DeferredScriptCalls_Reset()
{
    delete g_DSQueueTable.Remove(s_deferred.queue);
    s_deferred.queue = -1;
    delete s_deferred.mutex;
    // A null mutex makes DeferredScriptCalls_Run return early until a new one is made.
    s_deferred.mutex = nullptr;
}
