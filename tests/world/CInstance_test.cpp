/*
 * Checks the life of an instance: construction from an object definition, copying, object changes,
 * deletion, motion, bounding boxes, path following and the lookup by id. Most tests define objects
 * or paths first, then make an instance, call one operation and read its public fields. Object
 * lists, change lists, the id map and the stamp counter are global state, so the fixture resets
 * the runner around the tests. Angles run counter-clockwise on a screen whose y axis points down,
 * so direction 90 means a negative vspeed.
 */
#include "world/CInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/Path.h"
#include "data/Sprite.h"
#include "host/Runner_Reset.h"
#include "vm/TNObjectBase.h"
#include "world/CObject.h"
#include "world/EventDispatch.h"
#include "world/Events.h"

namespace {

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override
    {
        // Destroying an instance takes it off its object's lists, so the instances have to go
        // while the objects still exist, before the reset.
        instances_.clear();
        Runner_ResetAll();
    }

    // A definition with flags, depth and mask set in code.
    CObject* Definition(int index, int flags, int depth, int mask = -1, int parent = -1)
    {
        CObject* object = Object_Add(index, "obj");
        object->flags = flags;
        object->depth = depth;
        object->mask = mask;
        object->parent = parent;
        // Resolved once, here, so a parent has to be defined before its children.
        object->parentObject = Object_Get(parent);
        return object;
    }

    // The fixture owns the instance. The returned pointer stays good until TearDown even when the
    // vector grows, because growth moves the owning pointers and not the instances.
    CInstance* Make(int objectIndex, int id, float x = 0, float y = 0, bool link = true)
    {
        instances_.push_back(std::make_unique<CInstance>(x, y, id, objectIndex, link));
        return instances_.back().get();
    }

    std::vector<std::unique_ptr<CInstance>> instances_;
};

// Compares addresses, not ids, so a copy with the same id on the list does not count as a match.
static bool OnList(const SLinkedList& list, const CInstance* instance)
{
    for (SLinkedListNode* node = list.head; node; node = node->next) {
        if (node->data == instance) return true;
    }
    return false;
}

TEST_F(InstanceTest, ConstructionTakesTheDefaultsAndTheObjects)
{
    // OBJECT_VISIBLE is left out so that visible == 0 below shows the object's flags at work.
    Definition(3, OBJECT_SOLID | OBJECT_PERSISTENT, -40, 7);
    // Set before Make, because the constructor takes the stamp from this counter.
    Event_StampCounter = 55;
    CInstance* instance = Make(3, 100001, 12.5f, -4);
    EXPECT_EQ(instance->objectIndex, 3);
    EXPECT_EQ(instance->object, Object_Get(3));
    EXPECT_TRUE(OnList(Object_Get(3)->ownInstances, instance));
    EXPECT_EQ(instance->solid, 1);
    EXPECT_EQ(instance->visible, 0);
    EXPECT_EQ(instance->persistent, 1);
    EXPECT_EQ(instance->depth, -40.0f);
    EXPECT_EQ(instance->maskIndex, 7);
    EXPECT_EQ(instance->boxDirty, 1);
    EXPECT_EQ(instance->creationStamp, 55);
    EXPECT_EQ(instance->x, 12.5f);
    EXPECT_EQ(instance->xstart, 12.5f);
    EXPECT_EQ(instance->yprevious, -4.0f);
    EXPECT_EQ(instance->gravityDirection, 270.0f);
    EXPECT_EQ(instance->imageBlend, 0xFFFFFFu);
    EXPECT_EQ(instance->imageSpeed, 1.0f);
    EXPECT_EQ(instance->pathScale, 1.0f);
    EXPECT_EQ(instance->pathIndex, -1);
    EXPECT_EQ(instance->timelineIndex, -1);
    EXPECT_EQ(instance->timelineSpeed, 1.0f);
    EXPECT_EQ(instance->mouseOverState, 2);
    EXPECT_EQ(instance->layerId, -1);
    EXPECT_EQ(instance->collisionStamp, -1);
    EXPECT_EQ(instance->objectKind, OBJKIND_INSTANCE);
    for (int i = 0; i < INSTANCE_ALARM_COUNT; i++) EXPECT_EQ(instance->alarm[i], -1);
    // A link that points to itself is on no ring yet, and the null list of dirtyLink says the same
    // for that link.
    EXPECT_EQ(instance->checkLink.next, &instance->checkLink);
    EXPECT_EQ(instance->dirtyLink.list, nullptr);
}

