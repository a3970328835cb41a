// Textured quads: see the header.
#include "gfx/Graphics_TextureDraw.h"

#include <cmath>

#include "data/GameHeader.h"
#include "gfx/Camera.h"
#include "gfx/Graphics_Draw.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TPageEntry.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"

// Turns image draws into textured triangles in the vertex batch. A writer looks up its entry, has
// Place work out four screen corners and a UV helper the matching texture rectangle, and packs the
// colour; DrawQuadOf then allocates six vertices, which WriteQuad fills in a given slot order. The
// two tiled writers allocate for themselves: the table one makes a fan per tile, the page one
// packs many tiles into a triangle list. Depth and the corner-id switch held here are read at the
// time of the call, so both must be set before drawing.
TextureDrawState g_GfxTextureDraw;
TextureDrawState& TextureDraw_State() { return g_GfxTextureDraw; }


// Bit 0 and bit 16 of the colour word. Giving up these two lowest bits shifts red and blue by at
// most 1 of 255 each.
static const uint32_t CORNER_BITS = 0x00010001u;
// Corner id of each of the six slots.
static const uint32_t SLOT_IDS[6] = {0x0u, 0x1u, 0x10000u, 0x10000u, 0x10001u, 0x0u};
// Corners (top-left, top-right, bottom-right, bottom-left) of each slot.
static const int STANDARD_ORDER[6] = {0, 1, 2, 2, 3, 0};
// Splits the quad along the top-right to bottom-left diagonal, where STANDARD_ORDER splits it from
// top-left to bottom-right. The diagonal decides how unequal corner colours blend across the quad.
static const int PART_ORDER[6] = {0, 1, 3, 1, 2, 3};
// The same diagonal as PART_ORDER, but starting at the bottom-left corner.
static const int TILE_ORDER[6] = {3, 0, 1, 1, 2, 3};
// In radians, about 0.06 degrees: ignoring a smaller turn misplaces the far edge of a 1000-pixel
// image by less than a pixel.
static const float EXT_THRESHOLD = 0.001f;
// Ten times coarser, about 0.6 degrees, and used by the four-colour writers.
static const float GENERAL_THRESHOLD = 0.01f;

static uint32_t AlphaByte(float product)
{
    // The negated test also sends NaN to 0; converting NaN or a value of -1 or less to an unsigned
    // integer would be undefined.
    if (!(product > 0.0f)) return 0;
    return product >= 255.0f ? 255u : (uint32_t)product;
}

// An alpha of 0.5 gives 127.5, cut to 127, so 0xFFFFFF becomes 0x7FFFFFFF. The top byte of the
// incoming colour is dropped.
uint32_t GR_PackColour(uint32_t colour, float alpha)
{
    return (colour & 0xFFFFFFu) | AlphaByte(alpha * 255.0f) << 24;
}

// Here an alpha of 0.5 gives 128, because lround takes halves away from zero. The two packers
// therefore differ by one step for many alphas and are not interchangeable.
uint32_t GR_PackColourRounded(uint32_t colour, float alpha)
{
    float product = alpha * 255.0f;
    // NaN fails the comparison and becomes 0 before it can reach lround.
    if (!(product > 0.0f)) product = 0.0f;
    if (product > 255.0f) product = 255.0f;
    return (colour & 0xFFFFFFu) | (uint32_t)std::lround(product) << 24;
}

// A quad's four corners on the screen, top-left first, clockwise.
struct Quad {
    float x[4], y[4];
};

// The local rectangle (l, t)-(r, b) about the pivot, turned by angle unless
// it is below the threshold.
static Quad Place(float px, float py, float l, float t, float r, float b, float angle, float threshold)
{
    // Corners run clockwise from the top-left, the numbering that the slot orders, the colours and
    // the texture coordinates share.
    const float lx[4] = {l, r, r, l}, ly[4] = {t, t, b, b};
    Quad q;
    // A small angle takes this path without sine and cosine, so edges stay exactly axis-aligned.
    if (std::fabs(angle) < threshold) {
        for (int i = 0; i < 4; i++) {
            q.x[i] = px + lx[i];
            q.y[i] = py + ly[i];
        }
        return q;
    }
    float s = std::sin(angle), c = std::cos(angle);
    for (int i = 0; i < 4; i++) {
        // With y pointing down, this turns counter-clockwise: at a quarter turn s is 1 and c is 0,
        // so the local point (10, 0) lands at (px, py - 10), straight above the pivot.
        q.x[i] = px + lx[i] * c + ly[i] * s;
        q.y[i] = py - lx[i] * s + ly[i] * c;
    }
    return q;
}

