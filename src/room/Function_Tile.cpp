// The legacy tile built-ins: see the header. A tile is found by id in the
// current room (no room: no tile); a missing one is reported, not fatal, by
// the getters, setters and tile_delete, while tile_exists and the tile-layer
// built-ins stay silent. Results are reals, 0 unless a row gives another.
#include "room/Function_Tile.h"

#include <vector>

#include "core/Error.h"
#include "core/RValue.h"
#include "data/Background.h"
#include "room/Room.h"

// Serves script calls on the tiles array of Current_Room. Calls that name one tile go through
// FoundTile, which turns the id into a pointer into that array, and then read or write its fields;
// F_TileExists does its own quiet search. Calls that name a depth hand it to a CRoom method,
// except the id listing, which scans the array here. Current_Room is tested for null before use,
// either directly or through FoundTile or TileCount.
static const char* const MISSING_TILE = "Tile does not exist.";

// The running tile of the id in the first argument, else null after the report.
static RoomTile* FoundTile(RValue* result, RValue* args)
{
    // Writing 0 first gives the callers their default result, so a setter or a failed getter needs
    // no further write.
    RValue_SetReal(result, 0);
    int id = TNGetInt32(args, 0);
    int index = Current_Room != nullptr ? Current_Room->FindTileIndex(id) : -1;
    if (index < 0) {
        Error_Report(MISSING_TILE, 0);
        return nullptr;
    }
    // The pointer leads into the room's own array, so writes through it change the running tile.
    // Use it at once and do not keep it across an add or a delete.
    return &Current_Room->tiles[index];
}

// Each use defines one whole built-in. The expression is written in terms of the local named tile
// and is evaluated only when the tile was found; otherwise the 0 from FoundTile stands.
#define TILE_GETTER(Function, expression)                                                                       \
    void Function(RValue* result, CInstance*, CInstance*, int, RValue* args)                                     \
    {                                                                                                            \
        const RoomTile* tile = FoundTile(result, args);                                                          \
        if (tile != nullptr) RValue_SetReal(result, (double)(expression));                                      \
    }

TILE_GETTER(F_TileGetX, tile->x)
TILE_GETTER(F_TileGetY, tile->y)
TILE_GETTER(F_TileGetLeft, tile->left)
TILE_GETTER(F_TileGetTop, tile->top)
TILE_GETTER(F_TileGetWidth, tile->width)
TILE_GETTER(F_TileGetHeight, tile->height)
TILE_GETTER(F_TileGetDepth, tile->depth)
TILE_GETTER(F_TileGetVisible, tile->visible ? 1 : 0)
TILE_GETTER(F_TileGetXScale, tile->xscale)
TILE_GETTER(F_TileGetYScale, tile->yscale)
TILE_GETTER(F_TileGetBlend, tile->blend)
TILE_GETTER(F_TileGetAlpha, tile->alpha)
TILE_GETTER(F_TileGetBackground, tile->background)

void F_TileSetPosition(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RoomTile* tile = FoundTile(result, args);
    if (tile == nullptr) return;
    tile->x = TNGetFloat(args, 1);
    tile->y = TNGetFloat(args, 2);
}

void F_TileSetVisible(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RoomTile* tile = FoundTile(result, args);
    if (tile != nullptr) tile->visible = TNGetBool(args, 1) ? 1 : 0;
}

void F_TileSetBackground(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RoomTile* tile = FoundTile(result, args);
    // Only the index changes; left, top, width and height keep their values until F_TileSetRegion
    // is called.
    if (tile != nullptr) tile->background = TNGetInt32(args, 1);
}

void F_TileSetRegion(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RoomTile* tile = FoundTile(result, args);
    if (tile == nullptr) return;
    tile->left = TNGetInt32(args, 1);
    tile->top = TNGetInt32(args, 2);
    tile->width = TNGetInt32(args, 3);
    tile->height = TNGetInt32(args, 4);
}

void F_TileSetDepth(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RoomTile* tile = FoundTile(result, args);
    // Depth is also what groups tiles for the tile-layer calls, so this moves the tile from one
    // such group to another.
    if (tile != nullptr) tile->depth = TNGetFloat(args, 1);
}

void F_TileSetScale(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RoomTile* tile = FoundTile(result, args);
    if (tile == nullptr) return;
    tile->xscale = TNGetFloat(args, 1);
    tile->yscale = TNGetFloat(args, 2);
}

void F_TileSetBlend(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RoomTile* tile = FoundTile(result, args);
    // Colour alone: a running tile keeps its alpha in a separate field, unlike the packed blend of
    // a stored room tile.
    if (tile != nullptr) tile->blend = (uint32_t)TNGetInt32(args, 1);
}

void F_TileSetAlpha(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RoomTile* tile = FoundTile(result, args);
    if (tile != nullptr) tile->alpha = TNGetFloat(args, 1);
}

// Gives 0 without a room, which lets callers use one count test in place of a null test as well.
static int TileCount() { return Current_Room != nullptr ? Current_Room->tileCount : 0; }

void F_TileGetCount(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(result, TileCount());
}

