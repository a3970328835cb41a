// Sprite drawing: see the header. Culling uses the bounding radius around
// the drawing position and four comparisons.
#include "draw/Sprite_Draw.h"

#include <cmath>

#include "core/Console.h"
#include "data/GameHeader.h"
#include "data/Sprite.h"
#include "draw/Skeleton_Draw.h"
#include "draw/Sprite_VectorDraw.h"
#include "gfx/Camera.h"
#include "gfx/Graphics_TextureDraw.h"
#include "gpu/Graphics_3D.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TPageEntry.h"
#include "vm/Profiler.h"

// Draws sprites of each kind by choosing a frame and handing it to the drawer that fits. The entry
// points first drop sprites without frames, and some refresh the local view bounds and cull by
// bounding radius. Vector and skeleton sprites then branch off where supported, and bitmap frames
// go through ImageOf to either a page-entry or a texture drawer. Report logs a drawer's failure,
// and the caller gets no result. Draw_CurrentInstance is shared state that the skeleton branch
// reads, so it must be set before the draw it is meant for.
CInstance* Draw_CurrentInstance;

// The bitmap drawers take radians, so 90 becomes about 1.5708; the vector and skeleton drawers are
// given the degrees unchanged.
static const float DEGREES_TO_RADIANS = 3.1415927f / 180.0f;

// Whether a sprite drawn at (x, y) with these radii is left out: it lies
// wholly outside the view, and no 3D camera of the layer model looks at it.
static bool Culled(float rx, float ry, float x, float y)
{
    const int32_t* view = GR_Device().localViewBounds;
    // The bounds are left, top, right, bottom. With left 0 and radius 10, x = -11 is outside
    // because 10 < 11, while x = -10 just touches the edge and is kept.
    bool outside = ry < (float)view[1] - y || ry < y - (float)view[3] || rx < (float)view[0] - x ||
                   rx < x - (float)view[2];
    if (!outside) return false;
    CCamera* camera = GameHeader.layerModel ? Camera_GetActive(Camera_Manager()) : nullptr;
    // Looked up only for sprites already found outside. A camera that is not 2D may still see
    // them, so they are kept; with no camera the rectangle decides.
    return camera == nullptr || Camera_Is2D(camera);
}

// The frame's page entry, or (without page entries) its texture id.
struct FrameImage {
    bool paged;
    const TPageEntry* entry;
    int texture;
};

static FrameImage ImageOf(const CSprite* sprite, int frame)
{
    int f = sprite->WrapFrame(frame);
    if (sprite->pageEntries) return {true, sprite->GetPageEntry(f), -1};
    // Only the upper bound is tested here, so the lookup relies on WrapFrame giving no negative
    // index. A frame without a texture id becomes -1.
    return {false, nullptr, sprite->textureIds && f < sprite->textureCount ? sprite->textureIds[f] : -1};
}

static void Report(const CSprite* sprite, bool drawn)
{
    // Drawing carries on after a failure; a sprite without a name is reported with an empty one.
    if (!drawn) dbg_csol->Output("Error attempting to draw sprite %s\n", sprite->name ? sprite->name : "");
}

