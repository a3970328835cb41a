/*
 * Performs events on small object tables whose handlers are a recording probe, then reads the
 * recorded calls to see which handlers ran, for which object and subtype, and how deep. The code
 * under test works on globals such as New_Room, Current_Room and the current event fields, so
 * tests set them first and check or reset them afterwards. Calls() keeps growing until cleared,
 * which is why the tables of cases empty it between rows. The name tests at the end use no fixture
 * and compare text.
 */
#include "world/Events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "world/TimeLine.h"
#include "world/WorldTestSupport.h"

using gamebuild::FileObject;
using gamebuild::GameFile;
using worldtest::Calls;

namespace {

class EventsTest : public worldtest::WorldTest {
protected:
    // Object 0 with the probe as handler for each (type, subtype).
    void LoadHandlers(const std::vector<std::pair<int, int>>& events) { LoadObjects({events}); }

    bool AnyLineContains(const std::string& text)
    {
        for (const std::string& line : loadertest::Lines()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

// 32 performs nest; the 33rd reports and returns, and every level gets its
// current event back.
TEST_F(EventsTest, NestingStopsAtThirtyTwoWithTheFatalError)
{
    LoadHandlers({{3, 0}});
    CInstance* self = Make(0, 100001);
    // These differ from the 0, 3 and 0 of the performed event, so the checks at the end can tell
    // restored fields from leftovers.
    Current_Event_Object = 7;
    Current_Event_Type = 8;
    Current_Event_Subtype = 9;
    // The probe now performs the event again from inside its handler, so the single call below
    // nests until the limit.
    worldtest::Reenter() = true;
    PerformInstanceEvent(self, self, 3, 0);
    ASSERT_EQ(Calls().size(), 32u);
    for (int i = 0; i < 32; i++) {
        EXPECT_EQ(Calls()[(size_t)i].depth, i + 1);
        EXPECT_EQ(Calls()[(size_t)i].object, 0);
    }
    EXPECT_TRUE(AnyLineContains(
        "FATAL ERROR in\naction number 1\nof  Step Event0\nfor object obj:\n\n\nPerformEvent recursion depth failure - "
        "check for infinite loops, check objects for parenting"));
    EXPECT_EQ(Event_Depth, 0);
    EXPECT_EQ(Current_Event_Object, 7);
    EXPECT_EQ(Current_Event_Type, 8);
    EXPECT_EQ(Current_Event_Subtype, 9);
    EXPECT_EQ(New_Room, -400);
}

TEST_F(EventsTest, PendingRoomChangeFiltersAllButAsyncPerforms)
{
    struct Case {
        int type, subtype;
        bool instancePersistent, roomPersistent, async;
        bool runs;
    };
    // Types 3 and 8 are dropped even when instance and room are both persistent. Type 1 is dropped
    // when neither is, and either flag alone lets it run. The last row is type 3 with no flag set,
    // which runs because it goes through PerformAsyncEvent.
    const Case cases[] = {
        {3, 0, true, true, false, false},    {1, 0, false, false, false, false}, {1, 0, true, false, false, true},
        {1, 0, false, true, false, true},    {0, 0, true, false, false, true},   {2, 0, true, false, false, true},
        {7, 10, false, true, false, true},   {8, 0, true, true, false, false},   {3, 0, false, false, true, true},
    };
    // With a handler for each row's type and subtype, a count of 0 comes from the filter and not
    // from a missing handler.
    LoadHandlers({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {7, 10}, {8, 0}});
    CInstance* self = Make(0, 100001);
    CRoom room;
    Current_Room = &room;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << "/" << c.instancePersistent << c.roomPersistent << c.async);
        Calls().clear();
        New_Room = 3;
        self->persistent = c.instancePersistent;
        room.persistent = c.roomPersistent;
        if (c.async) PerformAsyncEvent(self, self, 0, c.type, c.subtype);
        else PerformInstanceEvent(self, self, c.type, c.subtype);
        EXPECT_EQ(Calls().size(), c.runs ? 1u : 0u);
    }
    New_Room = -1;
    Calls().clear();
    // With no room change pending, type 3 runs again. The null self and the subtype without a
    // handler add nothing, so the count ends at 1.
    PerformInstanceEvent(self, self, 3, 0);
    PerformInstanceEvent(nullptr, self, 3, 0);
    PerformInstanceEvent(self, self, 3, 1);  // no handler
    EXPECT_EQ(Calls().size(), 1u);
    // The room is a local, so the global must let go of it before the test returns.
    Current_Room = nullptr;
}

// B's parent is A; C handles collisions with A; D handles both B and A (B
// runs twice); E inherits C's handler.
TEST_F(EventsTest, CollisionHandlersFollowBothParentChains)
{
    GameFile file;
    int once = ProbeCode(file);
    // Calls the probe once and then runs the whole probe text, so one run records two calls. The
    // count thus tells which of D's two handlers ran.
    int twice = file.AddAsm("twice", "call.i test_probe, 0\npop.v.v global.$probed\n" + std::string(worldtest::PROBE));
    FileObject a, b, c, d, e;
    a.name = "A";
    b.name = "B";
    // Parents and collision subtypes are indexes into file.objects: A is 0, B 1, C 2, D 3 and E 4.
    b.parent = 0;
    c.name = "C";
    c.events = {{4, 0, once}};
    d.name = "D";
    d.events = {{4, 0, once}, {4, 1, twice}};
    e.name = "E";
    e.parent = 2;
    file.objects = {a, b, c, d, e};
    LoadGame(file);
    struct Case {
        int object, other;
        size_t calls;
        int owner;
    };
    // C meets B (2, 1): C has no handler for 1, but B's parent 0 has one, so C's runs once. E
    // meets B (4, 1) climbs on both sides and reports C as owner. D meets B (3, 1) stops at the
    // exact match: two calls, not three. The last row's -1 is not compared, as no handler is
    // found.
    const Case cases[] = {{2, 1, 1, 2}, {2, 0, 1, 2}, {3, 1, 2, 3}, {3, 0, 1, 3}, {4, 1, 1, 2}, {0, 1, 0, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.object << " meets " << k.other);
        Calls().clear();
        int owner = -1;
        CEvent* handler = Event_FindHandler(k.object, 4, k.other, &owner);
        EXPECT_EQ(handler != nullptr, k.calls > 0);
        if (handler) EXPECT_EQ(owner, k.owner);
        CInstance* self = Make(k.object, 100001 + (int)instances_.size());
        PerformInstanceEvent(self, self, 4, k.other);
        ASSERT_EQ(Calls().size(), k.calls);
        for (const worldtest::ProbeCall& call : Calls()) {
            EXPECT_EQ(call.object, k.owner);
            // The handler sees the object really met: C meeting B gets subtype 1, though its
            // handler is stored under 0.
            EXPECT_EQ(call.subtype, k.other);
        }
    }
}

TEST_F(EventsTest, InvalidEventArgumentsAreReported)
{
    LoadHandlers({{3, 0}});
    int owner;
    EXPECT_EQ(Event_FindHandler(0, 12, 0, &owner), nullptr);
    EXPECT_TRUE(AnyLineContains("Invalid event argument"));
    EXPECT_EQ(Object_GetOwnEvent(Object_Get(0), 3, -1), nullptr);
    EXPECT_FALSE(Object_HasEvent(Object_Get(0), 12, 0));
}

TEST_F(EventsTest, AllInstancesSkipsMarkedAndDeactivatedAndWaitsForRoomChanges)
{
    LoadHandlers({{7, 10}});
    CInstance* a = Make(0, 100001);
    CInstance* b = Make(0, 100002);
    CInstance* c = Make(0, 100003);
    CInstance* d = Make(0, 100004);
    a->next = b;
    b->next = c;
    c->next = d;
    b->marked = 1;
    c->deactivated = 1;
    PerformEventAllInstances(7, 10);
    EXPECT_TRUE(Calls().empty());  // no room
    CRoom room;
    room.activeHead = a;
    Current_Room = &room;
    PerformEventAllInstances(7, 10);
    // Of the four linked instances b is marked and c deactivated, which leaves a and d, in list
    // order.
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].self, 100001);
    EXPECT_EQ(Calls()[1].self, 100004);
    New_Room = 2;
    PerformEventAllInstances(7, 10);
    EXPECT_EQ(Calls().size(), 2u);
    // The instances are the fixture's, not the room's.
    room.activeHead = nullptr;
    Current_Room = nullptr;
}

