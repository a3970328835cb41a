// Room built-ins over the room table. They change the stored room that a
// room is started from, so a room already running keeps what it has until it
// is entered again; a missing room or slot changes nothing.
#include "room/Function_Room.h"

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/Background.h"
#include "room/Room.h"

// Each F_ body turns script arguments into a query or an edit of one stored room. RoomArg resolves
// argument 0 through Room_Data, the other arguments are converted by position, and the values go
// into the room's fields or into a CRoom method. RoomArg can give null, so its callers test the
// pointer before they touch a field. InitRoomFunctions binds script names to these bodies, and its
// argument counts matter because no body looks at argc. Both tile-adding forms meet in AddTile.
static CRoom* RoomArg(RValue* args) { return Room_Data(TNGetInt32(args, 0)); }

// The room's own copy of a text replaces the old one.
static void ReplaceText(char** field, const char* text)
{
    // The copy is made before the old text is freed, so a text that points at the field's own
    // current value is still readable while it is copied.
    char* copy = VM_StrDup(text);
    MEMORY_FREE(*field);
    *field = copy;
}

// Slot and view numbers compare unsigned, so negatives miss too.
static bool InSlots(int index, int count) { return (unsigned)index < (unsigned)count; }

void F_RoomName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Passes the number straight to Room_Name, without RoomArg, so the answer for a missing room
    // is whatever Room_Name gives.
    RValue_SetString(result, Room_Name(TNGetInt32(args, 0)));
}

void F_RoomExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Room_Exists(TNGetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_RoomSetWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CRoom* room = RoomArg(args);
    // The value is converted before the null test, here and in the other short setters, so a bad
    // argument is treated the same whether or not the room exists. The setters leave result
    // untouched.
    int width = TNGetInt32(args, 1);
    if (room != nullptr) room->width = width;
}

void F_RoomSetHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CRoom* room = RoomArg(args);
    int height = TNGetInt32(args, 1);
    if (room != nullptr) room->height = height;
}

void F_RoomSetCaption(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CRoom* room = RoomArg(args);
    const char* caption = TNGetString(args, 1);
    if (room != nullptr) ReplaceText(&room->caption, caption);
}

void F_RoomSetPersistent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CRoom* room = RoomArg(args);
    bool persistent = TNGetBool(args, 1);
    // Stored as exactly 1 or 0, like the other flags written here.
    if (room != nullptr) room->persistent = persistent ? 1 : 0;
}

// Only the text: the compiled creation code that runs at room start stays.
void F_RoomSetCode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CRoom* room = RoomArg(args);
    const char* code = TNGetString(args, 1);
    if (room != nullptr) ReplaceText(&room->creationCodeName, code);
}

void F_RoomSetBackgroundColor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CRoom* room = RoomArg(args);
    int colour = TNGetInt32(args, 1);
    bool show = TNGetBool(args, 2);
    if (room == nullptr) return;
    // The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF.
    room->colour = (uint32_t)colour;
    room->showColour = show ? 1 : 0;
}

// Scales go back to 1; the slot's blend colour stays.
void F_RoomSetBackground(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CRoom* room = RoomArg(args);
    int slot = TNGetInt32(args, 1);
    // Accepted slots run from 0 to ROOM_BACKGROUND_COUNT - 1. The range test must come before the
    // array read, and an entry in range may still be null. The remaining arguments are converted
    // only after all three tests pass.
    if (room == nullptr || !InSlots(slot, ROOM_BACKGROUND_COUNT) || room->backgrounds[slot] == nullptr) return;
    CRoomBackground* background = room->backgrounds[slot];
    background->visible = TNGetBool(args, 2) ? 1 : 0;
    background->foreground = TNGetBool(args, 3) ? 1 : 0;
    background->index = TNGetInt32(args, 4);
    background->x = TNGetFloat(args, 5);
    background->y = TNGetFloat(args, 6);
    background->htiled = TNGetBool(args, 7) ? 1 : 0;
    background->vtiled = TNGetBool(args, 8) ? 1 : 0;
    background->hspeed = TNGetFloat(args, 9);
    background->vspeed = TNGetFloat(args, 10);
    background->xscale = 1.0f;
    background->yscale = 1.0f;
    background->alpha = TNGetFloat(args, 11);
}

