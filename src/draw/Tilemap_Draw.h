// Tilemap drawing: turns tile cells into textured quads. A tile set whose
// picture is its own texture or an untrimmed page entry goes straight into
// the vertex batch (two triangles a cell, white, at the given z, only the
// cells that can touch the room rectangle); a trimmed page entry is drawn
// cell by cell through the general background draw. A cell's index picks
// the tile through the set's frame table; mirror and flip swap the texture's
// edges, then rotate turns it 90 degrees clockwise inside the same square.
// Index 0, a tile id of 0 and indices or frames outside the set's table draw
// nothing. Holds the bodies of tilemap_draw and draw_tile
// (room/Function_Layer.h), drawn against the room rectangle. Game thread only.
#pragma once

#include <cstdint>

struct CBackground;
struct CLayer;
struct CLayerTilemapElement;
struct GLTexture;

// Texture coordinates of a tile set's tiles; quad false for the general path.
struct TileSetUVs {
    GLTexture* texture;
    float originU, originV;    // the first tile's top-left
    float tileU, tileV;        // one tile's size
    float strideU, strideV;    // from one column or row to the next
    float ratioX, ratioY;      // page pixels per image pixel
    bool quad;
};

// False when the tile set has no usable texture.
bool Room_GetTileSetUVs(const CBackground* tileset, TileSetUVs* uvs);

// rect: the room rectangle, left, top, right and bottom in room coordinates.

// A tilemap element. With a layer: at (layer x + element x, layer y +
// element y) and the current 2D depth (x, y and z unused); without one
// (tilemap_draw): at (x, y, z). Cells are masked with Tilemap_GlobalMask and
// the element's mask.
void Room_DrawTilemap(const int32_t rect[4], const CLayer* layer, const CLayerTilemapElement* element, float x,
                      float y, float z);

// One cell (draw_tile): frame taken modulo the set's frames; the batched path
// uses the cell as given, the general path masks it with Tilemap_GlobalMask.
void Room_DrawTilemapTile(const int32_t rect[4], const CBackground* tileset, uint32_t cell, int frame, float x,
                          float y, float z);