TEST_F(InstanceTest, AnIndexThatNamesNoObjectLeavesTheInstanceBare)
{
    // An index of -1 is stored as 0, while other indices without an object are kept as given. In
    // all three cases the instance starts with a clean box, unlike one with an object, which
    // starts dirty.
    const struct {
        int index;
        int stored;
    } cases[] = {{-1, 0}, {9, 9}, {-7, -7}};
    for (const auto& c : cases) {
        CInstance* instance = Make(c.index, 100001);
        EXPECT_EQ(instance->objectIndex, c.stored) << c.index;
        EXPECT_EQ(instance->object, nullptr) << c.index;
        EXPECT_EQ(instance->boxDirty, 0) << c.index;
        EXPECT_EQ(instance->visible, 0) << c.index;
    }
}

TEST_F(InstanceTest, AlarmsOutsideTheirRangeReadOffAndAreNotWritten)
{
    CInstance* instance = Make(-1, 100001);
    instance->SetAlarm(0, 5);
    instance->SetAlarm(11, 9);
    // Valid alarms are 0..11, so 12 and -1 are the nearest indices on either side. Writing them
    // must do nothing, and reading them gives -1, the same value as an alarm that is off.
    instance->SetAlarm(12, 3);
    instance->SetAlarm(-1, 3);
    EXPECT_EQ(instance->GetAlarm(0), 5);
    EXPECT_EQ(instance->GetAlarm(11), 9);
    EXPECT_EQ(instance->GetAlarm(12), -1);
    EXPECT_EQ(instance->GetAlarm(-1), -1);
}

TEST_F(InstanceTest, AssignCopiesStateButKeepsBodyStampAndLinks)
{
    Definition(1, OBJECT_VISIBLE, 5);
    Definition(2, OBJECT_SOLID, 9);
    Event_StampCounter = 3;
    CInstance* source = Make(1, 100001, 10, 20);
    source->SetSpeed(4);
    source->SetAlarm(4, 30);
    source->pathIndex = 2;
    source->pathOriginX = 77;
    source->layerId = 6;
    source->marked = 1;
    RValue_SetString(GetVarRef(source, 100002), "kept");
    // Moved on between the two constructions, so the destination's own stamp 8 can be told from
    // the source's 3.
    Event_StampCounter = 8;
    CInstance* destination = Make(2, 100002);
    // A made-up address that serves as a recognisable value and must not be dereferenced. It is
    // cleared at the end of the test so that the destructor does not find it.
    auto* body = reinterpret_cast<CPhysicsObject*>(0x1000);
    destination->physicsObject = body;
    destination->carriedOver = 1;
    destination->Assign(source, true);
    EXPECT_EQ(destination->id, 100001);
    EXPECT_EQ(destination->objectIndex, 1);
    EXPECT_EQ(destination->object, Object_Get(1));
    // The copy also moves the destination between object lists: off object 2's, where its
    // constructor put it, and onto object 1's.
    EXPECT_TRUE(OnList(Object_Get(1)->ownInstances, destination));
    EXPECT_FALSE(OnList(Object_Get(2)->ownInstances, destination));
    EXPECT_EQ(destination->x, 10.0f);
    EXPECT_EQ(destination->hspeed, 4.0f);
    EXPECT_EQ(destination->GetAlarm(4), 30);
    EXPECT_EQ(destination->pathIndex, 2);
    EXPECT_EQ(destination->pathOriginX, 0.0f);  // the path origin is not copied
    EXPECT_EQ(destination->layerId, 6);
    EXPECT_EQ(destination->marked, 1);
    EXPECT_EQ(destination->carriedOver, 0);
    EXPECT_EQ(destination->creationStamp, 8);
    EXPECT_EQ(destination->physicsObject, body);
    RValue* copied = GetVarRef(destination, 100002);
    ASSERT_EQ(RValue_Kind(copied), KIND_STRING);
    EXPECT_STREQ(copied->pRefString->text, "kept");
    // Both variables refer to one string, so the copy adds a reference instead of duplicating the
    // text.
    EXPECT_EQ(copied->pRefString->refCount, 2);
    destination->physicsObject = nullptr;
}

