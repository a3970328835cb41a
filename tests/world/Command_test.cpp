/*
 * Runs the instance and room commands against a small game built in memory and checks what they
 * leave behind: the instances, the events performed, the last error and the pending room. Event
 * code in the built game records each run as a probe call and then lets a test's hook act from
 * inside the event. Instance ids count up from the header's last id, so a test's first instance is
 * 100101 and expected events can be written out in full. Destroyed instances are only marked at
 * first; they leave the id map when the room removes its deleted instances.
 */
#include "world/Command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Error.h"
#include "data/Sprite.h"
#include "room/Room_Layers.h"
#include "world/RoomStartEnd.h"
#include "world/Run.h"
#include "world/Run_Globals.h"
#include "world/WorldTestSupport.h"

using worldtest::Calls;

namespace {

using Texts = std::vector<std::string>;

// Objects 0 and 1 probe their create and destroy events; three empty rooms
// in the order 0, 1, 2, room 0 running.
class CommandTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        gamebuild::GameFile file;
        // The code is added to the file first, since the objects' events refer to it by the index
        // returned. Events {0, 0} and {1, 0} are create and destroy, which show up as types 0 and
        // 1 in the recorded texts.
        int code = ProbeHookCode(file);
        for (const char* name : {"obj0", "obj1"}) {
            gamebuild::FileObject object;
            object.name = name;
            object.events = {{0, 0, code}, {1, 0, code}};
            file.objects.push_back(object);
        }
        for (const char* name : {"rm0", "rm1", "rm2"}) {
            gamebuild::FileRoom room;
            room.name = name;
            file.rooms.push_back(room);
        }
        file.header.roomOrder = {0, 1, 2};
        file.header.lastInstanceId = 100100;
        LoadGame(file);
        Object_BuildEventLists();
        StartRoom(0, false);
        // Starting the room is part of the setup, so whatever it recorded or reported is dropped
        // and each test sees just its own calls and errors.
        Calls().clear();
        Error_ResetState();
    }

    void TearDown() override
    {
        // The game has to end before the base fixture takes down what it runs on.
        EndGame();
        WorldTest::TearDown();
    }

    // "object:type@id" per probed event.
    static Texts Taken()
    {
        Texts texts;
        for (const worldtest::ProbeCall& call : Calls())
            texts.push_back(std::to_string(call.object) + ":" + std::to_string(call.type) + "@" +
                            std::to_string(call.self));
        // Reading also empties the record, so each check covers the events since the one before.
        // Tests also call this just to discard the create events of their setup.
        Calls().clear();
        return texts;
    }

    static std::string LastError()
    {
        // No error gives a null text, which becomes an empty string so that it can be compared
        // like the others.
        const char* text = Error_GetLastMessage();
        return text != nullptr ? text : "";
    }
};

TEST_F(CommandTest, CreatedInstancesJoinTheRoomWithTheirCreateEvent)
{
    CInstance* first = Command_InstanceCreate(1, 10, 20);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 100101);
    EXPECT_EQ(first->x, 10);
    EXPECT_TRUE(first->created);
    CInstance* deep = Command_InstanceCreateDepth(0, -50, 0, 0);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->depth, -50);
    // The second instance, at depth -50, stands at the head of the active list and not behind the
    // first.
    EXPECT_EQ(Current_Room->activeHead, deep);
    EXPECT_EQ(InstanceIdMap_Find(100102), deep);
    EXPECT_EQ(Taken(), (Texts{"1:0@100101", "0:0@100102"}));

    EXPECT_EQ(Command_InstanceCreate(7, 0, 0), nullptr);
    EXPECT_EQ(LastError(), "Creating instance for non-existing object: 7");
    EXPECT_EQ(Command_InstanceCreateDepth(-1, 0, 0, 0), nullptr);
    EXPECT_EQ(LastError(), "Creating instance for non-existing object: -1");
    // Both failed calls must leave no trace: the room still holds the two good instances, and no
    // create event ran.
    EXPECT_EQ(Current_Room->activeCount, 2);
    EXPECT_TRUE(Taken().empty());
}

