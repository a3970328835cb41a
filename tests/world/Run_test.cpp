#include "world/Run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "data/GameHeader.h"
#include "data/Sprite.h"
#include "gpu/DebugTiming.h"
#include "host/Frame.h"
#include "platform/PlatformServices.h"
#include "vm/Profiler.h"
#include "world/EventDispatch.h"
#include "world/InputState.h"
#include "world/RoomStartEnd.h"
#include "world/WorldTestSupport.h"

using worldtest::Calls;

namespace {

int64_t g_now;
int64_t FakeClock() { return g_now; }

// Writer-made games run frame by frame over their rooms; a few tests build a
// running room in code (UseRoom puts it in slot r).
class RunTest : public worldtest::WorldTest {
protected:
    using Texts = std::vector<std::string>;

    void SetUp() override
    {
        WorldTest::SetUp();
        savedHooks_ = RunHooks;
        g_now = 5000000;
        Run_SetClock(FakeClock);
        IO_Init();
    }

    void TearDown() override
    {
        Current_Room = nullptr;
        RunHooks = savedHooks_;
        WorldTest::TearDown();
    }

    struct RoomSpec {
        int speed = 30;
        std::vector<int> ids;  // instances of object 0
    };

    // Object 0 handles the given events; the game's rooms hold instances of
    // it and run at their speeds (no layer model).
    void LoadObject(const std::vector<std::pair<int, int>>& events, const std::vector<RoomSpec>& rooms = {{}})
    {
        gamebuild::GameFile file;
        int code = ProbeHookCode(file);
        gamebuild::FileObject object;
        object.name = "obj";
        for (const auto& event : events) object.events.push_back({event.first, event.second, code});
        file.objects.push_back(object);
        for (size_t r = 0; r < rooms.size(); r++) {
            gamebuild::FileRoom room;
            room.name = "rm" + std::to_string(r);
            room.speed = rooms[r].speed;
            for (int id : rooms[r].ids) room.instances.push_back({0, 0, 0, id, -1});
            file.rooms.push_back(room);
            file.header.roomOrder.push_back((uint32_t)r);
        }
        file.header.lastInstanceId = 100100;
        LoadGame(file);
        Object_BuildEventLists();
        GameHeader_SetLayerModel(false);
    }

    CRoom* UseRoom(int index, int speed)
    {
        if (Room_Running.count < 2) RoomArray_SetLength(&Room_Running, 2);
        delete Room_Running.rooms[index];
        auto* room = new CRoom();
        room->speed = speed;
        Room_Running.rooms[index] = room;
        return room;
    }

    // An instance of object 0 in the room's active list and the id map.
    static CInstance* Place(CRoom* room, int id, float depth = 0)
    {
        CInstance* instance = new CInstance(0, 0, id, 0, true);
        instance->depth = depth;
        room->InsertActive(instance);
        InstanceIdMap_Add(instance);
        return instance;
    }

    static Texts Taken()
    {
        Texts texts;
        for (const worldtest::ProbeCall& call : Calls())
            texts.push_back(std::to_string(call.self) + ":" + std::to_string(call.type) + "/" +
                            std::to_string(call.subtype));
        Calls().clear();
        return texts;
    }

    // The frame after 1/60 s.
    static int Frame()
    {
        g_now += 16667;
        return TickRunner();
    }

    static Texts ActiveIds(const CRoom* room)
    {
        Texts ids;
        for (CInstance* instance = room->activeHead; instance != nullptr; instance = instance->next)
            ids.push_back(std::to_string(instance->id));
        return ids;
    }

