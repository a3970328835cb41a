/*
 * Pins down how RValue holds, shares and gives up its payload. Tests build values with helpers
 * such as Str, Real and ArrayOf, pass them through copy, set and release calls, then read the
 * public fields to see who holds what. Strings and arrays carry a reference count, so a test that
 * ends with live references releases them itself. Plain pointers carry no count and depend on an
 * ownership flag instead. Two small text helpers are tested at the end.
 */
#include "core/RValue.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/ValueTestSupport.h"

namespace {

TEST(RValue, IsSixteenBytesWithPayloadFlagsKind)
{
    EXPECT_EQ(sizeof(RValue), 16u);
    EXPECT_EQ(offsetof(RValue, flags), 8u);
    EXPECT_EQ(offsetof(RValue, kind), 12u);
}

TEST(RValue, StringCopySharesRecordAndFreesOnce)
{
    RValue a = Str("hello");
    RValue b = Undefined();
    RValue_Copy(&b, &a);
    ASSERT_EQ(a.pRefString, b.pRefString);
    // A count of 2 shows that the copy took a reference to the same record and did not duplicate
    // the text.
    EXPECT_EQ(a.pRefString->refCount, 2);
    EXPECT_EQ(a.pRefString->length, 5);
    RValue_Release(&a);
    EXPECT_EQ(a.kind, (uint32_t)KIND_UNDEFINED);
    EXPECT_EQ(a.v64, 0);
    EXPECT_EQ(b.pRefString->refCount, 1);
    EXPECT_STREQ(b.pRefString->text, "hello");
    RValue_Release(&b);
}

TEST(RValue, StringFromNullTextIsStringWithNullText)
{
    // Null text still allocates a record, so code that reads a string value must check the text
    // pointer as well as the kind.
    RValue value = Str(nullptr);
    EXPECT_EQ(value.kind, (uint32_t)KIND_STRING);
    ASSERT_NE(value.pRefString, nullptr);
    EXPECT_EQ(value.pRefString->text, nullptr);
    EXPECT_EQ(value.pRefString->length, 0);
    EXPECT_EQ(value.flags, 0u);
    RValue_Release(&value);
}

TEST(RValue, SetStringTakesItsOwnText)
{
    RValue value = Str("self");
    value.flags = 7;
    // The argument points into the record being replaced, so the new text must be taken before the
    // old record is let go.
    RValue_SetString(&value, value.pRefString->text);
    EXPECT_STREQ(value.pRefString->text, "self");
    EXPECT_EQ(value.flags, 0u);
    RValue_Release(&value);
}

TEST(RValue, InitStringSetsOnlyPayloadAndKind)
{
    RValue value = Undefined();
    // Unlike RValue_SetString, which clears the flags, initialising leaves them alone: 4 goes in
    // and 4 must come out.
    value.flags = 4;
    RValue_InitString(&value, "key");
    EXPECT_EQ(value.kind, (uint32_t)KIND_STRING);
    EXPECT_EQ(value.flags, 4u);
    EXPECT_STREQ(value.pRefString->text, "key");
    RValue_Release(&value);
}

TEST(RValue, SetStringRecordShares)
{
    RValue kept = Str("caption");
    RValue out = Real(3);
    out.flags = 7;
    RValue_SetStringRecord(&out, kept.pRefString);
    EXPECT_EQ(out.pRefString, kept.pRefString);
    EXPECT_EQ(kept.pRefString->refCount, 2);
    EXPECT_EQ(out.flags, 0u);
    // Sharing with itself must not free the record on the way.
    RValue_SetStringRecord(&out, out.pRefString);
    // Whatever happens inside the call, the net count must not move: kept and out are still the
    // two holders.
    EXPECT_EQ(kept.pRefString->refCount, 2);
    RValue_Release(&out);
    RValue_Release(&kept);
}

TEST(RValue, CopyByKind)
{
    // Kinds whose payload is not carried over expect 0. KIND_INT32 keeps just the low 32 bits
    // without sign extension: 0xDEADBEEF00000007 becomes 7, and 0x00000001FFFFFFFF becomes
    // 0xFFFFFFFF, not -1. The mark bits must survive in the kind.
    struct Case {
        uint32_t kind;
        int64_t payload;
        int64_t copied;
    } cases[] = {
        {KIND_REAL, 0x3FF8000000000000, 0x3FF8000000000000},
        {KIND_PTR, 0x1234, 0x1234},
        {KIND_OBJECT, 0x5678, 0x5678},
        {KIND_INT64, -5, -5},
        {KIND_BOOL, 0x3FF0000000000000, 0x3FF0000000000000},
        {KIND_ITERATOR, 77, 77},
        {KIND_INT32, (int64_t)0xDEADBEEF00000007, 7},
        {KIND_INT32, (int64_t)0x00000001FFFFFFFF, 0xFFFFFFFF},
        {KIND_VEC3, 99, 0},
        {KIND_UNDEFINED, 99, 0},
        {KIND_VEC4, 99, 0},
        {KIND_MATRIX, 99, 0},
        {KIND_ACCESSOR, 99, 0},
        {KIND_NULL, 99, 0},
        {KIND_UNSET, 99, 0},
        {KIND_REAL | KIND_MARK_LIST, 42, 42},
        {KIND_REAL | KIND_MARK_MAP, 43, 43},
    };
    for (const Case& c : cases) {
        RValue source = OfKind(c.kind, c.payload);
        source.flags = 5;
        // Starting from a real 1 makes the payload non-zero, so an expected 0 proves that the copy
        // wrote it.
        RValue target = Real(1);
        RValue_Copy(&target, &source);
        EXPECT_EQ(target.kind, c.kind) << std::hex << c.kind;
        EXPECT_EQ(target.flags, 5u) << std::hex << c.kind;
        EXPECT_EQ(target.v64, c.copied) << std::hex << c.kind;
    }
}

// Tallies destructor runs, which makes a delete through the base class visible to the test.
struct Counted : COwnedObject {
    static int deleted;
    ~Counted() override { deleted++; }
};
int Counted::deleted;

TEST(RValue, OwnedPointerHasOneOwner)
{
    Counted::deleted = 0;
    RValue owner = OfKind(KIND_PTR, 0);
    owner.ptr = new Counted;
    owner.flags = RVALUE_FLAG_OWNED | PROP_WRITABLE;
    RValue copy = Undefined();
    RValue_Copy(&copy, &owner);
    EXPECT_EQ(copy.ptr, owner.ptr);
    // The copy loses the owned bit and keeps the writable one; if both values were owners, the
    // object would be deleted twice.
    EXPECT_EQ(copy.flags, (uint32_t)PROP_WRITABLE);
    RValue_Release(&copy);
    EXPECT_EQ(Counted::deleted, 0);
    RValue_Release(&owner);
    EXPECT_EQ(Counted::deleted, 1);
    // A pointer without the flag is only a reference.
    Counted object;
    // This object lives on the stack, so a delete here would be invalid. Its own destructor runs
    // at the end of the scope, after the tally is checked.
    RValue plain = OfKind(KIND_PTR, 0);
    plain.ptr = &object;
    RValue_Release(&plain);
    EXPECT_EQ(Counted::deleted, 1);
}

TEST(RValue, CopyIntoItselfOrFromWhatItHolds)
{
    RValue text = Str("x");
    RValue_Copy(&text, &text);
    EXPECT_EQ(text.pRefString->refCount, 1);
    EXPECT_STREQ(text.pRefString->text, "x");
    RValue_Release(&text);

    // a := a[0][0] where a holds the only reference to its array.
    RValue a = ArrayOf({{0}});
    RValue inner = Str("inner");
    RValue_Copy(&a.pRefArray->rows[0].elements[0], &inner);
    RValue_Release(&inner);
    // The source sits inside the array that this assignment frees. The string must be secured
    // first, and its count ends at 1 because the element's reference goes away with the array.
    RValue_Copy(&a, &a.pRefArray->rows[0].elements[0]);
    ASSERT_EQ(a.kind, (uint32_t)KIND_STRING);
    EXPECT_STREQ(a.pRefString->text, "inner");
    EXPECT_EQ(a.pRefString->refCount, 1);
    RValue_Release(&a);
}

TEST(RValue, ArrayCopyTakesOwnershipOnlyWhenUnowned)
{
    RValue a = ArrayOf({{1}});
    RValue b = Undefined();
    RValue c = Undefined();
    RValue_Copy(&b, &a);  // no owner yet: b claims it
    // The owner is recorded as the address of the RValue slot, so it names b itself and not just
    // the array.
    EXPECT_EQ(a.pRefArray->owner, &b);
    RValue_Copy(&c, &a);
    EXPECT_EQ(a.pRefArray->owner, &b);
    EXPECT_EQ(a.pRefArray->refCount, 3);
    RValue_Release(&b);  // the owner lets go
    // Releasing the owning slot clears the owner but keeps the array alive for a and c.
    EXPECT_EQ(a.pRefArray->owner, nullptr);
    EXPECT_EQ(a.pRefArray->refCount, 2);
    EXPECT_EQ(ElementReal(c, 0, 0), 1.0);
    RValue_Release(&a);
    EXPECT_EQ(c.pRefArray->refCount, 1);
    RValue_Release(&c);
}

TEST(RValue, LastReleaseFreesNestedArraysStillHeldElsewhereSurvive)
{
    RValue outer = ArrayOf({{0, 0}});
    RValue nestedA = ArrayOf({{1}});
    RValue nestedB = ArrayOf({{2}});
    RValue_Copy(&outer.pRefArray->rows[0].elements[0], &nestedA);
    RValue_Copy(&outer.pRefArray->rows[0].elements[1], &nestedB);
    RValue_Release(&nestedA);  // only the outer array holds A now
    // This raw pointer stays valid after outer is released because nestedB still holds a
    // reference.
    RefCountedArray* keptB = nestedB.pRefArray;
    EXPECT_EQ(keptB->refCount, 2);
    RValue_Release(&outer);
    EXPECT_EQ(outer.pRefArray, nullptr);
    EXPECT_EQ(keptB->refCount, 1);
    EXPECT_EQ(ElementReal(nestedB, 0, 0), 2.0);
    RValue_Release(&nestedB);
}

TEST(RValue, StrNLen)
{
    // There is no terminator here, so the limit of 4 is all that stops the scan.
    const char text[4] = {'a', 'b', 'c', 'd'};
    struct Case {
        const char* text;
        int max;
        int expected;
    } cases[] = {
        {text, 4, 4},
        {"ab", 10, 2},
        {"ab", 1, 1},
        {"", 5, 0},
        {"abc", 0, 0},
        {nullptr, 5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VM_StrNLen(c.text, c.max), c.expected) << c.max;
}

TEST(RValue, StrDup)
{
    EXPECT_EQ(VM_StrDup(nullptr), nullptr);
    char* copy = VM_StrDup("abc");
    EXPECT_STREQ(copy, "abc");
    MEMORY_FREE(copy);
}

}  // namespace
