/*
 * Checks how a scope number selects instances for reading and writing variables. A scope can be -3
 * for all instances, an object index that also covers descendants, or an instance id. The fixture
 * builds a small parent and child family and places instances in the room, the object lists or the
 * change lists, so each lookup path can be tried alone. Reads stop at the first usable instance
 * while writes go to all matches. Failures show in the return value, the not-found flag and the
 * captured messages.
 */
#include "vm/Scope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ValueTestSupport.h"
#include "host/Runner_Reset.h"
#include "room/Room.h"
#include "vm/BuiltinVariable.h"
#include "vm/VariableAccess.h"
#include "world/CInstance.h"
#include "world/CObject.h"

namespace {

bool GetX(CInstance* instance, int, RValue* out)
{
    RValue_SetReal(out, instance->x);
    return true;
}

bool SetX(CInstance* instance, int, RValue* value)
{
    instance->x = (float)value->val;
    return true;
}

int g_hits;
// Stores nothing and only counts, which shows how often a write reaches the setter.
bool CountHit(CInstance*, int, RValue*)
{
    g_hits++;
    return true;
}

bool GetId(CInstance* instance, int, RValue* out)
{
    RValue_SetReal(out, instance->id);
    return true;
}

// These ids follow the order in which SetUp registers the built-ins, so a change there must be
// made here too.
const int X = 0, ID = 1, HITS = 2;
// Ids from here on name ordinary instance variables; this one is slot 0, which the tests inspect
// with GetVarRef(instance, 0).
const int SCORE = 100000;
const int PARENT = 1, CHILD = 2, LONELY = 3;

// A room with a parent object, a child object and instances made by code.
struct ScopeTest : ::testing::Test {
    ErrorCapture capture;
    CRoom room;
    std::vector<CInstance*> instances;

    void SetUp() override
    {
        // Clears what earlier tests left in the global tables before the objects are added.
        Runner_ResetAll();
        BuiltinVariable_Clear();
        BuiltinVariable_Register("x", GetX, SetX);
        BuiltinVariable_Register("id", GetId, nullptr);
        BuiltinVariable_Register("hits", GetId, CountHit);
        Object_Add(PARENT, "o_parent");
        CObject* child = Object_Add(CHILD, "o_child");
        // The parent is recorded both as an index and as a pointer, and the two must name the same
        // object.
        child->parent = PARENT;
        child->parentObject = Object_Get(PARENT);
        Object_Add(LONELY, "o_lonely");
        Current_Room = &room;
    }

    void TearDown() override
    {
        // The instances are the fixture's, not the room's.
        room.activeHead = room.inactiveHead = nullptr;
        for (CInstance* instance : instances) {
            // The id goes first, so the map never holds a pointer to a deleted instance.
            InstanceIdMap_Remove(instance->id);
            delete instance;
        }
        Current_Room = nullptr;
        BuiltinVariable_Free();
        Runner_ResetAll();
    }

    // An instance at x in the room's active list (appended), or only known
    // by id when inRoom is false; linked into its object's lists when link.
    CInstance* Make(int id, int object, float x, bool inRoom = true, bool link = true)
    {
        CInstance* instance = new CInstance(x, 0, id, object, link);
        InstanceIdMap_Add(instance);
        instances.push_back(instance);
        if (inRoom) {
            // Appending keeps the list in creation order, which the tests for the first usable
            // instance rely on.
            CInstance** tail = &room.activeHead;
            while (*tail) tail = &(*tail)->next;
            *tail = instance;
        }
        return instance;
    }

    // Grows the list by exactly one slot for each entry and does not look for duplicates, so an
    // instance can be listed twice.
    static void AddTo(InstanceChangeList* list, CInstance* instance)
    {
        list->items = (CInstance**)MEMORY_REALLOC(list->items, sizeof(CInstance*) * (list->count + 1));
        list->capacity = list->count + 1;
        list->items[list->count++] = instance;
    }

