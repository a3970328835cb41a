/*
 * Runs small assembled units through the interpreter and checks results, reported errors, the
 * trace log, breakpoints, stepping and locals, in places under both the fast and the debug loop. A
 * test adds units by text, calls Install to load them and only then runs one by index; a script
 * call's operand is 100000 plus the index of the target, so the order in which units are added
 * matters. Tests that must look inside a run replace the NEG or CALL entry of VM_Handlers with a
 * function that records the frame, runs nested code or raises an exception. These functions talk
 * to the tests through the g_ globals, which a test therefore resets before it runs anything.
 */
#include "vm/VM_Exec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>

#include "HandlerTestSupport.h"
#include "VMTestSupport.h"
#include "core/MemoryManager.h"
#include "data/GameImage.h"
#include "vm/Code_Function.h"
#include "vm/VM_Error.h"
#include "vm/VM_Stepping.h"

using ::testing::HasSubstr;
using vmtest::Errors;
using vmtest::VMTest;

namespace {

// One loop to run a parameterized test under; name becomes the suffix of the test's name, so it
// may hold only letters and digits.
struct LoopCase {
    const char* name;
    bool debugLoop;
};

// Runs each of its tests twice, once per interpreter loop, so a difference between the loops shows
// as one failing variant of the same test.
class VMExecLoops : public VMTest, public ::testing::WithParamInterface<LoopCase> {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        // Comes after the base SetUp so that the parameter has the last word on the flag. It
        // selects the loop, so it must stand before the first run.
        VMDebugServerActive = GetParam().debugLoop;
    }
};

// The integer-free path of a result: 2.5 is pushed as a typed double, conv.d.v makes it a value,
// and ret.v hands that value to the caller.
TEST_P(VMExecLoops, ReturnsTheValueLeftByRet)
{
    int unit = Unit("main", "push.d 2.5\nconv.d.v\nret.v");
    Install();
    RValue result = Run(unit);
    EXPECT_EQ(RValue_Kind(&result), KIND_REAL);
    EXPECT_EQ(result.val, 2.5);
    EXPECT_TRUE(Errors().empty());
}

// The unit pops the only entry it pushes, so the run ends on an empty stack. Code_Execute is
// called directly because the result needs a known value beforehand: 42 must still be there
// afterwards.
TEST_P(VMExecLoops, AnEmptyStackLeavesTheResultAlone)
{
    int unit = Unit("main", "pushi 7\npopz.i");
    Install();
    RValue result = {};
    RValue_SetReal(&result, 42);
    Code_Execute(nullptr, nullptr, Code(unit), &result, 0);
    EXPECT_EQ(result.val, 42);
}

// Any nonzero int counts as true: 0 falls through bt and gives 1, while 1 and -5 jump to other and
// give 2.
TEST_P(VMExecLoops, BranchesPickTheirPath)
{
    struct Case {
        const char* condition;
        double expected;
    } cases[] = {{"pushi 0", 1}, {"pushi 1", 2}, {"pushi -5", 2}};
    for (const Case& c : cases) {
        Unit(c.condition, std::string(c.condition) +
                              "\nbt other\npush.d 1\nconv.d.v\nb done\nother:\npush.d 2\nconv.d.v\ndone:\nret.v");
    }
    Install();
    // The loop index doubles as the unit index, which holds because these are the only units and
    // were added in the order of the cases.
    for (size_t i = 0; i < std::size(cases); i++) EXPECT_EQ(Run((int)i).val, cases[i].expected) << cases[i].condition;
}

TEST_P(VMExecLoops, BranchOnFalseAndExitAtDepthZero)
{
    int unit = Unit("main", "pushi 0\nbf skip\npush.d 9\nconv.d.v\nexit.i\nskip:\npush.d 4\nconv.d.v\nexit.i");
    Install();
    EXPECT_EQ(Run(unit).val, 4);
}

// Checks the three ways a callee can end. Only ret.v passes its value back; running past the end
// or leaving by exit.i gives the caller a real 0, even with a 3 still on the callee's stack.
TEST_P(VMExecLoops, ScriptCallsGiveTheCalleesResult)
{
    struct Case {
        const char* name;
        const char* callee;
        double expected;
    } cases[] = {
        {"return", "push.d 2.5\nconv.d.v\nret.v", 2.5},
        {"running past the end", "pushi 5\npopz.i", 0},
        {"exit", "push.d 3\nconv.d.v\nexit.i", 0},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        // Units go in as pairs, caller at 2i and callee at 2i+1, so the second pair calls 100003.
        // The argument pushed is 1, which none of the cases expects, so an argument left in place
        // of the result would be noticed.
        Unit("main", "push.d 1\nconv.d.v\ncall.i " + std::to_string(100000 + 2 * i + 1) + " 1\nret.v");
        Unit(cases[i].name, cases[i].callee);
    }
    Install();
    for (size_t i = 0; i < std::size(cases); i++) {
        RValue result = Run((int)(2 * i));
        EXPECT_EQ(RValue_Kind(&result), KIND_REAL) << cases[i].name;
        EXPECT_EQ(result.val, cases[i].expected) << cases[i].name;
    }
    EXPECT_TRUE(Errors().empty());
}

// A handler that throws: the value 9 is caught by the frame named in
// g_catcher (resolved when the handler runs) at offset 24.
VMExecFrame* (*g_catcher)(VMExecFrame*);
CCode* g_throwingInner;