    RunHookTable savedHooks_ = {};
};

const std::vector<std::pair<int, int>> STEP_EVENTS = {{7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 7},
                                                      {3, 1}, {2, 0}, {3, 0}, {3, 2}};

TEST_F(RunTest, StartAndFramesRunTheEventsInTheirOrder)
{
    LoadObject(STEP_EVENTS, {{30, {100001}}});
    Run_Start();
    InstanceIdMap_Find(100001)->alarm[0] = 2;
    EXPECT_TRUE(Run_MainLoop);
    EXPECT_EQ(Taken(), (Texts{"100001:7/2", "100001:7/4"}));
    int banner = loadertest::LoaderTest::IndexOf("Entering main loop.");
    ASSERT_GT(banner, 0);
    EXPECT_EQ(loadertest::Lines()[(size_t)banner - 1], "**********************************.");
    EXPECT_EQ(loadertest::Lines()[(size_t)banner + 1], "**********************************.");

    EXPECT_EQ(Frame(), 30);
    EXPECT_EQ(Taken(), (Texts{"100001:7/7", "100001:3/1", "100001:3/0", "100001:3/2"}));
    EXPECT_EQ(Frame(), 30);
    EXPECT_EQ(Taken(), (Texts{"100001:7/7", "100001:3/1", "100001:2/0", "100001:3/0", "100001:3/2"}));
    Frame();
    EXPECT_EQ(Taken(), (Texts{"100001:7/7", "100001:3/1", "100001:3/0", "100001:3/2"}));
    EXPECT_EQ(Run_StepCounter, 3);
    EXPECT_EQ(Run_DeltaTime, 16667);
}

// A room change asked for in the begin step stops that step; the frame is
// not presented (tests/host), the old room ends, the new one starts and its speed is
// the frame's rate.
TEST_F(RunTest, ARoomChangeInTheBeginStepSwitchesRoomsInTheSameFrame)
{
    LoadObject(STEP_EVENTS, {{30, {100001}}, {15, {100002}}});
    Run_Start();
    Frame();
    Taken();
    worldtest::Hook() = [](CInstance* self) {
        if (Current_Event_Type == 3 && Current_Event_Subtype == 1) New_Room = 1;
    };
    EXPECT_EQ(Frame(), 15);
    EXPECT_EQ(Taken(), (Texts{"100001:7/7", "100001:3/1", "100001:7/5", "100002:7/4"}));
    EXPECT_EQ(Current_Room, Room_Running.rooms[1]);
    EXPECT_EQ(New_Room, -1);
    EXPECT_EQ(Run_StepCounter, 1);
}

TEST_F(RunTest, GameEndStopsTheLoopAndLaterFramesOnlyBeginTheirStep)
{
    LoadObject(STEP_EVENTS, {{30, {100001}}});
    Run_Start();
    worldtest::Hook() = [](CInstance* self) {
        if (Current_Event_Type == 3 && Current_Event_Subtype == 0) New_Room = -100;
    };
    EXPECT_EQ(Frame(), 60);
    EXPECT_FALSE(Run_MainLoop);
    Taken();
    worldtest::Hook() = nullptr;
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(Frame(), 60);
        EXPECT_TRUE(Taken().empty());
    }
    EXPECT_EQ(New_Room, -100);
    EXPECT_EQ(Run_StepCounter, 0);
}

TEST_F(RunTest, RestartEndsTheGameAndStartsItAgain)
{
    LoadObject(STEP_EVENTS, {{30, {100001}}});
    Run_Start();
    Frame();
    Taken();
    worldtest::Hook() = [](CInstance* self) {
        if (Current_Event_Type == 3 && Current_Event_Subtype == 2) New_Room = -200;
    };
    Frame();
    worldtest::Hook() = nullptr;
    EXPECT_EQ(Taken(), (Texts{"100001:7/7", "100001:3/1", "100001:3/0", "100001:3/2", "100001:7/5", "100001:7/3",
                              "100001:7/2", "100001:7/4"}));
    EXPECT_EQ(Run_StepCounter, 0);
    EXPECT_EQ(New_Room, -1);
    EXPECT_TRUE(Run_MainLoop);
}

TEST_F(RunTest, TheFrameRateFollowsTheRoomSpeedOrTheGameClock)
{
    LoadObject({});
    Run_Start();
    Current_Room = nullptr;
    EXPECT_EQ(Frame(), 60);  // no room
    CRoom* room = UseRoom(0, 0);
    Current_Room = room;
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(room->speed, 1);
    room->speed = 45;
    EXPECT_EQ(Frame(), 45);
    GameHeader_SetLayerModel(true);
    FrameTimer_SetFps(&GameTimer, 40);
    EXPECT_EQ(Frame(), 40);
    FrameTimer_SetFps(&GameTimer, 0);
    Current_Room = nullptr;
}

// fps is the number of frames counted in the previous whole second.
TEST_F(RunTest, FramesAreCountedPerWholeSecond)
{
    LoadObject({});
    Run_Start();
    g_now = 6000000;
    for (int i = 0; i < 5; i++) {
        g_now += 100000;
        TickRunner();
    }
    EXPECT_EQ(Fps, 0);
    g_now = 7000000;
    TickRunner();
    EXPECT_EQ(Fps, 5);
}

TEST_F(RunTest, WhilePausedByTheDebuggerOnlyAudioProfilerAndDebuggerRun)
{
    LoadObject(STEP_EVENTS, {{30, {100001}}});
    DebugPaused = 1;
    Run_Start();
    EXPECT_FALSE(DebugPaused);  // the start clears it
    Taken();
    DebugPaused = 1;
    Frame();
    EXPECT_TRUE(Taken().empty());
    EXPECT_EQ(Run_StepCounter, 0);
    DebugPaused = 0;
    Frame();
    EXPECT_FALSE(Taken().empty());
    EXPECT_EQ(Run_StepCounter, 1);
}

