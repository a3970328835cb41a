// Object built-ins over the object table. A missing object gives the
// result of its row and changes nothing.
#include "world/Function_Object.h"

#include "core/Builtin.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "world/CObject.h"
#include "world/Events.h"

// Parent indices above this are kept as numbers without a link.
const int OBJECT_LINKED_PARENT_LIMIT = 999999;

// Looks up the object named by an argument. It gives null when the table has no such object, so
// callers test the pointer before using it.
static CObject* ObjectArg(RValue* args, int index) { return Object_Get(TNGetInt32(args, index)); }

// Changes only the bits in flag and keeps the rest. With flags 5, switching 2 on gives 7, and
// switching 4 off gives 1.
static void SetFlag(CObject* object, int flag, bool on)
{
    if (on) {
        object->flags |= flag;
    } else {
        object->flags &= ~flag;
    }
}

// Answers 0 both for a clear flag and for a missing object; a script that must tell them apart has
// to call object_exists.
static void GetFlag(RValue* result, RValue* args, int flag)
{
    CObject* object = ObjectArg(args, 0);
    RValue_SetReal(result, object != nullptr && (object->flags & flag) != 0 ? 1.0 : 0.0);
}

// Shared by the solid, visible, persistent and collisions setters. It takes no result, so those
// setters leave theirs untouched.
static void ChangeFlag(RValue* args, int flag)
{
    CObject* object = ObjectArg(args, 0);
    bool on = TNGetBool(args, 1);
    if (object != nullptr) SetFlag(object, flag, on);
}

void F_ObjectName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetString(result, Object_GetName(TNGetInt32(args, 0)));
}

void F_ObjectExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Object_Exists(TNGetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_ObjectGetSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CObject* object = ObjectArg(args, 0);
    // -1 stands for a missing object.
    RValue_SetReal(result, object != nullptr ? object->sprite : -1);
}

void F_ObjectGetSolid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    GetFlag(result, args, OBJECT_SOLID);
}

void F_ObjectGetVisible(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    GetFlag(result, args, OBJECT_VISIBLE);
}

void F_ObjectGetDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CObject* object = ObjectArg(args, 0);
    // The -1 for a missing object can also be a real depth, so it does not prove that the object
    // is absent.
    RValue_SetReal(result, object != nullptr ? object->depth : -1);
}

void F_ObjectSetDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CObject* object = ObjectArg(args, 0);
    int depth = TNGetInt32(args, 1);
    // Writes the object's own record; no instance is visited here. The sprite and mask setters
    // work in the same way.
    if (object != nullptr) object->depth = depth;
}

void F_ObjectGetPersistent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    GetFlag(result, args, OBJECT_PERSISTENT);
}

void F_ObjectGetMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CObject* object = ObjectArg(args, 0);
    RValue_SetReal(result, object != nullptr ? object->mask : -1);
}

void F_ObjectGetParent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CObject* object = ObjectArg(args, 0);
    // -1 has two readings: the object is missing, or it has no parent, since F_ObjectSetParent
    // stores -1 when it detaches one.
    RValue_SetReal(result, object != nullptr ? object->parent : -1);
}

void F_ObjectGetPhysics(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CObject* object = ObjectArg(args, 0);
    // usesPhysics is a field of its own and not a bit in flags, so GetFlag cannot serve here.
    RValue_SetReal(result, object != nullptr && object->usesPhysics ? 1.0 : 0.0);
}

// Climbs the parent chain by index until it meets ancestor or finds no further object. With 3
// under 2 and 2 under 1, asking whether 1 is an ancestor of 3 compares 2, then 1, and answers 1.
void F_ObjectIsAncestor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CObject* object = ObjectArg(args, 0);
    int ancestor = TNGetInt32(args, 1);
    // Chains are free of cycles (the loader and object_set_parent see to it),
    // so the walk ends.
    while (object != nullptr) {
        // The comparison starts with the parent, so an object does not count as its own ancestor.
        if (object->parent == ancestor) {
            RValue_SetReal(result, 1);
            return;
        }
        object = Object_Get(object->parent);
    }
    RValue_SetReal(result, 0);
}

void F_ObjectSetSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CObject* object = ObjectArg(args, 0);
    int sprite = TNGetInt32(args, 1);
    if (object != nullptr) object->sprite = sprite;
}

void F_ObjectSetSolid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ChangeFlag(args, OBJECT_SOLID);
}

void F_ObjectSetVisible(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ChangeFlag(args, OBJECT_VISIBLE);
}

void F_ObjectSetPersistent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ChangeFlag(args, OBJECT_PERSISTENT);
}

void F_ObjectSetMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CObject* object = ObjectArg(args, 0);
    int mask = TNGetInt32(args, 1);
    if (object != nullptr) object->mask = mask;
}

