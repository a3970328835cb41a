#include "world/Game_Save.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/GameHeader.h"
#include "io/Buffer_Manager.h"
#include "vm/CCode.h"
#include "vm/Code_Variable.h"
#include "vm/VariableAccess.h"
#include "world/InputState.h"
#include "world/RoomStartEnd.h"
#include "world/Run.h"
#include "world/Run_Globals.h"
#include "world/WorldTestSupport.h"

namespace {

// A game of one object in two rooms: room 0 (persistent) holds 100001 and
// 100002, room 1 holds 100003; the game runs in room 0 with room 1 left
// behind in its slot after a visit.
class GameSaveTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        IO_Init();
        gamebuild::GameFile file;
        int code = ProbeCode(file);
        gamebuild::FileObject object;
        object.name = "obj";
        object.events = {{0, 0, code}};
        file.objects = {object};
        file.rooms.resize(2);
        file.rooms[0].name = "rm0";
        file.rooms[0].persistent = true;
        file.rooms[0].instances = {{10, 20, 0, 100001}, {30, 40, 0, 100002}};
        file.rooms[1].name = "rm1";
        file.rooms[1].persistent = true;
        file.rooms[1].instances = {{5, 5, 0, 100003}};
        file.header.roomOrder = {0, 1};
        file.header.lastInstanceId = 100010;
        LoadGame(file);
        StartGame();
        EndRoom(false);
        StartRoom(1, false);
        EndRoom(false);
        StartRoom(0, false);
        worldtest::Calls().clear();
    }

    void TearDown() override
    {
        Game_ApplyQueuedLoad();  // nothing stays queued
        EndGame();
        WorldTest::TearDown();
    }

    int NewBuffer(int size = 256) { return Buffer_Create(size, eBuffer_Grow, 1); }

    // What a load must bring back, or leave alone.
    struct State {
        CRoom* room;
        int roomIndex, newRoom, score, lives, instances;
        float x;
        int alarm;
        std::string caption;
        bool operator==(const State&) const = default;
    };

    static State Now()
    {
        CInstance* first = InstanceIdMap_Find(100001);
        int count = 0;
        for (CInstance* i = Current_Room ? Current_Room->activeHead : nullptr; i; i = i->next) count++;
        return {Current_Room, Current_Room_Index, New_Room, Run_Score, Run_Lives, count,
                first ? first->x : -1, first ? first->GetAlarm(2) : -9,
                Run_CaptionScore && Run_CaptionScore->text ? Run_CaptionScore->text : ""};
    }

    // Changes every part of the state a save holds.
    static void Disturb()
    {
        Run_Score = 999;
        Run_Lives = 1;
        if (CInstance* first = InstanceIdMap_Find(100001)) first->x = -5;
        if (CInstance* second = InstanceIdMap_Find(100002)) second->marked = 1;
        if (Current_Room != nullptr) Current_Room->RemoveDeletedInstances();
        New_Room = -1;
    }
};

// A game saved, changed and loaded is back where it was, in the step that
// applies the load; the game's buffer is not deleted.
TEST_F(GameSaveTest, ASavedGameRoundTripsThroughABuffer)
{
    Run_Score = 42;
    Run_Lives = 3;
    RValue caption = {{0}, 0, KIND_UNDEFINED};
    RValue_SetString(&caption, "Points: ");
    Run_SetCaption(&Run_CaptionScore, caption.pRefString);
    RValue_Release(&caption);
    CInstance* first = InstanceIdMap_Find(100001);
    first->x = 77.5f;
    first->SetAlarm(2, 12);
    New_Room = 1;  // a room change pending when saved comes back
    int index = NewBuffer();
    ASSERT_EQ(Game_SaveBuffer(index), 1);
    State saved = Now();

    Disturb();
    Run_SetCaption(&Run_CaptionScore, nullptr);
    ASSERT_NE(Now(), saved);
    EXPECT_EQ(Game_LoadFromBuffer(index), 1);
    EXPECT_EQ(Run_Score, 999);  // applied only by the next step
    Game_ApplyQueuedLoad();
    State loaded = Now();
    EXPECT_NE(loaded.room, saved.room);  // a new room record
    loaded.room = saved.room;
    EXPECT_EQ(loaded, saved);
    EXPECT_NE(Buffer_Get(index), nullptr);
    // The other room comes back in its slot, its instances out of the lookups.
    ASSERT_NE(Room_Running.rooms[1], nullptr);
    EXPECT_EQ(Room_Running.rooms[1]->activeCount, 1);
    EXPECT_EQ(InstanceIdMap_Find(100003), nullptr);
    EXPECT_EQ(Object_Get(0)->ownInstances.count, 2);
    EXPECT_EQ(Game_SaveBuffer(-1), 0);
}

