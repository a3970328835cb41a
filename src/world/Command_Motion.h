// Movement commands on one instance: snapping to a grid, wrapping around the
// room, heading for a point, jumping to a random free place, moving into or
// out of contact and bouncing. The motion and action built-ins share them.
// Every change of position or motion goes through the instance's setters, so
// the box and the motion values stay consistent. The moves that test places
// ask the collision queries (no instance at all with all, else no solid
// one) and make a bounded number of tries. Game thread only.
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

// Up to tries random places that keep the box (with a sprite or mask) in the
// room, snapped down to hsnap and vsnap when 1 or more; moves to the first
// free one. An area one place wide in a direction gives that place.
void Command_MoveRandom(CInstance* self, int hsnap, int vsnap, int tries);
// One-pixel steps in direction, at most round(maxdist) of them (1000 when
// maxdist is 0 or less): until the next step would meet something, or (the
// outside move) until the place is open.
void Command_MoveContact(CInstance* self, bool all, float direction, float maxdist);
void Command_MoveOutside(CInstance* self, bool all, float direction, float maxdist);
// Reverses the speeds that run into something, or with advanced turns the
// direction away from what the probes around it meet.
void Command_MoveBounce(CInstance* self, bool advanced, bool all);