TEST_F(InstanceTest, ObjectChangeRemembersTheFirstOldObjectUntilItFinishes)
{
    Definition(0, OBJECT_VISIBLE, 0);
    Definition(1, OBJECT_SOLID, 10, 4);
    Definition(2, OBJECT_PERSISTENT, 20);
    CInstance* instance = Make(0, 100001);
    // Two changes before one finish. The new object's depth and flags apply at once, while the
    // list membership waits, and the instance is queued a single time although it changed twice.
    instance->ChangeObject(1);
    instance->ChangeObject(2);
    EXPECT_EQ(ObjectChangeList.count, 1);
    EXPECT_EQ(DepthChangeList.count, 1);
    // The first object is the one whose lists still hold the instance, so the second change must
    // not overwrite it with object 1. FinishObjectChange would otherwise have the wrong lists to
    // clean.
    EXPECT_EQ(instance->changedFrom, Object_Get(0));
    EXPECT_EQ(instance->object, Object_Get(2));
    EXPECT_EQ(instance->depth, 20.0f);
    EXPECT_EQ(instance->persistent, 1);
    EXPECT_EQ(instance->solid, 0);
    // Until the finish it stays on the old object's lists.
    EXPECT_TRUE(OnList(Object_Get(0)->ownInstances, instance));
    EXPECT_FALSE(OnList(Object_Get(2)->ownInstances, instance));
    instance->FinishObjectChange();
    EXPECT_EQ(instance->changedFrom, nullptr);
    // Object 1 was passed through between the two changes and must not have kept the instance
    // either.
    for (int index : {0, 1}) EXPECT_FALSE(OnList(Object_Get(index)->ownInstances, instance)) << index;
    EXPECT_TRUE(OnList(Object_Get(2)->ownInstances, instance));
}

TEST_F(InstanceTest, ChangeToAMissingObjectClearsTheObjectOnly)
{
    Definition(0, OBJECT_VISIBLE, 3);
    CInstance* instance = Make(0, 100001);
    instance->ChangeObject(42);
    EXPECT_EQ(instance->objectIndex, 42);
    EXPECT_EQ(instance->object, nullptr);
    // With no new object to take a depth from, the old value stays, and so nothing is queued for a
    // depth change.
    EXPECT_EQ(instance->depth, 3.0f);
    EXPECT_EQ(DepthChangeList.count, 0);
    // Finishing still has work to do: the instance leaves object 0's list although there is no new
    // list to join.
    instance->FinishObjectChange();
    EXPECT_FALSE(OnList(Object_Get(0)->ownInstances, instance));
}

TEST_F(InstanceTest, ADeletedInstanceIsReachableFromNothing)
{
    Definition(0, OBJECT_VISIBLE, 0);
    // Object 1 is a child of object 0, so its instances also count in object 0's allInstances, as
    // checked near the end.
    Definition(1, OBJECT_VISIBLE, 0, -1, 0);
    // Stays alive beside the doomed instance, to show that deletion removes one entry and not the
    // whole list.
    CInstance* kept = Make(1, 100002);
    int before = ScriptObjectTable.count;
    {
        // A local rather than one from Make, so that its destructor runs at the closing brace and
        // the checks after it see the result.
        CInstance doomed(0, 0, 100001, 1, true);
        InstanceIdMap_Add(&doomed);
        InstanceIdMap_Add(kept);
        InstanceChangeList_Add(&ActivationChangeList, &doomed);
        InstanceChangeList_Add(&ActivationChangeList, kept);
        // Leaves an object change pending, so the instance is destroyed while it is still queued.
        doomed.ChangeObject(0);
        EXPECT_EQ(ScriptObjectTable.count, before + 1);
    }
    EXPECT_EQ(InstanceIdMap_Find(100001), nullptr);
    EXPECT_EQ(InstanceIdMap_Find(100002), kept);
    EXPECT_EQ(ObjectChangeList.count, 0);
    EXPECT_EQ(DepthChangeList.count, 0);
    ASSERT_EQ(ActivationChangeList.count, 1);
    EXPECT_EQ(ActivationChangeList.items[0], kept);
    EXPECT_EQ(ScriptObjectTable.count, before);
    EXPECT_EQ(Object_Get(1)->ownInstances.count, 1);
    // The one left is kept, counted through its parent. The doomed instance is gone from here as
    // well.
    EXPECT_EQ(Object_Get(0)->allInstances.count, 1);
    InstanceIdMap_Remove(100002);
}

