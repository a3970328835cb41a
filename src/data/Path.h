// Paths: control points (position and a speed in percent) joined by straight
// lines or a smooth curve, open or closed; the computed point list with its
// cumulative lengths that following, drawing and measuring read; the PATH
// chunk and the path table with its names.
//
// After every change to the points, the kind, closed or the precision the
// computed list, the length and the time are rebuilt at once, so readers never
// see a stale list. A table slot owns its path and its name; a deleted path
// leaves its slot empty and the other indices never move. Game thread only.
// The script layer reads this header: it includes nothing above it.
#pragma once

#include <cstdint>

struct FormChunk;
struct ChunkReader;

// The deepest subdivision of a smooth path's corners.
const int PATH_PRECISION_MAX = 8;

struct PathPoint {
    float x, y;
    float speed;  // percent of the follower's speed
};

struct PathComputedPoint {
    float x, y;
    float speed;
    float l;  // length from the first computed point
};

struct CPath {
    int32_t pointCapacity;
    PathPoint* points;
    int32_t computedCapacity;
    PathComputedPoint* computed;
    int32_t pointCount;
    int32_t kind;  // 0 straight, 1 smooth
    bool closed;
    int32_t precision;
    int32_t computedCount;
    float length;
    float time;  // speed-weighted length; segments whose speeds sum to 0 add nothing

    CPath();
    ~CPath();

    // The entry at an image offset after its name: kind, closed, precision,
    // count and the points. False on damage, reported through the reader.
    bool LoadFromChunk(const ChunkReader& reader, uint32_t entry);
    void Assign(const CPath* other);
    void SetKind(int value);
    void SetClosed(bool value);
    void SetPrecision(int value);  // clamped to 0..8
    void Clear();
    int AddPoint(float x, float y, float speed);  // its index; -1 when the points cannot grow
    // Replaces the points with count given ones, recomputing once.
    void SetPoints(const PathPoint* list, int count);
    void InsertPoint(int index, float x, float y, float speed);
    void ChangePoint(int index, float x, float y, float speed);
    void DeletePoint(int index);
    PathPoint GetPoint(int index) const;  // (0, 0, 1) outside 0..count-1
    void Reverse();
    void Mirror();
    void Flip();
    void Rotate(float angle);
    void Scale(float xscale, float yscale);
    void Shift(float dx, float dy);
    void Append(const CPath* other);

    void GetPosition(float t, float* x, float* y, float* speed) const;
    float GetX(float t) const;
    float GetY(float t) const;
    float GetSpeed(float t) const;
    float GetLength() const { return length; }
    float GetTime() const { return time; }
    int GetNumberOfPoints() const { return pointCount; }
    int GetKind() const { return kind; }
    bool GetClosed() const { return closed; }
    int GetPrecision() const { return precision; }

    void ComputeInternal();
};

void Path_Init();
void Path_Free();
// The PATH chunk handler: false on damage (reported through Form_Fail).
bool Path_Load(const FormChunk* chunk);
int Path_Count();
bool Path_Exists(int index);
CPath* Path_Get(int index);
const char* Path_GetName(int index);  // "<undefined>" when none
int Path_Find(const char* name);      // -1 when none
int Path_Add();
int Path_Duplicate(int index);        // -1 for a missing source
int Path_Assign(int target, int source);
int Path_Delete(int index);