// The start-up gives the game its 10,000 declared-global flags: a save
// carries them all (the load takes the count written) with their values.
TEST_F(GameSaveTest, ASaveCarriesTheDeclaredGlobalFlagsOfTheStartUp)
{
    ASSERT_EQ(GlobalDeclaredFlags.count, 10000);
    GlobalDeclaredFlags.flags[3] = 1;
    int index = NewBuffer();
    ASSERT_EQ(Game_SaveBuffer(index), 1);
    GlobalDeclaredFlags_Free();
    ASSERT_EQ(Game_LoadFromBuffer(index), 1);
    Game_ApplyQueuedLoad();
    EXPECT_EQ(GlobalDeclaredFlags.count, 10000);
    EXPECT_TRUE(GlobalDeclaredFlags_IsSet(100003));
    EXPECT_FALSE(GlobalDeclaredFlags_IsSet(100004));
}

// A deactivated instance is off its object's list after the activation
// pass, and a saved one stays off it through the load; activating it puts it
// back on the list.
TEST_F(GameSaveTest, ADeactivatedInstanceStaysOffItsObjectListThroughALoad)
{
    CInstance* second = InstanceIdMap_Find(100002);
    second->deactivated = 1;
    Current_Room->UpdateActivation();
    ASSERT_EQ(Current_Room->inactiveHead, second);
    EXPECT_EQ(Object_Get(0)->ownInstances.count, 1);
    int index = NewBuffer();
    ASSERT_EQ(Game_SaveBuffer(index), 1);
    ASSERT_EQ(Game_LoadFromBuffer(index), 1);
    Game_ApplyQueuedLoad();
    ASSERT_NE(Current_Room->inactiveHead, nullptr);
    EXPECT_EQ(Object_Get(0)->ownInstances.count, 1);
    EXPECT_NE(InstanceIdMap_Find(100002), nullptr);
    Current_Room->inactiveHead->deactivated = 0;
    Current_Room->UpdateActivation();
    EXPECT_EQ(Current_Room->activeCount, 2);
    EXPECT_EQ(Object_Get(0)->ownInstances.count, 2);
}

// Truncated saves, saves of another version and saves whose counts claim
// more than the data holds change nothing.
TEST_F(GameSaveTest, ADamagedSaveChangesNothing)
{
    int index = NewBuffer();
    ASSERT_EQ(Game_SaveBuffer(index), 1);
    IBuffer* good = Buffer_Get(index);
    std::vector<uint8_t> bytes(good->data, good->data + good->usedSize);
    Disturb();
    State before = Now();

    auto tryLoad = [&](const std::vector<uint8_t>& data, const std::string& label) {
        int damaged = NewBuffer((int)data.size() + 1);
        IBuffer* buffer = Buffer_Get(damaged);
        if (!data.empty()) memcpy(buffer->data, data.data(), data.size());
        buffer->usedSize = (int)data.size();
        buffer->size = (int)data.size();
        EXPECT_FALSE(Game_LoadBuffer(buffer)) << label;
        EXPECT_EQ(Now(), before) << label;
        Buffer_Delete(damaged);
    };
    for (size_t length = 0; length < bytes.size(); length += 5) {
        tryLoad(std::vector<uint8_t>(bytes.begin(), bytes.begin() + (long)length), "cut at " + std::to_string(length));
    }
    // Fields by their offset in the stream (alignment 1): the version word,
    // then the room count after the header and the globals.
    std::vector<uint8_t> altered = bytes;
    altered[0] ^= 1;
    tryLoad(altered, "version");
    for (size_t at = 4; at + 4 <= bytes.size(); at += 4) {
        altered = bytes;
        altered[at + 3] = 0x7F;  // a huge or negative count wherever a count stands
        int damaged = NewBuffer((int)altered.size() + 1);
        IBuffer* buffer = Buffer_Get(damaged);
        memcpy(buffer->data, altered.data(), altered.size());
        buffer->usedSize = buffer->size = (int)altered.size();
        if (!Game_LoadBuffer(buffer)) EXPECT_EQ(Now(), before) << "word at " << at;
        Buffer_Delete(damaged);
        Disturb();
        before = Now();
    }
}

// Both lists of the current room go back onto layers; the other room's
// instances wait for their room.
TEST_F(GameSaveTest, TheCurrentRoomsActiveAndInactiveInstancesGoOnLayers)
{
    CInstance* second = InstanceIdMap_Find(100002);
    Current_Room->UnlinkActive(second);
    second->deactivated = 1;
    Current_Room->AppendInactive(second);
    int index = NewBuffer();
    ASSERT_EQ(Game_SaveBuffer(index), 1);
    ASSERT_EQ(Game_LoadFromBuffer(index), 1);
    GameHeader.layerModel = true;
    Game_ApplyQueuedLoad();
    GameHeader.layerModel = false;
    for (int id : {100001, 100002}) {
        CInstance* instance = InstanceIdMap_Find(id);
        ASSERT_NE(instance, nullptr);
        EXPECT_TRUE(instance->onLayer) << id;
    }
    EXPECT_TRUE(InstanceIdMap_Find(100002)->deactivated);
}

