// Movement commands on one instance: snapping to a grid, wrapping around the
// room and heading for a point. The motion and action built-ins share them.
// Every change of position or motion goes through the instance's setters, so
// the box and the motion values stay consistent. Game thread only.
#pragma once

struct CInstance;

// x and y rounded (halves to even) to the nearest multiple of a snap above 0.
void Command_MoveSnap(CInstance* self, float hsnap, float vsnap);
// Wraps an instance that moves out of the room back in on the other side, the
// sprite's scaled size beyond the edge; no room, no wrap.
void Command_MoveWrap(CInstance* self, bool hor, bool vert);
// Aims the motion at (x, y) at the given speed.
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
// Whether coordinate lies within 0.001 of a multiple of snap (halves of the
// division rounded to even); a snap of 0 or less always passes.
bool Command_IsSnapped(double coordinate, double snap);
