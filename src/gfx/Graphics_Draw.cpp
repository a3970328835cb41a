// Shapes and the draw colour: see the header.
#include "gfx/Graphics_Draw.h"

#include <algorithm>
#include <cmath>

#include "gfx/Surface.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"

// Turns shape calls into vertices in the shared vertex batch, while a clear flushes the batch and
// goes straight to the device. A shape asks for room through Plain or Textured, gives up when it
// gets null, and otherwise fills in position, current depth and colour. Many plain forms just hand
// the draw colour to their Colour form, which puts the draw alpha into the top byte. Round shapes
// read a sine and cosine table that GR_Draw_Init must have built first. A primitive gathers its
// vertices in g_GfxDraw between begin and end, and only the end copies them to the batch.
GfxDrawState g_GfxDraw;


// Moves a whole coordinate off the pixel boundary, 10 becoming 10.01, so that rasterising does not
// hang on a tie between two pixels.
static const float OFFSET = 0.01f;


// Red sits in the low byte, so (255, 128, 0) gives 0x0080FF. Each channel is masked, not clamped:
// 256 wraps to 0. The alpha byte stays 0.
uint32_t GR_MakeColour(int r, int g, int b)
{
    return ((uint32_t)b & 0xFF) << 16 | ((uint32_t)g & 0xFF) << 8 | ((uint32_t)r & 0xFF);
}

// With alpha 128 the colour 0x0000FF becomes 0x800000FF. The stored alpha is kept in 0..255, so
// the shift fills the top byte exactly.
static uint32_t WithDrawAlpha(uint32_t colour) { return (uint32_t)g_GfxDraw.alpha << 24 | (colour & 0xFFFFFFu); }

void GR_SetColour(uint32_t colour) { g_GfxDraw.colour = WithDrawAlpha(colour); }

int32_t GR_AlphaByte(float alpha)
{
    // The negated test also sends NaN to 0, which a plain alpha <= 0 would let through to the
    // cast.
    if (!(alpha > 0.0f)) return 0;
    return alpha >= 1.0f ? 255 : (int32_t)(alpha * 255.0f);
}

void GR_SetAlpha(float alpha)
{
    g_GfxDraw.alpha = GR_AlphaByte(alpha);
    // The stored colour carries its own copy of the alpha, and FilledBox and the vertex calls use
    // it as it is, so it has to be stamped again here.
    g_GfxDraw.colour = WithDrawAlpha(g_GfxDraw.colour);
}

uint32_t GR_GetColour() { return g_GfxDraw.colour; }

// Does not return exactly what was set: 0.5 is stored as 127 and read back as about 0.498.
float GR_GetAlpha() { return (float)g_GfxDraw.alpha / 255.0f; }

// A surface target whose texture is larger than it, seen whole, gets its
// clear widened by one pixel (within the texture), so the texel next to its
// edge that nearest or linear sampling may reach is cleared too.
void GR_Draw_Clear(uint32_t colour)
{
    // Shapes still waiting in the batch were asked for before the clear; drawn later they would
    // appear on top of it.
    VertexBatch_Flush();
    const Surface* surface = Surface_Get(g_GfxSurfaces.targets[0]);
    int textureWidth = 0, textureHeight = 0;
    const int32_t* view = GR_Device().viewport;
    // The view must match the surface exactly, because a smaller or shifted view means that only a
    // part is to be cleared.
    bool widen = surface != nullptr && GR_Texture_GetTextureSize(surface->texture, &textureWidth, &textureHeight) &&
                 (textureWidth > surface->width || textureHeight > surface->height) && view[0] == 0 &&
                 view[1] == 0 && view[2] == surface->width && view[3] == surface->height;
    if (!widen) {
        GR_Clear(colour, 0, 7, 1.0f);
        return;
    }
    // A 100 by 60 surface in a 128 by 64 texture is cleared as 101 by 61. If the texture is also
    // 100 wide, the minimum keeps the width at 100.
    GR_SetViewport(0, 0, std::min(surface->width + 1, textureWidth), std::min(surface->height + 1, textureHeight));
    GR_Clear(colour, 0, 7, 1.0f);
    // Later drawing expects the view to match the surface again.
    GR_SetViewport(0, 0, surface->width, surface->height);
}