// Called for neg.u. It does not unwind anything: it fills PendingException and returns normally,
// and the loop of the catching frame acts on it. With g_throwingInner set it is entered twice,
// first in the outer frame, which starts the nested run, then in the nested frame, which throws.
uint8_t* Throw(uint32_t, uint8_t* sp, const uint8_t*, VMExecFrame* frame)
{
    if (g_throwingInner) {
        CCode* inner = g_throwingInner;
        // Cleared before the nested run, since the nested neg.u enters this function again and
        // would otherwise start yet another run instead of throwing.
        g_throwingInner = nullptr;
        VM_Exec(inner, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
        return sp;
    }
    VMExecFrame* catcher = g_catcher(frame);
    PendingException.pending = true;
    PendingException.value = {};
    PendingException.value.kind = KIND_REAL;
    PendingException.value.val = 9;
    // The entries of a level lie below its call record, so resuming at the record drops whatever
    // the level had pushed before the caught value goes on.
    PendingException.stackPosition = (uint8_t*)catcher->level.callRecord;
    PendingException.frame = catcher;
    // The frame continues from its own pc, so the catch offset has to be stored there as well. It
    // is a byte offset: 24 is the seventh word of the unit.
    catcher->level.pc = 24;
    return sp;
}

// Covers a throw caught in the same frame and one caught a frame further out. Without the jump to
// offset 24 a run would go on after neg.u and return 1, so the 9 proves both the resume point and
// the delivered value.
TEST_P(VMExecLoops, ThrownValueResumesTheCatchingFrame)
{
    VM_Handlers[VMOP_NEG] = Throw;
    // neg.u at 0, push.d at 4, conv.d.v at 16, ret.v at 20, the catch at 24.
    const char* text = "neg.u\npush.d 1\nconv.d.v\nret.v\nret.v";
    int own = Unit("own", text);
    int outer = Unit("outer", text);
    // This unit has no catch of its own, so its run has to end and leave the exception pending for
    // the outer frame.
    int inner = Unit("inner", "neg.u\nexit.i");
    Install();

    g_catcher = [](VMExecFrame* frame) { return frame; };
    g_throwingInner = nullptr;
    EXPECT_EQ(Run(own).val, 9);
    EXPECT_FALSE(PendingException.pending);

    // Thrown in a nested frame, caught by the frame that called out.
    g_catcher = [](VMExecFrame* frame) { return frame->outer; };
    // Units have code objects to look up only after Install, so the pointer is taken here and not
    // where the unit is added.
    g_throwingInner = Code(inner);
    EXPECT_EQ(Run(outer).val, 9);
    EXPECT_FALSE(PendingException.pending);
    // Leaving the nested frame through an exception must still unlink both frames.
    EXPECT_EQ(CurrentVMFrame, nullptr);
}

// Blocks are reused from run to run: each run must start on a stack whose
// free part is all zero, also while another run holds a block.
int g_dirtyBytes;
// A unit to run from inside the next check; null means the check only counts bytes.
CCode* g_dirtyUnit;
// The unit holding the check itself, for the nested check that follows the dirty run.
CCode* g_checkUnit;

// Called for neg.u as the first instruction of a run. The stack grows down from the end of its
// block, so the bytes from stackBlock up to sp are the part not yet used, and each nonzero one is
// added to g_dirtyBytes.
uint8_t* CheckClearStack(uint32_t, uint8_t* sp, const uint8_t*, VMExecFrame* frame)
{
    for (uint8_t* at = frame->stackBlock; at < sp; at++) g_dirtyBytes += *at != 0;
    if (g_dirtyUnit) {
        CCode* dirty = g_dirtyUnit;
        // Cleared first, because the second nested run below enters this function again and must
        // only count.
        g_dirtyUnit = nullptr;
        // The outer check still holds its block here, so the dirty run needs another one, and the
        // check after it is likely to be handed what that run left behind.
        VM_Exec(dirty, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
        VM_Exec(g_checkUnit, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    }
    return sp;
}

// Fills a block with nonzero values, lets the run end, and looks for leftovers in later runs.
// Covered are a block used by the previous run, one used by a nested run while another is held,
// and the first block again after both.
TEST_P(VMExecLoops, EveryRunStartsOnAClearStack)
{
    VM_Handlers[VMOP_NEG] = CheckClearStack;
    std::string pushes, pops;
    for (int i = 0; i < 8; i++) {
        pushes += "push.d 1.5\nconv.d.v\n";
        pops += "popz.v\n";
    }
    // The call pushes its result on top of the eight values, so the eight pops take the callee's 3
    // and seven of the 1.5s. One 1.5 is left for ret.v, which is the result expected below.
    int dirty = Unit("dirty", pushes + "call.i 100001 0\n" + pops + "ret.v");
    // Writes its own eight values below those of its caller, so that bytes dirtied by a deeper
    // level are covered too.
    Unit("deep", pushes + pops + "push.d 3\nconv.d.v\nret.v");
    int check = Unit("check", "neg.u\nexit.i");
    Install();
    g_checkUnit = Code(check);
    g_dirtyUnit = nullptr;
    g_dirtyBytes = 0;
    EXPECT_EQ(Run(dirty).val, 1.5);
    Run(check);
    EXPECT_EQ(g_dirtyBytes, 0);

    // A check that runs the dirty unit and another check while it holds its block.
    g_dirtyUnit = Code(dirty);
    // One Run makes three checks of interest: the outer one, the dirty unit inside it, and the
    // nested check after that. The null test that follows proves the nested part really ran.
    Run(check);
    EXPECT_EQ(g_dirtyUnit, nullptr);
    EXPECT_EQ(g_dirtyBytes, 0);
    Run(check);
    EXPECT_EQ(g_dirtyBytes, 0);
    EXPECT_TRUE(Errors().empty());
}

// The generator returns the case name, so failures read as fast or debug instead of as a parameter
// number.
INSTANTIATE_TEST_SUITE_P(BothLoops, VMExecLoops, ::testing::Values(LoopCase{"fast", false}, LoopCase{"debug", true}),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

// Arguments of a call are where the caller pushed them, and the previous
// VMArgs come back after the call.
std::vector<double> g_seenArguments;

// Called for neg.u; appends the arguments current at that moment. They may lie on the stack, where
// an int entry can leave them off the 8-byte boundary, so they are read through VMStack_ReadValue
// and not as plain RValues.
uint8_t* RecordArguments(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame*)
{
    for (int i = 0; i < VMArgCount; i++) g_seenArguments.push_back(VMStack_ReadValue((uint8_t*)(VMArgs + i)).val);
    return sp;
}

// The callee records two arguments and main records one after the call, which makes three. The run
// is given an argument of its own, 9, so that the VMArgs put back after the call can be told from
// both the callee's and an empty set.
TEST_F(VMTest, CalleeSeesItsArgumentsAndCallerGetsThemBack)
{
    VM_Handlers[VMOP_NEG] = RecordArguments;
    g_seenArguments.clear();
    int main = Unit("main", "push.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall.i 100001 2\npopz.v\nneg.u\nexit.i");
    Unit("callee", "neg.u\nexit.i");
    Install();
    RValue args[1] = {};
    RValue_SetReal(&args[0], 9);
    RValue result = {};
    // VM_Exec is called directly to pass the run's own argument count and array.
    VM_Exec(Code(main), nullptr, nullptr, &result, nullptr, 1, args, nullptr);
    ASSERT_EQ(g_seenArguments.size(), 3u);
    EXPECT_EQ(g_seenArguments[0], 1);  // the top value is the first argument
    EXPECT_EQ(g_seenArguments[1], 2);
    EXPECT_EQ(g_seenArguments[2], 9);  // the run's own argument again
    // The run's own arguments must be taken back too, not only those of the script call.
    EXPECT_EQ(VMArgCount, 0);
    EXPECT_EQ(CurrentVMFrame, nullptr);
}

// Greatest call depth and stack size seen by BoundedRecursion; the test sets both to 0 before it
// runs.
int g_deepest;
int g_largestStack;

// Takes the place of the call instruction. Below depth 200 it records the frame and performs the
// real call; at 200 it answers as if a callee had returned its depth, which ends the recursion.
uint8_t* BoundedRecursion(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    if (frame->depth > g_deepest) g_deepest = frame->depth;
    if (frame->stackSize > g_largestStack) g_largestStack = frame->stackSize;
    if (frame->depth >= 200) {
        // A value takes 16 bytes and the stack grows down. The argument of the call is left
        // underneath, which does no harm here: ret.v takes the value on top and the rest goes with
        // the level.
        sp -= 16;
        RValue value = {};
        value.kind = KIND_REAL;
        value.val = frame->depth;
        VMStack_WriteValue(sp, &value);
        return sp;
    }
    return vmtest::TestCall(word, sp, operand, frame);
}

// Main is depth 0 and each call adds one, so the call made at depth 200 is the one answered. The
// 200 then passes through a ret.v in each level, which works only if callers are found again after
// the stack has outgrown its first block.
TEST_F(VMTest, DeepRecursionGrowsTheStackAndUnwindsEveryLevel)
{
    VM_Handlers[VMOP_CALL] = BoundedRecursion;
    // Scripts can be called through the handler table or through this pointer, so both are
    // replaced and the bound holds whichever way the loop takes.
    VM_FastCallScript = BoundedRecursion;
    g_deepest = 0;
    g_largestStack = 0;
    int main = Unit("main", "push.d 7\nconv.d.v\ncall.i 100001 1\nret.v");
    Unit("recurse", "push.d 1\nconv.d.v\ncall.i 100001 1\nret.v");
    Install();
    RValue result = Run(main);
    EXPECT_EQ(g_deepest, 200);
    EXPECT_GT(g_largestStack, VMStackBlockSize);
    EXPECT_EQ(result.val, 200);
    EXPECT_TRUE(Errors().empty());
}

// Same recursion as above, but the call at depth 200 reports an error instead of giving a value,
// so the report is made with 200 callers on the stack.
uint8_t* FailingRecursion(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    if (frame->depth < 200) return vmtest::TestCall(word, sp, operand, frame);
    VM_ErrorInFrame(frame, "deep enough");
    return sp;
}

// The report walks every level's caller after the block has moved.
TEST_F(VMTest, ErrorDeepInARecursionListsEveryCaller)
{
    VM_Handlers[VMOP_CALL] = FailingRecursion;
    VM_FastCallScript = FailingRecursion;
    int main = Unit("main", "push.d 7\nconv.d.v\ncall.i 100001 1\nret.v");
    Unit("recurse", "push.d 1\nconv.d.v\ncall.i 100001 1\nret.v");
    Install();
    Run(main);
    ASSERT_EQ(Errors().size(), 1u);
    const std::string& text = Errors()[0].text;
    size_t stack = text.find("stack frame is\nrecurse (line 0)\n");
    ASSERT_NE(stack, std::string::npos);
    std::string callers;
    // The failing level, 200, is already on the line with its line number, so the callers are
    // levels 199 down to 1, which makes 199 lines, and then main.
    for (int level = 1; level < 200; level++) callers += "recurse\n";
    EXPECT_EQ(text.substr(stack + strlen("stack frame is\nrecurse (line 0)\n")), callers + "main\n");
}

// Nothing bounds the recursion here, so the interpreter's own limit has to end it. One report is
// expected, not one per level, and main must not go on to return a value.
TEST_F(VMTest, EndlessRecursionIsAStackOverflowError)
{
    int main = Unit("main", "call.i 100001 0\nret.v");
    Unit("forever", "call.i 100001 0\nret.v");
    Install();
    RValue result = Run(main);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_THAT(Errors()[0].text, HasSubstr("Stack overflow calling forever"));
    EXPECT_EQ(Errors()[0].status, -1);
    EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
}

// Main is the only unit, at index 0, so index 9 names no script.
TEST_F(VMTest, CallToAMissingScriptIsReportedAndRunsNothing)
{
    int main = Unit("main", "call.i 100009 0\nret.v");
    Install();
    Run(main);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_THAT(Errors()[0].text, HasSubstr("call to non-existent script"));
}

// push.d takes three words and the code has just one. The unit must be refused before anything
// runs, and the message has to carry the unit's name because nothing else tells which one is
// damaged.
TEST_F(VMTest, DamagedUnitIsRefusedWithItsName)
{
    gamebuild::ImageCode damaged;
    damaged.name = "obj_broken_Step";
    damaged.words = {0x40000000};  // push.d without its operand
    // Added as raw words, since damaged code cannot come from the text that Unit takes.
    int unit = image_.AddCode(damaged);
    Install();
    RValue result = Run(unit);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_THAT(Errors()[0].text,
                HasSubstr("Cannot run obj_broken_Step: instruction runs past the end of the code at code offset 0"));
    EXPECT_EQ(Errors()[0].status, 1);
    EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
}

// The damage is found when main calls the script, not when main starts. If the run went on after
// the report, main would return 5, so the undefined result shows that the caller ended as well.
TEST_F(VMTest, CallIntoADamagedScriptEndsTheRun)
{
    int main = Unit("main", "call.i 100001 0\npush.d 5\nconv.d.v\nret.v");
    Unit("broken", "b nowhere\nnowhere:", 0);
    // Overwritten after Unit has added the code and before Install loads it. Index 1 is the second
    // unit added; the branch goes far beyond its end.
    image_.codes[1].words[0] = 0x16000010;  // branch 16 words ahead
    Install();
    RValue result = Run(main);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_THAT(Errors()[0].text, HasSubstr("Cannot run broken: branch target outside the code at code offset 0"));
    EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
}

// A run's result is the value on top where it ends; an end that may leave a
// typed entry or a with-block record there gives none.
TEST_F(VMTest, RunsGiveAResultOnlyFromAValueOnTop)
{
    // In the third program the top is a typed 1 and not the value 4 below it. In the fifth, 0 does
    // not take the branch and the run ends at ret.v over the 4; undefined is expected even so,
    // since the unit's other end leaves the typed 7.
    const struct {
        const char* text;
        uint32_t kind;  // of the result, which starts undefined
        double value;
    } cases[] = {
        {"push.d 4\nconv.d.v\nret.v", KIND_REAL, 4},
        {"push.d 4\nconv.d.v\nexit.i", KIND_REAL, 4},
        {"push.d 4\nconv.d.v\npush.d 1\nret.e", KIND_UNDEFINED, 0},
        {"pushi 1\nexit.i", KIND_UNDEFINED, 0},
        {"push.d 4\nconv.d.v\npushi 0\nbt done\nret.v\ndone:\npushi 7", KIND_UNDEFINED, 0},
        {"pushi -1\npushenv end\nbody:\nexit.i\nend:\npopenv body", KIND_UNDEFINED, 0},
    };
    for (const auto& c : cases) Unit(c.text, c.text);
    Install();
    for (size_t i = 0; i < std::size(cases); i++) {
        RValue result = Run((int)i);
        EXPECT_EQ(RValue_Kind(&result), cases[i].kind) << cases[i].text;
        // The number is compared for reals only, as an undefined result has none.
        if (cases[i].kind == KIND_REAL) EXPECT_EQ(result.val, cases[i].value) << cases[i].text;
        RValue_Release(&result);
    }
    EXPECT_TRUE(Errors().empty());
}

// Offset 4 is the second word of a push.d, that is, part of its operand. Executing from there
// would read data as an instruction, so a start offset must fall on the beginning of one.
TEST_F(VMTest, StartOffsetInsideAnInstructionIsRefused)
{
    gamebuild::ImageCode code;
    code.name = "offset";
    code.words = {0x40000000, 0, 0};  // push.d 0 takes all three words
    code.startOffset = 4;
    int unit = image_.AddCode(code);
    Install();
    Run(unit);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_THAT(Errors()[0].text, HasSubstr("Cannot run offset: start offset 4 is not an instruction"));
}

// The index check, brk 0xFFFF, accepts 0 to 31999 and leaves the index on the stack, which is why
// the programs pop it afterwards. The cases sit on both sides of each bound.
TEST_F(VMTest, ArrayIndexCheck)
{
    struct Case {
        int index;
        const char* error;  // null: none
    } cases[] = {{-1, "Array index must be +'ve"}, {0, nullptr}, {31999, nullptr}, {32000, "Array index must be < 32000"}};
    for (const Case& c : cases) Unit("check", "pushi " + std::to_string(c.index) + "\nbrk 0xFFFF\npopz.i");
    Install();
    for (size_t i = 0; i < std::size(cases); i++) {
        // The list grows from run to run, so it is emptied to let each case count its own reports.
        Errors().clear();
        Run((int)i);
        if (cases[i].error) {
            ASSERT_EQ(Errors().size(), 1u) << cases[i].index;
            EXPECT_THAT(Errors()[0].text, HasSubstr(cases[i].error));
        } else {
            EXPECT_TRUE(Errors().empty()) << cases[i].index;
        }
    }
}

// With ErrorSuppressFlag set a failing index check is signalled through EvaluationFailedFlag
// alone: nothing is reported and no last text is kept. The run still ends at the check, since
// going on would return 5.
TEST_F(VMTest, WatchEvaluationErrorEndsTheRunQuietly)
{
    int unit = Unit("watch", "pushi -1\nbrk 0xFFFF\npopz.i\npush.d 5\nconv.d.v\nret.v");
    Install();
    ErrorSuppressFlag = true;
    RValue result = Run(unit);
    EXPECT_TRUE(EvaluationFailedFlag);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Error_GetLastText(), nullptr);
    EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
}

// A run started from outside and a script call are logged under different prefixes, in the order
// in which they begin.
TEST_F(VMTest, TraceLogsEachRunAndCall)
{
    int main = Unit("main", "call.i 100001 0\nret.v");
    Unit("helper", "exit.i");
    Install();
    VMTraceFlag = true;
    Run(main);
    EXPECT_THAT(vmtest::Logged(), ::testing::ElementsAre("script = main", "script call = helper"));
}

// ---- nested frames ----

std::string g_seenOuterName;
// The unit the next RunNested starts; null makes RunNested look at the frames instead.
CCode* g_nested;

// Called for neg.u in both units. The first entry finds g_nested set and runs it; the neg.u of
// that unit enters again, now with two frames linked, and records the name of the outer one.
uint8_t* RunNested(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame* frame)
{
    if (g_nested) {
        CCode* nested = g_nested;
        // Cleared before the nested run so that the second entry takes the other branch and does
        // not nest again.
        g_nested = nullptr;
        RValue ignored = {};
        VM_Exec(nested, nullptr, nullptr, &ignored, nullptr, 0, nullptr, nullptr);
        RValue_Release(&ignored);
    } else {
        // An outermost frame has no outer to name.
        if (CurrentVMFrame->outer == nullptr) return sp;
        g_seenOuterName = VMExecFrame_Name(CurrentVMFrame->outer);
        // The link must hold in both directions: the outer frame's inner is the frame now running.
        EXPECT_EQ(CurrentVMFrame->outer->inner, CurrentVMFrame);
    }
    return sp;
}

// While native code called from a unit runs a second unit, both frames exist and are linked; when
// the outer run is over, no current frame may remain.
TEST_F(VMTest, NativeCodeRunningCodeNestsAFrame)
{
    VM_Handlers[VMOP_NEG] = RunNested;
    int outer = Unit("outer", "neg.u\nexit.i");
    int inner = Unit("inner", "neg.u\nexit.i");
    Install();
    g_nested = Code(inner);
    g_seenOuterName.clear();
    Run(outer);
    EXPECT_EQ(g_seenOuterName, "outer");
    EXPECT_EQ(CurrentVMFrame, nullptr);
}

// A call level keeps only what its caller's code object cannot give back; a
// caller without one (a watch's frame) has its name and debug information
// kept in the record.
TEST_F(VMTest, ReturnGivesTheCallerItsNameAndDebugInformationBack)
{
    int caller = Unit("caller", "exit.i");
    int callee = Unit("callee", "exit.i");
    image_.SetDebug(caller, {{0, 0}}, "caller();");
    image_.SetDebug(callee, {{0, 0}}, "callee();");
    Install();
    CCode* callerCode = Code(caller);
    ASSERT_NE(callerCode->lineTable, nullptr);
    // The frames below are put together by hand and not by VM_Exec, so the test prepares the
    // caller's byte code itself.
    ASSERT_TRUE(VMBuffer_Prepare(callerCode->byteCode));
    // Only its address is compared, so it can stay empty.
    VMBuffer watchTable = {};
    // The same expectations apply to both rows. The first caller can be looked up again through
    // its code object; the second has none, so what it expects back can only come from the call
    // record.
    const struct {
        const char* name;
        CCode* codeObject;
        const char* frameName;
        VMBuffer* debugTable;
        const char* sourceText;
    } cases[] = {
        {"code object", callerCode, callerCode->name, callerCode->lineTable, callerCode->sourceText},
        {"none", nullptr, "watch", &watchTable, "watch text"},
    };
    for (const auto& c : cases) {
        VMExecFrame frame = {};
        frame.stackSize = VMStackBlockSize;
        frame.stackBlock = static_cast<uint8_t*>(MemoryManager_Alloc((size_t)frame.stackSize, __FILE__, __LINE__, true));
        // The base record takes the last bytes of the block and the stack grows down from it. It
        // is zeroed because it belongs to the outermost level, which has no caller to describe.
        auto* base = reinterpret_cast<VMCallRecord*>(frame.stackBlock + frame.stackSize - sizeof(VMCallRecord));
        memset(base, 0, sizeof *base);
        frame.level.callRecord = base;
        frame.level.codeObject = c.codeObject;
        frame.level.byteCode = callerCode->byteCode;
        frame.name = c.frameName;
        frame.debugTable = c.debugTable;
        frame.sourceText = c.sourceText;

        // Room for one 16-byte value directly below the record, where a caller would have pushed
        // its only argument.
        auto* args = reinterpret_cast<uint8_t*>(base) - 16;
        RValue argument = {};
        argument.kind = KIND_REAL;
        VMStack_WriteValue(args, &argument);
        // After this the frame's accessors must describe the callee, while those of the call
        // record must describe the caller. Mixing up the two would make error reports name the
        // wrong script.
        VM_PushCallFrame(Code(callee), 1, reinterpret_cast<RValue*>(args), &frame, nullptr, nullptr);
        ASSERT_EQ(frame.depth, 1) << c.name;
        EXPECT_STREQ(VMExecFrame_Name(&frame), "callee") << c.name;
        EXPECT_EQ(VMExecFrame_DebugTable(&frame), Code(callee)->lineTable) << c.name;
        EXPECT_EQ(VMExecFrame_SourceText(&frame), Code(callee)->sourceText) << c.name;
        EXPECT_STREQ(VMCallRecord_Name(frame.level.callRecord), c.frameName) << c.name;
        EXPECT_EQ(VMCallRecord_DebugTable(frame.level.callRecord), c.debugTable) << c.name;
        EXPECT_EQ(VMCallRecord_SourceText(frame.level.callRecord), c.sourceText) << c.name;

        // Must undo the push completely: depth, record, code object and byte code as well as the
        // three descriptive fields. The record is compared by address, so the stack has to be back
        // at its base.
        VM_ReturnFromCall(&frame);
        EXPECT_EQ(frame.depth, 0) << c.name;
        EXPECT_EQ(frame.level.callRecord, base) << c.name;
        EXPECT_EQ(frame.level.codeObject, c.codeObject) << c.name;
        EXPECT_EQ(frame.level.byteCode, callerCode->byteCode) << c.name;
        EXPECT_STREQ(VMExecFrame_Name(&frame), c.frameName) << c.name;
        EXPECT_EQ(VMExecFrame_DebugTable(&frame), c.debugTable) << c.name;
        EXPECT_EQ(VMExecFrame_SourceText(&frame), c.sourceText) << c.name;
        MemoryManager_Free(frame.stackBlock);
    }
    EXPECT_TRUE(Errors().empty());
}

// ---- breakpoints and stepping ----

TEST_F(VMTest, BreakpointTableKeepsOneSlotPerAddressAndAtMost255)
{
    std::vector<uint32_t> words(300, 0x04000000);
    VM_SetBreakpoint(&words[0]);
    VM_SetBreakpoint(&words[0]);
    int used = 0;
    for (const VMBreakpoint& slot : BreakpointTable) used += slot.address != VM_NO_ADDRESS;
    EXPECT_EQ(used, 1);
    for (int i = 1; i < 256; i++) VM_SetBreakpoint(&words[(size_t)i]);
    used = 0;
    for (const VMBreakpoint& slot : BreakpointTable) used += slot.address != VM_NO_ADDRESS;
    EXPECT_EQ(used, 255);
    EXPECT_EQ(BreakpointTable[255].address, VM_NO_ADDRESS);

    // Setting a breakpoint only fills the table. Arming writes the break word over the code, and
    // removing puts the original words back while the slots stay in use.
    VM_ArmBreakpoints();
    EXPECT_EQ(words[0], VMI_BREAKPOINT_WORD);
    EXPECT_EQ(words[254], VMI_BREAKPOINT_WORD);
    EXPECT_EQ(words[255], 0x04000000u);
    VM_RemoveBreakpoints();
    EXPECT_EQ(words[0], 0x04000000u);
    // Clearing frees the slot itself, unlike the removal above.
    VM_ClearBreakpoint(&words[0]);
    EXPECT_EQ(BreakpointTable[0].address, VM_NO_ADDRESS);
    // The table is global and its remaining addresses point into the local vector, so they must be
    // gone before the vector is.
    VM_ClearBreakpoints();
}

// Byte offset of each stop, in order.
std::vector<int> g_breakOffsets;
// Call depth of each stop, in step with g_breakOffsets as long as a test clears both.
std::vector<int> g_breakDepths;

// Installed as VMBreakWaitHook. It notes where the run stopped and returns at once, so the run
// continues without a debugger attached.
void RecordBreak(VMExecFrame* frame)
{
    g_breakOffsets.push_back(frame->level.pc);
    g_breakDepths.push_back(frame->depth);
}

// A stop has to run the instruction that the break word covers and then put the break word back.
// The result 3 shows that the covered push.d ran, and the word found at code[5] afterwards shows
// the rearming.
TEST_F(VMTest, BreakpointStopsRunsTheInstructionAndRearms)
{
    int unit = Unit("main", "push.d 1\nconv.d.v\npopz.v\npush.d 3\nconv.d.v\nret.v");
    Install();
    VMDebugServerActive = true;
    VMBreakWaitHook = RecordBreak;
    g_breakOffsets.clear();
    // The words of the loaded unit, which exist only after Install; the breakpoint is set on their
    // address.
    uint32_t* code = Code(unit)->byteCode->code;
    uint32_t original = code[5];  // push.d 3 at offset 20
    VM_SetBreakpoint(&code[5]);
    VM_ArmBreakpoints();
    RValue result = Run(unit);
    EXPECT_EQ(result.val, 3);
    ASSERT_EQ(g_breakOffsets.size(), 1u);
    EXPECT_EQ(g_breakOffsets[0], 20);
    EXPECT_EQ(code[5], VMI_BREAKPOINT_WORD);
    VM_RemoveBreakpoints();
    EXPECT_EQ(code[5], original);
}

// This brk is part of the unit and has no entry in the breakpoint table, so there is no original
// word to run in its place. The loop has to step past it and return 6.
TEST_F(VMTest, BreakWordInCodeDoesNotLoopInTheFastLoop)
{
    int unit = Unit("main", "brk\npush.d 6\nconv.d.v\nret.v");
    Install();
    EXPECT_EQ(Run(unit).val, 6);
}

// With StepMode 1 the lines of the callee are passed over: its three lines would give stops at
// depth 1, and only the one in main is allowed.
TEST_F(VMTest, StepOverDoesNotBreakInsideTheCallee)
{
    int main = Unit("main", "call.i 100001 0\npopz.v\npushi 1\npopz.i");
    int callee = Unit("callee", "pushi 2\npopz.i\nexit.i");
    // Each pair maps a code offset to a place in the source text. The call takes 8 bytes and
    // popz.v 4, so offset 12 is pushi 1, and 6 is where line2 begins in the text.
    image_.SetDebug(main, {{0, 0}, {12, 6}}, "line1\nline2\n");
    image_.SetDebug(callee, {{0, 0}, {4, 2}, {8, 4}}, "a\nb\nc\n");
    Install();
    VMDebugServerActive = true;
    VMBreakWaitHook = RecordBreak;
    g_breakOffsets.clear();
    g_breakDepths.clear();
    StepMode = 1;
    // StepLine and StepText describe the line being left, here the first line of main, and
    // StepDepth the level the step was made in.
    StepLine = 1;
    StepText = Code(main)->sourceText;
    StepDepth = 0;
    Run(main);
    ASSERT_EQ(g_breakOffsets.size(), 1u);
    EXPECT_EQ(g_breakOffsets[0], 8);  // popz.v: the first word whose next offset lies on line 2
    EXPECT_EQ(g_breakDepths[0], 0);
    // The stop used up the step, so the rest of main runs through.
    EXPECT_EQ(StepMode, -1);
}

// With StepMode 0 the call itself leads to a new line: the stop comes at offset 0 of the callee,
// depth 1. One stop is expected, so main's second line must not cause another.
TEST_F(VMTest, StepIntoBreaksAtTheCalleesFirstLine)
{
    int main = Unit("main", "call.i 100001 0\npopz.v\npushi 1\npopz.i");
    int callee = Unit("callee", "pushi 2\npopz.i\nexit.i");
    image_.SetDebug(main, {{0, 0}, {12, 6}}, "line1\nline2\n");
    image_.SetDebug(callee, {{0, 0}}, "a\n");
    Install();
    VMDebugServerActive = true;
    VMBreakWaitHook = RecordBreak;
    g_breakOffsets.clear();
    g_breakDepths.clear();
    StepMode = 0;
    StepLine = 1;
    StepText = Code(main)->sourceText;
    Run(main);
    ASSERT_EQ(g_breakOffsets.size(), 1u);
    EXPECT_EQ(g_breakOffsets[0], 0);
    EXPECT_EQ(g_breakDepths[0], 1);
}

// The request is honoured before the first instruction and is cleared by the stop. If it stayed
// set, popz.i would stop as well and two offsets would be recorded.
TEST_F(VMTest, BreakRequestStopsAtTheNextInstruction)
{
    int unit = Unit("main", "pushi 1\npopz.i");
    Install();
    VMDebugServerActive = true;
    VMBreakWaitHook = RecordBreak;
    g_breakOffsets.clear();
    BreakRequested = true;
    Run(unit);
    ASSERT_EQ(g_breakOffsets.size(), 1u);
    EXPECT_EQ(g_breakOffsets[0], 0);
    EXPECT_FALSE(BreakRequested);
}

// ---- locals ----

TNObjectBase* g_locals;

// Called for neg.u. It reads the field of the level as it stands, whereas RecordFrameLocals below
// asks for the locals and so causes them to be made.
uint8_t* RecordLocals(uint32_t, uint8_t* sp, const uint8_t*, VMExecFrame* frame)
{
    g_locals = frame->level.locals;
    return sp;
}

// A script call makes its locals when something first asks for them: the
// object is then the one a call would have made (the game's slot count, every
// slot unset), and later asks and the level's own writes share it.
struct LocalsSeen {
    // Kept to compare addresses only; by the time the test looks, the level that used the object
    // has returned.
    TNObjectBase* object;
    uint32_t slotCount;
    // Copied during the call, since the slots cannot be read after the level is gone.
    std::vector<uint32_t> kinds;
};
std::vector<LocalsSeen> g_localsSeen;

// Called for neg.u; asking through VM_FrameLocals makes the object if the level has none yet. The
// kinds are masked so that other bits of the field do not disturb the comparison.
uint8_t* RecordFrameLocals(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame* frame)
{
    TNObjectBase* locals = VM_FrameLocals(frame);
    LocalsSeen seen{locals, locals->slotCount, {}};
    for (uint32_t i = 0; i < locals->slotCount; i++) seen.kinds.push_back(locals->slots[i].kind & KIND_MASK);
    g_localsSeen.push_back(seen);
    return sp;
}

// The callee asks once before and once after writing 4 to local 1. The first look must find five
// unset slots; the second must find the same object with slot 1 real, which shows that the write
// went to the object already handed out.
TEST_F(VMTest, ACalleesLocalsAreMadeWhenFirstAskedFor)
{
    VM_Handlers[VMOP_NEG] = RecordFrameLocals;
    g_localsSeen.clear();
    int main = Unit("main", "call.i 100001 0\nret.v");
    Unit("callee", "neg.u\npushi 4\nconv.i.v\npop.v.v local.1\nneg.u\npushloc 1\nret.v", 2);
    Unit("quiet", "push.d 3\nconv.d.v\nret.v");
    // The index kept is that of the caller. It calls 100002, the unit named quiet, which never
    // touches a local.
    int quiet = Unit("callsQuiet", "call.i 100002 0\nret.v");
    Install();
    // This count decides the size of the object: five slots are expected, not the 2 passed to Unit
    // for the callee.
    VARI_LocalCount = 5;
    RValue result = Run(main);
    EXPECT_EQ(result.val, 4);
    ASSERT_EQ(g_localsSeen.size(), 2u);
    EXPECT_EQ(g_localsSeen[0].slotCount, 5u);
    EXPECT_EQ(g_localsSeen[0].kinds, std::vector<uint32_t>(5, KIND_UNSET));
    EXPECT_EQ(g_localsSeen[1].object, g_localsSeen[0].object);
    EXPECT_EQ(g_localsSeen[1].kinds[1], (uint32_t)KIND_REAL);
    // A level that never asks runs and returns without one.
    result = Run(quiet);
    EXPECT_EQ(result.val, 3);
    EXPECT_EQ(CurrentVMFrame, nullptr);
}

// Locals handed to VM_Exec are used as they are and outlive the run, so the test can examine them
// and has to free them. With ScriptObjectModeFlag set the arguments object is placed in slot 0.
TEST_F(VMTest, RunsGetLocalsSizedForTheGameAndTheirArgumentsObject)
{
    VM_Handlers[VMOP_NEG] = RecordLocals;
    int unit = Unit("main", "neg.u\nexit.i", 3);
    Install();
    VARI_LocalCount = 5;
    ScriptObjectModeFlag = true;
    TNObjectBase* arguments = TNObjectBase_Alloc(1, (int32_t)KIND_UNSET, false);
    // Sized through VM_LocalSlotCount, which gives 5 here as VARI_LocalCount says, although Unit
    // was given 3.
    TNObjectBase* given = VM_NewLocals(VM_LocalSlotCount(Code(unit)->byteCode));
    VM_Exec(Code(unit), nullptr, nullptr, nullptr, given, 0, nullptr, arguments);
    // The flag is global and is put back as soon as the run is over.
    ScriptObjectModeFlag = false;
    EXPECT_EQ(g_locals, given);
    EXPECT_EQ(given->slotCount, 5u);
    EXPECT_EQ(given->slots[0].pObj, arguments);
    EXPECT_EQ(given->slots[0].flags, 5u);
    EXPECT_EQ(RValue_Kind(&given->slots[0]), KIND_OBJECT);
    // Slot 0 still refers to the arguments object. It is made undefined before the locals are
    // freed, so that the object is released once, by its own free below.
    given->slots[0].kind = KIND_UNDEFINED;
    TNObjectBase_Free(given);
    TNObjectBase_Free(arguments);
}

}  // namespace

namespace {

// The fast loop runs the common number, local and branch forms in place; the
// debug loop always calls the handlers. Both must give the same values and
// reports.
class InPlaceForms : public handlertest::HandlerTest, public ::testing::WithParamInterface<LoopCase> {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        VMDebugServerActive = GetParam().debugLoop;
    }
};

// Turns the outcome of a comparison into a value that can be returned: 1 if true, 0 if false,
// using bf. It starts with a line break so that it can be joined to a program literal, and its
// labels are fixed, so a program can use it once.
#define TRUTH "\nbf no\npush.d 1\nconv.d.v\nb out\nno:\npush.d 0\nconv.d.v\nout:"

// The expected values come from the case table and not from the other loop, so each loop is
// checked on its own and agreement follows.
TEST_P(InPlaceForms, AgreeWithTheHandlers)
{
    // A case is a program, the kind of its result, a number, and the text if it is a string. In
    // the append case elements 0 to 3 are 5, 6, 7, 8 and element 5 is 9, so element 4 reads as 0
    // and the sum is 8 + 6 + 0 = 14. In the copy case the original keeps 1 and the copy gets 9,
    // giving 1 + 9 * 10 = 91.
    const handlertest::ValueCase cases[] = {
        {"push.d 0.1\nconv.d.v\npush.i 3\nmul.i.v", KIND_REAL, 0.1 * 3, nullptr},
        {"push.i 7\nconv.i.v\npush.d 0.5\nsub.d.v", KIND_REAL, 6.5, nullptr},
        {"push.d 2\nconv.d.v\npush.d 3.25\nconv.d.v\nadd.v.v", KIND_REAL, 5.25, nullptr},
        {"push.i 3\npush.d 2\nconv.d.v\nsub.v.i", KIND_REAL, 1, nullptr},
        // Operand order of the commonest pairs: left is the deeper entry.
        {"push.d 10\nconv.d.v\npush.i 3\nsub.i.v", KIND_REAL, 7, nullptr},
        {"push.d 10\nconv.d.v\npush.d 4\nconv.d.v\nsub.v.v", KIND_REAL, 6, nullptr},
        {"push.d 10\nconv.d.v\npush.d 2.5\nsub.d.v", KIND_REAL, 7.5, nullptr},
        {"push.l 4\nconv.l.v\npush.d 2.5\nsub.d.v", KIND_REAL, 1.5, nullptr},
        {"push.d 2\nconv.d.v\npush.i 3\nset.i.v lt" TRUTH, KIND_REAL, 1, nullptr},
        {"push.d 4\nconv.d.v\npush.i 3\nset.i.v lt" TRUTH, KIND_REAL, 0, nullptr},
        {"push.d 1\nconv.d.v\npush.d 2\nconv.d.v\nset.v.v lt" TRUTH, KIND_REAL, 1, nullptr},
        {"push.d 3\nconv.d.v\npush.d 2\nconv.d.v\nset.v.v ge" TRUTH, KIND_REAL, 1, nullptr},
        // Integer operands keep the typed integer result.
        {"push.i 2147483647\npush.i 1\nadd.i.i\nconv.i.v", KIND_REAL, -2147483648.0, nullptr},
        {"push.l 5\nconv.l.v\npush.d 0.5\nadd.d.v", KIND_REAL, 5.5, nullptr},
        {"push.l 5\nconv.l.v\npush.i 2\nmul.i.v", KIND_INT64, 10, nullptr},
        // Comparisons within the epsilon: 1.000001 equals 1.
        {"push.d 1.000001\nconv.d.v\npush.i 1\nset.i.v eq" TRUTH, KIND_REAL, 1, nullptr},
        {"push.d 1.000001\nconv.d.v\npush.i 1\nset.i.v gt" TRUTH, KIND_REAL, 0, nullptr},
        {"push.d 1.1\nconv.d.v\npush.i 1\nset.i.v gt" TRUTH, KIND_REAL, 1, nullptr},
        {"push.i 1\npush.d 1.1\nconv.d.v\nset.v.i lt" TRUTH, KIND_REAL, 1, nullptr},
        {"push.d 2\nconv.d.v\npush.d 2\nconv.d.v\nset.v.v le" TRUTH, KIND_REAL, 1, nullptr},
        {"push.d 2\nconv.d.v\npush.d 3\nset.d.v ge" TRUTH, KIND_REAL, 0, nullptr},
        {"push.d 2\nconv.d.v\npush.d 3\nset.d.v ne" TRUTH, KIND_REAL, 1, nullptr},
        {"push.s \"b\"\nconv.s.v\npush.s \"a\"\nset.s.v gt" TRUTH, KIND_REAL, 1, nullptr},
        // Conversions between entries and real variables, truncating as the handler does.
        {"push.d -2.75\nconv.d.v\nconv.v.i\nconv.i.v", KIND_REAL, -2, nullptr},
        {"push.d 3e9\nconv.d.v\nconv.v.i\nconv.i.v", KIND_REAL, -2147483648.0, nullptr},
        {"push.d -2.75\nconv.d.v\nconv.v.d\nconv.d.v", KIND_REAL, -2.75, nullptr},
        {"push.l 5\nconv.l.v\nconv.v.i\nconv.i.v", KIND_REAL, 5, nullptr},
        {"push.b 1\nconv.b.v\nconv.v.d\nconv.d.v", KIND_REAL, 1, nullptr},
        // Locals: a string goes through pop and push with its references.
        {"push.s \"ab\"\nconv.s.v\npop.v.v local.0\npushloc 0\npushloc 0\nadd.v.v\npop.v.v local.0\npushloc 0",
         KIND_STRING, 0, "abab"},
        {"pushi -3\nconv.i.v\npop.v.v local.1\npushloc 1\npushloc 1\nmul.v.v", KIND_REAL, 9, nullptr},
        // Array elements of locals: the first write makes the array, later ones write in place.
        {"pushi 5\nconv.i.v\npushi 3\npop.v.v local.0[]\npushi 7\nconv.i.v\npushi 3\npop.v.v local.0[]\n"
         "pushi 3\npush.v local.0[]\npushi 0\npush.v local.0[]\nadd.v.v",
         KIND_REAL, 7, nullptr},
        // Appends one at a time, past the row's block and skipping an element.
        {"pushi 5\nconv.i.v\npushi 0\npop.v.v local.0[]\npushi 6\nconv.i.v\npushi 1\npop.v.v local.0[]\n"
         "pushi 7\nconv.i.v\npushi 2\npop.v.v local.0[]\npushi 8\nconv.i.v\npushi 3\npop.v.v local.0[]\n"
         "pushi 9\nconv.i.v\npushi 5\npop.v.v local.0[]\n"
         "pushi 3\npush.v local.0[]\npushi 1\npush.v local.0[]\nadd.v.v\npushi 4\npush.v local.0[]\nadd.v.v",
         KIND_REAL, 14, nullptr},
        {"push.s \"x\"\nconv.s.v\npushi 1\npop.v.v local.0[]\npush.s \"yz\"\nconv.s.v\npushi 1\npop.v.v local.0[]\n"
         "pushi 1\npush.v local.0[]\npushi 1\npush.v local.0[]\nadd.v.v",
         KIND_STRING, 0, "yzyz"},
        // A copy of the array is written apart from the array it was made from.
        {"pushi 1\nconv.i.v\npushi 0\npop.v.v local.0[]\npushloc 0\npop.v.v local.1\n"
         "pushi 9\nconv.i.v\npushi 0\npop.v.v local.1[]\n"
         "pushi 0\npush.v local.0[]\npushi 0\npush.v local.1[]\npush.i 10\nmul.i.v\nadd.v.v",
         KIND_REAL, 91, nullptr},
        // A whole array read and an array stored into an element take the handler's owner rules.
        {"pushi 2\nconv.i.v\npushi 0\npop.v.v local.0[]\npush.v local.0\npushi 1\npop.v.v local.1[]\n"
         "pushi 1\npush.v local.1[]\npop.v.v local.2\npushi 0\npush.v local.2[]",
         KIND_REAL, 2, nullptr},
    };
    ExpectValues(cases);
}

// The counterpart of TRUTH that decides with bt, so that both branch forms follow a comparison.
#define TRUTH_ON_TRUE "\nbt yes\npush.d 0\nconv.d.v\nb out\nyes:\npush.d 1\nconv.d.v\nout:"
// Stores the value a program fragment leaves into local 0, as the start or a middle part of a
// program.
#define LOCAL0(value) value "\npop.v.v local.0\n"

// The fast loop runs common sequences as one step when the locals hold reals
// (and arrays for the element forms), else one instruction at a time.
TEST_P(InPlaceForms, FusedSequencesAgreeWithTheHandlers)
{
    // Cases with push.l keep an int64 in the local, which is not a real, so they cover the
    // one-at-a-time path and keep their INT64 kind in arithmetic with an int. As an index 2.9
    // becomes 2 and -0.5 becomes 0. The last loop sums 0 + 1 + 2 + 3 + 4 = 10.
    const handlertest::ValueCase cases[] = {
        // A local and a constant of each shape into arithmetic; the local is the left operand.
        {LOCAL0("pushi 5\nconv.i.v") "pushloc 0\npushi 3\nsub.i.v", KIND_REAL, 2, nullptr},
        {LOCAL0("pushi 5\nconv.i.v") "pushloc 0\npush.i 100000\nmul.i.v", KIND_REAL, 500000, nullptr},
        {LOCAL0("push.d 1.5\nconv.d.v") "pushloc 0\npush.d 0.25\nsub.d.v", KIND_REAL, 1.25, nullptr},
        {LOCAL0("push.l 5\nconv.l.v") "pushloc 0\npush.i 2\nmul.i.v", KIND_INT64, 10, nullptr},
        // The same popped into a local, over a string it held and over itself.
        {LOCAL0("pushi 5\nconv.i.v") "pushloc 0\npush.i 1\nadd.i.v\npop.v.v local.0\npushloc 0", KIND_REAL, 6,
         nullptr},
        {"push.s \"ab\"\nconv.s.v\npop.v.v local.1\n" LOCAL0("pushi 3\nconv.i.v")
         "pushloc 0\npush.d 0.5\nmul.d.v\npop.v.v local.1\npushloc 1",
         KIND_REAL, 1.5, nullptr},
        {LOCAL0("push.l 7\nconv.l.v") "pushloc 0\npushi 1\nsub.i.v\npop.v.v local.1\npushloc 1", KIND_INT64, 6,
         nullptr},
        // A local compared with a constant of each shape decides a branch.
        {LOCAL0("pushi 2\nconv.i.v") "pushloc 0\npushi 3\nset.i.v lt" TRUTH, KIND_REAL, 1, nullptr},
        {LOCAL0("pushi 3\nconv.i.v") "pushloc 0\npushi 3\nset.i.v lt" TRUTH, KIND_REAL, 0, nullptr},
        {LOCAL0("pushi 3\nconv.i.v") "pushloc 0\npush.i 3\nset.i.v ge" TRUTH_ON_TRUE, KIND_REAL, 1, nullptr},
        {LOCAL0("pushi 2\nconv.i.v") "pushloc 0\npush.i 3\nset.i.v ge" TRUTH_ON_TRUE, KIND_REAL, 0, nullptr},
        {LOCAL0("push.d 1.000001\nconv.d.v") "pushloc 0\npush.d 1\nset.d.v eq" TRUTH, KIND_REAL, 1, nullptr},
        {LOCAL0("push.d 1.1\nconv.d.v") "pushloc 0\npush.d 1\nset.d.v eq" TRUTH, KIND_REAL, 0, nullptr},
        {LOCAL0("push.l 2\nconv.l.v") "pushloc 0\npushi 3\nset.i.v lt" TRUTH, KIND_REAL, 1, nullptr},
        {LOCAL0("pushi 0\nconv.i.v") "top:\npushloc 0\npushi 10\nset.i.v lt\nbf end\n"
         "pushloc 0\npushi 1\nadd.i.v\npop.v.v local.0\nb top\nend:\npushloc 0",
         KIND_REAL, 10, nullptr},
        // Arithmetic of two values popped into a local: left is the deeper entry.
        {"push.d 2\nconv.d.v\npush.d 3\nconv.d.v\nsub.v.v\npop.v.v local.0\npushloc 0", KIND_REAL, -1, nullptr},
        {"push.l 2\nconv.l.v\npush.d 3\nconv.d.v\nmul.v.v\npop.v.v local.0\npushloc 0", KIND_REAL, 6, nullptr},
        // Elements read and written by a local index, truncated toward zero.
        {"pushi 7\nconv.i.v\npushi 2\npop.v.v local.1[]\n" LOCAL0("push.d 2.9\nconv.d.v")
         "pushloc 0\nconv.v.i\npush.v local.1[]",
         KIND_REAL, 7, nullptr},
        {"pushi 7\nconv.i.v\npushi 2\npop.v.v local.1[]\n" LOCAL0("push.d 2\nconv.d.v")
         "pushloc 0\nconv.v.i\nbrk 0xFFFF\npush.v local.1[]",
         KIND_REAL, 7, nullptr},
        {"pushi 0\nconv.i.v\npushi 0\npop.v.v local.1[]\n" LOCAL0("push.d 31999\nconv.d.v")
         "pushloc 0\npushloc 0\nconv.v.i\nbrk 0xFFFF\npop.v.v local.1[]\npushloc 0\nconv.v.i\npush.v local.1[]",
         KIND_REAL, 31999, nullptr},
        {"push.s \"q\"\nconv.s.v\npushi 0\npop.v.v local.1[]\n" LOCAL0("push.d -0.5\nconv.d.v")
         "pushloc 0\nconv.v.i\npush.v local.1[]",
         KIND_STRING, 0, "q"},
        // a[i] = i for i below 5 (the first store makes the array), then their sum.
        {LOCAL0("pushi 0\nconv.i.v") "fill:\npushloc 0\npushi 5\nset.i.v lt\nbf summed\n"
         "pushloc 0\npushloc 0\nconv.v.i\npop.v.v local.1[]\npushloc 0\npushi 1\nadd.i.v\npop.v.v local.0\nb fill\n"
         "summed:\npush.d 0\nconv.d.v\npop.v.v local.2\n" LOCAL0("pushi 0\nconv.i.v")
         "sum:\npushloc 0\npushi 5\nset.i.v lt\nbf done\npushloc 2\npushloc 0\nconv.v.i\npush.v local.1[]\n"
         "add.v.v\npop.v.v local.2\npushloc 0\npushi 1\nadd.i.v\npop.v.v local.0\nb sum\ndone:\npushloc 2",
         KIND_REAL, 10, nullptr},
        // A store through a copy of an array duplicates it; strings keep their references.
        {"pushi 1\nconv.i.v\npushi 0\npop.v.v local.1[]\npushloc 1\npop.v.v local.2\n"
         "pushi 9\nconv.i.v\npop.v.v local.3\n" LOCAL0("pushi 0\nconv.i.v")
         "pushloc 3\npushloc 0\nconv.v.i\npop.v.v local.2[]\n"
         "pushi 0\npush.v local.1[]\npushi 0\npush.v local.2[]\npush.i 10\nmul.i.v\nadd.v.v",
         KIND_REAL, 91, nullptr},
        {"push.s \"s\"\nconv.s.v\npop.v.v local.3\npushi 0\nconv.i.v\npushi 0\npop.v.v local.1[]\n"
         LOCAL0("push.d 3\nconv.d.v") "pushloc 3\npushloc 0\nconv.v.i\npop.v.v local.1[]\n"
         "pushloc 3\npushloc 0\nconv.v.i\npop.v.v local.1[]\npushloc 0\nconv.v.i\npush.v local.1[]",
         KIND_STRING, 0, "s"},
        // An array stored into an element, and a store that makes the array, take the handler's rules.
        {"pushi 4\nconv.i.v\npushi 0\npop.v.v local.2[]\n" LOCAL0("pushi 1\nconv.i.v")
         "pushloc 2\npushloc 0\nconv.v.i\npop.v.v local.1[]\npushloc 0\nconv.v.i\npush.v local.1[]\n"
         "pop.v.v local.3\npushi 0\npush.v local.3[]",
         KIND_REAL, 4, nullptr},
    };
    ExpectValues(cases);
}

// Arguments read as built-in variables run the same sequences as one step
// when they hold reals, else one instruction at a time. The last argument
// pushed is argument0.
TEST_P(InPlaceForms, ArgumentSequencesAgreeWithTheHandlers)
{
    // The scripts are called by position: below is 100000, atLeast 100001, minus 100002 and times
    // 100003.
    Script("below", "pushbltn @1\npushi 3\nset.i.v lt" TRUTH "\nret.v");
    Script("atLeast", "pushbltn @0\npush.i 3\nset.i.v ge" TRUTH_ON_TRUE "\nret.v");
    Script("minus", "pushbltn @0\npush.d 0.25\nsub.d.v\nret.v");
    Script("times", "pushbltn @1\npush.i 100000\nmul.i.v\nret.v");
    // In the first case 2 is pushed before 9, so argument1 is 2, and 2 < 3 gives 1. In the case
    // with three arguments argument1 is the middle one, so the string is never read: 1 * 100000.
    // Cases with push.l pass an int64, which is not a real, and must give the same numbers.
    const handlertest::ValueCase cases[] = {
        {"push.d 2\nconv.d.v\npush.d 9\nconv.d.v\ncall.i 100000 2", KIND_REAL, 1, nullptr},
        {"push.d 3\nconv.d.v\npush.d 0\nconv.d.v\ncall.i 100000 2", KIND_REAL, 0, nullptr},
        {"push.l 2\nconv.l.v\npush.d 9\nconv.d.v\ncall.i 100000 2", KIND_REAL, 1, nullptr},
        {"push.d 3\nconv.d.v\ncall.i 100001 1", KIND_REAL, 1, nullptr},
        {"push.d 2.5\nconv.d.v\ncall.i 100001 1", KIND_REAL, 0, nullptr},
        {"push.d 1.5\nconv.d.v\ncall.i 100002 1", KIND_REAL, 1.25, nullptr},
        {"push.l 5\nconv.l.v\ncall.i 100002 1", KIND_REAL, 4.75, nullptr},
        {"push.s \"a\"\nconv.s.v\npush.d 1\nconv.d.v\npush.d 5\nconv.d.v\ncall.i 100003 3", KIND_REAL, 100000,
         nullptr},
        {"push.l 5\nconv.l.v\npush.s \"a\"\nconv.s.v\ncall.i 100003 2", KIND_INT64, 500000, nullptr},
    };
    ExpectValues(cases);
}

// Operands that the in-place forms cannot handle must end in the handlers' own reports: an unset
// local, a string plus a number, an element past the end of a one-element array, and a built-in
// variable index beyond the table.
TEST_P(InPlaceForms, OperandsTheLoopDoesNotTakeReachTheHandlers)
{
    const handlertest::ErrorCase cases[] = {
        {"pushloc 0\nret.v", "local variable"},
        {"push.s \"a\"\nconv.s.v\npush.i 1\nadd.i.v\nret.v", "DoAdd :: Execution Error"},
        {"pushi 1\nconv.i.v\npushi 0\npop.v.v local.0[]\npushi 4\npush.v local.0[]\nret.v", "out of range"},
        {"push.d 1\nconv.d.v\npush.i 0\nconv.i.v\nsub.v.v\npush.v local.3\nadd.v.v\nret.v", "not set before reading"},
        {"pushbltn @77\nret.v", "variable index is out of range 77 max is 4"},
    };
    ExpectErrors(cases);
}

// The same for whole sequences. The text of each report must fit the instruction that failed
// within the sequence, so an index of 3 or -1 is out of range at the read, while 32000 and -1
// before a brk 0xFFFF are stopped by the index check.
TEST_P(InPlaceForms, FusedSequencesOverOtherOperandsReachTheHandlers)
{
    const handlertest::ErrorCase cases[] = {
        {"pushloc 0\npush.i 1\nadd.i.v\npop.v.v local.1\npushloc 1\nret.v", "local variable"},
        {"pushloc 0\npushi 3\nset.i.v lt\nbf out\nout:\npushi 0\nconv.i.v\nret.v", "local variable"},
        {"pushi 1\nconv.i.v\npushi 0\npop.v.v local.0[]\npushi -1\nconv.i.v\npop.v.v local.1\n"
         "pushloc 1\nconv.v.i\npush.v local.0[]\nret.v",
         "out of range"},
        {"pushi 1\nconv.i.v\npushi 0\npop.v.v local.0[]\npushi 3\nconv.i.v\npop.v.v local.1\n"
         "pushloc 1\nconv.v.i\npush.v local.0[]\nret.v",
         "out of range"},
        // The index check of a fused element access reports as its own.
        {"pushi 1\nconv.i.v\npushi 0\npop.v.v local.0[]\npush.i 32000\nconv.i.v\npop.v.v local.1\n"
         "pushloc 1\nconv.v.i\nbrk 0xFFFF\npush.v local.0[]\nret.v",
         "Array index must be < 32000"},
        {"pushi 1\nconv.i.v\npushi 0\npop.v.v local.0[]\npushi -1\nconv.i.v\npop.v.v local.1\n"
         "pushloc 1\npushloc 1\nconv.v.i\nbrk 0xFFFF\npop.v.v local.0[]\npushi 0\nconv.i.v\nret.v",
         "Array index must be +'ve"},
    };
    ExpectErrors(cases);
}

// Writes and reads variables of an instance: 4 + 4 gives 8, and the string c written over ab gives
// cc, so the second write must replace the first. A variable that was never written has to be
// reported.
TEST_P(InPlaceForms, SelfVariablesAgreeWithTheHandlers)
{
    CInstance* self = AddInstance(100001, 0);
    int number = Unit("number", "pushi 4\nconv.i.v\npop.v.v self.0\npush.v self.0\npush.v self.0\nadd.v.v\nret.v");
    int text = Unit("text", "push.s \"ab\"\nconv.s.v\npop.v.v self.1\npush.s \"c\"\nconv.s.v\npop.v.v self.1\n"
                            "push.v self.1\npush.v self.1\nadd.v.v\nret.v");
    int unset = Unit("unset", "push.v self.5\nret.v");
    Install();
    RValue result = Run(number, self);
    EXPECT_EQ(result.val, 8);
    RValue_Release(&result);
    result = Run(text, self);
    EXPECT_EQ(handlertest::Text(result), "cc");
    RValue_Release(&result);
    EXPECT_TRUE(Errors().empty());
    result = Run(unset, self);
    RValue_Release(&result);
    ASSERT_EQ(Errors().size(), 1u);
    // Errors() is here the one of the handler fixture, found before the one from vmtest. Its
    // entries are the texts themselves, hence no .text.
    EXPECT_THAT(Errors()[0], HasSubstr("not set before reading it"));
}

// self.v = self.v op constant runs as one step on a real, else one
// instruction at a time.
TEST_P(InPlaceForms, SelfUpdatesAgreeWithTheHandlers)
{
    CInstance* self = AddInstance(100001, 0);
    // The first program updates self.0 three times with constants of different shapes: 4 + 3 = 7,
    // then 7 * 0.5 = 3.5, then 3.5 - 100000 = -99996.5. The second keeps an int64, 5 + 1 = 6,
    // which is the path for values that are not real.
    const struct {
        const char* program;
        uint32_t kind;
        double number;
    } cases[] = {
        {"pushi 4\nconv.i.v\npop.v.v self.0\npush.v self.0\npushi 3\nadd.i.v\npop.v.v self.0\n"
         "push.v self.0\npush.d 0.5\nmul.d.v\npop.v.v self.0\n"
         "push.v self.0\npush.i 100000\nsub.i.v\npop.v.v self.0\npush.v self.0\nret.v",
         KIND_REAL, (4 + 3) * 0.5 - 100000},
        {"push.l 5\nconv.l.v\npop.v.v self.1\npush.v self.1\npushi 1\nadd.i.v\npop.v.v self.1\npush.v self.1\nret.v",
         KIND_INT64, 6},
    };
    std::vector<int> units;
    for (const auto& c : cases) units.push_back(Unit(c.program, c.program));
    int unset = Unit("unset", "push.v self.5\npushi 1\nadd.i.v\npop.v.v self.5\npushi 0\nconv.i.v\nret.v");
    Install();
    for (size_t i = 0; i < units.size(); i++) {
        RValue result = Run(units[i], self);
        EXPECT_EQ(RValue_Kind(&result), cases[i].kind) << cases[i].program;
        // An int64 result is held in v64 and a real one in val, so the kind decides which of them
        // is read.
        EXPECT_EQ(cases[i].kind == KIND_INT64 ? (double)result.v64 : result.val, cases[i].number) << cases[i].program;
        RValue_Release(&result);
    }
    // The streamed text is evaluated only when the expectation fails, so Errors()[0] is not
    // touched while the list is empty.
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    RValue result = Run(unset, self);
    RValue_Release(&result);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_THAT(Errors()[0], HasSubstr("not set before reading it"));
}

TEST_P(InPlaceForms, SelfVariablesThatShareAHashPlaceAgreeWithTheHandlers)
{
    // Ids 0, 8, 16 and 24 all hash to one place of a new instance's map:
    // each is found past the others, also after a write in place.
    CInstance* self = AddInstance(100001, 0);
    // Each variable fills a different decimal place, so a lookup that lands on the wrong one shows
    // in the sum: 1 + 20 + 300 + 4001 = 4322. The 4001 comes from the update of variable 24, the
    // last of the four to be added.
    int unit = Unit("shared", "pushi 1\nconv.i.v\npop.v.v self.0\npushi 20\nconv.i.v\npop.v.v self.8\n"
                              "pushi 300\nconv.i.v\npop.v.v self.16\npushi 4000\nconv.i.v\npop.v.v self.24\n"
                              "push.v self.24\npush.i 1\nadd.i.v\npop.v.v self.24\n"
                              "push.v self.24\npush.v self.16\nadd.v.v\npush.v self.8\nadd.v.v\n"
                              "push.v self.0\nadd.v.v\nret.v");
    Install();
    RValue result = Run(unit, self);
    EXPECT_EQ(RValue_Kind(&result), KIND_REAL);
    EXPECT_EQ(result.val, 4322);
    RValue_Release(&result);
    EXPECT_TRUE(Errors().empty());
}

// Calls and returns as the loops perform them: argument order, argument count, leftovers dropped
// at exit, nested calls and running past the end.
TEST_P(InPlaceForms, ScriptCallsAndReturnsAgreeWithTheHandlers)
{
    Script("twice", "pushbltn @0\npushbltn @0\nadd.v.v\nret.v");
    Script("count", "pushbltn @3\nret.v");
    // Entries left below an exit are dropped with the level.
    Script("leaves", "push.d 5\nconv.d.v\npush.d 6\nconv.d.v\nexit.i");
    Script("nested", "pushbltn @0\ncall.i 100000 1\npushbltn @1\nadd.v.v\nret.v");
    Script("falls", "push.d 9\nconv.d.v\npopz.v");
    Script("third", "pushbltn @2\nret.v");
    // Scripts are numbered from 100000 in the order above. For nested, 4 is pushed last and is
    // argument0, so the result is 4 + 4 + 10 = 18. The script leaves gives 0 on exit, so 1 + 0 =
    // 1. In the case with the int entry the result 2 + 2 is added to the 7 below it.
    const handlertest::ValueCase cases[] = {
        {"push.d 3\nconv.d.v\ncall.i 100000 1", KIND_REAL, 6, nullptr},
        {"push.s \"ab\"\nconv.s.v\ncall.i 100000 1", KIND_STRING, 0, "abab"},
        {"push.d 1\nconv.d.v\npush.d 2\nconv.d.v\ncall.i 100001 2", KIND_REAL, 2, nullptr},
        {"pushbltn @3", KIND_REAL, 0, nullptr},
        {"push.d 1\nconv.d.v\ncall.i 100002 0\nadd.v.v", KIND_REAL, 1, nullptr},
        // The first argument lies nearest the record: it is the last pushed.
        {"push.d 10\nconv.d.v\npush.d 4\nconv.d.v\ncall.i 100003 2", KIND_REAL, 18, nullptr},
        {"push.s \"x\"\nconv.s.v\ncall.i 100004 0\npopz.v", KIND_STRING, 0, "x"},
        // An int entry below leaves the arguments off the 8-byte boundary.
        {"pushi 7\npush.d 2\nconv.d.v\ncall.i 100000 1\nadd.v.i", KIND_REAL, 11, nullptr},
        // An argument beyond those passed is the getter's.
        {"push.d 1\nconv.d.v\ncall.i 100005 1", KIND_REAL, 0, nullptr},
    };
    ExpectValues(cases);
}

// The table of the fixture registered again, with argument0 and argument1
// trading places when swapped.
void RegisterArguments(bool swapped)
{
    // Programs name a built-in variable by its place in the table, so the table is emptied first
    // and the order of the registrations below decides what @0 to @3 mean.
    BuiltinVariable_Clear();
    // When swapped, @0 is argument1 and reads the second argument, while @1 reads the first. Name
    // and getter move together.
    BuiltinVariable_Register(swapped ? "argument1" : "argument0",
                             swapped ? handlertest::GetArgument<1> : handlertest::GetArgument<0>, nullptr);
    BuiltinVariable_Register(swapped ? "argument0" : "argument1",
                             swapped ? handlertest::GetArgument<0> : handlertest::GetArgument<1>, nullptr);
    BuiltinVariable_Register("argument2", handlertest::GetArgument<2>, nullptr);
    BuiltinVariable_Register("argument_count", handlertest::GetArgumentCount, nullptr);
}

// Called by a program through call.i to change the table in the middle of a run. It leaves its
// result alone; the program drops it with popz.v.
void SwapArgumentsBuiltin(RValue*, CInstance*, CInstance*, int, RValue*) { RegisterArguments(true); }

// Prepared code reads arguments by the built-in variable table as it is when
// the read runs: a table registered again after the code was prepared, also
// by a built-in in the middle of a run, moves the reads with it (in the
// running level, in the levels it returns to, in plain and fused reads).
TEST_P(InPlaceForms, ArgumentReadsFollowTheTableRegisteredAgain)
{
    // The function table outlives a test and this test runs once per loop, so the function is
    // added only if the first run has not done so. A function just added is the last one, at count
    // minus 1.
    int swap;
    if (!Code_Function_Find("exec_test_swap_arguments", &swap)) {
        Code_Function_Add("exec_test_swap_arguments", SwapArgumentsBuiltin, 0, 0);
        swap = g_BuiltinFunctionCount - 1;
    }
    std::string swapCall = "call.i " + std::to_string(swap) + " 0\npopz.v\n";
    // argument0 * 10 + argument1, and argument0 compared with 2 for a branch
    Script("pair", "pushbltn @0\npush.d 10\nmul.d.v\npushbltn @1\nadd.v.v\n"
                   "pushbltn @0\npushi 2\nset.i.v lt\nbf high\npush.d 0.5\nconv.d.v\nadd.v.v\nhigh:\nret.v");
    // argument0 * 10 read before the swap plus argument0 * 100 read after it
    Script("midway", "pushbltn @0\npush.d 10\nmul.d.v\n" + swapCall + "pushbltn @0\npush.d 100\nmul.d.v\nadd.v.v\nret.v");
    // midway (1, 2) + argument0 * 1000 + argument1 of its own (5, 6), read after the call
    Script("outer", "push.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall.i 100001 2\n"
                    "pushbltn @0\npush.d 1000\nmul.d.v\nadd.v.v\npushbltn @1\nadd.v.v\nret.v");
    // The first argument is pushed last, so pair gets 1 and 2: 1 * 10 + 2 = 12, and 1 < 2 adds
    // 0.5. With the table swapped it sees 2 and 1: 20 + 1 = 21, and 2 < 2 adds nothing.
    int pair = Unit("callPair", "push.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall.i 100000 2\nret.v");
    // Here argument0 is 5 and argument1 is 6 until the built-in runs inside midway; the reads made
    // after that call see them exchanged.
    int outer = Unit("callOuter", "push.d 6\nconv.d.v\npush.d 5\nconv.d.v\ncall.i 100002 2\nret.v");
    Install();

    const struct {
        int unit;
        double expected;
        bool swappedBefore;
    } cases[] = {
        {pair, 12.5, false},
        {pair, 21, true},
        {pair, 12.5, false},
        // 6000 + (10 + 200) + 5: the reads after the built-in take the new table.
        {outer, 6215, false},
    };
    // One Install serves the four runs, so from the second run on pair executes code prepared
    // under an earlier table. The third run goes back to the first order to show that the change
    // works both ways.
    for (const auto& c : cases) {
        RegisterArguments(c.swappedBefore);
        RValue result = Run(c.unit);
        EXPECT_EQ(RValue_Kind(&result), KIND_REAL);
        EXPECT_EQ(result.val, c.expected) << c.unit;
        RValue_Release(&result);
    }
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// Uses the same prefix and names as the other suite, so one filter on fast or debug selects a loop
// in both.
INSTANTIATE_TEST_SUITE_P(BothLoops, InPlaceForms, ::testing::Values(LoopCase{"fast", false}, LoopCase{"debug", true}),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

}  // namespace
