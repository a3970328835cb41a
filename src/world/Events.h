// Events: the handler record (CEvent) that object definitions and timelines
// hold, the handler lookup through the parent chains, the perform operations
// with their nesting limit and the filter of a pending room change, the
// current-event globals that error reports and the event built-ins read, and
// readable event and key names. A handler's code object belongs to the global
// code list, never to the event. Game thread only; the name functions write
// into static buffers that the next call overwrites.
#pragma once

#include <cstdint>

struct CCode;
struct CInstance;
struct ChunkReader;

enum EventType {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_TYPE_COUNT = 12,
};

// The current-event type while a timeline moment runs.
const int EVENT_TIMELINE_MOMENT = 100000;
// Performs that may run one inside another.
const int EVENT_DEPTH_LIMIT = 32;

// One handler of an object definition or one moment of a timeline. A set
// name (the empty text) marks an event that has code. The code belongs to
// the global code list, except one made for a negative code index (no list
// takes it), which the event deletes.
struct CEvent {
    CCode* code;
    const char* name;
    bool ownsCode;  // made for a negative code index

    CEvent();
    virtual ~CEvent();
    // Reads the action list at an image offset (u32 action count, then the
    // offsets of the action records); the first action's code index (word 8
    // of its record) becomes the code when the file has byte code. False on
    // damage, reported through the reader.
    bool LoadFromChunk(const ChunkReader& reader, uint32_t actionList);
    int Compile();
    void Clear();
    // Runs the code with self and other, the relative flag off meanwhile.
    void Execute(CInstance* self, CInstance* other);
};

extern int32_t Current_Event_Type;     // EVENT_TIMELINE_MOMENT while a moment runs
extern int32_t Current_Event_Subtype;  // the moment's time for a timeline
extern int32_t Current_Event_Object;   // the handler's owner, or the timeline index
extern int32_t Current_Event_Action;   // always 0
extern int32_t Event_Depth;
extern uint8_t Argument_Relative;
// The current-event globals back to their start-up values (no event running).
void Events_Reset();

// The handler for (type, subtype) of object index or its ancestors; for
// collisions then for each ancestor of the other object in turn. owner gets
// the index of the object whose table holds it.
CEvent* Event_FindHandler(int objectIndex, int type, int subtype, int* owner);

void PerformEvent(CInstance* self, CInstance* other, int objectIndex, int type, int subtype);
// PerformEvent without the filter of a pending room change.
void PerformAsyncEvent(CInstance* self, CInstance* other, int objectIndex, int type, int subtype);
void PerformInstanceEvent(CInstance* self, CInstance* other, int type, int subtype);
void PerformEventAllInstances(int type, int subtype);
void PerformTimelineMoment(CInstance* self, CInstance* other, int timeline, int moment);

const char* Key_GetName(int key);
const char* Event_GetName(int type, int subtype);