// A pivot of (0, 0) makes the arguments screen positions, and angle 0 under threshold 1 selects
// the path without rotation.
static Quad Rectangle(float l, float t, float r, float b) { return Place(0, 0, l, t, r, b, 0, 1); }

// Edges of the sampled area in texture coordinates, where pixels have already been multiplied by
// the texture's inverse size.
struct UVRect {
    float left, top, right, bottom;
};

// Six vertices of the quad in the slot order, with one colour per corner.
static void WriteQuad(VertexPosColourUV* v, const Quad& q, const uint32_t* colours, const UVRect& uv,
                      const int* order, bool cornerIds)
{
    const float u[4] = {uv.left, uv.right, uv.right, uv.left}, w[4] = {uv.top, uv.top, uv.bottom, uv.bottom};
    float z = GR_3D_GetDepth();
    for (int slot = 0; slot < 6; slot++) {
        // Position, colour and texture coordinate are all fetched by the same corner number, so a
        // different order changes only the triangle split, not which texel sits at which corner.
        int corner = order[slot];
        uint32_t colour = colours[corner];
        // The id belongs to the slot, not to the corner. The old low bits must be cleared first,
        // or a white vertex would read as id 3 in every slot.
        if (cornerIds) colour = (colour & ~CORNER_BITS) | SLOT_IDS[slot];
        v[slot] = VertexPosColourUV{q.x[corner], q.y[corner], z, colour, u[corner], w[corner]};
    }
}

// One quad of a texture object: false when the batch refuses it.
static bool DrawQuadOf(GLTexture* texture, const Quad& q, const uint32_t* colours, const UVRect& uv,
                       const int* order, bool cornerIds)
{
    // The 24 bytes are three position floats, a colour word and two texture coordinates of four
    // bytes each; it has to change together with VertexPosColourUV.
    auto* v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLELIST, texture, 24, 6);
    if (v == nullptr) return false;
    // Ids need both the writer's consent and the global switch, so a writer passing false keeps
    // its colours exact even in corner-id mode.
    WriteQuad(v, q, colours, uv, order, cornerIds && g_GfxTextureDraw.cornerIdEnabled);
    return true;
}

// The entry must not be null here; the writers return false before they get this far.
static bool DrawQuad(const TextureEntry* texture, const Quad& q, const uint32_t* colours, const UVRect& uv,
                     const int* order, bool cornerIds)
{
    return DrawQuadOf(texture->texture, q, colours, uv, order, cornerIds);
}

// Works on a texture object directly, without a table lookup. It packs no alpha and marks no
// corner ids, so the colour words reach the vertices unchanged.
bool GR_Texture_WriteQuad(GLTexture* texture, uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4,
                          float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float uLeft,
                          float vTop, float uRight, float vBottom)
{
    const Quad q = {{x1, x2, x3, x4}, {y1, y2, y3, y4}};
    const uint32_t colours[4] = {colour1, colour2, colour3, colour4};
    return DrawQuadOf(texture, q, colours, UVRect{uLeft, vTop, uRight, vBottom}, STANDARD_ORDER, false);
}

static bool DrawOneColour(const TextureEntry* texture, const Quad& q, uint32_t colour, const UVRect& uv,
                          bool cornerIds)
{
    const uint32_t colours[4] = {colour, colour, colour, colour};
    return DrawQuad(texture, q, colours, uv, STANDARD_ORDER, cornerIds);
}

// The colour for writers that take none: white, with the current global alpha in the top byte.
static uint32_t DrawWhite() { return GR_PackColour(0xFFFFFF, GR_GetAlpha()); }

