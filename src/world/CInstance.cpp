// Stand-in instance record: construction, object-list links and the id map.
#include "world/CInstance.h"

#include <unordered_map>

#include "resources/GameData.h"
#include "world/CObject.h"

static std::unordered_map<int, CInstance*>& IdMap()
{
    static std::unordered_map<int, CInstance*> map(512);
    return map;
}

CInstance::CInstance(float x, float y, int id, int objectIndex, bool link)
    : boxDirty(0), visible(1), solid(0), persistent(0), marked(0), deactivated(0), id(id),
      objectIndex(objectIndex < 0 ? 0 : objectIndex), object(nullptr), x(x), y(y), depth(0), next(nullptr),
      previous(nullptr)
{
    slotCount = (uint32_t)VARI_InstanceCount;
    slotCapacity = slotCount;
    objectKind = OBJKIND_INSTANCE;
    iterationLink.next = &iterationLink;
    iterationLink.previous = &iterationLink;
    iterationLink.list = nullptr;
    object = Object_Get(this->objectIndex);
    if (object) {
        boxDirty = 1;
        solid = (object->flags & 1) != 0;
        visible = (object->flags & 2) != 0;
        persistent = (object->flags & 4) != 0;
        depth = (float)object->depth;
        if (link) {
            SLinkedList_Add(&object->ownInstances, this);
            for (CObject* o = object; o; o = o->parentObject) SLinkedList_Add(&o->allInstances, this);
        }
    }
}

CInstance::~CInstance()
{
    if (object && Object_Get(objectIndex) == object) {
        SLinkedList_Remove(&object->ownInstances, this);
        for (CObject* o = object; o; o = o->parentObject) SLinkedList_Remove(&o->allInstances, this);
    }
}

CInstance* InstanceIdMap_Find(int id)
{
    auto found = IdMap().find(id);
    return found == IdMap().end() ? nullptr : found->second;
}

void InstanceIdMap_Add(CInstance* instance) { IdMap()[instance->id] = instance; }

void InstanceIdMap_Remove(int id) { IdMap().erase(id); }
