/*
 * Tests the translation between variable names, slots and ids. Ids of user variables start at
 * 100000 while built-ins keep their small registration index, so the expected numbers depend on
 * the order of the calls in a test. The fixture registers two built-ins and selects bytecode
 * version 15 before a test body runs. Some tests fill the global and instance tables by scope
 * number; others build a byte image of local names, load it and look names up by code name, scope
 * and id.
 */
#include "vm/Code_Variable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/GameImage.h"
#include "host/Runner_Reset.h"
#include "vm/BuiltinVariable.h"
#include "vm/TNObjectBase.h"

namespace {

bool GetNothing(CInstance*, int, RValue*) { return true; }

struct VariableNameTest : ::testing::Test {
    void SetUp() override
    {
        Runner_ResetAll();
        // The list of built-ins is emptied before the two registrations, so that x gets index 0
        // and room index 1, the numbers the tests expect.
        BuiltinVariable_Clear();
        BuiltinVariable_Register("x", GetNothing, nullptr);
        BuiltinVariable_Register("room", GetNothing, nullptr);
        GameData_BytecodeVersion = 15;
    }
    void TearDown() override
    {
        BuiltinVariable_Free();
        Runner_ResetAll();
    }
};

TEST_F(VariableNameTest, FindOrAddAddsOnceAndKnowsBuiltins)
{
    EXPECT_EQ(Variable_Find("speed_y"), -1);
    int first = Code_Variable_FindOrAdd("speed_y");
    EXPECT_EQ(first, 100000);
    EXPECT_EQ(Code_Variable_FindOrAdd("other"), 100001);
    EXPECT_EQ(Code_Variable_FindOrAdd("speed_y"), first);
    EXPECT_EQ(Variable_Find("speed_y"), first);
    EXPECT_EQ(Code_Variable_FindOrAdd("room"), 1);
    EXPECT_EQ(Variable_Find("room"), -1);  // built-ins never enter the list
    // The lookup of room used up no id, so this new name follows directly on 100001.
    EXPECT_EQ(Code_Variable_FindOrAdd("third"), 100002);
}

TEST_F(VariableNameTest, SetNameByScope)
{
    // With 3 instance slots, hp at slot 2 takes the last one and too_far at slot 3 gets -1.
    Code_Variable_InitTables(2, 3);
    struct Case {
        const char* name;
        int scope;
        int slot;
        int id;
    } cases[] = {
        {"hp", -1, 2, 100002},     {"score_total", -5, 0, 100000}, {"x", -6, 7, 0},
        {"not_builtin", -6, 0, -1}, {"ignored", -7, 4, 100004},    {"too_far", -1, 3, -1},
        {"negative", -5, -1, -1},
    };
    // An accepted slot yields 100000 + slot, so hp at slot 2 gives 100002. Scope -6 disregards the
    // slot: x at slot 7 yields its built-in index 0. Scope -7 yields an id too, but the name lands
    // in no instance slot, as the lookup of "ignored" below shows.
    for (const Case& c : cases) EXPECT_EQ(Code_Variable_SetName(c.name, c.scope, c.slot), c.id) << c.name;
    EXPECT_EQ(Code_Variable_FindInstanceSlot("hp"), 2);
    EXPECT_EQ(Code_Variable_FindGlobalSlot("score_total"), 0);
    EXPECT_EQ(Code_Variable_FindGlobalSlot("hp"), -1);
    EXPECT_EQ(Code_Variable_FindInstanceSlot("ignored"), -1);
    EXPECT_EQ(Code_Variable_FindInstanceSlot(nullptr), -1);

    // Naming a slot again replaces the name.
    Code_Variable_SetName("mp", -1, 2);
    EXPECT_EQ(Code_Variable_FindInstanceSlot("hp"), -1);
    EXPECT_EQ(Code_Variable_FindInstanceSlot("mp"), 2);
}

TEST_F(VariableNameTest, FindSlotByObjectPicksTheTableByObjectAndMode)
{
    Code_Variable_InitTables(1, 1);
    Code_Variable_SetName("g", -5, 0);
    Code_Variable_SetName("i", -1, 0);
    TNObjectBase global;
    TNObjectBase plain;
    // Both globals outlive this test, so their values are kept here and put back at the end; the
    // checks in between are EXPECTs, which do not leave the test early.
    TNObjectBase* previousGlobal = GlobalObject;
    bool previousMode = ScriptObjectModeFlag;
    GlobalObject = &global;

    ScriptObjectModeFlag = false;
    EXPECT_EQ(Code_Variable_FindSlotByObject(&global, "g"), 0);
    EXPECT_EQ(Code_Variable_FindSlotByObject(&global, "i"), -1);
    EXPECT_EQ(Code_Variable_FindSlotByObject(&plain, "i"), 0);
    // In this mode even the global object is searched through the instance table, so g is no
    // longer found and i is.
    ScriptObjectModeFlag = true;
    EXPECT_EQ(Code_Variable_FindSlotByObject(&global, "g"), -1);
    EXPECT_EQ(Code_Variable_FindSlotByObject(&global, "i"), 0);

    GlobalObject = previousGlobal;
    ScriptObjectModeFlag = previousMode;
}

// A game image holding a locals block and its texts.
struct LocalsImage {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(4, 0);  // offset 0 means none

