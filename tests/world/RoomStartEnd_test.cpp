#include "world/RoomStartEnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Error.h"
#include "data/GameHeader.h"
#include "world/Collision.h"
#include "world/InputState.h"
#include "world/RTree.h"
#include "world/Run.h"
#include "world/Run_Globals.h"
#include "world/WorldTestSupport.h"

using worldtest::Calls;

namespace {

using Texts = std::vector<std::string>;

// Writer-made games of two objects: object 0 ("keeper") persistent, object 1
// ("plain") not; both probe their create, game start and end, and room start
// and end events. Creation code (of rooms and instances) calls test_hook,
// which logs "code:<self id>".
class RoomStartEndTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        savedHooks_ = RunHooks;
        RunHooks = RunHookTable{};
        IO_Init();
        worldtest::Hook() = [](CInstance* self) {
            Calls().push_back({-1, -1, 0, 0, self != nullptr ? self->id : -1});
        };
    }

    void TearDown() override
    {
        EndGame();
        RunHooks = savedHooks_;
        RunPhases = RUN_PHASES;
        g_Headless = false;
        WorldTest::TearDown();
    }

    struct RoomSpec {
        std::vector<gamebuild::FileRoomInstance> instances;
        bool persistent = false;
        bool code = false;
    };

    // The code units: the probe, then the hook's code.
    static constexpr int HOOK_CODE = 1;

    void LoadRooms(const std::vector<RoomSpec>& rooms)
    {
        gamebuild::GameFile file;
        int probe = ProbeCode(file);
        int hookCode = file.AddAsm("hook_code", "call.i test_hook, 0\npopz.v\nexit.i");
        EXPECT_EQ(hookCode, 1);
        const char* names[] = {"keeper", "plain"};
        for (int i = 0; i < 2; i++) {
            gamebuild::FileObject object;
            object.name = names[i];
            object.persistent = i == 0;
            for (int subtype : {2, 3, 4, 5}) object.events.push_back({7, subtype, probe});
            object.events.push_back({0, 0, probe});
            file.objects.push_back(object);
        }
        for (size_t r = 0; r < rooms.size(); r++) {
            gamebuild::FileRoom room;
            room.name = "rm" + std::to_string(r);
            room.persistent = rooms[r].persistent;
            room.instances = rooms[r].instances;
            if (rooms[r].code) room.code = HOOK_CODE;
            file.rooms.push_back(room);
            file.header.roomOrder.push_back((uint32_t)r);
        }
        file.header.lastInstanceId = 100100;
        LoadGame(file);
        GameHeader_SetLayerModel(false);
    }

    static gamebuild::FileRoomInstance Keeper(int id, int x = 0) { return {x, 0, 0, id, -1}; }
    static gamebuild::FileRoomInstance Plain(int id, bool code = false) { return {0, 0, 1, id, code ? HOOK_CODE : -1}; }

    // "id:type/subtype" per probed event, "code:id" per creation code run.
    static Texts Taken()
    {
        Texts texts;
        for (const worldtest::ProbeCall& call : Calls()) {
            if (call.type == -1) {
                texts.push_back("code:" + std::to_string(call.self));
            } else {
                texts.push_back(std::to_string(call.self) + ":" + std::to_string(call.type) + "/" +
                                std::to_string(call.subtype));
            }
        }
        Calls().clear();
        return texts;
    }

    static Texts ActiveIds()
    {
        Texts ids;
        if (Current_Room == nullptr) return ids;
        for (CInstance* instance = Current_Room->activeHead; instance != nullptr; instance = instance->next)
            ids.push_back(std::to_string(instance->id));
        return ids;
    }

    static void Goto(int room)
    {
        EndRoom(false);
        StartRoom(room, false);
    }

    RunHookTable savedHooks_ = {};
};

