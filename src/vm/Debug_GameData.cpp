// Records of the debugger's answers: see the header. Counts that are known
// only after their entries are written as 0 first and patched afterwards.
#include "vm/Debug_GameData.h"

#include <cmath>
#include <cstring>

#include "core/CDS_Grid.h"
#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/CDS_Priority.h"
#include "core/CDS_Queue.h"
#include "core/CDS_Stack.h"
#include "core/Console.h"
#include "core/DS_Core.h"
#include "core/Platform.h"
#include "data/GameImage.h"
#include "io/Buffer_Manager.h"
#include "room/Room.h"
#include "vm/BuiltinVariable.h"
#include "vm/CCode.h"
#include "vm/Code_Function.h"
#include "vm/Code_Variable.h"
#include "vm/Debug_NetworkInterface.h"
#include "vm/Debug_Wire.h"
#include "vm/JS_Functions.h"
#include "vm/JS_Property.h"
#include "vm/TNObjectBase.h"
#include "vm/VM_Exec.h"
#include "world/CInstance.h"
#include "world/CObject.h"

// Turns the game's live state into the binary records of the debugger's answers: code and name
// tables, instances, variables, the call stack, containers, arrays and buffer pages. Records have
// no field names, so the order of the writes is the format, and an absent part still sends a zero,
// a count or a marker to hold its place. Arrays and objects are sent as addresses; when the IDE
// sends one back, Debug_FindArray or Debug_FindObject looks for it among values the game can reach
// and follows it only after a match. Large containers, arrays and buffers are sent in limited
// portions chosen by a start position. The game data is read in place, and
// Debug_SetContainerElement is the one function here that changes it.
static const uint32_t kMissing = 0xFFFFFFFF;
// Most elements of a list, map, stack, queue or priority queue in one answer; longer ones are
// fetched in portions by start position.
static const int kMaxContainerElements = 50;
static const int kMaxArrayRows = 10;
// A grid is sent whole only up to this many cells, otherwise one column at a time.
static const int kGridCellLimit = 400;
static const int kBufferPage = 1024;
// Nested arrays deeper than this are not searched for a reference.
static const int kArraySearchDepth = 64;

// The address doubles as the reference the IDE sends back to ask for contents. It is stable only
// while the object lives, which is why it is searched for again at each request.
static uint64_t Identity(const void* pointer) { return (uint64_t)(uintptr_t)pointer; }

// ---- values ----

void Debug_WriteValue(IBuffer* buffer, const RValue* value)
{
    // The kind is sent with its upper bits, but the switch looks at the low 28 bits only, so flags
    // in the top four do not change which payload follows.
    Debug_WriteU32(buffer, value->kind);
    switch (value->kind & 0x0FFFFFFF) {
    case KIND_REAL:
    case KIND_BOOL:
        Debug_WriteF64(buffer, value->val);
        break;
    case KIND_STRING:
        Debug_WriteString(buffer, value->pRefString != nullptr ? value->pRefString->text : nullptr);
        break;
    case KIND_ARRAY:
    case KIND_PTR:
    case KIND_OBJECT:
        // Contents are not sent with the value. This keeps the record short and also ends the
        // matter for arrays that contain themselves; the IDE asks for the contents by reference.
        Debug_WriteU64(buffer, Identity(value->ptr));
        break;
    case KIND_INT64:
        Debug_WriteU64(buffer, (uint64_t)value->v64);
        break;
    case KIND_INT32:
        Debug_WriteS32(buffer, value->v32);
        break;
    // Other kinds have no payload, so the reader must not expect bytes after the kind word.
    default:
        break;
    }
}

// ---- game structure ----

static const uint32_t kTagVersion = 0x5645525F;    // VER_
static const uint32_t kTagCode = 0x434F4445;       // CODE
static const uint32_t kTagObjects = 0x4F424A5F;    // OBJ_
static const uint32_t kTagScripts = 0x53435254;    // SCRT
static const uint32_t kTagFunctions = 0x46554E43;  // FUNC
static const uint32_t kTagRoomCode = 0x43434F44;   // CCOD
static const uint32_t kTagTimelines = 0x544D4C4E;  // TMLN
static const int kStructureVersion = 4;

// Gives 0 for missing code or byte code, so callers can write the field without checking first.
static uint64_t CodeAddress(const CCode* code)
{
    return code != nullptr && code->byteCode != nullptr ? Identity(code->byteCode->code) : 0;
}

void Debug_WriteCode(IBuffer* buffer)
{
    // The count comes from Code_LiveCount while the entries come from the linked list, so the two
    // have to agree for the reader to stay in step.
    Debug_WriteU32(buffer, (uint32_t)Code_LiveCount);
    for (CCode* code = Code_ListHead; code != nullptr; code = code->next) {
        Debug_WriteU32(buffer, (uint32_t)code->codeIndex);
        Debug_WriteString(buffer, code->name);
        const VMBuffer* byteCode = code->byteCode;
        // An object without byte code is still listed, with length 0 and no bytes, because the
        // count above includes it.
        int length = byteCode != nullptr && byteCode->code != nullptr ? byteCode->length : 0;
        Debug_WriteU32(buffer, (uint32_t)length);
        Debug_WriteBytes(buffer, length > 0 ? byteCode->code : nullptr, length);
        // Zero bytes fill the code up to a multiple of 4, and the length sent before does not
        // include them: 10 bytes of code are followed by 2 of padding.
        for (int pad = length; pad % 4 != 0; pad++) Debug_WriteU8(buffer, 0);
    }
}

// Only the first 11 event tables of an object are sent, and all 11 appear even when empty, so the
// table's position tells the event type.
static const int kEventTypesSent = 11;