// The view's angle, surface and camera stay.
void F_RoomSetView(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CRoom* room = RoomArg(args);
    int index = TNGetInt32(args, 1);
    // The same three tests as for a background slot. An index of -1 becomes 4294967295 in the
    // unsigned comparison and so fails the upper bound, which spares a separate test for
    // negatives.
    if (room == nullptr || !InSlots(index, ROOM_VIEW_COUNT) || room->views[index] == nullptr) return;
    CRoomView* view = room->views[index];
    view->visible = TNGetBool(args, 2) ? 1 : 0;
    // The view rectangle is read as floats and keeps fractions; the port, border, speed and object
    // values below are read as whole numbers.
    view->xview = TNGetFloat(args, 3);
    view->yview = TNGetFloat(args, 4);
    view->wview = TNGetFloat(args, 5);
    view->hview = TNGetFloat(args, 6);
    view->xport = TNGetInt32(args, 7);
    view->yport = TNGetInt32(args, 8);
    view->wport = TNGetInt32(args, 9);
    view->hport = TNGetInt32(args, 10);
    view->hborder = TNGetInt32(args, 11);
    view->vborder = TNGetInt32(args, 12);
    view->hspeed = TNGetInt32(args, 13);
    view->vspeed = TNGetInt32(args, 14);
    view->object = TNGetInt32(args, 15);
}

void F_RoomSetViewEnabled(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CRoom* room = RoomArg(args);
    bool enabled = TNGetBool(args, 1);
    if (room != nullptr) room->viewsEnabled = enabled ? 1 : 0;
}

void F_RoomAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The number from Room_Add goes back to the script, which needs it as argument 0 of the other
    // calls to fill in the new room.
    RValue_SetReal(result, Room_Add());
}

void F_RoomDuplicate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Room_Duplicate(TNGetInt32(args, 0)));
}

void F_RoomAssign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The destination comes first, the source second. Room_Assign gets both numbers unchecked and
    // tells by its return value whether it worked; a failure is reported and the script goes on.
    int destination = TNGetInt32(args, 0);
    int source = TNGetInt32(args, 1);
    if (!Room_Assign(destination, source)) Error_Report("Error assigning a room.", 0);
}

void F_RoomInstanceAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CRoom* room = RoomArg(args);
    float x = TNGetFloat(args, 1);
    float y = TNGetFloat(args, 2);
    int object = TNGetInt32(args, 3);
    // The script order is room, x, y, object, but AddInstanceEntry takes the object first. A
    // missing room gives -1 without a report, and the object number is passed on untested.
    RValue_SetReal(result, room != nullptr ? room->AddInstanceEntry(object, x, y) : -1);
}

void F_RoomInstanceClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CRoom* room = RoomArg(args)) room->ClearInstanceEntries();
}

// The tile arguments both forms share: (room, background, left, top, width,
// height, x, y, depth).
static void AddTile(RValue* result, RValue* args, float xscale, float yscale, uint32_t blend)
{
    // The background is tested before the room, so a call with both missing still reports the
    // background. A missing room alone gives -1 silently.
    int background = TNGetInt32(args, 1);
    if (!Background_Exists(background)) {
        Error_Report("Background does not exist.", 0);
        RValue_SetReal(result, -1);
        return;
    }
    CRoom* room = RoomArg(args);
    if (room == nullptr) {
        RValue_SetReal(result, -1);
        return;
    }
    // Positions are read as integers and then widened to float, so a stored tile starts at whole
    // coordinates, unlike the float x and y of a stored instance. The returned id is the one
    // AddTileEntry gives.
    int id = room->AddTileEntry(background, TNGetInt32(args, 2), TNGetInt32(args, 3), TNGetInt32(args, 4),
                                TNGetInt32(args, 5), (float)TNGetInt32(args, 6), (float)TNGetInt32(args, 7),
                                TNGetInt32(args, 8), xscale, yscale, blend);
    RValue_SetReal(result, id);
}

