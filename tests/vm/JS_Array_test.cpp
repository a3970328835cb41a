/*
 * Covers the two array forms that scripts can create: the object kind, whose elements live in a
 * separate store object, and the literal kind, a plain reference-counted array. Store builds
 * element stores directly so that growth can be tested without an array around them. Objects made
 * here are left for the fixture's teardown, while strings and plain arrays are released by the
 * test.
 */
#include "vm/JS_Array.h"

#include <gtest/gtest.h>

#include "JSTestSupport.h"

namespace {

using jstest::JSTest;
using jstest::RealValue;
using jstest::StringValue;
using jstest::UnsetValue;

class JS_ArrayTest : public JSTest {
protected:
    // A store of the given count and capacity, its elements real 1.
    static TNObjectBase* Store(uint32_t count, uint32_t capacity)
    {
        TNObjectBase* store = TNObjectBase_Alloc(capacity, (int32_t)KIND_UNSET, true);
        // The loop follows the store's real capacity rather than the requested one, so no slot is
        // left unset by mistake.
        for (uint32_t i = 0; i < store->slotCapacity; i++) store->slots[i] = i < count ? RealValue(1) : UnsetValue();
        store->slotCount = count;
        return store;
    }
};

TEST_F(JS_ArrayTest, StoreGrowthAndLength)
{
    // Growth takes the larger of one and a half times the old capacity and index + 1. From 1 that
    // is 6 for index 5; from 8 it is 12 for index 10, where 11 would do.
    struct Case {
        uint32_t count, capacity;
        uint64_t index;
        uint32_t newCount, newCapacity;
    } cases[] = {
        {0, 0, 5, 6, 6},     // an empty store: capacity 1, too small by half again
        {2, 4, 3, 4, 4},     // inside the capacity
        {8, 8, 10, 11, 12},  // 8 x 3 / 2
        {3, 8, 1, 3, 8},     // an existing element
    };
    for (const Case& c : cases) {
        TNObjectBase* store = Store(c.count, c.capacity);
        RValue value = RealValue(9);
        EXPECT_EQ(JS_ArraySetElement(store, c.index, &value), 1);
        EXPECT_EQ(store->slotCount, c.newCount) << c.index;
        EXPECT_EQ(store->slotCapacity, c.newCapacity) << c.index;
        EXPECT_EQ(store->slots[c.index].val, 9.0);
        EXPECT_EQ(store->slots[c.index].flags, 6u);
        // Skipped elements become undefined but spare capacity stays unset: writing index 10 with
        // count 8 makes slots 8 and 9 undefined and leaves slot 11 unset.
        for (uint32_t i = c.count; i < c.index; i++) EXPECT_EQ(RValue_Kind(&store->slots[i]), KIND_UNDEFINED) << i;
        for (uint32_t i = c.newCount; i < store->slotCapacity; i++) EXPECT_TRUE(JS_IsUnset(&store->slots[i])) << i;
    }
}

TEST_F(JS_ArrayTest, NewArrayHoldsItsArguments)
{
    RValue args[2] = {RealValue(1), StringValue("two")};
    RValue result = UnsetValue();
    F_JS_NewArray(&result, nullptr, nullptr, 2, args);
    ASSERT_EQ(RValue_Kind(&result), KIND_OBJECT);
    TNObjectBase* array = result.pObj;
    EXPECT_TRUE(JS_HasClass(array, "Array"));
    EXPECT_EQ(JS_GetPrototypeObject(array), ArrayPrototype);
    EXPECT_TRUE(JS_IsAccessorPair(TNObjectBase_FindOwnValue(array, "length")));
    TNObjectBase* store = GetVarRef(array, 1)->pObj;
    ASSERT_EQ(store->slotCount, 2u);
    // The array shares the argument's string instead of duplicating its text, hence the count of 2
    // below.
    EXPECT_EQ(store->slots[1].pRefString, args[1].pRefString);
    EXPECT_EQ(store->slots[1].flags, 7u);
    EXPECT_EQ(args[1].pRefString->refCount, 2);
    EXPECT_EQ(TNObjectBase_FindOwnValue(GetVarRef(array, 0)->pObj, "constructor")->pObj, array);

    RValue empty = UnsetValue();
    F_JS_NewArray(&empty, nullptr, nullptr, 0, nullptr);
    RValue element = UnsetValue();
    // Reading past the end succeeds and yields undefined; element starts as unset, so the change
    // proves it was written. The temporary key lives until the full expression ends.
    EXPECT_TRUE(JS_GetByValue(&empty, &(const RValue&)RealValue(0), &element));
    EXPECT_EQ(RValue_Kind(&element), KIND_UNDEFINED);
    // This drops the test's own reference to the string; the array still holds the other one.
    RValue_Release(&args[1]);
}

TEST_F(JS_ArrayTest, LiteralArrayIsOneRow)
{
    RValue args[3] = {RealValue(1), RealValue(2), RealValue(3)};
    RValue result = UnsetValue();
    F_JS_NewLCLArray(&result, nullptr, nullptr, 3, args);
    ASSERT_EQ(RValue_Kind(&result), KIND_ARRAY);
    ASSERT_EQ(result.pRefArray->rowCount, 1);
    ASSERT_EQ(result.pRefArray->rows[0].length, 3);
    EXPECT_EQ(result.pRefArray->rows[0].elements[2].val, 3.0);
    // This result is a reference-counted array, not a script object, so the teardown's sweep of
    // the object table would not free it.
    RValue_Release(&result);
}

}  // namespace
