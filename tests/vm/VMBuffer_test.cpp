/*
 * Tests the pass that turns a unit of bytecode words into the tables the interpreter runs from,
 * and the lookup of source lines through debug records. VMBuffer_Prepare checks instruction
 * lengths, branch targets, local indices and the kinds of entries on the value stack along the
 * paths through the unit. A unit that fails gets a refusal text and a byte offset. One that passes
 * gets handlers numbered by instruction, an offset map and fast forms indexed by code word, and a
 * bound for the stack in bytes. The debug tests use VMBuffer as a plain array of records instead.
 */
#include "vm/VMBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gamebuild/Assembler.h"
#include "vm/Code_Function.h"
#include "vm/JS_Exception.h"
#include "vm/VM_Exec.h"

namespace {

// A buffer over assembled words (or raw ones) that the test owns.
struct TestBuffer {
    // The buffer's code pointer refers to this vector's storage. Changing a word in place is fine,
    // but anything that may move or resize the storage must be followed by Init.
    std::vector<uint32_t> words;
    VMBuffer buffer;

    TestBuffer(const std::string& text, int locals = 4)
    {
        gamebuild::AsmUnit unit = gamebuild::Assemble(text);
        EXPECT_EQ(unit.error, "") << "line " << unit.errorLine;
        Init(unit.words, locals);
    }
    TestBuffer(const std::vector<uint32_t>& raw, int locals = 4) { Init(raw, locals); }

    // Sets the pointer and the byte length from the copied words. The argument may be the words
    // member itself, as when a test has appended to it: assigning a vector to itself keeps its
    // content, and the pointer is then taken afresh.
    void Init(const std::vector<uint32_t>& raw, int locals)
    {
        words = raw;
        buffer.code = words.data();
        buffer.length = (int32_t)(words.size() * 4);
        buffer.locals = locals;
    }
};

// Distinct stand-ins for the table slots and fast forms, so that the test
// can tell which one the prepare pass chose.
uint8_t* GeneralPop(uint32_t, uint8_t* sp, const uint8_t*, VMExecFrame*) { return sp; }
uint8_t* GeneralConv(uint32_t, uint8_t* sp, const uint8_t*, VMExecFrame*) { return sp; }
uint8_t* GeneralCall(uint32_t, uint8_t* sp, const uint8_t*, VMExecFrame*) { return sp; }
uint8_t* FastPopLocal(uint32_t, uint8_t* sp, const uint8_t*, VMExecFrame*) { return sp; }
uint8_t* FastConv(uint32_t, uint8_t* sp, const uint8_t*, VMExecFrame*) { return sp; }
uint8_t* FastScript(uint32_t, uint8_t* sp, const uint8_t*, VMExecFrame*) { return sp; }
uint8_t* FastBuiltin(uint32_t, uint8_t* sp, const uint8_t*, VMExecFrame*) { return sp; }

// Puts recognisable handlers into the process-wide handler table and the fast-form pointers, so
// that a test can read the choice of the prepare pass from the addresses it stored. They must be
// in place before VMBuffer_Prepare is called, because the pass copies the choice into the buffer's
// own table.
class HandlerChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        memcpy(saved_, VM_Handlers, sizeof saved_);
        savedFast_[0] = VM_FastPopLocal;
        savedFast_[1] = VM_FastConvIntToVar;
        savedFast_[2] = VM_FastCallScript;
        savedFast_[3] = VM_FastCallBuiltin;
        VM_Handlers[VMOP_POP] = GeneralPop;
        VM_Handlers[VMOP_CONV] = GeneralConv;
        VM_Handlers[VMOP_CALL] = GeneralCall;
        VM_FastPopLocal = FastPopLocal;
        VM_FastConvIntToVar = FastConv;
        VM_FastCallScript = FastScript;
        VM_FastCallBuiltin = FastBuiltin;
    }
    void TearDown() override
    {
        memcpy(VM_Handlers, saved_, sizeof saved_);
        VM_FastPopLocal = savedFast_[0];
        VM_FastConvIntToVar = savedFast_[1];
        VM_FastCallScript = savedFast_[2];
        VM_FastCallBuiltin = savedFast_[3];
    }

private:
    VMHandler saved_[32];
    VMHandler savedFast_[4];
};

TEST_F(HandlerChoice, FastFormsReplaceTheirGeneralHandlerOnlyWhenTheirConditionHolds)
{
    // The instruction under test follows three pushes, so it is number 3. A conversion needs a top
    // entry of the kind it reads, hence the separate top for the conv cases. The call cases sit on
    // the edges of the id ranges: 99999, 0 and -1 take the builtin form, 100000 and 500000 the
    // script form, while 499999 and 500001 keep the general handler.
    struct Case {
        const char* text;
        std::vector<uint32_t> raw;  // used when text is null
        VMHandler expected;
        const char* top = "push.v self.0";  // the third entry, which the instruction reads
    } cases[] = {
        {"pop.v.v local.1", {}, FastPopLocal},
        {nullptr, {0x0555FFF9}, GeneralPop},  // the same pop without its operand
        {"pop.v.v self.1", {}, GeneralPop},
        {"conv.i.v", {}, FastConv, "pushi 0"},
        {"conv.i.v k=1", {}, GeneralConv, "pushi 0"},
        {"conv.d.v", {}, GeneralConv, "push.d 0"},
        {"call.i 100000 0", {}, FastScript},
        {"call.i 500000 0", {}, FastScript},
        {"call.i 499999 1", {}, GeneralCall},
        {"call.i 500001 0", {}, GeneralCall},
        {"call.i 99999 0", {}, FastBuiltin},
        {"call.i 0 0", {}, FastBuiltin},
        {"call.i -1 0", {}, FastBuiltin},
        {"call.v 0", {}, GeneralCall},
    };
    for (const Case& c : cases) {
        // Three entries first, so that every instruction finds what it pops.
        TestBuffer test(std::string("push.v self.0\npush.v self.0\n") + c.top + "\n" + (c.text ? c.text : ""));
        if (!c.text) {
            // Appending can move the storage and does change the length, so Init has to run again
            // before the buffer is prepared.
            test.words.insert(test.words.end(), c.raw.begin(), c.raw.end());
            test.Init(test.words, 4);
        }
        ASSERT_TRUE(VMBuffer_Prepare(&test.buffer)) << (c.text ? c.text : "raw") << ": " << test.buffer.refusal;
        EXPECT_EQ(test.buffer.handlers[3], c.expected) << (c.text ? c.text : "raw");
        // The handler table ends with a null entry after the last instruction, here number 4.
        EXPECT_EQ(test.buffer.handlers[4], nullptr);
    }
}