void Debug_WriteObjects(IBuffer* buffer)
{
    // Empty object slots are skipped, so the number of entries is known only at the end. Each
    // entry carries its own index for that reason.
    int at = Debug_WriteCountPlaceholder(buffer);
    uint32_t written = 0;
    int slots = Object_GetCount();
    for (int index = 0; index < slots; index++) {
        CObject* object = Object_Get(index);
        if (object == nullptr) continue;
        Debug_WriteU32(buffer, (uint32_t)object->index);
        Debug_WriteU32(buffer, (uint32_t)object->flags);
        Debug_WriteU32(buffer, (uint32_t)object->sprite);
        Debug_WriteU32(buffer, (uint32_t)object->mask);
        Debug_WriteU32(buffer, (uint32_t)object->depth);
        Debug_WriteU32(buffer, (uint32_t)object->parent);
        Debug_WriteString(buffer, object->name);
        for (int type = 0; type < kEventTypesSent; type++) {
            const CObjectEventTable& table = object->eventTables[type];
            // Handlers are counted before they are written because the count goes first. Both
            // loops have to skip the same null events.
            int handlers = 0;
            for (int sub = 0; sub < table.count; sub++)
                if (table.events != nullptr && table.events[sub] != nullptr) handlers++;
            Debug_WriteU32(buffer, (uint32_t)handlers);
            // The test of handlers also covers a null events array, which leaves the count at 0
            // and so keeps the loop from reading it.
            for (int sub = 0; sub < table.count && handlers > 0; sub++) {
                const CEvent* event = table.events[sub];
                if (event == nullptr) continue;
                Debug_WriteU32(buffer, (uint32_t)sub);
                // An event without code still takes a full entry: index kMissing, address 0 and a
                // null name.
                Debug_WriteU32(buffer, event->code != nullptr ? (uint32_t)event->code->codeIndex : kMissing);
                Debug_WriteU64(buffer, CodeAddress(event->code));
                Debug_WriteString(buffer, event->code != nullptr ? event->code->name : nullptr);
            }
        }
        written++;
    }
    Debug_PatchCount(buffer, at, written);
}

void Debug_WriteScripts(IBuffer* buffer)
{
    // The script table is not loaded by this build: no script entries.
    Debug_WriteU32(buffer, 0);
}

void Debug_WriteFunctions(IBuffer* buffer)
{
    Debug_WriteU32(buffer, (uint32_t)g_BuiltinFunctionCount);
    for (int i = 0; i < g_BuiltinFunctionCount; i++) Debug_WriteString(buffer, g_BuiltinFunctions[i].name);

    // Counting stops at the first nameless entry, so the names are sent without gaps and a name's
    // position equals its index in the table.
    int named = 0;
    while (named < g_BuiltinVariableCount && g_BuiltinVariables[named].name != nullptr) named++;
    Debug_WriteU32(buffer, (uint32_t)named);
    for (int i = 0; i < named; i++) Debug_WriteString(buffer, g_BuiltinVariables[i].name);

    int globals = VARI_GlobalCount > 0 ? VARI_GlobalCount : 0;
    Debug_WriteU32(buffer, (uint32_t)globals);
    for (int i = 0; i < globals; i++) {
        // Globals are sent under the bare slot number, as in Debug_WriteGlobals, although the name
        // lookup wants the slot plus CODE_ID_SCRIPT_BASE.
        Debug_WriteS32(buffer, i);
        Debug_WriteString(buffer, Code_Variable_GetNameInScope(nullptr, -5, CODE_ID_SCRIPT_BASE + i));
    }
    int instances = VARI_InstanceCount > 0 ? VARI_InstanceCount : 0;
    Debug_WriteU32(buffer, (uint32_t)instances);
    for (int i = 0; i < instances; i++) {
        // Instance names use the offset id, the same one Debug_WriteInstanceVariables puts before
        // each value; the IDE needs both to match to name a variable.
        Debug_WriteS32(buffer, CODE_ID_SCRIPT_BASE + i);
        Debug_WriteString(buffer, Code_Variable_GetNameInScope(nullptr, -1, CODE_ID_SCRIPT_BASE + i));
    }
    int tables = Code_Variable_LocalTableCount();
    Debug_WriteU32(buffer, (uint32_t)tables);
    for (int t = 0; t < tables; t++) {
        int count = 0;
        const char* codeName = Code_Variable_LocalTable(t, &count);
        Debug_WriteString(buffer, codeName);
        Debug_WriteU32(buffer, (uint32_t)count);
        for (int j = 0; j < count; j++) {
            // Local slots are numbered from 200000, as in Debug_WriteLocals. Unnamed slots are
            // sent too, with a null name, so that the count holds.
            Debug_WriteS32(buffer, 200000 + j);
            Debug_WriteString(buffer, Code_Variable_LocalName(t, j));
        }
    }
    Debug_WriteU64(buffer, Identity(GameStrings_Offsets));
    int strings = GameStrings_Count > 0 ? GameStrings_Count : 0;
    Debug_WriteU32(buffer, (uint32_t)strings);
    for (int i = 0; i < strings; i++) Debug_WriteString(buffer, GameStrings_Get(i, nullptr));
}

void Debug_WriteRoomCode(IBuffer* buffer)
{
    // The room table is not loaded by this build: no rooms.
    Debug_WriteU32(buffer, 0);
}

void Debug_WriteTimelines(IBuffer* buffer)
{
    // The timeline table is not loaded by this build: no timelines.
    Debug_WriteU32(buffer, 0);
}

// Builds the whole answer as a version block and then tagged sections, each tag written just
// before the function that fills its section. The reader depends on this order.
void Debug_SendGameStructure(tnSocket* socket, IBuffer* answer)
{
    // The 2 is the number of DEBUG_CMD_STRUCTURE.
    Debug_BeginAnswer(answer, 2);
    Debug_WriteU32(answer, kTagVersion);
    Debug_WriteU32(answer, kStructureVersion);
    Debug_WriteU32(answer, (uint32_t)Platform_GetOSType());
    Debug_WriteU32(answer, kTagCode);
    Debug_WriteCode(answer);
    Debug_WriteU32(answer, kTagObjects);
    Debug_WriteObjects(answer);
    Debug_WriteU32(answer, kTagScripts);
    Debug_WriteScripts(answer);
    Debug_WriteU32(answer, kTagFunctions);
    Debug_WriteFunctions(answer);
    Debug_WriteU32(answer, kTagRoomCode);
    Debug_WriteRoomCode(answer);
    Debug_WriteU32(answer, kTagTimelines);
    Debug_WriteTimelines(answer);
    int size = Debug_FinishAnswer(answer, socket);
    dbg_csol->Output("Debug_SendGameStructure: packet size %d\n", size);
}

