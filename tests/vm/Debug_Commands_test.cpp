/*
 * Drives the debug server's commands over a real loopback connection and checks the answers field
 * by field. The fixture starts the server and connects a client; requests are sent from the same
 * thread that ticks the server, so an answer arrives through the ticking inside the client's
 * Receive. Ask returns a reader placed after the 12-byte header, and Tell is for commands that
 * send nothing back. Tests that need code add units and install them before Serve. Commands that
 * read runner state are checked against instances, lists, objects and breakpoints living in the
 * same process.
 */
#include "vm/Debug_Commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VMTestSupport.h"
#include "core/CDS_List.h"
#include "core/DS_Core.h"
#include "core/ValueTestSupport.h"
#include "gamebuild/Assembler.h"
#include "io/tnServer.h"
#include "room/Room.h"
#include "vm/DebugClient.h"
#include "vm/Debug_GameData.h"
#include "vm/Debug_NetworkInterface.h"
#include "vm/Profiler.h"
#include "world/CInstance.h"

namespace {

bool WasLogged(const std::string& line)
{
    for (const std::string& l : vmtest::Logged())
        if (l == line) return true;
    return false;
}

struct CommandTest : vmtest::VMTest {
    DebugClient client;

    // Room 0 is there for the game to start in once the debugger lets it.
    void Serve()
    {
        Room_Add();
        ASSERT_TRUE(Debug_StartServer(0, 0, 1, nullptr));
        ASSERT_TRUE(client.Connect(tnServer_Port(g_DebugServer->server)));
        // Both ends run on this thread: the tick moves the server on and the drain lets the client
        // reply to the greeting, so the two alternate until the handshake is through or 200 rounds
        // have passed.
        for (int tick = 0; tick < 200 && !Debug_IsConnected(); tick++) {
            TickDebugger();
            client.Drain(2);
        }
        ASSERT_TRUE(Debug_IsConnected());
    }
    void TearDown() override
    {
        client.Close();
        VMTest::TearDown();
    }
    AnswerReader Ask(const DebugRequest& request)
    {
        client.Send(request);
        AnswerReader answer;
        EXPECT_TRUE(client.Receive(&answer));
        EXPECT_EQ(answer.U32(), DEBUG_PACKET_MAGIC);
        EXPECT_EQ(answer.U32(), (uint32_t)answer.bytes.size());
        // The third header word is skipped unchecked, leaving the reader at byte 12, the first
        // field of the answer itself.
        answer.U32();
        return answer;
    }
    // Makes the server handle a request without an answer, then waits for a
    // ping's answer so the request has surely been handled.
    void Tell(const DebugRequest& request)
    {
        client.Send(request);
        Ask(DebugRequest(DEBUG_CMD_PING));
    }
};

TEST_F(CommandTest, InstancesAreLookedUpByIdInTheRunnersMap)
{
    Serve();
    CInstance instance(4, 5, 100123, 0, false);
    InstanceIdMap_Add(&instance);
    // Answers come in request order: the id, then 0 for no instance or 1 followed by a record. A
    // negative id and an unregistered one both give 0.
    AnswerReader answer =
        Ask(DebugRequest(DEBUG_CMD_INSTANCES).U32(3).S32(-5).S32(100999).S32(100123));
    // The instance lives on the stack, so the map must let go of it before the test returns.
    InstanceIdMap_Remove(100123);
    EXPECT_EQ(answer.U32(), 3u);
    EXPECT_EQ(answer.U32(), (uint32_t)-5);
    EXPECT_EQ(answer.U32(), 0u);
    EXPECT_EQ(answer.U32(), 100999u);
    EXPECT_EQ(answer.U32(), 0u);
    EXPECT_EQ(answer.U32(), 100123u);
    EXPECT_EQ(answer.U32(), 1u);
    EXPECT_EQ(answer.U32(), 100123u);  // the record's id
    // Skips the 78 words (312 bytes) of the record between its id and the variable count.
    answer.at += 78 * 4;
    EXPECT_EQ(answer.U32(), 0u);  // no variables
    EXPECT_TRUE(answer.AtEnd());
}

TEST_F(CommandTest, CountsLargerThanTheRequestAreRefusedBeforeUse)
{
    Serve();
    struct Case {
        uint32_t command;
    } cases[] = {{DEBUG_CMD_INSTANCES}, {DEBUG_CMD_OBJECTS}, {DEBUG_CMD_WATCHES},
                 {DEBUG_CMD_ARRAYS},    {DEBUG_CMD_CONTAINERS}, {DEBUG_CMD_BUFFERS}, {DEBUG_CMD_PIXELS}};
    for (const Case& c : cases) {
        // The count claims 0x7FFFFFFF entries but a single word follows. The answer is then a
        // count of 0 with nothing after it, not a partly filled list.
        AnswerReader answer = Ask(DebugRequest(c.command).U32(0x7FFFFFFF).U32(1));
        EXPECT_EQ(answer.U32(), 0u) << c.command;
        EXPECT_TRUE(answer.AtEnd()) << c.command;
    }
    AnswerReader batch = Ask(DebugRequest(DEBUG_CMD_BATCH).S32(-4));
    EXPECT_EQ(batch.U32(), 0u);
}

TEST_F(CommandTest, BreakpointsAreTakenOnlyOnInstructionStartsOfLiveCode)
{
    Unit("target", "push.d 1\nconv.d.v\npopz.v\nexit.i");
    Install();
    Serve();
    // The unit in bytes: push takes 0 to 11 with its 8-byte operand, conv is at 12, popz at 16,
    // exit at 20, and the code ends at 24.
    uint32_t* code = Code(0)->byteCode->code;
    uint64_t base = (uint64_t)(uintptr_t)code;
    // Each entry is an address and a flag, 1 to set and 0 to clear. Refused addresses do not spoil
    // the rest: conv comes after two of them and is still taken.
    Tell(DebugRequest(DEBUG_CMD_SET_BREAKPOINTS)
             .U32(6)
             .U64(base).U32(1)        // push: an instruction start
             .U64(base + 4).U32(1)    // inside push's operand
             .U64(base + 13).U32(1)   // not a word
             .U64(base + 12).U32(1)   // conv
             .U64(base + 24).U32(1)   // past the end
             .U64(0x1000).U32(1));    // no code there
    // Free slots hold VM_NO_ADDRESS. The two accepted addresses are bytes 0 and 12, which is code
    // and code + 3 in 4-byte words.
    std::vector<uint32_t*> set;
    for (const VMBreakpoint& slot : BreakpointTable)
        if (slot.address != VM_NO_ADDRESS) set.push_back(slot.address);
    EXPECT_EQ(set, (std::vector<uint32_t*>{code, code + 3}));
    EXPECT_EQ(code[0], VMI_BREAKPOINT_WORD);  // armed after the poll

    Tell(DebugRequest(DEBUG_CMD_SET_BREAKPOINTS).U32(1).U64(base).U32(0));
    EXPECT_NE(code[0], VMI_BREAKPOINT_WORD);
    EXPECT_EQ(code[3], VMI_BREAKPOINT_WORD);
    VM_RemoveBreakpoints();
    VM_ClearBreakpoints();
}

// One watch entry of the request: id, text, code and the fix-up lists.
struct Watch {
    uint32_t id = 0;
    std::vector<uint32_t> words = {};
    std::vector<std::pair<std::string, std::vector<uint32_t>>> variables = {}, functions = {};
    std::vector<std::string> strings = {};
    std::vector<uint32_t> stringPushes = {};

