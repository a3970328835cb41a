// Paths: the point lists, their computation and measuring, the editing
// operations, the PATH chunk and the path table.
#include "data/Path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/ChunkReader.h"

// Keeps paths as editable control points and derives from them the list of points that position
// queries walk. Each edit changes the points and then calls ComputeInternal, which rebuilds the
// derived list, its running lengths, the total length and the time. GetPosition reads only that
// derived list. The second half is a table of owned paths and names in two parallel arrays, where
// an index stays fixed for the life of the table, and deleting empties a slot without closing the
// gap.
static const float PI_F = 3.1415927f;

// ---- the record ----

CPath::CPath()
    : pointCapacity(0), points(nullptr), computedCapacity(0), computed(nullptr), pointCount(0), kind(0),
      closed(true), precision(4), computedCount(0), length(0), time(0)
{
}

// The path owns both arrays, so a plain struct copy would free them twice; Assign is the way to
// copy one.
CPath::~CPath()
{
    MEMORY_FREE(points);
    MEMORY_FREE(computed);
}

// Room for count control points: a full array grows to six more than it held.
// False, with the points as they were, when they cannot grow.
static bool ReservePoints(CPath* path, int count)
{
    if (count <= path->pointCapacity) return true;
    // With 6 points in 6 slots, adding one grows the array to 12. Appending 20 instead needs 26,
    // more than the usual step, so the requested count wins.
    int capacity = path->pointCount + 6;
    if (capacity < count) capacity = count;
    if (!MEMORY_GROW(path->points, (size_t)capacity)) return false;
    path->pointCapacity = capacity;
    return true;
}

// A point the curve cannot grow for is left out.
static void AddComputed(CPath* path, float x, float y, float speed)
{
    if (path->computedCount >= path->computedCapacity) {
        // Grows in steps of 11: 0, 11, 22 and so on.
        int capacity = path->computedCount + 1 + 10;
        if (!MEMORY_GROW(path->computed, (size_t)capacity)) return;
        path->computedCapacity = capacity;
    }
    // The length stays 0 here; ComputeInternal fills it in once the list is complete.
    path->computed[path->computedCount++] = {x, y, speed, 0};
}

static void AddComputed(CPath* path, const PathPoint& point) { AddComputed(path, point.x, point.y, point.speed); }