// Table entries.

static UVRect EntryUV(const TextureEntry* texture)
{
    // The image may fill only part of its texture: a width of 100 with an inverse width of 1/128
    // ends at 0.78125 rather than 1.
    return {0, 0, texture->width * texture->inverseWidth, texture->height * texture->inverseHeight};
}

static UVRect PartUV(const TextureEntry* texture, float left, float top, float w, float h)
{
    // Nothing is clamped to the image, so a part reaching past its edge gets coordinates past that
    // edge too.
    return {left * texture->inverseWidth, top * texture->inverseHeight, (left + w) * texture->inverseWidth,
            (top + h) * texture->inverseHeight};
}

bool GR_Texture_Draw(int index, float x, float y)
{
    const TextureEntry* texture = GR_Texture_GetEntry(index);
    if (texture == nullptr) return false;
    Quad q = Rectangle(x, y, x + texture->width, y + texture->height);
    return DrawOneColour(texture, q, DrawWhite(), EntryUV(texture), true);
}

bool GR_Texture_DrawExt(int index, uint32_t colour, float xorigin, float yorigin, float x, float y, float xscale,
                        float yscale, float angle, float alpha)
{
    // The const is cast away because the repair below is written into the table entry, where later
    // draws find it.
    auto* texture = (TextureEntry*)GR_Texture_GetEntry(index);
    if (texture == nullptr) return false;
    // One zero side is enough to replace both, so 0 x 64 becomes 8 x 8. The inverses must change
    // with the sizes: 8 * 0.125 makes EntryUV span 0 to 1.
    if (texture->width == 0 || texture->height == 0) {
        texture->width = texture->height = 8;
        texture->inverseWidth = texture->inverseHeight = 0.125f;
    }
    // The origin is scaled with the image so that it lands on (x, y). With width 32, origin 16 and
    // xscale 2 the quad runs from x - 32 to x + 32; with xscale -1 it runs from x + 16 to x - 16,
    // a mirrored image.
    float bx = xorigin * xscale, by = yorigin * yscale;
    Quad q = Place(x, y, -bx, -by, texture->width * xscale - bx, texture->height * yscale - by, angle, EXT_THRESHOLD);
    return DrawOneColour(texture, q, GR_PackColour(colour, alpha), EntryUV(texture), false);
}

bool GR_Texture_DrawPart(int index, uint32_t colour, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, float angle, float alpha)
{
    const TextureEntry* texture = GR_Texture_GetEntry(index);
    if (texture == nullptr) return false;
    // The part's own top-left corner is the pivot, so rotation swings the part around (x, y) and
    // no origin is involved.
    Quad q = Place(x, y, 0, 0, width * xscale, height * yscale, angle, EXT_THRESHOLD);
    return DrawOneColour(texture, q, GR_PackColour(colour, alpha), PartUV(texture, left, top, width, height), false);
}

bool GR_Texture_DrawGeneral(int index, uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4,
                            float left, float top, float width, float height, float x, float y, float xscale,
                            float yscale, float angle, float alpha)
{
    const TextureEntry* texture = GR_Texture_GetEntry(index);
    if (texture == nullptr) return false;
    Quad q = Place(x, y, 0, 0, width * xscale, height * yscale, angle, GENERAL_THRESHOLD);
    // The single alpha is applied to the four colours separately, replacing whatever their top
    // bytes held.
    const uint32_t colours[4] = {GR_PackColour(colour1, alpha), GR_PackColour(colour2, alpha),
                                 GR_PackColour(colour3, alpha), GR_PackColour(colour4, alpha)};
    return DrawQuad(texture, q, colours, PartUV(texture, left, top, width, height), STANDARD_ORDER, false);
}

// The first whole-pixel tile start at or before the area's start.
static int TileStart(int start, int pitch, float areaStart)
{
    // The remainder keeps the sign of start, so one step back for positive values leaves a start
    // above -pitch and at most 0. The loop then walks forward: start 70, pitch 32 and area start
    // 100 give 6, then -26, then 6, 38 and 70, whose tile spans 70 to 102. The pitch must be
    // positive, which the caller checks.
    start %= pitch;
    if (start >= 1) start -= pitch;
    while ((float)(start + pitch) < areaStart) start += pitch;
    return start;
}

