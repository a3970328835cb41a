// Event dispatchers: see the header.
#include "world/EventDispatch.h"

#include <cmath>

#include "core/DS_Native.h"
#include "data/GameHeader.h"
#include "data/Sprite.h"
#include "io/HttpClient.h"
#include "io/LoadSaveFOpen.h"
#include "room/Room.h"
#include "vm/Profiler.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Events.h"
#include "world/InputState.h"
#include "world/Run_Globals.h"
#include "world/TimeLine.h"

// Source of the pass stamps. A dispatch pass takes the current value and moves the counter on, and
// instances whose creationStamp is above the pass's stamp are skipped. An instance stamped from
// the counter while a pass runs therefore waits for a later pass.
int64_t Event_StampCounter;
// Hooks may be null, and the code tests each before calling it. Without them the window counts as
// visible, the mouse position comes from IO_MouseX and IO_MouseY, the camera rectangle is all
// zeros and no platform queues are processed.
DispatchHookTable DispatchHooks;

namespace {

const int VIEW_COUNT = 8;
const int ASYNC_FIRST = 60, ASYNC_LAST = 75;
// Bits 5, 6 and 8 are clear, so HandleAsyncEvents ignores subtypes 65, 66 and 68. HandleIapEvent
// and HandleNetworkEvent dispatch 66 and 68 themselves, without consulting this mask.
const uint32_t ASYNC_DISPATCHED = 0xFE9F;  // bit n: subtype 60 + n
const int ASYNC_NETWORKING = 68;
const int ASYNC_IAP = 66;

}  // namespace

static int64_t TakeStamp() { return Event_StampCounter++; }

static bool Eligible(const CInstance* instance, int64_t stamp)
{
    return !instance->marked && !instance->deactivated && instance->creationStamp <= stamp;
}

// Calls visit(instance) for each instance on the own lists of the objects
// listed for (type, subtype) that passes accept. The object is held while its
// list is walked, so an event that deletes it leaves the walk intact.
template <typename Accept, typename Visit>
static void ForEachListed(int type, int subtype, Accept accept, Visit visit)
{
    // Callers may pass subtypes outside the table, such as a large key code; those have no list
    // and do nothing.
    if (subtype < 0 || subtype >= EVENT_LIST_SUBTYPES) return;
    const EventObjectListEntry& entry = EventObjectList[type][subtype];
    for (int i = 0; i < entry.count; i++) {
        CObject* object = Object_Get(entry.objects[i]);
        if (object == nullptr) continue;
        Object_Hold(object);
        SLinkedListNode* next;
        for (SLinkedListNode* node = object->ownInstances.head; node != nullptr; node = next) {
            // Read before the visit, because the event may take this instance off the list. accept
            // runs at each instance's turn, so it sees what earlier events of the same pass did,
            // such as marking the instance.
            next = node->next;
            CInstance* instance = (CInstance*)node->data;
            if (accept(instance)) visit(instance);
        }
        Object_Release(object);
    }
}

static void DispatchObjectList(int type, int subtype)
{
    int64_t stamp = TakeStamp();
    ForEachListed(
        type, subtype, [stamp](CInstance* instance) { return Eligible(instance, stamp); },
        [type, subtype](CInstance* instance) { PerformInstanceEvent(instance, instance, type, subtype); });
}

void HandleStep(int subtype)
{
    ProfilerRoutineScope scope(PROFILE_HandleStep);
    DispatchObjectList(EVENT_STEP, subtype);
}

