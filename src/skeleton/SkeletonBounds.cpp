// The bounding polygons of a posed skeleton: one world-space polygon per
// slot showing a bounding-box attachment, the box around them, and point and
// segment tests (a point is inside by the even-odd rule). Polygons are kept
// between updates and only grow.
#include <climits>

#include "core/MemoryManager.h"
#include "skeleton/SkeletonRuntime.h"

// Collects the bounding-box attachments of a posed skeleton as world-space polygons and answers
// point and segment queries on them. spSkeletonBounds_update has to run first and again after each
// pose change, since the queries read only what it stored. It fills two parallel arrays, so
// polygons[i] is the shape of boundingBoxes[i], and only the first count entries are current. The
// box around everything is a separate, cheaper test that callers may use before the polygon tests.
int spPolygon_containsPoint(spPolygon* polygon, float x, float y)
{
    // count is the number of floats, two for each vertex.
    if (polygon->count < 2) return 0;
    const float* vertices = polygon->vertices;
    int previous = polygon->count - 2;
    int inside = 0;
    for (int i = 0; i + 1 < polygon->count; i += 2) {
        float vertexY = vertices[i + 1], previousY = vertices[previous + 1];
        // One end must lie strictly below y and the other at or above it, so a vertex exactly at y
        // is not counted twice, and the heights differ, which keeps the division below from being
        // by zero. For the square 0,0 4,0 4,4 0,4 and the point 2,2 the left edge crosses at x 0,
        // which is less than 2 and flips inside, while the right edge at 4 does not.
        if ((vertexY < y && previousY >= y) || (previousY < y && vertexY >= y)) {
            float vertexX = vertices[i];
            if (vertexX + (y - vertexY) / (previousY - vertexY) * (vertices[previous] - vertexX) < x) inside = !inside;
        }
        previous = i;
    }
    return inside;
}

int spPolygon_intersectsSegment(spPolygon* polygon, float x1, float y1, float x2, float y2)
{
    if (polygon->count < 2) return 0;
    const float* vertices = polygon->vertices;
    float width12 = x1 - x2, height12 = y1 - y2;
    float det1 = x1 * y2 - y1 * x2;
    // Starts from the last vertex, so the first edge tested is the one that closes the polygon.
    float x3 = vertices[polygon->count - 2], y3 = vertices[polygon->count - 1];
    for (int i = 0; i + 1 < polygon->count; i += 2) {
        float x4 = vertices[i], y4 = vertices[i + 1];
        float det2 = x3 * y4 - y3 * x4;
        float width34 = x3 - x4, height34 = y3 - y4;
        float det3 = width12 * height34 - height12 * width34;
        // Where the two lines cross, when on both segments.
        float x = (det1 * width34 - width12 * det2) / det3;
        // For parallel lines det3 is 0 and x becomes infinite or NaN, which fails these
        // comparisons, so such an edge does not count. Touching an end does count. Only edges are
        // tested: a segment wholly inside the polygon gives 0.
        if (((x >= x3 && x <= x4) || (x >= x4 && x <= x3)) && ((x >= x1 && x <= x2) || (x >= x2 && x <= x1))) {
            float y = (det1 * height34 - height12 * det2) / det3;
            if (((y >= y3 && y <= y4) || (y >= y4 && y <= y3)) && ((y >= y1 && y <= y2) || (y >= y2 && y <= y1)))
                return 1;
        }
        x3 = x4;
        y3 = y4;
    }
    return 0;
}

spSkeletonBounds* spSkeletonBounds_create()
{
    return (spSkeletonBounds*)MEMORY_ALLOC(sizeof(spSkeletonBounds));
}

void spSkeletonBounds_dispose(spSkeletonBounds* self)
{
    if (self == nullptr) return;
    // Runs to capacity, not count, because polygons left from larger updates are kept past count.
    for (int i = 0; i < self->capacity; i++) {
        if (self->polygons[i] == nullptr) continue;
        MEMORY_FREE(self->polygons[i]->vertices);
        MEMORY_FREE(self->polygons[i]);
    }
    MEMORY_FREE(self->polygons);
    MEMORY_FREE(self->boundingBoxes);
    MEMORY_FREE(self);
}

// Room for count polygons; false when there is none.
static bool Bounds_Reserve(spSkeletonBounds* self, int count)
{
    if (count <= self->capacity) return true;
    spPolygon** polygons = (spPolygon**)MEMORY_REALLOC(self->polygons, sizeof(spPolygon*) * (size_t)count);
    if (polygons == nullptr) return false;
    self->polygons = polygons;
    spBoundingBoxAttachment** boxes =
        (spBoundingBoxAttachment**)MEMORY_REALLOC(self->boundingBoxes, sizeof(spBoundingBoxAttachment*) * (size_t)count);
    if (boxes == nullptr) return false;
    self->boundingBoxes = boxes;
    // Only the new entries get a polygon; the older ones keep theirs with the vertex blocks they
    // have grown.
    for (int i = self->capacity; i < count; i++) {
        polygons[i] = (spPolygon*)MEMORY_ALLOC(sizeof(spPolygon));
        boxes[i] = nullptr;
    }
    self->capacity = count;
    return true;
}