bool GR_Texture_DrawTiled(int index, bool htiled, bool vtiled, uint32_t colour, float xorigin, float yorigin,
                          float x, float y, float xscale, float yscale, float areaLeft, float areaTop,
                          float areaWidth, float areaHeight, float alpha)
{
    const TextureEntry* texture = GR_Texture_GetEntry(index);
    if (texture == nullptr) return false;
    // Steps are whole pixels while the image keeps its fractional size: 25 * 1.5 steps by 37 but
    // draws 37.5 wide, so neighbours overlap by half a pixel instead of leaving a gap.
    int tw = (int)(texture->width * xscale);
    float th = texture->height * yscale;
    int rowPitch = (int)th;
    // A pitch of 0 would divide by zero in TileStart and keep the loops from advancing. Negative
    // scales end here as well.
    if (tw <= 0 || rowPitch <= 0) return false;
    uint32_t word = GR_PackColourRounded(colour, alpha);
    int startX = (int)std::lround(x);
    if (htiled) startX = TileStart(startX, tw, areaLeft);
    float areaRight = areaLeft + areaWidth, areaBottom = areaTop + areaHeight;
    // This has to be tested before the loop, whose condition lets the first column through
    // unchecked. Lying wholly right of the area counts as success.
    if (!((float)startX < areaRight)) return true;
    int startY = (int)std::lround(y);
    if (vtiled) startY = TileStart(startY, rowPitch, areaTop);
    UVRect uv = EntryUV(texture);
    const float u[4] = {0, uv.right, uv.right, 0}, w[4] = {0, 0, uv.bottom, uv.bottom};
    float z = GR_3D_GetDepth(), imageWidth = texture->width * xscale;
    // The first column is accepted by X == startX; further columns need htiled and a start left of
    // the area's right edge.
    for (int X = startX; X == startX || (htiled && (float)X < areaRight); X += tw) {
        for (int Y = startY; (float)Y < areaBottom; Y += rowPitch) {
            float left = (float)X - xorigin * xscale, top = (float)Y - yorigin * yscale;
            const float cx[4] = {left, left + imageWidth, left + imageWidth, left};
            const float cy[4] = {top, top, top + th, top + th};
            auto* v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLEFAN, texture->texture, 24, 4);
            // Tiles already written stay in the batch when a later one is refused.
            if (v == nullptr) return false;
            for (int i = 0; i < 4; i++) v[i] = VertexPosColourUV{cx[i], cy[i], z, word, u[i], w[i]};
            // Without vertical tiling one row is enough, and the loop's condition has already
            // skipped it if it starts below the area.
            if (!vtiled) break;
        }
    }
    return true;
}

// Page entries.

static UVRect PageUV(const TPageEntry* entry, const TextureEntry* texture)
{
    // The rectangle is measured in stored page pixels (w, h), whereas drawing uses cropWidth and
    // cropHeight. An image stored 64 wide with a cropWidth of 128 is therefore shown at twice its
    // stored size.
    return {entry->x * texture->inverseWidth, entry->y * texture->inverseHeight,
            (entry->x + entry->w) * texture->inverseWidth, (entry->y + entry->h) * texture->inverseHeight};
}

// The entry's texture, or null for a null entry or a missing texture.
static const TextureEntry* PageTexture(const TPageEntry* entry)
{
    return entry ? GR_Texture_GetEntry(entry->texture) : nullptr;
}

static void RepairTargetSize(const TPageEntry* entry)
{
    // Writes into the shared entry despite the const parameter, so the repaired size outlasts this
    // draw.
    auto* repaired = (TPageEntry*)entry;
    if (repaired->cropWidth == 0) repaired->cropWidth = 1;
    if (repaired->cropHeight == 0) repaired->cropHeight = 1;
}