// The creation code of instances follows their create events, the game start
// event comes before the room's creation code and the room start after it.
TEST_F(RoomStartEndTest, AGameStartsWithCreateGameStartRoomCodeAndRoomStartInThatOrder)
{
    LoadRooms({{{Plain(100001, true), Plain(100002)}, false, true}});
    Run_Score = 7;
    Run_Lives = 3;
    StartGame();
    EXPECT_EQ(Taken(), (Texts{"100001:0/0", "code:100001", "100002:0/0", "100001:7/2", "100002:7/2", "code:0",
                              "100001:7/4", "100002:7/4"}));
    EXPECT_EQ(Current_Room_Index, 0);
    EXPECT_EQ(Current_Room, Room_Running.rooms[0]);
    EXPECT_TRUE(InstanceIdMap_Find(100001)->created);
    EXPECT_EQ(Run_Score, 0);
    EXPECT_EQ(Run_Lives, -1);
    EXPECT_EQ(Current_Room->newInstanceCount, 0);
    EXPECT_EQ(InstanceIdMap_Find(0), nullptr);  // the creation code's temporary instance is gone
    EXPECT_EQ(LinesWith("Total memory used = "), 1);

    EndGame();
    EXPECT_EQ(Taken(), (Texts{"100001:7/5", "100002:7/5", "100001:7/3", "100002:7/3"}));
    EXPECT_EQ(Current_Room, nullptr);
    EXPECT_EQ(Room_Running.count, 0);
    EXPECT_EQ(InstanceIdMap_Find(100001), nullptr);
}

// Persistent instances travel as copies; a persistent room is kept with its
// other instances parked and, when entered again, performs no create events
// and runs no creation code but still the room start.
TEST_F(RoomStartEndTest, PersistentInstancesAndRoomsSurviveRoomChanges)
{
    LoadRooms({{{Keeper(100001), Plain(100002)}, true, true}, {{Plain(100003), Keeper(100001, 99)}, false, false}});
    StartGame();
    Taken();
    CInstance* keeper = InstanceIdMap_Find(100001);
    keeper->x = 42;
    keeper->SetAlarm(3, 9);

    Goto(1);
    // The room's own instance of id 100001 takes the carried state and gets
    // no create event.
    EXPECT_EQ(Taken(), (Texts{"100001:7/5", "100002:7/5", "100003:0/0", "100003:7/4", "100001:7/4"}));
    keeper = InstanceIdMap_Find(100001);
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(keeper->x, 42);
    EXPECT_EQ(keeper->GetAlarm(3), 9);
    EXPECT_FALSE(keeper->carriedOver);  // cleared when its create event was passed over
    EXPECT_EQ(ActiveIds(), (Texts{"100003", "100001"}));
    // The kept room holds its plain instance outside the game's lookups.
    ASSERT_NE(Room_Running.rooms[0], nullptr);
    EXPECT_EQ(InstanceIdMap_Find(100002), nullptr);
    EXPECT_EQ(Object_Get(1)->ownInstances.count, 1);
    EXPECT_EQ(Room_Running.rooms[0]->activeCount, 1);

    keeper->x = 7;
    Goto(0);
    EXPECT_EQ(Taken(), (Texts{"100003:7/5", "100001:7/5", "100002:7/4", "100001:7/4"}));
    EXPECT_EQ(Room_Running.rooms[1], nullptr);  // not persistent: destroyed
    EXPECT_EQ(InstanceIdMap_Find(100003), nullptr);
    ASSERT_NE(InstanceIdMap_Find(100002), nullptr);
    EXPECT_EQ(InstanceIdMap_Find(100001)->x, 7);
    EXPECT_EQ(Object_Get(1)->ownInstances.count, 1);
    EXPECT_EQ(Object_Get(0)->ownInstances.count, 1);
    EXPECT_EQ(Room_CarriedCount(), 0);

    // A non-persistent room entered again is rebuilt from its template.
    Goto(1);
    EXPECT_EQ(Taken(), (Texts{"100002:7/5", "100001:7/5", "100003:0/0", "100003:7/4", "100001:7/4"}));
}

// Under the spatial index only the running room's instances are indexed: a
// kept persistent room's stay out until it runs again.
TEST_F(RoomStartEndTest, TheSpatialIndexHoldsOnlyTheRunningRoomsInstances)
{
    LoadRooms({{{Plain(100002)}, true, false}, {{Plain(100003)}, false, false}});
    Object_SpatialIndexOption = true;
    auto indexed = [] {
        std::vector<int> ids;
        int found = 0;
        auto collect = [](CInstance* instance, void* context) {
            static_cast<std::vector<int>*>(context)->push_back(instance->id);
            return 1;
        };
        SpatialTreeQuery(SpatialTree, SpatialTree->root, RTreeRect{-1000, -1000, 1000, 1000}, &found, collect, &ids);
        return ids;
    };
    StartGame();
    EXPECT_EQ(indexed(), std::vector<int>{100002});
    Goto(1);
    EXPECT_EQ(indexed(), std::vector<int>{100003});
    Goto(0);
    EXPECT_EQ(indexed(), std::vector<int>{100002});
    Object_SpatialIndexOption = false;
}

