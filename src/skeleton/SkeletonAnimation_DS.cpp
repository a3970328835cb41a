// A skeleton's names, slots and bones through the script's ds_lists and
// ds_maps: the animation and skin names and one map per slot appended to a
// list; a bone's setup data (shared by every instance of the sprite) and its
// current pose read into and set from a map. Numbers go in and come out as
// reals; map keys are strings. Unknown lists, maps and bones change nothing.
#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/DS_Core.h"
#include "core/RValue.h"
#include "core/RValue_Convert.h"
#include "skeleton/SkeletonAnimation_Class.h"

namespace {

// Moves values between the skeleton runtime and the script's lists and maps, which arrive as
// integer handles and are looked up in global tables. The four bone calls first resolve bone and
// map, then build a small table of key and float pointer pairs with SetupFields or PoseFields, and
// pass it to PutFields to read or TakeFields to write. Because both directions share one table, a
// key added there is both read and set. The list calls go through ListOf before they touch any
// skeleton data.
const char* const NO_ATTACHMENT = "(none)";

void AppendString(CDS_List* list, const char* text)
{
    RValue value;
    RValue_InitString(&value, text);
    list->Add(&value);
    RValue_Release(&value);
}

// key := value (added or replaced).
void Put(CDS_Map* map, const char* key, const RValue* value)
{
    RValue name;
    RValue_InitString(&name, key);
    map->Replace(&name, value);
    RValue_Release(&name);
}

// No release follows, unlike in PutString, because a real holds no string to free.
void PutReal(CDS_Map* map, const char* key, double real)
{
    RValue value{};
    RValue_SetReal(&value, real);
    Put(map, key, &value);
}

void PutString(CDS_Map* map, const char* key, const char* text)
{
    RValue value;
    RValue_InitString(&value, text);
    Put(map, key, &value);
    RValue_Release(&value);
}

// Sets *target to the key's value read as a real, when the map has the key.
void Take(CDS_Map* map, const char* key, float* target)
{
    RValue name;
    RValue_InitString(&name, key);
    MapEntry* entry = map->Find(&name);
    RValue_Release(&name);
    // A missing key leaves the target as it was, so a map holding only "angle" 45 turns the bone
    // and keeps its position and scale. The value narrows to float: 0.1 reads back later as about
    // 0.100000001.
    if (entry) *target = (float)RValue_ToReal(&entry->value);
}

// A bone value under its map key.
struct BoneField {
    const char* key;
    // Points into the live bone, so the table is good only while that bone exists, and a write
    // through it changes the bone at once.
    float* value;
};

// These must equal the number of entries in the tables of SetupFields and PoseFields; too large a
// count would leave entries with a null key.
const int SETUP_FIELDS = 6, POSE_FIELDS = 5;

void SetupFields(spBoneData* data, BoneField* fields)
{
    const BoneField all[SETUP_FIELDS] = {
        {"length", &data->length},  {"x", &data->x},           {"y", &data->y},
        {"angle", &data->rotation}, {"xscale", &data->scaleX}, {"yscale", &data->scaleY},
    };
    for (int i = 0; i < SETUP_FIELDS; i++) fields[i] = all[i];
}

void PoseFields(spBone* bone, BoneField* fields)
{
    const BoneField all[POSE_FIELDS] = {
        {"x", &bone->x},           {"y", &bone->y}, {"angle", &bone->rotation},
        {"xscale", &bone->scaleX}, {"yscale", &bone->scaleY},
    };
    for (int i = 0; i < POSE_FIELDS; i++) fields[i] = all[i];
}

void PutFields(CDS_Map* map, const BoneField* fields, int count)
{
    for (int i = 0; i < count; i++) PutReal(map, fields[i].key, *fields[i].value);
}

void TakeFields(CDS_Map* map, const BoneField* fields, int count)
{
    for (int i = 0; i < count; i++) Take(map, fields[i].key, fields[i].value);
}

// Returns a list only when the sprite has skeleton data, so a caller that gets one may read
// sprite->data without another check.
CDS_List* ListOf(const CSkeletonSprite* sprite, int list)
{
    return sprite != nullptr && sprite->data != nullptr ? g_DSListTable.Get(list) : nullptr;
}

spBoneData* BoneDataOf(const CSkeletonInstance* state, const char* bone)
{
    if (state == nullptr || state->data == nullptr || bone == nullptr) return nullptr;
    return spSkeletonData_findBone(state->data, bone);
}

spBone* BoneOf(const CSkeletonInstance* state, const char* bone)
{
    if (state == nullptr || state->skeleton == nullptr || bone == nullptr) return nullptr;
    return spSkeleton_findBone(state->skeleton, bone);
}

}  // namespace

