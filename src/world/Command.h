// Instance and room commands: the runner-side half of the built-ins that
// change the world. Instance creation, destruction and object changes perform
// their events at once; room and game requests only record the pending room
// change (New_Room), which the frame loop carries out after the step, a later
// request overwriting an earlier one. Every room request resets the
// transition kind to 0. Game thread only.
#pragma once

struct CInstance;
struct CRoom;

// An instance of the object at (x, y) in the current room (at the object's
// depth, or at depth), with its create event performed; null when the object
// does not exist (a runtime error) or there is no room.
CInstance* Command_InstanceCreate(int objectIndex, float x, float y);
CInstance* Command_InstanceCreateDepth(int objectIndex, int depth, float x, float y);
// On a layer of the current room by id, or by name without regard to case;
// null (a console line) when the room has no such layer.
CInstance* Command_InstanceCreateLayer(int objectIndex, int layer, float x, float y);
CInstance* Command_InstanceCreateLayerByName(int objectIndex, const char* layer, float x, float y);

// Performs the destroy event once and marks the instance; the room removes
// it later.
void Command_InstanceDestroy(CInstance* instance);
// Changes the instance into the object; with performEvents the old object's
// destroy event (unless it is being destroyed) and the new one's create event.
void Command_InstanceChange(CInstance* instance, int objectIndex, bool performEvents);
// Every instance of the current room at the point is destroyed, or changed.
void Command_DestroyAt(float x, float y);
void Command_ChangeAt(int objectIndex, bool performEvents, float x, float y);
// Sets the instance's sprite when it exists, else a runtime error.
void Command_SetSprite(CInstance* instance, int sprite);

// A pending change to the room of that index; a room that does not exist is
// a fatal error and the pending change becomes -400.
void Command_RoomGoto(int room);
// The room before or after the current one in the room order; from the first
// (last) room a fatal error and -400.
void Command_RoomGotoPrevious();
void Command_RoomGotoNext();
void Command_RoomRestart();

void Run_SetCurrentRoom(CRoom* room);
