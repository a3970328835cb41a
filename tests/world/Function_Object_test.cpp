/*
 * Checks the object built-ins against a small family of objects loaded from a game file made in
 * memory. Each test that needs the family calls LoadFamily first, runs built-ins with object
 * indexes as a script would, and then compares the results with the object definitions, the
 * per-event object lists and the captured log lines. Built-ins change the loaded definitions in
 * place, so later steps of a test see the effects of earlier ones. The last test registers the
 * functions again and inspects the registry.
 */
#include "world/Function_Object.h"

#include <gtest/gtest.h>

#include <string>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "vm/Code_Function.h"
#include "world/WorldTestSupport.h"

using gamebuild::FileObject;
using gamebuild::GameFile;
using loadertest::Lines;

namespace {

// The fixture does not load the family by itself, because the registration test does without it.
class ObjectFunctionsTest : public worldtest::WorldTest {
protected:
    // obj_grand <- obj_parent <- obj_child, a lone obj_other, and an empty
    // slot at index 4.
    void LoadFamily()
    {
        GameFile file;
        int probe = ProbeCode(file);
        FileObject grand;
        grand.name = "obj_grand";
        // Only the grandparent has an event of its own, type 3 number 0, so the parent and the
        // child can get it solely by inheritance.
        grand.events = {{3, 0, probe}};
        FileObject parent;
        parent.name = "obj_parent";
        // Parents are given by position in file.objects, so the order of that list below must not
        // change on its own.
        parent.parent = 0;
        parent.solid = true;
        parent.depth = -7;
        parent.mask = 3;
        // These values are chosen to differ from the results for a missing object, so a getter
        // that fails to find the parent cannot pass by accident.
        parent.spriteWord = 5;
        parent.physics = true;
        FileObject child;
        child.name = "obj_child";
        child.parent = 1;
        child.persistent = true;
        child.visible = false;
        FileObject other;
        other.name = "obj_other";
        FileObject empty;
        // Leaves a hole inside the table, which is a different case from an index beyond its end,
        // such as 99.
        empty.present = false;
        file.objects = {grand, parent, child, other, empty};
        LoadGame(file);
        Object_BuildEventLists();
        // Drops what loading wrote, so the tests count only the lines caused by their own calls.
        Lines().clear();
    }

};

TEST_F(ObjectFunctionsTest, GettersReadTheDefinitionAndMissingObjectsGiveTheirRowResults)
{
    LoadFamily();
    struct Case {
        const char* name;
        BuiltinFunctionProc function;
        double present;  // of obj_parent
        double missing;  // of the empty slot 4 and of 99
    };
    // Missing objects give 0 for yes-or-no questions and -1 for numbers and indexes. For depth, -1
    // is also a possible real value, so it does not prove that the object is missing.
    const Case cases[] = {
        {"exists", F_ObjectExists, 1, 0},          {"sprite", F_ObjectGetSprite, 5, -1},
        {"solid", F_ObjectGetSolid, 1, 0},         {"visible", F_ObjectGetVisible, 1, 0},
        {"depth", F_ObjectGetDepth, -7, -1},       {"persistent", F_ObjectGetPersistent, 0, 0},
        {"mask", F_ObjectGetMask, 3, -1},          {"parent", F_ObjectGetParent, 0, -1},
        {"physics", F_ObjectGetPhysics, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuiltinReal(c.function, {Real(1)}), c.present);
        EXPECT_EQ(BuiltinReal(c.function, {Real(4)}), c.missing);
        EXPECT_EQ(BuiltinReal(c.function, {Real(99)}), c.missing);
    }
    // The child has the opposite of its parent's settings here: these flags are read from the
    // object itself and are not inherited.
    EXPECT_EQ(BuiltinReal(F_ObjectGetPersistent, {Real(2)}), 1);
    EXPECT_EQ(BuiltinReal(F_ObjectGetVisible, {Real(2)}), 0);
    BuiltinCall name(F_ObjectName, {Real(2)});
    EXPECT_EQ(name.Text(), "obj_child");
    BuiltinCall missing(F_ObjectName, {Real(4)});
    EXPECT_EQ(missing.Text(), "<undefined>");
    // Asking about a missing object is not an error and logs nothing.
    EXPECT_EQ(LinesWith("ERROR"), 0);
}

TEST_F(ObjectFunctionsTest, SettersChangeTheirFieldAndBitOnly)
{
    LoadFamily();
    CObject* other = Object_Get(3);
    // The starting flags are kept so that the whole word can be compared, which also catches a
    // setter that touches a neighbouring bit.
    int flags = other->flags;
    struct Case {
        const char* name;
        BuiltinFunctionProc function;
        int bit;
    };
    const Case cases[] = {{"solid", F_ObjectSetSolid, OBJECT_SOLID},
                          {"visible", F_ObjectSetVisible, OBJECT_VISIBLE},
                          {"persistent", F_ObjectSetPersistent, OBJECT_PERSISTENT},
                          {"collisions", F_ObjectSetCollisions, OBJECT_COLLISIONS_ON}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltinReal(c.function, {Real(3), Real(1)});
        EXPECT_EQ(other->flags, flags | c.bit);
        BuiltinReal(c.function, {Real(3), Real(0)});
        EXPECT_EQ(other->flags, flags & ~c.bit);
        // Puts the bit back to its first value, because the next row again compares against the
        // same starting flags.
        BuiltinReal(c.function, {Real(3), Real((flags & c.bit) ? 1 : 0)});
        EXPECT_EQ(other->flags, flags);
        BuiltinReal(c.function, {Real(4), Real(1)});  // missing: nothing
    }
    BuiltinReal(F_ObjectSetSprite, {Real(3), Real(9)});
    BuiltinReal(F_ObjectSetMask, {Real(3), Real(8)});
    BuiltinReal(F_ObjectSetDepth, {Real(3), Real(-100)});
    EXPECT_EQ(other->sprite, 9);
    EXPECT_EQ(other->mask, 8);
    EXPECT_EQ(other->depth, -100);
    EXPECT_EQ(BuiltinReal(F_ObjectGetSprite, {Real(3)}), 9);
}

TEST_F(ObjectFunctionsTest, AncestorWalkFollowsParents)
{
    LoadFamily();
    struct Case {
        int object, ancestor;
        double expected;
    };
    // The walk starts at the parent, so an object is not its own ancestor: {2, 2} gives 0. {2, 0}
    // goes 2, 1, 0 and succeeds, while the reverse question {1, 2} fails.
    const Case cases[] = {{2, 1, 1}, {2, 0, 1}, {1, 2, 0}, {2, 2, 0}, {0, 0, 0}, {3, 0, 0}, {4, -1, 0}, {99, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.object) + " " + std::to_string(c.ancestor));
        EXPECT_EQ(BuiltinReal(F_ObjectIsAncestor, {Real(c.object), Real(c.ancestor)}), c.expected);
    }
}

