// The layer built-ins: layers, their properties and instances, background
// elements and sprite elements. They act on the room chosen by
// Layer_TargetRoom (a template of the room table) or else on the current
// room; a layer argument is a layer name (text) or a layer id.
#pragma once

#include "core/Builtin.h"

struct CBackground;
struct CLayerTilemapElement;

// Registers the family; the last family of the registration sequence.
void InitLayerFunctions();

// The drawing built-ins of the family, whose bodies belong to the drawing
// (draw/Tilemap_Draw.h): tilemap_draw (tilemap, x, y) and draw_tile
// (tile set, cell, frame, x, y), at self's depth.
BUILTIN(F_TilemapDraw);
BUILTIN(F_DrawTile);
// Their arguments checked as the family checks them: the tilemap (with its
// cells) or the tile set (holding the cell's index) to draw, or null after
// the family's messages.
const CLayerTilemapElement* Layer_TilemapToDraw(RValue* result, int argc, RValue* args);
const CBackground* Layer_TileSetToDraw(RValue* result, int argc, RValue* args);