    void AppendTo(DebugRequest* request) const
    {
        request->U32(id).Str("text");
        request->U32((uint32_t)words.size() * 4);
        request->Raw(words.data(), words.size() * 4);
        // Variables and functions share one layout: a count, then per name the text, the number of
        // offsets and the offsets. Strings differ: all texts come first, then one separate list of
        // offsets.
        for (const auto* list : {&variables, &functions}) {
            request->U32((uint32_t)list->size());
            for (const auto& entry : *list) {
                request->Str(entry.first).U32((uint32_t)entry.second.size());
                for (uint32_t offset : entry.second) request->U32(offset);
            }
        }
        request->U32((uint32_t)strings.size());
        for (const std::string& s : strings) request->Str(s);
        request->U32((uint32_t)stringPushes.size());
        for (uint32_t offset : stringPushes) request->U32(offset);
    }
};

std::vector<uint32_t> Words(const std::string& text)
{
    gamebuild::AsmUnit unit = gamebuild::Assemble(text);
    EXPECT_EQ(unit.error, "");
    return unit.words;
}

TEST_F(CommandTest, WatchesAnswerTheirValueOrUnableToEvaluate)
{
    Serve();
    struct Case {
        const char* what;
        Watch watch;
        bool evaluates;
    } cases[] = {
        {"a constant", {1, Words("push.d 2.5\nconv.d.v")}, true},
        {"refused code", {2, Words("b out\nout:\nword 0x16000010")}, false},
        {"an instruction that errs", {3, Words("pushglb.v 0\nret.v")}, false},
        {"a variable fix-up outside the code", {4, Words("push.d 2.5\nconv.d.v"), {{"v", {12}}}}, false},
        {"an unknown function", {5, Words("push.d 2.5\nconv.d.v"), {}, {{"no_such_function_x", {0}}}}, false},
        {"a string push outside the code", {6, Words("push.d 2.5\nconv.d.v"), {}, {}, {"s"}, {2}}, false},
    };
    // All six watches go in one packet, so the test also shows that a failing watch does not
    // disturb the position or the ids of those after it.
    DebugRequest request(DEBUG_CMD_WATCHES);
    request.U32(sizeof cases / sizeof cases[0]);
    for (const Case& c : cases) c.watch.AppendTo(&request);
    AnswerReader answer = Ask(request);
    EXPECT_EQ(answer.U32(), sizeof cases / sizeof cases[0]);
    for (const Case& c : cases) {
        EXPECT_EQ(answer.U32(), c.watch.id) << c.what;
        // The kind decides what follows: KIND_REAL has an 8-byte double, KIND_STRING a
        // length-prefixed text. Reading the wrong one would shift the later fields.
        uint32_t kind = answer.U32();
        if (c.evaluates) {
            EXPECT_EQ(kind, (uint32_t)KIND_REAL) << c.what;
            EXPECT_EQ(answer.F64(), 2.5) << c.what;
        } else {
            EXPECT_EQ(kind, (uint32_t)KIND_STRING) << c.what;
            EXPECT_EQ(answer.Str(), "Unable to evaluate") << c.what;
        }
    }
    EXPECT_TRUE(answer.AtEnd());
    // The erring watch must leave nothing behind in the VM: no error flag or message, suppression
    // off again, and no frame left current.
    EXPECT_FALSE(g_ErrorOccurred);
    EXPECT_TRUE(vmtest::Errors().empty());
    EXPECT_FALSE(ErrorSuppressFlag);
    EXPECT_EQ(CurrentVMFrame, nullptr);
}

TEST_F(CommandTest, ACutShortWatchRequestKeepsTheAnnouncedCount)
{
    Serve();
    Watch watch{9, Words("push.d 2.5\nconv.d.v")};
    DebugRequest request(DEBUG_CMD_WATCHES);
    // Two watches are announced, but the second breaks off in its text: it claims 100 bytes and 40
    // follow.
    request.U32(2);
    watch.AppendTo(&request);
    request.U32(10).U32(100);  // the second watch's id and a text longer than the packet
    // The count check needs room for two minimal watches.
    request.Raw(std::string(40, 'x').data(), 40);
    AnswerReader answer = Ask(request);
    EXPECT_EQ(answer.U32(), 2u);
    EXPECT_EQ(answer.U32(), 9u);
    EXPECT_EQ(answer.U32(), (uint32_t)KIND_REAL);
    EXPECT_EQ(answer.F64(), 2.5);
    EXPECT_EQ(answer.U32(), 10u);
    EXPECT_EQ(answer.U32(), (uint32_t)KIND_STRING);
    EXPECT_EQ(answer.Str(), "Unable to evaluate");
    EXPECT_TRUE(answer.AtEnd());
}

TEST_F(CommandTest, SetContainerElementAnswersWhetherItSetOne)
{
    Serve();
    int handle = DS_CreateList();
    for (int i = 0; i < 3; i++) {
        RValue v = Real(i);
        g_DSListTable.Get(handle)->Add(&v);
    }
    // Fields are container type, handle, two indexes, value kind and value, where kind 0 is a
    // double and 1 a string. Index 3 is one past the last of 3 elements: it is refused and the
    // list does not grow.
    AnswerReader outside =
        Ask(DebugRequest(DEBUG_CMD_SET_ELEMENT).U32(DEBUG_DS_LIST).U32(handle).U32(3).U32(0).U32(0).F64(9));
    EXPECT_EQ(outside.U32(), 0u);
    EXPECT_EQ(g_DSListTable.Get(handle)->count, 3);
    AnswerReader text =
        Ask(DebugRequest(DEBUG_CMD_SET_ELEMENT).U32(DEBUG_DS_LIST).U32(handle).U32(1).U32(0).U32(1).Str("new"));
    EXPECT_EQ(text.U32(), 1u);
    EXPECT_STREQ(g_DSListTable.Get(handle)->items[1].pRefString->text, "new");
    AnswerReader real =
        Ask(DebugRequest(DEBUG_CMD_SET_ELEMENT).U32(DEBUG_DS_LIST).U32(handle).U32(2).U32(0).U32(0).F64(9.5));
    EXPECT_EQ(real.U32(), 1u);
    EXPECT_EQ(g_DSListTable.Get(handle)->items[2].val, 9.5);
    // The string claims 50 bytes and 2 follow, so nothing is set and element 0 keeps its 0.0.
    AnswerReader cut = Ask(DebugRequest(DEBUG_CMD_SET_ELEMENT).U32(DEBUG_DS_LIST).U32(handle).U32(0).U32(0).U32(1)
                               .U32(50).Raw("ab", 2));
    EXPECT_EQ(cut.U32(), 0u);
    EXPECT_EQ(g_DSListTable.Get(handle)->items[0].val, 0.0);
    DS_FreeList(handle);
}

TEST_F(CommandTest, ContainersArraysObjectsBuffersAndPixelsThroughTheWire)
{
    Serve();
    int handle = DS_CreateList();
    AnswerReader containers = Ask(DebugRequest(DEBUG_CMD_CONTAINERS)
                                      .U32(2).U32(DEBUG_DS_LIST).U32(handle).S32(-3)
                                      .U32(DEBUG_DS_GRID).U32(77).S32(4));
    EXPECT_EQ(containers.U32(), 2u);
    EXPECT_EQ(containers.U32(), (uint32_t)DEBUG_DS_LIST);
    EXPECT_EQ(containers.U32(), (uint32_t)handle);
    EXPECT_EQ(containers.U32(), 0u);  // max(start, 0)
    EXPECT_EQ(containers.U32(), 0u);  // size
    EXPECT_EQ(containers.U32(), 0u);  // count
    EXPECT_EQ(containers.U32(), (uint32_t)DEBUG_DS_GRID);
    EXPECT_EQ(containers.U32(), 77u);
    EXPECT_EQ(containers.U32(), 4u);
    // No grid has handle 77: -1 stands in place of the size and no element count follows.
    EXPECT_EQ(containers.U32(), 0xFFFFFFFFu);
    EXPECT_TRUE(containers.AtEnd());
    DS_FreeList(handle);

    AnswerReader arrays = Ask(DebugRequest(DEBUG_CMD_ARRAYS).U32(1).U64(0xDEAD0).S32(0));
    EXPECT_EQ(arrays.U32(), 1u);
    EXPECT_EQ(arrays.U64(), 0xDEAD0u);
    EXPECT_EQ(arrays.U32(), 0u);
    EXPECT_EQ(arrays.U32(), 0u);
    EXPECT_EQ(arrays.U32(), 0u);
    EXPECT_TRUE(arrays.AtEnd());

    TNObjectBase* live = TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false);
    uint64_t liveReference = (uint64_t)(uintptr_t)live;
    // The object must stay allocated until the answer is in, since its address is what the server
    // looks up.
    AnswerReader objects = Ask(DebugRequest(DEBUG_CMD_OBJECTS).U32(3).U64(0).U64(0xBAD0).U64(liveReference));
    EXPECT_EQ(objects.U32(), 3u);
    EXPECT_EQ(objects.U64(), 0u);
    EXPECT_EQ(objects.U32(), 0u);
    EXPECT_EQ(objects.U64(), 0xBAD0u);  // names nothing live: never followed
    EXPECT_EQ(objects.U32(), 0u);
    EXPECT_EQ(objects.U64(), liveReference);
    EXPECT_EQ(objects.U32(), 1u);
    EXPECT_EQ(objects.U32(), 0u);  // no properties
    EXPECT_TRUE(objects.AtEnd());
    TNObjectBase_Free(live);

