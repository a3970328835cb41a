/*
 * Builds small game files in memory, loads them through the fixture and checks the object table
 * that results: record fields, names, parent links, event lists, collision pairs and deletion.
 * Most tests go the same way: fill FileObject entries, take a code index from ProbeCode for the
 * events, load, then ask the Object_ functions. An object's index is its position in file.objects,
 * and parents and collision subtypes refer to that index. The damage tests expect the load to
 * return 1 and look for the logged message. The event lists and the pair list are globals filled
 * by Object_BuildEventLists, so it must run after the load and again after an option changes.
 */
#include "world/CObject.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vm/CCode.h"
#include "world/WorldTestSupport.h"

using gamebuild::FileEvent;
using gamebuild::FileObject;
using gamebuild::GameFile;

namespace {

class ObjectTest : public worldtest::WorldTest {};

// A parent of -1 means none. Each event is a type, a subtype and a code index, so {3, 0, probe}
// runs the probe code for type 3, subtype 0.
FileObject Named(const std::string& name, int parent = -1, std::vector<FileEvent> events = {})
{
    FileObject object;
    object.name = name;
    object.parent = parent;
    object.events = events;
    return object;
}

// The record fields by byte-code version: the physics block from 6, its
// friction, awake and kinematic fields from 9.
TEST_F(ObjectTest, RecordsLoadByByteCodeVersion)
{
    struct Case {
        int version;
        bool physics;
        float friction;
        bool awake, kinematic;
    };
    // Every case writes the same file values (friction 0.7, awake false, kinematic true). Version
    // 5 must ignore the whole block and leave zeros, version 8 must take the defaults 0.2, true
    // and false for the three fields it lacks, and only version 16 gives back what was written.
    const Case cases[] = {{5, false, 0.0f, false, false}, {8, true, 0.2f, true, false}, {16, true, 0.7f, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        GameFile file;
        file.bytecodeVersion = c.version;
        // Of the three versions only 16 is above 14, so the new layout is covered by the last case
        // alone.
        file.options.newLayout = c.version > 14;
        int probe = ProbeCode(file);
        FileObject a = Named("obj_a", -1, {{3, 0, probe}});
        // The word carries two values: the top bit ends up in Object_MarkerFlag and the rest, 3,
        // is the sprite index.
        a.spriteWord = 0x80000003;
        a.visible = false;
        a.solid = true;
        a.persistent = true;
        a.depth = -20;
        a.mask = 4;
        a.physics = true;
        a.sensor = true;
        a.shape = 2;
        a.group = -3;
        a.density = 0.25f;
        a.restitution = 0.75f;
        a.linearDamping = 0.125f;
        a.angularDamping = 0.375f;
        a.friction = 0.7f;
        a.awake = false;
        a.kinematic = true;
        a.points = {{1, 2}, {3, 4}};
        FileObject b = Named("obj_b", 0);
        FileObject empty;
        empty.present = false;
        file.objects = {a, empty, b};
        // The flag is global and outlives a load, so without this reset a later case could pass on
        // the value left by an earlier one.
        Object_MarkerFlag = 0;
        LoadGame(file);
        // The absent middle entry keeps its slot: it counts towards the 3 and obj_b stays at index
        // 2, but the slot does not exist as an object.
        EXPECT_EQ(Object_GetCount(), 3);
        EXPECT_FALSE(Object_Exists(1));
        CObject* loaded = Object_Get(0);
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(loaded->name, "obj_a");
        EXPECT_EQ(loaded->sprite, 3);
        EXPECT_EQ(Object_MarkerFlag, (int32_t)0x80000000);
        // OBJECT_VISIBLE is missing because the record says invisible. OBJECT_COLLISIONS_ON is set
        // at load without any field asking for it.
        EXPECT_EQ(loaded->flags, OBJECT_SOLID | OBJECT_PERSISTENT | OBJECT_COLLISIONS_ON);
        EXPECT_EQ(loaded->depth, -20);
        EXPECT_EQ(loaded->mask, 4);
        EXPECT_EQ(loaded->usesPhysics, c.physics);
        EXPECT_FLOAT_EQ(loaded->friction, c.friction);
        EXPECT_EQ(loaded->awake, c.awake);
        EXPECT_EQ(loaded->kinematic, c.kinematic);
        if (c.physics) {
            EXPECT_EQ(loaded->sensor, 1);
            EXPECT_EQ(loaded->shape, 2);
            EXPECT_EQ(loaded->group, -3);
            EXPECT_FLOAT_EQ(loaded->density, 0.25f);
            EXPECT_FLOAT_EQ(loaded->restitution, 0.75f);
            EXPECT_FLOAT_EQ(loaded->linearDamping, 0.125f);
            EXPECT_FLOAT_EQ(loaded->angularDamping, 0.375f);
        }
        // Points are counted in pairs but stored as a flat float array: {1, 2}, {3, 4} gives a
        // count of 2 and four floats, so points[3] is the y of the second point.
        EXPECT_EQ(loaded->pointCount, c.physics ? 2 : 0);
        if (c.physics) EXPECT_FLOAT_EQ(loaded->points[3], 4.0f);
        ASSERT_NE(Object_GetOwnEvent(loaded, 3, 0), nullptr);
        EXPECT_EQ(Object_GetOwnEvent(loaded, 3, 0)->code->codeIndex, probe);
        EXPECT_EQ(Object_Get(2)->sprite, -1);
        EXPECT_EQ(Object_Get(2)->parentObject, loaded);
        EXPECT_EQ(Object_Get(2)->flags, OBJECT_VISIBLE | OBJECT_COLLISIONS_ON);
        EXPECT_TRUE(Logged("Preparing 3 objects:"));
        EXPECT_TRUE(Logged("\tObjects 2: obj_b"));
    }
}

TEST_F(ObjectTest, NamesFindAndNewObjects)
{
    GameFile file;
    file.objects = {Named("same"), Named("same"), Named("")};
    // Three named entries and 37 absent ones make a table of 40 slots.
    file.objects.resize(40);
    for (size_t i = 3; i < 40; i++) file.objects[i].present = false;
    LoadGame(file);
    // With duplicate names the lowest index wins.
    EXPECT_EQ(Object_Find("same"), 0);
    EXPECT_EQ(Object_Find(""), -1);
    EXPECT_EQ(Object_Find("none"), -1);
    EXPECT_STREQ(Object_GetName(2), "<undefined>");
    EXPECT_STREQ(Object_GetName(39), "<undefined>");
    // New objects go after the end of the table. The 37 absent slots are not filled, and the
    // generated name carries the index.
    EXPECT_EQ(Object_AddNew(), 40);
    EXPECT_EQ(Object_AddNew(), 41);
    EXPECT_STREQ(Object_GetName(41), "__newobject41");
    // Deleting reports 1 only when there was something to delete. The freed index 40 is not handed
    // out again: the next new object gets 42, so an old index cannot come to mean another object.
    EXPECT_EQ(Object_Delete(40), 1);
    EXPECT_EQ(Object_Delete(40), 0);
    EXPECT_EQ(Object_AddNew(), 42);
}

// A parent loop must not hang a walk: the link that closes it is dropped and
// named, the rest of the relation stays.
TEST_F(ObjectTest, ParentCyclesAreBrokenAtLoad)
{
    GameFile file;
    int probe = ProbeCode(file);
    // a -> c -> b -> a, and self -> self.
    file.objects = {Named("a", 2), Named("b", 0, {{3, 0, probe}}), Named("c", 1), Named("self", 3), Named("d", 1)};
    LoadGame(file);
    // The parents run 0 -> 2 -> 1 -> 0. Only b's link to a goes, which leaves the chain a -> c ->
    // b with b as its root.
    EXPECT_TRUE(Logged("Object b: its parents lead back to it; its parent a is dropped"));
    EXPECT_TRUE(Logged("Object self: its parents lead back to it; its parent self is dropped"));
    EXPECT_EQ(Object_Get(0)->parent, 2);
    EXPECT_EQ(Object_Get(2)->parent, 1);
    EXPECT_EQ(Object_Get(1)->parent, -1);
    EXPECT_EQ(Object_Get(3)->parent, -1);
    EXPECT_TRUE(Object_IsDescendantOf(Object_Get(0), 1));
    EXPECT_FALSE(Object_IsDescendantOf(Object_Get(1), 0));
    // The event belongs to b, so a finds it two steps up, through c. The lookup on self has no
    // event to find and returns only because its link to itself is gone.
    EXPECT_NE(Object_GetEvent(Object_Get(0), 3, 0), nullptr);
    EXPECT_EQ(Object_GetEvent(Object_Get(3), 3, 0), nullptr);
    Object_BuildEventLists();
    const EventObjectListEntry& step = EventObjectList[3][0];
    // Object 1 owns the event and 0, 2 and 4 inherit it. Object 3 has no parent left and no event,
    // so it is not in the list.
    EXPECT_EQ(std::vector<int>(step.objects, step.objects + step.count), (std::vector<int>{0, 1, 2, 4}));
}

TEST_F(ObjectTest, EventListsAndCollisionPairs)
{
    GameFile file;
    int probe = ProbeCode(file);
    // The child has no events of its own, so whatever the lists show for object 1 comes through
    // its parent.
    FileObject parent = Named("parent", -1, {{3, 0, probe}, {2, 11, probe}, {8, 64, probe}, {8, 0, probe}});
    FileObject child = Named("child", 0);
    // 2 collides with itself; 4 with 3 (3 has none for 4); 5 and 6 with each other.
    file.objects = {parent,
                    child,
                    Named("two", -1, {{4, 2, probe}}),
                    Named("three"),
                    Named("four", -1, {{4, 3, probe}}),
                    Named("five", -1, {{4, 6, probe}}),
                    Named("six", -1, {{4, 5, probe}})};
    LoadGame(file);
    Object_SpatialIndexOption = false;
    Object_BuildEventLists();
    auto list = [](int type, int subtype) {
        const EventObjectListEntry& entry = EventObjectList[type][subtype];
        return std::vector<int>(entry.objects, entry.objects + entry.count);
    };
    EXPECT_EQ(list(3, 0), (std::vector<int>{0, 1}));
    EXPECT_EQ(list(2, 11), (std::vector<int>{0, 1}));
    EXPECT_EQ(list(8, 0), (std::vector<int>{0, 1}));
    // Type 8, subtype 64 gets no list entries even though both objects answer to it. The next
    // check shows that the event itself is still found, through inheritance.
    EXPECT_EQ(list(8, 64), (std::vector<int>{}));
    EXPECT_TRUE(Object_HasEvent(Object_Get(1), 8, 64));
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < CollisionPairList.count; i++) {
        pairs.push_back({CollisionPairList.pairs[i].a, CollisionPairList.pairs[i].b});
    }
    // Each pair appears once. An object handling itself gives {2, 2}. A one-sided handler puts its
    // owner first, giving {4, 3}, and the two handlers of 5 and 6 merge into {5, 6} instead of
    // adding {6, 5}.
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{2, 2}, {4, 3}, {5, 6}}));
    EXPECT_EQ(CollisionPairList.pairs[1].objectA, Object_Get(4));
    // Object 3 has no collision event, but being the target of object 4 is enough to mark it.
    // Object 1 is in no pair and stays unmarked.
    EXPECT_TRUE(Object_Get(3)->flags & OBJECT_HAS_COLLISION);
    EXPECT_FALSE(Object_Get(1)->flags & OBJECT_HAS_COLLISION);

    // With the spatial index (and objects without physics) only the marks.
    Object_SpatialIndexOption = true;
    Object_BuildEventLists();
    EXPECT_EQ(CollisionPairList.count, 0);
    // The option is not part of the loaded game, so it is put back for whatever runs next in this
    // process.
    Object_SpatialIndexOption = false;
}

