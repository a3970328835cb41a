/*
 * Drives the profiler through whole frames on a fake clock and checks the call tree, the binary
 * answer and the text dump. A frame runs StartFrame, BeginFrame, balanced Push and Pop calls,
 * EndFrame and FinishFrame, and the fixture's Frame keeps that order. Time passes only when a test
 * moves the clock, so the totals can be compared exactly. The answer is read back field by field,
 * which pins its layout as well as its values.
 */
#include "vm/Profiler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/TempRoots.h"
#include "io/IBuffer.h"
#include "vm/Code_Function.h"

namespace {

// Counts microseconds: the answer divides by 1000 to give milliseconds.
int64_t g_now;
int64_t FakeClock() { return g_now; }

// Reads little-endian fields back from an answer buffer.
struct WireReader {
    const uint8_t* data;
    int size;
    int at = 0;
    // A read past the end fails the test and yields 0 without touching the memory. The position
    // advances all the same, so a final check of at against size also shows the overrun.
    uint32_t U32()
    {
        EXPECT_LE(at + 4, size);
        uint32_t v = 0;
        if (at + 4 <= size) memcpy(&v, data + at, 4);
        at += 4;
        return v;
    }
    int32_t S32() { return (int32_t)U32(); }
    float F32()
    {
        uint32_t bits = U32();
        float v;
        memcpy(&v, &bits, 4);
        return v;
    }
};

struct ProfilerTest : ::testing::Test {
    CProfiler profiler{};
    Buffer_Standard buffer{64, eBuffer_Grow, 1};

    void SetUp() override
    {
        // Starting above zero lets the paused test take a frameStart of 0 as proof that no frame
        // was started.
        g_now = 1000;
        profiler.clock = FakeClock;
    }
    void TearDown() override { profiler.Free(); }