void F_TileGetId(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int index = TNGetInt32(args, 0);
    // The range test also guards the pointer: without a room the count is 0, no index passes, and
    // Current_Room is not read. The argument is an array position, not a tile id.
    RValue_SetReal(result, index >= 0 && index < TileCount() ? Current_Room->tiles[index].id : -1);
}

void F_TileGetIds(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    RValue_SetReal(result, 0);
    // This return comes before the argument test, so a wrong count is reported only in a room that
    // has tiles. Both early returns leave the plain real 0, not an array.
    if (TileCount() == 0) return;
    if (argc != 0) {
        Error_Report("Incorrect argument count", 0);
        return;
    }
    std::vector<double> ids;
    for (int i = 0; i < Current_Room->tileCount; i++) ids.push_back(Current_Room->tiles[i].id);
    RValue_SetRealArray(result, (int)ids.size(), ids.data());
}

void F_TileGetIdsAtDepth(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, 0);
    if (TileCount() == 0) return;
    float depth = TNGetFloat(args, 0);
    std::vector<double> ids;
    for (int i = 0; i < Current_Room->tileCount; i++) {
        // The comparison is exact. Both sides are floats, and the setter converts its argument
        // with the same TNGetFloat, so a depth set by script matches when the same number is asked
        // for.
        if (Current_Room->tiles[i].depth == depth) ids.push_back(Current_Room->tiles[i].id);
    }
    // No match still gives an array: one entry 0.
    if (ids.empty()) ids.push_back(0);
    RValue_SetRealArray(result, (int)ids.size(), ids.data());
}

void F_TileAdd(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int background = TNGetInt32(args, 0);
    // The failure result is in place before the tests; only a tile that was really added replaces
    // it.
    RValue_SetReal(result, -1);
    if (!Background_Exists(background)) {
        Error_Report("Background does not exist.", 0);
        return;
    }
    // Fields not set below start at zero, the id among them; the id handed back is read from the
    // stored tile, not from this local one.
    RoomTile tile = {};
    tile.background = background;
    tile.left = TNGetInt32(args, 1);
    tile.top = TNGetInt32(args, 2);
    tile.width = TNGetInt32(args, 3);
    tile.height = TNGetInt32(args, 4);
    tile.x = TNGetFloat(args, 5);
    tile.y = TNGetFloat(args, 6);
    tile.depth = TNGetFloat(args, 7);
    tile.xscale = tile.yscale = 1;
    tile.blend = 0xFFFFFF;
    tile.alpha = 1;
    tile.visible = 1;
    if (Current_Room == nullptr) return;
    // A negative index means no tile was added and must not be used to read the array.
    int index = Current_Room->AddTile(tile);
    RValue_SetReal(result, index < 0 ? -1 : Current_Room->tiles[index].id);
}

void F_TileDelete(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const RoomTile* tile = FoundTile(result, args);
    // Subtracting the array start turns the pointer back into the index DeleteTile wants: a tile
    // at tiles + 3 gives 3.
    if (tile != nullptr) Current_Room->DeleteTile((int)(tile - Current_Room->tiles));
}

void F_TileExists(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int id = TNGetInt32(args, 0);
    // Searches directly because FoundTile would report a missing id, which is an ordinary answer
    // here.
    RValue_SetReal(result, Current_Room != nullptr && Current_Room->FindTileIndex(id) >= 0 ? 1 : 0);
}

void F_TileLayerHide(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float depth = TNGetFloat(args, 0);
    if (Current_Room != nullptr) Current_Room->HideTileLayer(depth);
}

void F_TileLayerShow(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float depth = TNGetFloat(args, 0);
    if (Current_Room != nullptr) Current_Room->ShowTileLayer(depth);
}

void F_TileLayerDelete(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float depth = TNGetFloat(args, 0);
    if (Current_Room != nullptr) Current_Room->DeleteTileLayer(depth);
}

void F_TileLayerShift(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float depth = TNGetFloat(args, 0), dx = TNGetFloat(args, 1), dy = TNGetFloat(args, 2);
    if (Current_Room != nullptr) Current_Room->ShiftTileLayer(depth, dx, dy);
}

void F_TileLayerFind(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float depth = TNGetFloat(args, 0), x = TNGetFloat(args, 1), y = TNGetFloat(args, 2);
    int index = Current_Room != nullptr ? Current_Room->FindTileAt(depth, x, y) : -1;
    // Turns the array index from FindTileAt into the tile's id, the value the other built-ins
    // accept; -1 means no tile was found.
    RValue_SetReal(result, index >= 0 ? Current_Room->tiles[index].id : -1);
}

void F_TileLayerDeleteAt(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float depth = TNGetFloat(args, 0), x = TNGetFloat(args, 1), y = TNGetFloat(args, 2);
    if (Current_Room != nullptr) Current_Room->DeleteTileAt(depth, x, y);
}

void F_TileLayerDepth(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float depth = TNGetFloat(args, 0), newDepth = TNGetFloat(args, 1);
    if (Current_Room != nullptr) Current_Room->SetTileLayerDepth(depth, newDepth);
}