    AnswerReader buffers = Ask(DebugRequest(DEBUG_CMD_BUFFERS).S32(1).S32(4000).U32(0));
    EXPECT_EQ(buffers.U32(), 1u);
    EXPECT_EQ(buffers.U32(), 4000u);
    EXPECT_EQ(buffers.U32(), 0xFFFFFFFFu);

    AnswerReader pixels = Ask(DebugRequest(DEBUG_CMD_PIXELS).S32(2).U32(0).U32(1).U32(3).U32(0));
    EXPECT_EQ(pixels.U32(), 2u);
    EXPECT_EQ(pixels.S32(), -1);
    EXPECT_EQ(pixels.S32(), -1);
    EXPECT_TRUE(pixels.AtEnd());
}

TEST_F(CommandTest, UpdateRecordsDifferWhilePaused)
{
    Serve();
    AnswerReader running = Ask(DebugRequest(DEBUG_CMD_UPDATE).S32(0));
    EXPECT_EQ(running.U32(), 0u);
    EXPECT_EQ(running.U32(), 0u);  // globals not asked
    for (int i = 0; i < 6; i++) running.U32();
    EXPECT_EQ(running.U32(), 0u);  // no room: no instances
    EXPECT_TRUE(running.AtEnd());

    // Tell returns after the ping, so the pause is in force before the message is set and the next
    // update is asked for.
    Tell(DebugRequest(DEBUG_CMD_PAUSE));
    Debug_SetPendingMessage("shown error");
    AnswerReader paused = Ask(DebugRequest(DEBUG_CMD_UPDATE).S32(0x7F));
    EXPECT_EQ(paused.U32(), 1u);
    paused.U32();                           // memory
    EXPECT_EQ(paused.U64(), 0u);
    EXPECT_EQ(paused.U64(), UINT64_MAX);    // no running code
    EXPECT_EQ(paused.U32(), 0u);            // globals
    paused.Str();                           // console text
    for (int i = 0; i < 6; i++) paused.U32();
    EXPECT_EQ(paused.U32(), 0u);            // instances
    EXPECT_EQ(paused.U32(), 0u);            // render state
    EXPECT_EQ(paused.U32(), 0u);            // surfaces
    EXPECT_EQ(paused.Str(), "shown error");
    EXPECT_TRUE(paused.AtEnd());

    AnswerReader again = Ask(DebugRequest(DEBUG_CMD_UPDATE).S32(0));
    // The message is the last field. An empty one takes 5 bytes, a length word of 1 and the
    // terminator, so reading starts 5 before the end.
    again.at = again.bytes.size() - 5;
    EXPECT_EQ(again.Str(), "");  // the message went once
}