// ---- motion ----

struct DirectionCase {
    // The components are the input, direction and speed the expected result.
    float hspeed, vspeed;
    float direction, speed;
};

TEST_F(InstanceTest, DirectionAndSpeedFollowTheComponents)
{
    // In the first row (3, -4) points right and up, which gives 53.13 degrees and, as a 3-4-5
    // triangle, speed 5. In the second row 0.00005 is small enough to count as no motion, so the
    // speed becomes 0.
    const DirectionCase cases[] = {
        {3, -4, 53.130104f, 5},  {0.00005f, 0, 0, 0}, {0, 2, 270, 2}, {0, -2, 90, 2},
        {-1, 0, 180, 1},         {1, 1, 315, 1.4142135f}, {0, 0, 0, 0},
    };
    CInstance* instance = Make(-1, 100001);
    for (const DirectionCase& c : cases) {
        instance->hspeed = c.hspeed;
        instance->vspeed = c.vspeed;
        instance->ComputeDirectionSpeed();
        EXPECT_NEAR(instance->direction, c.direction, 1e-4) << c.hspeed << "," << c.vspeed;
        // A negative zero would pass the comparison above, since -0 equals 0, so the sign is
        // tested separately.
        EXPECT_FALSE(std::signbit(instance->direction)) << c.hspeed << "," << c.vspeed;
        EXPECT_FLOAT_EQ(instance->speed, c.speed) << c.hspeed << "," << c.vspeed;
    }
}

TEST_F(InstanceTest, SetDirectionNormalisesAndTurnsTheSpeed)
{
    // Values are brought into 0..360 with 360 itself becoming 0: -90 gives 270 and 720 gives 0. At
    // speed 2 and 45 degrees the components are 2 * 0.7071 = 1.4142, with vspeed negative because
    // up is negative y.
    const struct {
        float value, direction, hspeed, vspeed;
    } cases[] = {{-90, 270, 0, 2}, {720, 0, 2, 0}, {360, 0, 2, 0}, {90, 90, 0, -2}, {180, 180, -2, 0}, {45, 45, 1.4142135f, -1.4142135f}};
    CInstance* instance = Make(-1, 100001);
    // SetDirection works out the components from the current speed, so with speed 0 every row
    // would give zeros.
    instance->speed = 2;
    for (const auto& c : cases) {
        instance->SetDirection(c.value);
        EXPECT_FLOAT_EQ(instance->direction, c.direction) << c.value;
        // Components are snapped: cos 90 gives exactly 0.
        EXPECT_FLOAT_EQ(instance->hspeed, c.hspeed) << c.value;
        EXPECT_FLOAT_EQ(instance->vspeed, c.vspeed) << c.value;
    }
}

