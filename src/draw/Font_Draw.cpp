// Text drawing: see the header.
#include "draw/Font_Draw.h"

#include <cmath>

#include "core/Colour.h"
#include "data/Sprite.h"
#include "draw/Sprite_Draw.h"
#include "gfx/Font_Class.h"
#include "gfx/Graphics_TextureDraw.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"

// Lays out and draws one line of text, glyph by glyph. Each public function fills a TextLine and
// hands it to DrawLine, which finds the glyph of each unit, draws it and moves the pen held in
// that same TextLine. Plain texture glyphs go through AddQuad into the vertex batch, while
// gradient glyphs and sprite fonts go to the general drawing routines. The transformed variants
// must call SetAngle before DrawLine, since it sets the direction the pen follows. The gradient
// variants measure the text first, because a glyph's colours depend on its share of the whole
// width.
static const float DEGREES_TO_RADIANS = 0.017453292f;
// The lowest bit of the first and of the third byte of the colour word. Giving these up to the
// corner mark changes either byte by at most 1 out of 255.
static const uint32_t CORNER_BITS = 0x00010001u;
// Corner marks of the quad's corners: top-left, top-right, bottom-right, bottom-left.
static const uint32_t CORNER_IDS[4] = {0, 0x00000001u, 0x00010000u, 0x00010001u};

// One line's placement: pen, scales, the baseline's direction and the
// colours (four corners of the whole line for a gradient).
struct TextLine {
    // DrawLine advances this pen in place, so a TextLine serves for one call only.
    float x, y;
    float xscale, yscale;
    float cosine, sine;
    bool rotated;          // else the baseline is level
    float degrees;         // for sprite frames
    bool spriteRotates;    // sprite frames sit at the rotated glyph origin
    bool gradient;
    uint32_t colour;       // plain: the colour word without alpha
    // Indices 0 and 1 are the ends of the top edge, 3 and 2 those of the bottom edge, both from
    // left to right.
    uint32_t colours[4];
    float alpha;
    int total;             // gradient: the line's unscaled width
};

// Six vertices of a glyph quad on the texture.
static bool AddQuad(const CFontLC* font, const FontGlyph* glyph, int texture, const TextLine& line, float ox,
                    float oy)
{
    VertexPosColourUV* v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLELIST, GR_Texture_Get(texture),
                                                                 (int)sizeof(VertexPosColourUV), 6);
    // A failed allocation is passed up as false, and DrawLine then gives up the rest of the line.
    if (v == nullptr) return false;
    float e = font->expansion;
    float width = glyph->w * line.xscale, height = glyph->h * line.yscale;
    float c = line.cosine, s = line.sine;
    float corners[4][2] = {
        {ox - e, oy - e},
        {ox + width + e, oy - e},
        {ox + width + e, oy + height + e},
        {ox - e, oy + height + e},
    };
    // Screen y grows downwards, so the baseline runs along (c, -s) and the glyph's downward side
    // along (s, c). At 90 degrees (c = 0, s = 1) the top-right corner lands at (ox, oy - width)
    // and the bottom-left at (ox + height, oy): the text climbs the screen.
    if (line.rotated) {
        // Turned corners; the expansion still follows the screen's axes.
        const float turned[4][2] = {
            {ox, oy},
            {ox + c * width, oy - s * width},
            {ox + c * width + s * height, oy - s * width + c * height},
            {ox + s * height, oy + c * height},
        };
        for (int i = 0; i < 4; i++) {
            float shift = i < 2 ? -e : e;
            corners[i][0] = turned[i][0] + shift;
            corners[i][1] = turned[i][1] + shift;
        }
    }
    int textureWidth = 0, textureHeight = 0;
    GR_Texture_GetTextureSize(texture, &textureWidth, &textureHeight);
    // A size of 0 gives a factor of 0 instead of a division by zero.
    float tw = textureWidth > 0 ? 1.0f / (float)textureWidth : 0.0f;
    float th = textureHeight > 0 ? 1.0f / (float)textureHeight : 0.0f;
    float left, top, right, bottom;
    // With a page entry, glyph positions count from the entry's corner on the page, and the
    // texture area grows by the expansion just as the quad does. With entry x 100, glyph x 10,
    // width 8, expansion 1 and a 256 wide texture, left is 109/256 and right 119/256.
    if (font->pageEntry) {
        float px = font->pageEntry->x, py = font->pageEntry->y;
        left = (glyph->x + px - e) * tw;
        top = (glyph->y + py - e) * th;
        right = (glyph->x + px + glyph->w + e) * tw;
        bottom = (glyph->y + py + glyph->h + e) * th;
    } else {
        left = glyph->x * tw;
        top = glyph->y * th;
        right = (glyph->x + glyph->w) * tw;
        bottom = (glyph->y + glyph->h) * th;
    }
    const float uv[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    uint32_t colour = GR_PackColour(line.colour, line.alpha);
    // The two triangles share the diagonal from top-left (0) to bottom-right (2).
    static const int ORDER[6] = {0, 1, 2, 2, 3, 0};
    float z = GR_3D_GetDepth();
    for (int i = 0; i < 6; i++) {
        int corner = ORDER[i];
        // The mark is chosen by corner, not by vertex, so a corner shared by both triangles
        // carries the same mark twice.
        uint32_t word = TextureDraw_State().cornerIdEnabled ? (colour & ~CORNER_BITS) | CORNER_IDS[corner] : colour;
        v[i] = VertexPosColourUV{corners[corner][0], corners[corner][1], z, word, uv[corner][0], uv[corner][1]};
    }
    return true;
}