    // The return value and ScopeNotFoundFlag must agree: found goes with flag 0, not found with
    // flag 1. The number is copied before the value is released.
    double Read(int scope, int id, bool expectFound = true)
    {
        RValue out = Real(-1);
        bool found = Scope_GetVariableById(scope, id, ARRAY_NO_INDEX, &out);
        EXPECT_EQ(found, expectFound) << "scope " << scope;
        EXPECT_EQ(ScopeNotFoundFlag, expectFound ? 0 : 1) << "scope " << scope;
        double value = out.val;
        RValue_Release(&out);
        return value;
    }
};

TEST_F(ScopeTest, ReadsTakeTheFirstUsableInstance)
{
    // The first two instances in the list are unusable, one marked and one deactivated, so scope
    // -3 and both family objects must pass over them to 100003, whose x is 3.
    CInstance* marked = Make(100001, CHILD, 1);
    marked->marked = 1;
    CInstance* deactivated = Make(100002, PARENT, 2);
    deactivated->deactivated = 1;
    Make(100003, CHILD, 3);
    Make(100004, PARENT, 4);

    EXPECT_EQ(Read(-3, X), 3);
    EXPECT_EQ(Read(PARENT, X), 3);  // own and descendants' instances, in list order
    EXPECT_EQ(Read(CHILD, X), 3);
    Read(LONELY, X, false);
    Read(99, X, false);  // no such object
    EXPECT_EQ(Read(100002, X), 2);  // a deactivated instance is still reached by id
    Read(100001, X, false);         // a marked one is not
    Read(100099, X, false);
    // These scopes find nothing here, and they do so without raising an error.
    for (int scope : {-1, -2, -4, -5, -7}) Read(scope, X, false);
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(ScopeTest, ReadsFindChangedInstancesThroughTheParentChain)
{
    // Being in the room is not enough for an object scope: this instance is missing from its
    // object's lists, so it stays unseen until a change list names it. The parent then finds it
    // through the child's parent link.
    CInstance* changed = Make(100001, CHILD, 5, true, false);
    Read(PARENT, X, false);
    AddTo(&ObjectChangeList, changed);
    EXPECT_EQ(Read(PARENT, X), 5);
    EXPECT_EQ(Read(CHILD, X), 5);
    Read(LONELY, X, false);

    CInstance* activated = Make(100002, LONELY, 6, true, false);
    AddTo(&ActivationChangeList, activated);
    EXPECT_EQ(Read(LONELY, X), 6);
}

TEST_F(ScopeTest, ObjectNames)
{
    Make(100001, CHILD, 0)->marked = 1;
    Make(100002, LONELY, 0);
    // An object index needs no live instance: CHILD is named although its only instance is marked.
    // An instance id does need a usable one, and -3 gives the object name of the first usable
    // instance, here o_lonely.
    struct Case {
        int scope;
        const char* name;
    } cases[] = {
        {-3, "o_lonely"},         {CHILD, "o_child"},         {77, "<undefined>"},
        {100002, "o_lonely"},     {100001, "<unknown_object>"}, {100050, "<unknown_object>"},
        {-1, "<unknown_object>"}, {-4, "<unknown_object>"},
    };
    for (const Case& c : cases) EXPECT_STREQ(Scope_GetObjectName(c.scope), c.name) << c.scope;

    room.activeHead = nullptr;
    // The cases above may have set the flag, so it is cleared to show that this call sets it.
    ScopeNotFoundFlag = 0;
    EXPECT_STREQ(Scope_GetObjectName(-3), "<unknown_object>");
    EXPECT_EQ(ScopeNotFoundFlag, 1);
}

TEST_F(ScopeTest, WritesGoToEveryMatch)
{
    CInstance* a = Make(100001, PARENT, 0);
    CInstance* b = Make(100002, CHILD, 0);
    CInstance* skipped = Make(100003, CHILD, 0);
    skipped->deactivated = 1;
    CInstance* other = Make(100004, LONELY, 0);

    // The parent scope writes to its own and its child's instances, but skips the deactivated one
    // and the unrelated object.
    RValue value = Real(9);
    EXPECT_TRUE(Scope_SetVariableById(PARENT, X, ARRAY_NO_INDEX, &value));
    EXPECT_EQ(a->x, 9);
    EXPECT_EQ(b->x, 9);
    EXPECT_EQ(skipped->x, 0);
    EXPECT_EQ(other->x, 0);

    value = Real(4);
    EXPECT_TRUE(Scope_SetVariableById(-3, SCORE, ARRAY_NO_INDEX, &value));
    for (CInstance* instance : {a, b, other}) EXPECT_EQ(GetVarRef(instance, 0)->val, 4.0);
    EXPECT_NE(RValue_Kind(GetVarRef(skipped, 0)), KIND_REAL);

    value = Real(5);
    EXPECT_TRUE(Scope_SetVariableById(100003, SCORE, ARRAY_NO_INDEX, &value));  // deactivated, by id
    EXPECT_EQ(GetVarRef(skipped, 0)->val, 5.0);
    // These scopes refuse the write without a message, unlike a scope that could match but finds
    // no instance.
    EXPECT_FALSE(Scope_SetVariableById(-4, SCORE, ARRAY_NO_INDEX, &value));
    EXPECT_FALSE(Scope_SetVariableById(-1, SCORE, ARRAY_NO_INDEX, &value));
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(ScopeTest, ReadOnlyBuiltinsGiveFalseWithoutAMessage)
{
    Make(100001, CHILD, 0);
    Make(100002, CHILD, 0);
    RValue value = Real(1);
    // The id built-in was registered without a setter, so instances are found but the write still
    // fails.
    EXPECT_FALSE(Scope_SetVariableById(CHILD, ID, ARRAY_NO_INDEX, &value));
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(ScopeTest, WritesReachChangedInstancesAndWriteTwiceWhenListedTwice)
{
    // The instance is in both change lists but in no object list. Each listing leads to a write of
    // its own, so the counting setter runs twice; storing the same string twice leaves the same
    // result.
    CInstance* changed = Make(100001, CHILD, 0, true, false);
    AddTo(&ObjectChangeList, changed);
    AddTo(&ActivationChangeList, changed);
    RValue value = Str("s");
    EXPECT_TRUE(Scope_SetVariableById(PARENT, SCORE, ARRAY_NO_INDEX, &value));
    EXPECT_STREQ(GetVarRef(changed, 0)->pRefString->text, "s");
    g_hits = 0;
    EXPECT_TRUE(Scope_SetVariableById(PARENT, HITS, ARRAY_NO_INDEX, &value));
    EXPECT_EQ(g_hits, 2);
    EXPECT_TRUE(capture.errors().empty());
    RValue_Release(&value);
}

TEST_F(ScopeTest, WritesWithoutAnyInstanceReportOnce)
{
    // Marked instances do not count as targets, so -3, CHILD and the id 100001 all fail although
    // instances exist.
    Make(100001, CHILD, 0)->marked = 1;
    Make(100002, CHILD, 0)->marked = 1;
    RValue value = Real(1);
    // The object's name is added only when the scope is an object index, with <undefined> for an
    // index that has no object.
    struct Case {
        int scope;
        const char* message;
    } cases[] = {
        {-3, "Unable to find any instance for object index '-3'"},
        {CHILD, "Unable to find any instance for object index '2' name 'o_child'"},
        {42, "Unable to find any instance for object index '42' name '<undefined>'"},
        {100001, "Unable to find any instance for object index '100001'"},
        {100077, "Unable to find any instance for object index '100077'"},
    };
    for (const Case& c : cases) {
        size_t before = capture.errors().size();
        EXPECT_FALSE(Scope_SetVariableById(c.scope, SCORE, ARRAY_NO_INDEX, &value));
        ASSERT_EQ(capture.errors().size(), before + 1) << c.scope;
        EXPECT_EQ(capture.errors().back(), c.message);
    }
    // Having no current room is reported in the same way as a room without usable instances.
    Current_Room = nullptr;
    EXPECT_FALSE(Scope_SetVariableById(-3, SCORE, ARRAY_NO_INDEX, &value));
    EXPECT_EQ(capture.errors().back(), "Unable to find any instance for object index '-3'");
}

}  // namespace