// The debugger starts the first room when it lets the game run.
TEST_F(RunTest, WaitingForTheDebuggerPausesAtTheStart)
{
    LoadObject(STEP_EVENTS, {{30, {100001}}});
    g_DebugWaitForDebugger = 1;
    Run_Start();
    EXPECT_TRUE(DebugPaused);
    EXPECT_TRUE(loadertest::LoaderTest::Logged("...Waiting for debugger to connect..."));
    EXPECT_TRUE(Taken().empty());
    EXPECT_EQ(Current_Room, nullptr);
    Profiler_Free();
}

// Depth changes are applied in the order they were asked for; equal depths
// keep that order; an object change moves the instance between object lists.
TEST_F(RunTest, ChangeListsReorderTheActiveListAfterEachPhase)
{
    LoadObject({});
    CRoom* room = UseRoom(0, 30);
    Current_Room = room;
    CInstance* a = Place(room, 100001, 0);
    CInstance* b = Place(room, 100002, 5);
    CInstance* c = Place(room, 100003, 10);
    EXPECT_EQ(ActiveIds(room), (Texts{"100001", "100002", "100003"}));
    c->depth = -1;
    a->depth = 7;
    b->depth = 7;
    InstanceChangeList_Add(&DepthChangeList, c);
    InstanceChangeList_Add(&DepthChangeList, b);
    InstanceChangeList_Add(&DepthChangeList, a);
    UpdateActiveLists();
    EXPECT_EQ(ActiveIds(room), (Texts{"100003", "100002", "100001"}));
    EXPECT_EQ(room->activeCount, 3);
    EXPECT_EQ(room->activeTail, a);
    EXPECT_EQ(DepthChangeList.count, 0);

    b->deactivated = 1;
    InstanceChangeList_Add(&ActivationChangeList, b);
    UpdateActiveLists();
    EXPECT_EQ(ActiveIds(room), (Texts{"100003", "100001"}));
    EXPECT_EQ(room->inactiveHead, b);
    EXPECT_EQ(Object_Get(0)->ownInstances.count, 2);  // off its list while inactive
    b->deactivated = 0;
    InstanceChangeList_Add(&ActivationChangeList, b);
    UpdateActiveLists();
    EXPECT_EQ(ActiveIds(room), (Texts{"100003", "100001", "100002"}));
    EXPECT_EQ(room->inactiveHead, nullptr);
    EXPECT_EQ(Object_Get(0)->ownInstances.count, 3);

    // The object's list keeps the instance until the change is applied.
    c->changedFrom = c->object;
    SLinkedList_Remove(c->object, c);
    SLinkedList_Add(c->object, c);
    InstanceChangeList_Add(&ObjectChangeList, c);
    UpdateActiveLists();
    EXPECT_EQ(Object_Get(0)->ownInstances.count, 3);
    EXPECT_EQ(c->changedFrom, nullptr);
    EXPECT_EQ(ObjectChangeList.count, 0);
    Current_Room = nullptr;
}

std::vector<std::string>& PhaseLog()
{
    static std::vector<std::string> log;
    return log;
}

// A phase with the innermost timing bar open around it.
void LogPhase(const std::string& phase)
{
    const DebugTimingRecord& timing = DebugTiming_State();
    std::string bar = timing.depth > 0 ? timing.markers[timing.open[timing.depth - 1]].name : "";
    PhaseLog().push_back(phase + "@" + bar);
}

