/*
 * Checks timelines, tables of moments that each pair a step time with an event value. Some tests
 * load a built game through the chunk reader, intact or damaged; others create an empty timeline
 * and fill it with script moments. Results are read back through lookups by timeline index, moment
 * index or time. Two rules recur: moments stay in ascending time order, and a timeline's index
 * never shifts when another is deleted.
 */
#include "world/TimeLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "load/LoaderTestSupport.h"
#include "vm/CCode.h"
#include "world/Events.h"

using namespace loadertest;
using gamebuild::GameFile;

namespace {

class TimeLineTest : public LoaderTest {};

std::vector<int> Times(const CTimeLine* timeline)
{
    std::vector<int> times;
    for (int i = 0; i < timeline->GetCount(); i++) times.push_back(timeline->GetTime(i));
    return times;
}

TEST_F(TimeLineTest, ChunkGivesTheTableNamesAndMoments)
{
    GameFile file;
    int a = file.AddAsm("a", "exit.i");
    int b = file.AddAsm("b", "exit.i");
    // The absent middle entry still takes index 1, so "tl_two" is found at 2 and the count is 3.
    file.timelines = {{true, "tl_one", {{0, a}, {30, b}}}, {false, "", {}}, {true, "tl_two", {}}};
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(TimeLine_GetCount(), 3);
    EXPECT_TRUE(TimeLine_Exists(0));
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_FALSE(TimeLine_Exists(3));
    EXPECT_FALSE(TimeLine_Exists(-1));
    EXPECT_STREQ(TimeLine_GetName(2), "tl_two");
    EXPECT_STREQ(TimeLine_GetName(1), "<undefined>");
    EXPECT_EQ(TimeLine_Find("tl_two"), 2);
    EXPECT_EQ(TimeLine_Find("none"), -1);
    CTimeLine* one = TimeLine_Get(0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(Times(one), (std::vector<int>{0, 30}));
    auto* event = (CEvent*)one->GetEvent(1);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->code->codeIndex, b);
    EXPECT_STREQ(event->name, "");
    EXPECT_EQ(one->GetEvent(2), 0u);
    // Out of range gives 0, which is also the valid time of moment 0, so the result alone does not
    // tell the two apart.
    EXPECT_EQ(one->GetTime(-1), 0);
}

TEST_F(TimeLineTest, DamagedEntriesAreALoadError)
{
    struct Case {
        const char* name;
        // Offset 0 holds the name, 4 the moment count and 12 the action list of the first moment.
        uint32_t at;  // inside the first entry
        uint32_t value;
        const char* expected;
    };
    const Case cases[] = {
        {"moment count past the file", 4, 0x20000000, "Damaged game file: TMLN chunk: timeline moments"},
        {"action list outside", 12, 0xFFFFFFF0, "Damaged game file: TMLN chunk: action list"},
        {"name outside", 0, 0xFFFFFFF0, "Damaged game file: TMLN chunk: timeline name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built afresh for each case, so that one case's damage does not carry into the next.
        GameFile file;
        file.timelines = {{true, "tl", {{3, file.AddAsm("a", "exit.i")}}}};
        std::vector<uint8_t> bytes = file.Build();
        DamageFirstEntry(bytes, file, "TMLN", c.at, c.value);
        EXPECT_EQ(LoadBytes(bytes), 1);
        EXPECT_NE(LineStarting(c.expected), "") << LineStarting("Damaged");
    }
}

TEST_F(TimeLineTest, ScriptMomentsKeepTheTimesAscending)
{
    int index = TimeLine_AddNew();
    CTimeLine* timeline = TimeLine_Get(index);
    for (int time : {10, 20, 15}) TimeLine_AddScript(timeline, time, 1);
    EXPECT_EQ(Times(timeline), (std::vector<int>{10, 15, 20}));
    TimeLine_AddScript(timeline, 20, 7);
    EXPECT_EQ(Times(timeline), (std::vector<int>{10, 15, 20}));
    // A script moment's value is twice the script index plus one: script 7 replaced script 1 at
    // time 20, giving 15. A loaded moment holds a CEvent pointer instead.
    EXPECT_EQ(timeline->GetEvent(2), 15u);
    timeline->AddScriptMoment(15, 3);  // a time that has one: nothing
    // This 3 is 2 * 1 + 1, from script 1 added at time 15 above, not the argument just passed.
    EXPECT_EQ(timeline->GetEvent(1), 3u);
    timeline->DeleteMoment(25);
    timeline->DeleteMoment(15);
    EXPECT_EQ(Times(timeline), (std::vector<int>{10, 20}));
    EXPECT_EQ(timeline->timeCount, 2);
    timeline->DeleteMoment(20);
    timeline->DeleteMoment(20);
    EXPECT_EQ(Times(timeline), (std::vector<int>{10}));
    timeline->Clear();
    EXPECT_EQ(timeline->GetCount(), 0);
    timeline->DeleteMoment(10);
}

TEST_F(TimeLineTest, MomentLookups)
{
    CTimeLine* timeline = TimeLine_Get(TimeLine_AddNew());
    EXPECT_EQ(timeline->FindFirstMoment(3.0), 0);
    EXPECT_EQ(timeline->FindLastMoment(3.0), -1);
    for (int time : {5, 10, 11}) timeline->AddScriptMoment(time, 0);
    struct Case {
        double position;
        // first is the index of the earliest moment at or after the position, or the count if
        // there is none; last is the latest at or before it, or -1. Position 10.5 lies between
        // times 10 and 11, so first is 2 and last is 1; they are equal only on an exact hit.
        int first, last;
    };
    const Case cases[] = {{10.5, 2, 1}, {4, 0, -1}, {10, 1, 1}, {11, 2, 2}, {12, 3, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(timeline->FindFirstMoment(c.position), c.first) << c.position;
        EXPECT_EQ(timeline->FindLastMoment(c.position), c.last) << c.position;
    }
    EXPECT_EQ(timeline->FindMomentByTime(10), 1);
    EXPECT_EQ(timeline->FindMomentByTime(6), -1);
}

// A deleted timeline leaves its slot empty: the others keep their indices.
TEST_F(TimeLineTest, AddAndDeleteKeepTheIndices)
{
    GameFile file;
    for (int i = 0; i < 5; i++) file.timelines.push_back({true, "tl" + std::to_string(i), {}});
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(TimeLine_AddNew(), 5);
    EXPECT_STREQ(TimeLine_GetName(5), "__newtimeline5");
    EXPECT_TRUE(TimeLine_Delete(1));
    EXPECT_FALSE(TimeLine_Delete(1));
    EXPECT_FALSE(TimeLine_Delete(9));
    EXPECT_EQ(TimeLine_GetCount(), 6);
    EXPECT_EQ(TimeLine_Get(1), nullptr);
    EXPECT_STREQ(TimeLine_GetName(2), "tl2");
    EXPECT_EQ(TimeLine_Find("tl1"), -1);
    // The count includes the emptied slot, so a new timeline is appended at 6 and does not reuse
    // index 1.
    EXPECT_EQ(TimeLine_AddNew(), 6);
}

}  // namespace