// Detaches or re-parents an object. The checks come before any write, so a refused call leaves the
// old parent in place and skips the rebuild of the event lists.
void F_ObjectSetParent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    int parent = TNGetInt32(args, 1);
    CObject* object = Object_Get(index);
    // An object set as its own parent, or an unknown object, is ignored without a report, unlike
    // the two errors below.
    if (index == parent || object == nullptr) return;
    // Any negative parent means none. Index and link are cleared together, then the event lists
    // are rebuilt for the new relation.
    if (parent < 0) {
        object->parent = -1;
        object->parentObject = nullptr;
        Object_BuildEventLists();
        return;
    }
    CObject* parentObject = Object_Get(parent);
    if (parentObject == nullptr) {
        Error_Report("Setting a non-existing parent.", 0);
        return;
    }
    // If the new parent already descends from this object, linking them would close a loop. With 2
    // under 1, making 2 the parent of 1 is refused here. F_ObjectIsAncestor relies on this, as its
    // walk has no other stop on a loop.
    if (Object_IsDescendantOf(parentObject, index)) {
        Error_Report("Creating a cycle in the parent relation.", 0);
        return;
    }
    object->parent = parent;
    if (parent <= OBJECT_LINKED_PARENT_LIMIT) object->parentObject = parentObject;
    // Runs last, so that the lists are built from the parent just stored.
    Object_BuildEventLists();
}

void F_ObjectSetCollisions(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ChangeFlag(args, OBJECT_COLLISIONS_ON);
}

void F_ObjectAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Object_AddNew());
}

void F_ObjectDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    // An unknown index is reported and answers 0; otherwise the result is whatever Object_Delete
    // returns.
    if (!Object_Exists(index)) {
        Error_Report("Trying to delete non-existing object.", 0);
        RValue_SetReal(result, 0);
        return;
    }
    RValue_SetReal(result, Object_Delete(index));
}

void F_ObjectEventClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CObject* object = ObjectArg(args, 0);
    int type = TNGetInt32(args, 1);
    int subtype = TNGetInt32(args, 2);
    if (object == nullptr) return;
    // Only the event that Object_GetOwnEvent finds for this object is cleared. When there is none,
    // the call ends without rebuilding the lists.
    CEvent* event = Object_GetOwnEvent(object, type, subtype);
    if (event == nullptr) return;
    event->Clear();
    // The event lists are rebuilt after the clearing, so that they are made from the emptied
    // event.
    Object_BuildEventLists();
}

// Only prints a notice: no argument is read, no event is added and result is not written. It is
// still registered with four arguments, so scripts can go on calling it.
void F_ObjectEventAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    dbg_csol->Output("object_event_add :: deprecated function\n");
}

// Registers the family by script name. The first number is the argument count, which has to cover
// the highest index the function reads. The second is 0 for the built-ins that only read the
// object table and 1 for the rest.
void InitObjectFunctions(bool layerModel)
{
    // object_name and object_get_name are two script names for the same function.
    Code_Function_Add("object_name", F_ObjectName, 1, 0);
    Code_Function_Add("object_exists", F_ObjectExists, 1, 0);
    Code_Function_Add("object_get_name", F_ObjectName, 1, 0);
    Code_Function_Add("object_get_sprite", F_ObjectGetSprite, 1, 0);
    Code_Function_Add("object_get_solid", F_ObjectGetSolid, 1, 0);
    Code_Function_Add("object_get_visible", F_ObjectGetVisible, 1, 0);
    // The depth pair is registered only when layerModel is false; otherwise these two names are
    // not added here.
    if (!layerModel) {
        Code_Function_Add("object_get_depth", F_ObjectGetDepth, 1, 0);
        Code_Function_Add("object_set_depth", F_ObjectSetDepth, 2, 1);
    }
    Code_Function_Add("object_get_persistent", F_ObjectGetPersistent, 1, 0);
    Code_Function_Add("object_get_mask", F_ObjectGetMask, 1, 0);
    Code_Function_Add("object_get_parent", F_ObjectGetParent, 1, 0);
    Code_Function_Add("object_get_physics", F_ObjectGetPhysics, 1, 0);
    Code_Function_Add("object_is_ancestor", F_ObjectIsAncestor, 2, 0);
    Code_Function_Add("object_set_sprite", F_ObjectSetSprite, 2, 1);
    Code_Function_Add("object_set_solid", F_ObjectSetSolid, 2, 1);
    Code_Function_Add("object_set_visible", F_ObjectSetVisible, 2, 1);
    Code_Function_Add("object_set_persistent", F_ObjectSetPersistent, 2, 1);
    Code_Function_Add("object_set_mask", F_ObjectSetMask, 2, 1);
    Code_Function_Add("object_set_parent", F_ObjectSetParent, 2, 1);
    Code_Function_Add("object_set_collisions", F_ObjectSetCollisions, 2, 1);
    Code_Function_Add("object_add", F_ObjectAdd, 0, 1);
    Code_Function_Add("object_delete", F_ObjectDelete, 1, 1);
    Code_Function_Add("object_event_clear", F_ObjectEventClear, 3, 1);
    Code_Function_Add("object_event_add", F_ObjectEventAdd, 4, 1);
}