void HandleAlarm()
{
    ProfilerRoutineScope scope(PROFILE_HandleAlarm);
    // One stamp serves all twelve alarms, so an instance stamped later, during an alarm event,
    // does not count down until the next call.
    int64_t stamp = TakeStamp();
    for (int alarm = 0; alarm < 12; alarm++) {
        ForEachListed(
            EVENT_ALARM, alarm, [stamp](CInstance* instance) { return Eligible(instance, stamp); },
            [alarm](CInstance* instance) {
                // A negative alarm is idle. An alarm set to 3 fires on the third call, which
                // brings it to 0; the next call takes it to -1, where it rests. An alarm set to 0
                // goes straight to -1 without an event. Alarms count down just on instances whose
                // object is listed for them.
                if (instance->alarm[alarm] < 0) return;
                if (--instance->alarm[alarm] == 0) PerformInstanceEvent(instance, instance, EVENT_ALARM, alarm);
            });
    }
}

void HandleKeyboardKey(int key) { DispatchObjectList(EVENT_KEYBOARD, key); }
void HandleKeyPress(int key) { DispatchObjectList(EVENT_KEYPRESS, key); }
void HandleKeyRelease(int key) { DispatchObjectList(EVENT_KEYRELEASE, key); }

// Per key the order is held, pressed, released. Afterwards each of the three event types also
// fires once with subtype 1 if some key qualified, or 0 if none did. Key codes start at 8, which
// keeps them clear of these two subtypes.
void HandleKeyboard()
{
    bool anyDown = false, anyPressed = false, anyReleased = false;
    for (int key = 8; key < IO_KEY_COUNT; key++) {
        bool pressed = IO_KeyCheckPressed(key);
        // A press counts as held, so a key that went down and up again before this call still gets
        // its held event.
        if (IO_KeyCheck(key) || pressed) {
            HandleKeyboardKey(key);
            anyDown = true;
        }
        if (pressed) {
            HandleKeyPress(key);
            anyPressed = true;
        }
        if (IO_KeyCheckReleased(key)) {
            HandleKeyRelease(key);
            anyReleased = true;
        }
    }
    HandleKeyboardKey(anyDown ? 1 : 0);
    HandleKeyPress(anyPressed ? 1 : 0);
    HandleKeyRelease(anyReleased ? 1 : 0);
}

// ---- Mouse ----

static int32_t g_mouseX, g_mouseY;

void EventDispatch_Reset()
{
    // Instances that keep a creationStamp from before the reset are skipped until the counter
    // reaches their stamp again.
    Event_StampCounter = 0;
    g_mouseX = g_mouseY = 0;
}

void HandleMouseGlobal(int subtype) { DispatchObjectList(EVENT_MOUSE, subtype); }

void HandleMouseLocal(int subtype)
{
    int64_t stamp = TakeStamp();
    // Uses the position HandleMouse stored last, copied once for the whole pass. The hit test
    // itself runs at each instance's turn, so an instance moved by an earlier event is tested
    // where it is then.
    float x = (float)g_mouseX, y = (float)g_mouseY;
    ForEachListed(
        EVENT_MOUSE, subtype,
        [stamp, x, y](CInstance* instance) {
            return Eligible(instance, stamp) && instance->Collision_Point(x, y, true);
        },
        [subtype](CInstance* instance) { PerformInstanceEvent(instance, instance, EVENT_MOUSE, subtype); });
}

