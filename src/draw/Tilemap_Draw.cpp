// Tilemap drawing: see the header.
#include "draw/Tilemap_Draw.h"

#include <algorithm>
#include <utility>

#include "core/Builtin.h"
#include "data/Background.h"
#include "draw/Background_Draw.h"
#include "gfx/Room_Views.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"
#include "room/Function_Layer.h"
#include "room/Room_Layers.h"
#include "world/CInstance.h"

// Draws whole tilemaps and single cells by one of two paths. Both entry points first ask
// Room_GetTileSetUVs for the texture layout, and its quad flag picks the path: WriteTile fills
// vertices taken from the batch, while DrawGeneralTile goes through the background draw with
// DepthScope holding the 2D depth. On either path TileId decides whether a cell shows anything,
// and it must succeed before a tile is written because it also guards the later division by
// columns. The built-ins at the end only fetch arguments and pass on the calling instance's depth.
static const uint32_t WHITE = 0xFFFFFFFFu;
// Positions beyond this are far outside any room; it keeps the integer
// arithmetic of the cell range in bounds.
static const float POSITION_LIMIT = 1.0e9f;

// A true result with quad false means a trimmed page entry: the texture and ratios are then set,
// but the tile, origin and stride values stay 0 and must not be used.
bool Room_GetTileSetUVs(const CBackground* tileset, TileSetUVs* uvs)
{
    *uvs = {};
    // The ratios start at 1 because DrawGeneralTile divides by them, and a page entry without a
    // crop size leaves them unchanged.
    uvs->ratioX = uvs->ratioY = 1.0f;
    const TPageEntry* page = tileset->pageEntry;
    const TextureEntry* texture = GR_Texture_GetEntry(page != nullptr ? page->texture : tileset->texture);
    if (texture == nullptr || texture->texture == nullptr) return false;
    uvs->texture = texture->texture;
    float texelU = texture->inverseWidth, texelV = texture->inverseHeight;
    // A tile set with its own texture has its borders measured from the texture's corner. Each
    // tile has a border on both sides: with 16 pixel tiles and a border of 2 the stride is 20, so
    // column 0 starts at 2 and column 1 at 22.
    if (page == nullptr) {
        uvs->originU = (float)tileset->hBorder * texelU;
        uvs->originV = (float)tileset->vBorder * texelV;
        uvs->tileU = (float)tileset->tileWidth * texelU;
        uvs->tileV = (float)tileset->tileHeight * texelV;
        uvs->strideU = uvs->tileU + 2.0f * uvs->originU;
        uvs->strideV = uvs->tileV + 2.0f * uvs->originV;
        uvs->quad = true;
        return true;
    }
    // Page pixels per image pixel: 1 unless the page holds the image scaled.
    if (page->cropWidth > 0) uvs->ratioX = (float)page->w / (float)page->cropWidth;
    if (page->cropHeight > 0) uvs->ratioY = (float)page->h / (float)page->cropHeight;
    bool trimmed = page->xOffset != 0 || page->yOffset != 0 || page->cropWidth != page->fullWidth ||
                   page->cropHeight != page->fullHeight;
    // With pixels trimmed away, a tile's place in the image no longer maps to the page by a fixed
    // stride, so the general draw has to place it.
    if (trimmed) return true;
    uvs->tileU = (float)tileset->tileWidth * texelU * uvs->ratioX;
    uvs->tileV = (float)tileset->tileHeight * texelV * uvs->ratioY;
    float borderU = (float)tileset->hBorder * texelU * uvs->ratioX;
    float borderV = (float)tileset->vBorder * texelV * uvs->ratioY;
    // The page position is already in page pixels, so it takes no ratio, and it is kept out of the
    // stride so that it counts once. At ratio 0.5, tile 32, border 2 and page x 100, the origin is
    // 101 and the stride 18 pixels, which puts column 1 at 119.
    uvs->originU = borderU + (float)page->x * texelU;
    uvs->originV = borderV + (float)page->y * texelV;
    uvs->strideU = uvs->tileU + 2.0f * borderU;
    uvs->strideV = uvs->tileV + 2.0f * borderV;
    uvs->quad = true;
    return true;
}