static void DrawLine(CFontLC* font, const uint16_t* text, TextLine& line)
{
    if (font == nullptr || text == nullptr) return;
    bool spriteFont = font->sprite >= 0;
    int texture = -1;
    const CSprite* sprite = nullptr;
    if (spriteFont) {
        sprite = Sprite_Get(font->sprite);
        if (sprite == nullptr) return;
    } else {
        const TPageEntry* entry;
        texture = Font_GetTexture(font, &entry);
        // The entry's page replaces whatever texture was returned; a negative texture ends the
        // line only when there is no entry.
        if (entry) texture = entry->texture;
        else if (texture < 0) return;
    }
    int sum = 0;
    for (const uint16_t* unit = text; *unit; unit++) {
        const FontGlyph* glyph = Font_FindGlyph(font, *unit);
        if (glyph == nullptr) continue;
        // The offset shifts this glyph along the baseline without moving the pen.
        float offset = line.xscale * glyph->offset;
        float ox = line.x + line.cosine * offset, oy = line.y - line.sine * offset;
        uint32_t corners[4];
        if (line.gradient) {
            // A line without width keeps its left colours.
            float f0 = line.total ? (float)sum / (float)line.total : 0.0f;
            // With total 40, sum 10 and shift 10 the glyph spans 0.25 to 0.5 of the gradient. The
            // next one starts at 0.5, so neighbouring glyphs meet in the same colours. Both counts
            // are unscaled, so the scale does not matter here.
            float f1 = line.total ? (float)(sum + glyph->shift) / (float)line.total : 0.0f;
            corners[0] = Colour_Merge(line.colours[0], line.colours[1], f0);
            corners[1] = Colour_Merge(line.colours[0], line.colours[1], f1);
            corners[2] = Colour_Merge(line.colours[3], line.colours[2], f1);
            corners[3] = Colour_Merge(line.colours[3], line.colours[2], f0);
            sum += glyph->shift;
        }
        if (spriteFont) {
            // A space skips only the drawing; the pen still moves below.
            if (glyph->ch != ' ') {
                float sx = line.spriteRotates ? ox : line.x + offset, sy = line.spriteRotates ? oy : line.y;
                if (line.gradient) {
                    // For a sprite font the glyph's w is the frame number, not a width.
                    Sprite_DrawGeneral(sprite, glyph->w, corners[0], corners[1], corners[2], corners[3], 0, 0,
                                       (float)sprite->width, (float)sprite->height, sx, sy, line.xscale, line.yscale,
                                       line.degrees, line.alpha);
                } else {
                    Sprite_Draw(sprite, glyph->w, line.colour, sx, sy, line.xscale, line.yscale, line.degrees,
                                line.alpha);
                }
            }
        } else if (line.gradient) {
            // The texture routines get the angle in radians, the sprite calls above in degrees.
            float radians = line.degrees * DEGREES_TO_RADIANS;
            if (font->pageEntry) {
                GR_TPageEntry_DrawGeneral(font->pageEntry, corners[0], corners[1], corners[2], corners[3], glyph->x,
                                          glyph->y, glyph->w, glyph->h, ox, oy, line.xscale, line.yscale, radians,
                                          line.alpha);
            } else {
                GR_Texture_DrawGeneral(texture, corners[0], corners[1], corners[2], corners[3], glyph->x, glyph->y,
                                       glyph->w, glyph->h, ox, oy, line.xscale, line.yscale, radians, line.alpha);
            }
        } else if (!AddQuad(font, glyph, texture, line, ox, oy)) {
            return;
        }
        // Subtracting the sine part moves the pen up for positive angles: shift 10 at scale 2 and
        // 90 degrees lowers y by 20.
        float advance = line.xscale * glyph->shift;
        line.x += line.cosine * advance;
        line.y -= line.sine * advance;
    }
}