    // One measured frame: the step runs the calls; each call lasts its time.
    struct Call {
        int kind, id;
        // The call's own time, without its inner calls. The profiler's total for a node includes
        // them, so 10 with an inner 4 is reported as 14.
        int64_t time;
        std::vector<Call> inner;
    };
    // Inner calls run between the Push and Pop of their caller, so nesting in the data becomes
    // nesting in the profiler's tree.
    void RunCalls(const std::vector<Call>& calls)
    {
        for (const Call& call : calls) {
            profiler.Push(call.kind, call.id);
            g_now += call.time;
            RunCalls(call.inner);
            profiler.Pop();
        }
    }
    // The times before and after fall inside the frame but outside the step: calls lasting 45 give
    // a step of 45 and a frame of 1 + 45 + 1 = 47.
    void Frame(const std::vector<Call>& calls, int64_t before = 1, int64_t after = 1)
    {
        profiler.StartFrame();
        g_now += before;
        profiler.BeginFrame();
        RunCalls(calls);
        profiler.EndFrame();
        g_now += after;
        profiler.FinishFrame();
    }
    // Rewinding first makes the position after the write the length of the answer. The reader
    // points into the shared buffer, so finish with one answer before asking for the next.
    WireReader Written()
    {
        buffer.Seek(0, 0);
        profiler.WriteToBuffer(&buffer);
        return WireReader{buffer.data, buffer.position};
    }
};

TEST_F(ProfilerTest, KeyCodesAddTheKindTimesOneHundredThousand)
{
    // The kind sits above bit 28 and the id below it: kind 6 with id 21 becomes 6 * 100000 + 21.
    EXPECT_EQ(Profiler_KeyCode(6u << 28 | 21), 600021u);
    EXPECT_EQ(Profiler_KeyCode(1u << 28 | 7), 100007u);
    EXPECT_EQ(Profiler_KeyCode(5), 5u);
}

TEST_F(ProfilerTest, ABuiltinCalledFromTwoScriptsGetsANodeUnderEach)
{
    profiler.Init(nullptr, 0);
    profiler.SetEnabled(1);
    Frame({{PROFILE_CODE, 3, 10, {{PROFILE_BUILTIN, 7, 4, {}}}},
           {PROFILE_CODE, 4, 20, {{PROFILE_BUILTIN, 7, 5, {}}, {PROFILE_BUILTIN, 7, 6, {}}}}});

    ASSERT_EQ(profiler.nodeCount, 6);  // root, DoAStep, two scripts, the built-in under each
    WireReader in = Written();
    EXPECT_EQ(in.S32(), 1);                  // frame count
    EXPECT_FLOAT_EQ(in.F32(), 47 / 1000.0f);  // frame: 1 + step 45 + 1
    EXPECT_FLOAT_EQ(in.F32(), 45 / 1000.0f);  // step
    EXPECT_FLOAT_EQ(in.F32(), 0.0f);          // period: only one frame start
    EXPECT_EQ(in.S32(), 6);
    // Nodes refer to each other by index, with -1 for none. Node 2 is script 3, with the built-in
    // at node 3 as its child and script 4 at node 4 as its sibling. The two calls under script 4
    // share node 5: 5 + 6 = 11. Totals add up towards the step: 14 + 31 = 45.
    struct Expected {
        uint32_t key, calls, total;
        int32_t firstChild, nextSibling;
    } expected[] = {
        {0, 0, 0, 1, -1},          {600021, 1, 45, 2, -1}, {100003, 1, 14, 3, 4},
        {7, 1, 4, -1, -1},         {100004, 1, 31, 5, -1}, {7, 2, 11, -1, -1},
    };
    for (const Expected& node : expected) {
        EXPECT_EQ(in.U32(), node.key);
        EXPECT_EQ(in.U32(), node.calls);
        EXPECT_EQ(in.U32(), node.total);
        EXPECT_EQ(in.S32(), node.firstChild);
        EXPECT_EQ(in.S32(), node.nextSibling);
    }
    EXPECT_EQ(in.U32(), 1u);  // capture data follows
    // Each captured frame opens with three words: frame time, step time and node count.
    int32_t frame[3];
    for (int32_t& v : frame) v = in.S32();
    EXPECT_EQ(frame[0], 47);
    EXPECT_EQ(frame[1], 45);
    EXPECT_EQ(frame[2], 6);
    int32_t triples[6][3];
    for (auto& t : triples)
        for (int32_t& v : t) v = in.S32();
    EXPECT_EQ(triples[2][0], 100003);
    EXPECT_EQ(triples[2][1], 14);
    // The third word packs the next sibling into the high half and the first child into the low
    // half. A missing link, -1, becomes 0xFFFF.
    EXPECT_EQ(triples[2][2], 4 << 16 | 3);
    EXPECT_EQ(triples[3][2], (int32_t)(0xFFFFu << 16 | 0xFFFF));
    EXPECT_EQ(in.at, in.size);

    // Everything was reset: the next answer has nothing to tell.
    WireReader again = Written();
    EXPECT_EQ(again.S32(), 0);
    EXPECT_EQ(again.size, 4);
    // The root node survives the reset.
    EXPECT_EQ(profiler.nodeCount, 1);
}

TEST_F(ProfilerTest, ProfilerTimeIsNotChargedToTheProfiledCode)
{
    // Every clock read advances by 3: the profiler's own reads cost time.
    static int64_t ticking;
    ticking = 0;
    // The counter is static, so the lambda needs no capture and can be used like the plain
    // function FakeClock.
    profiler.clock = [] { return ticking += 3; };
    profiler.Init(nullptr, 0);
    profiler.SetEnabled(1);
    profiler.StartFrame();
    profiler.BeginFrame();
    profiler.Push(PROFILE_BUILTIN, 1);
    profiler.Pop();
    profiler.EndFrame();
    // Push reads twice (t0, t1); Pop once: the built-in is charged only the
    // gap between its Push's last read and its Pop's read.
    EXPECT_EQ(profiler.nodes[2].total, 3u);
    EXPECT_GT(profiler.overhead, 0);
}

TEST_F(ProfilerTest, AnswersZeroWithoutAFinishedFrameOrDuringOne)
{
    profiler.Init(nullptr, 0);
    profiler.SetEnabled(1);
    // Before a frame has finished, the answer is only the four-byte frame count of 0.
    WireReader none = Written();
    EXPECT_EQ(none.size, 4);
    EXPECT_EQ(none.S32(), 0);

    Frame({});
    profiler.StartFrame();  // a frame in progress
    WireReader during = Written();
    EXPECT_EQ(during.size, 4);
    EXPECT_EQ(during.S32(), 0);
}

TEST_F(ProfilerTest, OnlyTheRootAndNoCaptureTriplesWhenNothingWasPushed)
{
    profiler.Init(nullptr, 0);
    profiler.SetEnabled(1);
    // Without BeginFrame there is no step node, so the step time is 0 and the root is the only
    // node.
    profiler.StartFrame();
    g_now += 5;
    profiler.FinishFrame();
    WireReader in = Written();
    EXPECT_EQ(in.S32(), 1);
    in.F32();
    in.F32();
    in.F32();
    EXPECT_EQ(in.S32(), 1);   // node count 1, no entries
    EXPECT_EQ(in.U32(), 1u);  // capture data: one frame of three words
    EXPECT_EQ(in.S32(), 5);
    EXPECT_EQ(in.S32(), 0);
    EXPECT_EQ(in.S32(), 1);
    EXPECT_EQ(in.at, in.size);
}

TEST_F(ProfilerTest, PausedOrDisabledFramesAreNotMeasured)
{
    profiler.Init(nullptr, 0);
    profiler.StartFrame();
    EXPECT_FALSE(g_ProfilingActive);
    profiler.SetEnabled(1);
    profiler.SetPaused(1);
    profiler.StartFrame();
    EXPECT_FALSE(g_ProfilingActive);
    EXPECT_EQ(profiler.frameStart, 0);
    // Finishing a frame that was never started must leave the count alone.
    profiler.FinishFrame();
    EXPECT_EQ(profiler.frameCount, 0);

    profiler.SetPaused(0);
    profiler.StartFrame();
    EXPECT_TRUE(g_ProfilingActive);
    // Disabling takes effect at once, even in the middle of a frame.
    profiler.SetEnabled(0);
    EXPECT_FALSE(g_ProfilingActive);
}

TEST_F(ProfilerTest, PeriodSumsTheTimeBetweenFrameStarts)
{
    profiler.Init(nullptr, 0);
    profiler.SetEnabled(1);
    // The period runs from start to start: 20 inside the first frame plus 80 of idle time gives
    // 100. The first start has no predecessor and adds nothing.
    Frame({}, 10, 10);  // the frame itself takes 20
    g_now += 80;
    Frame({}, 10, 10);
    EXPECT_EQ(profiler.periodTotal, 100);
    EXPECT_EQ(profiler.frameCount, 2);
}

TEST_F(ProfilerTest, PopWithoutPushAndManyDistinctNodesAreSafe)
{
    profiler.Init(nullptr, 0);
    profiler.SetEnabled(1);
    profiler.Pop();
    EXPECT_EQ(profiler.scopeCount, 0);
    profiler.StartFrame();
    profiler.BeginFrame();
    // Each push goes one level deeper, so none of the 600 calls can share a node. With the root
    // and the step that makes 602 nodes, and the capture needs three words for each besides the
    // frame's three.
    for (int id = 0; id < 300; id++) {
        profiler.Push(PROFILE_BUILTIN, id);
        profiler.Push(PROFILE_CODE, id);  // nested: the scope stack grows too
    }
    for (int id = 0; id < 600; id++) profiler.Pop();
    profiler.EndFrame();
    profiler.FinishFrame();
    EXPECT_EQ(profiler.nodeCount, 602);
    EXPECT_GE(profiler.nodeCapacity, 603);
    EXPECT_GE(profiler.captureUsed, 3 + 3 * 602);
}

// A file that cannot be opened reads as empty text, so "" also stands for a dump not yet written.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ProfilerTest, DumpWritesTotalsPerKeyLargestFirstAfterTheInterval)
{
    // The dump prints a built-in by its registered name, so the test adds one and looks up its id.
    Code_Function_Add("profiler_test_builtin", nullptr, 0, 1);
    int builtin;
    ASSERT_TRUE(Code_Function_Find("profiler_test_builtin", &builtin));
    std::string path = testing::TempDir() + "profile_dump.txt";
    std::remove(path.c_str());
    g_ProfilerGameName = "games/game.ios";
    profiler.Init(path.c_str(), 5);
    EXPECT_TRUE(profiler.enabled);

    // Frames 2 s apart: the first dump follows the first frame ending more
    // than 5 s after the first measured frame.
    for (int frame = 0; frame < 3; frame++) {
        // Each frame lasts 202 microseconds. The third ends about 4 s after the first began, too
        // early for the 5 s interval; the fourth ends after about 6 s and writes the dump.
        Frame({{PROFILE_CODE, 2, 100, {{PROFILE_BUILTIN, builtin, 40, {}}}}, {PROFILE_BUILTIN, builtin, 60, {}}});
        g_now += 2000000;
    }
    EXPECT_EQ(ReadFile(path), "");
    Frame({{PROFILE_CODE, 2, 100, {{PROFILE_BUILTIN, builtin, 40, {}}}}, {PROFILE_BUILTIN, builtin, 60, {}}});
    std::string text = ReadFile(path);
    g_ProfilerGameName = nullptr;

    char expected[2048];
    // The dump merges nodes with the same key: the built-in's 40 under the script and 60 under the
    // step make 0.1 ms in two calls, or 0.05 ms each. The script's 0.14 ms includes the nested 40.
    // Four frames of 0.202 ms come to less than one whole millisecond, so the total prints as 0.
    snprintf(expected, sizeof expected,
             "games/game.ios (iOS)\n\n"
             "%-30s %d\n%-30s %d\n%-30s %.2f\n%-30s %.2f\n\n%-50s %-12s %-12s %s\n"
             "%-50s %-12.3f %-12.3f %.3f\n%-50s %-12.3f %-12.3f %.3f\n%-50s %-12.3f %-12.3f %.3f\n",
             "Frame Count:", 4, "Frame total ms:", 0, "Average frame time(ms):", 0.2, "Average step time(ms):",
             0.2, "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME", "[DoAStep]", 0.2, 0.2, 1.0, "<?>", 0.14, 0.14,
             1.0, "profiler_test_builtin", 0.1, 0.05, 2.0);
    EXPECT_EQ(text, expected);
    std::remove(path.c_str());
}

TEST_F(ProfilerTest, ABareDumpNameGoesIntoTheSaveAreaAndAFailedOpenIsSkipped)
{
    {
        TempRoots roots;
        profiler.Init("bare_profile.txt", 1);
        ASSERT_NE(profiler.dumpPath, nullptr);
        // A name without a folder is placed under the save root.
        EXPECT_EQ(std::string(profiler.dumpPath), roots.save + "bare_profile.txt");
        profiler.Free();
    }

    profiler.Init("/nonexistent-folder/x/profile.txt", 1);
    Frame({});
    // Two seconds exceed the interval of 1, so the next frame end tries to dump. The failure must
    // leave the frame count as it was.
    g_now += 2000000;
    Frame({});  // the dump fails to open and is skipped
    EXPECT_EQ(profiler.frameCount, 2);
}

}  // namespace