// ---- instances and variables ----


bool (*Debug_ReadPhysicsBody)(const CInstance* instance, DebugPhysicsBody* out);

// Writes 18 fields whether or not the instance has a body, because the timeline fields follow
// directly in the same record.
static void WritePhysics(IBuffer* buffer, const CInstance* instance)
{
    DebugPhysicsBody body;
    if (Debug_ReadPhysicsBody == nullptr || !Debug_ReadPhysicsBody(instance, &body)) {
        // Fields 57 to 74 are 18 words, one for each write below. A field added there needs a
        // wider range here too.
        for (int field = 57; field <= 74; field++) Debug_WriteU32(buffer, 0);
        return;
    }
    Debug_WriteU32(buffer, body.active);
    Debug_WriteU32(buffer, body.fixedRotation);
    Debug_WriteF32(buffer, body.angularVelocity);
    Debug_WriteF32(buffer, body.linearVelocityX);
    Debug_WriteF32(buffer, body.linearVelocityY);
    Debug_WriteF32(buffer, body.speedX);
    Debug_WriteF32(buffer, body.speedY);
    Debug_WriteF32(buffer, body.positionX);
    Debug_WriteF32(buffer, body.positionY);
    Debug_WriteF32(buffer, body.angle);
    Debug_WriteU32(buffer, body.bullet);
    Debug_WriteF32(buffer, body.comX);
    Debug_WriteF32(buffer, body.comY);
    Debug_WriteU32(buffer, body.dynamic);
    Debug_WriteU32(buffer, body.kinematic);
    Debug_WriteF32(buffer, body.inertia);
    Debug_WriteF32(buffer, body.mass);
    Debug_WriteU32(buffer, body.sleeping);
}

// One fixed run of fields without tags, so inserting, dropping or reordering a write shifts
// everything after it. The variable list comes last, being the part whose length differs between
// instances.
void Debug_WriteInstance(IBuffer* buffer, CInstance* instance)
{
    Debug_WriteU32(buffer, (uint32_t)instance->id);
    Debug_WriteU32(buffer, (uint32_t)instance->objectIndex);
    // Gathered in sending order; the loop writes the array from front to back.
    const float motion[] = {instance->x,        instance->y,      instance->direction, instance->friction,
                            instance->gravity,  instance->gravityDirection, instance->hspeed, instance->vspeed,
                            instance->speed,    instance->xprevious, instance->yprevious};
    for (float value : motion) Debug_WriteF32(buffer, value);
    Debug_WriteU32(buffer, (uint32_t)instance->spriteIndex);
    Debug_WriteF32(buffer, instance->imageAlpha);
    Debug_WriteF32(buffer, instance->imageAngle);
    Debug_WriteU32(buffer, instance->imageBlend);
    Debug_WriteF32(buffer, instance->imageIndex);
    Debug_WriteU32(buffer, 0);  // image_number: no sprite frames in this build
    Debug_WriteF32(buffer, instance->imageSpeed);
    Debug_WriteF32(buffer, instance->imageXscale);
    Debug_WriteF32(buffer, instance->imageYscale);
    // One word per element of the alarm array, with no count before them, so the reader has to
    // know how many there are.
    for (int32_t alarm : instance->alarm) Debug_WriteU32(buffer, (uint32_t)alarm);
    Debug_WriteU32(buffer, (uint32_t)instance->pathIndex);
    Debug_WriteF32(buffer, instance->pathPosition);
    Debug_WriteF32(buffer, instance->pathPositionPrevious);
    Debug_WriteU32(buffer, (uint32_t)instance->pathEndAction);
    Debug_WriteF32(buffer, instance->pathScale);
    Debug_WriteF32(buffer, instance->pathSpeed);
    Debug_WriteF32(buffer, instance->pathOrientation);
    Debug_WriteF32(buffer, instance->xstart);
    Debug_WriteF32(buffer, instance->ystart);
    Debug_WriteU32(buffer, instance->persistent);
    Debug_WriteF32(buffer, instance->depth);
    Debug_WriteU32(buffer, instance->visible);
    Debug_WriteS32(buffer, instance->maskIndex);
    Debug_WriteU32(buffer, instance->solid);
    Debug_WriteS32(buffer, instance->bboxTop);
    Debug_WriteS32(buffer, instance->bboxBottom);
    Debug_WriteS32(buffer, instance->bboxLeft);
    Debug_WriteS32(buffer, instance->bboxRight);
    // Sprite size and origin: no sprites in this build, so 0 each.
    for (int field = 53; field <= 56; field++) Debug_WriteF32(buffer, 0.0f);
    WritePhysics(buffer, instance);
    Debug_WriteU32(buffer, (uint32_t)instance->timelineIndex);
    Debug_WriteU32(buffer, instance->timelineRunning);
    Debug_WriteF32(buffer, instance->timelineSpeed);
    Debug_WriteF32(buffer, instance->timelinePosition);
    Debug_WriteU32(buffer, instance->timelineLoop);
    Debug_WriteInstanceVariables(buffer, instance);
}

// The mask drops flag bits, so a flagged unset value still counts as unset.
static bool IsSet(const RValue* value) { return (value->kind & KIND_MASK) != KIND_UNSET; }

void Debug_WriteInstanceVariables(IBuffer* buffer, TNObjectBase* object)
{
    // Unset variables are left out, so the count is filled in afterwards and each value carries
    // its id.
    int at = Debug_WriteCountPlaceholder(buffer);
    uint32_t count = 0;
    // An object keeps its variables either in slots or in a property map; the map is looked at
    // only when there are no slots. SearchObject makes the same choice.
    if (object->slots != nullptr) {
        for (uint32_t i = 0; i < object->slotCount; i++) {
            if (!IsSet(&object->slots[i])) continue;
            Debug_WriteS32(buffer, CODE_ID_SCRIPT_BASE + (int32_t)i);
            Debug_WriteValue(buffer, &object->slots[i]);
            count++;
        }
    } else if (object->propertyMap != nullptr) {
        const PropertyMap* map = object->propertyMap;
        for (int i = 0; i < map->capacity; i++) {
            const PropertyMapEntry& entry = map->entries[i];
            // A hash of 0 marks a free entry of the table, and an entry may also lack a cell or
            // hold an unset value.
            if (entry.hash == 0 || entry.cell == nullptr || !IsSet(entry.cell)) continue;
            // Entries may hold a bare slot or an id that is already offset, and both are sent in
            // the offset form: 5 becomes CODE_ID_SCRIPT_BASE + 5, and that id would stay as it is.
            Debug_WriteS32(buffer, entry.id >= CODE_ID_SCRIPT_BASE ? entry.id : CODE_ID_SCRIPT_BASE + entry.id);
            Debug_WriteValue(buffer, entry.cell);
            count++;
        }
    }
    Debug_PatchCount(buffer, at, count);
}

