/*
 * Checks how script arrays are written, read, shared and copied through RValue. Row and column
 * travel as one packed index, row * 32000 + column, and a write makes the array, its rows and its
 * elements as needed. Two things decide what a write touches: the reference count says how many
 * values hold the array, and the owner is the address of the one value that may change it in place
 * while it is shared. A write through another holder duplicates the array first. Failed accesses
 * leave their details in the global ArrayIndexError, which a test clears before each attempt.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "core/RValue.h"
#include "core/ValueTestSupport.h"

using testing::HasSubstr;

namespace {

using Rows = std::vector<std::vector<double>>;

// A variable holding a fresh array that it owns, as a script variable would.
struct Var {
    RValue value = Undefined();
    Var() = default;
    explicit Var(const std::vector<std::vector<double>>& rows)
    {
        value = ArrayOf(rows);
        // ArrayOf leaves the array without an owner, so it is claimed here; otherwise the first
        // copy would take it.
        value.pRefArray->owner = &value;
    }
    ~Var() { RValue_Release(&value); }
    // The array remembers the address of value as its owner, so a Var has to stay where it was
    // made.
    Var(const Var&) = delete;
    void Set(int i, int j, double real)
    {
        // A real holds no reference, so the temporary needs no release after the write.
        RValue element = Real(real);
        RValue_AssignIndexed(&value, &element, PackIndex(i, j));
    }
    RefCountedArray* array() const { return value.pRefArray; }
};

// Writing to (2, 5) of an undefined value makes three rows, but only row 2 gets a block. Its
// length is 6, just enough for column 5, and the five skipped elements are real 0, not undefined.
TEST(Array, WriteGrowsToExactSize)
{
    Var a;
    a.Set(2, 5, 7);
    ASSERT_EQ(a.value.kind, (uint32_t)KIND_ARRAY);
    RefCountedArray* array = a.array();
    EXPECT_EQ(array->owner, &a.value);
    ASSERT_EQ(array->rowCount, 3);
    EXPECT_EQ(array->rows[0].length, 0);
    EXPECT_EQ(array->rows[0].elements, nullptr);
    EXPECT_EQ(array->rows[1].length, 0);
    ASSERT_EQ(array->rows[2].length, 6);
    for (int j = 0; j < 5; j++) {
        EXPECT_EQ(array->rows[2].elements[j].kind, (uint32_t)KIND_REAL);
        EXPECT_EQ(array->rows[2].elements[j].val, 0.0);
    }
    EXPECT_EQ(array->rows[2].elements[5].val, 7.0);
}

// Appends one at a time, past the block's capacity and onto rows whose block
// was made to their exact length elsewhere: every earlier element keeps its
// value and every skipped one reads real 0.
TEST(Array, AppendsKeepEveryElementAcrossGrowth)
{
    Var a({{1, 2, 3}, {}});
    // Carries on the 1, 2, 3 of the row, so element j holds j + 1 throughout.
    for (int j = 3; j < 70; j++) a.Set(0, j, j + 1);
    a.Set(1, 4, 9);
    // The first jump left columns 0 to 3 unwritten and this one leaves 5 to 39, so both a new
    // block and a grown one must fill their gaps with real 0.
    a.Set(1, 40, 8);
    RefCountedArray* array = a.array();
    ASSERT_EQ(array->rows[0].length, 70);
    for (int j = 0; j < 70; j++) EXPECT_EQ(ElementReal(a.value, 0, j), j + 1) << j;
    EXPECT_GE(array->rows[0].capacity, 70);
    ASSERT_EQ(array->rows[1].length, 41);
    for (int j = 0; j < 41; j++) {
        EXPECT_EQ(array->rows[1].elements[j].kind, (uint32_t)KIND_REAL) << j;
        EXPECT_EQ(ElementReal(a.value, 1, j), j == 4 ? 9 : j == 40 ? 8 : 0) << j;
    }
}

// A row length of -1 means there is no such row, while 0 means the row exists but is empty.
// Negative indices split by division towards zero: -1 is row 0, column -1, and -32001 is row -1,
// column -1.
TEST(Array, ReadOutsideRecordsTheError)
{
    struct Case {
        int index;
        int first, second, rowLength;
    } cases[] = {
        {PackIndex(1, 0), 1, 0, 0},  // row 1 is empty
        {PackIndex(0, 2), 0, 2, 2},
        {PackIndex(5, 0), 5, 0, -1},  // no such row
        {-1, 0, -1, 2},
        {-32000, -1, 0, -1},
        {-32001, -1, -1, -1},
    };
    Var a(Rows{{1, 2}, {}});
    for (const Case& c : cases) {
        ArrayIndexError.set = 0;
        // Starts as a string to show that a failed read overwrites the result with real 0 and does
        // not leave the old value in place.
        RValue out = Str("old");
        EXPECT_FALSE(Array_GetElement(&out, &a.value, c.index));
        EXPECT_EQ(out.kind, (uint32_t)KIND_REAL);
        EXPECT_EQ(out.val, 0.0);
        EXPECT_EQ(ArrayIndexError.set, 1);
        EXPECT_EQ(ArrayIndexError.first, c.first) << c.index;
        EXPECT_EQ(ArrayIndexError.second, c.second) << c.index;
        EXPECT_EQ(ArrayIndexError.rowCount, 2) << c.index;
        EXPECT_EQ(ArrayIndexError.rowLength, c.rowLength) << c.index;
    }
}

// Column -1 of row 1 packs to 32000 - 1 = 31999, which cannot be told apart from the last column
// of row 0, so the write lands there.
TEST(Array, PackedIndexDecoding)
{
    struct Case {
        int index;
        int row, column;
    } cases[] = {
        {0, 0, 0},
        {PackIndex(1, 3), 1, 3},
        {31999, 0, 31999},
        {PackIndex(1, -1), 0, 31999},
        {PackIndex(3, 0), 3, 0},
    };
    for (const Case& c : cases) {
        Var a;
        a.Set(0, 0, 0);  // makes the array
        RValue element = Real(9);
        RValue_AssignIndexed(&a.value, &element, c.index);
        ASSERT_EQ(a.array()->rowCount, c.row + 1) << c.index;
        ASSERT_EQ(a.array()->rows[c.row].length, c.column + 1) << c.index;
        EXPECT_EQ(ElementReal(a.value, c.row, c.column), 9.0) << c.index;
    }
}

// A negative row or column is refused before anything grows: the row keeps its length of 1 and its
// value. The recorded row length is 1 where row 0 exists and -1 for row -1.
TEST(Array, NegativeWriteStoresNothing)
{
    struct Case {
        int index;
        int first, second, rowLength;
    } cases[] = {
        {-1, 0, -1, 1},
        {-32000, -1, 0, -1},
    };
    for (const Case& c : cases) {
        Var a(Rows{{4}});
        ArrayIndexError.set = 0;
        RValue element = Str("never");
        RValue_AssignIndexed(&a.value, &element, c.index);
        RValue_Release(&element);
        EXPECT_EQ(ArrayIndexError.set, 1);
        EXPECT_EQ(ArrayIndexError.first, c.first);
        EXPECT_EQ(ArrayIndexError.second, c.second);
        EXPECT_EQ(ArrayIndexError.rowCount, 1);
        EXPECT_EQ(ArrayIndexError.rowLength, c.rowLength);
        EXPECT_EQ(a.array()->rows[0].length, 1);
        EXPECT_EQ(ElementReal(a.value, 0, 0), 4.0);
    }
}

TEST(Array, WriteThroughNonOwnerDuplicatesWriteThroughOwnerDoesNot)
{
    Var a(Rows{{1, 2}});
    Var b;
    // The array already has an owner, so this copy adds a reference and leaves a as the owner.
    RValue_Copy(&b.value, &a.value);
    RefCountedArray* old = a.array();
    EXPECT_EQ(old->refCount, 2);
    b.Set(0, 0, 10);
    EXPECT_NE(b.array(), old);
    EXPECT_EQ(b.array()->owner, &b.value);
    EXPECT_EQ(old->refCount, 1);
    EXPECT_EQ(ElementReal(a.value, 0, 0), 1.0);
    EXPECT_EQ(ElementReal(b.value, 0, 0), 10.0);
    EXPECT_EQ(ElementReal(b.value, 0, 1), 2.0);
    // The owner writes in place, and the array is still the one it held before b split off.
    a.Set(0, 0, 5);
    EXPECT_EQ(a.array(), old);
    EXPECT_EQ(ElementReal(a.value, 0, 0), 5.0);
}

// Sharing alone does not cause a duplicate: the owner's write goes into the common array, so the
// other holder sees 3 as well.
TEST(Array, OwnerWritesInPlaceWhileShared)
{
    Var a(Rows{{1}});
    Var b;
    RValue_Copy(&b.value, &a.value);
    a.Set(0, 0, 3);
    EXPECT_EQ(a.array(), b.array());
    EXPECT_EQ(ElementReal(b.value, 0, 0), 3.0);
}

TEST(Array, SurvivorOfReleasedOwnerWritesInPlaceAndOwns)
{
    Var b;
    RefCountedArray* array;
    {
        // The end of this block releases the owner while b still holds the array, which clears the
        // owner and leaves one reference.
        Var a(Rows{{1}});
        RValue_Copy(&b.value, &a.value);
        array = a.array();
    }
    EXPECT_EQ(array->owner, nullptr);
    EXPECT_EQ(array->refCount, 1);
    // With no owner recorded, the writer claims the array instead of duplicating it.
    b.Set(0, 1, 8);
    EXPECT_EQ(b.array(), array);
    EXPECT_EQ(array->owner, &b.value);
    EXPECT_EQ(ElementReal(b.value, 0, 1), 8.0);
}

// An indexed write does not edit the text: the string gives way to a new array, in which element 0
// is only filler.
TEST(Array, ElementIntoStringMakesArray)
{
    Var s;
    s.value = Str("text");
    s.Set(0, 1, 2);
    ASSERT_EQ(s.value.kind, (uint32_t)KIND_ARRAY);
    EXPECT_EQ(s.array()->rows[0].length, 2);
    EXPECT_EQ(ElementReal(s.value, 0, 1), 2.0);
}

TEST(Array, AssignWithoutIndex)
{
    // Into an array: an unowned source array is claimed by the source first.
    Var target(Rows{{1}});
    RValue source = ArrayOf({{2}});
    RValue_AssignIndexed(&target.value, &source, ARRAY_NO_INDEX);
    // Without an index the whole value is replaced, so the target drops its own array and shares
    // the source's. The source stays the owner, and a later write through the target would
    // duplicate.
    EXPECT_EQ(target.array(), source.pRefArray);
    EXPECT_EQ(source.pRefArray->owner, &source);
    EXPECT_EQ(source.pRefArray->refCount, 2);
    RValue_Release(&source);

    // Into a plain value: the copy rule, so the target claims it.
    Var plain;
    RValue other = ArrayOf({{3}});
    RValue_AssignIndexed(&plain.value, &other, ARRAY_NO_INDEX);
    EXPECT_EQ(other.pRefArray->owner, &plain.value);
    RValue_Release(&other);
}

TEST(Array, ElementMayComeFromTheSameArray)
{
    Var a(Rows{{1, 2}});
    RValue* first = &a.array()->rows[0].elements[0];
    // The row grows (and may move) before the value is stored.
    RValue_AssignIndexed(&a.value, first, PackIndex(0, 40));
    EXPECT_EQ(ElementReal(a.value, 0, 40), 1.0);
    // The element's address is looked up again because the write before may have moved the row,
    // leaving first pointing at the old block.
    Array_SetElement(&a.value, &a.array()->rows[0].elements[1], PackIndex(0, 90));
    EXPECT_EQ(ElementReal(a.value, 0, 90), 2.0);
}

TEST(Array, ReadWholeValueAndElements)
{
    RValue value = ArrayOf({{1, 2}});
    RValue out = Str("old");
    EXPECT_TRUE(Array_GetElement(&out, &value, ARRAY_NO_INDEX));
    EXPECT_EQ(value.pRefArray->owner, &value);  // the reader claims it
    EXPECT_EQ(out.pRefArray, value.pRefArray);
    EXPECT_EQ(value.pRefArray->refCount, 2);
    // The result still holds the array itself here. Storing the element over it gives that
    // reference back, so the count returns to 1.
    EXPECT_TRUE(Array_GetElement(&out, &value, 1));
    EXPECT_EQ(out.kind, (uint32_t)KIND_REAL);
    EXPECT_EQ(out.val, 2.0);
    EXPECT_EQ(value.pRefArray->refCount, 1);
    // Reading into the value itself.
    EXPECT_TRUE(Array_GetElement(&value, &value, 0));
    // The value held the last reference to its array, so the element has to be taken out before
    // the array is let go.
    EXPECT_EQ(value.kind, (uint32_t)KIND_REAL);
    EXPECT_EQ(value.val, 1.0);
}

// Indexing a string reports an error yet still succeeds, handing over the whole value. Reading the
// same string without an index is ordinary and adds no second error.
TEST(Array, IndexingNonArrayReportsAndGivesTheValue)
{
    ErrorCapture capture;
    RValue value = Str("abc");
    RValue out = Undefined();
    EXPECT_TRUE(Array_GetElement(&out, &value, 0));
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_THAT(capture.errors()[0], HasSubstr("trying to index a variable which is not an array"));
    EXPECT_EQ(out.pRefString, value.pRefString);
    EXPECT_TRUE(Array_GetElement(&out, &value, ARRAY_NO_INDEX));
    EXPECT_EQ(capture.errors().size(), 1u);
    RValue_Release(&out);
    RValue_Release(&value);
}

TEST(Array, ElementRef)
{
    // Not an array: becomes one; negative gives null after the rows grow.
    RValue value = Real(4);
    RValue* element = Array_GetElementRef(&value, PackIndex(1, 2));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(value.kind, (uint32_t)KIND_ARRAY);
    EXPECT_EQ(value.pRefArray->owner, &value);
    EXPECT_EQ(element, &value.pRefArray->rows[1].elements[2]);
    // This index is row -3, column 0.
    EXPECT_EQ(Array_GetElementRef(&value, -32000 * 3), nullptr);

    // A shared array the value does not own is duplicated first.
    RValue holder = Undefined();
    RValue_Copy(&holder, &value);
    RefCountedArray* shared = value.pRefArray;
    // Even asking for a reference counts as a write, since the caller may store through it: holder
    // gets its own array and the shared one falls back to a single reference.
    element = Array_GetElementRef(&holder, 0);
    EXPECT_NE(holder.pRefArray, shared);
    EXPECT_EQ(shared->refCount, 1);
    EXPECT_EQ(element, &holder.pRefArray->rows[0].elements[0]);
    RValue_Release(&holder);
    RValue_Release(&value);
}

TEST(Array, DuplicateCopiesElementsByTheCopyRule)
{
    EXPECT_EQ(Array_Duplicate(nullptr, nullptr), nullptr);
    RValue source = ArrayOf({{}, {1, 0}});
    RValue text = Str("t");
    RValue_Copy(&source.pRefArray->rows[1].elements[1], &text);
    RValue copy = Undefined();
    // The kind is set by hand because Array_Duplicate returns only the array; the second argument
    // becomes its owner.
    copy.kind = KIND_ARRAY;
    copy.pRefArray = Array_Duplicate(source.pRefArray, &copy);
    EXPECT_EQ(copy.pRefArray->refCount, 1);
    EXPECT_EQ(copy.pRefArray->owner, &copy);
    EXPECT_EQ(source.pRefArray->refCount, 1);
    ASSERT_EQ(copy.pRefArray->rowCount, 2);
    EXPECT_EQ(copy.pRefArray->rows[0].length, 0);
    EXPECT_EQ(copy.pRefArray->rows[0].elements, nullptr);
    EXPECT_EQ(ElementReal(copy, 1, 0), 1.0);
    EXPECT_EQ(copy.pRefArray->rows[1].elements[1].pRefString, text.pRefString);
    // One reference each for text, the source's element and the copy's element: the string is
    // shared, not copied. Releasing both arrays brings the count back to 1.
    EXPECT_EQ(text.pRefString->refCount, 3);
    RValue_Release(&copy);
    RValue_Release(&source);
    EXPECT_EQ(text.pRefString->refCount, 1);
    RValue_Release(&text);
}

}  // namespace