void Sprite_Draw(const CSprite* sprite, int frame, uint32_t colour, float x, float y, float xscale, float yscale,
                 float angle, float alpha)
{
    ProfilerRoutineScope scope(PROFILE_SpriteDraw);
    if (sprite->frameCount < 1) return;
    // Culled reads the bounds this refreshes, so it has to run first.
    GR_UpdateLocalViewBounds();
    if (!GR_Device().cullingOff && !GR_3D().mode && sprite->kind != SPRITE_SKELETON) {
        float rx = fabsf((float)sprite->boundingRadius * xscale), ry = fabsf((float)sprite->boundingRadius * yscale);
        // Rotation can turn the longer axis either way, so the larger radius serves both. Radius
        // 10 at scales 4 and 1 gives 40 and 10; turned by 90 degrees the 40 lies vertically, and
        // testing 10 there would drop a visible sprite.
        float r = rx > ry ? rx : ry;
        if (Culled(r, r, x, y)) return;
    }
    if (sprite->kind == SPRITE_VECTOR) {
        Sprite_DrawVector(sprite, frame, colour, (float)sprite->xOrigin, (float)sprite->yOrigin, x, y, xscale, yscale,
                          angle, alpha);
        return;
    }
    if (sprite->kind == SPRITE_SKELETON) {
        // If the current instance has a state for this skeleton, that state is posed and drawn;
        // otherwise a temporary one is made.
        Skeleton_DrawSprite(sprite->skeleton, frame, colour, x, y, xscale, yscale, angle, alpha, Draw_CurrentInstance);
        return;
    }
    if (sprite->kind != SPRITE_BITMAP) return;
    FrameImage image = ImageOf(sprite, frame);
    float radians = angle * DEGREES_TO_RADIANS;
    bool drawn = image.paged ? GR_TPageEntry_DrawExt(image.entry, colour, (float)sprite->xOrigin,
                                                     (float)sprite->yOrigin, x, y, xscale, yscale, radians, alpha)
                             : GR_Texture_DrawExt(image.texture, colour, (float)sprite->xOrigin, (float)sprite->yOrigin,
                                                  x, y, xscale, yscale, radians, alpha);
    Report(sprite, drawn);
}

void Sprite_DrawSimple(const CSprite* sprite, int frame, float x, float y)
{
    ProfilerRoutineScope scope(PROFILE_SpriteDrawSimple);
    if (sprite->frameCount < 1) return;
    GR_UpdateLocalViewBounds();
    if (!GR_Device().cullingOff && sprite->kind != SPRITE_SKELETON) {
        float r = (float)sprite->boundingRadius;
        if (Culled(r, r, x, y)) return;
    }
    if (sprite->kind == SPRITE_VECTOR) {
        // White with alpha 1, scale 1 and no rotation leaves the frame's own colours and size
        // unchanged.
        Sprite_DrawVector(sprite, frame, 0xFFFFFFFF, (float)sprite->xOrigin, (float)sprite->yOrigin, x, y, 1, 1, 0, 1);
        return;
    }
    if (sprite->kind == SPRITE_SKELETON) {
        Skeleton_DrawSprite(sprite->skeleton, frame, 0xFFFFFFFF, x, y, 1, 1, 0, 1, Draw_CurrentInstance);
        return;
    }
    if (sprite->kind != SPRITE_BITMAP) return;
    FrameImage image = ImageOf(sprite, frame);
    // The simple drawers take the top-left corner, so the origin is removed here: x = 100 with an
    // origin of 16 starts at 84.
    float left = x - (float)sprite->xOrigin, top = y - (float)sprite->yOrigin;
    Report(sprite,
           image.paged ? GR_TPageEntry_Draw(image.entry, left, top) : GR_Texture_Draw(image.texture, left, top));
}

void Sprite_DrawPos(const CSprite* sprite, int frame, uint32_t colour, float x1, float y1, float x2, float y2, float x3,
                    float y3, float x4, float y4, float alpha)
{
    // Only bitmap sprites with page entries can be drawn by four corners; others return without a
    // report. The test also guarantees that ImageOf fills in the entry used below.
    if (sprite->frameCount < 1 || sprite->kind != SPRITE_BITMAP || sprite->pageEntries == nullptr) return;
    Report(sprite, GR_TPageEntry_DrawPos(ImageOf(sprite, frame).entry, colour, x1, y1, x2, y2, x3, y3, x4, y4, alpha));
}