TEST_F(ObjectFunctionsTest, SetParentRefusesCyclesAndMissingParents)
{
    LoadFamily();
    struct Case {
        int object, parent;
        const char* error;   // null: none
        int parentAfter;     // of object
    };
    // The rows run in order on one family. Putting 0 under 2 would close the loop 0, 2, 1, 0 and
    // is refused with an error. Naming an object as its own parent, or changing a missing object,
    // is ignored without a message. The last row succeeds and is used by the checks after the
    // loop.
    const Case cases[] = {
        {0, 2, "Creating a cycle in the parent relation.", -1},
        {0, 1, "Creating a cycle in the parent relation.", -1},
        {1, 4, "Setting a non-existing parent.", 0},
        {1, 1, nullptr, 0},
        {4, 1, nullptr, -1},
        {3, 1, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.object) + " " + std::to_string(c.parent));
        Lines().clear();
        BuiltinReal(F_ObjectSetParent, {Real(c.object), Real(c.parent)});
        // Exactly one error is expected, so a refusal that reports twice fails as well.
        EXPECT_EQ(LinesWith("ERROR"), c.error ? 1 : 0);
        if (c.error) {
            EXPECT_EQ(LinesWith(c.error), 1);
        }
        EXPECT_EQ(BuiltinReal(F_ObjectGetParent, {Real(c.object)}), c.parentAfter);
    }
    // The parent is held both as a number and as a pointer, and the two have to change together.
    EXPECT_EQ(Object_Get(3)->parentObject, Object_Get(1));
    EXPECT_EQ(BuiltinReal(F_ObjectIsAncestor, {Real(3), Real(0)}), 1);
}

TEST_F(ObjectFunctionsTest, RemovingTheParentStopsInheritedEvents)
{
    LoadFamily();
    // Shows that the child really inherits the event, two levels up, before the link is cut;
    // without this the null check below would prove little.
    ASSERT_NE(Object_GetEvent(Object_Get(2), 3, 0), nullptr);
    // A parent of -1 means none, and is not reported as a missing parent.
    BuiltinReal(F_ObjectSetParent, {Real(2), Real(-1)});
    EXPECT_EQ(BuiltinReal(F_ObjectGetParent, {Real(2)}), -1);
    EXPECT_EQ(Object_Get(2)->parentObject, nullptr);
    EXPECT_EQ(Object_GetEvent(Object_Get(2), 3, 0), nullptr);
    // The per-event lists were rebuilt: only the grandparent and the parent handle the step.
    const EventObjectListEntry& list = EventObjectList[3][0];
    EXPECT_EQ(std::vector<int>(list.objects, list.objects + list.count), (std::vector<int>{0, 1}));
}

