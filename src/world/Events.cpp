// Events: handler records, the lookup, the perform operations and the names.
#include "world/Events.h"

#include <cstdio>

#include "core/Error.h"
#include "core/RValue.h"
#include "data/ChunkReader.h"
#include "data/GameImage.h"
#include "room/Room.h"
#include "vm/CCode.h"
#include "vm/Script.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Run.h"
#include "world/TimeLine.h"

// Finds the handler for an event and runs it, keeping globals that say which event is current.
// PerformEvent first applies the filter for a pending room change and PerformAsyncEvent skips it;
// both end in Perform, which looks up the handler, limits nesting and runs the code through
// CEvent::Execute. Timeline moments take their own path to Execute or to a script. Both paths save
// the current-event globals, set them and put them back, so nested events leave the outer one's
// values intact. The rest turns event and key numbers into text.
int32_t Current_Event_Type;
int32_t Current_Event_Subtype;
int32_t Current_Event_Object;
int32_t Current_Event_Action;
// Number of Perform calls now open. Timeline moments do not count, but the events they perform do.
int32_t Event_Depth;
uint8_t Argument_Relative;

// Call it only while no event runs: a Perform still open would afterwards write back its saved
// values and take Event_Depth to -1. Type 0 is also EVENT_CREATE, so the type alone does not tell
// whether an event is running.
void Events_Reset()
{
    Current_Event_Type = Current_Event_Subtype = Current_Event_Object = Current_Event_Action = 0;
    Event_Depth = 0;
    Argument_Relative = 0;
}

CEvent::CEvent() : code(nullptr), name(nullptr), ownsCode(false) {}

// A code object made for a negative index is on no list: the event owns it.
CEvent::~CEvent()
{
    if (ownsCode) delete code;
}

// Each offset is checked with Record before it is read, so a damaged chunk fails here instead of
// being read past its end. Only the first action of the list is used.
bool CEvent::LoadFromChunk(const ChunkReader& reader, uint32_t actionList)
{
    const uint8_t* base = reader.chunk->base;
    if (!reader.Record(actionList, 4, "action list")) return false;
    // An empty list is valid: the event stays as it was, without code if newly constructed.
    if (Form_ReadU32(base + actionList) == 0) return true;
    // The sum is made in 64 bits so that an offset near the top of the 32-bit range cannot wrap to
    // a small one and pass the check.
    if (!reader.Record((uint64_t)actionList + 4, 4, "action offset")) return false;
    uint32_t action = Form_ReadU32(base + actionList + 4);
    // 36 bytes are nine words, just enough to reach word 8, the code index at byte 32.
    if (!reader.Record(action, 36, "action")) return false;
    if (GameData_HasCodeChunk) {
        // A second load would otherwise lose the code object this event owns. Code that belongs to
        // the global list is left alone.
        if (ownsCode) delete code;
        int32_t index = Form_ReadI32(base + action + 32);
        name = "";
        code = CCode::Construct(index, 0);
        ownsCode = index < 0;
    }
    return true;
}

int CEvent::Compile() { return 1; }

void CEvent::Clear() {}

// An event performed from inside this one passes through here too, so it also starts with the flag
// off and gives back the value it found. The code's return value is dropped; the release frees
// what it may hold.
void CEvent::Execute(CInstance* self, CInstance* other)
{
    uint8_t relative = Argument_Relative;
    Argument_Relative = 0;
    RValue result = {};
    Code_ExecuteEvent(self, other, code, &result, 1);
    RValue_Release(&result);
    Argument_Relative = relative;
}

CEvent* Event_FindHandler(int objectIndex, int type, int subtype, int* owner)
{
    *owner = objectIndex;
    return Object_FindEvent(Object_Get(objectIndex), type, subtype, owner);
}

// With a room change pending (New_Room other than -1), an event needs both a persistent instance
// or room and one of the four listed types. A persistent instance still gets its alarm event, but
// not its step event. With a null self only the room's persistence counts.
static bool PassesRoomChangeFilter(CInstance* self, int type)
{
    if (New_Room == -1) return true;
    bool persistent = (self && self->persistent) || (Current_Room && Current_Room->persistent);
    return persistent && (type == EVENT_CREATE || type == EVENT_DESTROY || type == EVENT_ALARM || type == EVENT_OTHER);
}

static void Perform(CInstance* self, CInstance* other, int objectIndex, int type, int subtype)
{
    int owner;
    CEvent* handler = Event_FindHandler(objectIndex, type, subtype, &owner);
    // Having no handler is normal and leaves the depth and the current-event globals untouched.
    if (handler == nullptr) return;
    // The test uses the depth before the increment: 0 to 31 run, so 32 performs can be nested and
    // the 33rd is reported instead. The increment happens on both branches, which is why the
    // decrement stands after them.
    if (Event_Depth++ < EVENT_DEPTH_LIMIT) {
        int32_t savedObject = Current_Event_Object, savedType = Current_Event_Type,
                savedSubtype = Current_Event_Subtype;
        // The owner may be an ancestor of objectIndex. Storing it, not the instance's own object,
        // tells readers of the globals whose handler is running.
        Current_Event_Object = owner;
        Current_Event_Type = type;
        Current_Event_Subtype = subtype;
        // The definition outlives the handler even if the handler deletes it.
        CObject* definition = Object_Get(owner);
        Object_Hold(definition);
        handler->Execute(self, other);
        Object_Release(definition);
        Current_Event_Object = savedObject;
        Current_Event_Type = savedType;
        Current_Event_Subtype = savedSubtype;
    } else {
        Error_Report("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting",
                     1);
    }
    Event_Depth--;
}

