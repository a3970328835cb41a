/*
 * Runs the interpreter's arithmetic, bitwise, shift, unary and comparison instructions on short
 * assembled programs and checks the value or the error message that results. Operands come either
 * from typed pushes or from global slots that the fixture fills before each test, so one operator
 * can be tried with raw stack types and with tagged variables. Two tables hold the plain cases.
 * Separate tests cover what a table row cannot express: the sign of zero, NaN, reference counts
 * and a changed epsilon. Those tests first assemble units, then install the image, then run the
 * units by index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "HandlerTestSupport.h"
#include "core/Function_Math.h"

using handlertest::HandlerTest;
using handlertest::Int32;
using handlertest::Int64;
using handlertest::Text;

namespace {

// Global slots every case can read with pushglb.
enum : int { G_INT3, G_HALF, G_AB, G_CD, G_INT64_5, G_ARRAY, G_UNDEFINED, G_POINTER, G_TRUE, G_ITERATOR };

// The programs name the global slots by literal number, so pushglb 0 reads G_INT3 and pushglb 9
// reads G_ITERATOR. Inserting or reordering an enum entry shifts those numbers without any compile
// error and changes what the programs read.
class ArithTest : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        SetGlobal(G_INT3, Int32(3));
        SetGlobal(G_HALF, Real(0.5));
        SetGlobal(G_AB, Str("ab"));
        SetGlobal(G_CD, Str("cd"));
        SetGlobal(G_INT64_5, Int64(5));
        SetGlobal(G_ARRAY, ArrayOf({{1, 2}}));
        // Undefined compares equal to itself and unequal to 3, while using it as the operand of a
        // subtraction is an error.
        SetGlobal(G_UNDEFINED, Undefined());
        SetGlobal(G_POINTER, OfKind(KIND_PTR, 0x1000));
        SetGlobal(G_TRUE, OfKind(KIND_BOOL, 0));
        // The bool's number is the double in val, and neg.v on this slot expects a bool of -1.
        GlobalObject->slots[G_TRUE].val = 1.0;
        // A kind the operators have no rule for: subtraction and comparison must both report it as
        // malformed.
        SetGlobal(G_ITERATOR, OfKind(KIND_ITERATOR, 0));
    }
};

// Each row gives a program, then the kind, number and text expected of the value it leaves.
// Operands are pushed left to right, but the type suffix names the top one first: pushglb 0,
// push.i 4, add.i.v is variable 3 plus int 4. Raw ints come out real because conv.i.v makes them
// so, while variable operands show the operator's own result kind. A 32-bit shift uses the count
// modulo 32, so 1 shifted by 33 gives 2; a 64-bit type on either side gives 8589934592. For bools,
// 2 and 1 is 0 (bitwise), but 2 xor 1 is 0 because both count as true.
const handlertest::ValueCase kValueCases[] = {
    // add, sub, mul in each result type; 32-bit and 64-bit wrapping
    {"push.i 2147483647\npush.i 1\nadd.i.i\nconv.i.v", KIND_REAL, -2147483648.0, nullptr},
    {"pushglb 0\npushglb 1\nadd.v.v", KIND_REAL, 3.5, nullptr},
    {"pushglb 0\npushglb 0\nadd.v.v", KIND_INT32, 6, nullptr},
    {"pushglb 0\npush.i 4\nadd.i.v", KIND_INT32, 7, nullptr},
    {"pushglb 4\npushglb 0\nsub.v.v", KIND_INT64, 2, nullptr},
    {"push.l 9223372036854775807\npush.i 1\nadd.i.l\nconv.l.v", KIND_INT64, (double)INT64_MIN, nullptr},
    {"push.d 1.5\npush.i 2\nmul.i.d\nconv.d.v", KIND_REAL, 3.0, nullptr},
    {"push.i 65536\npush.i 65536\nmul.i.i\nconv.i.v", KIND_REAL, 0, nullptr},
    {"pushglb 2\npushglb 3\nadd.v.v", KIND_STRING, 0, "abcd"},
    {"pushglb 0\npushglb 2\nmul.v.v", KIND_STRING, 0, "ababab"},
    {"push.i 0\npushglb 2\nmul.v.i", KIND_STRING, 0, ""},
    {"push.s \"x\"\npush.s \"y\"\nadd.s.s\nconv.s.v", KIND_STRING, 0, "xy"},
    // division, integer division and remainder
    {"push.d 7\npush.d 2\ndiv.d.d\nconv.d.v", KIND_REAL, 3.5, nullptr},
    {"push.i -7\npush.i 2\ndiv.i.i\nconv.i.v", KIND_REAL, -3, nullptr},
    {"push.i -2147483648\npush.i -1\ndiv.i.i\nconv.i.v", KIND_REAL, -2147483648.0, nullptr},
    {"push.i 7\npush.i 2\nrem.i.i\nconv.i.v", KIND_REAL, 3, nullptr},
    {"push.i -7\npush.i 2\nrem.i.i\nconv.i.v", KIND_REAL, -3, nullptr},
    {"push.d 7.5\npush.i 2\nrem.i.d\nconv.d.v", KIND_REAL, 3, nullptr},
    {"push.i 7\npush.i 0\nmod.i.i\nconv.i.v", KIND_REAL, 7, nullptr},
    {"push.i 7\npush.i -1\nmod.i.i\nconv.i.v", KIND_REAL, 0, nullptr},
    {"push.i -7\npush.i 3\nmod.i.i\nconv.i.v", KIND_REAL, -1, nullptr},
    {"push.d 7.5\npush.d 2\nmod.d.d\nconv.d.v", KIND_REAL, 1.5, nullptr},
    // bitwise operators and shifts
    {"push.i 6\npush.i 3\nand.i.i\nconv.i.v", KIND_REAL, 2, nullptr},
    {"push.i 6\npush.i 3\nor.i.i\nconv.i.v", KIND_REAL, 7, nullptr},
    {"push.i 6\npush.i 3\nxor.i.i\nconv.i.v", KIND_REAL, 5, nullptr},
    {"push.d 6.9\npush.i 3\nand.i.d\nconv.d.v", KIND_REAL, 2, nullptr},
    {"push.b 1\npush.i 3\nor.i.b\nconv.i.v", KIND_REAL, 3, nullptr},
    {"push.b 2\npush.b 1\nand.b.b\nconv.i.v", KIND_REAL, 0, nullptr},
    {"push.b 1\npush.b 1\nand.b.b\nconv.i.v", KIND_REAL, 1, nullptr},
    {"push.b 0\npush.b 1\nor.b.b\nconv.i.v", KIND_REAL, 1, nullptr},
    {"push.b 2\npush.b 0\nxor.b.b\nconv.i.v", KIND_REAL, 1, nullptr},
    {"push.b 2\npush.b 1\nxor.b.b\nconv.i.v", KIND_REAL, 0, nullptr},
    {"push.i 1\npush.i 33\nshl.i.i\nconv.i.v", KIND_REAL, 2, nullptr},
    {"push.l 1\npush.i 33\nshl.i.l\nconv.l.v", KIND_INT64, 8589934592.0, nullptr},
    {"push.i 1\npush.l 33\nshl.l.i\nconv.l.v", KIND_INT64, 8589934592.0, nullptr},
    {"push.i -8\npush.i 1\nshr.i.i\nconv.i.v", KIND_REAL, -4, nullptr},
    {"push.i -8\npush.i 1\nshr.i.i u\nconv.i.v", KIND_REAL, 2147483644.0, nullptr},
    {"push.d 12\npush.i 2\nshr.i.d\nconv.d.v", KIND_REAL, 3, nullptr},
    // unary operators keep the entry's type
    {"push.i 5\nneg.i\nconv.i.v", KIND_REAL, -5, nullptr},
    {"pushglb 0\nneg.v", KIND_INT32, -3, nullptr},
    {"pushglb 1\nneg.v", KIND_REAL, -0.5, nullptr},
    {"pushglb 8\nneg.v", KIND_BOOL, -1, nullptr},
    {"pushglb 4\nneg.v", KIND_INT64, -5, nullptr},
    {"push.d 2.5\nneg.d\nconv.d.v", KIND_REAL, -2.5, nullptr},
    {"push.i 5\nnot.i\nconv.i.v", KIND_REAL, -6, nullptr},
    {"push.d 5.7\nnot.d\nconv.d.v", KIND_REAL, -6, nullptr},
    {"push.b 0\nnot.b\nconv.b.v", KIND_BOOL, 1, nullptr},
    {"pushglb 0\nnot.v", KIND_INT32, -4, nullptr},
    // comparisons push a bool entry
    {"push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\nset.d.d eq\nconv.b.v", KIND_BOOL, 1, nullptr},
    {"push.d 1.000001\npush.i 1\nset.i.d eq\nconv.b.v", KIND_BOOL, 1, nullptr},
    {"push.i 2\npush.i 3\nset.i.i lt\nconv.b.v", KIND_BOOL, 1, nullptr},
    {"push.i 3\npush.i 3\nset.i.i le\nconv.b.v", KIND_BOOL, 1, nullptr},
    {"push.i 3\npush.i 3\nset.i.i gt\nconv.b.v", KIND_BOOL, 0, nullptr},
    {"pushglb 2\npushglb 0\nset.v.v ne\nconv.b.v", KIND_BOOL, 1, nullptr},
    {"pushglb 2\npushglb 0\nset.v.v eq\nconv.b.v", KIND_BOOL, 0, nullptr},
    {"pushglb 2\npushglb 3\nset.v.v lt\nconv.b.v", KIND_BOOL, 1, nullptr},
    {"pushglb 3\npushglb 2\nset.v.v ge\nconv.b.v", KIND_BOOL, 1, nullptr},
    {"pushglb 6\npushglb 6\nset.v.v eq\nconv.b.v", KIND_BOOL, 1, nullptr},
    {"pushglb 6\npushglb 0\nset.v.v eq\nconv.b.v", KIND_BOOL, 0, nullptr},
    {"pushglb 6\npushglb 0\nset.v.v ne\nconv.b.v", KIND_BOOL, 1, nullptr},
    {"pushglb 5\npushglb 5\nset.v.v eq\nconv.b.v", KIND_BOOL, 1, nullptr},
    {"pushglb 4\npush.i 5\nset.i.v eq\nconv.b.v", KIND_BOOL, 1, nullptr},
    // the script-object modes go to the object model
    {"push.i 1\npush.i 2\nadd.i.i k=1", KIND_REAL, 3, nullptr},
    {"push.i 1\npush.i 2\nset.i.i k=12\nconv.b.v", KIND_BOOL, 0, nullptr},
};

TEST_F(ArithTest, TypedOperatorsGiveTheirResultTypeAndValue) { ExpectValues(kValueCases); }

TEST_F(ArithTest, NegatingADoubleFlipsOnlyItsSign)
{
    int zero = Unit("zero", "push.d 0\nneg.d\nconv.d.v\nret.v");
    // Dividing double zero by double zero yields NaN here, unlike div.i.i with a zero divisor,
    // which is an error. Negating the NaN must leave it a NaN.
    int nan = Unit("nan", "push.d 0\npush.d 0\ndiv.d.d\nneg.d\nconv.d.v\nret.v");
    // Install makes one code object per unit already in the image, so units have to be added
    // before it.
    Install();
    RValue negativeZero = Run(zero);
    EXPECT_TRUE(std::signbit(negativeZero.val));
    EXPECT_TRUE(std::isnan(Run(nan).val));
}

TEST_F(ArithTest, StringOperandsKeepTheirReferenceCounts)
{
    // Adding two variables releases the copies the pushes made; the globals
    // keep theirs.
    int unit = Unit("concat", "pushglb 2\npushglb 3\nadd.v.v\npopz.v\npushglb 2\npushglb 0\nset.v.v eq\npopz.b");
    Install();
    Run(unit);
    // One is the slot's own reference. A push that was not released would leave 2 or more; "ab" is
    // pushed twice, the second time for a comparison with a number, which must release its copy as
    // well.
    EXPECT_EQ(GlobalObject->slots[G_AB].pRefString->refCount, 1);
    EXPECT_EQ(GlobalObject->slots[G_CD].pRefString->refCount, 1);
}

// The operands differ by about 0.000001, which the starting epsilon still accepts as equal.
TEST_F(ArithTest, EpsilonDecidesNumericEquality)
{
    int unit = Unit("eq", "push.d 1.000001\npush.i 1\nset.i.d eq\nconv.b.v\nret.v");
    Install();
    EXPECT_EQ(Run(unit).val, 1.0);
    // The same unit runs again without being reassembled, so the comparison has to read the
    // epsilon at run time. The difference is now far above the limit and the result turns false.
    g_MathEpsilon = 1e-11;
    EXPECT_EQ(Run(unit).val, 0.0);
}

const handlertest::ErrorCase kErrorCases[] = {
    {"pushglb 2\npush.i 1\nadd.i.v", "DoAdd :: Execution Error"},
    {"pushglb 2\npushglb 0\nmul.v.v", "DoMul :: Execution Error"},
    {"push.d 7\npush.d 0.5\nrem.d.d", "DoRem :: Divide by zero"},
    {"push.d 7\npush.d 0\nmod.d.d", "DoMod :: Divide by zero"},
    {"push.l 7\npush.i 0\nmod.i.l", "DoMod :: Divide by zero"},
    {"push.i 1\npush.i 0\ndiv.i.i", "DoDiv :: Divide by zero"},
    {"pushglb 5\npush.i 1\nadd.i.v", "DoAdd :2: illegal array use"},
    {"push.i 1\npushglb 5\nadd.v.i", "DoAdd :1: illegal array use"},
    {"push.i 1\npushglb 6\nsub.v.i", "DoSub :1: undefined value"},
    {"pushglb 9\npush.i 1\nsub.i.v", "DoSub :2: Malformed variable"},
    {"push.i 1\npushglb 7\nmul.v.i", "illegal pointer use"},
    {"pushglb 5\npush.i 1\nmul.i.v", "Variable is malformed"},
    {"pushglb 2\npush.i 1\nsub.i.v", "DoSub :: Execution Engine - Cannot operate on string type"},
    {"push.i 1\npushglb 2\ndiv.v.i", "DoDiv :1: Execution Engine - Cannot operate on string type"},
    {"pushglb 2\npush.i 1\nand.i.v", "DoAnd :2: Execution Engine - Cannot operate on string type"},
    {"push.i 1\npushglb 5\nshl.v.i", "DoShl :: illegal array use"},
    {"push.f 1\npush.f 2\nadd.f.f", "DoAdd :: Execution Error"},
    {"push.b 1\npush.b 1\nadd.b.b", "DoAdd :: Execution Error"},
    {"pushglb 2\nneg.v", "DoNeg :1: Execution Engine - Cannot operate on string type"},
    {"push.s \"a\"\nneg.s", "DoNeg :: Execution Engine - Cannot operate on string type"},
    {"pushglb 5\nnot.v", "DoNot :: illegal array use"},
    {"pushglb 7\nnot.v", "DoNot :: Malformed variable"},
    {"push.i 1\npushglb 9\nset.v.i eq", "DoSet :1: Malformed variable"},
};

TEST_F(ArithTest, TypedErrorsReportTheSystemMessages) { ExpectErrors(kErrorCases); }

}  // namespace