void Sprite_DrawStretched(const CSprite* sprite, int frame, uint32_t colour, float x, float y, float w, float h,
                          float alpha)
{
    // Also keeps the divisions below away from a zero width or height.
    if (sprite->frameCount < 1 || h <= 0.0f || w <= 0.0f || sprite->width < 1 || sprite->height < 1) return;
    // The scale makes the frame fill the requested size: a width of 32 stretched to 96 gives 3.
    // Origin 0 is passed along with it, so x, y is the top-left corner.
    float xscale = w / (float)sprite->width, yscale = h / (float)sprite->height;
    if (sprite->kind == SPRITE_VECTOR) {
        Sprite_DrawVector(sprite, frame, colour, 0, 0, x, y, xscale, yscale, 0, alpha);
        return;
    }
    if (sprite->kind != SPRITE_BITMAP) return;
    FrameImage image = ImageOf(sprite, frame);
    Report(sprite, image.paged
                       ? GR_TPageEntry_DrawExt(image.entry, colour, 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, alpha)
                       : GR_Texture_DrawExt(image.texture, colour, 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, alpha));
}

void Sprite_DrawPart(const CSprite* sprite, int frame, uint32_t colour, float left, float top, float partWidth,
                     float partHeight, float x, float y, float xscale, float yscale, float alpha)
{
    if (sprite->frameCount < 1 || sprite->kind != SPRITE_BITMAP) return;
    // The part is passed on without the sprite's origin, so x, y is not shifted by it here.
    FrameImage image = ImageOf(sprite, frame);
    Report(sprite, image.paged ? GR_TPageEntry_DrawPart(image.entry, colour, left, top, partWidth, partHeight, x, y,
                                                        xscale, yscale, 0.0f, alpha)
                               : GR_Texture_DrawPart(image.texture, colour, left, top, partWidth, partHeight, x, y,
                                                     xscale, yscale, 0.0f, alpha));
}

void Sprite_DrawGeneral(const CSprite* sprite, int frame, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                        uint32_t colour4, float left, float top, float partWidth, float partHeight, float x, float y,
                        float xscale, float yscale, float angle, float alpha)
{
    if (sprite->frameCount < 1 || sprite->kind != SPRITE_BITMAP) return;
    GR_UpdateLocalViewBounds();
    if (!GR_Device().cullingOff) {
        float rx = fabsf((float)sprite->boundingRadius * xscale), ry = fabsf((float)sprite->boundingRadius * yscale);
        if (Culled(rx, ry, x, y)) return;
    }
    FrameImage image = ImageOf(sprite, frame);
    float radians = angle * DEGREES_TO_RADIANS;
    Report(sprite, image.paged ? GR_TPageEntry_DrawGeneral(image.entry, colour1, colour2, colour3, colour4, left, top,
                                                           partWidth, partHeight, x, y, xscale, yscale, radians, alpha)
                               : GR_Texture_DrawGeneral(image.texture, colour1, colour2, colour3, colour4, left, top,
                                                        partWidth, partHeight, x, y, xscale, yscale, radians, alpha));
}

void Sprite_DrawTiled(const CSprite* sprite, int frame, bool htiled, bool vtiled, uint32_t colour, float x, float y,
                      float xscale, float yscale, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                      float alpha)
{
    // No radius culling here, since the tiles spread well beyond the radius around x, y.
    if (sprite->frameCount < 1) return;
    if (sprite->kind == SPRITE_VECTOR) {
        Sprite_DrawVectorTiled(sprite, frame, htiled, vtiled, colour, x, y, xscale, yscale, areaLeft, areaTop,
                               areaWidth, areaHeight, alpha);
        return;
    }
    if (sprite->kind != SPRITE_BITMAP) return;
    FrameImage image = ImageOf(sprite, frame);
    float xo = (float)sprite->xOrigin, yo = (float)sprite->yOrigin;
    Report(sprite, image.paged ? GR_TPageEntry_DrawTiled(image.entry, htiled, vtiled, colour, xo, yo, x, y, xscale,
                                                         yscale, alpha)
                               : GR_Texture_DrawTiled(image.texture, htiled, vtiled, colour, xo, yo, x, y, xscale,
                                                      yscale, areaLeft, areaTop, areaWidth, areaHeight, alpha));
}