TEST_F(GameSaveTest, LoadsAreQueuedOneFileAtATime)
{
    Run_Score = 5;
    Game_Save("slot1.sav");
    Run_Score = 6;
    Game_Save("slot2.sav");
    Run_Score = 0;
    Game_Load("slot1.sav");
    Game_Load("slot2.sav");
    EXPECT_TRUE(Logged("WARNING: Load game being ignored due to load game already queued"));
    Game_ApplyQueuedLoad();
    EXPECT_EQ(Run_Score, 5);

    Game_Load("missing.sav");
    EXPECT_EQ(LinesWith("WARNING: Game load failed, "), 1);
    Game_Load(nullptr);
    EXPECT_TRUE(Logged("WARNING: Game load failed, null filename passed"));
    int index = NewBuffer();
    Buffer_Delete(index);
    EXPECT_EQ(Game_LoadFromBuffer(index), 0);
    EXPECT_TRUE(Logged("WARNING: No buffer available for " + std::to_string(index)));

    // A queued buffer (the game's, or one read from a file) that the game
    // deletes, making its own save in the slot: nothing is loaded from the
    // game's buffer, and it stays.
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from a file" : "from a buffer");
        int queued = NewBuffer();
        if (fromFile) {
            Buffer_Delete(queued);
            Game_Load("slot1.sav");
            ASSERT_NE(Buffer_Get(queued), nullptr);
        } else {
            EXPECT_EQ(Game_LoadFromBuffer(queued), 1);
        }
        Buffer_Delete(queued);
        Run_Score = 8;
        int own = NewBuffer();
        ASSERT_EQ(own, queued);
        Game_SaveBuffer(own);
        Run_Score = 0;
        Game_ApplyQueuedLoad();
        EXPECT_EQ(Run_Score, 0);
        EXPECT_NE(Buffer_Get(own), nullptr);
        Buffer_Delete(own);
    }

    // Names stay inside the save area.
    Game_Save("../escaped.sav");
    EXPECT_FALSE(std::filesystem::exists(roots_.base + "/escaped.sav"));
}

// A game of one object and one room with instance 100001, whose code sets
// its own variables, and code that reads them back into globals.
class GameSaveVariablesTest : public worldtest::WorldTest {
protected:
    void TearDown() override
    {
        Game_ApplyQueuedLoad();
        EndGame();
        for (CCode* code : codes_) delete code;
        codes_.clear();
        WorldTest::TearDown();
    }

    void LoadAndStart(int bytecodeVersion)
    {
        IO_Init();
        gamebuild::GameFile file;
        file.bytecodeVersion = bytecodeVersion;
        set_ = file.AddAsm("set", "push.d 42\nconv.d.v\npop.v.v self.$hp\n"
                                      "push.s \"abc\"\nconv.s.v\npop.v.v self.$label\nexit.i");
        read_ = file.AddAsm("read", "push.v self.$label\npop.v.v global.$seenLabel\n"
                                        "push.v self.$hp\npop.v.v global.$seenHp\nexit.i");
        gamebuild::FileObject object;
        object.name = "obj";
        file.objects = {object};
        file.rooms.resize(1);
        file.rooms[0].name = "rm0";
        file.rooms[0].instances = {{10, 20, 0, 100001}};
        file.header.roomOrder = {0};
        file.header.lastInstanceId = 100010;
        LoadGame(file);
        StartGame();
    }

    void Run(int code, CInstance* self)
    {
        codes_.push_back(CCode::Construct(code, 0));
        RValue result = {{0}, 0, KIND_UNDEFINED};
        Code_Execute(self, self, codes_.back(), &result, 0);
        RValue_Release(&result);
    }

    static std::string Global(const char* name)
    {
        int slot = Code_Variable_FindGlobalSlot(name);
        int id = slot >= 0 ? slot + 100000 : Variable_Find(name);
        RValue value = {{0}, 0, KIND_UNDEFINED};
        if (id < 0 || !GlobalObject_GetVariableById(id, (int)0x80000000, &value)) return "none";
        std::string text = value.kind == KIND_REAL     ? std::to_string(value.val)
                           : value.kind == KIND_STRING ? std::string(value.pRefString->text)
                                                       : "kind " + std::to_string(value.kind);
        RValue_Release(&value);
        return text;
    }

    int set_ = -1, read_ = -1;
    std::vector<CCode*> codes_;
};

// Code reads a restored instance's own variables as they were saved, in
// both variable layouts.
TEST_F(GameSaveVariablesTest, ARestoredInstanceKeepsItsOwnVariables)
{
    for (int version : {13, 16}) {
        LoadAndStart(version);
        Run(set_, InstanceIdMap_Find(100001));
        int index = Buffer_Create(256, eBuffer_Grow, 1);
        ASSERT_EQ(Game_SaveBuffer(index), 1);
        ASSERT_EQ(Game_LoadFromBuffer(index), 1);
        Game_ApplyQueuedLoad();
        CInstance* restored = InstanceIdMap_Find(100001);
        ASSERT_NE(restored, nullptr);
        Run(read_, restored);
        EXPECT_EQ(LinesWith("not set before reading it"), 0) << version;
        EXPECT_EQ(Global("seenHp"), "42.000000") << version;
        EXPECT_EQ(Global("seenLabel"), "abc") << version;
        TearDown();
        SetUp();
    }
}

}  // namespace