// Every phase of a step in its order, each seen through its hook or the
// event it performs: instance 100001 (object 0) handles the events, meets
// 100002 (object 1) and lies outside the room; 100002 is destroyed in the end
// step and is gone by the drawing.
TEST_F(RunTest, AStepRunsEveryPhaseInItsOrder)
{
    gamebuild::GameFile file;
    int code = ProbeHookCode(file);
    gamebuild::FileObject prober;
    prober.name = "obj_prober";
    for (auto [type, subtype] : std::vector<std::pair<int, int>>{
             {7, 7}, {3, 1}, {2, 0}, {5, 0}, {3, 0}, {7, 0}, {4, 1}, {3, 2}, {8, 0}})
        prober.events.push_back({type, subtype, code});
    gamebuild::FileObject other;
    other.name = "obj_other";
    file.objects = {prober, other};
    file.timelines = {{true, "tl", {{0, code}}}};
    gamebuild::FileRoom room;
    room.name = "rm";
    file.rooms = {room};
    file.header.roomOrder = {0};
    file.header.lastInstanceId = 100000;
    LoadGame(file);
    Object_BuildEventLists();
    GameHeader_SetLayerModel(false);
    Run_Start();
    Current_Room->width = Current_Room->height = 100;
    int sprite = Sprite_AddNamed("spr_box");
    CSprite* box = Sprite_Get(sprite);
    box->frameCount = 1;
    box->precise = 0;
    box->bboxRight = box->bboxBottom = 9;
    CInstance* a = Current_Room->AddInstance(0, -50, -50);
    CInstance* b = Current_Room->AddInstance(1, -45, -50);
    ASSERT_EQ(b->id, 100002);
    for (CInstance* instance : {a, b}) instance->SetSpriteIndex(sprite);
    a->alarm[0] = 1;
    a->timelineIndex = 0;
    a->timelineRunning = 1;
    a->timelineSpeed = 1;
    Run_AutomaticDrawing = 1;
    Taken();

    PhaseLog().clear();
    DispatchHookTable savedDispatch = DispatchHooks;
    RunPhases.applyQueuedLoad = [] { LogPhase("load"); };
    RunPhases.layersUpdateScrolling = [](CRoom*) { LogPhase("layers"); };
    RunPhases.instanceMovement = [](bool) {
        LogPhase("movement");
        return false;
    };
    RunPhases.particlesUpdate = [] { LogPhase("particles " + std::to_string(Current_Room->activeCount)); };
    RunPhases.scrollBackgrounds = [](CRoom*) { LogPhase("scroll"); };
    DispatchHooks.mouseRoomPosition = [](int32_t* x, int32_t* y) {
        LogPhase("mouse");
        *x = *y = 500;
    };
    DispatchHooks.processPlatformQueues = [] { LogPhase("async"); };
    worldtest::Hook() = [](CInstance* self) {
        LogPhase(std::to_string(Current_Event_Type) + "/" + std::to_string(Current_Event_Subtype));
        if (Current_Event_Type == 3 && Current_Event_Subtype == 2) InstanceIdMap_Find(100002)->marked = 1;
    };
    DebugTiming_State() = DebugTimingRecord{};
    PlatformServices_RegisterPause();
    Frame();
    // The debug overlay's bars wrap the step's parts; the platform services
    // stepped (the pause registered for this frame).
    EXPECT_EQ(PhaseLog(), (Texts{"load@Total", "7/7@Update", "layers@Update", "3/1@Update", "100000/0@Update",
                                 "2/0@Update", "5/0@Update", "mouse@Update", "3/0@Update", "movement@Update",
                                 "7/0@Update", "async@Update", "4/1@Update", "3/2@Update", "particles 2@Update",
                                 "8/0@Draw", "scroll@Scroll"}));
    Texts bars;
    for (int i = 0; i < DebugTiming_State().count; i++) {
        const TimingMarker& marker = DebugTiming_State().markers[i];
        bars.push_back(std::string(marker.name) + (marker.end >= marker.start ? "" : " open"));
    }
    // Graphics are up (the game's start-up brought them up): the frame's
    // start and the room's clears have theirs too.
    EXPECT_EQ(bars, (Texts{"Total", "glFlush", "Garbage Collector", "IO&Tarn", "Update", "Draw", "Clear", "Clear",
                           "Scroll"}));
    EXPECT_TRUE(PlatformServices_IsPaused());
    PlatformServices_Reset();
    EXPECT_EQ(Run_StepCounter, 1);
    DispatchHooks = savedDispatch;
    worldtest::Hook() = nullptr;
}

