// Collision tests against a skeleton state's bounding polygons. Each test
// first poses the state (no Animation Update event) at the frame, position,
// scales and angle it is given, which also brings the bounds up to date; a
// hit is a point inside a polygon or a segment crossing a polygon's edge, so
// a shape wholly inside a polygon (or a polygon wholly inside a rectangle
// that no tested segment crosses) does not count. The point-walking tests
// (ellipse, sprite mask) visit only the integer points of the overlap of the
// bounds' box with the other shape's box.
#include <algorithm>
#include <cmath>

#include "data/Sprite.h"
#include "skeleton/SkeletonAnimation_Class.h"

namespace {

// A whole number as an int, clamped to the int range; not a number is -1,
// outside every frame.
int32_t Clamped(double value)
{
    if (std::isnan(value)) return -1;
    return (int32_t)std::clamp(value, -2147483648.0, 2147483647.0);
}

// The integer columns and rows shared by the bounds' box and a rectangle
// (inclusive); empty when right < left or bottom < top.
SpriteRect Overlap(const spSkeletonBounds* bounds, const SpriteRect& rect)
{
    SpriteRect area;
    area.left = std::max(rect.left, Clamped(std::floor(bounds->minX)));
    area.top = std::max(rect.top, Clamped(std::floor(bounds->minY)));
    area.right = std::min(rect.right, Clamped(std::ceil(bounds->maxX)));
    area.bottom = std::min(rect.bottom, Clamped(std::ceil(bounds->maxY)));
    return area;
}

bool Inside(spSkeletonBounds* bounds, float x, float y) { return spSkeletonBounds_containsPoint(bounds, x, y); }

bool Crosses(spSkeletonBounds* bounds, float x1, float y1, float x2, float y2)
{
    return spSkeletonBounds_intersectsSegment(bounds, x1, y1, x2, y2) != nullptr;
}

// One axis of the ellipse test; a half-size of 0 is a line through the
// centre.
double EllipseTerm(int point, int centre, int half)
{
    if (half == 0) return point == centre ? 0.0 : 2.0;
    double d = (double)(point - centre) / half;
    return d * d;
}

}  // namespace

bool CSkeletonInstance::CollidesPoint(int frame, double fps, float x, float y, float xscale, float yscale,
                                      float angle, float px, float py)
{
    Pose(frame, fps, x, y, xscale, yscale, angle);
    return Inside(bounds, px, py);
}

bool CSkeletonInstance::CollidesLine(int frame, double fps, float x, float y, float xscale, float yscale,
                                     float angle, float x1, float y1, float x2, float y2)
{
    Pose(frame, fps, x, y, xscale, yscale, angle);
    return Crosses(bounds, x1, y1, x2, y2);
}

bool CSkeletonInstance::CollidesRectangle(int frame, double fps, float x, float y, float xscale, float yscale,
                                          float angle, float x1, float y1, float x2, float y2)
{
    Pose(frame, fps, x, y, xscale, yscale, angle);
    // The diagonal, then the four sides.
    return Crosses(bounds, x1, y1, x2, y2) || Crosses(bounds, x1, y1, x2, y1) || Crosses(bounds, x2, y1, x2, y2) ||
           Crosses(bounds, x2, y2, x1, y2) || Crosses(bounds, x1, y2, x1, y1);
}

bool CSkeletonInstance::CollidesEllipse(int frame, double fps, const SpriteRect& rect, int x, int y,
                                        float xscale, float yscale, float angle)
{
    Pose(frame, fps, (float)x, (float)y, xscale, yscale, angle);
    if (bounds->count == 0) return false;
    int cx = (int)(((int64_t)rect.left + rect.right) / 2), cy = (int)(((int64_t)rect.top + rect.bottom) / 2);
    int hx = (int)(((int64_t)rect.right - rect.left) / 2), hy = (int)(((int64_t)rect.bottom - rect.top) / 2);
    SpriteRect area = Overlap(bounds, rect);
    for (int64_t i = area.left; i <= area.right; i++) {
        for (int64_t j = area.top; j <= area.bottom; j++) {
            if (EllipseTerm((int)i, cx, hx) + EllipseTerm((int)j, cy, hy) > 1.0) continue;
            if (Inside(bounds, (float)i, (float)j)) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollidesSkeleton(int frame, double fps, CSkeletonInstance* other, int otherFrame, float x,
                                         float y, float xscale, float yscale, float angle, float otherX, float otherY,
                                         float otherXscale, float otherYscale, float otherAngle)
{
    Pose(frame, fps, x, y, xscale, yscale, angle);
    other->Pose(otherFrame, fps, otherX, otherY, otherXscale, otherYscale, otherAngle);
    spSkeletonBounds* theirs = other->bounds;
    for (int p = 0; p < theirs->count; p++) {
        const spPolygon* polygon = theirs->polygons[p];
        int points = polygon->count / 2;
        for (int k = 0; k < points; k++) {
            int next = (k + 1) % points;
            const float* v = polygon->vertices;
            if (Crosses(bounds, v[2 * k], v[2 * k + 1], v[2 * next], v[2 * next + 1])) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollidesSprite(int frame, double fps, float x, float y, float xscale, float yscale,
                                       float angle, CSprite* sprite, int spriteFrame, const SpriteRect& spriteBox,
                                       float spriteX, float spriteY, float spriteXscale, float spriteYscale,
                                       float spriteAngle)
{
    if (sprite == nullptr || sprite->frameCount <= 0) return false;
    sprite->UnpackMasks();
    const SpriteMask* mask = sprite->precise && sprite->masksPresent ? sprite->MaskOf(spriteFrame) : nullptr;
    Pose(frame, fps, x, y, xscale, yscale, angle);
    if (bounds->count == 0) return false;
    double theta = spriteAngle * -0.017453292;
    double c = std::cos(theta), s = std::sin(theta);
    SpriteRect area = Overlap(bounds, spriteBox);
    for (int64_t i = area.left; i <= area.right; i++) {
        for (int64_t j = area.top; j <= area.bottom; j++) {
            double dx = (double)i - spriteX, dy = (double)j - spriteY;
            // The mask pixel, truncated; out of range or not a number
            // lies outside the frame.
            int32_t u = Clamped(std::trunc((c * dx + s * dy) / spriteXscale + sprite->xOrigin));
            int32_t v = Clamped(std::trunc((c * dy - s * dx) / spriteYscale + sprite->yOrigin));
            if (u < 0 || v < 0 || u >= sprite->width || v >= sprite->height) continue;
            if (mask) {
                int64_t at = (int64_t)u + (int64_t)v * sprite->width;
                if (at >= mask->size || mask->pixels[at] == 0) continue;
            }
            if (Inside(bounds, (float)i, (float)j)) return true;
        }
    }
    return false;
}
