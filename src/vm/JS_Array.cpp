// Array objects and their element stores.
#include "vm/JS_Array.h"

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "vm/JS_Function.h"
#include "vm/JS_Property.h"
#include "vm/JS_StandardObjects.h"
#include "vm/TNObjectBase.h"

// A store never grows past what a slot count can hold.
static const uint64_t MAX_ELEMENTS = 0x7FFFFFFF;

TNObjectBase* JS_NewArrayObject(RValue* out, uint32_t elementCount)
{
    TNObjectBase* array = JS_NewPlainObject(out);
    TNObjectBase_AddObject(array, "[[Prototype]]", ArrayPrototype, 0);
    TNObjectBase_AddString(array, "[[Class]]", "Array", 0);
    TNObjectBase_AddReal(array, "[[Extensible]]", 1.0, 0);
    // Real flags, not routines: named reads and defines on an array find no
    // callable own hook.
    TNObjectBase_AddReal(array, "[[GetOwnProperty]]", 1.0, 0);
    TNObjectBase_AddReal(array, "[[DefineOwnProperty]]", 1.0, 0);
    TNObjectBase* length = JS_NewNativeAccessor(nullptr, nullptr);
    TNObjectBase_AddObject(array, "length", length, PROP_CONFIGURABLE | PROP_WRITABLE);
    JS_SetPrototypeSlot(array, 0);

    TNObjectBase* store = TNObjectBase_Alloc(elementCount, (int32_t)KIND_UNSET, true);
    // Runs over the capacity, not elementCount, so that any spare slots are marked unset too.
    // JS_ArraySetElement relies on that mark to tell a gap from a stored value.
    for (uint32_t i = 0; i < store->slotCapacity; i++) {
        RValue_Release(&store->slots[i]);
        JS_SetUnset(&store->slots[i]);
    }
    // Slot 1 is the fixed place of the element store; F_JS_NewArray fetches it from there.
    TNObjectBase_SetIdObject(array, 1, store, 0);
    return array;
}

// Works on the element store, not on the array object. The result is 1 on the error paths as well;
// VM_Error is what reports them.
int JS_ArraySetElement(TNObjectBase* store, uint64_t index, const RValue* value)
{
    if (index >= MAX_ELEMENTS) {
        VM_Error("array index %llu out of range", (unsigned long long)index);
        return 1;
    }
    if (store->slots == nullptr || index >= store->slotCapacity) {
        uint64_t grown = (uint64_t)store->slotCapacity * 3 / 2;
        // Capacity 10 and index 10 give 15; index 40 is beyond 15, so the capacity becomes 41.
        // From capacity 1, half again is still 1, and index + 1 supplies the 2 needed.
        uint64_t capacity = grown > index ? grown : index + 1;
        // Clamping cannot cut off the index, since it was checked to be below MAX_ELEMENTS.
        if (capacity > MAX_ELEMENTS) capacity = MAX_ELEMENTS;
        // With no slot block yet nothing is kept, so the marking loop below starts at 0.
        uint64_t kept = store->slots ? store->slotCapacity : 0;
        if (!MemoryManager_GrowItems(&store->slots, (size_t)capacity, "Platform/MemoryManager", 74)) {
            VM_Error("no memory for array index %llu", (unsigned long long)index);
            return 1;
        }
        // The added slots must be marked before use, because the gap loop and RValue_Copy both
        // look at what they hold.
        for (uint64_t i = kept; i < capacity; i++) JS_SetUnset(&store->slots[i]);
        store->slotCapacity = (uint32_t)capacity;
    }
    // With a count of 2, a write at index 5 turns unset slots 2 to 4 into undefined and makes the
    // count 6. A write below the count leaves it alone.
    if (index >= store->slotCount) {
        for (uint64_t i = store->slotCount; i < index; i++) {
            if (JS_IsUnset(&store->slots[i])) store->slots[i].kind = KIND_UNDEFINED;
        }
        store->slotCount = (uint32_t)(index + 1);
    }
    RValue* element = &store->slots[index];
    RValue_Copy(element, value);
    // Set after the copy so that the element does not keep flags taken from the source value.
    element->flags = PROP_CONFIGURABLE | PROP_WRITABLE;
    return 1;
}

void F_JS_NewArray(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    TNObjectBase* array = JS_NewArrayObject(result, (uint32_t)(argc > 0 ? argc : 0));
    TNObjectBase* store = GetVarRef(array, 1)->pObj;
    // The store was created with argc slots, so elements are written in place without growing.
    // Unlike those from JS_ArraySetElement, they are also enumerable.
    for (int i = 0; i < argc; i++) {
        RValue* element = GetVarRef(store, i);
        RValue_Copy(element, &args[i]);
        element->flags = PROP_ENUMERABLE | PROP_CONFIGURABLE | PROP_WRITABLE;
    }
}

void F_JS_NewLCLArray(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Drops the old value first; overwriting the fields directly would lose the reference it may
    // hold.
    RValue_Release(result);
    result->kind = KIND_ARRAY;
    result->flags = 0;
    // The result slot is passed in and filled through Array_SetElement afterwards, so its kind is
    // set to array beforehand. Without arguments the array stays empty.
    result->pRefArray = Array_Create(result);
    for (int i = 0; i < argc; i++) Array_SetElement(result, &args[i], i);
}