// A moment runs with the timeline as the current object, type 100000 and
// its time; a script moment runs the script.
TEST_F(EventsTest, TimelineMomentsRunEventsAndScripts)
{
    GameFile file;
    int probe = ProbeCode(file);
    int script = file.AddScript("scr_probe", file.AddAsm("Script_scr_probe", worldtest::PROBE));
    file.timelines = {{true, "tl_empty", {}}, {true, "tl_main", {{5, probe}}}};
    LoadGame(file);
    CTimeLine* timeline = TimeLine_Get(1);
    ASSERT_NE(timeline, nullptr);
    TimeLine_AddScript(timeline, 9, script);
    CInstance* self = Make(0, 100001);
    Current_Event_Type = 3;
    // The last argument is the moment's index, not its time: index 0 is the moment at time 5,
    // index 1 the script added at time 9. The empty timeline 0 and the absent timeline 7 run
    // nothing.
    PerformTimelineMoment(self, self, 1, 0);
    PerformTimelineMoment(self, self, 1, 1);
    PerformTimelineMoment(self, self, 1, 2);  // no such moment
    PerformTimelineMoment(self, self, 0, 0);
    PerformTimelineMoment(self, self, 7, 0);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].object, 1);
    EXPECT_EQ(Calls()[0].type, EVENT_TIMELINE_MOMENT);
    EXPECT_EQ(Calls()[0].subtype, 5);
    EXPECT_EQ(Calls()[1].subtype, 9);
    EXPECT_EQ(Calls()[1].depth, 0);
    EXPECT_EQ(Current_Event_Type, 3);
    New_Room = 1;
    PerformTimelineMoment(self, self, 1, 0);
    EXPECT_EQ(Calls().size(), 2u);
}