void Debug_WriteObjectProperties(IBuffer* buffer, TNObjectBase* object)
{
    int at = Debug_WriteCountPlaceholder(buffer);
    uint32_t count = 0;
    // Own keys only, internal names included, whatever their attributes (the
    // walk lists a value that has any of the mask's bits).
    JSForInIterator* iterator = new JSForInIterator();
    // A mask of -1 has every bit set, so any attribute lets a value through. The two fields below
    // are set after the initialisation and before the first step, since they steer the walk.
    JS_ForInInit(iterator, object, -1);
    iterator->includeInternal = 1;
    iterator->walkPrototypes = 0;
    RValue key{};
    key.kind = KIND_UNDEFINED;
    while (JS_ForInNext(iterator, &key)) {
        // A key that is not a string gets a null name and an unset value, which keeps the pair
        // complete for the reader.
        const char* name = RValue_Kind(&key) == KIND_STRING && key.pRefString != nullptr ? key.pRefString->text : nullptr;
        RValue value{};
        value.kind = KIND_UNDEFINED;
        if (name != nullptr) JS_GetOwnProperty(object, &value, name);
        else value.kind = KIND_UNSET;
        Debug_WriteString(buffer, name);
        Debug_WriteValue(buffer, &value);  // a bitwise copy: nothing to release
        // The key is released in each round before the next one is stored in it; the release after
        // the loop covers what the final call may have left.
        RValue_Release(&key);
        count++;
    }
    RValue_Release(&key);
    JS_ForInFree(iterator);
    Debug_PatchCount(buffer, at, count);
}

// Writes the set slots of an object as id and value pairs. Slots holding a real, nothing and a
// string, with an idBase of 200000, give a count of 2 and the ids 200000 and 200002. A null object
// gives a count of 0.
static void WriteSlots(IBuffer* buffer, const TNObjectBase* object, uint32_t limit, int32_t idBase)
{
    int at = Debug_WriteCountPlaceholder(buffer);
    uint32_t count = 0;
    if (object != nullptr && object->slots != nullptr) {
        // The lower of the two bounds wins, so a limit above slotCount does not read past the
        // slots.
        uint32_t slots = object->slotCount < limit ? object->slotCount : limit;
        for (uint32_t i = 0; i < slots; i++) {
            if (!IsSet(&object->slots[i])) continue;
            Debug_WriteS32(buffer, idBase + (int32_t)i);
            Debug_WriteValue(buffer, &object->slots[i]);
            count++;
        }
    }
    Debug_PatchCount(buffer, at, count);
}

// When locals are not wanted or no code is running, a null object is passed on, which still writes
// a count of 0 and keeps the place in the answer.
void Debug_WriteLocals(IBuffer* buffer, bool asked)
{
    const TNObjectBase* locals = asked && CurrentVMFrame != nullptr ? VM_FrameLocals(CurrentVMFrame) : nullptr;
    WriteSlots(buffer, locals, UINT32_MAX, 200000);
}

// The limit is the number of declared globals, so slots of the global object beyond it are not
// listed.
void Debug_WriteGlobals(IBuffer* buffer, bool asked)
{
    uint32_t count = VARI_GlobalCount > 0 ? (uint32_t)VARI_GlobalCount : 0;
    WriteSlots(buffer, asked ? GlobalObject : nullptr, count, 0);
}

// A call may have no self or other, and 0 is sent for those.
static uint32_t InstanceId(const CInstance* instance) { return instance != nullptr ? (uint32_t)instance->id : 0; }

void Debug_WriteCallStack(IBuffer* buffer, bool asked)
{
    // kMissing in place of the argument count tells the IDE that neither arguments nor levels
    // follow; a count of 0 would mean a call without arguments.
    if (!asked || CurrentVMFrame == nullptr) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    VMExecFrame* frame = CurrentVMFrame;
    int argCount = VMArgs != nullptr && VMArgCount > 0 ? VMArgCount : 0;
    Debug_WriteU32(buffer, (uint32_t)argCount);
    // The arguments of the running call come first; those of the callers are read from the call
    // records below.
    for (int i = 0; i < argCount; i++) Debug_WriteValue(buffer, &VMArgs[i]);

    int at = Debug_WriteCountPlaceholder(buffer);
    uint32_t count = 0;
    VMCallRecord* record = frame->level.callRecord;
    // The walk is bounded by the frame's depth and also ends at a missing record or one without a
    // code object, as the lowest record has none.
    for (int level = frame->depth; level > 0 && record != nullptr && record->saved.codeObject != nullptr; level--) {
        Debug_WriteU64(buffer, CodeAddress(record->saved.codeObject));
        Debug_WriteU32(buffer, (uint32_t)record->saved.pc);
        Debug_WriteU32(buffer, InstanceId(record->saved.self));
        Debug_WriteU32(buffer, InstanceId(record->saved.other));
        // The record's own arguments sit above it on the value stack.
        int args = record->savedArgCount > 0 ? record->savedArgCount : 0;
        // The saved pointer is followed only when it lies in this frame's own stack; otherwise the
        // level is sent with no arguments.
        RValue* argValues = VMExecFrame_Holds(frame, record->savedArgs) ? record->savedArgs : nullptr;
        if (argValues == nullptr) args = 0;
        Debug_WriteU32(buffer, (uint32_t)args);
        for (int i = 0; i < args; i++) {
            RValue value = VMStack_ReadValue((const uint8_t*)(argValues + i));
            Debug_WriteValue(buffer, &value);
        }
        Debug_WriteLocals(buffer, true);
        count++;
        // Each record holds the state of the caller, including the caller's own record, so this
        // moves one call outwards.
        record = record->saved.callRecord;
    }
    Debug_PatchCount(buffer, at, count);
}