bool GR_TPageEntry_Draw(const TPageEntry* entry, float x, float y)
{
    const TextureEntry* texture = PageTexture(entry);
    if (texture == nullptr) return false;
    RepairTargetSize(entry);
    // The offsets put the trimmed image back where its pixels sat in the untrimmed one.
    float left = x + entry->xOffset, top = y + entry->yOffset;
    Quad q = Rectangle(left, top, left + entry->cropWidth, top + entry->cropHeight);
    return DrawOneColour(texture, q, DrawWhite(), PageUV(entry, texture), true);
}

bool GR_TPageEntry_DrawPos(const TPageEntry* entry, uint32_t colour, float x1, float y1, float x2, float y2, float x3,
                           float y3, float x4, float y4, float alpha)
{
    const TextureEntry* texture = PageTexture(entry);
    if (texture == nullptr) return false;
    // The size comes entirely from the given corners; cropWidth and cropHeight are not read, so no
    // repair is needed.
    const Quad q = {{x1, x2, x3, x4}, {y1, y2, y3, y4}};
    return DrawOneColour(texture, q, GR_PackColour(colour, alpha), PageUV(entry, texture), true);
}

bool GR_TPageEntry_DrawExt(const TPageEntry* entry, uint32_t colour, float xorigin, float yorigin, float x, float y,
                           float xscale, float yscale, float angle, float alpha)
{
    const TextureEntry* texture = PageTexture(entry);
    if (texture == nullptr) return false;
    RepairTargetSize(entry);
    // The origin is given in the untrimmed image. With origin 32, xOffset 10 and scale 1, bx is
    // 22, so the stored pixels begin at x - 32 + 10.
    float bx = (xorigin - entry->xOffset) * xscale, by = (yorigin - entry->yOffset) * yscale;
    Quad q = Place(x, y, -bx, -by, entry->cropWidth * xscale - bx, entry->cropHeight * yscale - by, angle,
                   EXT_THRESHOLD);
    return DrawOneColour(texture, q, GR_PackColour(colour, alpha), PageUV(entry, texture), true);
}

// A part of the untrimmed image moved onto the trimmed one: the part's left
// and top inside the stored image, its size and the position of its first
// stored pixel.
struct TrimmedPart {
    float left, top, width, height, x, y;
};

static TrimmedPart Trim(const TPageEntry* entry, float left, float top, float width, float height, float x, float y,
                        float xscale, float yscale, float angle)
{
    float s = std::sin(angle), c = std::cos(angle);
    TrimmedPart part = {left, top, width, height, x, y};
    // The part begins in the trimmed border. With left 0, xOffset 10, width 50, xscale 2 and no
    // rotation, x moves right by 20, width drops to 40 and left becomes 0. A part lying wholly in
    // the border ends with a width of 0 or less.
    if (left < entry->xOffset) {
        float d = entry->xOffset - left;
        // The shift follows the rotated horizontal axis used by Place, and trunc keeps it to whole
        // pixels.
        part.x += std::trunc(c * d * xscale);
        part.y -= std::trunc(s * d * yscale);
        part.width -= d;
        part.left = 0;
    } else {
        // The part begins inside the stored image, so only its left edge is re-expressed; position
        // and width stand.
        part.left -= entry->xOffset;
    }
    if (top < entry->yOffset) {
        float d = entry->yOffset - top;
        part.y += std::trunc(c * d * yscale);
        part.x += std::trunc(s * d * xscale);
        part.height -= d;
        part.top = 0;
    } else {
        part.top -= entry->yOffset;
    }
    return part;
}

