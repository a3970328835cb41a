// Push events and local notifications. The delegate's notification
// callbacks queue push events (any thread, under the push mutex
// "PushQMutex"); the queue is newest first, and once a step
// DispatchPushEvents hands each to the scripts, newest first, as the
// asynchronous Push event (subtype 71) with a map in async_load:
// {"type": "register" | "remote" | "local", "status": 1 or 0, and "error"
// (status 0), "reg_id" (registration) or "data"}. Local notifications are
// scheduled, listed and cancelled through the notification centre
// (LocalNotifications.h). The dispatch and the built-ins are game thread only.
#pragma once

#include <cstdint>

enum PushEventType { PUSH_TYPE_REGISTER = 0, PUSH_TYPE_REMOTE = 1, PUSH_TYPE_LOCAL = 2 };

struct PushEvent {
    PushEvent* next;
    int32_t status;  // 1 success, 0 error
    int32_t type;    // PushEventType
    char* text;      // memory-manager copy, null when none
};

// 1 when the app settings enable push notifications, else 0.
int Push_IsEnabled();
void Push_SetEnabled(bool enabled);
// The scan of push_get_first/next_local_notification: -1 until the first.
int Push_GetScanIndex();
void Push_SetScanIndex(int index);

// Sets the queue up (its mutex, empty) when that has not happened yet.
void Push_SetUpQueue();
void QueuePushEvent(int status, int type, const char* text);
// The delegate's entry: forwards to QueuePushEvent.
void Push_QueueEvent(int status, int type, const char* text);
// Once a step in the asynchronous phase, after the store events.
void DispatchPushEvents();

// Schedules a local notification seconds from now; the title is not used.
void PostLocalNotification(const char* title, const char* message, const char* data, double seconds);
// 1 when index names a scheduled notification (map >= 0 then receives its
// "message" and "data"), else 0.
int Push_GetScheduled(int index, int map);
// The index, or -1 when Push_GetScheduled answers 0.
int Push_FindScheduled(int index, int map);
// 1 when the notification at index was cancelled, else 0.
int Push_CancelScheduled(int index);

// Frees queued events and forgets the flag and the scan (tests, the
// runner's reset); the mutex stays.
void Push_Reset();