TEST(VMBufferPrepare, EmptyUnitHasOneNullHandlerAndOneMapEntry)
{
    // A buffer with no code at all still gets its tables. The null handler comes first, so a
    // reader finds the end at once instead of a missing table.
    VMBuffer buffer;
    ASSERT_TRUE(VMBuffer_Prepare(&buffer));
    ASSERT_NE(buffer.handlers, nullptr);
    EXPECT_EQ(buffer.handlers[0], nullptr);
    EXPECT_EQ(buffer.offsetMap[0], 0);
    EXPECT_EQ(buffer.maxStack, 0);
}

TEST(VMBufferPrepare, OffsetMapNumbersInstructionStartsOnly)
{
    TestBuffer test("push.d 1\npushi 2\npush.i 3\npopz.i\npopz.i\npopz.d");
    ASSERT_TRUE(VMBuffer_Prepare(&test.buffer));
    // Words: push.d (0, 4, 8), pushi (12), push.i (16, 20), three pops (24, 28, 32).
    std::vector<int32_t> expected = {0, 0, 0, 1, 2, 0, 3, 4, 5, 0};
    // Nine code words give ten entries, the last one for the offset just past the end. Operand
    // words and the end hold 0, the same as the first instruction, so a 0 alone does not show that
    // an instruction starts there.
    std::vector<int32_t> map(test.buffer.offsetMap, test.buffer.offsetMap + expected.size());
    EXPECT_EQ(map, expected);
    EXPECT_EQ(test.buffer.handlers[1], VM_Handlers[VMOP_PUSHI]);
    EXPECT_EQ(test.buffer.handlers[6], nullptr);
}

TEST(VMBufferPrepare, FastFormsFuseTheCommonSequences)
{
    // Fast forms are indexed by code word, not by instruction number. Two pushloc instructions
    // take two words each with their operand, which puts the following add at word 4; pushi is a
    // single word, so the brk after it is at word 1. The suffix follows the constant: pushi gives
    // SHORT, push.i INT and push.d DOUBLE. A near miss changes one part of a sequence, such as the
    // operator, the scope of the store or the brk value, and must fall back to a shorter form or
    // the plain one.
    struct Case {
        const char* text;
        int word;  // where the form is read
        uint32_t form;
    } cases[] = {
        {"pushloc 0\npushi 1\nadd.i.v\npopz.v", 0, VMFORM_LOCAL_ARITH_SHORT},
        {"pushloc 0\npush.i 1\nsub.i.v\npopz.v", 0, VMFORM_LOCAL_ARITH_INT},
        {"pushloc 0\npush.d 0.5\nmul.d.v\npopz.v", 0, VMFORM_LOCAL_ARITH_DOUBLE},
        {"pushloc 0\npushi 1\nadd.i.v\npop.v.v local.1", 0, VMFORM_LOCAL_ARITH_POP_SHORT},
        {"pushloc 0\npush.i 1\nadd.i.v\npop.v.v local.0", 0, VMFORM_LOCAL_ARITH_POP_INT},
        {"pushloc 0\npush.d 2\nsub.d.v\npop.v.v local.1", 0, VMFORM_LOCAL_ARITH_POP_DOUBLE},
        {"top:\npushloc 0\npushi 3\nset.i.v lt\nbf top", 0, VMFORM_LOCAL_COMPARE_BRANCH_SHORT},
        {"top:\npushloc 0\npush.i 3\nset.i.v ge\nbt top", 0, VMFORM_LOCAL_COMPARE_BRANCH_INT},
        {"top:\npushloc 0\npush.d 3\nset.d.v eq\nbf top", 0, VMFORM_LOCAL_COMPARE_BRANCH_DOUBLE},
        {"pushloc 0\npushloc 1\nadd.v.v\npop.v.v local.2", 4, VMFORM_ARITH_VAR_VAR_POP},
        {"pushloc 0\nconv.v.i\npush.v local.1[]\npopz.v", 0, VMFORM_ELEMENT_PUSH},
        {"pushloc 0\npushloc 1\nconv.v.i\npop.v.v local.2[]", 0, VMFORM_ELEMENT_POP},
        {"pushloc 0\nconv.v.i\nbrk 0xFFFF\npush.v local.1[]\npopz.v", 0, VMFORM_ELEMENT_PUSH_CHECKED},
        {"pushloc 0\npushloc 1\nconv.v.i\nbrk 0xFFFF\npop.v.v local.2[]", 0, VMFORM_ELEMENT_POP_CHECKED},
        {"pushi 1\nbrk 0xFFFF\npopz.i", 1, VMFORM_INDEX_CHECK},
        // Near misses run one instruction at a time.
        {"pushloc 0\npushi 1\nadd.i.v\npop.v.v self.1", 0, VMFORM_LOCAL_ARITH_SHORT},
        {"pushloc 0\npushi 2\nmod.i.v\npopz.v", 0, VMFORM_PUSHLOC},
        {"pushloc 0\npushi 2\nadd.i.v k=2\npopz.v", 0, VMFORM_PUSHLOC},
        {"pushloc 0\npushi 3\nset.i.v lt\npopz.b", 0, VMFORM_PUSHLOC},
        {"pushloc 0\npush.l 3\nset.l.v lt\npopz.b", 0, VMFORM_PUSHLOC},
        {"pushloc 0\npushloc 1\nadd.v.v\npop.v.v global.2", 4, VMFORM_ARITH_VAR_VAR},
        {"pushloc 0\npushloc 1\nsub.v.v\npop.v.v local.2", 0, VMFORM_PUSHLOC},
        {"pushloc 0\nconv.v.i\npush.v self.1[]\npopz.v", 0, VMFORM_PUSHLOC},
        {"pushloc 0\nconv.v.i\npush.v local.1\npopz.v\npopz.i", 0, VMFORM_PUSHLOC},
        {"pushloc 0\npushloc 1\nconv.v.i\npop.v.v local.2[]!", 0, VMFORM_PUSHLOC},
        {"pushloc 0\npushloc 1\nconv.v.i\npop.v.v self.2[]", 0, VMFORM_PUSHLOC},
        {"pushloc 0\nconv.v.i\nbrk\npush.v local.1[]\npopz.v", 0, VMFORM_PUSHLOC},
        {"pushi 1\nbrk\npopz.i", 1, VMFORM_GENERIC},
    };
    for (const Case& c : cases) {
        TestBuffer test(c.text);
        ASSERT_TRUE(VMBuffer_Prepare(&test.buffer)) << c.text << ": " << test.buffer.refusal;
        // Just the word where the sequence starts is compared; the later words of a fused sequence
        // are not part of the check.
        EXPECT_EQ(test.buffer.fastForms[c.word], c.form) << c.text;
    }
}