void GR_Draw_ClearAlpha(uint32_t colour, float alpha)
{
    // The clear uses the top byte as given and not the draw alpha, so the alpha is packed into the
    // colour here.
    GR_Draw_Clear((colour & 0xFFFFFFu) | (uint32_t)GR_AlphaByte(alpha) << 24);
}

// Vertices on the white texture.

static GLTexture* White() { return GR_Texture_Get(GR_Device().whiteTexture); }

// The 16 is the vertex size in bytes, three floats and a colour word, and must change together
// with the vertex type. Callers have to check for null.
static VertexPosColour* Plain(int kind, int count)
{
    return (VertexPosColour*)VertexBatch_Alloc(kind, White(), 16, count);
}

static VertexPosColourUV* Textured(int kind, int count)
{
    // Eight bytes more than the plain vertex, for u and v.
    return (VertexPosColourUV*)VertexBatch_Alloc(kind, White(), 24, count);
}

// The depth is read as the vertex is made, so a later change of depth does not move shapes already
// in the batch.
static VertexPosColour PlainAt(float x, float y, uint32_t colour) { return {x, y, GR_3D_GetDepth(), colour}; }

static VertexPosColourUV TexturedAt(float x, float y, uint32_t colour)
{
    return {x, y, GR_3D_GetDepth(), colour, 0.0f, 0.0f};
}

// Points and lines.

void GR_Draw_PointColour(uint32_t colour, float x, float y)
{
    VertexPosColour* v = Plain(PR_POINTLIST, 1);
    if (v) v[0] = PlainAt(x + OFFSET, y + OFFSET, WithDrawAlpha(colour));
}

void GR_Draw_Point(float x, float y) { GR_Draw_PointColour(g_GfxDraw.colour, x, y); }

void GR_Draw_LineColour(uint32_t colour1, uint32_t colour2, float x1, float y1, float x2, float y2)
{
    VertexPosColour* v = Plain(PR_LINELIST, 2);
    if (v == nullptr) return;
    v[0] = PlainAt(x1 + OFFSET, y1 + OFFSET, WithDrawAlpha(colour1));
    v[1] = PlainAt(x2 + OFFSET, y2 + OFFSET, WithDrawAlpha(colour2));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2)
{
    GR_Draw_LineColour(g_GfxDraw.colour, g_GfxDraw.colour, x1, y1, x2, y2);
}

void GR_Draw_LineWidthColour(uint32_t colour1, uint32_t colour2, float x1, float y1, float x2, float y2, float width)
{
    float dx = x2 - x1, dy = y2 - y1, length = std::sqrt(dx * dx + dy * dy);
    // A line without length has no direction to widen along, and the division below would be by
    // zero.
    if (length == 0.0f) return;
    VertexPosColour* v = Plain(PR_TRIANGLEFAN, 4);
    if (v == nullptr) return;
    x1 += OFFSET, y1 += OFFSET, x2 += OFFSET, y2 += OFFSET;
    // (ox, oy) is half the width at right angles to the line. From (0, 0) to (10, 0) with width 4
    // it is (0, 2), so the corners lie at y 2 and -2, before the 0.01 shift.
    float h = width / 2, ox = h * dy / length, oy = h * dx / length;
    uint32_t c1 = WithDrawAlpha(colour1), c2 = WithDrawAlpha(colour2);
    v[0] = PlainAt(x1 - ox, y1 + oy, c1);
    v[1] = PlainAt(x2 - ox, y2 + oy, c2);
    v[2] = PlainAt(x2 + ox, y2 - oy, c2);
    v[3] = PlainAt(x1 + ox, y1 - oy, c1);
}

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    GR_Draw_LineWidthColour(g_GfxDraw.colour, g_GfxDraw.colour, x1, y1, x2, y2, width);
}

// Triangles and rectangles.

void GR_Draw_TriangleColour(uint32_t colour1, uint32_t colour2, uint32_t colour3, bool outline, float x1, float y1,
                            float x2, float y2, float x3, float y3)
{
    VertexPosColourUV* v = Textured(outline ? PR_LINESTRIP : PR_TRIANGLELIST, outline ? 4 : 3);
    if (v == nullptr) return;
    v[0] = TexturedAt(x1, y1, WithDrawAlpha(colour1));
    v[1] = TexturedAt(x2, y2, WithDrawAlpha(colour2));
    v[2] = TexturedAt(x3, y3, WithDrawAlpha(colour3));
    // A line strip does not close by itself, so the first corner is repeated.
    if (outline) v[3] = v[0];
}

