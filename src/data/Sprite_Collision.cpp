// Precise collision tests: room pixels mapped back into a sprite's frame
// through the instance's position, scales and angle, looked up in the frame's
// mask. The callers have tested the bounding boxes already and pass integer
// positions. The walks cover only the overlap, column by column, and stop at
// the first solid pixel; nothing is allocated.
#include <cmath>
#include <cstdlib>

#include "data/Sprite.h"

namespace {

// Maps room pixels into one sprite's frame (the rotation's sine and cosine
// computed once).
struct FrameMap {
    const CSprite* sprite;
    const SpriteMask* mask;  // null: every pixel of the frame is solid
    float xpos, ypos, xscale, yscale, s, c;

    FrameMap(const CSprite* owner, const SpriteMask* frameMask, int x, int y, float xs, float ys, float angle)
        : sprite(owner), mask(frameMask), xpos((float)x), ypos((float)y), xscale(xs), yscale(ys)
    {
        float theta = angle * (-3.1415927f) / 180.0f;
        s = sinf(theta);
        c = cosf(theta);
    }

    // Whether frame pixel (u, v) lies in the frame and is solid.
    bool Solid(int64_t u, int64_t v) const
    {
        if (u < 0 || v < 0 || u >= sprite->width || v >= sprite->height) return false;
        if (mask == nullptr) return true;
        int64_t at = u + v * sprite->width;
        return at < mask->size && mask->pixels[at] != 0;
    }

    // The rotated mapping of a room point, floored.
    bool SolidAt(float x, float y) const
    {
        float dx = x - xpos, dy = y - ypos;
        float u = (float)sprite->xOrigin + (dx * c + dy * s) / xscale;
        float v = (float)sprite->yOrigin + (dy * c - dx * s) / yscale;
        return Solid(Whole(floorf(u)), Whole(floorf(v)));
    }

    // A whole float as a pixel index; anything out of range (or not a
    // number) becomes -1, which lies outside every frame.
    static int64_t Whole(float value)
    {
        return value >= -2147483648.0f && value < 2147483648.0f ? (int64_t)value : -1;
    }
};

// Integer division truncating toward zero, as i32.
int32_t Half(int64_t sum) { return (int32_t)(sum / 2); }

}  // namespace

bool CSprite::CollidesPoint(int frame, int xpos, int ypos, int px, int py, float xscale, float yscale, float angle)
{
    UnpackMasks();
    if (!masksPresent) return true;
    if (frameCount < 1) return false;
    FrameMap map(this, MaskOf(frame), xpos, ypos, xscale, yscale, angle);
    if (fabsf(angle) < 0.0001f) {
        float dx = (float)((int64_t)px - xpos), dy = (float)((int64_t)py - ypos);
        return map.Solid(FrameMap::Whole(floorf(dx / xscale + (float)xOrigin)),
                         FrameMap::Whole(floorf(dy / yscale + (float)yOrigin)));
    }
    return map.SolidAt((float)px, (float)py);
}

// The rectangle walk, with the ellipse test when one is given (centre and
// radii).
static bool WalkRectangle(CSprite* sprite, int frame, const SpriteRect& box, int xpos, int ypos,
                          const SpriteRect& rect, float xscale, float yscale, float angle, const float* ellipse)
{
    int32_t left = box.left > rect.left ? box.left : rect.left;
    int32_t right = box.right < rect.right ? box.right : rect.right;
    int32_t top = box.top > rect.top ? box.top : rect.top;
    int32_t bottom = box.bottom < rect.bottom ? box.bottom : rect.bottom;
    if (left > right || top > bottom) return false;
    FrameMap map(sprite, sprite->MaskOf(frame), xpos, ypos, xscale, yscale, angle);
    bool plain = xscale == 1.0f && yscale == 1.0f && fabsf(angle) < 0.0001f;
    for (int64_t x = left; x <= right; x++) {
        for (int64_t y = top; y <= bottom; y++) {
            if (ellipse) {
                float ex = ((float)x - ellipse[0]) / ellipse[2], ey = ((float)y - ellipse[1]) / ellipse[3];
                if (ex * ex + ey * ey > 1.0f) continue;
            }
            bool solid = plain ? map.Solid(sprite->xOrigin + (x - xpos), sprite->yOrigin + (y - ypos))
                               : map.SolidAt((float)x, (float)y);
            if (solid) return true;
        }
    }
    return false;
}

bool CSprite::CollidesRectangle(int frame, const SpriteRect& box, int xpos, int ypos, const SpriteRect& rect,
                                float xscale, float yscale, float angle)
{
    UnpackMasks();
    if (!masksPresent) return true;
    if (frameCount < 1) return false;
    return WalkRectangle(this, frame, box, xpos, ypos, rect, xscale, yscale, angle, nullptr);
}

