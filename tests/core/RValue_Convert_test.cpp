/*
 * Checks how a dynamically typed value becomes a double, a 64-bit integer, a pointer-sized
 * integer, a 32-bit integer, a hash or text. Tables pair values with the expected result of each
 * conversion, while an ErrorCapture collects the reports for kinds that cannot be converted.
 * Arrays get tests of their own, because a numeric conversion looks at the first element and may
 * add one, and because arrays can be shared or contain themselves. Text is appended through a
 * cursor, buffer and capacity that the callee updates together as the buffer grows. Values that
 * hold strings or arrays are released by the test that made them.
 */
#include "core/RValue_Convert.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/CRC.h"
#include "core/MemoryManager.h"
#include "core/ValueTestSupport.h"

using testing::HasSubstr;

namespace {

// Each case is made fresh, converted, and released.
struct Make {
    const char* name;
    // A function rather than a ready value, so that strings and arrays exist just for the case
    // that uses them.
    RValue (*make)();
};

RValue MakeString12abc() { return Str("12abc"); }
RValue MakeStringAbc() { return Str("abc"); }
RValue MakeStringFf() { return Str("ff"); }
RValue MakeString0x10() { return Str("0x10"); }
RValue MakeStringBig() { return Str("4294967297"); }
RValue MakeStringNeg() { return Str("  -7.9z"); }
RValue MakeNullText() { return Str(nullptr); }
// Differs from the null text above: here the value has no string record at all.
RValue MakeNullRecord() { return OfKind(KIND_STRING, 0); }
RValue MakeUndefined() { return Undefined(); }
RValue MakeReal3e10() { return Real(3e10); }
RValue MakeRealNeg() { return Real(-2.75); }
RValue MakeNaN() { return Real(NAN); }
RValue MakeHuge() { return Real(-1e300); }
// A bool keeps its value as a double, and these are the bits of 1.0.
RValue MakeBool() { return OfKind(KIND_BOOL, 0x3FF0000000000000); }
// The mask leaves the upper half zero, so the payload is 0xFFFFFFFB. A reader has to take the low
// 32 bits and extend the sign, or -5 would come out as 4294967291.
RValue MakeInt32() { return OfKind(KIND_INT32, -5 & 0xFFFFFFFFll); }
RValue MakeInt64() { return OfKind(KIND_INT64, 0x100000002ll); }
RValue MakePtr() { return OfKind(KIND_PTR, 0x700000009ll); }
RValue MakeArray5() { return ArrayOf({{5, 6}}); }
RValue MakeNestedArray()
{
    RValue outer = ArrayOf({{0}});
    RValue inner = ArrayOf({{9}});
    RValue_Copy(&outer.pRefArray->rows[0].elements[0], &inner);
    // The outer array's element holds its own reference after the copy, so the local one is given
    // up.
    RValue_Release(&inner);
    return outer;
}

TEST(RValueConvert, NumbersByKind)
{
    // Strings are read by a different rule for each target: "ff" is 255 as a pointer, which reads
    // hex digits, and 0 elsewhere. For 32 bits the origin matters: the text of 2^32+1 keeps its
    // low half, 1, while the real 3e10 is clamped to INT32_MAX. Fractions are cut towards zero, so
    // -2.75 gives -2, and NaN gives 0.
    struct Case {
        Make value;
        double real;
        int64_t i64;
        int64_t ptr;
        int32_t i32;
    } cases[] = {
        {{"12abc", MakeString12abc}, 12.0, 12, 0x12abc, 12},
        {{"abc", MakeStringAbc}, 0.0, 0, 0xabc, 0},
        {{"ff", MakeStringFf}, 0.0, 0, 255, 0},
        {{"0x10", MakeString0x10}, 16.0, 0, 16, 0},  // atof reads hex floats
        {{"2^32+1", MakeStringBig}, 4294967297.0, 4294967297ll, 0x4294967297ll, 1},
        {{"  -7.9z", MakeStringNeg}, -7.9, -7, -7, -7},
        {{"null text", MakeNullText}, 0, 0, 0, 0},
        {{"null record", MakeNullRecord}, 0, 0, 0, 0},
        {{"undefined", MakeUndefined}, 0, 0, 0, 0},
        {{"3e10", MakeReal3e10}, 3e10, 30000000000ll, 30000000000ll, INT32_MAX},
        {{"-2.75", MakeRealNeg}, -2.75, -2, -2, -2},
        {{"NaN", MakeNaN}, NAN, 0, 0, 0},
        {{"-1e300", MakeHuge}, -1e300, INT64_MIN, INT64_MIN, INT32_MIN},
        {{"bool", MakeBool}, 1.0, 1, 1, 1},
        {{"int32", MakeInt32}, -5.0, -5, -5, -5},
        {{"int64", MakeInt64}, 4294967298.0, 0x100000002ll, 0x100000002ll, 2},
        {{"array", MakeArray5}, 5.0, 5, 5, 5},
        {{"nested array", MakeNestedArray}, 9.0, 9, 9, 9},
    };
    for (const Case& c : cases) {
        RValue value = c.value.make();
        double real = RValue_ToReal(&value);
        // NaN is unequal to itself, so it needs a test of its own.
        if (std::isnan(c.real))
            EXPECT_TRUE(std::isnan(real)) << c.value.name;
        else
            EXPECT_EQ(real, c.real) << c.value.name;
        EXPECT_EQ(RValue_ToInt64(&value), c.i64) << c.value.name;
        EXPECT_EQ(RValue_ToPtr(&value), c.ptr) << c.value.name;
        EXPECT_EQ(RValue_ToInt32(&value), c.i32) << c.value.name;
        RValue_Release(&value);
    }
}

TEST(RValueConvert, PointerIsNoReal)
{
    ErrorCapture capture;
    RValue value = MakePtr();
    EXPECT_EQ(RValue_ToReal(&value), 0.0);
    EXPECT_EQ(RValue_ToInt64(&value), 0x700000009ll);
    EXPECT_EQ(RValue_ToPtr(&value), 0x700000009ll);
    // The low 32 bits of 0x700000009 are 9.
    EXPECT_EQ(RValue_ToInt32(&value), 9);
    // Four conversions but one report: just the one to a real refuses a pointer.
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_THAT(capture.errors()[0], HasSubstr("REAL argument incorrect type 3"));
}

TEST(RValueConvert, WrongKindsReportAndGiveZero)
{
    // An unset value has its own wording, while the other kinds are reported by number.
    struct Case {
        uint32_t kind;
        const char* real;
        const char* i64;
        const char* ptr;
        const char* i32;
    } cases[] = {
        {KIND_UNSET, "REAL argument is unset", "I64 argument is unset", "PTR argument is unset", "I32 argument is unset"},
        {KIND_NULL, "REAL argument incorrect type 12", "I64 argument incorrect type 12", "PTR argument incorrect type 12",
         "I32 argument incorrect type 12"},
        {KIND_OBJECT, "REAL argument incorrect type 6", "I64 argument incorrect type 6", "PTR argument incorrect type 6",
         "I32 argument incorrect type 6"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the list starts empty and its index follows the order of the
        // four calls.
        ErrorCapture capture;
        RValue value = OfKind(c.kind, 1234);
        EXPECT_EQ(RValue_ToReal(&value), 0.0);
        EXPECT_EQ(RValue_ToInt64(&value), 0);
        EXPECT_EQ(RValue_ToPtr(&value), 0);
        EXPECT_EQ(RValue_ToInt32(&value), 0);
        ASSERT_EQ(capture.errors().size(), 4u);
        EXPECT_THAT(capture.errors()[0], HasSubstr(c.real));
        EXPECT_THAT(capture.errors()[1], HasSubstr(c.i64));
        EXPECT_THAT(capture.errors()[2], HasSubstr(c.ptr));
        EXPECT_THAT(capture.errors()[3], HasSubstr(c.i32));
    }
}

TEST(RValueConvert, EmptyArrayGainsOneElement)
{
    RValue value = ArrayOf({});
    // The read changes the array: to have a first element to convert, it creates one row with one
    // real in it.
    EXPECT_EQ(RValue_ToReal(&value), 0.0);
    ASSERT_EQ(value.pRefArray->rowCount, 1);
    ASSERT_EQ(value.pRefArray->rows[0].length, 1);
    EXPECT_EQ(value.pRefArray->rows[0].elements[0].kind, (uint32_t)KIND_REAL);
    RValue_Release(&value);
}

TEST(RValueConvert, SharedUnownedArrayIsDuplicatedNotChanged)
{
    RValue owner = ArrayOf({});
    // Names the variable owner as the array's owner, so a change made through holder is a change
    // by someone else.
    owner.pRefArray->owner = &owner;
    RValue holder = Undefined();
    RValue_Copy(&holder, &owner);
    RefCountedArray* shared = owner.pRefArray;
    EXPECT_EQ(RValue_ToInt32(&holder), 0);
    // Adding the missing element has to happen in a copy. holder moves to the new array and gives
    // up its reference, so shared is still empty and counts one holder.
    EXPECT_NE(holder.pRefArray, shared);
    EXPECT_EQ(shared->rowCount, 0);
    EXPECT_EQ(shared->refCount, 1);
    RValue_Release(&holder);
    RValue_Release(&owner);
}

TEST(RValueConvert, ArrayHoldingItselfAtFirstElementConvertsAsZero)
{
    RValue a = ArrayOf({{0}});
    a.pRefArray->owner = &a;
    // Following first elements would never end here, so the conversion has to notice the circle
    // and give 0.
    RValue_Copy(&a.pRefArray->rows[0].elements[0], &a);  // a[0] = a
    EXPECT_EQ(RValue_ToReal(&a), 0.0);
    EXPECT_EQ(RValue_ToInt32(&a), 0);
    EXPECT_EQ(a.pRefArray->rowCount, 1);
    // Break the circle so the test frees what it made.
    RValue_Release(&a.pRefArray->rows[0].elements[0]);
    RValue_Release(&a);
}

TEST(RValueConvert, Hash)
{
    RValue text = Str("abc");
    RValue nullRecord = OfKind(KIND_STRING, 0);
    RValue array = ArrayOf({{1}});
    // Reals are cut and clamped to 32 bits before hashing: -7.9 gives (uint32_t)-7, which is
    // 4294967289, and 1e20 gives INT32_MAX. An int64 keeps its low half, so 0x500000003 gives 3,
    // and a bool hashes to 0 even when true.
    struct Case {
        const char* name;
        RValue value;
        uint32_t hash;
    } cases[] = {
        {"real", Real(-7.9), (uint32_t)-7},
        {"big real", Real(1e20), (uint32_t)INT32_MAX},
        {"string", text, 0xCADBBE3Du},
        {"null string", nullRecord, 0},
        {"null array", OfKind(KIND_ARRAY, 0), 0},
        {"undefined", Undefined(), 0},
        {"true", OfKind(KIND_BOOL, 0x3FF0000000000000), 0},
        {"int32", OfKind(KIND_INT32, 77), 77},
        {"int64", OfKind(KIND_INT64, 0x500000003ll), 3},
    };
    for (const Case& c : cases) EXPECT_EQ(RValue_Hash(&c.value), c.hash) << c.name;

    // An array's hash stays while it grows.
    uint32_t before = RValue_Hash(&array);
    array.pRefArray->owner = &array;
    RValue element = Real(1);
    // Writing far outside the single element forces the array to grow between the two hashes.
    RValue_AssignIndexed(&array, &element, PackIndex(50, 50));
    EXPECT_EQ(RValue_Hash(&array), before);

    ErrorCapture capture;
    RValue unset = OfKind(KIND_UNSET, 0);
    RValue_Hash(&unset);
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_THAT(capture.errors()[0], HasSubstr("HASH argument is unset"));
    RValue_Release(&array);
    RValue_Release(&text);
}

// The text form of a value in a fresh block of the given capacity.
std::string TextOf(const RValue* value, int capacity = 16)
{
    char* buffer = (char*)MEMORY_ALLOC(capacity);
    buffer[0] = '\0';
    char* cursor = buffer;
    // Cursor, buffer and capacity go in by address because the block may be replaced. The old
    // buffer pointer must not be used after this call.
    RValue_AppendText(&cursor, &buffer, &capacity, value);
    EXPECT_EQ(*cursor, '\0');
    // The cursor has to end on the terminator, so that a further append continues in the right
    // place.
    EXPECT_EQ((size_t)(cursor - buffer), strlen(buffer));
    std::string text = buffer;
    MEMORY_FREE(buffer);
    return text;
}

TEST(RValueConvert, TextForms)
{
    // A real equal to its 64-bit truncation prints without decimals, others with two. -2^63 still
    // fits and prints as an integer, but 2^63 does not and gets ".00". The last row carries a mark
    // bit in its kind, which must not hide that it is a real.
    struct Case {
        RValue value;
        std::string text;
    } cases[] = {
        {Real(3.0), "3"},
        {Real(2.5), "2.50"},
        {Real(-0.0), "0"},
        {Real(-1.25), "-1.25"},
        {Real(NAN), "NaN"},
        {Real(INFINITY), "inf"},
        {Real(-9223372036854775808.0), "-9223372036854775808"},
        {Real(9223372036854775808.0), "9223372036854775808.00"},
        {Undefined(), "undefined"},
        {OfKind(KIND_INT32, -3 & 0xFFFFFFFFll), "-3"},
        {OfKind(KIND_INT64, -5000000000ll), "-5000000000"},
        {OfKind(KIND_BOOL, 0x3FF0000000000000), "1"},
        {OfKind(KIND_BOOL, 0), "0"},
        {OfKind(KIND_OBJECT, 0), "null"},
        {OfKind(KIND_OBJECT, 0x1000), ""},  // no callable toString
        {OfKind(KIND_STRING, 0), ""},
        {OfKind(KIND_ARRAY, 0), "{  }"},
        {OfKind(KIND_VEC3, 1), ""},
        {OfKind(KIND_VEC4, 1), ""},
        {OfKind(KIND_MATRIX, 1), ""},
        {OfKind(KIND_ACCESSOR, 1), ""},
        {OfKind(KIND_NULL, 1), ""},
        {OfKind(KIND_ITERATOR, 1), ""},
        {OfKind(KIND_REAL | KIND_MARK_LIST, 0x4014000000000000), "5"},
    };
    for (const Case& c : cases) EXPECT_EQ(TextOf(&c.value), c.text) << c.text;

    // 1e300 does not equal its 64-bit truncation: all 301 integer digits, two decimals.
    RValue huge = Real(1e300);
    std::string text = TextOf(&huge);
    // 301 digits plus ".00" make 304 characters. The double nearest to 1e300 is not exactly that
    // power of ten, so just the leading 16 digits are compared.
    EXPECT_EQ(text.size(), 304u);
    EXPECT_EQ(text.substr(0, 16), "1000000000000000");
    EXPECT_EQ(text.substr(301), ".00");

    RValue pointer = OfKind(KIND_PTR, 0x1234);
    char expected[64];
    // The look of %p depends on the platform, so the expected text is produced the same way.
    snprintf(expected, sizeof expected, "%p", pointer.ptr);
    EXPECT_EQ(TextOf(&pointer), expected);

    RValue string = Str("héllo");
    EXPECT_EQ(TextOf(&string), "héllo");
    RValue_Release(&string);
}

TEST(RValueConvert, ArrayTextForm)
{
    // Each row ends in a comma and a space, the last one too, and the closing part brings its own
    // space. That explains the two spaces before the final brace, and why an empty array prints as
    // "{  }".
    RValue array = ArrayOf({{1, 2}, {3}});
    EXPECT_EQ(TextOf(&array), "{ { 1,2 }, { 3 },  }");
    RValue empty = ArrayOf({});
    EXPECT_EQ(TextOf(&empty), "{  }");
    RValue emptyRow = ArrayOf({{}});
    EXPECT_EQ(TextOf(&emptyRow), "{ {  },  }");

    // Printed again in a later conversion.
    EXPECT_EQ(TextOf(&array), "{ { 1,2 }, { 3 },  }");

    // The same array twice inside one conversion is expanded once.
    RValue outer = ArrayOf({{0, 0}});
    // Both elements refer to one array. The first is written out in full and the second appears as
    // an empty pair of braces.
    RValue_Copy(&outer.pRefArray->rows[0].elements[0], &array);
    RValue_Copy(&outer.pRefArray->rows[0].elements[1], &array);
    EXPECT_EQ(TextOf(&outer), "{ { { { 1,2 }, { 3 },  },{  } },  }");

    // An array that holds itself.
    RValue self = ArrayOf({{7, 0}});
    // The inner reference meets an array already being printed, so it ends as empty braces instead
    // of recursing for ever.
    RValue_Copy(&self.pRefArray->rows[0].elements[1], &self);
    EXPECT_EQ(TextOf(&self), "{ { 7,{  } },  }");
    // While the array holds itself, releasing the outer variable alone would leave one reference
    // behind.
    RValue_Release(&self.pRefArray->rows[0].elements[1]);

    RValue_Release(&self);
    RValue_Release(&outer);
    RValue_Release(&emptyRow);
    RValue_Release(&empty);
    RValue_Release(&array);
}

std::vector<uint32_t> g_objectMarks;
// Records the mark and appends its text through RValue_AppendText, so the conversion is entered
// again from inside an object, with the same cursor and buffer.
void FakeObjectText(char** cursor, char** buffer, int* capacity, TNObjectBase* object, uint32_t mark)
{
    g_objectMarks.push_back(mark);
    RValue text = Str("obj");
    RValue_AppendText(cursor, buffer, capacity, &text);
    RValue_Release(&text);
}

TEST(RValueConvert, ObjectsGoToTheObjectModel)
{
    g_objectMarks.clear();
    ObjectTextProc previous = RValue_SetObjectTextProc(FakeObjectText);
    RValue array = ArrayOf({{0}});
    // The payload is no real object. The fake procedure never looks at it.
    RValue object = OfKind(KIND_OBJECT, 0x1000);
    RValue_Copy(&array.pRefArray->rows[0].elements[0], &object);
    uint32_t before = TextVisitCounter.calls;
    EXPECT_EQ(TextOf(&array), "{ { obj },  }");
    ASSERT_EQ(g_objectMarks.size(), 1u);
    EXPECT_EQ(g_objectMarks[0], before + 2);  // the array's call, then the object's
    // The base stays at the outermost call, the array's, and the depth is back at 0 once that call
    // has returned.
    EXPECT_EQ(TextVisitCounter.base, before + 1);
    EXPECT_EQ(TextVisitCounter.depth, 0u);
    RValue_SetObjectTextProc(previous);
    RValue_Release(&array);
}

TEST(RValueConvert, UnsetTextReports)
{
    ErrorCapture capture;
    RValue unset = OfKind(KIND_UNSET, 0);
    EXPECT_EQ(TextOf(&unset), "");
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_THAT(capture.errors()[0], HasSubstr("STRING argument is unset"));
    // The error path has to lower the depth again too, or the next conversion would count as
    // nested in this one.
    EXPECT_EQ(TextVisitCounter.depth, 0u);
}

TEST(RValueConvert, TextBufferGrowth)
{
    // The used length includes the terminator. "abcdef" uses 7, so one more character fits 8
    // exactly, while five more double it to 16. For "abc" plus ten, doubling 4 to 8 is too little,
    // so the capacity becomes 4 + 10 + 1 = 15.
    struct Case {
        int capacity;
        const char* held;
        const char* appended;
        int grown;
    } cases[] = {
        {8, "abcdef", "ghijk", 16},   // 7 used + 5 > 8: doubled
        {8, "abcdef", "g", 8},        // fits exactly
        {4, "abc", "0123456789", 15}, // doubling is not enough: used + n + 1
    };
    for (const Case& c : cases) {
        int capacity = c.capacity;
        char* buffer = (char*)MEMORY_ALLOC(capacity);
        strcpy(buffer, c.held);
        char* cursor = buffer + strlen(buffer);
        RValue text = Str(c.appended);
        RValue_AppendText(&cursor, &buffer, &capacity, &text);
        EXPECT_EQ(capacity, c.grown) << c.appended;
        EXPECT_EQ(std::string(buffer), std::string(c.held) + c.appended);
        // After a growth the cursor has to point into the new block, at the end of the joined
        // text.
        EXPECT_EQ(cursor, buffer + strlen(buffer));
        RValue_Release(&text);
        MEMORY_FREE(buffer);
    }
}

}  // namespace