bool GR_TPageEntry_DrawPart(const TPageEntry* entry, uint32_t colour, float left, float top, float width,
                            float height, float x, float y, float xscale, float yscale, float angle, float alpha)
{
    const TextureEntry* texture = PageTexture(entry);
    if (texture == nullptr) return false;
    TrimmedPart part = Trim(entry, left, top, width, height, x, y, xscale, yscale, angle);
    // Cuts the part at the stored image's far edge: left 30 and width 20 against a cropWidth of 40
    // leave 10.
    float w = part.left + part.width > entry->cropWidth ? entry->cropWidth - part.left : part.width;
    float h = part.top + part.height > entry->cropHeight ? entry->cropHeight - part.top : part.height;
    // Also guards the divisions below: part.left is not negative, so a cropWidth of 0 yields a w
    // of 0 or less and returns here.
    if (w <= 0 || h <= 0) return true;
    // Page pixels per target pixel. Stored at 64 for a cropWidth of 128, the ratio is 0.5, and a
    // part starting at 20 samples from page pixel 10 of the image.
    float rx = (float)entry->w / (float)entry->cropWidth, ry = (float)entry->h / (float)entry->cropHeight;
    UVRect uv;
    uv.left = (part.left * rx + entry->x) * texture->inverseWidth;
    uv.top = (part.top * ry + entry->y) * texture->inverseHeight;
    uv.right = uv.left + w * rx * texture->inverseWidth;
    uv.bottom = uv.top + h * ry * texture->inverseHeight;
    Quad q = Place(part.x, part.y, 0, 0, w * xscale, h * yscale, angle, EXT_THRESHOLD);
    uint32_t word = GR_PackColour(colour, alpha);
    const uint32_t colours[4] = {word, word, word, word};
    return DrawQuad(texture, q, colours, uv, PART_ORDER, true);
}

bool GR_TPageEntry_DrawGeneral(const TPageEntry* entry, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                               uint32_t colour4, float left, float top, float width, float height, float x, float y,
                               float xscale, float yscale, float angle, float alpha)
{
    const TextureEntry* texture = PageTexture(entry);
    if (texture == nullptr) return false;
    TrimmedPart part = Trim(entry, left, top, width, height, x, y, xscale, yscale, angle);
    float w = part.width < entry->cropWidth ? part.width : entry->cropWidth;
    float h = part.height < entry->cropHeight ? part.height : entry->cropHeight;
    UVRect uv = {(part.left + entry->x) * texture->inverseWidth, (part.top + entry->y) * texture->inverseHeight,
                 (part.left + entry->x + w) * texture->inverseWidth, (part.top + entry->y + h) * texture->inverseHeight};
    Quad q = Place(part.x, part.y, 0, 0, w * xscale, h * yscale, angle, GENERAL_THRESHOLD);
    // Uses the rounding packer, so an alpha of 0.5 gives 128 here and 127 in
    // GR_TPageEntry_DrawPart.
    const uint32_t colours[4] = {GR_PackColourRounded(colour1, alpha), GR_PackColourRounded(colour2, alpha),
                                 GR_PackColourRounded(colour3, alpha), GR_PackColourRounded(colour4, alpha)};
    return DrawQuad(texture, q, colours, uv, STANDARD_ORDER, true);
}

// The tile start at or before the bound, and how many tiles of the pitch
// cover the bounds from there.
static void TileSpan(float* start, float pitch, float low, float high, int64_t* count)
{
    *start = low + (float)std::fmod((double)*start - low, (double)pitch) - pitch;
    // The start can lie almost two pitches before low, which the extra 2 makes up for. With pitch
    // 32, bounds 0 to 100 and start 70, the start becomes -26 and 6 tiles reach 166.
    float total = pitch * ((pitch - 1 + (high - low)) / pitch + 2);
    *count = (int64_t)(total / pitch);
}

