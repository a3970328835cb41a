#include "platform/DeferredScriptCalls.h"

#include <gtest/gtest.h>

#include <string>

#include "core/CDS_Queue.h"
#include "core/DS_Core.h"
#include "core/ValueTestSupport.h"
#include "draw/GameDrawTestSupport.h"
#include "platform/PlatformServices.h"
#include "vm/Script.h"

namespace {

std::string Say(const std::string& text) { return text + "call.i show_debug_message, 1\npopz.v\n"; }

// A game with a probe object whose step event prints os_is_paused, and the
// scripts the queued calls name: scr_join prints its two arguments, scr_drop
// destroys the queue its argument names, scr_again queues scr_join once more.
class DeferredGameTest : public drawtest::GameDrawTest {
protected:
    void StartGame()
    {
        gamebuild::GameFile file;
        file.AddScript("scr_join", file.AddAsm("Script_scr_join",
                                               Say("push.s \"joined \"\npush.v builtin.$argument0\nadd.v.s\n"
                                                   "push.v builtin.$argument1\nadd.v.v\n") +
                                                   "exit.i\n"));
        file.AddScript("scr_drop", file.AddAsm("Script_scr_drop", "push.v builtin.$argument0\n"
                                                                  "call.i ds_queue_destroy, 1\npopz.v\nexit.i\n"));
        file.AddScript("scr_again", file.AddAsm("Script_scr_again", Say("push.s \"again\"\n") + "exit.i\n"));
        gamebuild::FileObject probe;
        probe.name = "obj_probe";
        probe.events.push_back({3, 0, file.AddAsm("Object_obj_probe_Step_0",
                                                  Say("push.s \"paused \"\ncall.i os_is_paused, 0\n"
                                                      "call.i string, 1\nadd.v.s\n") +
                                                      "exit.i\n")});
        file.objects.push_back(probe);
        gamebuild::FileRoom room;
        room.name = "rm_deferred";
        room.instances = {{0, 0, 0, 100001}};
        ASSERT_NO_FATAL_FAILURE(Start(file, room)) << LineStarting("Unable");
    }
};

// Queued calls run in the next step's asynchronous phase, in their order,
// with their arguments; a first value that is no script index is dropped
// by itself; a drained queue runs nothing more.
TEST_F(DeferredGameTest, QueuedCallsRunInTheAsynchronousPhase)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    int join = Script_Find("scr_join");
    ASSERT_GE(join, 0);
    RValue first[] = {Str("a"), Str("1")};
    RValue second[] = {Str("b"), Str("c")};
    DeferredScriptCalls_Add(join, 2, first);
    CDS_Queue* queue = g_DSQueueTable.Get(DeferredScriptCalls_Queue());
    ASSERT_NE(queue, nullptr);
    RValue stray = Str("not a script");
    queue->Enqueue(&stray);
    DeferredScriptCalls_Add(join, 2, second);
    for (RValue* values : {first, second})
        for (int i = 0; i < 2; i++) RValue_Release(&values[i]);
    RValue_Release(&stray);
    EXPECT_EQ(LinesWith("joined"), 0);
    TickRunner();
    EXPECT_EQ(LinesWith("joined a1"), 1);
    EXPECT_EQ(LinesWith("joined bc"), 1);
    EXPECT_LT(IndexOf("joined a1"), IndexOf("joined bc"));
    EXPECT_LT(IndexOf("paused 0"), IndexOf("joined a1"));  // after the step events
    TickRunner();
    EXPECT_EQ(LinesWith("joined"), 2);
    EXPECT_TRUE(queue->Empty());
    EXPECT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
}

// A script that destroys the queue being drained ends the drain without a
// fault; the next call queued makes a new queue.
TEST_F(DeferredGameTest, AScriptDestroyingTheQueueEndsTheDrain)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    int join = Script_Find("scr_join");
    RValue none[] = {Str("x"), Str("y")};
    DeferredScriptCalls_Add(join, 2, none);  // makes the queue
    TickRunner();
    int handle = DeferredScriptCalls_Queue();
    RValue handleValue = Real(handle);
    DeferredScriptCalls_Add(Script_Find("scr_drop"), 1, &handleValue);
    DeferredScriptCalls_Add(join, 2, none);
    TickRunner();
    EXPECT_EQ(g_DSQueueTable.Get(handle), nullptr);
    EXPECT_EQ(LinesWith("joined xy"), 1);  // the call after the drop went with the queue
    DeferredScriptCalls_Add(join, 2, none);
    TickRunner();
    EXPECT_EQ(LinesWith("joined xy"), 2);
    for (RValue& value : none) RValue_Release(&value);
    EXPECT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
}

// A pause registered before a step (twice or once) gives os_is_paused 1 in
// exactly that one step.
TEST_F(DeferredGameTest, APauseIsSeenForOneStep)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    TickRunner();
    PlatformServices_RegisterPause();
    PlatformServices_RegisterPause();
    TickRunner();
    TickRunner();
    PlatformServices_RegisterPause();
    TickRunner();
    TickRunner();
    std::vector<std::string> said;
    for (const std::string& line : loadertest::Lines())
        if (line.rfind("paused ", 0) == 0) said.push_back(line.substr(0, 8));
    EXPECT_EQ(said, (std::vector<std::string>{"paused 0", "paused 1", "paused 0", "paused 1", "paused 0"}));
    EXPECT_EQ(LinesWith("Pause event has been registered for this frame"), 2);
    EXPECT_EQ(LinesWith("Pause event has been unregistered"), 2);
}

}  // namespace