void GR_Draw_Triangle(bool outline, float x1, float y1, float x2, float y2, float x3, float y3)
{
    GR_Draw_TriangleColour(g_GfxDraw.colour, g_GfxDraw.colour, g_GfxDraw.colour, outline, x1, y1, x2, y2, x3, y3);
}

// A filled box covering (l, t) to (r, b) and its last pixel row and column.
static void FilledBox(float l, float t, float r, float b, uint32_t colour)
{
    VertexPosColourUV* v = Textured(PR_TRIANGLELIST, 6);
    if (v == nullptr) return;
    // Two triangles that share the diagonal from (l, t) to (r + 1, b + 1). With l 10 and r 12 the
    // box spans 10 to 13, which is the three columns 10, 11 and 12.
    const float xs[6] = {l, r + 1, r + 1, r + 1, l, l}, ys[6] = {t, t, b + 1, b + 1, b + 1, t};
    for (int i = 0; i < 6; i++) v[i] = TexturedAt(xs[i], ys[i], colour);
}

void GR_Draw_Rectangle(bool outline, float x1, float y1, float x2, float y2)
{
    // Sorting lets the caller give any two opposite corners.
    float l = std::fmin(x1, x2), r = std::fmax(x1, x2), t = std::fmin(y1, y2), b = std::fmax(y1, y2);
    if (!outline) {
        FilledBox(l, t, r, b, g_GfxDraw.colour);
        return;
    }
    const float xs[5] = {l, r, r, l, l}, ys[5] = {t, t, b, b, t};
    VertexPosColourUV* v = Textured(PR_LINESTRIP, 5);
    if (v == nullptr) return;
    for (int i = 0; i < 5; i++) v[i] = TexturedAt(xs[i] + OFFSET, ys[i] + OFFSET, g_GfxDraw.colour);
    // Line rasterising may leave out the end pixel of a segment, so the four corners are plotted
    // as points as well. The first four entries of xs and ys are the distinct corners.
    v = Textured(PR_POINTLIST, 4);
    if (v == nullptr) return;
    for (int i = 0; i < 4; i++) v[i] = TexturedAt(xs[i] + OFFSET, ys[i] + OFFSET, g_GfxDraw.colour);
}

// Only whole values move: 5 becomes 5.01 and 5.5 stays.
static float Nudged(float v) { return v == std::floor(v) ? v + OFFSET : v; }

void GR_Draw_RectangleColour(uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4, bool outline,
                             float x1, float y1, float x2, float y2)
{
    // k is what the far corner gains: a whole pixel when filled, so that its row and column are
    // covered, or just the 0.01 shift for an outline.
    float k = 1.0f;
    if (outline) {
        x1 += OFFSET;
        y1 += OFFSET;
        k = OFFSET;
    }
    // Filled from x 10 to 12 this gives l 10 and r 13.01; as an outline it gives 10.01 and 12.01.
    float l = std::fmin(x2 + k, x1), r = Nudged(std::fmax(x2 + k, x1));
    float t = std::fmin(y2 + k, y1), b = Nudged(std::fmax(y2 + k, y1));
    VertexPosColourUV* v = Textured(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, 5);
    if (v == nullptr) return;
    // The colours follow the sorted edges: colour1 goes to the top left, whichever corner was
    // given first.
    v[0] = TexturedAt(l, t, WithDrawAlpha(colour1));
    v[1] = TexturedAt(r, t, WithDrawAlpha(colour2));
    v[2] = TexturedAt(r, b, WithDrawAlpha(colour3));
    v[3] = TexturedAt(l, b, WithDrawAlpha(colour4));
    // Closes the outline. In the filled fan it only adds a triangle without area.
    v[4] = v[0];
}

// Circles, ellipses and rounded rectangles.