// The frame within 0 .. frames - 1 (0 without frames).
static int WrapFrame(int frame, int frames)
{
    if (frames <= 0) return 0;
    // The remainder keeps the sign of the frame, so negative frames need the correction: -1 of 4
    // frames gives -1, then 3.
    frame %= frames;
    return frame < 0 ? frame + frames : frame;
}

// The image tile a cell shows at a frame; false when it shows none.
static bool TileId(const CBackground* tileset, uint32_t cell, int frame, uint32_t* id)
{
    // The mirror, flip and rotate bits are dropped here, leaving the index into the frame table.
    // The table holds framesPerTile ids for each index in a row: with 4 frames, index 3 at frame 2
    // reads entry 14.
    uint32_t index = cell & TILE_INDEX_MASK;
    if (index == 0 || tileset->tileIds == nullptr || tileset->columns <= 0 || (int64_t)index >= tileset->tileCount ||
        frame < 0 || frame >= tileset->framesPerTile) {
        return false;
    }
    *id = tileset->tileIds[(size_t)tileset->framesPerTile * index + (size_t)frame];
    return *id != 0;
}

// Two triangles (top-left, top-right, bottom-left; bottom-left, top-right,
// bottom-right) of one tile at (x, y, z).
static void WriteTile(VertexPosColourUV* v, const CBackground* tileset, const TileSetUVs& uvs, uint32_t id,
                      uint32_t cell, float x, float y, float z)
{
    // Ids count along the rows of the tile set image: with 8 columns, id 10 is column 2 of row 1.
    uint32_t columns = (uint32_t)tileset->columns;
    float left = (float)(id % columns) * uvs.strideU + uvs.originU, right = left + uvs.tileU;
    float top = (float)(id / columns) * uvs.strideV + uvs.originV, bottom = top + uvs.tileV;
    // The edges are swapped before the rotate table below reads them, so mirror and flip act on
    // the unturned picture.
    if (cell & TILE_MIRROR) std::swap(left, right);
    if (cell & TILE_FLIP) std::swap(top, bottom);
    // Texture corners of the screen's top-left, top-right, bottom-left and
    // bottom-right; rotate turns the picture clockwise.
    float u[4] = {left, right, left, right}, w[4] = {top, top, bottom, bottom};
    // Only the texture corners turn. The quad keeps tileWidth by tileHeight, so the turned picture
    // of a tile that is not square is stretched to fit.
    if (cell & TILE_ROTATE) {
        const float ru[4] = {left, left, right, right}, rw[4] = {bottom, top, bottom, top};
        std::copy(ru, ru + 4, u);
        std::copy(rw, rw + 4, w);
    }
    float right_ = x + (float)tileset->tileWidth, bottom_ = y + (float)tileset->tileHeight;
    const float sx[4] = {x, right_, x, right_}, sy[4] = {y, y, bottom_, bottom_};
    static const int ORDER[6] = {0, 1, 2, 2, 1, 3};
    for (int slot = 0; slot < 6; slot++) {
        int corner = ORDER[slot];
        v[slot] = VertexPosColourUV{sx[corner], sy[corner], z, WHITE, u[corner], w[corner]};
    }
}

