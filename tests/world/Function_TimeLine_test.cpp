/*
 * Drives the timeline built-ins on a small loaded game and checks both what they answer and the
 * timeline records they leave behind. The fixture loads three slots, one of them empty, and the
 * tests read moment times back through TimeLine_Get, so an edit is not judged by another built-in
 * alone. Captured log lines tell calls that quietly do nothing from calls that report a problem.
 */
#include "world/Function_TimeLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "load/LoaderTestSupport.h"
#include "world/TimeLine.h"

using gamebuild::GameFile;
using loadertest::Lines;

namespace {

class TimeLineFunctionsTest : public loadertest::LoaderTest {
protected:
    // Timeline 0 "tl_walk" with moments at 0 and 30, an empty slot, and an
    // empty timeline 2 "tl_empty".
    void LoadTimeLines()
    {
        GameFile file;
        int code = file.AddAsm("a", "exit.i");
        file.timelines = {{true, "tl_walk", {{0, code}, {30, code}}}, {false, "", {}}, {true, "tl_empty", {}}};
        ASSERT_EQ(Load(file), 0);
        // Drops whatever the load logged, so that the counts from LinesWith cover only the calls a
        // test makes.
        Lines().clear();
    }

    static std::vector<int> Times(int index)
    {
        // A missing timeline gives an empty vector, just as one without moments does;
        // F_TimeLineExists is what tells the two apart.
        std::vector<int> times;
        CTimeLine* timeline = TimeLine_Get(index);
        for (int i = 0; timeline && i < timeline->GetCount(); i++) times.push_back(timeline->GetTime(i));
        return times;
    }
};

TEST_F(TimeLineFunctionsTest, QueriesOfPresentEmptyAndMissingTimelines)
{
    LoadTimeLines();
    struct Case {
        const char* name;
        BuiltinFunctionProc function;
        // The missing value is expected twice: for index 1, an empty slot inside the table, and
        // for index 9, past its end.
        double walk, empty, missing;
    };
    // An existing timeline without moments answers 0 for size and for max moment, while a missing
    // one answers -1.
    const Case cases[] = {{"exists", F_TimeLineExists, 1, 1, 0},
                          {"size", F_TimeLineSize, 2, 0, -1},
                          {"max moment", F_TimeLineMaxMoment, 30, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuiltinReal(c.function, {Real(0)}), c.walk);
        EXPECT_EQ(BuiltinReal(c.function, {Real(2)}), c.empty);
        EXPECT_EQ(BuiltinReal(c.function, {Real(1)}), c.missing);
        EXPECT_EQ(BuiltinReal(c.function, {Real(9)}), c.missing);
    }
    BuiltinCall name(F_TimeLineName, {Real(2)});
    EXPECT_EQ(name.Text(), "tl_empty");
    BuiltinCall missing(F_TimeLineName, {Real(1)});
    EXPECT_EQ(missing.Text(), "<undefined>");
}

TEST_F(TimeLineFunctionsTest, MomentEditing)
{
    LoadTimeLines();
    // Step 15 lies between the moments at 0 and 30, so the new moment lands at position 1 and the
    // times stay in ascending order.
    BuiltinReal(F_TimeLineMomentAddScript, {Real(0), Real(15), Real(4)});
    EXPECT_EQ(Times(0), (std::vector<int>{0, 15, 30}));
    // A script is stored as twice its index plus one: script 4 reads back as 9.
    EXPECT_EQ(TimeLine_Get(0)->GetEvent(1), 4u * 2 + 1);
    // Step 30 already has a moment, so its event is replaced, now 13 for script 6, and no second
    // moment appears.
    BuiltinReal(F_TimeLineMomentAddScript, {Real(0), Real(30), Real(6)});
    EXPECT_EQ(Times(0), (std::vector<int>{0, 15, 30}));
    EXPECT_EQ(TimeLine_Get(0)->GetEvent(2), 6u * 2 + 1);

    BuiltinReal(F_TimeLineMomentClear, {Real(0), Real(15)});
    // No moment stands at 16, so this clear removes nothing.
    BuiltinReal(F_TimeLineMomentClear, {Real(0), Real(16)});
    EXPECT_EQ(Times(0), (std::vector<int>{0, 30}));
    // Clearing removes the moments but keeps the timeline, hence a max moment of 0 below and not
    // -1.
    BuiltinReal(F_TimeLineClear, {Real(0)});
    EXPECT_EQ(Times(0), std::vector<int>{});
    EXPECT_EQ(BuiltinReal(F_TimeLineMaxMoment, {Real(0)}), 0);

    // Missing timelines change nothing.
    BuiltinReal(F_TimeLineMomentAddScript, {Real(1), Real(5), Real(0)});
    BuiltinReal(F_TimeLineMomentClear, {Real(1), Real(5)});
    BuiltinReal(F_TimeLineClear, {Real(-3)});
    EXPECT_EQ(BuiltinReal(F_TimeLineExists, {Real(1)}), 0);
    EXPECT_EQ(LinesWith("ERROR"), 0);

    // Timeline 2 exists, yet the call only logs the deprecation line and adds no moment.
    BuiltinReal(F_TimeLineMomentAdd, {Real(2), Real(5), Real(0)});
    EXPECT_EQ(LinesWith("timeline_moment_add :: deprecated function"), 1);
    EXPECT_EQ(Times(2), std::vector<int>{});
}

TEST_F(TimeLineFunctionsTest, AddAndDelete)
{
    LoadTimeLines();
    // The new timeline goes after the last slot; the empty slot 1 is not reused. Its default name
    // carries the index, 3.
    EXPECT_EQ(BuiltinReal(F_TimeLineAdd, {}), 3);
    BuiltinCall name(F_TimeLineName, {Real(3)});
    EXPECT_EQ(name.Text(), "__newtimeline3");
    EXPECT_EQ(BuiltinReal(F_TimeLineDelete, {Real(0)}), 1);
    EXPECT_EQ(BuiltinReal(F_TimeLineExists, {Real(0)}), 0);
    // Deleting timeline 0 leaves the others at their indexes.
    EXPECT_EQ(BuiltinReal(F_TimeLineExists, {Real(2)}), 1);
    // Stands before the second delete, which is the one expected to log.
    EXPECT_EQ(LinesWith("ERROR"), 0);
    EXPECT_EQ(BuiltinReal(F_TimeLineDelete, {Real(0)}), 0);
    EXPECT_EQ(LinesWith("Trying to delete non-existing timeline."), 1);
}

}  // namespace
