// Stand-in until the spatial index lands (replaced by its module): the calls
// through which instances tell the index that their boxes changed, that they
// joined or left the room, and the lists the index keeps them on. Without
// the index nothing is queued. Game thread only.
#pragma once

struct CInstance;

void Collision_MarkDirty(CInstance* instance);
// old box: left, top, right, bottom (right and bottom inclusive).
void Collision_UpdateInstance(CInstance* instance, const int* oldBox);
void Collision_AddInstance(CInstance* instance);
// Takes the instance off the index and its lists.
void Collision_RemoveInstance(CInstance* instance);
