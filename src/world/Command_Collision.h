// Collision queries: which instance meets a point, rectangle, ellipse or
// line; which lies at a position, nearest or furthest; how many an object
// has; whether an instance would meet others somewhere else.
//
// Targets: -3 every instance of the current room (its active list, in depth
// order), 0..99999 an object with its descendants (the object's list, in
// joining order), above 99999 one instance id; anything else finds nothing.
// Marked (destroyed) and deactivated instances never match. Under the
// spatial-index option the rectangle, line and place queries search the
// index for object targets, and then the first match in tree order wins.
// Queries must not nest (none runs inside another's test). Game thread only.
#pragma once

#include <cstdint>

struct CInstance;
struct CObject;

const int32_t TARGET_ALL = -3;
const int32_t TARGET_NOONE = -4;
const int32_t TARGET_SELF = -1;
const int32_t TARGET_OTHER = -2;

// Whether instance counts for target (all, the id, or the object or one of
// its descendants); marked and deactivated instances never do.
bool Command_Matches(const CInstance* instance, int target);

CInstance* Command_CollisionPoint(CInstance* self, int target, bool precise, bool notme, float x, float y);
CInstance* Command_CollisionRectangle(CInstance* self, int target, bool precise, bool notme, float x1, float y1,
                                      float x2, float y2);
CInstance* Command_CollisionEllipse(CInstance* self, int target, bool precise, bool notme, float x1, float y1,
                                    float x2, float y2);
CInstance* Command_CollisionLine(CInstance* self, int target, bool precise, bool notme, float x1, float y1, float x2,
                                 float y2);
// First instance whose box and precise mask contain the point.
CInstance* Command_InstancePosition(int target, float x, float y);
CInstance* Command_InstanceNearest(int target, float x, float y);
CInstance* Command_InstanceFurthest(int target, float x, float y);
int Command_InstanceNumber(int target);

// self moved to (x, y) for the test and back after it.
CInstance* Command_InstancePlace(CInstance* self, int target, float x, float y);
bool Command_PlaceMeeting(CInstance* self, int target, float x, float y);
// No instance at all / no solid instance would meet self at (x, y).
bool Command_PlaceEmpty(CInstance* self, float x, float y);
bool Command_PlaceFree(CInstance* self, float x, float y);
bool Command_PositionMeeting(int target, float x, float y);

// 2: search the lists; 1: search the tree; -1: an object index with no
// object (object set to null). object gets the target's object.
int Command_TreeSearchKind(int target, CObject** object);

// position_meeting's own search: the tree for object targets under the
// option (at the truncated point), else Command_PositionMeeting.
bool Command_PositionMeetingSearch(int target, float x, float y);
