// The legacy tile built-ins (tile_*) of the Graphic family: read and change
// the running room's tiles by tile id, add and delete tiles, act on every
// tile of one depth and list tile ids. They work on the current room only,
// in every game. The family's table (host/Function_Graphic.cpp) registers
// them.
#pragma once

#include "core/Builtin.h"

// These handlers share one signature so that a table can hold them; self and other play no part in
// their work, and scripts get their answer through result. Argument 0 is a tile id for the
// getters, for the setters and for deleting or testing a tile, while the tile-layer calls take a
// depth there. Ids come from adding, listing or finding a tile.
void F_TileGetX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileGetY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileGetLeft(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileGetTop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileGetWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileGetHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileGetDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileGetVisible(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileGetXScale(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileGetYScale(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileGetBlend(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileGetAlpha(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileGetBackground(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileSetVisible(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileSetBackground(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Arguments: id, left, top, width, height, all whole numbers.
void F_TileSetRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileSetPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileSetDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileSetScale(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileSetBlend(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileSetAlpha(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileGetCount(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes a position from 0 to the tile count minus 1 and gives that tile's id, or -1 outside the
// range.
void F_TileGetId(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileGetIds(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Gives the real 0 when the room has no tiles, but an array holding a single 0 when it has tiles
// and none lies at the depth. Callers must tell the two apart.
void F_TileGetIdsAtDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Arguments: background, left, top, width, height, x, y, depth. Gives the new id, or -1 on
// failure.
void F_TileAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileLayerHide(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileLayerShow(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileLayerDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Arguments: depth, then the x and y offsets.
void F_TileLayerShift(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Arguments: depth, x, y. Gives a tile id, or -1 for none.
void F_TileLayerFind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TileLayerDeleteAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Arguments: the present depth, then the new one.
void F_TileLayerDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
