// Records of the remote debugger's answers: debug values, the game structure
// sent once after connecting, instances, variable lists, the call stack, the
// update record polled while paused, and the contents of containers, arrays,
// buffers and textures. Every reference the IDE sends back (instance ids,
// container handles, array and object identities) is looked up in the
// runner's own tables first; nothing the IDE sends is followed as a pointer.
// Records are built only while game code is not running.
#pragma once

#include <cstdint>

#include "core/RValue.h"
#include "vm/Debug_PhysicsBody.h"

class IBuffer;
struct tnSocket;
struct CInstance;
struct TNObjectBase;

enum DebugContainerKind : int {
    DEBUG_DS_LIST = 0,
    DEBUG_DS_MAP = 1,
    DEBUG_DS_STACK = 2,
    DEBUG_DS_QUEUE = 3,
    DEBUG_DS_PRIORITY = 4,
    DEBUG_DS_GRID = 5,
};

// Update-record flags (bit n of the request).
enum DebugUpdateFlag : int {
    DEBUG_UPDATE_INSTANCES = 1 << 0,
    DEBUG_UPDATE_RENDER_STATE = 1 << 1,
    DEBUG_UPDATE_SURFACES = 1 << 2,
    DEBUG_UPDATE_GLOBALS = 1 << 3,
    DEBUG_UPDATE_LOCALS = 1 << 4,
    DEBUG_UPDATE_SELF = 1 << 5,
    DEBUG_UPDATE_CALL_STACK = 1 << 6,
};

void Debug_WriteValue(IBuffer* buffer, const RValue* value);

void Debug_SendGameStructure(tnSocket* socket, IBuffer* answer);
void Debug_WriteCode(IBuffer* buffer);
void Debug_WriteObjects(IBuffer* buffer);
void Debug_WriteScripts(IBuffer* buffer);
void Debug_WriteFunctions(IBuffer* buffer);
void Debug_WriteRoomCode(IBuffer* buffer);
void Debug_WriteTimelines(IBuffer* buffer);

// What the instance record shows of a physics body, installed at start-up
// (the physics layer's reading): false when the instance has no body. Unset:
// no instance shows a body.
extern bool (*Debug_ReadPhysicsBody)(const CInstance* instance, DebugPhysicsBody* out);

void Debug_WriteInstance(IBuffer* buffer, CInstance* instance);
void Debug_WriteInstanceVariables(IBuffer* buffer, TNObjectBase* object);
// Own properties (command 8): key and value per name the for-in walk lists.
void Debug_WriteObjectProperties(IBuffer* buffer, TNObjectBase* object);
void Debug_WriteLocals(IBuffer* buffer, bool asked);
void Debug_WriteGlobals(IBuffer* buffer, bool asked);
void Debug_WriteCallStack(IBuffer* buffer, bool asked);
void Debug_WriteContainerCounts(IBuffer* buffer);
void Debug_WriteInstanceList(IBuffer* buffer);
void Debug_WriteUpdate(IBuffer* buffer, int flags, uint32_t memoryInUse);

// Container contents: u32 0xFFFFFFFF alone for a handle that names nothing.
void Debug_WriteContainer(IBuffer* buffer, int kind, int handle, int start);
void Debug_WriteList(IBuffer* buffer, int handle, int start);
void Debug_WriteMap(IBuffer* buffer, int handle, int start);
void Debug_WriteStack(IBuffer* buffer, int handle, int start);
void Debug_WriteQueue(IBuffer* buffer, int handle, int start);
void Debug_WritePriority(IBuffer* buffer, int handle, int start);
void Debug_WriteGrid(IBuffer* buffer, int handle, int start);
// Element count sent for size and a requested start (at most 50).
int Debug_ContainerCount(int size, int start);

// Sets one element (command 17); true when an element was set.
bool Debug_SetContainerElement(int kind, int handle, int position, int secondPosition, const RValue* value);

// Array rows (command 12). The reference must name an array held by a live
// value the runner can reach (globals, instances, locals, arguments,
// containers, nested arrays); any other reference answers no rows.
void Debug_WriteArrayRows(IBuffer* buffer, uint64_t reference, int first);
RefCountedArray* Debug_FindArray(uint64_t reference);
// A script object or instance that is alive, or null.
TNObjectBase* Debug_FindObject(uint64_t reference);

// Buffer page (command 16) and pixel block (command 18). Requests are read in
// place, never through the script buffer table, so a page can only show a
// script's own buffer.
void Debug_WriteBufferPage(IBuffer* buffer, int index, uint32_t page);
void Debug_WritePixels(IBuffer* buffer, uint32_t id, uint32_t isTexture);