void PerformEvent(CInstance* self, CInstance* other, int objectIndex, int type, int subtype)
{
    if (!PassesRoomChangeFilter(self, type)) return;
    Perform(self, other, objectIndex, type, subtype);
}

// Skips only the room change filter; the nesting limit and the saved globals still apply.
void PerformAsyncEvent(CInstance* self, CInstance* other, int objectIndex, int type, int subtype)
{
    Perform(self, other, objectIndex, type, subtype);
}

void PerformInstanceEvent(CInstance* self, CInstance* other, int type, int subtype)
{
    if (self) PerformEvent(self, other, self->objectIndex, type, subtype);
}

// Does nothing while a room change is pending. If an event starts one midway, the walk goes on,
// but PerformEvent then filters the remaining instances one by one.
void PerformEventAllInstances(int type, int subtype)
{
    if (New_Room != -1 || Current_Room == nullptr) return;
    CInstance* next;
    for (CInstance* instance = Current_Room->activeHead; instance; instance = next) {
        // Read before the event runs, so the loop does not touch an instance after its own event.
        next = instance->next;
        if (!instance->marked && !instance->deactivated) {
            PerformEvent(instance, instance, instance->objectIndex, type, subtype);
        }
    }
}

// A pending room change stops moments even for persistent instances, unlike PerformEvent. An
// unknown moment or an empty entry is skipped silently.
void PerformTimelineMoment(CInstance* self, CInstance* other, int timeline, int moment)
{
    if (New_Room != -1) return;
    uintptr_t entry;
    int time;
    if (!TimeLine_GetMoment(timeline, moment, &entry, &time) || entry == 0) return;
    int32_t savedObject = Current_Event_Object, savedType = Current_Event_Type, savedSubtype = Current_Event_Subtype;
    // This global now holds a timeline index, not an object index; readers must check the type for
    // EVENT_TIMELINE_MOMENT before using it.
    Current_Event_Object = timeline;
    Current_Event_Type = EVENT_TIMELINE_MOMENT;
    Current_Event_Subtype = time;
    // The lowest bit tells the two kinds of entry apart. An odd entry is a script index times two
    // plus one: 11 gives script 5, and script 0 is stored as 1, distinct from the empty entry 0.
    // An even entry is the address of a CEvent, whose alignment keeps that bit clear.
    if (entry & 1) {
        RValue result = {};
        Script_Perform((int)(entry / 2), self, other, 0, &result, nullptr);
        RValue_Release(&result);
    } else {
        ((CEvent*)entry)->Execute(self, other);
    }
    Current_Event_Object = savedObject;
    Current_Event_Type = savedType;
    Current_Event_Subtype = savedSubtype;
}

// Names.

struct KeyName {
    int code;
    const char* name;
};

// Keys whose names follow no pattern; Key_GetName builds the others from their code. Code 108 is
// in neither group and gives "<unknown>".
static const KeyName KEY_NAMES[] = {
    {0, "<no key>"},   {1, "<any key>"}, {8, "<Backspace>"}, {9, "<Tab>"},         {13, "<Enter>"},
    {16, "<Shift>"},   {17, "<Ctrl>"},   {18, "<Alt>"},      {27, "<Escape>"},     {32, "<Space>"},
    {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"},   {36, "<Home>"},       {37, "<Left>"},
    {38, "<Up>"},      {39, "<Right>"},  {40, "<Down>"},     {45, "<Insert>"},     {46, "<Delete>"},
    {106, "Keypad *"}, {107, "Keypad +"}, {109, "Keypad -"}, {110, "Keypad ."},    {111, "Keypad /"},
};

const char* Key_GetName(int key)
{
    static char name[64];
    for (const KeyName& entry : KEY_NAMES) {
        if (entry.code == key) return entry.name;
    }
    // Digit and capital letter codes equal their characters, so 65 gives "A-key". Further down, 96
    // gives "Keypad-0" and 123 gives "F12".
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
        snprintf(name, sizeof name, "%c-key", (char)key);
    } else if (key >= 96 && key <= 105) {
        snprintf(name, sizeof name, "Keypad-%d", key - 96);
    } else if (key >= 112 && key <= 123) {
        snprintf(name, sizeof name, "F%d", key - 111);
    } else {
        return "<unknown>";
    }
    return name;
}