// These are table extents, not numbers of live containers: slots below count may be null, as
// SearchTable allows for. The IDE can try the handles below each count and gets kMissing for the
// empty ones.
void Debug_WriteContainerCounts(IBuffer* buffer)
{
    Debug_WriteU32(buffer, (uint32_t)g_DSListTable.count);
    Debug_WriteU32(buffer, (uint32_t)g_DSStackTable.count);
    Debug_WriteU32(buffer, (uint32_t)g_DSMapTable.count);
    Debug_WriteU32(buffer, (uint32_t)g_DSQueueTable.count);
    Debug_WriteU32(buffer, (uint32_t)g_DSPriorityTable.count);
    Debug_WriteU32(buffer, (uint32_t)g_DSGridTable.count);
}

// Lists just id and object index of the active instances in the current room; without a room the
// count stays 0. Full records are a separate request.
void Debug_WriteInstanceList(IBuffer* buffer)
{
    int at = Debug_WriteCountPlaceholder(buffer);
    uint32_t count = 0;
    if (Current_Room != nullptr) {
        for (CInstance* instance = Current_Room->activeHead; instance != nullptr; instance = instance->next) {
            Debug_WriteU32(buffer, (uint32_t)instance->id);
            Debug_WriteU32(buffer, (uint32_t)instance->objectIndex);
            count++;
        }
    }
    Debug_PatchCount(buffer, at, count);
}

// The answer has two shapes, told apart by the first word: a long one while the game is paused and
// a short one while it runs. The flags choose which parts are filled, and a part that was not
// asked for still sends its empty form.
void Debug_WriteUpdate(IBuffer* buffer, int flags, uint32_t memoryInUse)
{
    bool paused = DebugPaused != 0;
    Debug_WriteU32(buffer, paused ? 1 : 0);
    if (paused) {
        Debug_WriteU32(buffer, memoryInUse);
        Debug_WriteU64(buffer, 0);
        VMExecFrame* frame = CurrentVMFrame;
        if (frame != nullptr) {
            Debug_WriteU64(buffer, Identity(frame->code));
            Debug_WriteU32(buffer, (uint32_t)frame->level.pc);
            Debug_WriteU32(buffer, InstanceId(frame->level.self));
            Debug_WriteU32(buffer, InstanceId(frame->level.other));
            Debug_WriteLocals(buffer, (flags & DEBUG_UPDATE_LOCALS) != 0);
            // A flag word comes before the record, because self may be missing even when it was
            // asked for.
            if ((flags & DEBUG_UPDATE_SELF) != 0 && frame->level.self != nullptr) {
                Debug_WriteU32(buffer, 1);
                Debug_WriteInstance(buffer, frame->level.self);
            } else {
                Debug_WriteU32(buffer, 0);
            }
            Debug_WriteCallStack(buffer, (flags & DEBUG_UPDATE_CALL_STACK) != 0);
        } else {
            // Takes the place of the code address when no code is running. The position, self,
            // other, locals and call stack are then left out altogether, and the answer goes on
            // with the globals.
            Debug_WriteU64(buffer, UINT64_MAX);
        }
        Debug_WriteGlobals(buffer, (flags & DEBUG_UPDATE_GLOBALS) != 0);
        Debug_WriteConsoleOutput(buffer);
        Debug_WriteContainerCounts(buffer);
        if ((flags & DEBUG_UPDATE_INSTANCES) != 0) Debug_WriteInstanceList(buffer);
        else Debug_WriteU32(buffer, 0);
        // Render state and surfaces: no graphics in this build.
        Debug_WriteU32(buffer, 0);
        Debug_WriteU32(buffer, 0);
        Debug_WritePendingMessage(buffer);
        return;
    }
    // While the game runs there is no position or call stack to show, so only globals, container
    // counts and the instance list follow.
    Debug_WriteGlobals(buffer, (flags & DEBUG_UPDATE_GLOBALS) != 0);
    Debug_WriteContainerCounts(buffer);
    if ((flags & DEBUG_UPDATE_INSTANCES) != 0) Debug_WriteInstanceList(buffer);
    else Debug_WriteU32(buffer, 0);
}

// ---- containers ----

int Debug_ContainerCount(int size, int start)
{
    // A negative start asks for everything, which is granted up to 50 elements. For a size of 30,
    // start -1 gives 30; for a size of 120 it gives 0, start 0 gives 50 and start 100 gives the
    // last 20.
    if (start < 0) return size <= kMaxContainerElements ? size : 0;
    int count = size - start;
    return count > kMaxContainerElements ? kMaxContainerElements : count;
}

static void WriteSizeAndCount(IBuffer* buffer, int size, int start, int* count)
{
    *count = Debug_ContainerCount(size, start);
    // The full size goes before the count, so the IDE can tell an empty container (0 and 0) from
    // one too large to send whole (such as 80 and 0) and then ask for portions.
    Debug_WriteU32(buffer, (uint32_t)size);
    Debug_WriteU32(buffer, (uint32_t)*count);
}

