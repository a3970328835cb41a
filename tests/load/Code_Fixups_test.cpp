/*
 * Builds small games from instruction text, loads them through the start-up path and inspects what
 * linking did to their code. Values stored by global initialisation are read back by name; for
 * finer checks the operand words in the loaded image are read directly through GameData_Base and
 * GameData_CodeOffsets. The failure cases rely on the base fixture, whose hooks record exits and
 * log lines, so a fatal load comes back as status 1 and can be examined.
 */
#include "load/Code_Fixups.h"

#include "load/LoaderTestSupport.h"
#include "vm/BuiltinVariable.h"
#include "vm/Code_Variable.h"
#include "vm/VariableAccess.h"

using namespace loadertest;
using gamebuild::GameFile;

namespace {

class CodeFixups : public LoaderTest {
protected:
    // The name is tried with Variable_Find first; a negative id falls back to the global slot,
    // whose id is the slot plus 100000. A value that is not real comes back as -1, so expected
    // results must differ from that.
    double GlobalReal(const char* name)
    {
        int id = Variable_Find(name);
        if (id < 0) id = Code_Variable_FindGlobalSlot(name) + 100000;
        RValue value = {};
        EXPECT_TRUE(GlobalObject_GetVariableById(id, (int)0x80000000, &value)) << name;
        return value.kind == KIND_REAL ? value.val : -1;
    }
};

TEST(CodeFixupsRemap, OldInstructionNumbersMapToTheNewOnes)
{
    // The mapping is not one to one: 17, 19 and 22 all end as 21, so it cannot be run backwards.
    const int table[][2] = {{0, 0}, {1, 5}, {16, 20}, {17, 21}, {19, 21}, {22, 21}, {23, 22}, {30, 29}, {31, 31}};
    for (const auto& row : table) EXPECT_EQ(Code_RemapOpcode(row[0]), row[1]) << row[0];
}

// Global initialisation code: sums through a loop and a comparison, calls a
// built-in and a script by name, and stores into two globals.
const char* const kProgram = R"(
    push.d 0
    pop.v.d global.$sum
    push.d 0
    pop.v.d global.$i
loop:
    push.v global.$i
    push.d 5
    set.d.v lt
    bf done
    push.v global.$sum
    push.v global.$i
    add.v.v
    pop.v.v global.$sum
    push.v global.$i
    push.d 1
    add.d.v
    pop.v.v global.$i
    b loop
done:
    push.d 16
    conv.d.v
    call.i sqrt, 1
    pop.v.v global.$root
    exit.i
)";