// A layer named by id or by name (any case) takes the new instance at its
// depth; a missing layer is only logged, after the object check.
TEST_F(CommandTest, CreatedOnALayerByIdOrNameTakesTheLayersDepth)
{
    CLayer* layer = Layers_CreateLayer(Current_Room, 25, "Walkers");
    ASSERT_NE(layer, nullptr);
    CInstance* byId = Command_InstanceCreateLayer(0, layer->id, 4, 5);
    ASSERT_NE(byId, nullptr);
    CInstance* byName = Command_InstanceCreateLayerByName(1, "wALKERS", 6, 7);
    ASSERT_NE(byName, nullptr);
    for (CInstance* made : {byId, byName}) {
        EXPECT_EQ(made->depth, 25);
        EXPECT_TRUE(made->created);
        EXPECT_EQ(made->layerId, layer->id);
        EXPECT_EQ(Layers_FindInstanceLayerId(Current_Room, made->id), layer->id);
    }
    EXPECT_EQ(byName->y, 7);
    EXPECT_EQ(Taken(), (Texts{"0:0@100101", "1:0@100102"}));

    // The log is emptied so that the count below covers just the two failing calls, one by id and
    // one by name.
    loadertest::Lines().clear();
    EXPECT_EQ(Command_InstanceCreateLayer(0, layer->id + 1, 0, 0), nullptr);
    EXPECT_EQ(Command_InstanceCreateLayerByName(0, "nowhere", 0, 0), nullptr);
    EXPECT_EQ(LinesWith("Specified layer does not exist"), 2);
    Error_ResetState();
    // Object and layer are both missing. The object error is reported and the count of layer lines
    // stays at 2, which shows that the object is checked first.
    EXPECT_EQ(Command_InstanceCreateLayer(7, 12345, 0, 0), nullptr);
    EXPECT_EQ(LastError(), "Creating instance for non-existing object: 7");
    EXPECT_EQ(LinesWith("Specified layer does not exist"), 2);
    EXPECT_EQ(Current_Room->activeCount, 2);
    EXPECT_TRUE(Taken().empty());
}

// Destroying from the instance's own destroy event does nothing more.
TEST_F(CommandTest, DestroyPerformsTheDestroyEventOnce)
{
    CInstance* instance = Command_InstanceCreate(0, 0, 0);
    Taken();
    // The hook is set after the create event has run, so it first acts inside the destroy event.
    // There it destroys the same instance again, which would recurse without end if the command
    // didn't notice that a destroy is under way.
    worldtest::Hook() = [](CInstance* self) { Command_InstanceDestroy(self); };
    Command_InstanceDestroy(instance);
    EXPECT_EQ(Taken(), (Texts{"0:1@100101"}));
    EXPECT_TRUE(instance->marked);
    // The destroyed instance is still allocated up to this call, which is why marked can be read
    // above but the pointer must not be used below.
    Current_Room->RemoveDeletedInstances();
    EXPECT_EQ(InstanceIdMap_Find(100101), nullptr);
}

// A create event calls a script that destroys the event's instance: the
// event goes on with that instance as self after the script returns (its
// call level kept it), and the instance goes at the step's end.
TEST_F(CommandTest, AnEventGoesOnAfterTheScriptItCallsDestroysItsInstance)
{
    // This test needs other code in the create event, so the game from SetUp is ended and a new
    // one is loaded in its place; TearDown then ends that one.
    EndGame();
    gamebuild::GameFile file;
    // The script runs the hook, drops its result and returns 1.
    int destroy = file.AddScript("scr_destroy", file.AddAsm("scr_destroy", "call.i test_hook, 0\npopz.v\n"
                                                                         "push.d 1\nconv.d.v\nret.v"));
    // A script is called by 100000 plus its index. The probe comes after the call, so it records
    // something only if the event survives the script.
    int create = file.AddAsm("create", "call.i " + std::to_string(100000 + destroy) + " 0\npopz.v\n" +
                                           worldtest::PROBE);
    gamebuild::FileObject object;
    object.name = "obj0";
    object.events = {{0, 0, create}};
    file.objects.push_back(object);
    gamebuild::FileRoom room;
    room.name = "rm0";
    file.rooms.push_back(room);
    file.header.roomOrder = {0};
    file.header.lastInstanceId = 100100;
    LoadGame(file);
    Object_BuildEventLists();
    StartRoom(0, false);
    Calls().clear();
    worldtest::Hook() = [](CInstance* self) { Command_InstanceDestroy(self); };
    CInstance* instance = Command_InstanceCreate(0, 0, 0);
    ASSERT_NE(instance, nullptr);
    // The object has no destroy event, so the single call can only be the create event's probe,
    // made after the instance was marked.
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].self, instance->id);
    EXPECT_TRUE(instance->marked);
    Current_Room->RemoveDeletedInstances();
    EXPECT_EQ(InstanceIdMap_Find(100101), nullptr);
}

