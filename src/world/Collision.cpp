// Stand-in spatial index: nothing is indexed; removal unlinks the lists.
#include "world/Collision.h"

#include "world/CInstance.h"

void Collision_MarkDirty(CInstance*) {}

void Collision_UpdateInstance(CInstance*, const int*) {}

void Collision_AddInstance(CInstance*) {}

void Collision_RemoveInstance(CInstance* instance)
{
    InstanceLink_Unlink(&instance->checkLink);
    InstanceLink_Unlink(&instance->dirtyLink);
}