// Prepares each program and checks the form of its first instruction.
struct FormCase {
    const char* text;
    uint32_t form;
};

// Takes the table by reference so that its length is deduced. Since word 0 is the one examined, a
// program must begin with the sequence it is meant to show.
template <size_t N>
void ExpectFirstForms(const FormCase (&cases)[N])
{
    for (const FormCase& c : cases) {
        TestBuffer test(c.text);
        ASSERT_TRUE(VMBuffer_Prepare(&test.buffer)) << c.text << ": " << test.buffer.refusal;
        EXPECT_EQ(test.buffer.fastForms[0], c.form) << c.text;
    }
}

TEST(VMBufferPrepare, FastFormsFuseArgumentSequences)
{
    // Arguments have arithmetic and compare-and-branch forms, but none that includes the store:
    // the case ending in a pop to local.0 gets the same form as the one that discards its result,
    // and the pop remains an instruction of its own. A comparison is fused just when a branch
    // follows, and an argument used as an element index is not fused.
    const FormCase cases[] = {
        {"pushbltn @0\npushi 1\nadd.i.v\npopz.v", VMFORM_ARGUMENT_ARITH_SHORT},
        {"pushbltn @1\npush.i 1\nsub.i.v\npopz.v", VMFORM_ARGUMENT_ARITH_INT},
        {"pushbltn @0\npush.d 0.5\nmul.d.v\npopz.v", VMFORM_ARGUMENT_ARITH_DOUBLE},
        {"pushbltn @0\npushi 1\nadd.i.v\npop.v.v local.0", VMFORM_ARGUMENT_ARITH_SHORT},
        {"top:\npushbltn @0\npushi 2\nset.i.v lt\nbf top", VMFORM_ARGUMENT_COMPARE_BRANCH_SHORT},
        {"top:\npushbltn @0\npush.i 2\nset.i.v ge\nbt top", VMFORM_ARGUMENT_COMPARE_BRANCH_INT},
        {"top:\npushbltn @2\npush.d 2\nset.d.v eq\nbf top", VMFORM_ARGUMENT_COMPARE_BRANCH_DOUBLE},
        // Near misses run one instruction at a time.
        {"pushbltn @0\npushi 2\nmod.i.v\npopz.v", VMFORM_PUSHBLTN},
        {"pushbltn @0\npushi 3\nset.i.v lt\npopz.b", VMFORM_PUSHBLTN},
        {"pushbltn @0\nconv.v.i\npush.v local.1[]\npopz.v", VMFORM_PUSHBLTN},
    };
    ExpectFirstForms(cases);
}