// One tile of a trimmed set through the general background draw, covering
// the same square as a batched tile.
static void DrawGeneralTile(const CBackground* tileset, const TileSetUVs& uvs, uint32_t id, uint32_t cell, float x,
                            float y)
{
    uint32_t columns = (uint32_t)tileset->columns;
    float tw = (float)tileset->tileWidth, th = (float)tileset->tileHeight;
    // The source rectangle is in page pixels and the scale undoes the ratio. At ratio 0.5, tile 32
    // and border 2, column 1 starts at 19 and is 16 wide, and a scale of 2 draws it 32 wide.
    float bx = (float)tileset->hBorder * uvs.ratioX, by = (float)tileset->vBorder * uvs.ratioY;
    float left = (float)(id % columns) * (tw * uvs.ratioX + 2.0f * bx) + bx;
    float top = (float)(id / columns) * (th * uvs.ratioY + 2.0f * by) + by;
    bool mirror = (cell & TILE_MIRROR) != 0, flip = (cell & TILE_FLIP) != 0, rotate = (cell & TILE_ROTATE) != 0;
    float xscale = (mirror ? -1.0f : 1.0f) / uvs.ratioX, yscale = (flip ? -1.0f : 1.0f) / uvs.ratioY;
    float dx, dy;
    // A negative scale draws backwards from the position, so the position moves to the opposite
    // edge. After the quarter turn the picture's x runs down the screen and its y runs left, so an
    // unflipped tile starts at the right edge, and mirror now moves y instead of x.
    if (rotate) {
        dx = flip ? 0.0f : th;
        dy = mirror ? tw : 0.0f;
    } else {
        dx = mirror ? tw : 0.0f;
        dy = flip ? th : 0.0f;
    }
    Background_DrawGeneral(tileset, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, left, top, tw * uvs.ratioX,
                           th * uvs.ratioY, x + dx, y + dy, xscale, yscale, rotate ? -90.0f : 0.0f, 1.0f);
}

// The general draw takes its z from the 2D depth.
struct DepthScope {
    // This initialiser runs before the constructor body, so it holds the depth from before the
    // change; the destructor puts it back on every way out of the scope.
    float saved = GR_3D().depth2D;
    explicit DepthScope(float z) { GR_3D_SetDepth(z); }
    ~DepthScope() { GR_3D().depth2D = saved; }
};

// The first cell that can reach the low edge. From origin 0 with size 32, a low edge of 100 gives
// cell 3, which covers 96 to 128. A map starting inside the rectangle begins at cell 0.
static int CellStart(int64_t origin, int64_t low, int64_t size) { return (int)std::max<int64_t>(0, (low - origin) / size); }

// One past the last cell that can touch the high edge. From origin 0 with size 32, a high edge of
// 200 gives 7, so cell 6 (192 to 224) is the last. A map wholly beyond the edge gives an end at or
// below the start.
static int CellEnd(int64_t origin, int64_t high, int64_t size, int count)
{
    return (int)std::min<int64_t>(count, (size - origin + high) / size);
}

static int ClampedPosition(float position)
{
    // Written as a negated comparison so that NaN also lands here; converting NaN or an
    // out-of-range float to int is undefined.
    if (!(position > -POSITION_LIMIT)) return (int)-POSITION_LIMIT;
    return position < POSITION_LIMIT ? (int)position : (int)POSITION_LIMIT;
}