bool CSprite::CollidesEllipse(int frame, const SpriteRect& box, int xpos, int ypos, const SpriteRect& rect,
                              float xscale, float yscale, float angle)
{
    UnpackMasks();
    if (!masksPresent) return true;
    if (frameCount < 1) return false;
    const float ellipse[4] = {(float)Half((int64_t)rect.left + rect.right), (float)Half((int64_t)rect.top + rect.bottom),
                              (float)Half((int64_t)rect.right - rect.left), (float)Half((int64_t)rect.bottom - rect.top)};
    // A flat ellipse holds no pixel.
    if (ellipse[2] == 0.0f || ellipse[3] == 0.0f) return false;
    return WalkRectangle(this, frame, box, xpos, ypos, rect, xscale, yscale, angle, ellipse);
}

bool CSprite::CollidesLine(int frame, const SpriteRect& box, int xpos, int ypos, int x1, int y1, int x2, int y2,
                           float xscale, float yscale, float angle)
{
    UnpackMasks();
    if (!masksPresent) return true;
    if (frameCount < 1) return false;
    if (x1 == x2 || y1 == y2) {
        SpriteRect rect = {x1, y1 < y2 ? y1 : y2, x2, y1 > y2 ? y1 : y2};
        return CollidesRectangle(frame, box, xpos, ypos, rect, xscale, yscale, angle);
    }
    FrameMap map(this, MaskOf(frame), xpos, ypos, xscale, yscale, angle);
    bool alongY = std::abs((int64_t)x2 - x1) < std::abs((int64_t)y2 - y1);
    // A is the end with the smaller walked coordinate.
    int64_t a[2] = {x1, y1}, b[2] = {x2, y2};
    int walked = alongY ? 1 : 0, other = 1 - walked;
    if (a[walked] > b[walked]) {
        int64_t swap[2] = {a[0], a[1]};
        a[0] = b[0];
        a[1] = b[1];
        b[0] = swap[0];
        b[1] = swap[1];
    }
    int64_t from = alongY ? (box.top > a[1] ? box.top : a[1]) : (box.left > a[0] ? box.left : a[0]);
    int64_t to = alongY ? (box.bottom < b[1] ? box.bottom : b[1]) : (box.right < b[0] ? box.right : b[0]);
    float slope = (float)(b[other] - a[other]) / (float)(b[walked] - a[walked]);
    for (int64_t t = from; t <= to; t++) {
        float across = (float)a[other] + slope * (float)(t - a[walked]);
        bool solid = alongY ? map.SolidAt(across, (float)t) : map.SolidAt((float)t, across);
        if (solid) return true;
    }
    return false;
}

// The sprite-against-sprite mapping: integer when nothing is scaled or
// turned, else truncated toward zero with the scales as reciprocals.
struct TruncatedMap {
    FrameMap map;
    float xinv, yinv;
    bool integer, turned;

    bool Solid(int64_t x, int64_t y) const
    {
        const CSprite* sprite = map.sprite;
        if (integer) return map.Solid(x - (int64_t)map.xpos + sprite->xOrigin, y - (int64_t)map.ypos + sprite->yOrigin);
        float dx = (float)x - map.xpos, dy = (float)y - map.ypos;
        float u, v;
        if (turned) {
            u = xinv * (dx * map.c + dy * map.s) + (float)sprite->xOrigin;
            v = yinv * (dy * map.c - dx * map.s) + (float)sprite->yOrigin;
        } else {
            u = dx * xinv + (float)sprite->xOrigin;
            v = dy * yinv + (float)sprite->yOrigin;
        }
        return map.Solid(FrameMap::Whole(truncf(u)), FrameMap::Whole(truncf(v)));
    }
};

bool CSprite::CollidesSprite(int frame1, const SpriteRect& box1, int xpos1, int ypos1, CSprite* other, int frame2,
                             const SpriteRect& box2, float xscale1, float yscale1, float angle1, float xscale2,
                             float yscale2, float angle2, int xpos2, int ypos2)
{
    if (other == nullptr || frameCount < 1 || other->frameCount < 1) return false;
    UnpackMasks();
    other->UnpackMasks();
    int32_t left = box1.left > box2.left ? box1.left : box2.left;
    int32_t right = box1.right < box2.right ? box1.right : box2.right;
    int32_t top = box1.top > box2.top ? box1.top : box2.top;
    int32_t bottom = box1.bottom < box2.bottom ? box1.bottom : box2.bottom;
    if (left > right || top > bottom) return false;
    float xinv1 = 1.0f / xscale1, yinv1 = 1.0f / yscale1, xinv2 = 1.0f / xscale2, yinv2 = 1.0f / yscale2;
    bool turned = angle1 != 0.0f || angle2 != 0.0f;
    bool integer = !turned && xinv1 == 1.0f && yinv1 == 1.0f && xinv2 == 1.0f && yinv2 == 1.0f;
    const TruncatedMap one = {FrameMap(this, MaskOf(frame1), xpos1, ypos1, xscale1, yscale1, angle1), xinv1, yinv1,
                              integer, turned};
    const TruncatedMap two = {FrameMap(other, other->MaskOf(frame2), xpos2, ypos2, xscale2, yscale2, angle2), xinv2,
                              yinv2, integer, turned};
    for (int64_t x = left; x <= right; x++) {
        for (int64_t y = top; y <= bottom; y++) {
            if (one.Solid(x, y) && two.Solid(x, y)) return true;
        }
    }
    return false;
}