void GR_Draw_SetCirclePrecision(int precision)
{
    int p = precision < 4 ? 4 : precision;
    // Rounded down to a multiple of 4, so that a quarter circle ends exactly on a table entry, as
    // the rounded rectangle needs: 30 becomes 28, 100 becomes 64.
    p = p <= 64 ? p - p % 4 : 64;
    g_GfxDraw.precision = p;
    // Entry p repeats the angle of entry 0 after a full turn, so loops can read i + 1 without
    // wrapping. At p 64 this fills all 65 entries.
    for (int i = 0; i <= p; i++) {
        double angle = i * 2.0 * M_PI / p;
        g_GfxDraw.cos[i] = (float)std::cos(angle);
        g_GfxDraw.sin[i] = (float)std::sin(angle);
    }
}

int GR_Draw_GetCirclePrecision() { return g_GfxDraw.precision; }

void GR_Draw_EllipseColour(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2, float y2)
{
    // The ellipse fills the box between the two points; the absolute values make their order
    // irrelevant.
    float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = std::fabs(x1 - x2) / 2, ry = std::fabs(y1 - y2) / 2;
    int p = g_GfxDraw.precision;
    uint32_t c1 = WithDrawAlpha(centre), c2 = WithDrawAlpha(edge);
    if (outline) {
        // The extra vertex returns to the start and closes the strip. The centre colour has no use
        // in an outline.
        VertexPosColour* v = Plain(PR_LINESTRIP, p + 1);
        if (v == nullptr) return;
        for (int i = 0; i <= p; i++) v[i] = PlainAt(cx + rx * g_GfxDraw.cos[i], cy + ry * g_GfxDraw.sin[i], c2);
        return;
    }
    // One triangle per segment, from the centre to two neighbouring table entries: precision 24
    // takes 72 vertices.
    VertexPosColour* v = Plain(PR_TRIANGLELIST, 3 * p);
    if (v == nullptr) return;
    for (int i = 0; i < p; i++) {
        v[3 * i] = PlainAt(cx, cy, c1);
        v[3 * i + 1] = PlainAt(cx + rx * g_GfxDraw.cos[i], cy + ry * g_GfxDraw.sin[i], c2);
        v[3 * i + 2] = PlainAt(cx + rx * g_GfxDraw.cos[i + 1], cy + ry * g_GfxDraw.sin[i + 1], c2);
    }
}

void GR_Draw_Ellipse(bool outline, float x1, float y1, float x2, float y2)
{
    GR_Draw_EllipseColour(g_GfxDraw.colour, g_GfxDraw.colour, outline, x1, y1, x2, y2);
}

void GR_Draw_CircleColour(uint32_t centre, uint32_t edge, bool outline, float x, float y, float r)
{
    // A negative radius only swaps the corners of the box, so it draws the same circle as the
    // positive one.
    GR_Draw_EllipseColour(centre, edge, outline, x - r, y - r, x + r, y + r);
}

void GR_Draw_Circle(bool outline, float x, float y, float r)
{
    GR_Draw_CircleColour(g_GfxDraw.colour, g_GfxDraw.colour, outline, x, y, r);
}

void GR_Draw_RoundRectColour(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2, float y2,
                             float cornerWidth, float cornerHeight)
{
    float l = std::fmin(x1, x2), r = Nudged(std::fmax(x1, x2)), t = std::fmin(y1, y2), b = Nudged(std::fmax(y1, y2));
    float w = r - l, h = b - t;
    // The corner sizes are full widths and heights of the corner ellipse, not radii. Limiting them
    // to the box keeps the arcs from crossing; at the limit the shape is an ellipse.
    float cw = std::fmin(w, cornerWidth), ch = std::fmin(h, cornerHeight);
    float cx = (l + r) / 2, cy = (t + b) / 2;
    // Arc centres in table order, which with y pointing down is bottom right, bottom left, top
    // left, top right. With w 100 and cw 20 they lie 40 from the middle, and the radius of 10
    // reaches the edge at 50.
    const float arcX[4] = {cx + (w - cw) / 2, cx - (w - cw) / 2, cx - (w - cw) / 2, cx + (w - cw) / 2};
    const float arcY[4] = {cy + (h - ch) / 2, cy + (h - ch) / 2, cy - (h - ch) / 2, cy - (h - ch) / 2};
    int p = g_GfxDraw.precision, quarter = p / 4;
    // Four arcs of quarter + 1 points make p + 4, and v[0] and the closing vertex make p + 6: 30
    // at precision 24.
    VertexPosColourUV* v = Textured(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, p + 6);
    if (v == nullptr) return;
    uint32_t c2 = WithDrawAlpha(edge);
    int n = 1;
    for (int arc = 0; arc < 4; arc++) {
        // Both ends of the quarter are included, since neighbouring arcs share a table entry but
        // not a centre; the step between them is the straight side.
        for (int i = arc * quarter; i <= (arc + 1) * quarter; i++) {
            v[n++] = TexturedAt(arcX[arc] + cw / 2 * g_GfxDraw.cos[i], arcY[arc] + ch / 2 * g_GfxDraw.sin[i], c2);
        }
    }
    v[n] = v[1];
    // The fan needs its centre first. A strip has none, so it starts with a doubled point instead.
    v[0] = outline ? v[1] : TexturedAt(cx, cy, WithDrawAlpha(centre));
}