// Works in two phases: first the hit state of the listed instances is refreshed, then the enter
// events and the leave events run from the stored state. No event can thus disturb the tests of
// this call.
void HandleMouseEnterLeave()
{
    const int ENTER = 10, LEAVE = 11;
    int64_t stamp = TakeStamp();
    float x = (float)g_mouseX, y = (float)g_mouseY;
    auto untested = [stamp](CInstance* instance) {
        // Strictly below, unlike Eligible: test raises creationStamp to this stamp, which makes
        // the instance fail here when the second list reaches it. The event passes take higher
        // stamps, so it is still eligible there.
        return !instance->marked && !instance->deactivated && instance->creationStamp < stamp;
    };
    // The stamp moves up to S so an object on both lists is tested once.
    auto test = [stamp, x, y](CInstance* instance) {
        instance->creationStamp = stamp;
        int32_t now = instance->Collision_Point(x, y, true) ? 1 : 2;
        // The low two bits hold the state now (1 over, 2 not over), the next two the bits that
        // changed. From 2 to 1 gives 1 | (3 << 2) = 13, which contains 5, the enter mask; from 1
        // to 2 gives 14, which contains 10, the leave mask. Without a change the upper bits are 0
        // and neither mask matches.
        instance->mouseOverState = now | (((instance->mouseOverState & 3) ^ now) << 2);
    };
    ForEachListed(EVENT_MOUSE, ENTER, untested, test);
    ForEachListed(EVENT_MOUSE, LEAVE, untested, test);
    const struct {
        int subtype;
        int32_t bits;
    } changes[] = {{ENTER, 5}, {LEAVE, 10}};
    for (const auto& change : changes) {
        int64_t next = TakeStamp();
        ForEachListed(
            EVENT_MOUSE, change.subtype,
            [next, change](CInstance* instance) {
                return Eligible(instance, next) && (instance->mouseOverState & change.bits) == change.bits;
            },
            [change](CInstance* instance) { PerformInstanceEvent(instance, instance, EVENT_MOUSE, change.subtype); });
    }
}

void HandleMouse()
{
    if (DispatchHooks.windowVisible != nullptr && !DispatchHooks.windowVisible()) return;
    ProfilerRoutineScope scope(PROFILE_HandleMouse);
    if (DispatchHooks.mouseRoomPosition != nullptr) {
        // Stored before the passes below, since the local and the enter and leave handlers read
        // these globals.
        DispatchHooks.mouseRoomPosition(&g_mouseX, &g_mouseY);
    } else {
        g_mouseX = IO_MouseX;
        g_mouseY = IO_MouseY;
    }
    // Buttons 1..3: left, right, middle.
    bool held[3];
    // A button pressed and released before this call still counts as held. All three states are
    // gathered before the first event runs.
    for (int b = 0; b < 3; b++) held[b] = IO_ButtonCheck(b + 1, 0) || IO_ButtonCheckPressed(b + 1, 0);
    for (int b = 0; b < 3; b++) {
        if (held[b]) {
            HandleMouseLocal(b);
            HandleMouseGlobal(50 + b);
        } else if (b == 2 && !held[0] && !held[1]) {
            // Fires when no button is held. It sits in the last round of the loop, after the held
            // events of the other buttons would have run.
            HandleMouseLocal(3);
        }
    }
    for (int b = 0; b < 3; b++) {
        if (!IO_ButtonCheckPressed(b + 1, 0)) continue;
        HandleMouseLocal(4 + b);
        // Fires once per pressed button, so two buttons pressed together give this event twice.
        // Subtype 13 below does the same for releases.
        HandleMouseGlobal(12);
        HandleMouseGlobal(53 + b);
    }
    for (int b = 0; b < 3; b++) {
        if (!IO_ButtonCheckReleased(b + 1, 0)) continue;
        HandleMouseLocal(7 + b);
        HandleMouseGlobal(13);
        HandleMouseGlobal(56 + b);
    }
    HandleMouseEnterLeave();
    if (IO_WheelUp(0)) HandleMouseGlobal(60);
    if (IO_WheelDown(0)) HandleMouseGlobal(61);
}

// ---- Other events ----

namespace {

// An instance's extent for the room and view tests: its box when it has a
// sprite or a mask, else its position as a point.
struct Extent {
    // False for an instance without sprite and mask, whose four sides then all lie at its
    // position.
    bool box;
    float left, top, right, bottom;
};

// Left, top, right, bottom.
struct Rect {
    float left, top, right, bottom;
};

}  // namespace

