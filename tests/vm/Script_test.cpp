/*
 * Checks how scripts are found by name, run with arguments and prepared, and how broken script
 * data is turned away. Most tests add scripts or code units to the fixture's image and call
 * Install, after which the script table and GlobalObject can be examined. Two tests call the
 * loader by hand instead, one to prepare without a code chunk and one to feed it raw chunk words.
 */
#include "vm/Script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HandlerTestSupport.h"
#include "core/Error.h"
#include "data/GameImage.h"
#include "world/Run.h"

using ::testing::HasSubstr;
using handlertest::HandlerTest;
using handlertest::Text;

namespace {

using ScriptTest = HandlerTest;

TEST_F(ScriptTest, TheLastScriptOfANameWinsAndEachKeepsItsName)
{
    Script("move", "exit.i");
    Script("jump", "exit.i");
    Script("move", "exit.i");
    image_.AddScript("", -1);  // an empty slot
    Install();
    EXPECT_EQ(Script_Count(), 4);
    EXPECT_EQ(Script_Find("move"), 2);
    EXPECT_EQ(Script_Find("jump"), 1);
    EXPECT_EQ(Script_Find("Move"), -1);
    EXPECT_STREQ(Script_GetName(0), "move");
    EXPECT_STREQ(Script_GetName(2), "move");
    // Both scripts are called "move", so this compares addresses: each entry must hold a string of
    // its own.
    EXPECT_NE(Script_GetName(0), Script_GetName(2));
    // Index 3 is the empty slot. It counts towards Script_Count, yet it reads as missing, just
    // like -1 and the index past the end.
    const int missing[] = {-1, 3, 4};
    for (int index : missing) {
        EXPECT_STREQ(Script_GetName(index), "<undefined>") << index;
        EXPECT_FALSE(Script_Exists(index)) << index;
    }
    EXPECT_TRUE(Script_Exists(1));
    EXPECT_EQ(Script_Get(4), nullptr);
}

TEST_F(ScriptTest, PerformRunsTheScriptWithItsArgumentsAndConsumesThem)
{
    int minus = Script("minus", "pushbltn @0\npushbltn @1\nsub.v.v\nret.v");
    int empty = Script("empty", "");
    Install();
    // The subtraction takes argument 1 from argument 0, so once values[0] is set to 10 the result
    // is 10 - 4 = 6. The string serves the first call, which must change neither the arguments nor
    // the result.
    RValue values[2] = {Str("unused"), Real(4)};
    ArrayRow row = {2, values};
    RValue result = Real(-1);
    EXPECT_TRUE(Script_Perform(empty, nullptr, nullptr, 2, &result, &row));
    EXPECT_EQ(Text(values[0]), "unused");  // an empty script leaves them
    EXPECT_EQ(result.val, -1);

    RValue_SetReal(&values[0], 10);
    EXPECT_TRUE(Script_Perform(minus, nullptr, nullptr, 2, &result, &row));
    EXPECT_EQ(result.val, 6);
    EXPECT_EQ(values[0].kind, KIND_UNDEFINED);
    EXPECT_EQ(values[1].kind, KIND_UNDEFINED);

    EXPECT_FALSE(Script_Perform(-1, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_FALSE(Script_Perform(Script_Count(), nullptr, nullptr, 0, &result, nullptr));
}

TEST_F(ScriptTest, PreparationRunsTheGlobalInitialisationOnce)
{
    int init = Unit("init", "pushglb 0\npush.i 1\nadd.i.v\npop.v.v global.0");
    image_.globalInit.push_back(init);
    // One run turns 41 into 42; a second run would leave 43.
    SetGlobal(0, Real(41));
    Install();
    EXPECT_EQ(GlobalObject->slots[0].val, 42);
}

TEST_F(ScriptTest, ObjectModeRunsScriptsThatStartAtZeroDuringPreparation)
{
    Script("starter", "push.d 7\nconv.d.v\npop.v.v global.1");
    // The script runs inside Install, so the flag has to be set before it. It is global and is
    // cleared again for the tests that follow.
    ScriptObjectModeFlag = true;
    Install();
    ScriptObjectModeFlag = false;
    EXPECT_EQ(GlobalObject->slots[1].val, 7);
}

TEST_F(ScriptTest, GameDataWithoutCodeCannotBePrepared)
{
    Script("first", "exit.i");
    image_.Install();
    GameData_HasCodeChunk = false;
    const std::vector<uint32_t>& chunk = image_.ScriptChunk();
    ASSERT_TRUE(Script_Load((const uint8_t*)chunk.data(), chunk.size() * 4));
    EXPECT_FALSE(Script_Prepare());
    ASSERT_NE(Error_GetLastText(), nullptr);
    EXPECT_THAT(Error_GetLastText(), HasSubstr("COMPILATION ERROR in Script: first\n"));
    New_Room = -1;
}

TEST_F(ScriptTest, ACompiledScriptHasNoText)
{
    Script("compiled", "exit.i");
    Install();
    char* text = Script_Get(0)->GetText();
    EXPECT_STREQ(text, "");
    MemoryManager_Free(text);
}

TEST_F(ScriptTest, DamagedChunksAreRefused)
{
    image_.Install();
    // Five entries are announced but two words follow. After that, one entry points far outside
    // its chunk, and a length of two bytes cannot even hold the count.
    const uint32_t tooMany[] = {5, 0, 0};
    EXPECT_FALSE(Script_Load((const uint8_t*)tooMany, sizeof tooMany));
    const uint32_t outside[] = {1, 0x7FFFFFF0u};
    EXPECT_FALSE(Script_Load((const uint8_t*)outside, sizeof outside));
    EXPECT_FALSE(Script_Load((const uint8_t*)outside, 2));
    const uint32_t shortGlobal[] = {3, 1};
    EXPECT_FALSE(Script_LoadGlobalInit((const uint8_t*)shortGlobal, sizeof shortGlobal));
}

}  // namespace
