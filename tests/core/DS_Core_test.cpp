/*
 * Checks the pieces the data structures share: handle tables, comparing, hashing and combining
 * values, and the hex form values are saved in. A value is written as a kind word and then
 * whatever that kind needs, and ReadValue takes it back in one of three modes, which
 * DS_OpenTextForm picks from the identifier at the front. Many tests run over a table of cases
 * whose first field names the case in a failure message. Strings and arrays hold references, so
 * the tests release them at the end.
 */
#include "core/DS_Core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/CRC.h"
#include "core/CStream.h"
#include "core/DS_TestSupport.h"

namespace {

// ---------------------------------------------------------------------------
// Handle tables

TEST(DSTable, ReusesTheLowestFreeSlotAndNeverShrinks)
{
    // The table gets pointers to items on the test's own stack, so its Free must leave the items
    // alone.
    DSTable<int> table = {};
    int items[20];
    for (int i = 0; i < 3; i++) EXPECT_EQ(table.Add(&items[i]), i);
    EXPECT_EQ(table.Remove(1), &items[1]);
    EXPECT_EQ(table.Get(1), nullptr);
    EXPECT_EQ(table.Remove(1), nullptr);
    // Slot 1 is the gap, so it is filled before slot 3 is opened, and count, the number of slots
    // opened so far, stays 3.
    EXPECT_EQ(table.Add(&items[3]), 1);
    EXPECT_EQ(table.count, 3);
    EXPECT_EQ(table.capacity, 16);

    // Fourteen more make 3 + 14 = 17, one past the capacity of 16, so 16 slots are added. The new
    // ones have to be null, since null is what marks a slot as free.
    for (int i = 3; i < 17; i++) table.Add(&items[i]);
    EXPECT_EQ(table.count, 17);
    EXPECT_EQ(table.capacity, 32);
    for (int i = 17; i < 32; i++) EXPECT_EQ(table.slots[i], nullptr);
    EXPECT_EQ(table.Get(16), &items[16]);
    EXPECT_EQ(table.Get(-1), nullptr);
    EXPECT_EQ(table.Get(17), nullptr);
    table.Free();
}

// Freed slots come back lowest first, in any order of freeing; a reserved
// handle (a null structure) stays free until the caller fills it.
TEST(DSTable, FreedSlotsComeBackLowestFirst)
{
    DSTable<int> table = {};
    int items[40];
    for (int i = 0; i < 40; i++) table.Add(&items[i]);
    for (int slot : {30, 3, 17, 8, 39, 0}) table.Remove(slot);
    for (int expected : {0, 3, 8}) EXPECT_EQ(table.Add(&items[expected]), expected);
    int reserved = table.Add(nullptr);
    EXPECT_EQ(reserved, 17);
    // Slot 17 is still null, so a second reservation gets the same number. The caller has to fill
    // it before asking for another.
    EXPECT_EQ(table.Add(nullptr), 17);
    table.slots[reserved] = &items[17];
    EXPECT_EQ(table.Add(&items[30]), 30);
    EXPECT_EQ(table.Add(&items[39]), 39);
    EXPECT_EQ(table.Add(nullptr), 40);
    table.slots[40] = &items[0];
    EXPECT_EQ(table.Add(&items[1]), 41);
    EXPECT_EQ(table.count, 42);
    table.Free();
}

// ---------------------------------------------------------------------------
// Comparison

RValue NullString()
{
    // A string kind with no string record behind it, unlike Str(nullptr), which has a record
    // without text. Comparison treats the two differently.
    RValue value = Undefined();
    value.kind = KIND_STRING;
    return value;
}

// The expected result is -1, 0 or 1, where 1 also stands for pairs that have no order.
struct CompareCase {
    const char* what;
    RValue a;
    RValue b;
    double precision;
    int expected;
};

// Two reals are equal within the precision; a real and an int32 are compared as floats, where
// 3.0000001 rounds to 3; and a real loses its fraction against an int64, so 2.9 equals 2. Pairs
// such as undefined and a string give 1 whichever comes first, so the result cannot sort mixed
// values.
TEST(DSCompareValues, FollowsTheKindPairTable)
{
    RValue array = ArrayOf({{1}});
    const double p = DS_DEFAULT_PRECISION;
    // The default precision lies between the first two cases: a gap of 1e-9 is equal and one of
    // 1e-7 is not. A NaN difference is neither below nor above the limit, which leaves 0. Pointers
    // go the other way round from numbers: 0x10 against 0x20 gives 1. Mark bits do not count when
    // kinds are matched.
    CompareCase cases[] = {
        {"reals within precision", Real(1.0), Real(1.0 + 1e-9), p, 0},
        {"reals beyond precision", Real(3.0), Real(3.0000001), p, -1},
        {"larger real", Real(4.0), Real(3.0), p, 1},
        {"wider precision", Real(1.0), Real(1.4), 0.5, 0},
        {"NaN difference counts as equal", Real(NAN), Real(1.0), p, 0},
        {"bool against real", Bool(1.0), Real(1.0), p, 0},
        {"int32 against real in single precision", Int32(3), Real(3.0000001), p, 0},
        {"real against int32 in single precision", Real(3.0000001), Int32(3), p, 0},
        {"real against int32 smaller", Real(2.0), Int32(3), p, -1},
        {"real truncated against int64", Real(2.9), Int64(2), p, 0},
        {"int64 against truncated real", Int64(3), Real(2.9), p, 1},
        {"huge real saturates against int64", Real(1e30), Int64(INT64_MAX), p, 0},
        {"int32 against truncated bool", Int32(1), Bool(1.7), p, 0},
        {"truncated bool against int32", Bool(0.0), Int32(1), p, -1},
        {"int32 against int64", Int32(5), Int64(5), p, 0},
        {"negative int32 against int64", Int32(-1), Int64(2), p, -1},
        {"strings by bytes", Str("a"), Str("b"), p, -1},
        {"strings by bytes reversed", Str("b"), Str("a"), p, 1},
        {"equal strings", Str("abc"), Str("abc"), p, 0},
        {"string without record first", NullString(), Str("a"), p, 1},
        {"string without record second", Str("a"), NullString(), p, 1},
        {"string with no text equals the empty string", Str(nullptr), Str(""), p, 0},
        {"lower pointer first gives 1", OfKind(KIND_PTR, 0x10), OfKind(KIND_PTR, 0x20), p, 1},
        {"higher pointer first gives -1", OfKind(KIND_PTR, 0x20), OfKind(KIND_PTR, 0x10), p, -1},
        {"same pointer", OfKind(KIND_PTR, 0x10), OfKind(KIND_PTR, 0x10), p, 0},
        {"undefined pair", Undefined(), Undefined(), p, 0},
        {"real against string", Real(1.0), Str("a"), p, -1},
        {"string against real", Str("a"), Real(1.0), p, 1},
        {"string against undefined", Str("a"), Undefined(), p, 1},
        {"undefined against string", Undefined(), Str("a"), p, 1},
        {"bool against string is not a real", Bool(1.0), Str("a"), p, 1},
        {"array never equals itself", array, array, p, 1},
        {"nulls never equal", OfKind(KIND_NULL, 0), OfKind(KIND_NULL, 0), p, 1},
        {"real below an object", Real(5.0), OfKind(KIND_OBJECT, 0), p, -1},
        {"marked real compares by its low bits", OfKind(KIND_MARK_LIST | KIND_REAL, 0), Real(0.0), p, 0},
    };
    for (CompareCase& c : cases) EXPECT_EQ(DS_CompareValues(&c.a, &c.b, c.precision), c.expected) << c.what;
    for (CompareCase& c : cases) {
        // Both sides of the array case share one array without a reference of their own, so arrays
        // are skipped here and the single reference is released after the loop.
        if (c.a.kind != KIND_ARRAY) RValue_Release(&c.a);
        if (c.b.kind != KIND_ARRAY) RValue_Release(&c.b);
    }
    RValue_Release(&array);
}

// ---------------------------------------------------------------------------
// Hash

TEST(DSHashValue, NumbersThatCompareEqualHashAlike)
{
    RValue real = Real(3.0);
    RValue i32 = Int32(3);
    RValue i64 = Int64(3);
    RValue truth = Bool(1.0);
    RValue one = Real(1.0);
    double three = 3.0;
    // A number is hashed as the 8 bytes of its double, and the other numeric kinds are turned into
    // a double first. If the int32 3 were hashed by its own bytes, it would compare equal to 3.0
    // and still get another hash.
    EXPECT_EQ(DS_HashValue(&real), CRC_Calc(&three, 8));
    EXPECT_EQ(DS_HashValue(&i32), DS_HashValue(&real));
    EXPECT_EQ(DS_HashValue(&i64), DS_HashValue(&real));
    EXPECT_EQ(DS_HashValue(&truth), DS_HashValue(&one));
}

TEST(DSHashValue, StringsPayloadsAndNothing)
{
    RValue text = Str("key");
    RValue noRecord = Undefined();
    noRecord.kind = KIND_STRING;
    RValue pointer = OfKind(KIND_PTR, 0x1234);
    RValue undefined = Undefined();
    RValue unset = OfKind(KIND_UNSET, 0);
    int64_t payload = 0x1234;
    EXPECT_EQ(DS_HashValue(&text), CRC_CalcString("key"));
    EXPECT_EQ(DS_HashValue(&noRecord), CRC_CalcString(nullptr));
    EXPECT_EQ(DS_HashValue(&pointer), CRC_Calc(&payload, 8));
    EXPECT_EQ(DS_HashValue(&undefined), 0u);
    EXPECT_EQ(DS_HashValue(&unset), 0u);
    RValue_Release(&text);
}

// ---------------------------------------------------------------------------
// Combination

struct CombineCase {
    const char* what;
    int operation;
    RValue target;
    RValue source;
    uint32_t kind;
    double real;
    const char* text;
};

TEST(DSCombineValue, SetAddAndMultiply)
{
    // Adding joins two strings and sums two numbers into a real; for a mix, the source replaces
    // the target. Multiplying works on two numbers only and leaves the target of a mix as it was.
    CombineCase cases[] = {
        {"set copies", DS_COMBINE_SET, Real(1), Str("x"), KIND_STRING, 0, "x"},
        {"two strings join", DS_COMBINE_ADD, Str("ab"), Str("cd"), KIND_STRING, 0, "abcd"},
        {"real plus string takes the string", DS_COMBINE_ADD, Real(2), Str("cd"), KIND_STRING, 0, "cd"},
        {"string plus real takes the real", DS_COMBINE_ADD, Str("ab"), Real(2), KIND_REAL, 2, nullptr},
        {"numbers add", DS_COMBINE_ADD, Real(2), Int32(3), KIND_REAL, 5, nullptr},
        {"numbers multiply", DS_COMBINE_MULTIPLY, Real(2), Real(3.5), KIND_REAL, 7, nullptr},
        {"multiply leaves a string", DS_COMBINE_MULTIPLY, Str("ab"), Real(2), KIND_STRING, 0, "ab"},
        {"multiply by a string does nothing", DS_COMBINE_MULTIPLY, Real(4), Str("ab"), KIND_REAL, 4, nullptr},
        {"other operations do nothing", 4, Real(4), Real(5), KIND_REAL, 4, nullptr},
    };
    for (CombineCase& c : cases) {
        DS_CombineValue(c.operation, &c.target, &c.source);
        EXPECT_EQ(c.target.kind, c.kind) << c.what;
        if (c.text != nullptr && c.target.kind == KIND_STRING) {
            EXPECT_STREQ(c.target.pRefString->text, c.text) << c.what;
        } else if (c.target.kind == KIND_REAL) {
            EXPECT_EQ(c.target.val, c.real) << c.what;
        }
        RValue_Release(&c.target);
        RValue_Release(&c.source);
    }
}

TEST(DSCombineValue, JoinedStringsAreCutTo1023Bytes)
{
    std::string left(700, 'a');
    std::string right(700, 'b');
    RValue target = Str(left.c_str());
    RValue source = Str(right.c_str());
    DS_CombineValue(DS_COMBINE_ADD, &target, &source);
    ASSERT_EQ(target.kind, KIND_STRING);
    EXPECT_EQ(strlen(target.pRefString->text), 1023u);
    // 700 + 323 = 1023: the left text is kept whole and the right one is cut.
    EXPECT_EQ(std::string(target.pRefString->text), left + std::string(323, 'b'));
    RValue_Release(&target);
    RValue_Release(&source);
}

// ---------------------------------------------------------------------------
// Value encoding

std::string WrittenHex(const RValue& value)
{
    CStream stream(0);
    WriteValue(&stream, &value);
    // The position is the number of bytes written; the buffer itself may be larger, since it grows
    // by doubling.
    return HexOfBytes(stream.GetData(), stream.GetPosition());
}

// Reads one value from hex bytes; the stream's position afterwards goes to *position.
RValue ReadHex(const std::string& hex, int mode, bool* ok = nullptr, int* position = nullptr)
{
    CStream stream(0);
    stream.FromHex(hex.c_str());
    RValue value = Undefined();
    bool read = ReadValue(&value, &stream, mode);
    if (ok != nullptr) *ok = read;
    if (position != nullptr) *position = stream.GetPosition();
    return value;
}

struct EncodingCase {
    const char* what;
    RValue value;
    std::string hex;
};

TEST(DSValueEncoding, WritesEachKindAndReadsItBack)
{
    int64_t big = 0x0123456789ABCDEFLL;
    // Real is kind 0 and string kind 1. The int32 -2 is kind 7 and then FEFFFFFF, low byte first;
    // undefined is its kind word alone.
    EncodingCase cases[] = {
        {"real", Real(1.0), RealHex(1.0)},
        {"bool", Bool(1.0), HexU32(KIND_BOOL) + DoubleHex(1.0)},
        {"string", Str("a"), "010000000100000061"},
        {"string without text", Str(nullptr), "0100000000000000"},
        {"int32", Int32(-2), "07000000FEFFFFFF"},
        {"int64", Int64(big), HexU32(KIND_INT64) + HexOfBytes(&big, 8)},
        {"undefined", Undefined(), "05000000"},
    };
    for (EncodingCase& c : cases) {
        EXPECT_EQ(WrittenHex(c.value), c.hex) << c.what;
        bool ok = false;
        int position = 0;
        RValue back = ReadHex(c.hex, DS_READ_CURRENT, &ok, &position);
        EXPECT_TRUE(ok) << c.what;
        // Two hex digits make a byte, so the reader must take exactly what the writer wrote.
        EXPECT_EQ(position * 2, (int)c.hex.size()) << c.what;
        EXPECT_EQ(back.kind, c.value.kind) << c.what;
        EXPECT_EQ(DS_CompareValues(&back, &c.value, 0), 0) << c.what;
        RValue_Release(&back);
        RValue_Release(&c.value);
    }
}

TEST(DSValueEncoding, ArraysRoundTripRowByRow)
{
    RValue array = ArrayOf({{1, 2}, {}, {3}});
    std::string hex = WrittenHex(array);
    // The kind and the row count 3 come first, then for each row its length and its values; the
    // empty row is a bare 0.
    EXPECT_EQ(hex, HexU32(KIND_ARRAY) + HexU32(3) + HexU32(2) + RealHex(1) + RealHex(2) + HexU32(0) + HexU32(1) +
                       RealHex(3));
    bool ok = false;
    RValue back = ReadHex(hex, DS_READ_CURRENT, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(back.kind, KIND_ARRAY);
    ASSERT_EQ(back.pRefArray->rowCount, 3);
    EXPECT_EQ(back.pRefArray->rows[0].length, 2);
    EXPECT_EQ(back.pRefArray->rows[1].length, 0);
    EXPECT_EQ(ElementReal(back, 0, 1), 2.0);
    EXPECT_EQ(ElementReal(back, 2, 0), 3.0);
    EXPECT_EQ(WrittenHex(back), hex);
    RValue_Release(&back);
    RValue_Release(&array);
}

// Only the kind word is written, and only it is read back, as undefined. Reader and writer have to
// agree on that: if one handled a payload that the other did not, the next value would start in
// the wrong place.
TEST(DSValueEncoding, KindsWithoutEncodingLeaveOneConsoleLineEachWay)
{
    DSCapture capture;
    struct Case {
        uint32_t word;
        const char* number;
    } cases[] = {
        {KIND_VEC3, "4"},
        {KIND_OBJECT, "6"},
        {KIND_NULL, "12"},
        {KIND_MARK_LIST | KIND_REAL, "1073741824"},
        {KIND_MARK_MAP | KIND_REAL, "-2147483648"},
    };
    for (const Case& c : cases) {
        RValue value = OfKind(c.word, 0);
        EXPECT_EQ(WrittenHex(value), HexU32(c.word));
        EXPECT_TRUE(capture.Logged(std::string("Attempting to WriteValue for unsupported type ") + c.number));
        // What follows stays readable: nothing but the word was consumed.
        int position = 0;
        RValue back = ReadHex(HexU32(c.word) + RealHex(9), DS_READ_CURRENT, nullptr, &position);
        EXPECT_EQ(back.kind, KIND_UNDEFINED) << c.number;
        EXPECT_EQ(position, 4) << c.number;
        EXPECT_TRUE(capture.Logged(std::string("Attempting to ReadValue for unsupported type ") + c.number));
    }
}

// The writer does put the 8 payload bytes of a pointer after its word, 24 hex digits in all. The
// reader drops them, since an address taken from text could point anywhere.
TEST(DSValueEncoding, PointersFromTextReadAsUndefined)
{
    RValue pointer = OfKind(KIND_PTR, 0x1122334455667788LL);
    std::string hex = WrittenHex(pointer) + RealHex(7);
    EXPECT_EQ(hex.substr(0, 24), HexU32(KIND_PTR) + "8877665544332211");
    CStream stream(0);
    stream.FromHex(hex.c_str());
    RValue value = Undefined();
    EXPECT_TRUE(ReadValue(&value, &stream, DS_READ_CURRENT));
    EXPECT_EQ(value.kind, KIND_UNDEFINED);
    EXPECT_EQ(value.v64, 0);
    // The address bytes were skipped, so the next value is intact.
    EXPECT_TRUE(ReadValue(&value, &stream, DS_READ_CURRENT));
    EXPECT_EQ(value.kind, KIND_REAL);
    EXPECT_EQ(value.val, 7.0);
}

struct ModeCase {
    const char* what;
    std::string hex;
    int mode;
    uint32_t kind;
    double real;
    const char* text;
    int consumed;
};

// In the first version only the real and the string here carry a payload; the other words stand
// alone, so an int32 comes back as 0 and a pointer word has no 8 bytes behind it. A legacy value
// has one layout, a word, a double and a counted string: 4 + 8 + 4 = 16 bytes for 2.5, and 18 with
// the two letters of hi.
TEST(DSValueEncoding, FirstVersionAndLegacyForms)
{
    // In the last row the bits of 1e300 must not be taken for an array pointer, so the double
    // comes back as a real.
    ModeCase cases[] = {
        {"first version real", RealHex(2.5), DS_READ_FIRST_VERSION, KIND_REAL, 2.5, nullptr, 12},
        {"first version string", StringHex("hi"), DS_READ_FIRST_VERSION, KIND_STRING, 0, "hi", 10},
        {"first version int32 keeps its word, reads nothing", HexU32(KIND_INT32) + HexU32(77), DS_READ_FIRST_VERSION,
         KIND_INT32, 0, nullptr, 4},
        {"first version pointer is undefined", HexU32(KIND_PTR), DS_READ_FIRST_VERSION, KIND_UNDEFINED, 0, nullptr, 4},
        {"first version object is undefined", HexU32(KIND_OBJECT), DS_READ_FIRST_VERSION, KIND_UNDEFINED, 0, nullptr,
         4},
        {"first version marked word is undefined", HexU32(KIND_MARK_LIST), DS_READ_FIRST_VERSION, KIND_UNDEFINED, 0,
         nullptr, 4},
        {"legacy real", RealHex(2.5) + HexU32(0), DS_READ_LEGACY, KIND_REAL, 2.5, nullptr, 16},
        {"legacy string", HexU32(KIND_STRING) + DoubleHex(0.0) + HexU32(2) + "6869",
         DS_READ_LEGACY, KIND_STRING, 0, "hi", 18},
        {"legacy array word with a double is no reference", HexU32(KIND_ARRAY) + DoubleHex(1e300) +
         HexU32(0), DS_READ_LEGACY, KIND_REAL, 1e300, nullptr, 16},
    };
    for (ModeCase& c : cases) {
        bool ok = false;
        int position = 0;
        RValue value = ReadHex(c.hex, c.mode, &ok, &position);
        EXPECT_TRUE(ok) << c.what;
        EXPECT_EQ(value.kind, c.kind) << c.what;
        EXPECT_EQ(position, c.consumed) << c.what;
        if (c.kind == KIND_REAL) EXPECT_EQ(value.val, c.real) << c.what;
        if (c.kind == KIND_INT32 || c.kind == KIND_UNDEFINED) EXPECT_EQ(value.v64, 0) << c.what;
        if (c.text != nullptr) EXPECT_STREQ(value.pRefString->text, c.text) << c.what;
        RValue_Release(&value);
    }
}

// A count larger than the bytes that follow makes ReadValue fail, where CStream::ReadString by
// itself would hand out the bytes there are.
TEST(DSValueEncoding, CountsBeyondTheDataAreDamaged)
{
    std::string nested;
    // Each layer is an array of one row with one element, 12 bytes, and its counts are right. What
    // gets refused is the depth of 2000.
    for (int i = 0; i < 2000; i++) nested += HexU32(KIND_ARRAY) + HexU32(1) + HexU32(1);
    nested += RealHex(1);
    struct Case {
        const char* what;
        std::string hex;
    } cases[] = {
        {"string count", HexU32(KIND_STRING) + HexU32(0x7FFFFFFF) + "6162"},
        {"array row count", HexU32(KIND_ARRAY) + HexU32(0xFFFFFFFF)},
        {"array element count", HexU32(KIND_ARRAY) + HexU32(1) + HexU32(1000) + RealHex(1)},
        {"nesting without end", nested},
    };
    for (const Case& c : cases) {
        bool ok = true;
        RValue value = ReadHex(c.hex, DS_READ_CURRENT, &ok);
        EXPECT_FALSE(ok) << c.what;
        RValue_Release(&value);
    }
}

TEST(DSValueEncoding, TextCutShortReadsZeros)
{
    bool ok = false;
    // The double finds two of its eight bytes, reads as 0 and still counts as success: a short
    // number is not treated as damage, unlike a count that is too large.
    RValue value = ReadHex(HexU32(KIND_REAL) + "0000", DS_READ_CURRENT, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(value.kind, KIND_REAL);
    EXPECT_EQ(value.val, 0.0);
}

TEST(DSValueEncoding, ArrayHoldingItselfIsWrittenToAnEnd)
{
    RValue array = ArrayOf({{0}});
    // Copying the array into its own element makes a cycle. Writing it would never end without a
    // depth limit, which the bounds below place between 1000 and 1100 levels of 12 bytes, or 24
    // hex digits, each.
    RValue_Copy(&array.pRefArray->rows[0].elements[0], &array);
    std::string hex = WrittenHex(array);
    // Each level costs a word, a row count, an element count.
    EXPECT_GT(hex.size(), 24u * 1000);
    EXPECT_LT(hex.size(), 24u * 1100);
    // The cycle has to be broken first, or the array's reference count would never reach 0.
    RValue_Release(&array.pRefArray->rows[0].elements[0]);
    RValue_Release(&array);
}

// ---------------------------------------------------------------------------
// Text-form framing

TEST(DSTextForm, AcceptsOnlyTheKindsTwoIdentifiers)
{
    // Identifiers 101 and 102 go with the 1 passed below, while the queue's 202 is refused. 101 is
    // 65 hex, stored low byte first. The legacy flag turns 102 into the legacy mode, and the texts
    // that do not match give -1.
    struct Case {
        std::string text;
        bool legacy;
        int mode;
    } cases[] = {
        {HexU32(102), false, DS_READ_CURRENT},
        {HexU32(101), false, DS_READ_FIRST_VERSION},
        {HexU32(102), true, DS_READ_LEGACY},
        {"65000000", false, DS_READ_FIRST_VERSION},
        {HexU32(202), false, -1},
        {HexU32(100), false, -1},
        {"", false, -1},
        {"zz", false, -1},
    };
    for (const Case& c : cases) {
        CStream stream(0);
        EXPECT_EQ(DS_OpenTextForm(&stream, c.text.c_str(), 1, c.legacy), c.mode) << c.text;
    }
    CStream stream(0);
    EXPECT_EQ(DS_OpenTextForm(&stream, nullptr, 1, false), -1);
}

}  // namespace