TEST_F(CommandTest, ChangingAnInstancePerformsTheEventsAsAsked)
{
    const struct {
        int into;
        bool performEvents, destroying;
        Texts events;
        int objectAfter;
    } cases[] = {
        {1, true, false, {"0:1@100101", "1:0@100101"}, 1},
        {1, false, false, {}, 1},
        {1, true, true, {"1:0@100101"}, 1},  // being destroyed: no second destroy event
        {0, true, false, {}, 0},             // its own object: nothing
        {5, true, false, {}, 0},             // no such object: an error
    };
    for (const auto& c : cases) {
        CInstance* instance = Command_InstanceCreate(0, 0, 0);
        // Setting the flag by hand imitates a change asked for from within the instance's destroy
        // event.
        instance->destroying = c.destroying;
        Taken();
        Command_InstanceChange(instance, c.into, c.performEvents);
        EXPECT_EQ(Taken(), c.events) << c.into << " " << c.performEvents;
        EXPECT_EQ(instance->objectIndex, c.objectAfter);
        // The error isn't reset between cases, so the case with object 5 has to stay last: its
        // text would still be found by a case after it.
        EXPECT_EQ(LastError() == "Asking to change into non-existing object: 5", c.into == 5);
        // The instance is fully removed and the id counter set back, so each case gets id 100101
        // again, as its expected texts assume.
        instance->marked = 1;
        UpdateActiveLists();
        Current_Room->RemoveDeletedInstances();
        Room_SetLastInstanceId(100100);
    }
}

TEST_F(CommandTest, PositionCommandsActOnTheInstancesAtThePoint)
{
    // Points meet instances through their sprites: a 10 x 10 box.
    CSprite* sprite = Sprite_Get(Sprite_AddNamed("spr_box"));
    sprite->frameCount = 1;
    sprite->bboxRight = sprite->bboxBottom = 9;
    // The objects get the sprite before their instances are made. With edges at 0 and 9, near
    // covers 10 to 19 and far covers 50 to 59 in both directions.
    Object_Get(0)->sprite = Object_Get(1)->sprite = Sprite_Find("spr_box");
    CInstance* near = Command_InstanceCreate(0, 10, 10);
    CInstance* far = Command_InstanceCreate(0, 50, 50);
    Taken();
    // The change is asked for without events, so the list checked below holds nothing but the
    // destroy event of near.
    Command_ChangeAt(1, false, 50, 50);
    EXPECT_EQ(far->objectIndex, 1);
    EXPECT_EQ(near->objectIndex, 0);
    Command_ChangeAt(9, false, 50, 50);
    EXPECT_EQ(LastError(), "Asking to change into non-existing object: 9");
    Command_DestroyAt(10, 10);
    EXPECT_TRUE(near->marked);
    EXPECT_FALSE(far->marked);
    EXPECT_EQ(Taken(), (Texts{"0:1@100101"}));

    Command_SetSprite(near, 3);
    EXPECT_EQ(LastError(), "Setting instance to non-existing sprite: 3");
}

// Requests only record the pending change (the later one wins) and reset
// the transition kind; impossible ones are fatal and stop the game.
TEST_F(CommandTest, RoomRequestsRecordThePendingChange)
{
    const struct {
        int current;
        void (*request)();
        int pending;
        const char* error;
    } cases[] = {
        {0, [] { Command_RoomGoto(2); }, 2, nullptr},
        {0, [] { Command_RoomGoto(3); }, -400, "Unexisting room number: 3"},
        {0, [] { Command_RoomGoto(-1); }, -400, "Unexisting room number: -1"},
        {1, Command_RoomGotoNext, 2, nullptr},
        {1, Command_RoomGotoPrevious, 0, nullptr},
        {2, Command_RoomGotoNext, -400, "Moving to next room after the last room."},
        {0, Command_RoomGotoPrevious, -400, "Moving to previous room before the first room."},
        {1, Command_RoomRestart, 1, nullptr},
        {1, Run_RequestGameEnd, -100, nullptr},
        {1, Run_RequestRestart, -200, nullptr},
        {1, [] { Command_RoomGoto(2); Run_RequestGameEnd(); }, -100, nullptr},
        {1, [] { Run_RequestGameEnd(); Command_RoomGoto(0); }, 0, nullptr},
    };
    for (const auto& c : cases) {
        Error_ResetState();
        // Each case starts with no change pending (-1) and a transition kind other than 0, so that
        // a reset can be seen.
        New_Room = -1;
        Run_TransitionKind = 5;
        // The index alone is set, without starting that room; next, previous and restart work from
        // it. Going on from room 2 or back from room 0 therefore fails with -400.
        Current_Room_Index = c.current;
        c.request();
        EXPECT_EQ(New_Room, c.pending) << c.current << " " << c.pending;
        EXPECT_EQ(LastError(), c.error != nullptr ? c.error : "");
        // The transition kind is checked only for requests that name a room, not for the negative
        // codes of an end (-100), a restart (-200) or a fatal error.
        if (c.pending >= 0) {
            EXPECT_EQ(Run_TransitionKind, 0);
        }
    }
    // Room 0 is the one really running, so the index must match it again, with nothing pending,
    // before TearDown ends the game.
    Current_Room_Index = 0;
    New_Room = -1;
}

}  // namespace
