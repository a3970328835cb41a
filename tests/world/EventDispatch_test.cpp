#include "world/EventDispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/DS_Native.h"
#include "data/GameHeader.h"
#include "data/Sprite.h"
#include "io/Buffer_Manager.h"
#include "io/LoadSaveFOpen.h"
#include "world/InputState.h"
#include "world/Run_Globals.h"
#include "world/WorldTestSupport.h"

using gamebuild::FileObject;
using gamebuild::GameFile;
using worldtest::Calls;

namespace {

class DispatchTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        IO_DoubleClickEnabled = 0;
        IO_Init();
        IO_Update();
        DispatchHooks = DispatchHookTable{};
    }

    void TearDown() override
    {
        DispatchHooks = DispatchHookTable{};
        WorldTest::TearDown();
    }

    // The calls so far as "self:type/subtype" texts; then forgotten.
    static std::vector<std::string> Taken()
    {
        std::vector<std::string> texts;
        for (const worldtest::ProbeCall& call : Calls())
            texts.push_back(std::to_string(call.self) + ":" + std::to_string(call.type) + "/" +
                            std::to_string(call.subtype));
        Calls().clear();
        return texts;
    }

    // A touch on virtual key 0, which stands for key.
    static void PressVirtualKey(int key)
    {
        IO_VirtualKey* entry = IO_VirtualKeyAlloc();
        *entry = {1, entry->index, 0, 0, 10, 10, 10, 10, 0, 0, key, 0};
    }
    static void Touch() { IO_TouchInput[0] = {(int32_t)0x80000000u, 1, 1, 0, 0}; }

    // A box of the given extent; sprite 0 (made when missing) makes it count
    // as one.
    static void GiveBox(CInstance* instance, int left, int top, int right, int bottom)
    {
        if (!Sprite_Exists(0)) Sprite_Get(Sprite_AddNamed("spr_box"))->frameCount = 1;
        instance->spriteIndex = 0;
        instance->bboxLeft = left;
        instance->bboxTop = top;
        instance->bboxRight = right;
        instance->bboxBottom = bottom;
        instance->boxDirty = 0;
    }

    using Texts = std::vector<std::string>;
};

// An instance made by a step event waits for the next dispatcher: it misses
// that step but gets the end step. Objects are visited in list order, each
// with its instances in the order they joined.
TEST_F(DispatchTest, InstancesCreatedDuringADispatchWaitForTheNextOne)
{
    LoadObjects({{{3, 0}, {3, 2}}, {{3, 0}}});
    Make(1, 100001);
    Make(0, 100002);
    Make(0, 100003);
    int made = 0;
    worldtest::Hook() = [&](CInstance* self) {
        if (made++ == 0) Make(0, 100009);
    };
    HandleStep(0);
    EXPECT_EQ(Taken(), (Texts{"100002:3/0", "100003:3/0", "100001:3/0"}));
    HandleStep(2);
    EXPECT_EQ(Taken(), (Texts{"100002:3/2", "100003:3/2", "100009:3/2"}));
}

// Marked and deactivated instances are passed over, also one that an
// earlier event of the same dispatch destroyed.
TEST_F(DispatchTest, MarkedAndDeactivatedInstancesAreSkipped)
{
    LoadObjects({{{3, 1}}});
    Make(0, 100001);
    CInstance* b = Make(0, 100002);
    CInstance* c = Make(0, 100003);
    Make(0, 100004);
    c->deactivated = 1;
    worldtest::Hook() = [&](CInstance* self) { b->marked = 1; };
    HandleStep(1);
    EXPECT_EQ(Taken(), (Texts{"100001:3/1", "100004:3/1"}));
}