TEST_F(InstanceTest, FrictionStopsWithoutReversingAndGravityAddsMotion)
{
    CInstance* instance = Make(-1, 100001);
    instance->SetDirection(0);
    instance->SetSpeed(2);
    // More friction than speed: 2 - 3 would be -1 and send the instance backwards, so the speed
    // has to stop at 0.
    instance->friction = 3;
    instance->ApplyFrictionGravity();
    EXPECT_EQ(instance->speed, 0.0f);
    EXPECT_EQ(instance->hspeed, 0.0f);

    instance->SetSpeed(5);
    instance->friction = 1;
    instance->ApplyFrictionGravity();
    EXPECT_FLOAT_EQ(instance->speed, 4);
    EXPECT_FLOAT_EQ(instance->hspeed, 4);

    instance->friction = 0;
    // Acts along the default gravityDirection of 270, so it adds 3 to vspeed. With hspeed 4 that
    // makes speed 5 and direction 360 - 36.87 = 323.13.
    instance->gravity = 3;  // downwards
    instance->ApplyFrictionGravity();
    EXPECT_FLOAT_EQ(instance->hspeed, 4);
    EXPECT_FLOAT_EQ(instance->vspeed, 3);
    EXPECT_FLOAT_EQ(instance->speed, 5);
    EXPECT_NEAR(instance->direction, 323.1301f, 1e-3);
}

TEST_F(InstanceTest, AddMotionAndSettersMarkTheBoxDirty)
{
    CInstance* instance = Make(-1, 100001);
    // Three up and four to the right add as vectors, giving speed 5 and not 7.
    instance->AddMotion(90, 3);
    instance->AddMotion(0, 4);
    EXPECT_FLOAT_EQ(instance->speed, 5);
    EXPECT_FLOAT_EQ(instance->vspeed, -3);
    // The rows share one instance and run in order. "same position" and "same mask" repeat what
    // the rows before them have set, so moving those rows changes what they test.
    const struct {
        const char* name;
        void (*change)(CInstance*);
        bool dirties;
    } cases[] = {
        {"position", [](CInstance* i) { i->SetPosition(1, 2); }, true},
        {"same position", [](CInstance* i) { i->SetPosition(i->x, i->y); }, false},
        {"xscale", [](CInstance* i) { i->SetImageXScale(2); }, true},
        {"same yscale", [](CInstance* i) { i->SetImageYScale(1); }, false},
        {"angle", [](CInstance* i) { i->SetImageAngle(400); }, true},
        {"mask", [](CInstance* i) { i->SetMaskIndex(3); }, true},
        {"same mask", [](CInstance* i) { i->SetMaskIndex(i->maskIndex); }, false},
        {"hspeed", [](CInstance* i) { i->SetHSpeed(7); }, true},
    };
    for (const auto& c : cases) {
        // Cleared before each change, because a flag left over from the row before would hide a
        // setter that does not mark the box.
        instance->boxDirty = 0;
        c.change(instance);
        EXPECT_EQ(instance->boxDirty, c.dirties ? 1 : 0) << c.name;
    }
    // Unlike SetDirection, the image angle is not brought into 0..360.
    EXPECT_EQ(instance->imageAngle, 400.0f);  // stored as given
}

TEST_F(InstanceTest, AnInstanceWithoutSpriteHasAOnePixelBox)
{
    CInstance* instance = Make(-1, 100001, -3.7f, 8.9f);
    // Preset to 1 so that the 0 below must come from computing the box.
    instance->precise = 1;
    int32_t left, top, right, bottom;
    // An instance without an object starts with a clean box, so without this line there would be
    // nothing to recompute.
    instance->boxDirty = 1;
    Instance_GetBoundingBox(instance, &left, &top, &right, &bottom);
    // -3.7 is cut toward zero to -3. Rounding down would give -4.
    EXPECT_EQ(left, -3);
    EXPECT_EQ(right, -3);
    EXPECT_EQ(top, 8);
    EXPECT_EQ(bottom, 8);
    EXPECT_EQ(instance->precise, 0);
    EXPECT_EQ(instance->boxDirty, 0);
}