// Mouse names 0..61, other names 0..58, asynchronous names 60..75; null is a gap.
static const char* const MOUSE_NAMES[62] = {
    "Left Button", "Right Button", "Middle Button", "No Button", "Left Pressed", "Right Pressed",
    "Middle Pressed", "Left Released", "Right Released", "Middle Released", "Mouse Enter", "Mouse Leave",
    nullptr, nullptr, nullptr, nullptr,
    "Joystick 1 Left", "Joystick 1 Right", "Joystick 1 Up", "Joystick 1 Down", nullptr,
    "Joystick 1 Button 1", "Joystick 1 Button 2", "Joystick 1 Button 3", "Joystick 1 Button 4",
    "Joystick 1 Button 5", "Joystick 1 Button 6", "Joystick 1 Button 7", "Joystick 1 Button 8", nullptr, nullptr,
    "Joystick 2 Left", "Joystick 2 Right", "Joystick 2 Up", "Joystick 2 Down", nullptr,
    "Joystick 2 Button 1", "Joystick 2 Button 2", "Joystick 2 Button 3", "Joystick 2 Button 4",
    "Joystick 2 Button 5", "Joystick 2 Button 6", "Joystick 2 Button 7", "Joystick 2 Button 8",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "Glob Left Button", "Glob Right Button", "Glob Middle Button", "Glob Left Pressed", "Glob Right Pressed",
    "Glob Middle Pressed", "Glob Left Released", "Glob Right Released", "Glob Middle Released", nullptr,
    "Mouse Wheel Up", "Mouse Wheel Down",
};

// The position is the subtype, so gaps must stay as null entries: "User Defined 0" sits at 10 and
// "Networking" at 68. Removing one would shift every later name.
static const char* const OTHER_NAMES[76] = {
    "Outside Room", "Intersect Boundary", "Game Start", "Game End", "Room Start", "Room End", "No More Lives",
    "Animation End", "End Of Path", "No More Health",
    "User Defined 0", "User Defined 1", "User Defined 2", "User Defined 3", "User Defined 4", "User Defined 5",
    "User Defined 6", "User Defined 7", "User Defined 8", "User Defined 9", "User Defined 10", "User Defined 11",
    "User Defined 12", "User Defined 13", "User Defined 14", "User Defined 15",
    nullptr, nullptr, nullptr, nullptr, "Close Button",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "Outside View 0", "Outside View 1", "Outside View 2", "Outside View 3", "Outside View 4", "Outside View 5",
    "Outside View 6", "Outside View 7", nullptr, nullptr,
    "Boundary View 0", "Boundary View 1", "Boundary View 2", "Boundary View 3", "Boundary View 4",
    "Boundary View 5", "Boundary View 6", "Boundary View 7", "Animation Update", nullptr,
    "Image Loaded", "Sound Loaded", "HTTP", "Dialog", nullptr, nullptr, "IAP", "Cloud", "Networking", "Steam",
    "Social", "Push", "Save-Load", "Audio Recording", "Audio Playback", "System Event",
};

// Negative subtypes, those past the count and gaps in the table all give "<unknown>", so the
// result is never null and can go straight to %s.
static const char* TableName(const char* const* table, int count, int subtype)
{
    const char* name = subtype >= 0 && subtype < count ? table[subtype] : nullptr;
    return name ? name : "<unknown>";
}

const char* Event_GetName(int type, int subtype)
{
    // Separate from the buffer in Key_GetName, so a key name can be formatted into this one
    // without overlap.
    static char name[512];
    switch (type) {
    case EVENT_CREATE: return "Create Event";
    case EVENT_DESTROY: return "Destroy Event";
    case EVENT_ALARM: snprintf(name, sizeof name, "Alarm Event for alarm %d", subtype); break;
    case EVENT_STEP: snprintf(name, sizeof name, " Step Event%d", subtype); break;
    case EVENT_COLLISION: snprintf(name, sizeof name, " Step Event%s", Object_GetName(subtype)); break;
    case EVENT_KEYBOARD: snprintf(name, sizeof name, "Keyboard Event for %s Key", Key_GetName(subtype)); break;
    case EVENT_MOUSE: snprintf(name, sizeof name, "Mouse Event for %s", TableName(MOUSE_NAMES, 62, subtype)); break;
    case EVENT_OTHER:
        // Both ranges share one table. The count of 59 ends the first at "Animation Update", so 59
        // and negative subtypes read "Other Event: <unknown>", while subtypes above 75 read "Async
        // Event: <unknown>".
        if (subtype < 60) snprintf(name, sizeof name, "Other Event: %s", TableName(OTHER_NAMES, 59, subtype));
        else snprintf(name, sizeof name, "Async Event: %s", TableName(OTHER_NAMES, 76, subtype));
        break;
    case EVENT_DRAW: return "Draw Event";
    case EVENT_KEYPRESS: snprintf(name, sizeof name, "Key Press Event for %s Key", Key_GetName(subtype)); break;
    case EVENT_KEYRELEASE: snprintf(name, sizeof name, "Key Release Event for %s Key", Key_GetName(subtype)); break;
    default: return "<Unknown Event>";
    }
    return name;
}
