// Stand-in instance record: construction, object-list links and the id map.
#include "world/CInstance.h"

#include "core/HashMap.h"
#include "resources/GameData.h"
#include "vm/CVariableList.h"
#include "core/MemoryManager.h"
#include "world/CObject.h"
#include "world/EventDispatch.h"

InstanceChangeList ObjectChangeList;
InstanceChangeList ActivationChangeList;
InstanceChangeList DepthChangeList;

void InstanceChangeList_Add(InstanceChangeList* list, CInstance* instance)
{
    if (list->count == list->capacity) {
        int capacity = list->capacity > 0 ? list->capacity * 2 : 32;
        list->items = (CInstance**)MEMORY_REALLOC(list->items, sizeof(CInstance*) * (size_t)capacity);
        list->capacity = capacity;
    }
    list->items[list->count++] = instance;
}

// Keyed by the id itself; the instances belong to their rooms, not to the map.
static HashMap<CInstance>& IdMap()
{
    static HashMap<CInstance> map(512);
    return map;
}

static HashNode<CInstance>* IdMapNode(int id)
{
    return IdMap().Find((uint32_t)id, [id](const CInstance* instance) { return instance->id == id; });
}

CInstance::CInstance(float x, float y, int id, int objectIndex, bool link)
    : boxDirty(0), visible(1), solid(0), persistent(0), marked(0), deactivated(0),
      creationStamp(Event_StampCounter), id(id),
      objectIndex(objectIndex < 0 ? 0 : objectIndex), object(nullptr), x(x), y(y), depth(0), next(nullptr),
      previous(nullptr)
{
    slotCount = (uint32_t)VARI_InstanceCount;
    slotCapacity = slotCount;
    objectKind = OBJKIND_INSTANCE;
    if (ScriptObjectModeFlag) namedList = new CVariableList();
    iterationLink.next = &iterationLink;
    iterationLink.previous = &iterationLink;
    iterationLink.list = nullptr;
    object = Object_Get(this->objectIndex);
    Object_Hold(object);
    if (object) {
        boxDirty = 1;
        solid = (object->flags & 1) != 0;
        visible = (object->flags & 2) != 0;
        persistent = (object->flags & 4) != 0;
        depth = (float)object->depth;
        if (link) SLinkedList_Add(object, this);
    }
}

CInstance::~CInstance()
{
    if (object) SLinkedList_Remove(object, this);
    Object_Release(object);
}

CInstance* InstanceIdMap_Find(int id)
{
    HashNode<CInstance>* node = IdMapNode(id);
    return node != nullptr ? node->element : nullptr;
}

void InstanceIdMap_Add(CInstance* instance)
{
    HashNode<CInstance>* node = IdMapNode(instance->id);
    if (node != nullptr) {
        node->element = instance;
    } else {
        IdMap().Append((uint32_t)instance->id, instance);
    }
}

void InstanceIdMap_Remove(int id)
{
    HashNode<CInstance>* node = IdMapNode(id);
    if (node != nullptr) IdMap().Remove(node);
}

int CInstance::GetImageNumber() { return 0; }

void CInstance::Compute_BoundingBox(bool updateIndex) { boxDirty = 0; }

bool CInstance::Collision_Point(float px, float py, bool precise)
{
    if (boxDirty) Compute_BoundingBox(true);
    return bboxLeft <= px && px <= bboxRight && bboxTop <= py && py <= bboxBottom;
}