TEST(VMBufferPrepare, FastFormsFuseSelfUpdates)
{
    // The load and the store must name the same self variable. Storing into self.2, or into the
    // global variable with the same number, keeps the plain push, and so does an update that both
    // reads and writes a global.
    const FormCase cases[] = {
        {"push.v self.1\npushi 1\nadd.i.v\npop.v.v self.1", VMFORM_SELF_ARITH_POP_SHORT},
        {"push.v self.1\npush.i 5\nsub.i.v\npop.v.v self.1", VMFORM_SELF_ARITH_POP_INT},
        {"push.v self.1\npush.d 0.5\nmul.d.v\npop.v.v self.1", VMFORM_SELF_ARITH_POP_DOUBLE},
        // Near misses run one instruction at a time.
        {"push.v self.1\npushi 1\nadd.i.v\npop.v.v self.2", VMFORM_PUSH_VARIABLE},
        {"push.v self.1\npushi 1\nadd.i.v\npop.v.v global.1", VMFORM_PUSH_VARIABLE},
        {"push.v global.1\npushi 1\nadd.i.v\npop.v.v global.1", VMFORM_PUSH_VARIABLE},
        {"push.v self.1\npushi 1\nmod.i.v\npop.v.v self.1", VMFORM_PUSH_VARIABLE},
        {"push.v self.1\npushloc 0\nadd.v.v\npop.v.v self.1", VMFORM_PUSH_VARIABLE},
    };
    ExpectFirstForms(cases);
}

// A script call runs inline when its prepared handler is the script call's;
// other calls with a 4-byte operand call their prepared handler.
TEST(VMBufferPrepare, CallFormsFollowThePreparedHandler)
{
    // The id decides through the handler that was chosen for it: 100000 gets the script call's
    // handler and so the inline form, while 0 and 499999 get other handlers and keep the plain
    // call form.
    const FormCase cases[] = {
        {"call.i 100000 0\npopz.v", VMFORM_CALL_SCRIPT},
        {"call.i 0 0\npopz.v", VMFORM_CALL},
        {"call.i 499999 0\npopz.v", VMFORM_CALL},
    };
    ExpectFirstForms(cases);
    // A call whose operand is a double runs through the handler.
    TestBuffer wide(std::vector<uint32_t>{0x59000000, 0, 0x40F86A00});
    // The operand is stored low word first and is the double 100000. That is the id that ran
    // inline above, so the operand's type alone keeps this call generic.
    ASSERT_TRUE(VMBuffer_Prepare(&wide.buffer)) << wide.buffer.refusal;
    EXPECT_EQ(wide.buffer.fastForms[0], VMFORM_GENERIC);
}

TEST_F(HandlerChoice, AScriptCallWithAnotherHandlerKeepsTheCallForm)
{
    TestBuffer test("call.i 100000 0\npopz.v");
    ASSERT_TRUE(VMBuffer_Prepare(&test.buffer)) << test.buffer.refusal;
    // The fixture has replaced the fast script handler. An inline form would bypass the
    // replacement, so the pass must compare the prepared handler with the script call's own and
    // not go by the id.
    EXPECT_EQ(test.buffer.handlers[0], FastScript);
    EXPECT_EQ(test.buffer.fastForms[0], VMFORM_CALL);
}

TEST(VMBufferPrepare, FastFormsEndAfterTheLastInstruction)
{
    TestBuffer test("push.d 1\nbrk\npushi 2\npopz.i\npopz.d");
    ASSERT_TRUE(VMBuffer_Prepare(&test.buffer));
    // One entry per code word: push.d takes three, of which the two operand words are filled with
    // the generic form, and brk, pushi and the two pops take one each. The end mark follows at
    // index 7.
    std::vector<uint32_t> expected = {VMFORM_PUSH_EIGHT, VMFORM_GENERIC, VMFORM_GENERIC, VMFORM_GENERIC,
                                      VMFORM_PUSHI,      VMFORM_GENERIC, VMFORM_GENERIC, VMFORM_DONE};
    std::vector<uint32_t> forms(test.buffer.fastForms, test.buffer.fastForms + expected.size());
    EXPECT_EQ(forms, expected);
    TestBuffer empty(std::vector<uint32_t>{});
    ASSERT_TRUE(VMBuffer_Prepare(&empty.buffer));
    // With no words, the end mark is the first entry.
    EXPECT_EQ(empty.buffer.fastForms[0], VMFORM_DONE);
}

TEST(VMBufferPrepare, PreparesOnce)
{
    TestBuffer test("pushi 1\npopz.i");
    ASSERT_TRUE(VMBuffer_Prepare(&test.buffer));
    VMHandler* handlers = test.buffer.handlers;
    ASSERT_TRUE(VMBuffer_Prepare(&test.buffer));
    // The second call must succeed without building new tables, so the pointer stays the same.
    EXPECT_EQ(test.buffer.handlers, handlers);
}

