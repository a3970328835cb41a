// The room built-ins of the Resource family: names and existence, edits of
// a stored room (size, caption, persistence, creation-code text, colour,
// background slots, views, stored instances and tiles), adding, copying and
// assigning rooms, and a view's camera. Edits reach the room table only,
// never the running room. Game thread only.
#pragma once

struct RValue;
struct CInstance;

// room_get_camera is registered only under the layer model.
void InitRoomFunctions(bool layerModel);

void F_RoomName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetCaption(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetPersistent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetCode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetBackgroundColor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetBackground(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetView(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetViewEnabled(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomDuplicate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomAssign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomInstanceAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomInstanceClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomTileAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomTileAddExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomTileClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomGetCamera(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
