// An instance's record in saved games: its fields in a fixed order, then its
// variable list (script-object model) and its variable slots. Loading reads
// the record whole before the caller uses the instance; a record cut short
// reports failure. Outside the script-object model an instance holds its
// variables by slot in its property map: with newer game data (declared
// instance slots) they are saved as the slots, with older data (ids from
// the flat name list, which differs from run to run) by name as a variable
// list is.
#include "world/CInstance.h"

#include <initializer_list>

#include "core/Console.h"
#include "data/GameImage.h"
#include "io/RValue_Save.h"
#include "vm/CVariableList.h"
#include "vm/Code_Function.h"
#include "vm/TNObjectBase.h"
#include "world/SavedGameStream.h"

// Each variable value takes at least its kind word.
static const int SAVED_VALUE_MIN_BYTES = 4;

static bool HeldBySlot(const CInstance* instance)
{
    return instance->slots != nullptr || (instance->namedList == nullptr && GameData_BytecodeVersion >= 15);
}

static bool HeldByName(const CInstance* instance)
{
    return instance->slots == nullptr && instance->namedList == nullptr && GameData_BytecodeVersion < 15;
}

// The value held for slot i: the slot array's, or the property map's (null
// when never set).
static RValue* HeldSlot(CInstance* instance, int i)
{
    if (instance->slots) return (uint32_t)i < instance->slotCount ? &instance->slots[i] : nullptr;
    return instance->propertyMap ? PropertyMap_Find(instance->propertyMap, i) : nullptr;
}

// Property-map variables in the saved form of a variable list.
static void SaveByName(CInstance* instance, IBuffer* buffer)
{
    CVariableList list;
    PropertyMap* map = instance->propertyMap;
    for (int i = 0; map && i < map->capacity; i++) {
        const PropertyMapEntry& entry = map->entries[i];
        if (entry.hash == 0 || entry.id < 0 || RValue_Kind(entry.cell) == KIND_UNSET) continue;
        list.SetById(CODE_ID_SCRIPT_BASE + entry.id, ARRAY_NO_INDEX, entry.cell);
    }
    list.Save(buffer);
}

static void LoadByName(CInstance* instance, IBuffer* buffer)
{
    CVariableList list;
    list.Load(buffer);
    for (CVariableListNode* head : list.buckets) {
        for (CVariableListNode* node = head; node; node = node->next) {
            RValue* cell = instance->GetVarRef(node->key.v32 - CODE_ID_SCRIPT_BASE);
            RValue_Release(cell);
            *cell = node->value;
            node->value.kind = KIND_UNDEFINED;  // moved
        }
    }
}

void CInstance::Serialise(IBuffer* buffer)
{
    if (boxDirty) Compute_BoundingBox(true);
    SaveWriter out{buffer};
    out.S32(id);
    out.Flag(deactivated);
    out.S32(objectIndex);
    out.S32(spriteIndex);
    for (float value : {imageIndex, imageSpeed, imageXscale, imageYscale, imageAngle, imageAlpha}) out.F32(value);
    out.U32(imageBlend);
    out.S32(maskIndex);
    out.F32(depth);
    out.Flag(precise);
    for (float value : {x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravityDirection,
                        gravity, hspeed, vspeed})
        out.F32(value);
    for (int32_t value : {bboxLeft, bboxRight, bboxTop, bboxBottom}) out.S32(value);
    for (bool flag : {visible != 0, solid != 0, persistent != 0}) out.Flag(flag);
    for (int32_t value : alarm) out.S32(value);
    out.Flag(marked);
    out.S32(pathIndex);
    for (float value : {pathPosition, pathPositionPrevious, pathSpeed, pathScale, pathOrientation}) out.F32(value);
    out.S32(pathEndAction);
    out.F32(pathOriginX);
    out.F32(pathOriginY);
    out.S32(timelineIndex);
    for (float value : {timelinePrevious, timelinePosition, timelineSpeed}) out.F32(value);
    for (bool flag : {timelineRunning != 0, timelineLoop != 0, outsideRoom != 0}) out.Flag(flag);
    if (namedList != nullptr) namedList->Save(buffer);
    if (HeldByName(this)) SaveByName(this, buffer);
    if (HeldBySlot(this)) {
        out.S32(VARI_InstanceCount);
        for (int i = 0; i < VARI_InstanceCount; i++) {
            RValue* held = HeldSlot(this, i);
            RValue missing = {{0}, 0, slots ? KIND_UNDEFINED : KIND_UNSET};
            RValue_WriteToBuffer(held ? held : &missing, buffer);
        }
    }
}

bool CInstance::DeSerialise(IBuffer* buffer, bool link)
{
    SaveReader in{buffer};
    id = in.S32();
    deactivated = in.Flag();
    int index = in.S32();
    if (!in.ok) return false;
    SetObjectIndex(index, link && !deactivated);
    spriteIndex = in.S32();
    for (float* value : {&imageIndex, &imageSpeed, &imageXscale, &imageYscale, &imageAngle, &imageAlpha})
        *value = in.F32();
    imageBlend = in.U32();
    maskIndex = in.S32();
    depth = in.F32();
    precise = in.Flag();
    for (float* value : {&x, &y, &xstart, &ystart, &xprevious, &yprevious, &direction, &speed, &friction,
                         &gravityDirection, &gravity, &hspeed, &vspeed})
        *value = in.F32();
    for (int32_t* value : {&bboxLeft, &bboxRight, &bboxTop, &bboxBottom}) *value = in.S32();
    for (uint8_t* flag : {&visible, &solid, &persistent}) *flag = in.Flag();
    for (int32_t& value : alarm) value = in.S32();
    marked = in.Flag();
    pathIndex = in.S32();
    for (float* value : {&pathPosition, &pathPositionPrevious, &pathSpeed, &pathScale, &pathOrientation})
        *value = in.F32();
    pathEndAction = in.S32();
    pathOriginX = in.F32();
    pathOriginY = in.F32();
    timelineIndex = in.S32();
    for (float* value : {&timelinePrevious, &timelinePosition, &timelineSpeed}) *value = in.F32();
    for (uint8_t* flag : {&timelineRunning, &timelineLoop, &outsideRoom}) *flag = in.Flag();
    if (!in.ok) return false;
    if (namedList != nullptr) namedList->Load(buffer);
    if (HeldByName(this)) LoadByName(this, buffer);
    if (HeldBySlot(this)) {
        int32_t count = in.Count(SAVED_VALUE_MIN_BYTES);
        if (!in.ok) return false;
        if (count != VARI_InstanceCount) dbg_csol->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
        for (int32_t i = 0; i < count; i++) {
            RValue value = {{0}, 0, KIND_UNDEFINED};
            if (!RValue_ReadFromBuffer(&value, buffer)) return false;
            // Values past the instance's slots are read and dropped; a
            // variable that was never set takes no cell.
            RValue* held = slots ? ((uint32_t)i < slotCount ? &slots[i] : nullptr)
                                 : (RValue_Kind(&value) == KIND_UNSET ? nullptr : GetVarRef(i));
            if (held) {
                RValue_Release(held);
                *held = value;
            } else {
                RValue_Release(&value);
            }
        }
    }
    return true;
}
