// The collision tests of an instance against a point, a rectangle, an
// ellipse, a line and another instance. Each compares with the bounding box
// first; only when precise is asked for and the mask is precise does it go on
// to the sprite frame's mask. Coordinates handed to the mask tests are rounded
// to the nearest integer, halves to even. An instance with a skeleton state
// takes its box from the posed skeleton and goes on to the skeleton's
// bounding polygons instead of a mask.
#include <algorithm>
#include <cmath>

#include "data/Sprite.h"
#include "skeleton/SkeletonAnimation_Class.h"
#include "vm/Profiler.h"
#include "world/CInstance.h"
#include "world/CObject.h"

// Uses the current rounding mode, by default nearest with halves to even: 2.5 gives 2, 3.5 gives
// 4.
static int Round(float value) { return (int)std::nearbyint((double)value); }

// The sprite the box and mask come from: the mask when set, else the sprite.
static CSprite* BoxSprite(const CInstance* instance)
{
    // Mask index 0 is a real sprite, so only a negative index falls back to the instance's own
    // sprite. The result can be null, which callers check through HasFrames before using it.
    return Sprite_Get(instance->maskIndex >= 0 ? instance->maskIndex : instance->spriteIndex);
}

static bool HasFrames(const CSprite* sprite) { return sprite != nullptr && sprite->frameCount > 0; }

// Only a copy of the stored fields, right and bottom inclusive, so the box must have been brought
// up to date before this is called.
static SpriteRect Box(const CInstance* instance)
{
    return SpriteRect{instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom};
}

// Cuts the fraction off: image index 2.9 is still frame 2. The number is not wrapped to the
// sprite's frame count here.
static int Frame(const CInstance* instance) { return (int)instance->imageIndex; }

static void CleanBox(CInstance* instance)
{
    // Passes true so that the spatial index learns the old box when the new one replaces it.
    if (instance->boxDirty) instance->Compute_BoundingBox(true);
}

// The instance's skeleton state, made on first use for a skeleton sprite;
// null without one.
static CSkeletonInstance* SkeletonOf(CInstance* instance) { return instance->GetSkeletonAnimation(); }

// The box of the posed skeleton, when it has polygons, becomes the
// instance's clean and precise box.
static void TakeSkeletonBox(CInstance* instance, CSkeletonInstance* state)
{
    int32_t box[4];
    // On false the instance keeps its box and its dirty flag, so the CleanBox that follows in the
    // callers still recomputes a stale box in the ordinary way.
    if (!state->GetBoundingBox(box, Frame(instance), Instance_SkeletonFrameRate(), instance->x, instance->y,
                               instance->imageXscale, instance->imageYscale, instance->imageAngle)) {
        return;
    }
    instance->bboxLeft = box[0];
    instance->bboxTop = box[1];
    instance->bboxRight = box[2];
    instance->bboxBottom = box[3];
    // Clearing the flag keeps the later CleanBox from replacing the skeleton's box.
    instance->boxDirty = 0;
    // The rectangle, ellipse and line tests read this field, so setting it lets them go on from
    // the box to the skeleton's polygons.
    instance->precise = 1;
}

// What the four shape tests do first: the skeleton's box, else a clean box.
static CSkeletonInstance* PrepareShapeTest(CInstance* instance)
{
    CSkeletonInstance* state = SkeletonOf(instance);
    // Comes before CleanBox, which then has work only if no skeleton box was taken and the box is
    // dirty. The skeleton's box is fetched on every test, dirty or not.
    if (state) TakeSkeletonBox(instance, state);
    CleanBox(instance);
    return state;
}