TEST_F(CommandTest, AStepWithNoRunningCodeBreaksAtTheNextLineAndServesTheIDEThere)
{
    int unit = Unit("stepped", "push.d 1\nconv.d.v\npopz.v\nexit.i", 2);
    // Maps code offsets to positions in the source: byte 12, the conv, goes with position 5, where
    // b=2; begins after the 5 characters of the first line.
    image_.SetDebug(unit, {{0, 0}, {12, 5}}, "a=1;\nb=2;\n");
    Install();
    Serve();
    Tell(DebugRequest(DEBUG_CMD_STEP).U32(0));
    // The step waits in StepMode and StepLine with no line recorded; the game itself is not paused
    // yet, as there is no running code to stop in.
    EXPECT_EQ(StepMode, 0);
    EXPECT_EQ(StepLine, -1);
    EXPECT_FALSE(DebugPaused);

    // Handled inside the break: the update sees the running code, then the
    // game is let go.
    client.Send(DebugRequest(DEBUG_CMD_UPDATE).S32(DEBUG_UPDATE_LOCALS | DEBUG_UPDATE_SELF | DEBUG_UPDATE_CALL_STACK));
    // Both requests must be queued before Run: the break holds this thread, so nothing could be
    // sent from here, and it is the RUN request that lets the code go on.
    client.Send(DebugRequest(DEBUG_CMD_RUN));
    RValue result = Run(unit);
    RValue_Release(&result);
    EXPECT_FALSE(DebugPaused);
    EXPECT_EQ(StepMode, -1);

    AnswerReader answer;
    ASSERT_TRUE(client.Receive(&answer));
    // Receive hands over the whole packet, so the 12 header bytes that Ask would consume are
    // stepped over here.
    answer.at = 12;
    EXPECT_EQ(answer.U32(), 1u);  // paused at the break
    answer.U32();
    EXPECT_EQ(answer.U64(), 0u);
    EXPECT_EQ(answer.U64(), (uint64_t)(uintptr_t)Code(unit)->byteCode->code);
    EXPECT_EQ(answer.U32(), 0u);  // the first instruction
    EXPECT_EQ(answer.U32(), 0u);  // no self
    EXPECT_EQ(answer.U32(), 0u);  // no other
    EXPECT_EQ(answer.U32(), 0u);  // no local is set yet
    EXPECT_EQ(answer.U32(), 0u);  // no self record
    EXPECT_EQ(answer.U32(), 0u);  // no arguments
    EXPECT_EQ(answer.U32(), 0u);  // no callers
    EXPECT_EQ(answer.U32(), 0u);  // globals not asked
}