// The box of a sprite with box (2, 1)-(9, 6) and origin (4, 3) at fractional
// positions, scales and angles, with halves to even and, under the spatial
// index, truncation toward zero.
TEST_F(InstanceTest, TheBoxRoundsFractionalPositionsAndScalesByTheIndexOption)
{
    int index = Sprite_AddNamed("spr_box");
    CSprite* sprite = Sprite_Get(index);
    sprite->frameCount = 1;
    sprite->bboxLeft = 2;
    sprite->bboxTop = 1;
    sprite->bboxRight = 9;
    sprite->bboxBottom = 6;
    sprite->xOrigin = 4;
    sprite->yOrigin = 3;
    struct Box {
        int left, top, right, bottom;
        // Lets EXPECT_EQ compare the four edges in one step.
        bool operator==(const Box&) const = default;
    };
    struct Case {
        float x, y, xscale, yscale, angle;
        Box nearest, truncated;
    };
    // First row, nearest: left is 11.5 + 2 - 4 = 9.5, rounded to the even 10, and top is 20.5 + 1
    // - 3 = 18.5, rounded to 18. The right side takes the far edge of column 9, 11.5 + 10 - 4 =
    // 17.5, rounds it to 18 and steps back one to 17. With a negative xscale the two sides swap,
    // so the smaller one still ends up as left.
    const Case cases[] = {
        {11.5f, 20.5f, 1, 1, 0, {10, 18, 17, 23}, {9, 18, 16, 23}},
        {10.25f, 0, 1.5f, 1.5f, 0, {7, -3, 18, 5}, {7, -3, 18, 5}},
        {10.7f, 5.5f, -0.5f, 0.75f, 0, {8, 4, 11, 7}, {7, 4, 10, 7}},
        {-3.5f, -0.5f, 1, 1, 0, {-6, -2, 1, 3}, {-5, -2, 2, 3}},
        {10.25f, 20.25f, 1, 1, 90, {8, 14, 13, 21}, {8, 14, 13, 21}},
        {10.25f, 20.25f, 0.5f, 0.5f, 90, {9, 17, 11, 20}, {9, 17, 11, 20}},
    };
    CInstance* instance = Make(-1, 100001);
    instance->spriteIndex = index;
    for (const Case& c : cases) {
        instance->x = c.x;
        instance->y = c.y;
        instance->imageXscale = c.xscale;
        instance->imageYscale = c.yscale;
        instance->imageAngle = c.angle;
        for (bool spatialIndex : {false, true}) {
            // Box has no printer, so a failed comparison shows raw bytes. The trace tells which
            // row and which rounding it was.
            SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " scale " + std::to_string(c.xscale) +
                         " angle " + std::to_string(c.angle) + (spatialIndex ? " truncated" : " nearest"));
            Object_SpatialIndexOption = spatialIndex;
            // Computed directly after writing the fields, so it does not matter that plain field
            // writes leave boxDirty alone.
            instance->Compute_BoundingBox(false);
            Box box = {instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom};
            EXPECT_EQ(box, spatialIndex ? c.truncated : c.nearest);
        }
    }
    // The option is global and would otherwise change the rounding for whatever runs next.
    Object_SpatialIndexOption = false;
    Sprite_FreeAll();
}

// ---- paths ----

class InstancePathTest : public InstanceTest {
protected:
    void SetUp() override
    {
        // 0: a straight open line 100 long to the right; 1: empty.
        int line = Path_Add();
        Path_Get(line)->SetClosed(false);
        Path_Get(line)->AddPoint(0, 0, 100);
        Path_Get(line)->AddPoint(100, 0, 100);
        Path_Add();
    }
};

TEST_F(InstancePathTest, StartingChecksThePathAndPlacesTheInstance)
{
    CInstance* instance = Make(-1, 100001, 10, 20);
    // A start that is refused leaves pathIndex at -1, whether the path is empty, missing or
    // switched off, or the scale is negative.
    const struct {
        const char* name;
        int path;
        float scale;
        int index;
    } refused[] = {{"empty path", 1, 1, -1}, {"missing path", 5, 1, -1}, {"negative scale", 0, -1, -1}, {"off", -1, 1, -1}};
    for (const auto& c : refused) {
        instance->StartPath(c.path, true, 0, 4, c.scale, 0);
        EXPECT_EQ(instance->pathIndex, c.index) << c.name;
    }
    // A relative start takes the instance's own place as the path's origin, so x stays 10 until
    // AdvancePath moves it.
    instance->StartPath(0, true, PATH_END_STOP, -5, 1, 0);
    EXPECT_EQ(instance->pathIndex, 0);
    EXPECT_EQ(instance->pathPosition, 1.0f);  // backwards starts at the end
    EXPECT_EQ(instance->pathOriginX, 10.0f);
    EXPECT_EQ(instance->x, 10.0f);
    instance->StartPath(0, false, PATH_END_STOP, 5, 1, 0);
    EXPECT_EQ(instance->x, 0.0f);  // absolute: moved to the start
    EXPECT_EQ(instance->y, 0.0f);
    EXPECT_EQ(instance->pathOriginX, 0.0f);
}