// The rectangle (corners in any order) misses the box.
static bool OutsideBox(const CInstance* instance, float x1, float y1, float x2, float y2)
{
    // The inclusive right and bottom pixels reach to the next whole coordinate. With a box from 10
    // to 19, a rectangle starting at 19.5 still touches and one starting at 20 misses; one ending
    // exactly at 10 touches.
    return std::min(x1, x2) >= (float)instance->bboxRight + 1 || std::max(x1, x2) < (float)instance->bboxLeft ||
           std::min(y1, y2) >= (float)instance->bboxBottom + 1 || std::max(y1, y2) < (float)instance->bboxTop;
}

bool CInstance::Collision_Point(float px, float py, bool wantPrecise)
{
    CSkeletonInstance* state = PrepareShapeTest(this);
    if (px >= (float)bboxRight + 1 || px < (float)bboxLeft || py >= (float)bboxBottom + 1 || py < (float)bboxTop ||
        marked) {
        return false;
    }
    CSprite* sprite = BoxSprite(this);
    if (!HasFrames(sprite)) return false;
    // Reads the sprite's own flag, where the other shape tests read the instance's precise field.
    if (!wantPrecise || !sprite->precise) return true;
    if (state) {
        return state->CollidesPoint(Frame(this), Instance_SkeletonFrameRate(), x, y, imageXscale, imageYscale,
                                    imageAngle, px, py);
    }
    return sprite->CollidesPoint(Frame(this), Round(x), Round(y), Round(px), Round(py), imageXscale, imageYscale,
                                 imageAngle);
}

// The mask or skeleton part of the rectangle test, after the box test passed.
static bool PreciseRectangle(CInstance* instance, CSkeletonInstance* state, float x1, float y1, float x2, float y2)
{
    CSprite* sprite = BoxSprite(instance);
    // Comes before the skeleton branch, so a skeleton instance also needs a sprite with frames to
    // be hit here.
    if (!HasFrames(sprite)) return false;
    if (state) {
        return state->CollidesRectangle(Frame(instance), Instance_SkeletonFrameRate(), instance->x, instance->y,
                                        instance->imageXscale, instance->imageYscale, instance->imageAngle, x1, y1,
                                        x2, y2);
    }
    SpriteRect rect{Round(std::min(x1, x2)), Round(std::min(y1, y2)), Round(std::max(x1, x2)),
                    Round(std::max(y1, y2))};
    return sprite->CollidesRectangle(Frame(instance), Box(instance), Round(instance->x), Round(instance->y), rect,
                                     instance->imageXscale, instance->imageYscale, instance->imageAngle);
}

bool CInstance::Collision_Rectangle(float x1, float y1, float x2, float y2, bool wantPrecise)
{
    CSkeletonInstance* state = PrepareShapeTest(this);
    if (OutsideBox(this, x1, y1, x2, y2) || marked) return false;
    if (!wantPrecise || precise != 1) return true;
    return PreciseRectangle(this, state, x1, y1, x2, y2);
}

