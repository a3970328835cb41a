/*
 * Exercises code objects built from the code entries of a game image, in the newer and older entry
 * layouts and with damaged fields, together with the global list, live count and growing table
 * that track them. Most tests describe units, call Install, and then inspect or run what Code
 * returns. The damaged-entry test instead points the GameData globals at its own bytes.
 */
#include "vm/CCode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "VMTestSupport.h"
#include "data/GameImage.h"

using ::testing::HasSubstr;
using vmtest::Errors;
using vmtest::VMTest;

namespace {

TEST_F(VMTest, InvalidIndexGivesAnUnlistedCodeWithoutByteCode)
{
    Unit("only", "exit.i");
    Install();
    int live = Code_LiveCount;
    // With one entry installed only index 0 is valid; -1 lies below it, 1 is the first index past
    // the end and 99 is far out.
    for (int index : {-1, 1, 99}) {
        CCode* code = new CCode(index, 0);
        EXPECT_EQ(code->byteCode, nullptr) << index;
        EXPECT_EQ(code->name, nullptr) << index;
        EXPECT_STREQ(code->sourceText, "") << index;
        EXPECT_EQ(Code_Execute(nullptr, nullptr, code, nullptr, 0), 1);
        delete code;
        EXPECT_EQ(Code_LiveCount, live) << index;
    }
}

TEST_F(VMTest, NewerEntryLayoutCarriesCountsAndStartOffset)
{
    gamebuild::ImageCode code;
    code.name = "scr_move";
    code.words = {0x04000001, 0x1E0F0000, 0x04000002, 0x1E0F0000};
    code.locals = 3;
    code.arguments = 2;
    code.startOffset = 8;
    image_.AddCode(code);
    Install();
    CCode* made = Code(0);
    EXPECT_STREQ(made->name, "scr_move");
    EXPECT_EQ(made->kind, 1);
    EXPECT_EQ(made->codeIndex, 0);
    EXPECT_EQ(made->localsCount, 3);
    EXPECT_EQ(made->argumentCount, 2);
    EXPECT_EQ(made->startOffset, 8);
    ASSERT_NE(made->byteCode, nullptr);
    // The length counts bytes while code is indexed by word: four 4-byte words give 16.
    EXPECT_EQ(made->byteCode->length, 16);
    EXPECT_EQ(made->byteCode->locals, 3);
    EXPECT_EQ(made->byteCode->arguments, 2);
    EXPECT_EQ(made->byteCode->code[2], 0x04000002u);
    EXPECT_EQ(made->sourceText, nullptr);  // no debug information
    EXPECT_EQ(made->lineTable, nullptr);
}

TEST_F(VMTest, OlderEntryLayoutHasTheCodeRightAfterTheLength)
{
    Unit("old", "pushi 1\npopz.i");
    image_.codes[0].locals = 9;  // not stored in the older layout
    Install(14);
    CCode* made = Code(0);
    EXPECT_STREQ(made->name, "old");
    EXPECT_EQ(made->localsCount, 0);
    EXPECT_EQ(made->startOffset, 0);
    ASSERT_NE(made->byteCode, nullptr);
    EXPECT_EQ(made->byteCode->code[0], 0x040F0001u);
    // The older layout leaves the code object's own count at 0, but the buffer still gets a number
    // of locals, taken from VARI_LocalCount.
    EXPECT_EQ(made->byteCode->locals, VARI_LocalCount);
    Run(0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(VMTest, CodeListLinksNewestFirstAndUnlinksOnDelete)
{
    Unit("a", "exit.i");
    Unit("b", "exit.i");
    Install();
    EXPECT_EQ(Code_ListHead, Code(1));
    EXPECT_EQ(Code(1)->next, Code(0));
    int live = Code_LiveCount;
    // Both pointers are fetched before the delete because the code object cannot be asked for them
    // afterwards.
    VMBuffer* buffer = Code(1)->byteCode;
    uint32_t* words = buffer->code;
    delete Code(1);
    // The deleted object must leave codes_ as well, or the fixture would keep a dangling pointer.
    codes_.pop_back();
    EXPECT_EQ(Code_LiveCount, live - 1);
    EXPECT_EQ(Code_ListHead, Code(0));
    // The buffer and the game data's words outlive the code object.
    EXPECT_EQ(buffer->code, words);
    EXPECT_EQ(words[0], 0x1D020000u);
}

TEST_F(VMTest, DebugInformationGivesSourceAndLineTable)
{
    int unit = Unit("dbg", "pushi 1\npopz.i");
    // Each pair joins a byte code offset to a position in the source. Offset 4 is the second
    // instruction, and position 5 is the "t" after the five characters of "one\r\n", so looking up
    // offset 4 yields the line "two".
    image_.SetDebug(unit, {{0, 0}, {4, 5}}, "one\r\ntwo");
    Install();
    CCode* code = Code(unit);
    ASSERT_NE(code->sourceText, nullptr);
    EXPECT_STREQ(code->sourceText, "one\r\ntwo");
    ASSERT_NE(code->lineTable, nullptr);
    EXPECT_EQ(code->lineTable->length, 16);
    const VMDebugRecord* record = VMBuffer_FindDebugRecord(code->lineTable, 4);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(VM_GetSourceLine(record, code->sourceText), "two");
}

TEST_F(VMTest, DamagedEntriesAreRefusedWhenRun)
{
    // A hand-made image: entries whose fields point outside it.
    alignas(4) static uint8_t bytes[64];
    memset(bytes, 0, sizeof bytes);
    // An entry is five 32-bit words, 20 bytes. In a 64-byte image 44 bytes of code would fit only
    // if they began at byte 20 or earlier.
    uint32_t fields[] = {
        8, 44, 0, 12, 0,           // entry at 0: length 44 runs past the image
        0, 4, 0, 0x7FFFFFF0, 0,    // entry at 20: position far outside
    };
    memcpy(bytes, fields, sizeof fields);
    memcpy(bytes + 48, "bad\0", 4);
    ((uint32_t*)bytes)[0] = 48;  // the first entry is named "bad"
    // The third entry starts at 60, leaving 4 of the 20 bytes an entry needs, so the entry itself
    // cannot be read and its message differs from the other two.
    static uint32_t offsets[] = {0, 20, 60};
    GameData_Reset();
    GameData_Base = bytes;
    GameData_Size = sizeof bytes;
    GameData_BytecodeVersion = 17;
    GameData_HasCodeChunk = true;
    GameData_CodeCount = 3;
    GameData_CodeOffsets = offsets;
    struct Case {
        int index;
        const char* message;
    } cases[] = {
        {0, "Cannot run bad: byte code outside the game data"},
        {1, "Cannot run <unknown>: byte code outside the game data"},
        {2, "Cannot run <unknown>: code entry outside the game data"},
    };
    for (const Case& c : cases) {
        Errors().clear();
        CCode code(c.index, 0);
        // Construction still yields a buffer for a damaged entry; the refusal comes from running
        // it.
        ASSERT_NE(code.byteCode, nullptr);
        Code_Execute(nullptr, nullptr, &code, nullptr, 0);
        ASSERT_EQ(Errors().size(), 1u) << c.index;
        EXPECT_THAT(Errors()[0].text, HasSubstr(c.message));
    }
}

TEST_F(VMTest, CodeTableGrowsFromTheEntryCountByHalf)
{
    for (int i = 0; i < 4; i++) Unit("u", "exit.i");
    Install();
    // Emptied so that slot numbers start at 0 and the capacity depends only on the creates below.
    Code_ClearTable();
    struct Step {
        int creates;
        int capacity;
    } steps[] = {{1, 4}, {4, 4}, {5, 6}, {7, 9}};
    int made = 0;
    for (const Step& step : steps) {
        while (made < step.creates) {
            // The entry index wraps around the four units, while the returned slot number keeps
            // counting up.
            EXPECT_EQ(Code_Create(made % 4, 0), made);
            made++;
        }
        EXPECT_EQ(Code_TableCapacity(), step.capacity) << step.creates;
    }
    EXPECT_EQ(Code_Get(made), nullptr);
    EXPECT_EQ(Code_Get(-1), nullptr);
    EXPECT_STREQ(Code_Get(0)->name, "u");
    Code_ClearTable();

    image_.codes.resize(1);
    Install();
    Code_ClearTable();
    Code_Create(0, 0);
    Code_Create(-1, 0);  // a slot without code
    // Half of 1 rounds down to 0, yet the second create needs a slot, so the capacity has to reach
    // 2.
    EXPECT_EQ(Code_TableCapacity(), 2);
    EXPECT_EQ(Code_Get(1), nullptr);
    Code_ClearTable();
}

TEST_F(VMTest, ExecutingEmptyByteCodeRunsNothing)
{
    gamebuild::ImageCode empty;
    empty.name = "empty";
    image_.AddCode(empty);
    Install();
    RValue result = {};
    RValue_SetReal(&result, 3);
    EXPECT_EQ(Code_ExecuteEvent(nullptr, nullptr, Code(0), &result, 0), 1);
    EXPECT_EQ(Code_ExecuteScript(nullptr, nullptr, Code(0), &result, 0), 1);
    // The 3 stored beforehand survives both calls, which shows that running empty code leaves the
    // result alone.
    EXPECT_EQ(result.val, 3);
    EXPECT_EQ(Code(0)->byteCode->handlers, nullptr);  // never prepared
}

}  // namespace