// Create events pass over the instances destroyed before them; a room change
// asked for by the first room's create events happens before the first frame
// (meanwhile the pending change holds back the other create events).
TEST_F(RoomStartEndTest, CreateEventsSkipDestroyedInstancesAndMayChangeTheFirstRoom)
{
    // 100001's create destroys 100002 and asks for room 1.
    struct Mark {
        static void F(RValue*, CInstance* self, CInstance*, int, RValue*)
        {
            if (self->id != 100001) return;
            InstanceIdMap_Find(100002)->marked = 1;
            New_Room = 1;
        }
    };
    int id;
    if (!Code_Function_Find("test_mark", &id)) Code_Function_Add("test_mark", Mark::F, 0, 0);
    gamebuild::GameFile file;
    int probe = ProbeCode(file);
    int mark = file.AddAsm("mark", "call.i test_mark, 0\npopz.v\ncall.i test_probe, 0\npopz.v\nexit.i");
    gamebuild::FileObject object;
    object.name = "plain";
    object.events = {{0, 0, mark}, {7, 4, probe}, {7, 5, probe}};
    file.objects = {object};
    file.rooms.resize(2);
    file.rooms[0].name = "rm0";
    file.rooms[0].instances = {{0, 0, 0, 100001}, {0, 0, 0, 100002}, {0, 0, 0, 100003}};
    file.rooms[1].name = "rm1";
    file.rooms[1].instances = {{0, 0, 0, 100004}};
    file.header.roomOrder = {0, 1};
    file.header.lastInstanceId = 100100;
    LoadGame(file);
    StartGame();
    EXPECT_EQ(Taken(), (Texts{"100001:0/0", "100001:7/5", "100003:7/5", "100004:0/0", "100004:7/4"}));
    EXPECT_EQ(Current_Room_Index, 1);
    EXPECT_EQ(New_Room, -1);
}

// With "-headless" the process ends after a room's creation code, and only
// then.
TEST_F(RoomStartEndTest, HeadlessEndsAfterTheRoomCreationCode)
{
    LoadRooms({{{Plain(100001)}, false, false}, {{}, false, true}});
    g_Headless = true;
    StartGame();
    EXPECT_TRUE(loadertest::Exits().empty());
    Goto(1);
    EXPECT_EQ(loadertest::Exits(), (std::vector<int>{0}));
}

// A restart runs every final function and then every init function again; a
// failed init leaves the game without a room.
TEST_F(RoomStartEndTest, ExtensionFunctionsRunAtGameStartAndEnd)
{
    static Texts passes;
    static bool initWorks;
    passes.clear();
    initWorks = true;
    RunPhases.initializeExtensions = [] {
        passes.push_back("init");
        return initWorks;
    };
    RunPhases.finalizeExtensions = [] {
        passes.push_back("final");
        return true;
    };
    LoadRooms({{{Plain(100001)}}});
    StartGame();
    EndGame();
    StartGame();
    EXPECT_EQ(passes, (Texts{"init", "final", "init"}));
    EndGame();
    Taken();

    initWorks = false;
    StartGame();
    EXPECT_EQ(Current_Room, nullptr);
    EXPECT_TRUE(Taken().empty());
}

// Rooms that are not there are the fatal error, never a null room: a bad
// room order, a room index past the table, an empty slot.
TEST_F(RoomStartEndTest, StartingAMissingRoomIsTheUnexistingRoomError)
{
    LoadRooms({{{Plain(100001)}}});
    for (int room : {5, -1}) {
        Error_ResetState();
        New_Room = -1;
        StartRoom(room, false);
        EXPECT_EQ(Current_Room, nullptr);
        EXPECT_EQ(New_Room, -400);
        EXPECT_TRUE(Logged("ERROR!!! :: Unexisting room number: " + std::to_string(room)));
    }
}

}  // namespace