bool CInstance::Collision_Ellipse(float x1, float y1, float x2, float y2, bool wantPrecise)
{
    CSkeletonInstance* state = PrepareShapeTest(this);
    if (OutsideBox(this, x1, y1, x2, y2) || marked) return false;
    // An ellipse whose rounded corners share a column or row is flat and is tested as a rectangle:
    // x from 4.6 to 5.3 rounds to 5 and 5.
    if (Round(x1) == Round(x2) || Round(y1) == Round(y2)) return Collision_Rectangle(x1, y1, x2, y2, wantPrecise);
    int a = Round(std::min(x1, x2)), b = Round(std::min(y1, y2));
    int c = Round(std::max(x1, x2)), d = Round(std::max(y1, y2));
    // Whole-number halves: corners at 10 and 21 give centre 15 and radius 5.
    int cx = (c + a) / 2, cy = (d + b) / 2, rx = (c - a) / 2, ry = (d - b) / 2;
    float centreX = (x1 + x2) / 2, centreY = (y1 + y2) / 2;
    // The ellipse equation scaled to a unit circle, edge included. With centre (20, 20) and radii
    // 10 and 5, the point (25, 22) gives 0.25 + 0.16 and is inside; (28, 24) gives 0.64 + 0.64 and
    // is outside.
    auto inside = [&](int u, int v) {
        double du = (double)(u - cx) / rx, dv = (double)(v - cy) / ry;
        return du * du + dv * dv <= 1.0;
    };
    // The ellipse's bounding rectangle is already known to touch the box. If the centre lies
    // within the box's columns or rows, the ellipse reaches it; otherwise the nearest part of the
    // box is a corner, so testing the four corners settles it.
    bool met = (centreX >= (float)bboxLeft && centreX <= (float)bboxRight) ||
               (centreY >= (float)bboxTop && centreY <= (float)bboxBottom) || inside(bboxLeft, bboxTop) ||
               inside(bboxLeft, bboxBottom) || inside(bboxRight, bboxTop) || inside(bboxRight, bboxBottom);
    if (!met) return false;
    if (!wantPrecise || precise != 1) return true;
    if (state) {
        return state->CollidesEllipse(Frame(this), Instance_SkeletonFrameRate(), SpriteRect{a, b, c, d}, Round(x),
                                      Round(y), imageXscale, imageYscale, imageAngle);
    }
    CSprite* sprite = BoxSprite(this);
    if (!HasFrames(sprite)) return false;
    return sprite->CollidesEllipse(Frame(this), Box(this), Round(x), Round(y), SpriteRect{a, b, c, d}, imageXscale,
                                   imageYscale, imageAngle);
}

bool CInstance::Collision_Line(float x1, float y1, float x2, float y2, bool wantPrecise)
{
    CSkeletonInstance* state = PrepareShapeTest(this);
    if (OutsideBox(this, x1, y1, x2, y2) || marked) return false;
    // Both coordinates are swapped together so the line stays the same while running left to
    // right, which the clipping below relies on.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    float left = (float)bboxLeft, right = (float)bboxRight + 1;
    // Moves the left end along the line to the box's left edge. For (0, 0) to (20, 10) and left
    // 10, y1 becomes 5. The divisor is above zero because OutsideBox has ruled out lines ending
    // before left.
    if (x1 < left) {
        y1 = y1 + (y2 - y1) * (left - x1) / (x2 - x1);
        x1 = left;
    }
    // Works from the already clipped left end: continuing that example with right at 15, y2
    // becomes 5 + 5 * 5 / 10 = 7.5.
    if (x2 > right) {
        y2 = y1 + (y2 - y1) * (right - x1) / (x2 - x1);
        x2 = right;
    }
    // The line now spans only the box's columns, so it misses exactly when both ends are above or
    // both below. This rejects diagonals that pass a corner though their bounding rectangle
    // overlaps the box.
    if ((y1 < (float)bboxTop && y2 < (float)bboxTop) ||
        (y1 >= (float)bboxBottom + 1 && y2 >= (float)bboxBottom + 1)) {
        return false;
    }
    if (!wantPrecise || precise != 1) return true;
    CSprite* sprite = BoxSprite(this);
    if (!HasFrames(sprite)) return false;
    if (state) {
        return state->CollidesLine(Frame(this), Instance_SkeletonFrameRate(), x, y, imageXscale, imageYscale,
                                   imageAngle, x1, y1, x2, y2);
    }
    // The mask receives the clipped ends, possibly in swapped order, not the caller's points.
    return sprite->CollidesLine(Frame(this), Box(this), Round(x), Round(y), Round(x1), Round(y1), Round(x2),
                                Round(y2), imageXscale, imageYscale, imageAngle);
}

// Mask positions: truncated under the spatial-index option, else rounded.
static int MaskPosition(float value)
{
    // The two differ for fractions: 1.7 becomes 1 truncated but 2 rounded, and -1.7 becomes -1 or
    // -2.
    return Object_SpatialIndexOption ? (int)std::trunc((double)value) : Round(value);
}

