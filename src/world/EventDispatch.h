// Event dispatchers: which instances of the current room receive each kind of
// event of the step. All but the timeline dispatcher walk the per-event
// object lists (EventObjectList) and each listed object's own instances.
//
// Eligibility: a dispatcher takes the stamp S := Event_StampCounter and
// increments the counter; an instance takes part when it is neither marked
// nor deactivated and its creation stamp is at most S, so instances created
// by the events of a dispatch wait for the next one. The next instance is
// fetched before an event runs, so an event may destroy its own instance.
// Game thread only.
#pragma once

#include <cstdint>

// The process-wide event stamp; a new instance takes its value.
extern int64_t Event_StampCounter;
// The stamp and the mouse position that the local mouse events test back to
// 0. The hooks stay installed.
void EventDispatch_Reset();

// What the dispatchers read from the layers above (the window, the views,
// the platform's queues); null hooks fall back to the defaults noted.
struct DispatchHookTable {
    // Pointer device 0 in room coordinates through the views (default: the
    // window position of the mouse).
    void (*mouseRoomPosition)(int32_t* x, int32_t* y);
    // Whether the window is visible (default: visible).
    bool (*windowVisible)();
    // The room rectangle of view v from its camera, layer model only
    // (default: all 0, a view without a camera).
    void (*viewCameraRect)(int view, int32_t rect[4]);
    // Store results, push notifications and deferred script calls, drained
    // at the start of the asynchronous phase.
    void (*processPlatformQueues)();
};
extern DispatchHookTable DispatchHooks;

void HandleStep(int subtype);
void HandleAlarm();
void HandleKeyboard();
void HandleKeyboardKey(int key);
void HandleKeyPress(int key);
void HandleKeyRelease(int key);
void HandleMouse();
void HandleMouseLocal(int subtype);
void HandleMouseGlobal(int subtype);
void HandleMouseEnterLeave();
void HandleOther();
// Asynchronous subtypes 60..75 except 65, 66 and 68; others are ignored.
// Performed also while a room change is pending.
void HandleAsyncEvents(int subtype);
// The asynchronous event of the subtype (as HandleAsyncEvents) with map in
// async_load. Then the map is destroyed, unless the event destroyed it (a map
// the game made in its slot meanwhile is the game's), and async_load is -1.
void HandleAsyncMapEvent(int subtype, int map);
// The store event (asynchronous subtype 66) with map in iap_data, which keeps
// its index afterwards; selected as HandleAsyncEvents selects, the map
// destroyed after it as above.
void HandleIapEvent(int map);
void HandleHttpEvents();
// One network event (asynchronous subtype 68) with map in async_load: data
// events like the other asynchronous events, connection events only while no
// room change is pending.
void HandleNetworkEvent(int map, bool dataEvent);
void HandleTimelines();