TEST(VMBufferPrepare, DamagedUnitsAreRefused)
{
    // The offset is the byte position of the instruction that is refused, not of the word or entry
    // at fault. In "local pop beyond the locals", pushi is at 0, conv at 4 and the pop at 8; with
    // two locals, index 2 is the first one out of range. A push.d takes 12 bytes, which is why the
    // instruction after a leading push.d is reported at 12.
    struct Case {
        const char* name;
        const char* text;            // assembled, or null for raw
        std::vector<uint32_t> raw;
        int locals;
        const char* refusal;
        // Where two paths disagree about the stack, the offset names the instruction from which
        // the second path arrives. In "branches bring other kinds" the branch at 12 reaches the
        // label first with an int32; the push.d at 16 then runs into it with a double, so 16 is
        // reported and not the label at 28.
        int offset;
    } cases[] = {
        {"operand cut off", nullptr, {0x04000001, 0x40000000, 0}, 4, "instruction runs past the end of the code", 4},
        {"undefined type 1", nullptr, {0x000A0000}, 4, "undefined type code", 0},
        {"undefined type 2", nullptr, {0x0CD20000}, 4, "undefined type code", 0},
        {"push.d without operand", nullptr, {0x00000000, 0x04000001}, 4, "operand missing", 0},
        {"pushloc without operand", nullptr, {0x01050000}, 4, "operand missing", 0},
        {"call.i without operand", nullptr, {0x19020000}, 4, "operand missing", 0},
        {"branch past the end", nullptr, {0x04000001, 0x17000010}, 4, "branch target outside the code", 4},
        {"branch before the start", nullptr, {0x16000000 | 0x7FFFFE}, 4, "branch target outside the code", 0},
        {"branch into an operand", "b into\npush.d 1\ninto:", {}, 4, "branch target inside an instruction", 0},
        {"with-block target outside", nullptr, {0x04000001, 0x1A000040}, 4, "branch target outside the code", 4},
        {"with-block end outside", nullptr, {0x1B7FFFF0}, 4, "branch target outside the code", 0},
        {"pushloc beyond the locals", "pushloc.v 2\npopz.v", {}, 2, "local variable index out of range", 0},
        {"local pop beyond the locals", "pushi 1\nconv.i.v\npop.v.v local.2", {}, 2,
         "local variable index out of range", 8},
        {"local push below slot 0", "push.v local.@99999\npopz.v", {}, 2, "local variable index out of range", 0},
        {"stack grows in a loop", "top:\npushi 1\nb top", {}, 4, "stack entries differ where paths meet", 4},
        {"pop from an empty stack", "popz.v", {}, 4, "value stack underflow", 0},
        {"pop of more than was pushed", "pushi 1\nadd.i.i", {}, 4, "value stack underflow", 4},
        {"with-block end without its record", "body:\npushi 1\npopz.i\npopenv body", {}, 4,
         "with-block end without its record", 8},
        // Entries are read as the kind they hold.
        {"int32 read as a double", "pushi 1\npushi 2\nadd.d.i", {}, 4, "stack entry of another kind than the instruction names", 8},
        {"double discarded as a string", "push.d 1\npopz.s", {}, 4, "stack entry of another kind than the instruction names", 12},
        {"int64 converted as a value", "push.l 1\nconv.v.d", {}, 4, "stack entry of another kind than the instruction names", 12},
        {"value stored from a typed slot", "pushi 1\npop.v.d self.1", {}, 4, "stack entry of another kind than the instruction names", 4},
        {"branches bring other kinds", "pushi 0\nbt other\npushi 1\nb done\nother:\npush.d 1\ndone:\npopz.i", {}, 4,
         "stack entries differ where paths meet", 16},
        {"with-block record read as an index", "pushi -1\npushenv end\nbody:\npush.v self.2[]\npopz.v\nend:\npopenv body", {},
         4, "with-block record read as an entry", 8},
        {"call with a typed argument", "pushi 1\ncall.i 100000 1", {}, 4, "stack entry of another kind than the instruction names", 4},
        {"call value without its this", "push.v self.0\ncall.v 0", {}, 4, "value stack underflow", 8},
        // What an instruction reads counts as well as what it leaves.
        {"duplicate of two with one pushed", "push.v self.1\ndup.v 1", {}, 4, "value stack underflow", 8},
        {"duplicate swap of unpushed values", "push.v self.1\ndup.v 0x111", {}, 4, "value stack underflow", 8},
        {"swap form moving past the bottom", "pushi 1\npop.e.i 2 0", {}, 4, "value stack underflow", 4},
        {"swap form moving the stack up", "pushi 1\npop.e.i 0 -1", {}, 4, "swap form leaves unwritten entries", 4},
        {"swap form splitting a value", "push.v self.1\npushi 1\npop.e.i 2 0", {}, 4, "entries moved in part", 12},
        // The swap form's discard releases nothing: only plain numbers may go.
        {"swap form discarding a string", "pushi 1\nconv.i.s\npop.e.i 0 2", {}, 4, "swap form discards a string or a value", 8},
        {"swap form discarding a value", "push.v self.1\npushi 1\npushi 2\npop.e.i 1 6", {}, 4,
         "swap form discards a string or a value", 16},
        {"return of a typed entry", "pushi 1\nret.i", {}, 4, "return of an entry that is not a value", 4},
        {"break word with an operand", nullptr, {0xFF000000, 0, 0}, 4, "break word with an operand", 0},
    };
    for (const Case& c : cases) {
        TestBuffer test = c.text ? TestBuffer(c.text, c.locals) : TestBuffer(c.raw, c.locals);
        // The label in the text stands after push.d, at an instruction boundary, so the damage has
        // to be made by hand. Code words 1 to 3 belong to push.d, and the patched branch goes two
        // words ahead, into its operand. Writing the word in place leaves the code pointer valid.
        if (std::string(c.name) == "branch into an operand") test.words[0] = 0x16000002;  // to the second word
        EXPECT_FALSE(VMBuffer_Prepare(&test.buffer)) << c.name;
        ASSERT_NE(test.buffer.refusal, nullptr) << c.name;
        EXPECT_STREQ(test.buffer.refusal, c.refusal) << c.name;
        EXPECT_EQ(test.buffer.refusalOffset, c.offset) << c.name;
        // A refused unit must not show half-built tables.
        EXPECT_EQ(test.buffer.handlers, nullptr) << c.name;
        // The refusal is remembered: asking again must not let the unit through.
        EXPECT_FALSE(VMBuffer_Prepare(&test.buffer)) << c.name << " stays refused";
    }
}