static bool BoxesApart(const CInstance* a, const CInstance* b)
{
    // Edges are inclusive whole numbers, so a right edge of 19 meets a left edge of 19, while 19
    // and 20 are apart.
    return b->bboxLeft > a->bboxRight || b->bboxRight < a->bboxLeft || b->bboxTop > a->bboxBottom ||
           b->bboxBottom < a->bboxTop;
}

static bool InstancesMeet(CInstance* a, CInstance* b, bool wantPrecise)
{
    if (a == b || a->marked || b->marked) return false;
    // Skeletons are handled before the boxes are cleaned, since that test takes its boxes from the
    // poses. When only b has one, the roles are swapped so that the skeleton's owner runs the
    // test.
    if (SkeletonOf(a)) return a->Collision_InstanceSkeleton(b, wantPrecise);
    if (SkeletonOf(b)) return b->Collision_InstanceSkeleton(a, wantPrecise);
    CleanBox(b);
    CleanBox(a);
    if (BoxesApart(a, b)) return false;
    CSprite* spriteA = BoxSprite(a);
    CSprite* spriteB = BoxSprite(b);
    if (!HasFrames(spriteA) || !HasFrames(spriteB)) return false;
    // One precise sprite is enough to go on to the masks; the box answer stands only when neither
    // is precise.
    if (!wantPrecise || (!spriteA->precise && !spriteB->precise)) return true;
    ProfilerRoutineScope scope(PROFILE_PreciseCollision);
    return spriteA->CollidesSprite(Frame(a), Box(a), MaskPosition(a->x), MaskPosition(a->y), spriteB, Frame(b), Box(b),
                                   a->imageXscale, a->imageYscale, a->imageAngle, b->imageXscale, b->imageYscale,
                                   b->imageAngle, MaskPosition(b->x), MaskPosition(b->y));
}

bool CInstance::Collision_Instance(CInstance* other, bool wantPrecise)
{
    // The work sits in InstancesMeet so that this scope spans all its return paths.
    ProfilerRoutineScope scope(PROFILE_Collision_Instance);
    return InstancesMeet(this, other, wantPrecise);
}

// InstancesMeet has already turned away marked instances and an instance paired with itself;
// neither check is repeated here.
bool CInstance::Collision_InstanceSkeleton(CInstance* other, bool wantPrecise)
{
    CSkeletonInstance* state = SkeletonOf(this);
    CSkeletonInstance* otherState = SkeletonOf(other);
    if (state) TakeSkeletonBox(this, state);
    if (otherState) TakeSkeletonBox(other, otherState);
    CleanBox(this);
    CleanBox(other);
    if (BoxesApart(this, other)) return false;
    CSprite* otherSprite = BoxSprite(other);
    if (!HasFrames(otherSprite)) return false;
    if (!wantPrecise) return true;
    // Looks at the instance's own sprite, not its mask, while the other side goes by BoxSprite. A
    // missing sprite counts as not precise.
    CSprite* sprite = Sprite_Get(spriteIndex);
    if ((sprite == nullptr || !sprite->precise) && !otherSprite->precise) return true;
    // InstancesMeet calls this only on an instance that has a state, so this matters to direct
    // callers.
    if (state == nullptr) return false;
    ProfilerRoutineScope scope(PROFILE_PreciseCollision);
    // Polygons against polygons when both have a state; otherwise the other side is tested by its
    // sprite's mask and box.
    if (otherState) {
        return state->CollidesSkeleton(Frame(this), Instance_SkeletonFrameRate(), otherState, Frame(other), x, y,
                                       imageXscale, imageYscale, imageAngle, other->x, other->y, other->imageXscale,
                                       other->imageYscale, other->imageAngle);
    }
    return state->CollidesSprite(Frame(this), Instance_SkeletonFrameRate(), x, y, imageXscale, imageYscale,
                                 imageAngle, otherSprite, Frame(other), Box(other), other->x, other->y,
                                 other->imageXscale, other->imageYscale, other->imageAngle);
}