static Extent ExtentOf(CInstance* instance)
{
    if (!Sprite_Exists(instance->spriteIndex) && !Sprite_Exists(instance->maskIndex)) {
        return {false, instance->x, instance->y, instance->x, instance->y};
    }
    // The box is worked out on demand, so a stale one has to be refreshed before its sides are
    // read.
    if (instance->boxDirty) instance->Compute_BoundingBox(true);
    return {true, (float)instance->bboxLeft, (float)instance->bboxTop, (float)instance->bboxRight,
            (float)instance->bboxBottom};
}

// Entirely outside the rectangle (a point: outside it).
static bool Outside(const Extent& e, const Rect& r)
{
    // Comparisons are strict, so touching an edge is not outside: in a room 640 wide, a left side
    // of 640 is still in and 641 is out.
    return e.right < r.left || e.left > r.right || e.bottom < r.top || e.top > r.bottom;
}

// Not entirely inside the rectangle (a point: outside it).
static bool Crossing(const Extent& e, const Rect& r)
{
    if (!e.box) return Outside(e, r);
    // A box wholly outside is not inside either, so it counts as crossing too.
    return !(e.left >= r.left && e.right <= r.right && e.top >= r.top && e.bottom <= r.bottom);
}

// Performs (other, subtype) on the eligible listed instances for which
// fires(instance, extent) holds.
template <typename Fires>
static void DispatchOther(int subtype, Fires fires)
{
    int64_t stamp = TakeStamp();
    ForEachListed(
        EVENT_OTHER, subtype, [stamp](CInstance* instance) { return Eligible(instance, stamp); },
        [subtype, fires](CInstance* instance) {
            // The extent is taken at the instance's turn, so moves made by earlier events of the
            // pass count.
            if (fires(instance, ExtentOf(instance))) PerformInstanceEvent(instance, instance, EVENT_OTHER, subtype);
        });
}

static Rect ViewRect(int view, const CRoomView* record)
{
    // Under the layer model the rectangle comes from the camera hook and the room's view record is
    // not read. Otherwise the right and bottom edges are rounded as sums, not as a rounded origin
    // plus a size.
    if (GameData_LayerModel()) {
        int32_t rect[4] = {0, 0, 0, 0};
        if (DispatchHooks.viewCameraRect != nullptr) DispatchHooks.viewCameraRect(view, rect);
        return {(float)rect[0], (float)rect[1], (float)rect[2], (float)rect[3]};
    }
    return {(float)lrintf(record->xview), (float)lrintf(record->yview), (float)lrintf(record->xview + record->wview),
            (float)lrintf(record->yview + record->hview)};
}

// Order of the passes: outside the room, crossing its edge, then outside each visible view, and
// last crossing each visible view. The view passes need the room's views enabled.
void HandleOther()
{
    CRoom* room = Current_Room;
    if (room == nullptr) return;
    ProfilerRoutineScope scope(PROFILE_HandleOther);
    Rect whole = {0, 0, (float)room->width, (float)room->height};
    DispatchOther(0, [whole](CInstance* instance, const Extent& extent) {
        bool outside = Outside(extent, whole);
        bool fires = outside && !instance->outsideRoom;
        // Stored on every test, so the outside event fires once on leaving and is armed again when
        // the instance comes back in. The other tests here keep no such state and fire on each
        // call while they hold.
        instance->outsideRoom = outside;
        return fires;
    });
    DispatchOther(1, [whole](CInstance*, const Extent& extent) { return Crossing(extent, whole); });
    if (!room->viewsEnabled) return;
    for (int pass = 0; pass < 2; pass++) {
        for (int v = 0; v < VIEW_COUNT; v++) {
            const CRoomView* record = room->views[v];
            if (record == nullptr || !record->visible) continue;
            Rect rect = ViewRect(v, record);
            if (pass == 0) {
                DispatchOther(40 + v, [rect](CInstance*, const Extent& extent) { return Outside(extent, rect); });
            } else {
                DispatchOther(50 + v, [rect](CInstance*, const Extent& extent) { return Crossing(extent, rect); });
            }
        }
    }
}