TEST_F(CodeFixups, ChainsAreLinkedInBothLayoutsAndOldCodeIsRenumbered)
{
    // The loop adds 0 to 4, which leaves sum at 10 and i at 5, and sqrt(16) gives 4. A wrongly
    // renumbered instruction or a broken link would change these.
    for (int version : {13, 16}) {
        GameFile file;
        file.bytecodeVersion = version;
        int code = file.AddAsm("GlobalScript_init", kProgram);
        ASSERT_GE(code, 0);
        file.globalInit.push_back(code);
        ASSERT_EQ(Load(file), 0) << version;
        EXPECT_EQ(GlobalReal("sum"), 10.0) << version;
        EXPECT_EQ(GlobalReal("i"), 5.0) << version;
        EXPECT_EQ(GlobalReal("root"), 4.0) << version;
        if (version > 14) {
            EXPECT_TRUE(Logged("got 3 global variables"));
        }
        // Two loads share one test, so the fixture is cycled by hand; the last SetUp pairs with
        // the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(CodeFixups, ScriptsAreFoundByNameForCalls)
{
    GameFile file;
    int body = file.AddAsm("Script_seven", "push.d 7\nconv.d.v\nret.v");
    file.AddScript("seven", body);
    int init = file.AddAsm("GlobalScript_init", "call.i seven, 0\npop.v.v global.$x\nexit.i");
    file.globalInit.push_back(init);
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(GlobalReal("x"), 7.0);
}

TEST_F(CodeFixups, UnknownFunctionIsFatalAndEndsTheProcess)
{
    GameFile file;
    // The entry is not in globalInit, so the failure comes from linking the name and not from
    // running the call.
    file.AddAsm("Script_a", "call.i no_family_registers_this, 0\npopz.v\nexit.i");
    EXPECT_EQ(Load(file), 1);
    ASSERT_FALSE(Exits().empty());
    EXPECT_EQ(Exits()[0], 1);
    EXPECT_NE(LineStarting("ERROR!!! :: "), "");
    bool named = false;
    for (const std::string& line : Lines()) named |= line.find("Unable to find function no_family_registers_this") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_TRUE(Logged("Failed to load the game"));
}

TEST_F(CodeFixups, UnknownBuiltinVariableIsFatal)
{
    GameFile file;
    file.AddAsm("Script_a", "pushbltn.v $no_such_builtin\npopz.v\nexit.i");
    EXPECT_EQ(Load(file), 1);
    bool named = false;
    for (const std::string& line : Lines()) named |= line.find("Unable to find variable no_such_builtin") != std::string::npos;
    EXPECT_TRUE(named);
    ASSERT_FALSE(Exits().empty());
    EXPECT_EQ(Exits()[0], 1);
}

}  // namespace

namespace {

bool GetSeven(CInstance*, int, RValue* out)
{
    out->kind = KIND_REAL;
    out->val = 7;
    return true;
}

// The operand word of a code entry's instruction at word index at.
uint32_t Operand(int code, size_t at)
{
    const uint8_t* entry = GameData_Base + GameData_CodeOffsets[code];
    return Form_ReadU32(entry + 20 + 4 * at);
}

TEST_F(CodeFixups, SlotMinusSixPlacesABuiltinWhateverTheScopeSays)
{
    BuiltinVariable_Register("fixup_seven", GetSeven, nullptr);
    int builtin = BuiltinVariable_Find("fixup_seven");
    ASSERT_GE(builtin, 0);
    GameFile file;
    int code = file.AddAsm("Script_a", "pushbltn.v $fixup_seven\npop.v.v global.$copy\nexit.i");
    std::vector<uint8_t> bytes = file.Build();
    // The first record's scope field: an instance scope.
    uint32_t scope = file.chunkOffsets["VARI"] + 8 + 12 + 4;
    // The offset skips 8 bytes of chunk header, 12 ahead of the first record and that record's
    // first word.
    uint32_t self = (uint32_t)-1;
    memcpy(&bytes[scope], &self, 4);
    ASSERT_EQ(LoadBytes(bytes), 0);
    EXPECT_EQ(Operand(code, 1) & 0x0FFFFFFF, (uint32_t)builtin);
    BuiltinVariable_Clear();
}

TEST_F(CodeFixups, OlderLayoutKeepsTheTopBitsOfEveryOperand)
{
    GameFile file;
    file.bytecodeVersion = 13;
    // "!" sets bit 28 of the reference; the last one keeps it.
    int code = file.AddAsm("Script_a", "push.d 1\npop.v.d global.$x\npush.d 2\npop.v.d global.$x!\nexit.i");
    ASSERT_EQ(Load(file), 0);
    int id = Variable_Find("x");
    ASSERT_GE(id, 0);
    const uint8_t* entry = GameData_Base + GameData_CodeOffsets[code];
    // push.d takes an instruction word and two words of double, pop an instruction word and its
    // operand, so the operands of the two pops are words 4 and 9.
    uint32_t first = Form_ReadU32(entry + 8 + 4 * 4);
    uint32_t last = Form_ReadU32(entry + 8 + 4 * 9);
    EXPECT_EQ(first & 0x0FFFFFFF, (uint32_t)id);
    EXPECT_EQ(last, 0xA0000000u | 0x10000000u | (uint32_t)id);
}

}  // namespace
