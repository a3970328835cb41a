/*
 * Checks how the header chunk of a built game file ends up in the runner's globals. The tests fill
 * in a GameFile, load it through the LoaderTest fixture and read GameHeader, the room order and
 * the flags the load sets. A table of header cases runs one body over several bytecode versions,
 * and two further tests cover older header tags and the info flags.
 */
#include "data/GameHeader.h"

#include "core/FrameTimer.h"
#include "load/LoaderTestSupport.h"
#include "room/Room.h"
#include "vm/TNObjectBase.h"
#include "world/Run.h"

using namespace loadertest;
using gamebuild::GameFile;

namespace {

struct HeaderCase {
    int version;
    uint32_t versionWord;  // the room count before version 8
    bool layerModel;
    const char* displayName;
    int port;
    bool gameSpeed;
};

const HeaderCase kHeaders[] = {
    // Before version 8 the word at 44 is the room count: no layer model.
    {6, 3, false, "Made with Loomcraft: Brimel", 6502, false},
    {9, 2, true, "Made with Loomcraft: Brimel", 6502, false},
    {10, 2, true, "Shown", 6502, false},
    // 11 to 13 add words the runner does not read before the room order.
    {11, 2, true, "Shown", 6502, false},
    {12, 2, true, "Shown", 6502, false},
    {13, 2, true, "Shown", 6502, false},
    {14, 1, false, "Shown", 6600, false},
    {14, 2, true, "Shown", 6600, true},
    {16, 2, true, "Shown", 6600, true},
};

class GameHeaderVersions : public LoaderTest, public ::testing::WithParamInterface<HeaderCase> {};

// Every row writes the same header values, so a default in the result means that version does not
// take the stored one. Version 9 still shows the built-in display name and 10 shows "Shown"; the
// port 6600 arrives from 14 on. At 14 the version word decides as well: 1 gives neither layer
// model nor game speed, 2 gives both.
TEST_P(GameHeaderVersions, FieldsFollowTheByteCodeVersion)
{
    const HeaderCase& c = GetParam();
    GameFile file;
    file.bytecodeVersion = c.version;
    file.header.versionWord = c.versionWord;
    file.header.roomOrder = {4, 2, 9};
    file.header.displayName = "Shown";
    file.header.debuggerPort = 6600;
    file.header.gameSpeed = 45.0f;
    file.header.lastInstanceId = 100123;
    file.header.windowWidth = 1024;
    // Cleared first, so that a rate of 45 can only come from this load.
    GameTimer.fps = 0;
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(GameHeader.bytecodeVersion, c.version);
    EXPECT_EQ(GameHeader.layerModel, c.layerModel);
    EXPECT_STREQ(GameHeader.displayName, c.displayName);
    EXPECT_EQ(GameHeader.debuggerPort, c.port);
    EXPECT_EQ(GameHeader.newerFixups, c.version > 14);
    EXPECT_EQ(GameHeader.windowWidth, c.version >= 8 ? 1024 : 800);
    EXPECT_STREQ(GameHeader.projectName, "Project");
    EXPECT_EQ(Room_LastInstanceId, 100123u);
    ASSERT_EQ(Room_OrderCount, 3);
    EXPECT_EQ(Room_Order[2], 9);
    EXPECT_EQ(GameHeader.hasGameSpeed, c.gameSpeed);
    EXPECT_EQ(GameTimer.fps, c.gameSpeed ? 45.0 : 0.0);
    EXPECT_EQ(Form_FormatWord, 800);
}

INSTANTIATE_TEST_SUITE_P(Versions, GameHeaderVersions, ::testing::ValuesIn(kHeaders));

class GameHeaderTest : public LoaderTest {};

TEST_F(GameHeaderTest, OlderHeaderTagsSetTheFormatWordInTheChunkLoopOnly)
{
    GameFile file;
    file.header.tag = "GENL";
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(Form_FormatWord, 700);
}

TEST_F(GameHeaderTest, InfoFlagsGiveTheScriptObjectModelAndInAWindowClearsFullScreen)
{
    GameFile file;
    file.header.infoFlags = INFO_FULLSCREEN | INFO_SCRIPT_OBJECTS | INFO_NO_EXTERNAL_CALLS;
    Runner_InAWindow = true;
    // Starts at 0 so that the 1 expected below must come from the header's flag.
    NoExternalCallsFlag = 0;
    ASSERT_EQ(Load(file), 0);
    Runner_InAWindow = false;
    EXPECT_EQ(GameHeader.infoFlags, INFO_SCRIPT_OBJECTS | INFO_NO_EXTERNAL_CALLS);
    EXPECT_TRUE(ScriptObjectModeFlag);
    EXPECT_EQ(NoExternalCallsFlag, 1);
    // Both globals are put back by hand so that later tests start with them off.
    ScriptObjectModeFlag = false;
    NoExternalCallsFlag = 0;
}

}  // namespace
