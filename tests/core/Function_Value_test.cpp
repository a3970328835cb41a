/*
 * Checks the builtins that test, convert, measure, read and write values, mostly through
 * BuiltinCall, which runs the builtin when constructed and keeps the arguments and result for
 * inspection. Arrays are lists of rows, and the one-dimensional functions use a single flat index
 * that also encodes the row. ErrorCapture must be set up before the call whose errors it collects.
 * Most calls build their own arguments, but the array setters work on one shared array, so those
 * steps depend on their order and on balanced reference counts.
 */
#include "core/Function_Value.h"

#include <gtest/gtest.h>

#include <string>

#include "BuiltinCall.h"
#include "ValueTestSupport.h"

namespace {

// The number goes into the integer member v32, unlike a bool, which is stored as a double.
RValue Int32(int32_t v)
{
    RValue value = OfKind(KIND_INT32, 0);
    value.v32 = v;
    return value;
}

// A bool keeps its state in val as exactly 1.0 or 0.0, and only the kind sets it apart from a
// real.
RValue Bool(bool v)
{
    RValue value = OfKind(KIND_BOOL, 0);
    value.val = v ? 1.0 : 0.0;
    return value;
}

// Runs every test function on every value, so each must accept its own kind and reject the others.
// Reals carrying a list or map mark match nothing: the extra bits make the kind word differ from
// KIND_REAL, and is_real must not mask them off.
TEST(FunctionValue, TypeTestsCompareTheWholeKindWord)
{
    // The position in this array is what Case::matches refers to, and names follows the same
    // order. A new test function has to be added at the same place in both.
    const BuiltinFunctionProc tests[] = {F_IsReal,      F_IsString, F_IsArray, F_IsPtr,  F_IsVec3, F_IsUndefined,
                                         F_IsInt32,     F_IsVec4,   F_IsMatrix, F_IsInt64, F_IsBool};
    const char* names[] = {"is_real", "is_string", "is_array", "is_ptr", "is_vec3", "is_undefined",
                           "is_int32", "is_vec4", "is_matrix", "is_int64", "is_bool"};
    struct Case {
        const char* what;
        // A function instead of a stored value, because each call uses up its argument and every
        // case is run once per test function.
        RValue (*make)();
        int matches;  // index into tests, or -1 for none
    };
    const Case cases[] = {
        {"real 5", [] { return Real(5); }, 0},
        {"string", [] { return Str("5"); }, 1},
        {"array", [] { return ArrayOf({{1}}); }, 2},
        {"pointer", [] { return OfKind(KIND_PTR, 0x1234); }, 3},
        {"vec3", [] { return OfKind(KIND_VEC3, 0); }, 4},
        {"undefined", [] { return Undefined(); }, 5},
        {"int32 5", [] { return Int32(5); }, 6},
        {"vec4", [] { return OfKind(KIND_VEC4, 0); }, 7},
        {"matrix", [] { return OfKind(KIND_MATRIX, 0); }, 8},
        {"int64", [] { return OfKind(KIND_INT64, 5); }, 9},
        {"bool", [] { return Bool(true); }, 10},
        {"real with list mark", [] { return OfKind(KIND_REAL | KIND_MARK_LIST, 0); }, -1},
        {"real with map mark", [] { return OfKind(KIND_REAL | KIND_MARK_MAP, 0); }, -1},
        {"null", [] { return OfKind(KIND_NULL, 0); }, -1},
        {"unset", [] { return OfKind(KIND_UNSET, 0); }, -1},
    };
    for (const Case& c : cases) {
        for (size_t t = 0; t < std::size(tests); t++) {
            BuiltinCall call(tests[t], {c.make()});
            EXPECT_EQ(call.Kind(), (uint32_t)KIND_REAL);
            // Exactly one index gives 1.0 for a case. With matches set to -1 no index is equal, so
            // all the functions must return 0.0.
            EXPECT_EQ(call.Real(), (int)t == c.matches ? 1.0 : 0.0) << names[t] << " of " << c.what;
        }
    }
}

TEST(FunctionValue, Conversions)
{
    {
        // Parsing takes the leading number and ignores the text after it.
        BuiltinCall call(F_Real, {Str("12abc")});
        EXPECT_EQ(call.Kind(), (uint32_t)KIND_REAL);
        EXPECT_EQ(call.Real(), 12.0);
    }
    {
        // An array converts through its first element, here 5.
        BuiltinCall call(F_Real, {ArrayOf({{5, 6}})});
        EXPECT_EQ(call.Real(), 5.0);
    }
    {
        BuiltinCall call(F_Int64, {Str("42")});
        EXPECT_EQ(call.Kind(), (uint32_t)KIND_INT64);
        EXPECT_EQ(call.result.v64, 42);
    }
    {
        // Conversion drops the fraction toward zero. Rounding down would give -4.
        BuiltinCall call(F_Int64, {Real(-3.9)});
        EXPECT_EQ(call.Kind(), (uint32_t)KIND_INT64);
        EXPECT_EQ(call.result.v64, -3);
    }
    {
        // Text is read as hexadecimal without needing a prefix: 15 * 16 + 15 is 255.
        BuiltinCall call(F_Ptr, {Str("ff")});
        EXPECT_EQ(call.Kind(), (uint32_t)KIND_PTR);
        EXPECT_EQ(call.result.v64, 255);
    }
    // Whole reals print without decimals and others with two, so 0.5 becomes "0.50". Negative zero
    // loses its sign. In an array each row is followed by a comma and a space, the last one too,
    // which is where the two spaces before the closing brace come from.
    const struct {
        const char* what;
        RValue (*make)();
        const char* text;
    } texts[] = {
        {"5", [] { return Real(5); }, "5"},
        {"0.5", [] { return Real(0.5); }, "0.50"},
        {"-0", [] { return Real(-0.0); }, "0"},
        {"int32", [] { return Int32(-7); }, "-7"},
        {"string", [] { return Str("as is"); }, "as is"},
        {"undefined", [] { return Undefined(); }, "undefined"},
        {"array", [] { return ArrayOf({{1, 2}, {3}}); }, "{ { 1,2 }, { 3 },  }"},
    };
    for (const auto& t : texts) {
        BuiltinCall call(F_String, {t.make()});
        EXPECT_EQ(call.Text(), t.text) << t.what;
    }
}

TEST(FunctionValue, NewTextGrowsPastItsFirstBlock)
{
    // 300 elements give 8 + 299 * 5 + 6 = 1509 characters, enough to make the text buffer grow
    // while a row is being written.
    std::vector<double> row(300, 1.5);
    RValue array = ArrayOf({row});
    char* text = RValue_ToNewText(&array);
    std::string expected = "{ { 1.50";
    for (int i = 1; i < 300; i++) expected += ",1.50";
    expected += " },  }";
    EXPECT_EQ(std::string(text), expected);
    // The caller owns the returned text and frees it with MEMORY_FREE. It is separate from the
    // array, which has its own release.
    MEMORY_FREE(text);
    RValue_Release(&array);
}

TEST(FunctionValue, ArrayLengths)
{
    struct Case {
        const char* what;
        BuiltinFunctionProc function;
        // Count reported to the builtin, given apart from the argument list so that a value can be
        // present but not counted.
        int argc;
        std::vector<double> index;  // second argument, when given
        double expected;
    };
    const Case cases[] = {
        {"length_1d", F_ArrayLength1D, 1, {}, 3},
        {"length_2d row 1", F_ArrayLength2D, 2, {1}, 0},
        {"length_2d row 2", F_ArrayLength2D, 2, {2}, 2},
        {"length_2d row -1", F_ArrayLength2D, 2, {-1}, 0},
        {"length_2d row 3", F_ArrayLength2D, 2, {3}, 0},
        {"height_2d", F_ArrayHeight2D, 1, {}, 3},
        {"height_2d with two arguments", F_ArrayHeight2D, 2, {0}, 0},
    };
    for (const Case& c : cases) {
        // The same array serves all cases, with rows of 3, 0 and 2 elements, so an empty row can
        // be told from a missing one only by the height. Without an index a 0 fills the second
        // place, and argc keeps the builtin from counting it.
        std::initializer_list<RValue> withIndex = {ArrayOf({{1, 2, 3}, {}, {4, 5}}), Real(c.index.empty() ? 0 : c.index[0])};
        BuiltinCall call(c.function, c.argc, withIndex);
        EXPECT_EQ(call.Real(), c.expected) << c.what;
    }
    // Anything that is not an array, and an array without rows, has length 0 instead of causing an
    // error.
    BuiltinCall notArray(F_ArrayLength1D, {Real(4)});
    EXPECT_EQ(notArray.Real(), 0);
    BuiltinCall noRows(F_ArrayLength1D, {ArrayOf({})});
    EXPECT_EQ(noRows.Real(), 0);
    BuiltinCall heightOfString(F_ArrayHeight2D, {Str("abc")});
    EXPECT_EQ(heightOfString.Real(), 0);
}

TEST(FunctionValue, ArrayGet)
{
    {
        // Array indexes start at 0, unlike string positions, so index 1 is the second element.
        BuiltinCall call(F_ArrayGet, {ArrayOf({{10, 20, 30}}), Real(1)});
        EXPECT_EQ(call.Kind(), (uint32_t)KIND_REAL);
        EXPECT_EQ(call.Real(), 20);
    }
    {
        ErrorCapture capture;
        // The message gives row and column first, then the number of rows and the length of that
        // row. The result is still a real 0.
        BuiltinCall call(F_ArrayGet, {ArrayOf({{10, 20, 30}}), Real(5)});
        ASSERT_EQ(capture.errors().size(), 1u);
        EXPECT_EQ(capture.errors()[0], "array_get :: Index [0,5] out of range [1,3]");
        EXPECT_EQ(call.Real(), 0);
    }
    {
        ErrorCapture capture;
        // A flat index is row * 32000 + column, so 64001 means row 2, column 1. The array has a
        // single row, and the length of the absent row is reported as -1.
        BuiltinCall call(F_ArrayGet, {ArrayOf({{1}}), Real(2 * 32000 + 1)});
        ASSERT_EQ(capture.errors().size(), 1u);
        EXPECT_EQ(capture.errors()[0], "array_get :: Index [2,1] out of range [1,-1]");
    }
    {
        ErrorCapture capture;
        // Reading from something that is not an array gives undefined and no error, unlike an
        // index out of range.
        BuiltinCall call(F_ArrayGet, {Real(3), Real(0)});
        EXPECT_EQ(call.Kind(), (uint32_t)KIND_UNDEFINED);
        EXPECT_TRUE(capture.errors().empty());
    }
    {
        // The two-dimensional getter answers 0 for a missing element without reporting it. With
        // only two arguments counted it also returns 0, although element 0,0 holds 9.
        ErrorCapture capture;
        BuiltinCall call(F_ArrayGet2D, {ArrayOf({{1}, {7, 8}}), Real(1), Real(1)});
        EXPECT_EQ(call.Real(), 8);
        BuiltinCall outside(F_ArrayGet2D, {ArrayOf({{1}}), Real(4), Real(4)});
        EXPECT_EQ(outside.Real(), 0);
        EXPECT_TRUE(capture.errors().empty()) << "no out-of-range report";
        BuiltinCall short2D(F_ArrayGet2D, 2, {ArrayOf({{9}}), Real(0), Real(0)});
        EXPECT_EQ(short2D.Kind(), (uint32_t)KIND_REAL);
        EXPECT_EQ(short2D.Real(), 0);
    }
}

// A counted reference to the array for one call, which releases it.
RValue Ref(const RValue& array)
{
    // Passing the array itself would let the call give up the test's only reference, and the
    // checks that follow would read a released array.
    RValue value = Undefined();
    RValue_Copy(&value, &array);
    return value;
}

TEST(FunctionValue, ArraySetFamilies)
{
    // Shared by all the blocks below, which build on each other: the 7 stored by the first is what
    // the second expects as the old value. Changes have to be visible here even though the call
    // holds a second reference, so the setters write in place and do not copy the array.
    RValue array = ArrayOf({{1, 2, 3}});
    {
        BuiltinCall pre(F_ArraySetPre, {Ref(array), Real(0), Real(7)});
        EXPECT_EQ(pre.Real(), 7);
        EXPECT_EQ(ElementReal(array, 0, 0), 7);
    }
    {
        // The post form returns the value it replaced, and the pre form above returns the new one.
        BuiltinCall post(F_ArraySetPost, {Ref(array), Real(0), Real(8)});
        EXPECT_EQ(post.Real(), 7);
        EXPECT_EQ(ElementReal(array, 0, 0), 8);
    }
    {
        // Index 4 lies beyond the three elements, so the row grows to five. The plain setter
        // returns 0, not the stored value.
        BuiltinCall set(F_ArraySet, {Ref(array), Real(4), Str("x")});
        EXPECT_EQ(set.Kind(), (uint32_t)KIND_REAL);
        EXPECT_EQ(set.Real(), 0);
        ASSERT_EQ(array.pRefArray->rows[0].length, 5);
        EXPECT_EQ(std::string(array.pRefArray->rows[0].elements[4].pRefString->text), "x");
    }
    {
        // Writing to row 2 of a one-row array adds rows 1 and 2, and makes the new row just long
        // enough for column 1.
        BuiltinCall set(F_ArraySet2D, {Ref(array), Real(2), Real(1), Real(9)});
        EXPECT_EQ(set.Real(), 0);
        ASSERT_EQ(array.pRefArray->rowCount, 3);
        ASSERT_EQ(array.pRefArray->rows[2].length, 2);
        EXPECT_EQ(ElementReal(array, 2, 1), 9);
    }
    {
        BuiltinCall pre(F_ArraySet2DPre, {Ref(array), Real(2), Real(0), Real(4)});
        EXPECT_EQ(pre.Real(), 4);
        BuiltinCall post(F_ArraySet2DPost, {Ref(array), Real(2), Real(0), Real(5)});
        EXPECT_EQ(post.Real(), 4);
        EXPECT_EQ(ElementReal(array, 2, 0), 5);
    }
    // Every reference handed to a call has been given back by now. A higher count would mean a
    // leak, and the release below would not free the array.
    EXPECT_EQ(array.pRefArray->refCount, 1);
    RValue_Release(&array);
}

TEST(FunctionValue, ArraySetChecks)
{
    // An array kind with a zero payload, so there is no array record to write to.
    RValue noRecord = OfKind(KIND_ARRAY, 0);
    struct Case {
        const char* what;
        BuiltinFunctionProc function;
        int argc;
        bool arrayFirst;  // else a real first
        bool nullRecord;
        const char* message;
    };
    // The kind is checked before the count, so a real with two arguments gets the "not an array"
    // message. A missing record is reported with the argument count message even when the count is
    // right. The pre and post forms use the name of the plain setter in their messages.
    const Case cases[] = {
        {"set, two args", F_ArraySet, 2, true, false, "array_set :: takes 3 arguments"},
        {"set, real first", F_ArraySet, 3, false, false, "array_set :: argument 0 is not an array"},
        {"set, real first, two args", F_ArraySet, 2, false, false, "array_set :: argument 0 is not an array"},
        {"set, no record", F_ArraySet, 3, true, true, "array_set :: takes 3 arguments"},
        {"pre, four args", F_ArraySetPre, 4, true, false, "array_set :: takes 3 arguments"},
        {"2d, three args", F_ArraySet2D, 3, true, false, "array_set_2d :: takes 4 arguments"},
        {"2d, real first", F_ArraySet2D, 4, false, false, "array_set_2d :: argument 0 is not an array"},
        {"2d pre, no record", F_ArraySet2DPre, 4, true, true, "array_set_2d :: takes 4 arguments"},
        {"2d post, real first", F_ArraySet2DPost, 4, false, false, "array_set_2d :: argument 0 is not an array"},
    };
    for (const Case& c : cases) {
        ErrorCapture capture;
        RValue first = !c.arrayFirst ? Real(1) : (c.nullRecord ? noRecord : ArrayOf({{1}}));
        // Five values are always supplied and argc decides how many the builtin is told about.
        BuiltinCall call(c.function, c.argc, {first, Real(0), Real(0), Real(6), Real(6)});
        ASSERT_EQ(capture.errors().size(), 1u) << c.what;
        EXPECT_EQ(capture.errors()[0], c.message) << c.what;
        // The element starts as 1 and the rejected calls carry 0 or 6 as the value to store, so a
        // 1 here proves nothing was written. Other first arguments have no element to read.
        if (c.arrayFirst && !c.nullRecord) EXPECT_EQ(ElementReal(call.args[0], 0, 0), 1) << c.what << ": stored anyway";
    }
}

TEST(FunctionValue, ArraySetPostOnANonArrayReportsAndStoresNothing)
{
    ErrorCapture capture;
    // The one-dimensional post form has its own message without a function name, so it is tested
    // apart from the table above. The real must keep both its kind and its value, and not be
    // turned into an array.
    BuiltinCall call(F_ArraySetPost, {Real(3), Real(0), Real(8)});
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_EQ(capture.errors()[0], "trying to index a variable which is not an array");
    EXPECT_EQ(call.args[0].kind, (uint32_t)KIND_REAL);
    EXPECT_EQ(call.args[0].val, 3);
}

}  // namespace