    uint32_t Text(const char* text)
    {
        uint32_t offset = (uint32_t)bytes.size();
        bytes.insert(bytes.end(), text, text + strlen(text) + 1);
        return offset;
    }
    void U32(uint32_t value)
    {
        for (int i = 0; i < 4; i++) bytes.push_back((uint8_t)(value >> (8 * i)));
    }
};

TEST_F(VariableNameTest, NamesByScopeInNewerGameData)
{
    Code_Variable_InitTables(2, 2);
    Code_Variable_SetName("gold", -5, 1);
    Code_Variable_SetName("hp", -1, 0);

    LocalsImage image;
    uint32_t script = image.Text("Script_move");
    uint32_t other = image.Text("Object_o_Step_0");
    uint32_t dx = image.Text("dx"), dy = image.Text("dy"), i = image.Text("i");
    // The texts come first so that their offsets are known when the block is written; here the
    // block starts at 4 + 12 + 16 + 3 + 3 + 2 = 40.
    size_t block = image.bytes.size();
    image.U32(2);
    // An entry is the local count, the offset of the code name, then a pair of index and name
    // offset for each local.
    image.U32(2), image.U32(script), image.U32(0), image.U32(dx), image.U32(1), image.U32(dy);
    image.U32(2), image.U32(other), image.U32(0), image.U32(i), image.U32(1), image.U32(0);
    ASSERT_TRUE(Code_Variable_LoadLocalNames(image.bytes.data(), image.bytes.size(), block));

    struct Case {
        const char* code;
        int scope;
        int id;
        const char* name;
    } cases[] = {
        {"Script_move", -7, 100000, "dx"},
        {"Script_move", -12, 100001, "dy"},
        {"Script_move", -7, 100002, "<unknown variable>"},  // beyond the local count
        {"Object_o_Step_0", -7, 100000, "i"},
        {"Object_o_Step_0", -7, 100001, "<unknown variable>"},  // null name
        {"no_such_code", -7, 100000, "<unknown variable>"},
        {nullptr, -7, 100000, "<unknown variable>"},
        {nullptr, -5, 100001, "gold"},
        {nullptr, -5, 100000, "<unknown variable>"},  // declared count, no name
        {nullptr, -5, 100002, "<unknown variable>"},
        {nullptr, -1, 100000, "hp"},
        {nullptr, -9, 100000, "hp"},
        {nullptr, -11, 100000, "hp"},
        {nullptr, 100001, 100000, "hp"},  // an instance id
        {nullptr, -2, 100000, "<unknown variable>"},
        {nullptr, -3, 100000, "<unknown variable>"},
        {nullptr, 5, 100000, "<unknown variable>"},  // an object index
        {nullptr, -1, 99999, "<unknown variable>"},
        {nullptr, -1, 100005, "<unknown variable>"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(Code_Variable_GetNameInScope(c.code, c.scope, c.id), c.name)
            << (c.code ? c.code : "(none)") << " scope " << c.scope << " id " << c.id;
    }
    // GetName takes ids below 100000 as built-in indexes: 1 is room, and 7 lies past the two
    // registered.
    EXPECT_STREQ(Code_Variable_GetName(nullptr, -1, 1), "room");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, -1, 7), "<unknown built-in variable>");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, -1, 100000), "hp");
}

TEST_F(VariableNameTest, OlderGameDataNamesFromTheFlatList)
{
    GameData_BytecodeVersion = 14;
    Code_Variable_FindOrAdd("a");
    Code_Variable_FindOrAdd("b");
    // Scope and code name play no part here: the id minus 100000 is the position in the list, so
    // 100001 is b.
    EXPECT_STREQ(Code_Variable_GetNameInScope(nullptr, -2, 100001), "b");
    EXPECT_STREQ(Code_Variable_GetNameInScope("anything", -7, 100000), "a");
    EXPECT_STREQ(Code_Variable_GetNameInScope(nullptr, -1, 100002), "<unknown variable>");
    EXPECT_STREQ(Code_Variable_GetNameInScope(nullptr, -1, 5), "<unknown variable>");
}

TEST_F(VariableNameTest, DamagedLocalsBlocksAreRefused)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> words;  // the block; texts follow it
        size_t cut;                   // bytes dropped from the end of the image
    } cases[] = {
        {"entry count beyond the data", {1000000}, 0},
        {"local count beyond the data", {1, 50000, 0}, 0},
        {"block cut inside an entry", {1, 1, 0, 0}, 0},
        {"name offset past the end", {1, 1, 0, 0, 0xFFFFFF}, 0},
        {"text without its terminator", {1, 1, 0, 0, 24}, 1},
    };
    for (const Case& c : cases) {
        LocalsImage image;
        // The block starts at 4, so five words end at 24, where the text lands. Offset 24 in the
        // last case is therefore in range, and the load fails because the cut drops the terminator
        // at byte 26. With four words the block ends at 20, and the 3 text bytes cannot fill the
        // missing fifth word.
        size_t block = image.bytes.size();
        for (uint32_t word : c.words) image.U32(word);
        image.Text("dx");
        image.bytes.resize(image.bytes.size() - c.cut);
        EXPECT_FALSE(Code_Variable_LoadLocalNames(image.bytes.data(), image.bytes.size(), block)) << c.what;
    }
    LocalsImage empty;
    empty.U32(0);
    // The image is 8 bytes long: a zero count at 4 is a valid empty block, while at 6 just 2 bytes
    // are left for a 4-byte count.
    EXPECT_TRUE(Code_Variable_LoadLocalNames(empty.bytes.data(), empty.bytes.size(), 4));
    EXPECT_FALSE(Code_Variable_LoadLocalNames(empty.bytes.data(), empty.bytes.size(), 6));
}

}  // namespace