void Room_DrawTilemap(const int32_t rect[4], const CLayer* layer, const CLayerTilemapElement* element, float x,
                      float y, float z)
{
    const CBackground* tileset = Background_Get(element->tileset);
    if (tileset == nullptr || element->cells == nullptr || element->width <= 0 || element->height <= 0) return;
    if (tileset->tileWidth <= 0 || tileset->tileHeight <= 0) return;
    TileSetUVs uvs;
    if (!Room_GetTileSetUVs(tileset, &uvs)) return;
    if (layer != nullptr) {
        x = layer->x + element->x;
        y = layer->y + element->y;
        z = GR_3D_GetDepth();
    }
    // A bit must be set in both masks to survive, so the masks can hide tile indices as well as
    // the mirror, flip and rotate bits.
    const uint32_t mask = Tilemap_GlobalMask & element->mask;
    const int frame = WrapFrame(element->frame, tileset->framesPerTile);
    const int tw = tileset->tileWidth, th = tileset->tileHeight, width = element->width;
    // This path does not cull: it visits every cell of the map, with the depth held at z for all
    // of them.
    if (!uvs.quad) {
        DepthScope depth(z);
        for (int row = 0; row < element->height; row++) {
            for (int column = 0; column < width; column++) {
                uint32_t cell = element->cells[(size_t)row * (size_t)width + (size_t)column] & mask, id;
                if (TileId(tileset, cell, frame, &id)) {
                    DrawGeneralTile(tileset, uvs, id, cell, x + (float)column * (float)tw, y + (float)row * (float)th);
                }
            }
        }
        return;
    }
    int ix = ClampedPosition(x), iy = ClampedPosition(y);
    int firstColumn = CellStart(ix, rect[0], tw), endColumn = CellEnd(ix, rect[2], tw, width);
    int firstRow = CellStart(iy, rect[1], th), endRow = CellEnd(iy, rect[3], th, element->height);
    if (firstRow >= endRow || firstColumn >= endColumn) return;
    // Counts the cells still to visit, the current one included. It falls for skipped cells too,
    // so it is an upper bound on the tiles yet to be written.
    int64_t cellsLeft = (int64_t)(endColumn - firstColumn) * (int64_t)(endRow - firstRow);
    const int64_t capacity = VertexBatch_MaxVertices() / 6;
    VertexPosColourUV* v = nullptr;
    int room = 0;  // tiles the current block still holds
    for (int row = firstRow; row < endRow; row++) {
        const uint32_t* cells = element->cells + (size_t)row * (size_t)width;
        for (int column = firstColumn; column < endColumn; column++, cellsLeft--) {
            uint32_t cell = cells[column] & mask, id;
            if (!TileId(tileset, cell, frame, &id)) continue;
            // A block is taken only when a visible tile needs one, so a range of empty cells
            // allocates nothing. With a capacity of 1000 tiles and 1500 filled cells, the first
            // block holds 1000 and the second 500.
            if (room == 0) {
                room = (int)std::min(cellsLeft, capacity);
                v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLELIST, uvs.texture, 24, room * 6);
                // Without vertices the rest of the map is dropped; tiles already written stay in
                // the batch.
                if (v == nullptr) return;
            }
            WriteTile(v, tileset, uvs, id, cell, x + (float)column * (float)tw, y + (float)row * (float)th, z);
            v += 6;
            room--;
        }
    }
    // Blocks are sized for every remaining cell, so empty cells leave a tail of unwritten vertices
    // that must go back. Only the last block can have one, since a new block is taken only once
    // the previous is full.
    if (room > 0) VertexBatch_GiveBack(room * 6);
}

void Room_DrawTilemapTile(const int32_t*, const CBackground* tileset, uint32_t cell, int frame, float x, float y,
                          float z)
{
    if (tileset == nullptr || tileset->tileWidth <= 0 || tileset->tileHeight <= 0) return;
    TileSetUVs uvs;
    if (!Room_GetTileSetUVs(tileset, &uvs)) return;
    frame = WrapFrame(frame, tileset->framesPerTile);
    uint32_t id;
    if (uvs.quad) {
        // The cell is resolved before vertices are taken, so an empty cell leaves nothing to give
        // back.
        if (!TileId(tileset, cell, frame, &id)) return;
        auto* v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLELIST, uvs.texture, 24, 6);
        if (v != nullptr) WriteTile(v, tileset, uvs, id, cell, x, y, z);
        return;
    }
    cell &= Tilemap_GlobalMask;
    if (!TileId(tileset, cell, frame, &id)) return;
    DepthScope depth(z);
    DrawGeneralTile(tileset, uvs, id, cell, x, y);
}

// ---- built-ins ----

// Culled against the room rectangle.
BUILTIN(F_TilemapDraw)
{
    const CLayerTilemapElement* tilemap = Layer_TilemapToDraw(result, argc, args);
    if (tilemap == nullptr) return;
    float z = self != nullptr ? self->depth : 0.0f;
    // The null layer makes Room_DrawTilemap use the position from the arguments and this z instead
    // of the element's own place and the current 2D depth.
    Room_DrawTilemap(Room_ViewsState().rectangle, nullptr, tilemap, TNGetFloat(args, 1), TNGetFloat(args, 2), z);
}

BUILTIN(F_DrawTile)
{
    const CBackground* tileset = Layer_TileSetToDraw(result, argc, args);
    if (tileset == nullptr) return;
    // Without a calling instance the tile is drawn at depth 0.
    float z = self != nullptr ? self->depth : 0.0f;
    Room_DrawTilemapTile(Room_ViewsState().rectangle, tileset, (uint32_t)TNGetInt32(args, 1), TNGetInt32(args, 2),
                         TNGetFloat(args, 3), TNGetFloat(args, 4), z);
}
