// Script calls that platform code asks for, run on the game thread in the
// step's asynchronous phase. The calls wait in one ds_queue (a handle, -1
// until the first call is queued) under one mutex: a call is the script
// index, the argument count and that many values. The drain holds the mutex
// for the whole drain, script calls included, so code that queues calls from
// another thread waits for it. Nothing on this platform queues calls yet.
#pragma once

struct RValue;

// Makes the queue's mutex (once, at the family's registration).
void DeferredScriptCalls_Init();
// Queues a call of the script with copies of the arguments; the queue is
// made on first use.
void DeferredScriptCalls_Add(int script, int argc, const RValue* args);
// Runs the queued calls in their order, each with the global object as self
// and other; a first value that is not a script index (a real of at least 0)
// is dropped by itself.
void DeferredScriptCalls_Run();
// The queue's handle, -1 without one.
int DeferredScriptCalls_Queue();
// Destroys the queue and the mutex (tests, game end).
void DeferredScriptCalls_Reset();