void GR_Draw_RoundRect(bool outline, float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight)
{
    GR_Draw_RoundRectColour(g_GfxDraw.colour, g_GfxDraw.colour, outline, x1, y1, x2, y2, cornerWidth, cornerHeight);
}

// The primitive builder.

void GR_Draw_PrimitiveBegin(int kind, int64_t texture)
{
    // Vertices of a primitive that was never ended are dropped here. The kind is stored unchecked;
    // the end ignores one it does not know.
    g_GfxDraw.primitive.count = 0;
    g_GfxDraw.primitive.kind = kind;
    GR_Texture_Mapping(texture, &g_GfxDraw.primitive.texture);
}

static void AddVertex(float x, float y, float u, float v, uint32_t colour)
{
    // Vertices past the 1001st are dropped without notice, which keeps the fixed array within
    // bounds.
    if (g_GfxDraw.primitive.count >= GR_PRIMITIVE_MAX_VERTICES) return;
    // The given u and v are mapped through the texture chosen at the begin, so the stored ones are
    // ready for the batch.
    GR_Texture_MapUV(&g_GfxDraw.primitive.texture, &u, &v);
    g_GfxDraw.primitive.vertices[g_GfxDraw.primitive.count++] = {x, y, GR_3D_GetDepth(), colour, u, v};
}

// Takes the alpha passed with the vertex in place of the draw alpha.
static uint32_t GivenColour(uint32_t colour, float alpha)
{
    return (colour & 0xFFFFFFu) | (uint32_t)GR_AlphaByte(alpha) << 24;
}

void GR_Draw_Vertex(float x, float y) { AddVertex(x, y, 0, 0, g_GfxDraw.colour); }

void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha)
{
    AddVertex(x, y, 0, 0, GivenColour(colour, alpha));
}

void GR_Draw_VertexTexture(float x, float y, float u, float v) { AddVertex(x, y, u, v, g_GfxDraw.colour); }

void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    AddVertex(x, y, u, v, GivenColour(colour, alpha));
}

void GR_Draw_PrimitiveEnd()
{
    // The number of whole primitives only decides whether there is anything to draw: two vertices
    // of a triangle strip give 0, five give 3.
    int n = g_GfxDraw.primitive.count, primitives;
    switch (g_GfxDraw.primitive.kind) {
    case PR_POINTLIST: primitives = n; break;
    case PR_LINELIST: primitives = n / 2; break;
    case PR_LINESTRIP: primitives = n - 1; break;
    case PR_TRIANGLELIST: primitives = n / 3; break;
    case PR_TRIANGLESTRIP:
    case PR_TRIANGLEFAN: primitives = n - 2; break;
    default: return;
    }
    if (primitives < 1) return;
    auto* v = (VertexPosColourUV*)VertexBatch_Alloc(g_GfxDraw.primitive.kind, GR_Texture_Get(g_GfxDraw.primitive.texture.index), 24, n);
    if (v == nullptr) return;
    // The stored vertices stay until the next begin, so a second end would emit them again.
    for (int i = 0; i < n; i++) v[i] = g_GfxDraw.primitive.vertices[i];
}

