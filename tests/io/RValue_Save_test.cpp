/*
 * Checks the byte form RValue_WriteToBuffer gives a value and what RValue_ReadFromBuffer makes of
 * it. A value is a 32-bit little-endian kind word and its payload: eight bytes for a real,
 * zero-ended text for a string, and for an array a row count, then each row's length and elements
 * in the same form. Most tests pass a value through Encode into plain bytes and those, or bytes
 * built with Le32 and Cat, through Decode. Writing and reading move one shared buffer position, so
 * tests that use a single buffer for both rewind it in between.
 */
#include "io/RValue_Save.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/ValueTestSupport.h"
#include "io/IBuffer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The buffer starts at one byte, so even the kind word forces it to grow. Only the bytes up to
// position are returned, which leaves out spare capacity. EXPECT is used because ASSERT cannot
// return from a function with a result.
Bytes Encode(const RValue* value, int alignment = 1)
{
    Buffer_Standard buffer(1, eBuffer_Grow, alignment);
    EXPECT_TRUE(RValue_WriteToBuffer(value, &buffer));
    return Bytes(buffer.data, buffer.data + buffer.position);
}

// Reads one value from a fixed buffer holding exactly these bytes.
bool Decode(const Bytes& bytes, RValue* value, int* end = nullptr)
{
    Buffer_Standard buffer((int)bytes.size(), eBuffer_Fixed, 1);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) memcpy(buffer.data, bytes.data(), bytes.size());
    bool read = RValue_ReadFromBuffer(value, &buffer);
    if (end != nullptr) *end = buffer.position;
    return read;
}