TEST_F(CommandTest, GameStructureSendsTheSevenSectionsInOrder)
{
    Unit("first", "exit.i");
    Install();
    Serve();
    client.Send(DebugRequest(DEBUG_CMD_STRUCTURE));
    AnswerReader answer;
    ASSERT_TRUE(client.Receive(&answer));
    EXPECT_EQ(answer.U32(), DEBUG_PACKET_MAGIC);
    uint32_t size = answer.U32();
    EXPECT_EQ(size, (uint32_t)answer.bytes.size());
    EXPECT_EQ(answer.U32(), 2u);
    EXPECT_EQ(answer.U32(), 0x5645525Fu);
    EXPECT_EQ(answer.U32(), 4u);
    EXPECT_EQ(answer.U32(), 3u);
    EXPECT_EQ(answer.U32(), 0x434F4445u);
    EXPECT_EQ(answer.U32(), (uint32_t)Code_LiveCount);
    EXPECT_EQ(answer.U32(), 0u);  // code index
    EXPECT_EQ(answer.Str(), "first");
    // exit.i is a single word, so the code is announced as 4 bytes and followed by that word; the
    // marker of the next section comes straight after.
    EXPECT_EQ(answer.U32(), 4u);
    EXPECT_EQ(answer.U32(), Code(0)->byteCode->code[0]);
    EXPECT_EQ(answer.U32(), 0x4F424A5Fu);
    EXPECT_TRUE(WasLogged("Debug_SendGameStructure: packet size " + std::to_string(size)));
}

}  // namespace