// Arrows, buttons and health bars.

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    float dx = x2 - x1, dy = y2 - y1, length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f) return;
    GR_Draw_Line(x1, y1, x2, y2);
    // The head is never longer than the line. From (0, 0) to (30, 0) with size 9, (a, b) is (9, 0)
    // and the head has its corners at (21, 3), (30, 0) and (21, -3).
    float s = std::fmin(length, size), a = dx * s / length, b = dy * s / length;
    GR_Draw_Triangle(false, x2 - a - b / 3, y2 - b + a / 3, x2, y2, x2 - a + b / 3, y2 - b - a / 3);
}

void GR_Draw_Button(bool up, float x1, float y1, float x2, float y2)
{
    // A pressed button swaps the two shades, so the light seems to fall from the other side.
    uint32_t light = WithDrawAlpha(up ? 0xFFFFFF : 0x808080), dark = WithDrawAlpha(up ? 0x808080 : 0xFFFFFF);
    GR_Draw_TriangleColour(light, light, light, false, x1, y1, x2, y1, x1, y2);
    GR_Draw_TriangleColour(dark, dark, dark, false, x1, y2, x2, y1, x2, y2);
    float X1 = x1 + 2, X2 = x2 - 2, Y1 = y1 + 2, Y2 = y2 - 2;
    // Drawn last to cover the middle of both triangles and leave only their rim. On a button less
    // than 4 wide or high the inset edges pass each other, hence the sorting.
    FilledBox(std::fmin(X1, X2), std::fmin(Y1, Y2), std::fmax(X1, X2), std::fmax(Y1, Y2), g_GfxDraw.colour);
}

static uint32_t Merge(uint32_t a, uint32_t b, float t)
{
    uint32_t merged = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Each channel is blended separately, from a at t 0 to b at t 1. Halfway between 0 and 255
        // is 127.5, rounded to 128. A t outside 0..1 could spill into the next channel.
        float channel = (float)(a >> shift & 0xFF) * (1 - t) + (float)(b >> shift & 0xFF) * t;
        merged |= (uint32_t)std::lround(channel) << shift;
    }
    return merged;
}

// A box as the colour rectangle draws it: filled, then (when asked) its
// black outline.
static void HealthBox(uint32_t colour, bool border, float x1, float y1, float x2, float y2)
{
    GR_Draw_RectangleColour(colour, colour, colour, colour, false, x1, y1, x2, y2);
    if (border) GR_Draw_RectangleColour(0, 0, 0, 0, true, x1, y1, x2, y2);
}

void GR_Draw_Healthbar(uint32_t backColour, uint32_t minColour, uint32_t midColour, uint32_t maxColour, int direction,
                       bool showBack, bool showBorder, float x1, float y1, float x2, float y2, float amount)
{
    if (showBack) HealthBox(backColour, showBorder, x1, y1, x2, y2);
    amount = amount < 0 ? 0 : amount > 100 ? 100 : amount;
    // The back is already drawn, so an empty bar still shows it.
    if (amount == 0) return;
    float part = amount / 100;
    // Only the edge that moves is changed. Direction 3 from y 10 to 110 with amount 25 sets y1 to
    // 85, leaving the lowest quarter.
    switch (direction) {
    case 1: x1 = x2 - (x2 - x1) * part; break;
    case 2: y2 = y1 + (y2 - y1) * part; break;
    case 3: y1 = y2 - (y2 - y1) * part; break;
    default: x2 = x1 + (x2 - x1) * part; break;
    }
    // Two blends that meet at midColour at 50: amount 25 is halfway from min to mid, 75 halfway
    // from mid to max.
    uint32_t colour = amount > 50 ? Merge(midColour, maxColour, (amount - 50) / 50) : Merge(minColour, midColour, amount / 50);
    HealthBox(colour, showBorder, x1, y1, x2, y2);
}

// The record starts with precision 24 but a table of zeros, with which every circle would shrink
// to its centre, so this must run before round shapes are drawn.
void GR_Draw_Init() { GR_Draw_SetCirclePrecision(24); }

void GR_Draw_Reset()
{
    g_GfxDraw.colour = 0xFF000000u;
    g_GfxDraw.alpha = 255;
    // The old vertices stay in the array, but with the count at 0 nothing reads them.
    g_GfxDraw.primitive.count = 0;
    g_GfxDraw.primitive.kind = 0;
    g_GfxDraw.primitive.texture = TextureMapping{-1, nullptr, 0.0f, 0.0f};
    GR_Draw_Init();
}