TEST(EventNames, EventsAndKeys)
{
    struct Case {
        int type, subtype;
        const char* name;
    };
    // Type 4 appends an object's name, and no object 3 exists here. User events count from subtype
    // 10, so 25 is User Defined 15. Subtypes 65 and 76 are unknown but still get the async prefix,
    // while 59 does not.
    const Case events[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 5, "Alarm Event for alarm 5"},
        {3, 1, " Step Event1"},
        {4, 3, " Step Event<undefined>"},
        {5, 81, "Keyboard Event for Q-key Key"},
        {6, 4, "Mouse Event for Left Pressed"},
        {6, 12, "Mouse Event for <unknown>"},
        {6, 62, "Mouse Event for <unknown>"},
        {7, 25, "Other Event: User Defined 15"},
        {7, 59, "Other Event: <unknown>"},
        {7, -1, "Other Event: <unknown>"},
        {7, 62, "Async Event: HTTP"},
        {7, 65, "Async Event: <unknown>"},
        {7, 76, "Async Event: <unknown>"},
        {8, 64, "Draw Event"},
        {9, 13, "Key Press Event for <Enter> Key"},
        {10, 200, "Key Release Event for <unknown> Key"},
        {11, 0, "<Unknown Event>"},
        {12, 0, "<Unknown Event>"},
    };
    for (const Case& c : events) EXPECT_STREQ(Event_GetName(c.type, c.subtype), c.name) << c.type << "/" << c.subtype;
    const std::pair<int, const char*> keys[] = {{0, "<no key>"},  {55, "7-key"},     {81, "Q-key"},   {100, "Keypad-4"},
                                                {113, "F2"},      {123, "F12"},      {124, "<unknown>"}, {200, "<unknown>"},
                                                {-5, "<unknown>"}, {110, "Keypad ."}};
    for (const auto& key : keys) EXPECT_STREQ(Key_GetName(key.first), key.second) << key.first;
}

TEST(EventNames, LongObjectNamesAreCut)
{
    std::string name(2000, 'x');
    Object_Add(0, name.c_str());
    const char* text = Event_GetName(4, 0);
    // The 11 characters of the prefix leave room for 500 of the name's 2000.
    EXPECT_EQ(strlen(text), 511u);
    EXPECT_EQ(std::string(text, 11), " Step Event");
    // The object table is global, so the long name is cleared out before another test can meet it.
    Object_InitTable();
}

}  // namespace