void F_RoomTileAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Scale 1 and a blend with all bits set: the top byte is the alpha, as F_RoomTileAddExt packs
    // it, so this is full alpha over white.
    AddTile(result, args, 1.0f, 1.0f, 0xFFFFFFFF);
}

void F_RoomTileAddExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Arguments 9 to 11 exist only in this form; AddTile reads 0 to 8 itself.
    float xscale = TNGetFloat(args, 9);
    float yscale = TNGetFloat(args, 10);
    float alpha = TNGetFloat(args, 11);
    // Not-a-number counts as 0 rather than reaching the conversion.
    uint32_t level = alpha > 0 ? (uint32_t)((alpha < 1 ? alpha : 1.0f) * 255.0f) : 0;
    // Alpha fills the top byte and the lower three stay white. For 0.5 the product 127.5 is cut to
    // 127, or 0x7F, giving 0x7FFFFFFF; 2 is held at 1 and gives 0xFFFFFFFF; -1 gives 0x00FFFFFF.
    AddTile(result, args, xscale, yscale, (level << 24) | 0xFFFFFF);
}

void F_RoomTileClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CRoom* room = RoomArg(args)) room->ClearTileEntries();
}

void F_RoomGetCamera(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CRoom* room = RoomArg(args);
    int index = TNGetInt32(args, 1);
    // Set first so that the early return below leaves -1 for a missing room, an index out of range
    // or an empty view.
    RValue_SetReal(result, -1);
    if (room == nullptr || !InSlots(index, ROOM_VIEW_COUNT) || room->views[index] == nullptr) return;
    RValue_SetReal(result, room->views[index]->cameraId);
}

void InitRoomFunctions(bool layerModel)
{
    // The first number is the argument count and equals the highest argument index the body reads
    // plus one: F_RoomSetView reads up to index 15 and is listed with 16. Change both together, or
    // a body reads past what the script passed. Two names may share one body, as room_name and
    // room_get_name do.
    Code_Function_Add("room_name", F_RoomName, 1, 0);
    Code_Function_Add("room_exists", F_RoomExists, 1, 0);
    Code_Function_Add("room_get_name", F_RoomName, 1, 0);
    Code_Function_Add("room_set_width", F_RoomSetWidth, 2, 1);
    Code_Function_Add("room_set_height", F_RoomSetHeight, 2, 1);
    Code_Function_Add("room_set_caption", F_RoomSetCaption, 2, 1);
    Code_Function_Add("room_set_persistent", F_RoomSetPersistent, 2, 1);
    Code_Function_Add("room_set_code", F_RoomSetCode, 2, 1);
    Code_Function_Add("room_set_background_color", F_RoomSetBackgroundColor, 3, 1);
    Code_Function_Add("room_set_background_colour", F_RoomSetBackgroundColor, 3, 1);
    Code_Function_Add("room_set_background", F_RoomSetBackground, 12, 1);
    Code_Function_Add("room_set_view", F_RoomSetView, 16, 1);
    Code_Function_Add("room_set_view_enabled", F_RoomSetViewEnabled, 2, 1);
    Code_Function_Add("room_add", F_RoomAdd, 0, 1);
    Code_Function_Add("room_duplicate", F_RoomDuplicate, 1, 1);
    Code_Function_Add("room_assign", F_RoomAssign, 2, 1);
    Code_Function_Add("room_instance_add", F_RoomInstanceAdd, 4, 1);
    Code_Function_Add("room_instance_clear", F_RoomInstanceClear, 1, 1);
    Code_Function_Add("room_tile_add", F_RoomTileAdd, 9, 1);
    Code_Function_Add("room_tile_add_ext", F_RoomTileAddExt, 12, 1);
    Code_Function_Add("room_tile_clear", F_RoomTileClear, 1, 1);
    if (layerModel) Code_Function_Add("room_get_camera", F_RoomGetCamera, 2, 1);
}