void Debug_WriteList(IBuffer* buffer, int handle, int start)
{
    CDS_List* list = g_DSListTable.Get(handle);
    if (list == nullptr) {
        // Stands where the size would be and ends the record, so a dead handle differs from an
        // empty container, which sends a size of 0.
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    int count;
    WriteSizeAndCount(buffer, list->count, start, &count);
    // Start -1 means the whole list and therefore begins at element 0.
    int first = start > 0 ? start : 0;
    for (int i = 0; i < count && first + i < list->count; i++) Debug_WriteValue(buffer, &list->items[first + i]);
}

// The entry position steps into the map's iteration order (bucket by
// bucket, each chain from its head), or null when the map has fewer.
static MapEntry* MapEntryAt(const CDS_Map* map, int position)
{
    const HashMap<MapEntry>* table = map->map;
    // The mask is the highest bucket index, not the number of buckets, hence the inclusive
    // comparison.
    for (int b = 0; b <= table->mask; b++) {
        for (HashNode<MapEntry>* node = table->buckets[b].head; node != nullptr; node = node->next) {
            // The position is counted down along the same order that Debug_WriteMap uses, so while
            // the map is unchanged, position n is the nth pair the IDE was shown.
            if (position == 0) return node->element;
            position--;
        }
    }
    return nullptr;
}

void Debug_WriteMap(IBuffer* buffer, int handle, int start)
{
    CDS_Map* map = g_DSMapTable.Get(handle);
    if (map == nullptr) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    int size = map->Size();
    int count;
    WriteSizeAndCount(buffer, size, start, &count);
    int first = start > 0 ? start : 0;
    const HashMap<MapEntry>* table = map->map;
    int skipped = 0;
    int written = 0;
    // A hash map has no direct access by position, so the entries before first are walked over and
    // counted. With start 50 in a map of 120, 50 entries are skipped and the next 50 are written
    // as key and value pairs.
    for (int b = 0; b <= table->mask && written < count; b++) {
        for (HashNode<MapEntry>* node = table->buckets[b].head; node != nullptr && written < count;
             node = node->next) {
            if (skipped < first) {
                skipped++;
                continue;
            }
            Debug_WriteValue(buffer, &node->element->key);
            Debug_WriteValue(buffer, &node->element->value);
            written++;
        }
    }
    // Reached when the buckets held fewer entries than Size() promised; the log gets one line for
    // each pair that was announced but not written.
    for (int missing = written; missing < count; missing++)
        dbg_csol->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", size, start, count);
}

void Debug_WriteStack(IBuffer* buffer, int handle, int start)
{
    CDS_Stack* stack = g_DSStackTable.Get(handle);
    if (stack == nullptr) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    int count;
    WriteSizeAndCount(buffer, stack->count, start, &count);
    int first = start > 0 ? start : 0;
    for (int i = 0; i < count; i++) {
        // Element 0 of the answer is the top of the stack, which is the last item: with 5 items,
        // start 0 begins at slot 4 and start 2 at slot 2.
        int slot = stack->count - 1 - (first + i);
        if (slot >= 0) Debug_WriteValue(buffer, &stack->items[slot]);
    }
}

void Debug_WriteQueue(IBuffer* buffer, int handle, int start)
{
    CDS_Queue* queue = g_DSQueueTable.Get(handle);
    if (queue == nullptr) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    int count;
    WriteSizeAndCount(buffer, queue->Size(), start, &count);
    int first = start > 0 ? start : 0;
    for (int i = 0; i < count; i++) {
        // Live entries lie from head up to but not including tail. With head 3 and tail 7, start 1
        // begins at slot 4 and the last slot sent is 6.
        int slot = queue->head + first + i;
        if (slot < queue->tail) Debug_WriteValue(buffer, &queue->items[slot]);
    }
}

void Debug_WritePriority(IBuffer* buffer, int handle, int start)
{
    CDS_Priority* priority = g_DSPriorityTable.Get(handle);
    if (priority == nullptr) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    int count;
    WriteSizeAndCount(buffer, priority->count, start, &count);
    int first = start > 0 ? start : 0;
    for (int i = 0; i < count; i++) {
        int slot = first + i;
        if (slot >= priority->count) break;
        // Values and priorities are parallel arrays; each value is followed by its priority, in
        // storage order and not sorted.
        Debug_WriteValue(buffer, &priority->values[slot]);
        RValue priorityValue = priority->priorities[slot];
        // The field is a plain double without a kind, so a priority that is not a real is sent as
        // 0.
        Debug_WriteF64(buffer, (priorityValue.kind & KIND_MASK) == KIND_REAL ? priorityValue.val : 0.0);
    }
}

// The start is a column number here. A negative one asks for the whole grid, any other for that
// single column.
void Debug_WriteGrid(IBuffer* buffer, int handle, int start)
{
    CDS_Grid* grid = g_DSGridTable.Get(handle);
    if (grid == nullptr) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    int width = grid->width;
    int height = grid->height;
    int columns;
    // The cell count is taken in 64 bits so it cannot overflow. A grid of 20 by 20 has 400 cells
    // and is sent whole; 21 by 20 has 420 and sends 0 columns, which tells the IDE to ask for them
    // singly.
    if (start < 0)
        columns = (int64_t)width * height <= kGridCellLimit ? width : 0;
    else
        columns = start < width ? 1 : 0;
    Debug_WriteU32(buffer, (uint32_t)width);
    Debug_WriteU32(buffer, (uint32_t)height);
    Debug_WriteU32(buffer, (uint32_t)columns);
    if (height <= 0) return;
    // Cells go column by column, each from row 0 downwards, so the reader needs the height to
    // split them.
    int first = start > 0 ? start : 0;
    for (int c = 0; c < columns; c++)
        for (int y = 0; y < height; y++) Debug_WriteValue(buffer, grid->Cell(first + c, y));
}

void Debug_WriteContainer(IBuffer* buffer, int kind, int handle, int start)
{
    switch (kind) {
    case DEBUG_DS_LIST: Debug_WriteList(buffer, handle, start); break;
    case DEBUG_DS_MAP: Debug_WriteMap(buffer, handle, start); break;
    case DEBUG_DS_STACK: Debug_WriteStack(buffer, handle, start); break;
    case DEBUG_DS_QUEUE: Debug_WriteQueue(buffer, handle, start); break;
    case DEBUG_DS_PRIORITY: Debug_WritePriority(buffer, handle, start); break;
    case DEBUG_DS_GRID: Debug_WriteGrid(buffer, handle, start); break;
    // An unknown kind gets the same answer as a dead handle, so one word is enough to skip the
    // entry.
    default: Debug_WriteU32(buffer, kMissing); break;
    }
}

// Takes a new reference for the slot, so the caller keeps its own hold on value and still has to
// release it.
static void ReplaceValue(RValue* slot, const RValue* value) { RValue_Place(slot, RValue_TakeReference(value)); }

// Positions count the same way as in the answers, so the IDE can send back what it was shown.
// Returns false and changes nothing for a dead handle, an unknown kind or a position out of range.
bool Debug_SetContainerElement(int kind, int handle, int position, int secondPosition, const RValue* value)
{
    switch (kind) {
    case DEBUG_DS_LIST: {
        CDS_List* list = g_DSListTable.Get(handle);
        if (list == nullptr || position < 0 || position >= list->count) return false;
        ReplaceValue(&list->items[position], value);
        return true;
    }
    case DEBUG_DS_MAP: {
        CDS_Map* map = g_DSMapTable.Get(handle);
        // The bounds are checked before the walk, since MapEntryAt takes a negative position for
        // one it has not reached yet.
        MapEntry* entry = map != nullptr && position >= 0 && position < map->Size() ? MapEntryAt(map, position) : nullptr;
        if (entry == nullptr) return false;
        ReplaceValue(&entry->value, value);
        return true;
    }
    case DEBUG_DS_STACK: {
        CDS_Stack* stack = g_DSStackTable.Get(handle);
        if (stack == nullptr || position < 0 || position >= stack->count) return false;
        // Counted from the top as in Debug_WriteStack: with 5 items, position 0 is items[4].
        ReplaceValue(&stack->items[stack->count - 1 - position], value);
        return true;
    }
    case DEBUG_DS_QUEUE: {
        CDS_Queue* queue = g_DSQueueTable.Get(handle);
        if (queue == nullptr || position < 0 || position >= queue->Size()) return false;
        // Counted from the head, because slots before it no longer belong to the queue.
        ReplaceValue(&queue->items[queue->head + position], value);
        return true;
    }
    case DEBUG_DS_PRIORITY: {
        CDS_Priority* priority = g_DSPriorityTable.Get(handle);
        if (priority == nullptr || position < 0 || position >= priority->count) return false;
        // Only the value changes; the priority beside it stays.
        ReplaceValue(&priority->values[position], value);
        return true;
    }
    case DEBUG_DS_GRID: {
        CDS_Grid* grid = g_DSGridTable.Get(handle);
        if (grid == nullptr || position < 0 || position >= grid->width || secondPosition < 0 ||
            secondPosition >= grid->height)
            return false;
        // Position is the column and secondPosition the row; the other container kinds ignore the
        // second one.
        DS_Grid_SetValue(grid, position, secondPosition, value);
        return true;
    }
    default:
        return false;
    }
}

// ---- arrays and objects ----

struct ArraySearch {
    // Compared as an address and not followed, since it comes from the IDE and may belong to an
    // array that is gone.
    const void* wanted;
    int budget;  // values still to look at: the search stays bounded
};

// Declared ahead because the two functions call each other: a value may be an array, and an array
// holds rows of values.
static bool SearchValue(ArraySearch* search, const RValue* value, int depth);

static bool SearchValues(ArraySearch* search, const RValue* values, int count, int depth)
{
    for (int i = 0; i < count; i++)
        if (SearchValue(search, &values[i], depth)) return true;
    return false;
}

static bool SearchValue(ArraySearch* search, const RValue* value, int depth)
{
    // Every value looked at uses up budget, not just arrays. Once it is gone all further checks
    // return false, so a very large game may report an existing array as not found.
    if (--search->budget < 0) return false;
    if ((value->kind & KIND_MASK) != KIND_ARRAY || value->pRefArray == nullptr) return false;
    const RefCountedArray* array = value->pRefArray;
    if (array == search->wanted) return true;
    // Together with the budget this ends the walk through arrays that contain themselves. The test
    // comes after the comparison, so an array at depth 64 can still match but is not entered.
    if (depth >= kArraySearchDepth || array->rows == nullptr) return false;
    for (int r = 0; r < array->rowCount; r++)
        if (SearchValues(search, array->rows[r].elements, array->rows[r].length, depth + 1)) return true;
    return false;
}

static bool SearchObject(ArraySearch* search, const TNObjectBase* object)
{
    if (object == nullptr) return false;
    // The same choice between slots and property map as in Debug_WriteInstanceVariables, so an
    // array shown as a variable of an instance can be found here.
    if (object->slots != nullptr) return SearchValues(search, object->slots, (int)object->slotCount, 0);
    if (object->propertyMap == nullptr) return false;
    const PropertyMap* map = object->propertyMap;
    for (int i = 0; i < map->capacity; i++)
        if (map->entries[i].hash != 0 && map->entries[i].cell != nullptr &&
            SearchValue(search, map->entries[i].cell, 0))
            return true;
    return false;
}

template <class T>
static bool SearchTable(ArraySearch* search, const DSTable<T>& table, bool (*searchOne)(ArraySearch*, const T*))
{
    // Freed containers leave null slots below count, so each slot is tested before it is searched.
    for (int i = 0; i < table.count; i++)
        if (table.slots[i] != nullptr && searchOne(search, table.slots[i])) return true;
    return false;
}

static bool SearchList(ArraySearch* search, const CDS_List* list)
{
    return SearchValues(search, list->items, list->count, 0);
}

static bool SearchMap(ArraySearch* search, const CDS_Map* map)
{
    const HashMap<MapEntry>* table = map->map;
    // Keys are searched as well as values, because both are sent to the IDE and either may be an
    // array.
    for (int b = 0; b <= table->mask; b++)
        for (HashNode<MapEntry>* node = table->buckets[b].head; node != nullptr; node = node->next)
            if (SearchValue(search, &node->element->key, 0) || SearchValue(search, &node->element->value, 0))
                return true;
    return false;
}

static bool SearchStack(ArraySearch* search, const CDS_Stack* stack)
{
    return SearchValues(search, stack->items, stack->count, 0);
}

static bool SearchQueue(ArraySearch* search, const CDS_Queue* queue)
{
    // Starts at the head, so entries already taken from the queue do not count as reachable.
    return queue->items != nullptr && SearchValues(search, queue->items + queue->head, queue->Size(), 0);
}

static bool SearchPriority(ArraySearch* search, const CDS_Priority* priority)
{
    return SearchValues(search, priority->values, priority->count, 0);
}

static bool SearchGrid(ArraySearch* search, const CDS_Grid* grid)
{
    // The cells form one block of width times height values and can be searched as a single run.
    return grid->cells != nullptr && SearchValues(search, grid->cells, grid->width * grid->height, 0);
}

// Proves that a reference still names an array by finding the same address among values the game
// holds. It looks at the globals, the locals of the running frames, the current arguments, the
// active instances, the registered objects and last the containers, and stops at the first match.
RefCountedArray* Debug_FindArray(uint64_t reference)
{
    if (reference == 0) return nullptr;
    // One budget of 1 << 22, or 4194304 values, is shared by all the places below, so those
    // searched last get what the earlier ones left.
    ArraySearch search{(const void*)(uintptr_t)reference, 1 << 22};
    bool found = SearchObject(&search, GlobalObject);
    // Following outer reaches the locals of the frames beneath the current one, which are as alive
    // as its own.
    for (VMExecFrame* frame = CurrentVMFrame; !found && frame != nullptr; frame = frame->outer)
        found = SearchObject(&search, frame->level.locals);
    if (!found && VMArgs != nullptr && VMArgCount > 0) found = SearchValues(&search, VMArgs, VMArgCount, 0);
    if (!found && Current_Room != nullptr)
        for (CInstance* instance = Current_Room->activeHead; !found && instance != nullptr; instance = instance->next)
            found = SearchObject(&search, instance);
    // Registered objects lie anywhere in the table, with free entries between.
    for (int i = 0; !found && i < ScriptObjectTable.capacity; i++)
        if (ScriptObjectTable.entries[i] != nullptr) found = SearchObject(&search, ScriptObjectTable.entries[i]);
    if (!found) found = SearchTable(&search, g_DSListTable, SearchList);
    if (!found) found = SearchTable(&search, g_DSMapTable, SearchMap);
    if (!found) found = SearchTable(&search, g_DSStackTable, SearchStack);
    if (!found) found = SearchTable(&search, g_DSQueueTable, SearchQueue);
    if (!found) found = SearchTable(&search, g_DSPriorityTable, SearchPriority);
    if (!found) found = SearchTable(&search, g_DSGridTable, SearchGrid);
    // The number is turned into a usable pointer only here, after an equal address was found.
    return found ? (RefCountedArray*)(uintptr_t)reference : nullptr;
}

// Compares addresses only, without looking inside any object: first the global object, then the
// registered ones, then the active instances of the room. An object that is in none of them is
// reported as null.
TNObjectBase* Debug_FindObject(uint64_t reference)
{
    if (reference == 0) return nullptr;
    const void* wanted = (const void*)(uintptr_t)reference;
    if (wanted == GlobalObject) return GlobalObject;
    for (int i = 0; i < ScriptObjectTable.capacity; i++)
        if (ScriptObjectTable.entries[i] != nullptr && ScriptObjectTable.entries[i] == wanted)
            return ScriptObjectTable.entries[i];
    if (Current_Room != nullptr)
        for (CInstance* instance = Current_Room->activeHead; instance != nullptr; instance = instance->next)
            if (instance == wanted) return instance;
    return nullptr;
}

void Debug_WriteArrayRows(IBuffer* buffer, uint64_t reference, int first)
{
    Debug_WriteU64(buffer, reference);
    const RefCountedArray* array = Debug_FindArray(reference);
    // A reference that was not found counts as an array without rows, so the answer still has its
    // full header, with 0 rows.
    int rows = array != nullptr && array->rows != nullptr ? array->rowCount : 0;
    int start = first > 0 ? first : 0;
    int sent;
    // As with containers, a negative first asks for everything and is granted up to 10 rows. With
    // 25 rows, first -1 sends 0, first 0 sends 10, first 20 sends the last 5, and first 30 gives
    // -5, which becomes 0.
    if (first < 0) {
        sent = rows <= kMaxArrayRows ? rows : 0;
    } else {
        sent = rows - first;
        if (sent < 0) sent = 0;
        if (sent > kMaxArrayRows) sent = kMaxArrayRows;
    }
    Debug_WriteU32(buffer, (uint32_t)rows);
    Debug_WriteU32(buffer, (uint32_t)start);
    Debug_WriteU32(buffer, (uint32_t)sent);
    for (int r = 0; r < sent; r++) {
        // Reached only when sent is above 0, which requires rows and therefore a non-null array.
        const ArrayRow& row = array->rows[start + r];
        // Rows may differ in length, so each sends its own; a row without elements sends 0.
        int length = row.elements != nullptr && row.length > 0 ? row.length : 0;
        Debug_WriteU32(buffer, (uint32_t)length);
        for (int i = 0; i < length; i++) Debug_WriteValue(buffer, &row.elements[i]);
    }
}

// ---- buffers and pixels ----

void Debug_WriteBufferPage(IBuffer* buffer, int index, uint32_t page)
{
    Debug_WriteU32(buffer, (uint32_t)index);
    IBuffer* source = Buffer_Get(index);
    if (source == nullptr) {
        // Takes the place of the size for an index that names no buffer, and nothing follows it.
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    int size = source->size > 0 ? source->size : 0;
    int64_t offset = (int64_t)page * kBufferPage;
    // A page past the end is moved back to the last one. In a buffer of 2500 bytes, page 9 asks
    // for offset 9216 and gets 2499 / 1024 * 1024 = 2048, with a length of 452. An empty buffer
    // gives offset 0 and length 0.
    if (offset >= size) offset = size > 0 ? (int64_t)(size - 1) / kBufferPage * kBufferPage : 0;
    int64_t length = size - offset;
    if (length < 0) length = 0;
    if (length > kBufferPage) length = kBufferPage;
    Debug_WriteU32(buffer, (uint32_t)size);
    Debug_WriteU32(buffer, (uint32_t)source->type);
    Debug_WriteU32(buffer, (uint32_t)source->alignment);
    Debug_WriteU32(buffer, (uint32_t)source->position);
    // The offset really used is sent, so the IDE notices when its page was moved back.
    Debug_WriteU32(buffer, (uint32_t)offset);
    Debug_WriteU32(buffer, (uint32_t)length);
    Debug_WriteBytes(buffer, source->data + offset, (int)length);
}

void Debug_WritePixels(IBuffer* buffer, uint32_t id, uint32_t isTexture)
{
    // Graphics are not running in this build.
    Debug_WriteS32(buffer, -1);
}