// Types, subtypes and counts from the file are checked before anything is
// sized by them.
TEST_F(ObjectTest, EventsOutsideTheirRangesAreALoadError)
{
    struct Case {
        int eventTypes;
        FileEvent event;
        const char* expected;
    };
    // Most subtypes here lie one past the last valid one, to pin the exact limit. The 13-type case
    // carries an otherwise valid event, so only the count can fail. The last case uses the largest
    // int, where a size computed as subtype + 1 would overflow.
    const Case cases[] = {
        {13, {0, 0, -1}, "Damaged game file: OBJT chunk: object 0 has 13 event types (at most 12)"},
        {12, {0, 1, -1}, "Damaged game file: OBJT chunk: object 0: event type 0 has subtype 1 outside 0..0"},
        {12, {2, -1, -1}, "Damaged game file: OBJT chunk: object 0: event type 2 has subtype -1 outside 0..12"},
        {12, {2, 13, -1}, "Damaged game file: OBJT chunk: object 0: event type 2 has subtype 13 outside 0..12"},
        {12, {3, 3, -1}, "Damaged game file: OBJT chunk: object 0: event type 3 has subtype 3 outside 0..2"},
        {12, {4, 2, -1}, "Damaged game file: OBJT chunk: object 0: event type 4 has subtype 2 outside 0..1"},
        {12, {5, 256, -1}, "Damaged game file: OBJT chunk: object 0: event type 5 has subtype 256 outside 0..255"},
        {12, {6, 62, -1}, "Damaged game file: OBJT chunk: object 0: event type 6 has subtype 62 outside 0..61"},
        {12, {7, 76, -1}, "Damaged game file: OBJT chunk: object 0: event type 7 has subtype 76 outside 0..75"},
        {12, {8, 78, -1}, "Damaged game file: OBJT chunk: object 0: event type 8 has subtype 78 outside 0..77"},
        {12, {11, 0x7FFFFFFF, -1},
         "Damaged game file: OBJT chunk: object 0: event type 11 has subtype 2147483647 outside 0..255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        GameFile file;
        FileObject object = Named("o");
        object.eventTypes = c.eventTypes;
        object.events = {c.event};
        // The second object matters for type 4, whose subtype is an object index: with two objects
        // the valid range is 0..1, so 2 is the first bad value.
        file.objects = {object, Named("other")};
        EXPECT_EQ(Load(file), 1);
        // An empty result means that no logged line starts with the expected text. The failure
        // output then shows the damage message that was logged instead.
        EXPECT_NE(LineStarting(c.expected), "") << LineStarting("Damaged");
    }
}

TEST_F(ObjectTest, DamagedEntriesAreALoadError)
{
    struct Case {
        const char* name;
        uint32_t at;  // offset inside the object entry
        uint32_t value;
        const char* expected;
    };
    // Each case overwrites one 32-bit word of a valid entry. Counts are read as signed, so
    // 0xFFFFFFFF becomes -1 and is refused as negative, while 0x10000000 is a positive count that
    // has to be refused because the points would run past the file.
    const Case cases[] = {
        {"name outside", 0, 0xFFFFFF00, "Damaged game file: OBJT chunk: object name"},
        {"negative points", 64, 0xFFFFFFFF, "Damaged game file: OBJT chunk: object 0 has -1 shape points"},
        {"points past the file", 64, 0x10000000, "Damaged game file: OBJT chunk: shape points"},
        {"event table outside", 80, 0x7FFFFFFF, "Damaged game file: OBJT chunk: object 0 has 2147483647 event types"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFile file;
        file.objects = {Named("o")};
        std::vector<uint8_t> bytes = file.Build();
        DamageFirstEntry(bytes, file, "OBJT", c.at, c.value);
        EXPECT_EQ(LoadBytes(bytes), 1);
        EXPECT_NE(LineStarting(c.expected), "") << LineStarting("Damaged");
    }
}

// A deleted definition stays readable while an instance holds it, and its
// instances leave the lists of its ancestors.
TEST_F(ObjectTest, DeletedDefinitionLivesWhileHeld)
{
    GameFile file;
    int probe = ProbeCode(file);
    file.objects = {Named("top", -1, {{3, 0, probe}}), Named("middle", 0), Named("bottom", 1)};
    LoadGame(file);
    CInstance* middle = Make(1, 100001);
    Make(2, 100002);
    CObject* top = Object_Get(0);
    CObject* record = Object_Get(1);
    // The list covers descendants: top has no instance of its own, and the 2 are those of middle
    // and bottom.
    EXPECT_EQ(top->allInstances.count, 2);
    EXPECT_EQ(Object_Delete(1), 1);
    EXPECT_FALSE(Object_Exists(1));
    // Both instances leave, not only the one of the deleted object: bottom reached top through
    // middle, and that link is cut. It also loses the inherited event.
    EXPECT_EQ(top->allInstances.count, 0);
    EXPECT_EQ(Object_Get(2)->parentObject, nullptr);
    EXPECT_EQ(Object_GetEvent(Object_Get(2), 3, 0), nullptr);
    // The table slot is empty but the instance still points at the same record, so its name must
    // stay readable. After the clear below, record must not be used.
    ASSERT_EQ(middle->object, record);
    EXPECT_TRUE(record->deleted);
    EXPECT_STREQ(record->name, "middle");
    instances_.clear();  // the last holder frees the record (the sanitizer watches)
    // An instance that outlives the table and the code list still frees its
    // definition safely.
    Make(0, 100003);
    // Emptying the table first and the code list second leaves the instance as the holder of a
    // definition whose code list is gone, and that definition is then freed by the clear.
    Object_InitTable();
    Code_DeleteList();
    EXPECT_EQ(Object_GetCount(), 0);
    EXPECT_TRUE(instances_[0]->object->deleted);
    instances_.clear();
}

}  // namespace