// ---- Asynchronous events ----

// The asynchronous event of one subtype on every eligible instance.
static void PerformAsync(int subtype)
{
    int64_t stamp = TakeStamp();
    ForEachListed(
        EVENT_OTHER, subtype, [stamp](CInstance* instance) { return Eligible(instance, stamp); },
        [subtype](CInstance* instance) {
            PerformAsyncEvent(instance, instance, instance->objectIndex, EVENT_OTHER, subtype);
        });
}

void HandleAsyncEvents(int subtype)
{
    if (subtype < ASYNC_FIRST || subtype > ASYNC_LAST || (ASYNC_DISPATCHED >> (subtype - ASYNC_FIRST) & 1) == 0) return;
    PerformAsync(subtype);
}

void HandleAsyncMapEvent(int subtype, int map)
{
    // The reference is taken before the events run, and the map is destroyed through it
    // afterwards, even when the subtype dispatches nothing. Callers give the map up here, and
    // AsyncLoad ends at -1.
    DSMapRef made = DS_MapRef(map);
    AsyncLoad = map;
    HandleAsyncEvents(subtype);
    DS_MapDestroyRef(made);
    AsyncLoad = -1;
}

void HandleIapEvent(int map)
{
    DSMapRef made = DS_MapRef(map);
    IAP_DataMap = map;
    // Calls PerformAsync directly, because HandleAsyncEvents would drop this subtype. The map id
    // goes through IAP_DataMap, and AsyncLoad is left untouched.
    PerformAsync(ASYNC_IAP);
    DS_MapDestroyRef(made);
}

// Unlike the other map events, this one does not destroy the map; that stays with the caller.
// dataEvent selects the asynchronous way of performing the event over the plain one.
void HandleNetworkEvent(int map, bool dataEvent)
{
    // A network event can run inside another's script (a blocking connect
    // serves the local servers): the outer one gets its async_load back.
    int32_t saved = AsyncLoad;
    AsyncLoad = map;
    int64_t stamp = TakeStamp();
    ForEachListed(
        EVENT_OTHER, ASYNC_NETWORKING, [stamp](CInstance* instance) { return Eligible(instance, stamp); },
        [dataEvent](CInstance* instance) {
            if (dataEvent)
                PerformAsyncEvent(instance, instance, instance->objectIndex, EVENT_OTHER, ASYNC_NETWORKING);
            else
                PerformInstanceEvent(instance, instance, EVENT_OTHER, ASYNC_NETWORKING);
        });
    AsyncLoad = saved;
}

// A finished request: its result event (a subtype of 59 or less fires
// none, its map still goes), then its clean-up, then the context.
static void FinishRequest(HTTP_REQ_CONTEXT* request)
{
    // Unlinked first, so that the list no longer holds the request while its callback and the
    // events run.
    AsyncRequest_Unlink(request);
    AsyncLoad = -1;
    if (request->process) {
        // The callback returns the subtype and writes the map's id into AsyncLoad. Without a
        // callback there is no event, but the clean-up still runs, and it has to come before the
        // delete.
        int subtype = request->process(request, request->userData, &AsyncLoad);
        HandleAsyncMapEvent(subtype, AsyncLoad);
    }
    AsyncLoad = -1;
    if (request->cleanup) request->cleanup(request);
    delete request;
}

// Progress of a request still running, as an HTTP event.
static void ReportProgress(HTTP_REQ_CONTEXT* request)
{
    const DSMapPair pairs[] = {
        {"id", (double)request->id, nullptr},
        {"status", 1, nullptr},
        {"url", 0, request->url},
        {"contentLength", (double)request->expectedSize, nullptr},
        {"sizeDownloaded", (double)request->received, nullptr},
    };
    // HandleAsyncMapEvent destroys the map after the events, so each report builds a new one.
    HandleAsyncMapEvent(62, DS_MapCreateFromPairs((int)(sizeof pairs / sizeof pairs[0]), pairs));
}