bool GR_TPageEntry_DrawTiled(const TPageEntry* entry, bool htiled, bool vtiled, uint32_t colour, float xorigin,
                             float yorigin, float x, float y, float xscale, float yscale, float alpha)
{
    // Besides very small scales this refuses zero and negative ones, which would give no positive
    // pitch.
    if (entry == nullptr || xscale < 0.0001f || yscale < 0.0001f) return false;
    const TextureEntry* texture = PageTexture(entry);
    if (texture == nullptr) return false;
    // Under a camera that is not 2D the tiling flags are dropped, and the image is drawn once by
    // the branch below.
    if (GameHeader.layerModel) {
        CCamera* camera = Camera_GetActive(&g_GfxCameras);
        if (camera && !Camera_Is2D(camera)) htiled = vtiled = false;
    }
    if (!htiled && !vtiled) {
        return GR_TPageEntry_DrawExt(entry, colour, xorigin, yorigin, x, y, xscale, yscale, 0, alpha);
    }
    // The pitch comes from the untrimmed size, so trimmed transparent borders remain as gaps
    // between the drawn quads.
    float tw = entry->fullWidth * xscale, th = entry->fullHeight * yscale;
    // A tiled axis without an untrimmed size has no pitch to step by.
    if ((htiled && !(tw > 0)) || (vtiled && !(th > 0))) return true;
    const int32_t* bounds = GR_Device().viewBounds;
    // Tiles smaller than a pixel of the viewport: every k-th tile is drawn
    // k times as large, k the tiles per pixel, so one call draws no more
    // tiles than the pixels it covers (a scale of 0.0001 would otherwise ask
    // for billions) and each pixel still shows a tile.
    auto tilesPerPixel = [](float pitch, int32_t low, int32_t high, int32_t port) {
        // Room units per viewport pixel, or 1 if either extent is empty. A view 1000 wide on 500
        // pixels gives 2; a pitch of 0.5 then means 4 tiles per pixel, and tiles are drawn 4 times
        // as large.
        double perPixel = port > 0 && high > low ? (double)(high - low) / port : 1.0;
        double tiles = perPixel / pitch;
        return tiles > 1 ? (float)std::ceil(tiles) : 1.0f;
    };
    float kx = 1, ky = 1;
    int64_t columns = 1, rows = 1;
    if (htiled) {
        // The pitch must be enlarged before TileSpan counts with it; the same factor later scales
        // the offset and the quad size.
        kx = tilesPerPixel(tw, bounds[0], bounds[2], GR_Device().viewport[2]);
        tw *= kx;
        TileSpan(&x, tw, (float)bounds[0], (float)bounds[2], &columns);
    }
    if (vtiled) {
        ky = tilesPerPixel(th, bounds[1], bounds[3], GR_Device().viewport[3]);
        th *= ky;
        TileSpan(&y, th, (float)bounds[1], (float)bounds[3], &rows);
    }
    if (columns < 1 || rows < 1) return true;
    // Whole rows per allocation while a row fits in the batch; a wider row
    // is cut into pieces of as many tiles as fit.
    const int64_t fit = VertexBatch_MaxVertices() / 6;
    // With room for 100 tiles, 30 columns and 10 rows give 100 / 30 * 30 = 90, three whole rows at
    // a time, and the last allocation holds 30. With 250 columns the pieces are 100 tiles each.
    int64_t perAllocation = columns * rows <= fit ? columns * rows : columns <= fit ? fit / columns * columns : fit;
    uint32_t word = GR_PackColour(colour, alpha);
    const uint32_t colours[4] = {word, word, word, word};
    UVRect uv = PageUV(entry, texture);
    float left0 = x + entry->xOffset * xscale * kx, top0 = y + entry->yOffset * yscale * ky;
    float width = entry->cropWidth * xscale * kx, height = entry->cropHeight * yscale * ky;
    // Read here because this writer calls WriteQuad directly and so bypasses the check in
    // DrawQuadOf.
    bool cornerIds = g_GfxTextureDraw.cornerIdEnabled;
    for (int64_t first = 0; first < columns * rows; first += perAllocation) {
        int64_t count = columns * rows - first < perAllocation ? columns * rows - first : perAllocation;
        auto* v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLELIST, texture->texture, 24, (int)(count * 6));
        if (v == nullptr) return false;
        for (int64_t tile = first; tile < first + count; tile++) {
            // Tiles are numbered row by row: with 30 columns, tile 95 is column 5 of row 3.
            // Deriving the position from the number lets an allocation begin in mid-row.
            float left = left0 + (float)(tile % columns) * tw, top = top0 + (float)(tile / columns) * th;
            WriteQuad(v, Rectangle(left, top, left + width, top + height), colours, uv, TILE_ORDER, cornerIds);
            v += 6;
        }
    }
    return true;
}