TEST(VMBufferPrepare, UnusualButSoundUnitsAreAccepted)
{
    // These cases lie just inside the limits that the damaged units cross. The offset right after
    // the last instruction is a valid branch target, a loop may run forever as long as its stack
    // balances, and with four locals index 3 is the last one allowed.
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"branch to the end", "pushi 0\nbf end\npushi 1\npopz.i\nend:"},
        {"branch to its own start", "top:\nb top"},
        {"with-block exit form", "pushi -1\npushenv end\nbody:\npopenv exit\nb out\nend:\npopenv body\nout:"},
        {"break words", "brk\npushi 3\nbrk 0xFFFF\npopz.i"},
        {"local index at the limit", "pushloc.v 3\npopz.v"},
        {"scope popped from the stack", "pushi 5\npushi -7\npush.v stack.99[]\npopz.v"},
        {"pop of the stack swap form", "pushi 1\npushi 2\npop.e.i 1 2"},
    };
    for (const Case& c : cases) {
        TestBuffer test(c.text, 4);
        EXPECT_TRUE(VMBuffer_Prepare(&test.buffer)) << c.name << ": " << (test.buffer.refusal ? test.buffer.refusal : "");
    }
}

// A try statement's handlers are entries of the unit: their offsets must be
// constants naming instructions, and each handler starts with the stack of
// the try and the thrown value on it. Until the try ends, nothing pushed
// before it is popped (its handler would find it again).
TEST(VMBufferPrepare, TryStatementsNeedConstantHandlersThatFitTheirStack)
{
    int hook = -1;
    // The hook is registered here if it is not in the function table yet. A new function goes to
    // the end, so its index is the count minus one; if it is already there, the index found is
    // used and nothing is added twice.
    if (!Code_Function_Find("@@try_hook@@", &hook)) {
        Code_Function_Add("@@try_hook@@", F_JS_TryHook, 2, 0);
        hook = g_BuiltinFunctionCount - 1;
    }
    // The index is known at run time only, so the call is put together as text and inserted into
    // the programs below.
    std::string call = "call.i " + std::to_string(hook) + " 2\npopz.v\n";
    // push.i -1 and conv.i.v (12 bytes), the catch offset the same, the call at 24, the catch at 40.
    struct Case {
        // Handler offsets are byte offsets worked out by hand. In "catch block" the call at 24
        // takes 8 bytes, popz.v is at 32, exit.i at 36 and the catch at 40. With doubles each
        // offset takes 12 + 4 bytes, so the call moves to 32 and the catch to 48. A change to the
        // instructions in front of a handler needs a new offset.
        const char* name;
        std::string text;
        const char* refusal;  // null: accepted
    } cases[] = {
        {"catch block", "push.i -1\nconv.i.v\npush.i 40\nconv.i.v\n" + call + "exit.i\npopz.v\nexit.i", nullptr},
        {"offsets as whole doubles", "push.d -1\nconv.d.v\npush.d 48\nconv.d.v\n" + call + "exit.i\npopz.v\nexit.i",
         nullptr},
        {"computed offset", "push.i -1\nconv.i.v\npush.v self.0\n" + call + "exit.i",
         "try statement whose handler offsets are not constants"},
        {"offset inside an instruction", "push.i -1\nconv.i.v\npush.i 4\nconv.i.v\n" + call + "exit.i",
         "try handler offset is not an instruction"},
        {"handler that reads below the try", "push.i -1\nconv.i.v\npush.i 40\nconv.i.v\n" + call +
                                                 "exit.i\npopz.v\npopz.i\nexit.i",
         "entry below an open try statement popped"},
        {"try body that pops below its try", "pushi 1\npush.i -1\nconv.i.v\npush.i -1\nconv.i.v\n" + call + "popz.i\nexit.i",
         "entry below an open try statement popped"},
    };
    for (const Case& c : cases) {
        TestBuffer test(c.text);
        bool prepared = VMBuffer_Prepare(&test.buffer);
        // An accepted unit records one try site. The first constant, -1, comes back as its finally
        // offset, and the site must be found again by the offset of its call.
        if (c.refusal == nullptr) {
            EXPECT_TRUE(prepared) << c.name << ": " << test.buffer.refusal;
            ASSERT_EQ(test.buffer.trySiteCount, 1) << c.name;
            EXPECT_EQ(test.buffer.trySites[0].finallyOffset, -1) << c.name;
            EXPECT_NE(VMBuffer_FindTrySite(&test.buffer, test.buffer.trySites[0].callOffset), nullptr) << c.name;
        } else {
            EXPECT_FALSE(prepared) << c.name;
            EXPECT_STREQ(test.buffer.refusal, c.refusal) << c.name;
        }
    }
}

TEST(VMBufferPrepare, StackBoundFollowsEveryPath)
{
    // The bound is the greatest depth in bytes. An int32 takes 4, a double or int64 8 and a
    // variable 16. In "variable result" the double grows from 8 to 16 when it is converted, pushi
    // makes 20, and the add brings it back to 16, so the bound is 20. In "with-block record" the
    // pushed -1 is gone before the body runs; the 44 bytes are the record's 40 and the body's
    // int32.
    struct Case {
        const char* name;
        const char* text;
        int bound;
    } cases[] = {
        {"straight line", "pushi 1\npushi 2\npopz.i\npopz.i", 8},
        {"operator", "push.d 1\npush.d 2\nadd.d.d\npopz.d", 16},
        {"variable result", "push.d 1\nconv.d.v\npushi 2\nadd.i.v\npopz.v", 20},
        {"the deeper branch counts", "pushi 0\nbt skip\npush.d 1\npush.d 2\npopz.d\npopz.d\nskip:\npush.l 5", 16},
        {"with-block record", "pushi -1\npushenv end\nbody:\npushi 3\npopz.i\nend:\npopenv body", 44},
        {"call pops its arguments", "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\ncall.i 5 2\npush.d 3", 32},
        {"duplicate", "push.v self.1\npush.v self.1\ndup.v 1", 64},
        {"unreached code counts nothing", "pushi 1\nexit.i\npushi 2\npushi 3", 4},
        {"loop that balances", "top:\npushi 1\nbt top", 4},
    };
    for (const Case& c : cases) {
        TestBuffer test(c.text);
        ASSERT_TRUE(VMBuffer_Prepare(&test.buffer)) << c.name << ": " << test.buffer.refusal;
        EXPECT_EQ(test.buffer.maxStack, c.bound) << c.name;
    }
}