static PathPoint Mid(const PathPoint& a, const PathPoint& b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

// Left squared to spare a square root: the limit of 16 in SubdivideCurve means a distance of 4.
static float SquaredDistance(const PathPoint& a, const PathPoint& b)
{
    float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Points of the quadratic curve from s over k to e, in curve order, ends left out.
static void SubdivideCurve(CPath* path, const PathPoint& s, const PathPoint& k, const PathPoint& e, int depth)
{
    if (depth == 0) return;
    // The curve's point at its halfway parameter. For s (0,0), k (10,0) and e (10,10) it is (7.5,
    // 2.5), and the halves get the control points (5,0) and (10,5).
    PathPoint m = {(s.x + 2 * k.x + e.x) / 4, (s.y + 2 * k.y + e.y) / 4, (s.speed + 2 * k.speed + e.speed) / 4};
    // First half, then the midpoint, then the second half: this order keeps the list in curve
    // order. A half whose control leg is 4 or shorter is not split further. Depth d adds at most
    // 2^d - 1 points, so 15 at depth 4 and 255 at depth 8.
    if (SquaredDistance(s, k) > 16) SubdivideCurve(path, s, Mid(s, k), m, depth - 1);
    AddComputed(path, m);
    if (SquaredDistance(k, e) > 16) SubdivideCurve(path, m, Mid(k, e), e, depth - 1);
}

// A stored precision outside the settable range (a damaged file) subdivides
// as its nearest end of the range: each level can double the points, and a
// negative one would never reach the last level.
static int SubdivisionDepth(int precision)
{
    return precision < 0 ? 0 : precision > PATH_PRECISION_MAX ? PATH_PRECISION_MAX : precision;
}

static void ComputeStraight(CPath* path)
{
    for (int i = 0; i < path->pointCount; i++) AddComputed(path, path->points[i]);
    // Repeating the first point makes the closing line an ordinary segment: a closed triangle
    // gives 4 computed points.
    if (path->closed && path->pointCount > 0) AddComputed(path, path->points[0]);
}

static void ComputeSmooth(CPath* path)
{
    int n = path->pointCount;
    if (n == 0) return;
    const PathPoint* p = path->points;
    if (!path->closed) AddComputed(path, p[0]);
    // Each corner is a curve from the middle of one side to the middle of the next, with the
    // shared point as control. An open path has no corner at its two ends, so two points give none
    // and just the straight line between them. With a single open point the count is -1, the loop
    // is skipped and that point is added twice.
    int corners = path->closed ? n : n - 2;
    for (int i = 0; i < corners; i++) {
        const PathPoint& a = p[i % n];
        // The remainder matters for closed paths: with 4 points, the corner at i = 3 uses points
        // 3, 0 and 1.
        const PathPoint& b = p[(i + 1) % n];
        const PathPoint& c = p[(i + 2) % n];
        SubdivideCurve(path, Mid(a, b), b, Mid(b, c), SubdivisionDepth(path->precision));
    }
    // A closed curve without points (precision 0) has nothing to close.
    if (path->closed) {
        if (path->computedCount > 0) {
            PathComputedPoint first = path->computed[0];
            AddComputed(path, first.x, first.y, first.speed);
        }
    } else {
        AddComputed(path, p[n - 1]);
    }
}

void CPath::ComputeInternal()
{
    // Only the count is reset; the array is kept and reused by the next rebuild.
    computedCount = 0;
    if (kind == 1) ComputeSmooth(this);
    else ComputeStraight(this);
    // Cleared before the early return, so a path without computed points measures 0 and not its
    // former length.
    length = 0;
    time = 0;
    if (computedCount == 0) return;
    computed[0].l = 0;
    for (int i = 1; i < computedCount; i++) {
        const PathComputedPoint& a = computed[i - 1];
        PathComputedPoint& b = computed[i];
        float dx = b.x - a.x, dy = b.y - a.y;
        float d = std::sqrt(dx * dx + dy * dy);
        b.l = a.l + d;
        // A segment whose speeds sum to 0 would take forever: it adds nothing.
        float average = (a.speed + b.speed) * 0.5f;
        // Speeds are percentages: 100 units at an average of 50 add 200, at an average of 100 they
        // add 100.
        if (average != 0) time += d / (average / 100);
    }
    length = computed[computedCount - 1].l;
}

bool CPath::LoadFromChunk(const ChunkReader& reader, uint32_t entry)
{
    const uint8_t* base = reader.chunk->base;
    if (!reader.Record((uint64_t)entry, 20, "path entry")) return false;
    int32_t count = Form_ReadI32(base + entry + 16);
    // Rejected before the cast to an unsigned 64-bit size below, where a negative count would
    // become huge.
    if (count < 0) return Form_Fail(reader.chunk, "path point count %d", count);
    // The last check before any member changes, so a damaged entry leaves the path as it was. With
    // 2 points, 24 bytes must follow the 20-byte head.
    if (!reader.Record((uint64_t)entry + 20, (uint64_t)count * 12, "path points")) return false;
    kind = Form_ReadI32(base + entry + 4);
    closed = Form_ReadI32(base + entry + 8) != 0;
    // Stored as found, so GetPrecision can return a value outside 0..8; the limit is applied when
    // the curve is computed.
    precision = Form_ReadI32(base + entry + 12);
    MEMORY_FREE(points);
    points = count ? (PathPoint*)MEMORY_ALLOC(sizeof(PathPoint) * (size_t)count) : nullptr;
    pointCapacity = pointCount = count;
    for (int32_t i = 0; i < count; i++) {
        const uint8_t* at = base + entry + 20 + 12 * (uint32_t)i;
        uint32_t words[3] = {Form_ReadU32(at), Form_ReadU32(at + 4), Form_ReadU32(at + 8)};
        // Copies the bit patterns of three floats into the point, without any numeric conversion.
        memcpy(&points[i], words, sizeof words);
    }
    ComputeInternal();
    return true;
}

void CPath::Assign(const CPath* other)
{
    // Without this the points would be freed before being copied from.
    if (other == this) return;
    kind = other->kind;
    closed = other->closed;
    precision = other->precision;
    MEMORY_FREE(points);
    points = other->pointCount ? (PathPoint*)MEMORY_ALLOC(sizeof(PathPoint) * (size_t)other->pointCount) : nullptr;
    if (points) memcpy(points, other->points, sizeof(PathPoint) * (size_t)other->pointCount);
    // The capacity is the exact count: spare room in the source is not carried over, and the next
    // added point grows the array.
    pointCapacity = pointCount = other->pointCount;
    ComputeInternal();
}

void CPath::SetKind(int value)
{
    // Every value other than 1 means straight.
    kind = value == 1 ? 1 : 0;
    ComputeInternal();
}

void CPath::SetClosed(bool value)
{
    closed = value;
    ComputeInternal();
}

void CPath::SetPrecision(int value)
{
    precision = SubdivisionDepth(value);
    ComputeInternal();
}

// Drops both arrays but keeps kind, closed and precision, so points added later are joined in the
// same way.
void CPath::Clear()
{
    MEMORY_FREE(points);
    MEMORY_FREE(computed);
    points = nullptr;
    computed = nullptr;
    pointCapacity = pointCount = computedCapacity = computedCount = 0;
    // With no points left, this just sets the length and the time to 0.
    ComputeInternal();
}

int CPath::AddPoint(float x, float y, float speed)
{
    if (!ReservePoints(this, pointCount + 1)) return -1;
    points[pointCount++] = {x, y, speed};
    ComputeInternal();
    return pointCount - 1;
}

void CPath::SetPoints(const PathPoint* list, int count)
{
    if (count < 0) count = 0;
    // When there is no room, the old points and their computed list both stay in force.
    if (!ReservePoints(this, count)) return;
    for (int i = 0; i < count; i++) points[i] = list[i];
    pointCount = count;
    ComputeInternal();
}

void CPath::InsertPoint(int index, float x, float y, float speed)
{
    // An index equal to pointCount is allowed and appends.
    if (index < 0 || index > pointCount) return;
    if (!ReservePoints(this, pointCount + 1)) return;
    // Opens a gap: with 5 points and index 2, points 2 to 4 move to 3 to 5. The ranges overlap,
    // hence memmove.
    memmove(points + index + 1, points + index, sizeof(PathPoint) * (size_t)(pointCount - index));
    points[index] = {x, y, speed};
    pointCount++;
    ComputeInternal();
}

void CPath::ChangePoint(int index, float x, float y, float speed)
{
    if (index < 0 || index >= pointCount) return;
    points[index] = {x, y, speed};
    ComputeInternal();
}

void CPath::DeletePoint(int index)
{
    if (index < 0 || index >= pointCount) return;
    // Closes the gap: with 5 points and index 2, the 2 points behind it move down. Deleting the
    // last one moves nothing.
    memmove(points + index, points + index + 1, sizeof(PathPoint) * (size_t)(pointCount - index - 1));
    pointCount--;
    ComputeInternal();
}

PathPoint CPath::GetPoint(int index) const
{
    if (index < 0 || index >= pointCount) return {0, 0, 1};
    return points[index];
}

void CPath::Reverse()
{
    if (pointCount < 2) return;
    // Whole points are swapped, so each keeps its own speed; with an odd count the middle one
    // stays put.
    for (int i = 0, j = pointCount - 1; i < j; i++, j--) {
        PathPoint swap = points[i];
        points[i] = points[j];
        points[j] = swap;
    }
    ComputeInternal();
}

// Moves every point by minus the centre of their bounds, applies change,
// moves them back, and recomputes; a path without points stays as it is.
template <class Change>
static void AboutCentre(CPath* path, Change change)
{
    if (path->pointCount == 0) return;
    float minX = 1e8f, minY = 1e8f, maxX = -1e8f, maxY = -1e8f;
    for (int i = 0; i < path->pointCount; i++) {
        minX = std::min(minX, path->points[i].x);
        maxX = std::max(maxX, path->points[i].x);
        minY = std::min(minY, path->points[i].y);
        maxY = std::max(maxY, path->points[i].y);
    }
    // The centre of the bounding box, not the average of the points: x values 0, 0 and 10 give 5.
    float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    for (int i = 0; i < path->pointCount; i++) {
        float x = path->points[i].x - cx, y = path->points[i].y - cy;
        change(&x, &y);
        path->points[i].x = x + cx;
        path->points[i].y = y + cy;
    }
    path->ComputeInternal();
}

void CPath::Mirror()
{
    // Left and right change places around the centre: with x from 0 to 10, a point at 2 goes to 8.
    // Speeds are untouched.
    AboutCentre(this, [](float* x, float*) { *x = -*x; });
}

void CPath::Flip()
{
    AboutCentre(this, [](float*, float* y) { *y = -*y; });
}

void CPath::Rotate(float angle)
{
    // The angle is in degrees. At 90 an offset of (1, 0) from the centre becomes (0, -1), which is
    // counter-clockwise where y grows downward.
    float a = angle * PI_F / 180.0f;
    float c = (float)std::cos((double)a), s = (float)std::sin((double)a);
    AboutCentre(this, [c, s](float* x, float* y) {
        // Both results are worked out before either is written back, because each needs the old x
        // and y.
        float rx = *x * c + *y * s, ry = *y * c - *x * s;
        *x = rx;
        *y = ry;
    });
}

void CPath::Scale(float xscale, float yscale)
{
    // A negative factor also mirrors that axis, and 0 collapses it onto the centre.
    AboutCentre(this, [xscale, yscale](float* x, float* y) {
        *x *= xscale;
        *y *= yscale;
    });
}

void CPath::Shift(float dx, float dy)
{
    for (int i = 0; i < pointCount; i++) {
        points[i].x += dx;
        points[i].y += dy;
    }
    ComputeInternal();
}

void CPath::Append(const CPath* other)
{
    if (other == nullptr || other->pointCount == 0) return;
    int count = other->pointCount;  // other may be this path
    if (!ReservePoints(this, pointCount + count)) return;
    // When a path is appended to itself, other->points is read after ReservePoints and so already
    // names the grown array. Its old points are the source and the room behind them the target.
    memmove(points + pointCount, other->points, sizeof(PathPoint) * (size_t)count);
    pointCount += count;
    ComputeInternal();
}

void CPath::GetPosition(float t, float* x, float* y, float* speed) const
{
    *x = 0;
    *y = 0;
    *speed = 100;
    // An empty path answers with the defaults above: the origin at speed 100.
    if (computedCount == 0) return;
    const PathComputedPoint* result = &computed[0];
    // A single point, or points all in one place, has no length to divide by, so the first point
    // answers for every t.
    if (computedCount > 1 && length != 0) {
        t = t < 0 ? 0.0f : t > 1 ? 1.0f : t;
        if (t >= 1) {
            result = &computed[computedCount - 1];
        } else if (t > 0) {
            float d = t * length;
            // Finds the segment holding distance d, stopping early enough that i + 1 stays in
            // range. With lengths 0, 10 and 30, t = 0.5 gives d = 15, so i = 1 and f = (15 - 10) /
            // 20 = 0.25.
            int i = 0;
            while (i < computedCount - 2 && d >= computed[i + 1].l) i++;
            const PathComputedPoint& a = computed[i];
            const PathComputedPoint& b = computed[i + 1];
            // Two points at the same length would make the division below one by zero.
            if (b.l == a.l) {
                result = &a;
            } else {
                float f = (d - a.l) / (b.l - a.l);
                *x = a.x + (b.x - a.x) * f;
                *y = a.y + (b.y - a.y) * f;
                *speed = a.speed + (b.speed - a.speed) * f;
                return;
            }
        }
    }
    *x = result->x;
    *y = result->y;
    *speed = result->speed;
}

// GetX, GetY and GetSpeed each repeat the whole search, so a caller that wants more than one of
// them does less work with GetPosition.
float CPath::GetX(float t) const
{
    float x, y, speed;
    GetPosition(t, &x, &y, &speed);
    return x;
}

float CPath::GetY(float t) const
{
    float x, y, speed;
    GetPosition(t, &x, &y, &speed);
    return y;
}

float CPath::GetSpeed(float t) const
{
    float x, y, speed;
    GetPosition(t, &x, &y, &speed);
    return speed;
}

// ---- the table ----

static CPath** g_paths;
static char** g_names;  // owned
static int g_count;

// Grows the table to count slots; false, with the count as it was, when it
// cannot grow.
static bool Resize(int count)
{
    // A count of 0 still asks for one slot.
    size_t slots = (size_t)(count ? count : 1);
    // If the second array cannot grow, the first merely has spare room, since g_count has not
    // moved.
    if (!MEMORY_GROW(g_paths, slots) || !MEMORY_GROW(g_names, slots)) return false;
    // The new slots must be null: Path_Get and Path_Free read every slot below g_count.
    for (int i = g_count; i < count; i++) {
        g_paths[i] = nullptr;
        g_names[i] = nullptr;
    }
    g_count = count;
    return true;
}

void Path_Init() { Path_Free(); }

void Path_Free()
{
    for (int i = 0; i < g_count; i++) {
        delete g_paths[i];
        MEMORY_FREE(g_names[i]);
    }
    MEMORY_FREE(g_paths);
    MEMORY_FREE(g_names);
    g_paths = nullptr;
    g_names = nullptr;
    g_count = 0;
}

bool Path_Load(const FormChunk* chunk)
{
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* entries;
    if (!reader.Table(0, &count, &entries, "path table")) return false;
    // Comes after the table check, so a chunk with a damaged table leaves the former paths in
    // place.
    Path_Free();
    if (!Resize((int)count)) return Form_Fail(chunk, "no memory for %u paths", count);
    for (uint32_t i = 0; i < count; i++) {
        // An offset of 0 leaves an empty slot, so the paths after it keep their indices.
        if (entries[i] == 0) continue;
        const char* name;
        if (!reader.Record(entries[i], 4, "path entry") ||
            !reader.Text(Form_ReadU32(chunk->base + entries[i]), &name, "path name")) {
            return false;
        }
        // The path enters the table before its points are read, so if that fails Path_Free still
        // finds and deletes it.
        g_paths[i] = new CPath();
        g_names[i] = VM_StrDup(name ? name : "");
        if (!g_paths[i]->LoadFromChunk(reader, entries[i])) return false;
    }
    return true;
}

// Counts slots, including empty ones, so it is a bound for indices and not the number of existing
// paths.
int Path_Count() { return g_count; }

bool Path_Exists(int index) { return Path_Get(index) != nullptr; }

// Null both outside the table and for an empty slot; the other table functions rely on that. The
// table owns the result, which stays valid while the table grows, as only the array of pointers is
// resized, but not after the path is deleted or the table freed.
CPath* Path_Get(int index) { return index >= 0 && index < g_count ? g_paths[index] : nullptr; }

// A slot filled by Path_Assign after a delete has no name: it reads as
// "<undefined>" and is never found by name.
const char* Path_GetName(int index)
{
    return Path_Exists(index) && g_names[index] ? g_names[index] : "<undefined>";
}

int Path_Find(const char* name)
{
    // A null name never enters the loop and gives -1; among equal names the lowest index wins.
    for (int i = 0; name && i < g_count; i++) {
        if (g_paths[i] && g_names[i] && strcmp(g_names[i], name) == 0) return i;
    }
    return -1;
}

int Path_Add()
{
    // Always a new slot at the end, never a deleted one: with 5 slots the path gets index 5 and
    // the name "__newpath5".
    int index = g_count;
    if (!Resize(g_count + 1)) return -1;
    char name[32];
    snprintf(name, sizeof name, "__newpath%d", index);
    g_paths[index] = new CPath();
    g_names[index] = VM_StrDup(name);
    return index;
}

int Path_Duplicate(int index)
{
    if (!Path_Exists(index)) return -1;
    int added = Path_Add();
    if (added < 0) return -1;
    // Both pointers are fetched after Path_Add, which may have moved the table. Assign copies no
    // name, so the duplicate keeps its generated one.
    g_paths[added]->Assign(g_paths[index]);
    return added;
}

int Path_Assign(int target, int source)
{
    if (!Path_Exists(source) || target < 0 || target >= g_count) return 0;
    if (target == source) {
        Error_Report("ERROR: Can not assign a path to itself!", 0);
        return 0;
    }
    // The target may be a slot emptied earlier, but it must lie inside the table; an existing
    // target keeps its own name.
    if (g_paths[target] == nullptr) g_paths[target] = new CPath();
    g_paths[target]->Assign(g_paths[source]);
    return 1;
}

int Path_Delete(int index)
{
    if (!Path_Exists(index)) return 0;
    delete g_paths[index];
    MEMORY_FREE(g_names[index]);
    // Both pointers are cleared so the slot reads as missing, while g_count stays and no other
    // index shifts.
    g_paths[index] = nullptr;
    g_names[index] = nullptr;
    return 1;
}