// The line's direction; with level set, below 0.001 degrees the baseline
// stays exactly level.
static void SetAngle(TextLine& line, float angle, bool level)
{
    line.degrees = angle;
    line.cosine = 1.0f;
    line.sine = 0.0f;
    line.rotated = !level || std::fabs(angle) >= 0.001f;
    if (line.rotated) {
        float radians = angle * DEGREES_TO_RADIANS;
        line.cosine = cosf(radians);
        line.sine = sinf(radians);
    }
}

void Font_DrawText(CFontLC* font, const uint16_t* text, uint32_t colour, float x, float y, float alpha)
{
    // Tested here because the font's scales are read before DrawLine makes its own test.
    if (font == nullptr) return;
    TextLine line{x, y, font->xscale, font->yscale, 1, 0, false, 0, false, false, colour, {}, alpha, 0};
    DrawLine(font, text, line);
}

void Font_DrawTextTransformed(CFontLC* font, const uint16_t* text, uint32_t colour, float x, float y, float xscale,
                              float yscale, float angle, float alpha)
{
    TextLine line{x, y, xscale, yscale, 1, 0, false, 0, false, false, colour, {}, alpha, 0};
    SetAngle(line, angle, true);
    DrawLine(font, text, line);
}

void Font_DrawTextColour(CFontLC* font, const uint16_t* text, const uint32_t colours[4], float x, float y,
                         float alpha)
{
    if (font == nullptr) return;
    int width = Font_TextWidth(font, text);
    TextLine line{x, y, font->xscale, font->yscale, 1, 0, false, 0, false, true, 0, {}, alpha, width};
    for (int i = 0; i < 4; i++) line.colours[i] = colours[i];
    DrawLine(font, text, line);
}

void Font_DrawTextTransformedColour(CFontLC* font, const uint16_t* text, const uint32_t colours[4], float x, float y,
                                    float xscale, float yscale, float angle, float alpha)
{
    int width = Font_TextWidth(font, text);
    // Unlike the plain transformed variant, sprite frames here follow the rotated origin, and
    // SetAngle with level false treats even a zero angle as rotated.
    TextLine line{x, y, xscale, yscale, 1, 0, false, 0, true, true, 0, {}, alpha, width};
    for (int i = 0; i < 4; i++) line.colours[i] = colours[i];
    SetAngle(line, angle, false);
    DrawLine(font, text, line);
}
