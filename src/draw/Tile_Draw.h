// Drawing of single tiles: the tile elements of layers (a rectangle of a
// sprite's first frame), the legacy-tile blocks on layers (sprites too) and
// the running legacy tiles of older rooms (a rectangle of a background). A
// tile is drawn only when it is visible, its picture exists and its drawn
// rectangle touches the room rectangle. The caller sets the 2D depth. Game
// thread only. rect: the room rectangle, left, top, right and bottom.
#pragma once

#include "room/Room.h"

struct CLayer;
struct CLayerOldTilemapElement;
struct CLayerTileElement;

// At (x + layer x, y + layer y).
void Room_DrawTileElement(const int32_t rect[4], const CLayer* layer, const CLayerTileElement* element);
// Every tile of every chunk, in chunk order, offset by the layer.
void Room_DrawOldTilesElement(const int32_t rect[4], const CLayer* layer, const CLayerOldTilemapElement* element);
// One running tile of a room without layers; false when it drew nothing. The
// visible flag is the caller's to test (the depth merge skips those tiles).
bool Room_DrawLegacyTile(const int32_t rect[4], const RoomTile& tile);