TEST_F(ObjectFunctionsTest, AddDeleteAndEventClear)
{
    LoadFamily();
    // The table has slots 0 to 4 and the hole at 4 is not reused, so the new object gets index 5,
    // which also goes into its name.
    EXPECT_EQ(BuiltinReal(F_ObjectAdd, {}), 5);
    BuiltinCall name(F_ObjectName, {Real(5)});
    EXPECT_EQ(name.Text(), "__newobject5");

    EXPECT_EQ(BuiltinReal(F_ObjectDelete, {Real(3)}), 1);
    EXPECT_EQ(BuiltinReal(F_ObjectExists, {Real(3)}), 0);
    // Deleting an object leaves the others at their indexes.
    EXPECT_EQ(BuiltinReal(F_ObjectExists, {Real(5)}), 1);
    EXPECT_EQ(BuiltinReal(F_ObjectGetParent, {Real(2)}), 1);
    EXPECT_EQ(LinesWith("ERROR"), 0);
    // A second delete finds nothing, returns 0 and, unlike the getters, reports an error.
    EXPECT_EQ(BuiltinReal(F_ObjectDelete, {Real(3)}), 0);
    EXPECT_EQ(LinesWith("Trying to delete non-existing object."), 1);

    // An inherited event is not the child's own: nothing is cleared.
    CEvent* event = Object_GetOwnEvent(Object_Get(0), 3, 0);
    ASSERT_NE(event, nullptr);
    ASSERT_NE(event->code, nullptr);
    // Three calls that must leave the grandparent's code alone: through an heir, for an event
    // number it does not have, and for a missing object.
    BuiltinReal(F_ObjectEventClear, {Real(2), Real(3), Real(0)});
    BuiltinReal(F_ObjectEventClear, {Real(0), Real(3), Real(1)});
    BuiltinReal(F_ObjectEventClear, {Real(99), Real(3), Real(0)});
    EXPECT_NE(event->code, nullptr);
    BuiltinReal(F_ObjectEventClear, {Real(0), Real(3), Real(0)});
    // Clearing keeps the event entry in place; the same pointer is found afterwards.
    EXPECT_EQ(Object_GetOwnEvent(Object_Get(0), 3, 0), event);

    Lines().clear();
    BuiltinReal(F_ObjectEventAdd, {Real(0), Real(3), Real(0), Real(0)});
    EXPECT_EQ(LinesWith("object_event_add :: deprecated function"), 1);
}

// A deleted definition stays readable through the instances that refer to
// it (the sanitizer sees any use after free); the index is gone.
TEST_F(ObjectFunctionsTest, DeletedObjectOutlivesItsInstances)
{
    LoadFamily();
    CInstance* instance = Make(2, 100500);
    ASSERT_EQ(instance->object, Object_Get(2));
    EXPECT_EQ(BuiltinReal(F_ObjectDelete, {Real(2)}), 1);
    // The index no longer leads to the definition, but the instance's own pointer still does. Its
    // index field keeps the old 2, so that number must not be used for a new lookup.
    EXPECT_EQ(Object_Get(2), nullptr);
    ASSERT_NE(instance->object, nullptr);
    EXPECT_STREQ(instance->object->name, "obj_child");
    EXPECT_EQ(instance->object->index, 2);
    EXPECT_EQ(instance->object->parent, 1);
}

// The depth pair is registered only without the layer model; the other
// entries keep their order.
TEST_F(ObjectFunctionsTest, DepthFunctionsFollowTheLayerModel)
{
    for (bool layerModel : {false, true}) {
        SCOPED_TRACE(layerModel);
        // Registration appends to a global table, so the entries made by this call are those from
        // the old count onwards.
        int before = g_BuiltinFunctionCount;
        InitObjectFunctions(layerModel);
        std::vector<std::string> names;
        for (int i = before; i < g_BuiltinFunctionCount; i++) names.push_back(g_BuiltinFunctions[i].name);
        // The two missing entries are the depth getter and setter. A wrong count stops the test
        // before the fixed positions below are read.
        ASSERT_EQ(names.size(), layerModel ? 22u : 24u);
        EXPECT_EQ(names[0], "object_name");
        EXPECT_EQ(names[5], "object_get_visible");
        // The depth getter sits at position 6, and without it the next entry moves up.
        EXPECT_EQ(names[6], layerModel ? "object_get_persistent" : "object_get_depth");
        EXPECT_EQ(names.back(), "object_event_add");
        EXPECT_EQ(g_BuiltinFunctions[g_BuiltinFunctionCount - 1].argumentCount, 4);
        g_BuiltinFunctionCount = before;  // the registry only grows: drop the test's copies
    }
}

}  // namespace