TEST(VMBufferPrepare, ArmedBreakpointsDoNotChangeThePreparedForm)
{
    TestBuffer test("pushi 1\npush.d 2\npopz.d\npopz.i");
    VM_ClearBreakpoints();
    // The breakpoint is set on the first word of push.d and armed before the unit is prepared, so
    // the pass has to work with the instruction that belongs there.
    VM_SetBreakpoint(&test.words[1]);
    VM_ArmBreakpoints();
    ASSERT_TRUE(VMBuffer_Prepare(&test.buffer));
    // If the armed word were taken for an instruction of one word, the numbering would go wrong
    // from word 2 on. The stack bound of 12 likewise needs push.d to count its 8 bytes on top of
    // the int32.
    EXPECT_EQ(test.buffer.offsetMap[4], 2);  // popz.d after the three words of push.d
    EXPECT_EQ(test.buffer.maxStack, 12);
    // The breakpoint refers to a word inside test.words, so it must be gone before the buffer is
    // destroyed.
    VM_RemoveBreakpoints();
    VM_ClearBreakpoints();
}

// Damaged copies of a sound unit (single bits flipped, words replaced, the
// length cut) are either refused or prepared into a consistent form.
TEST(VMBufferPrepare, DamagedCopiesAreRefusedOrConsistent)
{
    gamebuild::AsmUnit sound = gamebuild::Assemble(
        "pushi 3\npush.d 2\nconv.d.v\npop.v.v local.1\ntop:\npushloc.v 1\npopz.v\npushi 0\nbt top\n"
        "pushi -1\npushenv end\nbody:\npushi 0\npush.v self.2[]\npopz.v\nend:\npopenv body\ncall.i 100001 0\nret.v");
    ASSERT_EQ(sound.error, "");
    // The fixed seed makes a failing trial repeatable; its number is printed with the assertions.
    std::mt19937 random(1234);
    int refused = 0;
    for (int trial = 0; trial < 3000; trial++) {
        std::vector<uint32_t> words = sound.words;
        // The trials take the three kinds of damage in turn, a thousand each. The cut keeps at
        // least one word and may keep them all, so some copies are still whole.
        switch (trial % 3) {
        case 0: words[random() % words.size()] ^= 1u << (random() % 32); break;
        case 1: words[random() % words.size()] = (uint32_t)random(); break;
        default: words.resize(1 + random() % words.size()); break;
        }
        // Two locals are just enough for the sound program, whose highest index is 1, so a damaged
        // index can easily fall out of range.
        TestBuffer test(words, 2);
        if (!VMBuffer_Prepare(&test.buffer)) {
            refused++;
            EXPECT_EQ(test.buffer.handlers, nullptr);
            continue;
        }
        // Every instruction start maps to its number and has a handler.
        int number = 0;
        // Walks the unit by instruction length and counts as it goes. The map and the handler
        // table are built separately and must agree with this count at each start. The assertion
        // on the offset makes sure that the last instruction ends exactly at the end of the code.
        for (int offset = 0; offset < test.buffer.length; number++) {
            ASSERT_EQ(test.buffer.offsetMap[offset / 4], number) << trial;
            ASSERT_NE(test.buffer.handlers[number], nullptr) << trial;
            offset += VMI_Length(test.words[(size_t)offset / 4]);
            ASSERT_LE(offset, test.buffer.length) << trial;
        }
        EXPECT_EQ(test.buffer.handlers[number], nullptr) << trial;
        EXPECT_GE(test.buffer.maxStack, 0) << trial;
    }
    // Both outcomes must occur, otherwise one half of the loop would have checked nothing.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 3000);
}

TEST(VMBufferBranch, AllOnesOffsetGoesBackOneWord)
{
    TestBuffer test("brk 1\nbrk 1\nword 0x167FFFFF");
    ASSERT_TRUE(VMBuffer_Prepare(&test.buffer));
    VMExecFrame frame = {};
    frame.level.byteCode = &test.buffer;
    // The frame is filled by hand as if the branch at offset 8 had just been read, with pc already
    // at 12. An offset of all ones is -1 word, counted from the branch itself: 8 - 4 = 4, the
    // second brk, which is instruction 1. Counting from pc would give 8 and repeat the branch.
    frame.currentOffset = 8;
    frame.level.pc = 12;
    uint8_t stack[16];
    VM_Handlers[VMOP_B](0x167FFFFF, stack, nullptr, &frame);
    EXPECT_EQ(frame.level.pc, 4);
    EXPECT_EQ(frame.instructionNumber, 1);
}