Bytes Le32(uint32_t word) { return {(uint8_t)word, (uint8_t)(word >> 8), (uint8_t)(word >> 16), (uint8_t)(word >> 24)}; }

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(RValueSave, ExampleEncodings)
{
    RValue real = Real(1.5);
    // 1.5 is 0x3FF8000000000000 as a double, so its two non-zero bytes come last.
    EXPECT_EQ(Encode(&real), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
    RValue text = Str("ab");
    EXPECT_EQ(Encode(&text), (Bytes{1, 0, 0, 0, 0x61, 0x62, 0}));
    RValue array = ArrayOf({{1.0}});
    EXPECT_EQ(Encode(&array), (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    RValue_Release(&array);
    RValue_Release(&text);
}

TEST(RValueSave, AlignmentPadsEachField)
{
    RValue text = Str("ab");
    // kind word at 0, text at 4..6, then the next field would start at 8.
    EXPECT_EQ(Encode(&text, 4), (Bytes{1, 0, 0, 0, 0x61, 0x62, 0}));
    RValue array = ArrayOf({{2.0}});
    Bytes aligned = Encode(&array, 8);
    // kind, rows, length, kind and the f64, each at a multiple of 8.
    ASSERT_EQ(aligned.size(), 40u);
    // With alignment 8 the fields start at 0, 8, 16, 24 and 32. The f64 ends at byte 39, which
    // holds the top byte of 2.0 (0x4000000000000000).
    EXPECT_EQ(Bytes(aligned.begin() + 8, aligned.begin() + 12), Le32(1));
    EXPECT_EQ(Bytes(aligned.begin() + 16, aligned.begin() + 20), Le32(1));
    EXPECT_EQ(aligned[39], 0x40);
    // Decode reads with alignment 1 and would take padding for fields, so this round trip uses one
    // buffer with the alignment of the write.
    Buffer_Standard buffer(64, eBuffer_Fixed, 8);
    ASSERT_TRUE(RValue_WriteToBuffer(&array, &buffer));
    buffer.Seek(0, 0);
    RValue back = Undefined();
    ASSERT_TRUE(RValue_ReadFromBuffer(&back, &buffer));
    EXPECT_EQ(ElementReal(back, 0, 0), 2.0);
    RValue_Release(&back);
    RValue_Release(&array);
    RValue_Release(&text);
}

// Int32, int64 and bool are stored as reals, so their number comes back.
TEST(RValueSave, IntegersAndBoolsKeepTheirNumber)
{
    // The int32 case has only its low half set (0xFFFFFFF9), so -7 comes back only if those 32
    // bits are taken as signed. The bool's payload is the bit pattern of the double 1.0, not an
    // integer 1. 2^53 + 1 has no exact double and rounds to 2^53.
    struct Case {
        RValue value;
        double loaded;
    } cases[] = {
        {OfKind(KIND_INT32, -7 & 0xFFFFFFFFll), -7.0},
        {OfKind(KIND_INT64, 5000000000ll), 5000000000.0},
        {OfKind(KIND_INT64, (1ll << 53) + 1), 9007199254740992.0},  // only precision is lost
        {OfKind(KIND_BOOL, 0x3FF0000000000000), 1.0},
    };
    for (const Case& c : cases) {
        Bytes bytes = Encode(&c.value);
        ASSERT_EQ(bytes.size(), 12u);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), Le32(KIND_REAL));
        RValue back = Str("old");
        ASSERT_TRUE(Decode(bytes, &back));
        EXPECT_EQ(back.kind, (uint32_t)KIND_REAL);
        EXPECT_EQ(back.val, c.loaded);
    }
}

TEST(RValueSave, OtherKindsAreTheirKindWordAlone)
{
    // A mark bit makes a different kind: a real, array or string word with a mark is written
    // without the payload the plain kind would have.
    uint32_t words[] = {KIND_UNDEFINED, KIND_PTR, KIND_OBJECT, KIND_NULL, KIND_UNSET, KIND_VEC3, KIND_ITERATOR,
                        KIND_REAL | KIND_MARK_LIST, KIND_REAL | KIND_MARK_MAP, KIND_ARRAY | KIND_MARK_LIST,
                        KIND_STRING | KIND_MARK_MAP};
    for (uint32_t word : words) {
        // The payload is no valid pointer, so the writer must not follow it for the pointer-like
        // kinds. Neither it nor the flags reach the bytes, and back starts with other contents to
        // show that loading clears both.
        RValue value = OfKind(word, 0x4014000000000000);
        value.flags = PROP_WRITABLE;
        Bytes bytes = Encode(&value);
        EXPECT_EQ(bytes, Le32(word)) << std::hex << word;
        RValue back = Real(9);
        back.flags = 7;
        int end;
        ASSERT_TRUE(Decode(bytes, &back, &end)) << std::hex << word;
        EXPECT_EQ(end, 4);
        EXPECT_EQ(back.kind, word);
        EXPECT_EQ(back.v64, 0);
        EXPECT_EQ(back.flags, 0u);
    }
}

TEST(RValueSave, MissingTextAndMissingArray)
{
    RValue nullText = Str(nullptr);
    RValue nullRecord = OfKind(KIND_STRING, 0);
    for (RValue* value : {&nullText, &nullRecord}) {
        Bytes bytes = Encode(value);
        // Missing text is written as the single character 4 and its terminator, so it loads as a
        // real one-character string, not as a null one.
        EXPECT_EQ(bytes, (Bytes{1, 0, 0, 0, 4, 0}));
        RValue back = Undefined();
        ASSERT_TRUE(Decode(bytes, &back));
        EXPECT_STREQ(back.pRefString->text, "\x04");
        EXPECT_EQ(back.pRefString->refCount, 1);
        RValue_Release(&back);
    }
    RValue_Release(&nullText);

    RValue noArray = OfKind(KIND_ARRAY, 0);
    Bytes bytes = Encode(&noArray);
    // A null array is written like one with no rows and loads as an allocated, empty array.
    EXPECT_EQ(bytes, (Bytes{2, 0, 0, 0, 0, 0, 0, 0}));
    RValue back = Undefined();
    ASSERT_TRUE(Decode(bytes, &back));
    ASSERT_NE(back.pRefArray, nullptr);
    EXPECT_EQ(back.pRefArray->rowCount, 0);
    RValue_Release(&back);
}

TEST(RValueSave, ArraysRoundTrip)
{
    // Rows [1, 2] and an empty row; then an array of arrays with strings.
    RValue ragged = ArrayOf({{1, 2}, {}});
    RValue nested = ArrayOf({{0, 0}});
    RValue inner = ArrayOf({{3}, {}});
    RValue_Copy(&nested.pRefArray->rows[0].elements[0], &inner);
    RValue text = Str("s");
    RValue_Copy(&nested.pRefArray->rows[0].elements[1], &text);

    RValue back = Undefined();
    Bytes bytes = Encode(&ragged);
    int end;
    ASSERT_TRUE(Decode(bytes, &back, &end));
    // The ragged array takes 40 bytes: kind and row count 8, first length 4, two reals of 12 each,
    // second length 4.
    EXPECT_EQ(end, (int)bytes.size());
    ASSERT_EQ(back.pRefArray->rowCount, 2);
    // The owner is the address of the RValue that was read into; for a nested array that is its
    // element slot, as checked below.
    EXPECT_EQ(back.pRefArray->owner, &back);
    EXPECT_EQ(back.pRefArray->refCount, 1);
    EXPECT_EQ(back.pRefArray->rows[0].length, 2);
    EXPECT_EQ(ElementReal(back, 0, 1), 2.0);
    EXPECT_EQ(back.pRefArray->rows[1].length, 0);

    ASSERT_TRUE(Decode(Encode(&nested), &back));
    const RValue* loadedInner = &back.pRefArray->rows[0].elements[0];
    ASSERT_EQ(loadedInner->kind, (uint32_t)KIND_ARRAY);
    EXPECT_EQ(loadedInner->pRefArray->owner, loadedInner);
    EXPECT_EQ(loadedInner->pRefArray->rowCount, 2);
    EXPECT_EQ(ElementReal(*loadedInner, 0, 0), 3.0);
    EXPECT_STREQ(back.pRefArray->rows[0].elements[1].pRefString->text, "s");
    RValue_Release(&back);

    RValue_Release(&text);
    RValue_Release(&inner);
    RValue_Release(&nested);
    RValue_Release(&ragged);
}

TEST(RValueSave, SharedArrayLoadsAsTwoArrays)
{
    RValue a = ArrayOf({{4}});
    RValue b = Undefined();
    // The bytes carry no identity for an array, so two values that share one are written in full
    // twice.
    RValue_Copy(&b, &a);
    Buffer_Standard buffer(1, eBuffer_Grow, 1);
    ASSERT_TRUE(RValue_WriteToBuffer(&a, &buffer));
    ASSERT_TRUE(RValue_WriteToBuffer(&b, &buffer));
    buffer.Seek(0, 0);
    RValue loadA = Undefined();
    RValue loadB = Undefined();
    ASSERT_TRUE(RValue_ReadFromBuffer(&loadA, &buffer));
    ASSERT_TRUE(RValue_ReadFromBuffer(&loadB, &buffer));
    EXPECT_NE(loadA.pRefArray, loadB.pRefArray);
    EXPECT_EQ(loadA.pRefArray->refCount, 1);
    EXPECT_EQ(loadB.pRefArray->refCount, 1);
    EXPECT_EQ(ElementReal(loadB, 0, 0), 4.0);
    for (RValue* value : {&a, &b, &loadA, &loadB}) RValue_Release(value);
}

TEST(RValueSave, ArrayInsideItselfIsWrittenEmptyThere)
{
    RValue self = ArrayOf({{1, 0}});
    RValue_Copy(&self.pRefArray->rows[0].elements[1], &self);
    RValue back = Undefined();
    ASSERT_TRUE(Decode(Encode(&self), &back));
    EXPECT_EQ(ElementReal(back, 0, 0), 1.0);
    const RValue* inner = &back.pRefArray->rows[0].elements[1];
    // Where the array meets itself again the writer puts a row count of 0 instead of descending
    // without end.
    ASSERT_EQ(inner->kind, (uint32_t)KIND_ARRAY);
    EXPECT_EQ(inner->pRefArray->rowCount, 0);
    RValue_Release(&back);
    // Clearing the element first breaks the cycle, so the release of self no longer meets an array
    // that contains itself.
    RValue_Release(&self.pRefArray->rows[0].elements[1]);
    RValue_Release(&self);
}

TEST(RValueSave, FullFixedBufferIsReported)
{
    RValue text = Str("longer than the buffer");
    // The kind word fits, but leaves 4 bytes for 22 characters and a terminator.
    Buffer_Standard buffer(8, eBuffer_Fixed, 1);
    EXPECT_FALSE(RValue_WriteToBuffer(&text, &buffer));
    RValue_Release(&text);
}

// Each level is an array of one row with one element, 12 bytes, and that element is the next
// level. Nested(2) is 28 bytes with the closing undefined.
Bytes Nested(int levels)
{
    Bytes bytes;
    for (int i = 0; i < levels; i++) bytes = Cat({bytes, Le32(2), Le32(1), Le32(1)});
    return Cat({bytes, Le32(KIND_UNDEFINED)});
}

TEST(RValueSave, DamagedDataIsRefused)
{
    Bytes real = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"short kind word", {0, 0}},
        {"short real", Bytes(real.begin(), real.end() - 1)},
        {"string without bytes", Le32(KIND_STRING)},
        {"array without row count", Le32(KIND_ARRAY)},
        {"negative row count", Cat({Le32(2), Le32(0xFFFFFFFF)})},
        {"huge row count", Cat({Le32(2), Le32(0x7FFFFFFF)})},
        {"huge row length", Cat({Le32(2), Le32(1), Le32(0x7FFFFFFF)})},
        {"negative row length", Cat({Le32(2), Le32(1), Le32(0x80000000)})},
        {"one element short", Cat({Le32(2), Le32(1), Le32(3), Le32(5), Le32(5)})},
        {"rows beyond the data", Cat({Le32(2), Le32(3), Le32(0), Le32(0)})},
        // The inner array's rows would fit alone, but its sibling needs 4 bytes too.
        {"sibling left out", Cat({Le32(2), Le32(1), Le32(2), Le32(2), Le32(1), Le32(0)})},
        {"nested too deep", Nested(1025)},
        {"inner real cut", Cat({Le32(2), Le32(1), Le32(1), Bytes(real.begin(), real.end() - 2)})},
    };
    // The target starts as a string with flags set, so a refused read has to reset it, even when
    // it fails deep inside an array.
    for (const Case& c : cases) {
        RValue value = Str("old");
        value.flags = 7;
        EXPECT_FALSE(Decode(c.bytes, &value)) << c.name;
        EXPECT_EQ(value.kind, (uint32_t)KIND_UNDEFINED) << c.name;
        EXPECT_EQ(value.flags, 0u) << c.name;
    }
}

TEST(RValueSave, CountsThatExactlyFitAreRead)
{
    // These sit right at the limits of the refused cases: length 3 with exactly 12 bytes left, two
    // rows with 8 bytes left, and 1024 levels where 1025 fail.
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"three undefined elements", Cat({Le32(2), Le32(1), Le32(3), Le32(5), Le32(5), Le32(5)})},
        {"empty rows", Cat({Le32(2), Le32(2), Le32(0), Le32(0)})},
        {"nested to the limit", Nested(1024)},
    };
    for (const Case& c : cases) {
        RValue value = Undefined();
        int end;
        EXPECT_TRUE(Decode(c.bytes, &value, &end)) << c.name;
        EXPECT_EQ(end, (int)c.bytes.size()) << c.name;
        RValue_Release(&value);
    }
}

}  // namespace