// Four steps of 25 reach the end of the 100 long line.
struct EndCase {
    // The fields from speed's neighbour ended onward are expected results. Positions are fractions
    // of the path, from 0 at its start to 1 at its end.
    const char* name;
    int endAction;
    float speed;
    float startPosition;
    bool ended;
    int pathIndex;
    float position, pathSpeed;
    float x, y, originX;
};

TEST_F(InstancePathTest, EachEndActionAtTheEnd)
{
    // A step is speed / length, here 25 / 100 = 0.25. "reverse" goes from 0.875 to 1.125, is
    // mirrored to 2 - 1.125 = 0.875 and turns round, so x is 10 + 87.5 = 97.5. "continue" shifts
    // the origin by the path's extent, from 10 to 110, or to -90 when running backwards. An
    // unknown action ends the path as stop does. Landing on 0 while moving counts as an end, but
    // resting there at speed 0 does not.
    const EndCase cases[] = {
        {"stop", PATH_END_STOP, 25, 0.75f, true, -1, 1, 25, 110, 20, 10},
        {"restart", PATH_END_RESTART, 25, 0.75f, true, 0, 0, 25, 10, 20, 10},
        {"continue", PATH_END_CONTINUE, 25, 0.75f, true, 0, 0, 25, 110, 20, 110},
        {"reverse", PATH_END_REVERSE, 25, 0.875f, true, 0, 0.875f, -25, 97.5f, 20, 10},
        {"restart backwards", PATH_END_RESTART, -25, 0.125f, true, 0, 0.875f, -25, 97.5f, 20, 10},
        {"continue backwards", PATH_END_CONTINUE, -25, 0.125f, true, 0, 0.875f, -25, -2.5f, 20, -90},
        // Landing exactly on 0 counts as the forward end.
        {"continue backwards onto 0", PATH_END_CONTINUE, -25, 0.25f, true, 0, -1, -25, 110, 20, 110},
        {"reverse backwards", PATH_END_REVERSE, -50, 0.25f, true, 0, 0.25f, 50, 35, 20, 10},
        {"unknown action", 9, 25, 0.75f, true, -1, 1, 25, 110, 20, 10},
        {"still at the start", PATH_END_STOP, 0, 0, false, 0, 0, 0, 10, 20, 10},
        {"middle", PATH_END_STOP, 25, 0.25f, false, 0, 0.5f, 25, 60, 20, 10},
    };
    for (const EndCase& c : cases) {
        CInstance* instance = Make(-1, 100001, 10, 20);
        instance->StartPath(0, true, c.endAction, c.speed, 1, 0);
        // Overwrites what StartPath chose, so it has to come after that call.
        instance->pathPosition = c.startPosition;
        EXPECT_EQ(instance->AdvancePath(), c.ended) << c.name;
        EXPECT_EQ(instance->pathIndex, c.pathIndex) << c.name;
        EXPECT_FLOAT_EQ(instance->pathPosition, c.position) << c.name;
        EXPECT_FLOAT_EQ(instance->pathSpeed, c.pathSpeed) << c.name;
        EXPECT_FLOAT_EQ(instance->x, c.x) << c.name;
        EXPECT_FLOAT_EQ(instance->y, c.y) << c.name;
        EXPECT_FLOAT_EQ(instance->pathOriginX, c.originX) << c.name;
        EXPECT_EQ(instance->speed, 0.0f) << c.name;
    }
}