TEST(VMOperandSize, LoaderTableStopsAtStrings)
{
    int expected[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int code = 0; code < 16; code++) EXPECT_EQ(VM_OperandSize(code), expected[code]) << code;
    // 0x16 has 6 in its low four bits and so gets the size of code 6.
    EXPECT_EQ(VM_OperandSize(0x16), 4);  // only the low four bits count
    // The two tables differ on purpose at code 7, where the loader's gives 0, so one cannot stand
    // in for the other.
    EXPECT_EQ(VMOperandSizes[7], 4);      // the interpreter's own table has the watch string
}

// ---- debug lines ----

struct DebugTable {
    // Pairs of code offset and source position, in rising order of offset. As in TestBuffer, the
    // buffer points into this vector, which has to stay in place while the buffer is used.
    std::vector<int32_t> words;
    VMBuffer buffer;
    explicit DebugTable(std::vector<int32_t> records) : words(std::move(records))
    {
        buffer.code = (uint32_t*)words.data();
        buffer.length = (int32_t)(words.size() * 4);
    }
};

TEST(VMDebugLines, FindRecordCoveringAnOffset)
{
    DebugTable table({8, 100, 16, 200, 32, 300});
    // A record covers the offsets from its own up to the next record's: 15 still belongs to the
    // one at 8, and 16 starts the next. Offsets before the first record have none, while the last
    // one covers whatever follows, such as 1000.
    struct Case {
        int offset;
        int position;  // -1: no record
    } cases[] = {{0, -1}, {7, -1}, {8, 100}, {15, 100}, {16, 200}, {31, 200}, {32, 300}, {1000, 300}};
    for (const Case& c : cases) {
        const VMDebugRecord* record = VMBuffer_FindDebugRecord(&table.buffer, c.offset);
        if (c.position < 0) {
            EXPECT_EQ(record, nullptr) << c.offset;
        } else {
            ASSERT_NE(record, nullptr) << c.offset;
            EXPECT_EQ(record->sourcePosition, c.position) << c.offset;
        }
    }
    // A single word is half a record, so the table counts as empty and nothing is read past its
    // end.
    DebugTable shortTable({8});
    EXPECT_EQ(VMBuffer_FindDebugRecord(&shortTable.buffer, 8), nullptr);
    EXPECT_EQ(VMBuffer_FindDebugRecord(nullptr, 8), nullptr);
}

TEST(VMDebugLines, LineNumbers)
{
    const std::string marked = "a\nb\n#line Main 20\nc\nd";
    const std::string plain = "a\nb\nc\nd";
    struct Case {
        const std::string* text;
        int position;
        int line;
        const char* name;  // null: none
    } cases[] = {
        {&marked, (int)marked.find('d'), 21, "Main"},
        {&marked, (int)marked.find('c'), 20, "Main"},
        {&marked, (int)marked.find('b'), 2, nullptr},
        {&plain, (int)plain.find('d'), 4, nullptr},
        {&plain, 0, 1, nullptr},
        {&plain, 1000, 4, nullptr},  // past the end: the last character
        {&plain, -5, -1, nullptr},
    };
    for (const Case& c : cases) {
        VMDebugRecord record = {0, c.position};
        // Reset for each case, so that a name left over from the case before cannot pass for a new
        // one.
        char* name = nullptr;
        EXPECT_EQ(VM_GetLineNumber(&record, c.text->c_str(), &name), c.line) << *c.text << " @" << c.position;
        if (c.name) {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_EQ(name, nullptr);
        }
        // The name is handed over to the caller, who releases it with free; a null name is
        // harmless there.
        free(name);
    }
    EXPECT_EQ(VM_GetLineNumber(nullptr, "text", nullptr), -1);
}

TEST(VMDebugLines, MarkerWithTabsAndAMarkerOnTheFirstLine)
{
    std::string text = "#line Lost 50\nx\n#line\tNot a marker\n#line Main\t\t7\ny";
    VMDebugRecord record = {0, (int)text.size() - 1};
    char* name = nullptr;
    EXPECT_EQ(VM_GetLineNumber(&record, text.c_str(), &name), 7);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Main");
    free(name);
    VMDebugRecord onFirst = {0, (int)text.find('x')};
    EXPECT_EQ(VM_GetLineNumber(&onFirst, text.c_str(), nullptr), 2);  // the first byte is never examined
}

TEST(VMDebugLines, SourceLines)
{
    // Longer than the 255 characters that a returned line can hold, so the last case shows the
    // cut.
    std::string longLine(300, 'x');
    // The line returned is the one that contains the position, without its line ending. In the
    // first text the second line starts at 7, after five letters, a carriage return and a line
    // feed, so 9 is inside it. In the accented text a two-byte character counts once: the line
    // feed is at 5 and position 7 is the second letter of the next line. A position past the end
    // gives the last line.
    struct Case {
        std::string text;
        int position;
        std::string line;
    } cases[] = {
        {"first\r\nsecond\r\nthird", 9, "second"},
        {"first\r\nsecond\r\nthird", 0, "first"},
        {"one\ntwo\nthree", 5, "two"},     // bare line feeds end a line too
        {"h\xC3\xA9llo\nw\xC3\xB6rld", 7, "w\xC3\xB6rld"},  // positions count characters
        {"a\nb", 100, "b"},
        {longLine, 3, std::string(255, 'x')},
    };
    for (const Case& c : cases) {
        VMDebugRecord record = {0, c.position};
        EXPECT_EQ(VM_GetSourceLine(&record, c.text.c_str()), c.line) << c.text;
    }
    // Without a record the result is a fixed text and not null, so a caller can print it directly.
    EXPECT_STREQ(VM_GetSourceLine(nullptr, "abc"), "<unknown source line>");
}

}  // namespace