TEST_F(DispatchTest, AlarmsCountDownOnlyForObjectsWithThatAlarm)
{
    struct Case {
        int start, after;
        bool fires;
    };
    const Case cases[] = {{2, 1, false}, {1, 0, true}, {0, -1, false}, {-1, -1, false}, {-5, -5, false}};
    LoadObjects({{{2, 0}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        CInstance* instance = Make(0, 100001 + (int)instances_.size());
        instance->alarm[0] = c.start;
        instance->alarm[1] = 3;  // no alarm 1 handler: it stays
        HandleAlarm();
        EXPECT_EQ(instance->alarm[0], c.after);
        EXPECT_EQ(instance->alarm[1], 3);
        EXPECT_EQ(Calls().size(), c.fires ? 1u : 0u);
        instance->marked = 1;
        Calls().clear();
    }
}

TEST_F(DispatchTest, KeyboardEventsFollowTheKeysOfTheStep)
{
    LoadObjects({{{5, 0}, {5, 1}, {5, 65}, {9, 0}, {9, 1}, {9, 65}, {10, 0}, {10, 1}, {10, 65}}});
    Make(0, 100001);
    HandleKeyboard();
    EXPECT_EQ(Taken(), (Texts{"100001:5/0", "100001:9/0", "100001:10/0"}));
    PressVirtualKey(65);
    Touch();
    IO_Update();
    HandleKeyboard();
    EXPECT_EQ(Taken(), (Texts{"100001:5/65", "100001:9/65", "100001:5/1", "100001:9/1", "100001:10/0"}));
    Touch();
    IO_Update();
    HandleKeyboard();
    EXPECT_EQ(Taken(), (Texts{"100001:5/65", "100001:5/1", "100001:9/0", "100001:10/0"}));
    IO_Update();
    HandleKeyboard();
    EXPECT_EQ(Taken(), (Texts{"100001:10/65", "100001:5/0", "100001:9/0", "100001:10/1"}));
}

// Local events need the mouse point inside the instance; each pressed
// button raises global 12 once.
TEST_F(DispatchTest, MouseButtonsRaiseLocalAndGlobalEventsInOrder)
{
    std::vector<std::pair<int, int>> events;
    for (int subtype : {0, 1, 2, 3, 4, 5, 7, 12, 13, 50, 51, 53, 54, 56, 60, 61}) events.push_back({6, subtype});
    LoadObjects({events});
    CInstance* inside = Make(0, 100001);
    GiveBox(inside, 0, 0, 20, 20);
    CInstance* away = Make(0, 100002);
    GiveBox(away, 100, 100, 120, 120);
    IO_MouseX = 5;
    IO_MouseY = 5;

    HandleMouse();  // nothing held
    EXPECT_EQ(Taken(), (Texts{"100001:6/3"}));

    IO_RawButtons[0] = 3;  // left and right pressed
    IO_Update();
    HandleMouse();
    EXPECT_EQ(Taken(), (Texts{"100001:6/0", "100001:6/50", "100002:6/50", "100001:6/1", "100001:6/51",
                              "100002:6/51", "100001:6/4", "100001:6/12", "100002:6/12", "100001:6/53",
                              "100002:6/53", "100001:6/5", "100001:6/12", "100002:6/12", "100001:6/54",
                              "100002:6/54"}));

    IO_RawButtons[0] = 2;  // left released, right held
    IO_Update();
    HandleMouse();
    EXPECT_EQ(Taken(), (Texts{"100001:6/1", "100001:6/51", "100002:6/51", "100001:6/7", "100001:6/13",
                              "100002:6/13", "100001:6/56", "100002:6/56"}));
}

TEST_F(DispatchTest, MouseHooksGiveThePositionAndHideTheWindow)
{
    LoadObjects({{{6, 3}}});
    CInstance* instance = Make(0, 100001);
    GiveBox(instance, 50, 50, 60, 60);
    IO_MouseX = IO_MouseY = 0;
    DispatchHooks.mouseRoomPosition = [](int32_t* x, int32_t* y) { *x = *y = 55; };
    HandleMouse();
    EXPECT_EQ(Taken(), (Texts{"100001:6/3"}));
    DispatchHooks.windowVisible = [] { return false; };
    HandleMouse();
    EXPECT_TRUE(Taken().empty());
}

// Object 1 also handles "no button" (local): its event makes an instance
// once asked, right before the enter and leave test.
TEST_F(DispatchTest, MouseEnterAndLeaveFireOnTheChange)
{
    LoadObjects({{{6, 10}, {6, 11}}, {{6, 10}, {6, 3}}});
    CInstance* both = Make(0, 100001);
    GiveBox(both, 0, 0, 10, 10);
    CInstance* enterOnly = Make(1, 100002);
    GiveBox(enterOnly, 0, 0, 10, 10);
    struct Step {
        int x;
        Texts calls;
    };
    const Step steps[] = {
        {50, {}},
        {5, {"100002:6/3", "100001:6/10", "100002:6/10"}},
        {6, {"100002:6/3"}},
        {50, {"100001:6/11"}},
        {50, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.x);
        IO_MouseX = IO_MouseY = step.x;
        HandleMouse();
        EXPECT_EQ(Taken(), step.calls);
    }
    // Made since the last dispatcher: not tested, keeps the unknown state.
    CInstance* fresh = nullptr;
    worldtest::Hook() = [&](CInstance* self) {
        if (fresh != nullptr) return;
        fresh = Make(0, 100003);
        GiveBox(fresh, 0, 0, 10, 10);
    };
    IO_MouseX = IO_MouseY = 5;
    HandleMouse();
    EXPECT_EQ(Taken(), (Texts{"100002:6/3", "100001:6/10", "100002:6/10"}));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->mouseOverState, 2);
}

// Outside room fires once when the instance leaves; boundary fires in every
// step in which it crosses the edge.
TEST_F(DispatchTest, OutsideRoomOnceAndBoundaryEveryStep)
{
    LoadObjects({{{7, 0}, {7, 1}}});
    CRoom room = {};
    room.width = 100;
    room.height = 100;
    Current_Room = &room;
    CInstance* point = Make(0, 100001);
    CInstance* boxed = Make(0, 100002);
    struct Step {
        float pointX;
        int boxLeft;
        Texts calls;
    };
    const Step steps[] = {
        {50, 10, {}},
        {150, 95, {"100001:7/0", "100001:7/1", "100002:7/1"}},
        {150, 95, {"100001:7/1", "100002:7/1"}},
        {100, 101, {"100002:7/0", "100002:7/1"}},
        {50, 101, {"100002:7/1"}},
        {-1, 50, {"100001:7/0", "100001:7/1"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pointX);
        point->x = step.pointX;
        point->y = 50;
        GiveBox(boxed, step.boxLeft, 10, step.boxLeft + 10, 20);
        HandleOther();
        EXPECT_EQ(Taken(), step.calls);
    }
    Current_Room = nullptr;
}

// Only a sprite or mask index that names a sprite makes the box count; an
// index that names none leaves the instance a point.
TEST_F(DispatchTest, TheRoomTestsUseTheBoxOnlyForASpriteThatExists)
{
    LoadObjects({{{7, 0}, {7, 1}}});
    CRoom room = {};
    room.width = 100;
    room.height = 100;
    Current_Room = &room;
    CInstance* instance = Make(0, 100001);
    GiveBox(instance, 150, 10, 160, 20);  // a box wholly outside, sprite 0 made
    instance->x = instance->y = 50;       // a point inside
    struct Case {
        int sprite, mask;
        Texts calls;
    };
    const Case cases[] = {
        {0, -1, {"100001:7/0", "100001:7/1"}},
        {7, -1, {}},
        {-1, 7, {}},
        {7, 0, {"100001:7/0", "100001:7/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sprite) + "/" + std::to_string(c.mask));
        instance->spriteIndex = c.sprite;
        instance->maskIndex = c.mask;
        instance->boxDirty = 0;
        instance->outsideRoom = 0;
        HandleOther();
        EXPECT_EQ(Taken(), c.calls);
    }
    Current_Room = nullptr;
}

TEST_F(DispatchTest, ViewEventsUseTheVisibleViewsRectangles)
{
    LoadObjects({{{7, 40}, {7, 41}, {7, 50}, {7, 51}}});
    CRoom room;
    CRoomView& first = *room.views[0];
    first.visible = 1;
    first.xview = 0.4f;  // taken to the nearest integer: 0
    first.wview = 99.6f;
    first.hview = 100;
    CRoomView& second = *room.views[1];
    second.visible = 1;
    Current_Room = &room;
    CInstance* boxed = Make(0, 100001);
    GiveBox(boxed, 95, 10, 105, 20);  // across the right edge of view 0
    HandleOther();
    EXPECT_TRUE(Taken().empty());  // views off
    room.viewsEnabled = 1;
    // The layer model takes the rectangles from the cameras: none here.
    HandleOther();
    EXPECT_EQ(Taken(), (Texts{"100001:7/40", "100001:7/41", "100001:7/50", "100001:7/51"}));
    DispatchHooks.viewCameraRect = [](int view, int32_t rect[4]) {
        if (view == 0) rect[2] = rect[3] = 100;
    };
    HandleOther();
    EXPECT_EQ(Taken(), (Texts{"100001:7/41", "100001:7/50", "100001:7/51"}));
    DispatchHooks.viewCameraRect = nullptr;
    second.visible = 0;
    GameHeader_SetLayerModel(false);
    HandleOther();
    EXPECT_EQ(Taken(), (Texts{"100001:7/50"}));
    GiveBox(boxed, 101, 10, 111, 20);
    HandleOther();
    EXPECT_EQ(Taken(), (Texts{"100001:7/40", "100001:7/50"}));
    second.visible = 1;
    GiveBox(boxed, 10, 10, 20, 20);
    HandleOther();
    EXPECT_TRUE(Taken().empty());
    Current_Room = nullptr;
    GameHeader_SetLayerModel(true);
}

TEST_F(DispatchTest, AsyncEventsRunDuringRoomChangesForTheirSubtypesOnly)
{
    std::vector<std::pair<int, int>> events;
    for (int subtype = 59; subtype <= 75; subtype++) events.push_back({7, subtype});
    LoadObjects({events});
    Make(0, 100001);
    New_Room = 4;
    for (int subtype = 0; subtype <= 300; subtype++) HandleAsyncEvents(subtype);
    Texts expected;
    for (int subtype : {60, 61, 62, 63, 64, 67, 69, 70, 71, 72, 73, 74, 75})
        expected.push_back("100001:7/" + std::to_string(subtype));
    EXPECT_EQ(Taken(), expected);
    New_Room = -1;
}

TEST_F(DispatchTest, TheAsynchronousPhaseDrainsThePlatformQueues)
{
    static int drained;
    drained = 0;
    HandleHttpEvents();
    DispatchHooks.processPlatformQueues = [] { drained++; };
    HandleHttpEvents();
    EXPECT_EQ(drained, 1);
}

// The request list's drain: complete requests fire newest first (HTTP pushes
// at the head), posted maps in the order posted, a subtype of 59 fires
// nothing; every map is destroyed and every request deleted.
TEST_F(DispatchTest, TheDrainFiresCompleteRequestsInListOrder)
{
    LoadObjects({{{7, 62}, {7, 70}}});
    Make(0, 100001);
    static std::vector<std::string> order;
    static std::vector<int> maps;
    static std::vector<std::string> processed;
    order.clear();
    maps.clear();
    processed.clear();
    worldtest::Hook() = [](CInstance*) {
        order.push_back(std::to_string(Current_Event_Subtype) + ":" + std::to_string(AsyncLoad));
        maps.push_back(AsyncLoad);
    };
    auto http = [](HTTP_REQ_CONTEXT* request, void*, int32_t* map) {
        *map = DS_MapCreateFromPairs(0, nullptr);
        maps.push_back(*map);
        processed.push_back(request->url);
        return request->url[7] == 'x' ? 59 : 62;
    };
    int a = LoadSave_HttpGet("http://a", 0, http, nullptr, nullptr);
    int b = LoadSave_HttpGet("http://b", 0, http, nullptr, nullptr);
    int x = LoadSave_HttpGet("http://x", 0, http, nullptr, nullptr);
    int pending = LoadSave_HttpGet("http://p", 0, http, nullptr, nullptr);
    int first = DS_MapCreateFromPairs(0, nullptr), second = DS_MapCreateFromPairs(0, nullptr);
    Async_PostMapEvent(first, 70);
    Async_PostMapEvent(second, 70);
    for (int id : {a, b, x}) LoadSave_HttpComplete("", 200, nullptr, id, 0, nullptr);
    HandleHttpEvents();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[2], "70:" + std::to_string(first));
    EXPECT_EQ(order[3], "70:" + std::to_string(second));
    EXPECT_EQ(order[0].substr(0, 3), "62:");
    EXPECT_EQ(processed, (std::vector<std::string>{"http://x", "http://b", "http://a"}));
    for (int map : maps) EXPECT_EQ(DS_GetMap(map), nullptr);
    ASSERT_NE(AsyncRequestList, nullptr);
    EXPECT_EQ(AsyncRequestList->id, pending);
    EXPECT_EQ(AsyncRequestList->next, nullptr);
    EXPECT_EQ(AsyncLoad, -1);
    AsyncRequest_FreeAll();
}

// Every producer that performs an event with a map it made destroys that map
// afterwards, unless the event destroyed it: a map the game then made in the
// same slot is the game's and stays. Likewise a posted buffer that the event
// deleted leaves the game's new buffer in its slot alone.
int g_eventMap, g_remadeMap, g_postedBuffer, g_remadeBuffer;

int EmptyResultMap(HTTP_REQ_CONTEXT*, void*, int32_t* map)
{
    *map = DS_MapCreateFromPairs(0, nullptr);
    return 62;
}

TEST_F(DispatchTest, AMapOrBufferMadeInTheSlotAnEventFreedIsTheGames)
{
    LoadObjects({{{7, 62}, {7, 66}, {7, 70}, {7, 71}, {7, 73}}});
    Make(0, 100001);
    worldtest::Hook() = [](CInstance*) {
        g_eventMap = Current_Event_Subtype == 66 ? IAP_DataMap : AsyncLoad;
        DS_MapDestroy(g_eventMap);
        g_remadeMap = DS_MapCreateFromPairs(0, nullptr);
        if (g_postedBuffer < 0) return;
        Buffer_Delete(g_postedBuffer);
        g_remadeBuffer = Buffer_Create(4, eBuffer_Fixed, 1);
    };
    const struct {
        const char* name;
        void (*produce)();
    } producers[] = {
        {"finished request",
         [] {
             int id = LoadSave_HttpGet("http://a", 0, EmptyResultMap, nullptr, nullptr);
             LoadSave_HttpComplete("", 200, nullptr, id, 0, nullptr);
             HandleHttpEvents();
         }},
        {"progress of a request",
         [] {
             LoadSave_HttpGet("http://a", 0, EmptyResultMap, nullptr, nullptr);
             AsyncRequestList->status = ASYNC_STATUS_IN_PROGRESS;
             HandleHttpEvents();
             AsyncRequest_FreeAll();
         }},
        {"posted map",
         [] {
             Async_PostMapEvent(DS_MapCreateFromPairs(0, nullptr), 70);
             HandleHttpEvents();
         }},
        {"posted map and buffer",
         [] {
             g_postedBuffer = Buffer_Create(4, eBuffer_Fixed, 1);
             Async_PostMapBufferEvent(DS_MapCreateFromPairs(0, nullptr), g_postedBuffer, 73);
             HandleHttpEvents();
         }},
        {"push", [] { HandleAsyncMapEvent(71, DS_MapCreateFromPairs(0, nullptr)); }},
        {"store", [] { HandleIapEvent(DS_MapCreateFromPairs(0, nullptr)); }},
    };
    for (const auto& producer : producers) {
        SCOPED_TRACE(producer.name);
        g_eventMap = g_remadeMap = g_remadeBuffer = g_postedBuffer = -1;
        producer.produce();
        ASSERT_GE(g_eventMap, 0);
        EXPECT_EQ(g_remadeMap, g_eventMap);
        EXPECT_NE(DS_GetMap(g_remadeMap), nullptr);
        DS_MapDestroy(g_remadeMap);
        if (g_postedBuffer >= 0) {
            EXPECT_EQ(g_remadeBuffer, g_postedBuffer);
            EXPECT_NE(Buffer_Get(g_remadeBuffer), nullptr);
            Buffer_Delete(g_remadeBuffer);
        }
        EXPECT_EQ(AsyncLoad, -1);
    }
}

class TimelineDispatchTest : public DispatchTest {
protected:
    // Timeline 0 with moments at the given times, each the probe and hook.
    CInstance* LoadTimeline(const std::vector<int>& times)
    {
        GameFile file;
        int probe = ProbeHookCode(file);
        gamebuild::FileTimeLine timeline{true, "tl", {}};
        for (int time : times) timeline.moments.push_back({time, probe});
        file.timelines = {timeline};
        FileObject object;
        object.name = "obj";
        file.objects = {object};
        LoadGame(file);
        Object_BuildEventLists();
        Current_Room = &room_;
        CInstance* instance = Make(0, 100001);
        room_.activeHead = instance;
        instance->timelineIndex = 0;
        instance->timelineRunning = 1;
        return instance;
    }

    void TearDown() override
    {
        Current_Room = nullptr;
        room_.activeHead = nullptr;  // the instance is the fixture's
        DispatchTest::TearDown();
    }

    // The moment times run by one timeline step.
    static std::vector<int> Moments()
    {
        std::vector<int> times;
        for (const worldtest::ProbeCall& call : Calls()) times.push_back(call.subtype);
        Calls().clear();
        return times;
    }

    CRoom room_;
};

TEST_F(TimelineDispatchTest, PositiveZeroAndNegativeSpeeds)
{
    CInstance* instance = LoadTimeline({0, 2, 3, 7});
    struct Step {
        float speed;
        std::vector<int> moments;
        float position;
    };
    const Step steps[] = {
        {1, {0}, 1}, {1, {}, 2}, {2, {2, 3}, 4}, {3, {}, 7}, {0, {}, 7},
        // Down from the last moment at or before p to just above the first at
        // or after p + v.
        {-2, {}, 5}, {-3, {3}, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(instance->timelinePosition);
        instance->timelineSpeed = step.speed;
        HandleTimelines();
        EXPECT_EQ(Moments(), step.moments);
        EXPECT_FLOAT_EQ(instance->timelinePosition, step.position);
    }
    // Speed 0 runs the moments between the previous and the current position.
    instance->timelinePosition = 8;
    instance->timelinePrevious = 1;
    instance->timelineSpeed = 0;
    HandleTimelines();
    EXPECT_EQ(Moments(), (std::vector<int>{2, 3, 7}));
}

TEST_F(TimelineDispatchTest, LoopingAndAMomentThatMovesThePosition)
{
    CInstance* instance = LoadTimeline({1, 4});
    instance->timelineLoop = 1;
    instance->timelinePosition = 4;
    HandleTimelines();
    EXPECT_EQ(Moments(), (std::vector<int>{4}));
    EXPECT_FLOAT_EQ(instance->timelinePosition, 0);
    instance->timelineSpeed = -1;
    HandleTimelines();
    EXPECT_FLOAT_EQ(instance->timelinePosition, 4);
    worldtest::Hook() = [](CInstance* self) { self->timelinePosition = 2; };
    instance->timelineSpeed = 1;
    instance->timelinePosition = 1;
    HandleTimelines();
    EXPECT_EQ(Moments(), (std::vector<int>{1}));
    EXPECT_FLOAT_EQ(instance->timelinePosition, 2);
    EXPECT_FLOAT_EQ(instance->timelinePrevious, 1);
    instance->timelineRunning = 0;
    HandleTimelines();
    EXPECT_FLOAT_EQ(instance->timelinePosition, 2);
}

}  // namespace