TEST_F(InstancePathTest, APathStepMovesAlongTheTurnedScaledPath)
{
    CInstance* instance = Make(-1, 100001, 10, 20);
    instance->SetSpeed(3);
    // The scaled line is 200 long, so a step is 25 / 200 = 0.125. That is 25 units along it, and
    // turned upwards they take y from 20 to -5.
    instance->StartPath(0, true, PATH_END_RESTART, 25, 2, 90);
    // Scale 2 halves the position step; orientation 90 turns right into up.
    EXPECT_FALSE(instance->AdvancePath());
    EXPECT_FLOAT_EQ(instance->pathPosition, 0.125f);
    EXPECT_NEAR(instance->x, 10, 1e-4);
    EXPECT_FLOAT_EQ(instance->y, -5);
    // The speed of 3 set above is gone: following a path replaces the instance's own motion.
    EXPECT_EQ(instance->speed, 0.0f);
    EXPECT_NEAR(instance->direction, 90, 1e-4);  // along the step
    int laps = 0;
    // Sixteen steps of 0.125 add 2.0 to the starting 0.125, which passes the end twice.
    // AdvancePath reports true on those two steps, and 0.125 is exact in binary, so no rounding
    // error can shift them.
    for (int i = 0; i < 16; i++) laps += instance->AdvancePath() ? 1 : 0;
    EXPECT_EQ(laps, 2);
}

TEST(InstanceIdMap, AddFindReplaceAndRemove)
{
    CInstance a(0, 0, 100001, 0, false);
    CInstance b(0, 0, 100001 + 512, 0, false);  // same bucket
    CInstance again(0, 0, 100001, 0, false);
    InstanceIdMap_Add(&a);
    InstanceIdMap_Add(&b);
    EXPECT_EQ(InstanceIdMap_Find(100001), &a);
    EXPECT_EQ(InstanceIdMap_Find(100001 + 512), &b);
    // Adding an id that is already there replaces its entry. The check after the removal shows
    // that the first instance does not come back from behind the second.
    InstanceIdMap_Add(&again);
    EXPECT_EQ(InstanceIdMap_Find(100001), &again);
    InstanceIdMap_Remove(100001);
    EXPECT_EQ(InstanceIdMap_Find(100001), nullptr);
    EXPECT_EQ(InstanceIdMap_Find(100001 + 512), &b);
    InstanceIdMap_Remove(100001 + 512);
    // Removing an id that was not added must do nothing.
    InstanceIdMap_Remove(424242);
    EXPECT_EQ(InstanceIdMap_Find(100001 + 512), nullptr);
}

// A room of thousands: the buckets grow with the instances, so no chain
// holds more than a few, and every instance is still found after growing.
TEST(InstanceIdMap, GrowsWithTheInstancesItHolds)
{
    const int count = 5000;
    std::vector<std::unique_ptr<CInstance>> instances;
    for (int i = 0; i < count; i++) {
        instances.push_back(std::make_unique<CInstance>(0.0f, 0.0f, 100001 + i * 7, 0, false));
        InstanceIdMap_Add(instances.back().get());
    }
    // At least 2500 buckets for 5000 instances, which is at most two per bucket on average.
    EXPECT_GE(InstanceIdMap_BucketCount() * 2, count);
    for (int i = 0; i < count; i++) ASSERT_EQ(InstanceIdMap_Find(100001 + i * 7), instances[i].get()) << i;
    // Takes out every second id, so the loop below checks both that the removed ones are gone and
    // that their neighbours in the buckets survived.
    for (int i = 0; i < count; i += 2) InstanceIdMap_Remove(100001 + i * 7);
    for (int i = 0; i < count; i++) {
        ASSERT_EQ(InstanceIdMap_Find(100001 + i * 7), i % 2 ? instances[i].get() : nullptr) << i;
    }
    instances.clear();  // each leaves the map
    // This id belongs to index 1, which the loop above left in the map, so its absence is the work
    // of the destructor.
    EXPECT_EQ(InstanceIdMap_Find(100001 + 7), nullptr);
}

}  // namespace
