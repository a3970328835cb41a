// Tile drawing: see the header.
#include "draw/Tile_Draw.h"

#include <algorithm>

#include "data/Background.h"
#include "data/Sprite.h"
#include "draw/Background_Draw.h"
#include "draw/Sprite_Draw.h"
#include "room/Room_Layers.h"

// Whether the rectangle from (x, y) over (width, height), either way round,
// touches the room rectangle, edges included.
static bool Touches(const int32_t rect[4], float x, float y, float width, float height)
{
    // A negative scale makes width or height negative and puts the second corner left of or above
    // the first, so the corners are ordered with min and max. With x = 100 and width = -32 the
    // span is 68 to 100.
    float x2 = x + width, y2 = y + height;
    return std::max(x, x2) >= (float)rect[0] && std::min(x, x2) <= (float)rect[2] &&
           std::max(y, y2) >= (float)rect[1] && std::min(y, y2) <= (float)rect[3];
}

// A rectangle of frame 0 of a sprite at (x, y), culled where it is drawn.
static void DrawSpritePart(const int32_t rect[4], int spriteIndex, uint32_t blend, int left, int top, int width,
                           int height, float x, float y, float xscale, float yscale, float alpha)
{
    const CSprite* sprite = Sprite_Get(spriteIndex);
    // The cull uses the drawn size, so a 16 pixel part at xscale 3 is tested as 48 wide. The null
    // test comes first because an index without a sprite must draw nothing.
    if (sprite == nullptr || !Touches(rect, x, y, (float)width * xscale, (float)height * yscale)) return;
    Sprite_DrawPart(sprite, 0, blend, (float)left, (float)top, (float)width, (float)height, x, y, xscale, yscale,
                    alpha);
}

void Room_DrawTileElement(const int32_t rect[4], const CLayer* layer, const CLayerTileElement* element)
{
    if (!element->visible) return;
    DrawSpritePart(rect, element->spriteIndex, (uint32_t)element->blend, element->left, element->top, element->width,
                   element->height, element->x + layer->x, element->y + layer->y, element->xscale, element->yscale,
                   element->alpha);
}

void Room_DrawOldTilesElement(const int32_t rect[4], const CLayer* layer, const CLayerOldTilemapElement* element)
{
    // Only the first count entries of a chunk are read, and an invisible tile is skipped without
    // ending its chunk.
    for (const OldTileChunk* chunk = element->chunkHead; chunk != nullptr; chunk = chunk->next) {
        for (int i = 0; i < chunk->count; i++) {
            const RoomTile& tile = chunk->tiles[i];
            if (!tile.visible) continue;
            // The tile's background field is used here as a sprite index, unlike in
            // Room_DrawLegacyTile, where it picks a background.
            DrawSpritePart(rect, tile.background, tile.blend, tile.left, tile.top, tile.width, tile.height,
                           tile.x + layer->x, tile.y + layer->y, tile.xscale, tile.yscale, tile.alpha);
        }
    }
}

bool Room_DrawLegacyTile(const int32_t rect[4], const RoomTile& tile)
{
    const CBackground* background = Background_Get(tile.background);
    // False covers both a missing background and a tile outside the room rectangle; the caller
    // cannot tell which it was.
    if (background == nullptr ||
        !Touches(rect, tile.x, tile.y, (float)tile.width * tile.xscale, (float)tile.height * tile.yscale)) {
        return false;
    }
    Background_DrawPart(background, tile.blend, (float)tile.left, (float)tile.top, (float)tile.width,
                        (float)tile.height, tile.x, tile.y, tile.xscale, tile.yscale, tile.alpha);
    return true;
}