static bool Polygon_Reserve(spPolygon* polygon, int count)
{
    if (count <= polygon->capacity) return true;
    float* vertices = (float*)MEMORY_REALLOC(polygon->vertices, sizeof(float) * (size_t)count);
    if (vertices == nullptr) return false;
    polygon->vertices = vertices;
    polygon->capacity = count;
    return true;
}

void spSkeletonBounds_update(spSkeletonBounds* self, spSkeleton* skeleton, int updateAabb)
{
    self->count = 0;
    // Starts as an inside-out box, so the first vertex replaces all four limits. If none is added,
    // the box tests below find nothing.
    self->minX = (float)INT_MAX;
    self->minY = (float)INT_MAX;
    self->maxX = (float)INT_MIN;
    self->maxY = (float)INT_MIN;
    for (int i = 0; i < skeleton->slotsCount; i++) {
        spSlot* slot = skeleton->slots[i];
        if (slot->attachment == nullptr || slot->attachment->type != SP_ATTACHMENT_BOUNDING_BOX) continue;
        spBoundingBoxAttachment* box = (spBoundingBoxAttachment*)slot->attachment;
        if (!Bounds_Reserve(self, self->count + 1)) return;
        spPolygon* polygon = self->polygons[self->count];
        if (!Polygon_Reserve(polygon, box->verticesCount)) return;
        polygon->count = box->verticesCount;
        spBoundingBoxAttachment_computeWorldVertices(box, skeleton->x, skeleton->y, slot->bone, polygon->vertices);
        // Counted only once its vertices are computed, so an early return above leaves the entries
        // before it usable.
        self->boundingBoxes[self->count++] = box;
        if (!updateAabb) continue;
        for (int v = 0; v + 1 < polygon->count; v += 2) {
            float x = polygon->vertices[v], y = polygon->vertices[v + 1];
            if (x < self->minX) self->minX = x;
            if (y < self->minY) self->minY = y;
            if (x > self->maxX) self->maxX = x;
            if (y > self->maxY) self->maxY = y;
        }
    }
}

int spSkeletonBounds_aabbContainsPoint(spSkeletonBounds* self, float x, float y)
{
    return x >= self->minX && x <= self->maxX && y >= self->minY && y <= self->maxY;
}

// First rejects a segment with both ends on or beyond the same side, then checks where its line
// meets each of the four sides. For a box from 0 to 10 and the segment -5,5 to 15,5, m is 0 and y
// at minX is 5, which lies between 0 and 10, so the result is 1.
int spSkeletonBounds_aabbIntersectsSegment(spSkeletonBounds* self, float x1, float y1, float x2, float y2)
{
    float minX = self->minX, minY = self->minY, maxX = self->maxX, maxY = self->maxY;
    if ((x1 <= minX && x2 <= minX) || (y1 <= minY && y2 <= minY) || (x1 >= maxX && x2 >= maxX) ||
        (y1 >= maxY && y2 >= maxY))
        return 0;
    float m = (y2 - y1) / (x2 - x1);
    float y = m * (minX - x1) + y1;
    if (y > minY && y < maxY) return 1;
    y = m * (maxX - x1) + y1;
    if (y > minY && y < maxY) return 1;
    float x = (minY - y1) / m + x1;
    if (x > minX && x < maxX) return 1;
    x = (maxY - y1) / m + x1;
    if (x > minX && x < maxX) return 1;
    return 0;
}

// Polygons are in slot order, so where several overlap the one of the lowest slot is returned.
spBoundingBoxAttachment* spSkeletonBounds_containsPoint(spSkeletonBounds* self, float x, float y)
{
    for (int i = 0; i < self->count; i++)
        if (spPolygon_containsPoint(self->polygons[i], x, y)) return self->boundingBoxes[i];
    return nullptr;
}

spBoundingBoxAttachment* spSkeletonBounds_intersectsSegment(spSkeletonBounds* self, float x1, float y1, float x2,
                                                            float y2)
{
    for (int i = 0; i < self->count; i++)
        if (spPolygon_intersectsSegment(self->polygons[i], x1, y1, x2, y2)) return self->boundingBoxes[i];
    return nullptr;
}

// Matches by pointer. The polygon still belongs to self, and the next update may overwrite it.
spPolygon* spSkeletonBounds_getPolygon(spSkeletonBounds* self, spBoundingBoxAttachment* boundingBox)
{
    for (int i = 0; i < self->count; i++)
        if (self->boundingBoxes[i] == boundingBox) return self->polygons[i];
    return nullptr;
}