void Skeleton_ListAnimations(CSkeletonSprite* sprite, int list)
{
    CDS_List* target = ListOf(sprite, list);
    if (target == nullptr) return;
    const spSkeletonData* data = sprite->data;
    for (int i = 0; i < data->animationsCount; i++) AppendString(target, data->animations[i]->name);
}

void Skeleton_ListSkins(CSkeletonSprite* sprite, int list)
{
    CDS_List* target = ListOf(sprite, list);
    if (target == nullptr) return;
    const spSkeletonData* data = sprite->data;
    for (int i = 0; i < data->skinsCount; i++) AppendString(target, data->skins[i]->name);
}

// Appends the handle of one new map for each slot, in slot order. Nothing here destroys these
// maps; that is left to whoever holds the list.
void Skeleton_SlotData(CSkeletonSprite* sprite, int list)
{
    CDS_List* target = ListOf(sprite, list);
    if (target == nullptr) return;
    const spSkeletonData* data = sprite->data;
    for (int i = 0; i < data->slotsCount; i++) {
        const spSlotData* slot = data->slots[i];
        int handle = DS_CreateMap();
        CDS_Map* map = g_DSMapTable.Get(handle);
        PutString(map, "name", slot->name);
        PutString(map, "bone", slot->boneData->name);
        PutString(map, "attachment", slot->attachmentName ? slot->attachmentName : NO_ATTACHMENT);
        RValue index{};
        RValue_SetReal(&index, handle);
        target->Add(&index);
    }
}

// Returns 1 when the map was filled and 0, with the map untouched, when the bone or the map is not
// found.
int Skeleton_GetBoneData(CSkeletonInstance* state, const char* bone, int map)
{
    spBoneData* data = BoneDataOf(state, bone);
    CDS_Map* target = g_DSMapTable.Get(map);
    if (data == nullptr || target == nullptr) return 0;
    BoneField fields[SETUP_FIELDS];
    SetupFields(data, fields);
    PutFields(target, fields, SETUP_FIELDS);
    // A root bone has no parent and so gets no "parent" key.
    if (data->parent) PutString(target, "parent", data->parent->name);
    return 1;
}

// Takes only the keys of SetupFields. A "parent" key is ignored, so a map filled by
// Skeleton_GetBoneData can be edited and handed straight back.
int Skeleton_SetBoneData(CSkeletonInstance* state, const char* bone, int map)
{
    spBoneData* data = BoneDataOf(state, bone);
    CDS_Map* source = g_DSMapTable.Get(map);
    if (data == nullptr || source == nullptr) return 0;
    BoneField fields[SETUP_FIELDS];
    SetupFields(data, fields);
    TakeFields(source, fields, SETUP_FIELDS);
    return 1;
}

int Skeleton_GetBoneState(CSkeletonInstance* state, const char* bone, int map)
{
    spBone* pose = BoneOf(state, bone);
    CDS_Map* target = g_DSMapTable.Get(map);
    if (pose == nullptr || target == nullptr) return 0;
    BoneField fields[POSE_FIELDS];
    PoseFields(pose, fields);
    PutFields(target, fields, POSE_FIELDS);
    // The world values are read out only: they are not in PoseFields, so Skeleton_SetBoneState
    // ignores these keys.
    PutReal(target, "worldX", pose->worldX);
    PutReal(target, "worldY", pose->worldY);
    PutReal(target, "worldAngle", pose->worldRotation);
    PutReal(target, "worldScaleX", pose->worldScaleX);
    PutReal(target, "worldScaleY", pose->worldScaleY);
    if (pose->parent) PutString(target, "parent", pose->parent->data->name);
    return 1;
}

// Sets the local pose values alone. The bone's world values are not recomputed here.
int Skeleton_SetBoneState(CSkeletonInstance* state, const char* bone, int map)
{
    spBone* pose = BoneOf(state, bone);
    CDS_Map* source = g_DSMapTable.Get(map);
    if (pose == nullptr || source == nullptr) return 0;
    BoneField fields[POSE_FIELDS];
    PoseFields(pose, fields);
    TakeFields(source, fields, POSE_FIELDS);
    return 1;
}