void HandleHttpEvents()
{
    if (DispatchHooks.processPlatformQueues != nullptr) DispatchHooks.processPlatformQueues();
    // The HTTP client's transfers advance here, once a step, without waiting.
    HttpClient_Poll();
    HTTP_REQ_CONTEXT* request = AsyncRequestList;
    while (request) {
        HTTP_REQ_CONTEXT* next = request->next;
        if (request->active) {
            // Polling comes first, since it can change the status tested next; a request that
            // completes here is finished in the same call.
            if (request->poll) request->poll(request);
            if (request->status == ASYNC_STATUS_COMPLETE) {
                FinishRequest(request);
                // The events of a finished request can change the list, so next may be out of date
                // and the walk starts again at the head. The finished request is already unlinked
                // and is not met twice.
                request = AsyncRequestList;
                continue;
            }
            if (request->status == ASYNC_STATUS_IN_PROGRESS && request->process) ReportProgress(request);
        }
        request = next;
    }
}

// ---- Timelines ----

static void StepTimeline(CInstance* instance, int timeline, int count)
{
    // Copies taken before the moments run: a moment that changes the speed or position does not
    // alter the range being performed.
    float p = instance->timelinePosition, q = instance->timelinePrevious, v = instance->timelineSpeed;
    if (v > 0) {
        int last = TimeLine_FindFirstMoment(timeline, (double)(p + v));
        // The index found for p + v is left out here and is where the next step begins if the
        // position moves on to p + v, so a moment on the boundary runs once.
        for (int m = TimeLine_FindFirstMoment(timeline, p); m < last; m++)
            PerformTimelineMoment(instance, instance, timeline, m);
    } else if (v == 0) {
        int last = TimeLine_FindFirstMoment(timeline, p);
        // At speed 0 the range runs from the previous position to the current one, so moments
        // passed by setting the position directly are still performed. With p equal to q it is
        // empty.
        for (int m = TimeLine_FindFirstMoment(timeline, q); m < last; m++)
            PerformTimelineMoment(instance, instance, timeline, m);
    } else {
        int low = TimeLine_FindFirstMoment(timeline, (double)(p + v));
        // Going backwards, the moments run in descending order.
        for (int m = TimeLine_FindLastMoment(timeline, p); m > low; m--)
            PerformTimelineMoment(instance, instance, timeline, m);
    }
    // Advances just when no moment changed the position, so a jump made by a moment is kept.
    if (instance->timelinePosition == p) instance->timelinePosition = p + v;
    instance->timelinePrevious = p;
    if (!instance->timelineLoop) return;
    uintptr_t entry;
    int lastTime;
    if (!TimeLine_GetMoment(timeline, count - 1, &entry, &lastTime)) return;
    // Wraps when past the last moment, not on it, and drops the remainder. With the last moment at
    // 60, position 60 stays and 62 becomes 0. Going backwards, a position below 0 becomes 60.
    if (v >= 0 && instance->timelinePosition > (float)lastTime) instance->timelinePosition = 0;
    else if (v < 0 && instance->timelinePosition < 0) instance->timelinePosition = (float)lastTime;
}

void HandleTimelines()
{
    CRoom* room = Current_Room;
    if (room == nullptr) return;
    int64_t stamp = TakeStamp();
    CInstance* next;
    for (CInstance* instance = room->activeHead; instance != nullptr; instance = next) {
        // Walks the room's active list rather than the object lists. next is read before the
        // moments run, as one of them may take this instance off the list.
        next = instance->next;
        if (!Eligible(instance, stamp) || !instance->timelineRunning) continue;
        int timeline = instance->timelineIndex;
        int count = TimeLine_GetMomentCount(timeline);
        // A timeline without moments does not advance, so the position stays as it was.
        if (count > 0) StepTimeline(instance, timeline, count);
    }
}