// Under the layer model the image advances by the sprite's playback speed
// over the game clock's rate (15 / 30 here), not at all without a sprite;
// the legacy model adds image_speed. A wrap either way is the animation end.
TEST_F(RunTest, TheImageAdvancesAndWrapsUnderBothModels)
{
    LoadObject({{7, 7}});
    int sprite = Sprite_AddNamed("spr_four");
    Sprite_Get(sprite)->frameCount = 4;
    Sprite_Get(sprite)->playbackSpeed = 15;
    FrameTimer_SetFps(&GameTimer, 30);
    CInstance* instance = Make(0, 100001);
    struct Case {
        bool layerModel;
        int sprite;
        float speed, from, to;
        bool ends;
    };
    const Case cases[] = {
        {true, sprite, 1, 1, 1.5f, false},
        {true, sprite, 1, 3.5f, 0, true},
        {true, sprite, 2, 3.25f, 0.25f, true},
        {true, sprite, -1, 0.25f, 3.75f, true},
        {true, -1, 1, 0.5f, 0.5f, true},  // no sprite: no frames, an end in every step
        {true, sprite + 1, 1, 0.5f, 0.5f, true},
        {false, sprite, 1, 1, 2, false},
        {false, sprite, 1, 3.5f, 0.5f, true},
        {false, -1, 1, 0.5f, 1.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.layerModel) + " " + std::to_string(c.sprite) + " " + std::to_string(c.from));
        GameHeader_SetLayerModel(c.layerModel);
        instance->spriteIndex = c.sprite;
        instance->imageSpeed = c.speed;
        instance->imageIndex = c.from;
        Instance_AdvanceImage(instance);
        EXPECT_EQ(instance->imageIndex, c.to);
        EXPECT_EQ(Taken(), c.ends ? Texts{"100001:7/7"} : Texts{});
    }
    FrameTimer_SetFps(&GameTimer, 0);
    GameHeader_SetLayerModel(false);
}

// Destroyed instances leave the room before drawing; without a sprite the
// animation end comes in every step.
TEST_F(RunTest, DestroyedInstancesLeaveTheRoomAtTheEndOfTheStep)
{
    LoadObject({{3, 0}, {3, 2}}, {{30, {100001, 100002}}});
    Run_Start();
    CRoom* room = Current_Room;
    worldtest::Hook() = [](CInstance* self) {
        if (self->id == 100001 && Current_Event_Subtype == 0) self->marked = 1;
    };
    Frame();
    EXPECT_EQ(Taken(), (Texts{"100001:3/0", "100002:3/0", "100002:3/2"}));
    EXPECT_EQ(ActiveIds(room), (Texts{"100002"}));
    EXPECT_EQ(InstanceIdMap_Find(100001), nullptr);
    EXPECT_EQ(room->activeCount, 1);
}

// A playback file scripts the keys of each step the frames run.
TEST_F(RunTest, APlaybackFileDrivesTheKeyboardEventsOfEachStep)
{
    LoadObject({{5, 65}, {9, 65}, {10, 65}}, {{30, {100001}}});
    std::string path = ::testing::TempDir() + "run_playback_" + std::to_string(getpid()) + ".bin";
    IO_SetRecordOptions(true, false, path.c_str());
    IO_Init();
    IO_VirtualKey* entry = IO_VirtualKeyAlloc();
    *entry = {1, entry->index, 0, 0, 10, 10, 10, 10, 0, 0, 65, 0};
    for (bool touched : {true, true, false, false}) {
        if (touched) IO_TouchInput[0] = {(int32_t)0x80000000u, 1, 1, 0, 0};
        IO_Update();
    }
    IO_CloseRecordFile();
    IO_VirtualKeysClear();

    IO_SetRecordOptions(false, true, path.c_str());
    IO_Init();
    Run_Start();
    const Texts steps[] = {{"100001:5/65", "100001:9/65"}, {"100001:5/65"}, {"100001:10/65"}, {}};
    for (const Texts& step : steps) {
        Frame();
        EXPECT_EQ(Taken(), step);
    }
    IO_CloseRecordFile();
    remove(path.c_str());
}

}  // namespace

namespace {

// A room starts as a copy of its template with the stored instances made and
// their create events run; a room that does not exist is an error that stops
// the game.
TEST_F(RunTest, RoomsStartFromTheirTemplatesAndAMissingRoomIsAnError)
{
    gamebuild::GameFile file;
    int code = ProbeHookCode(file);
    gamebuild::FileObject object;
    object.name = "obj";
    object.events = {{0, 0, code}};
    file.objects = {object};
    gamebuild::FileRoom room;
    room.name = "rm";
    room.instances = {{0, 0, 0, 100050, -1}, {0, 0, 0, 100051, -1}};
    file.rooms = {room};
    LoadGame(file);
    Object_BuildEventLists();
    StartRoom(0, 0);
    ASSERT_NE(Current_Room, nullptr);
    EXPECT_EQ(Current_Room, Room_Running.rooms[0]);
    EXPECT_NE(Current_Room, Room_Data(0));
    EXPECT_EQ(Taken(), (Texts{"100050:0/0", "100051:0/0"}));
    EXPECT_EQ(Current_Room->newInstanceCount, 0);
    EXPECT_EQ(Room_Data(0)->activeHead, nullptr);

    StartRoom(5, 0);
    EXPECT_EQ(Current_Room, nullptr);
    EXPECT_EQ(New_Room, -400);
    EXPECT_TRUE(Logged("ERROR!!! :: Unexisting room number: 5"));
}

}  // namespace
