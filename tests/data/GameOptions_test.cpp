/*
 * Checks that the options chunk gives the same GameOptions in its old and new layouts, and what
 * happens with an unknown layout version, repeated constants or a second chunk. Each test loads a
 * built GameFile and reads the option globals and the constant tables. Tests that load twice call
 * TearDown and SetUp between the loads.
 */
#include "data/GameOptions.h"

#include "core/Error.h"
#include "load/LoaderTestSupport.h"

using namespace loadertest;
using gamebuild::GameFile;

namespace {

class GameOptionsTest : public LoaderTest {};

struct OptionsCase {
    bool newLayout;
    uint32_t flags;
};

TEST_F(GameOptionsTest, BothLayoutsGiveTheSameFlags)
{
    // The last row adds bit 20, which the old layout must carry through unchanged.
    const OptionsCase cases[] = {
        {true, OPTION_NEW_AUDIO | OPTION_ABORT_ON_ERROR | OPTION_MISSING_VARIABLE_MARKER},
        {false, OPTION_NEW_AUDIO | OPTION_ABORT_ON_ERROR | OPTION_MISSING_VARIABLE_MARKER},
        {true, OPTION_SHOW_CURSOR},
        {false, OPTION_SHOW_CURSOR | (1u << 20)},
    };
    for (const OptionsCase& c : cases) {
        GameFile file;
        file.options.newLayout = c.newLayout;
        file.options.flags = c.flags;
        file.options.windowColour = 0x123456;
        ASSERT_EQ(Load(file), 0);
        EXPECT_EQ(GameOptions.flags, c.flags) << c.newLayout;
        EXPECT_EQ(GameOptions.windowColour, 0x123456u);
        EXPECT_EQ(GameOptions.intA, 100);
        EXPECT_EQ(GameOptions.intH, 1);
        EXPECT_EQ(g_AbortOnError, (c.flags & OPTION_ABORT_ON_ERROR) != 0);
        EXPECT_EQ(MissingVariableMarkerOption, (c.flags & OPTION_MISSING_VARIABLE_MARKER) != 0);
        TearDown();
        SetUp();
    }
    // These two globals mirror option bits, so they are cleared for the tests that follow.
    g_AbortOnError = false;
    MissingVariableMarkerOption = false;
}

// Layout version 3 is not read: intH stays 255 where a read chunk gives 1, and the constant A is
// dropped. Only the low 24 flag bits are compared.
TEST_F(GameOptionsTest, NewLayoutOfAnotherVersionKeepsTheDefaults)
{
    GameFile file;
    file.options.layoutVersion = 3;
    file.options.flags = OPTION_NEW_AUDIO;
    file.options.constants = {{"A", "1"}};
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(GameOptions.flags & 0x00FFFFFF, OPTION_SHOW_CURSOR | (0x3Fu << 9) | (1u << 16) | (1u << 18));
    EXPECT_EQ(GameOptions.intH, 255);
    EXPECT_EQ(GameOptions_ConstantCount, 0);
}

// The bit set by the first load has to outlast both the fixture's reset and the old-layout load,
// hence the manual clearing of the flags at the end.
TEST_F(GameOptionsTest, OldLayoutLeavesTheSpatialIndexOptionAlone)
{
    GameFile file;
    file.options.flags = OPTION_SPATIAL_INDEX;
    ASSERT_EQ(Load(file), 0);
    ASSERT_TRUE(Option_IsSet(OPTION_SPATIAL_INDEX));
    TearDown();
    SetUp();
    GameFile old;
    old.options.newLayout = false;
    ASSERT_EQ(Load(old), 0);
    EXPECT_TRUE(Option_IsSet(OPTION_SPATIAL_INDEX));
    GameOptions.flags = 0;
}

// All three constants are kept, duplicates included, while versionMajor takes the last match: "2"
// and then "3" gives 3.
TEST_F(GameOptionsTest, ConstantsAreCopiedAndTheLaterVersionWins)
{
    GameFile file;
    file.options.constants = {{"VersionMajor", "2"}, {"VersionMinor", "5"}, {"VersionMajor", "3"}};
    ASSERT_EQ(Load(file), 0);
    ASSERT_EQ(GameOptions_ConstantCount, 3);
    EXPECT_STREQ(GameOptions_ConstantNames[1], "VersionMinor");
    EXPECT_STREQ(GameOptions_ConstantValues[2], "3");
    EXPECT_EQ(GameOptions.versionMajor, 3);
    EXPECT_EQ(GameOptions.versionMinor, 5);
}

}  // namespace

namespace {

// With the chunk listed twice the count stays 2; appending would give 4.
TEST_F(GameOptionsTest, ASecondOptionsChunkReplacesTheConstants)
{
    GameFile file;
    file.order.insert(file.order.begin() + 2, "OPTN");
    file.options.constants = {{"A", "1"}, {"B", "2"}};
    ASSERT_EQ(Load(file), 0);
    ASSERT_EQ(GameOptions_ConstantCount, 2);
    EXPECT_STREQ(GameOptions_ConstantNames[1], "B");
}

}  // namespace
