// Script values. An RValue is 16 bytes: an 8-byte payload, a flags word and a
// kind word whose low 24 bits hold the RValueKind and whose bits 30 and 31 mark
// a number held in a ds_list or ds_map as a nested list or map. Strings and
// arrays are shared by reference count; copy and release follow one rule each
// (RValue_Copy, RValue_Release). Arrays are two-dimensional and ragged; a write
// through a value that does not own a shared array duplicates it first. Game
// thread only: reference counts are plain integers.
#pragma once

#include <cstdint>

struct RefCountedString;
struct RefCountedArray;
struct TNObjectBase;

enum RValueKind : uint32_t {
    KIND_REAL = 0,
    KIND_STRING = 1,
    KIND_ARRAY = 2,
    KIND_PTR = 3,
    KIND_VEC3 = 4,
    KIND_UNDEFINED = 5,
    KIND_OBJECT = 6,
    KIND_INT32 = 7,
    KIND_VEC4 = 8,
    KIND_MATRIX = 9,
    KIND_INT64 = 10,
    KIND_ACCESSOR = 11,
    KIND_NULL = 12,
    KIND_BOOL = 13,
    KIND_ITERATOR = 14,
    KIND_UNSET = 0x00FFFFFF,
};

const uint32_t KIND_MASK = 0x00FFFFFF;
const uint32_t KIND_MARK_LIST = 0x40000000;
const uint32_t KIND_MARK_MAP = 0x80000000;

const uint32_t RVALUE_FLAG_OWNED = 8;
const uint32_t PROP_ENUMERABLE = 1;
const uint32_t PROP_CONFIGURABLE = 2;
const uint32_t PROP_WRITABLE = 4;

struct RValue {
    union {
        double val;
        int64_t v64;
        int32_t v32;
        void* ptr;
        RefCountedString* pRefString;
        RefCountedArray* pRefArray;
        TNObjectBase* pObj;
    };
    uint32_t flags;
    uint32_t kind;
};
static_assert(sizeof(RValue) == 16, "RValue is 16 bytes");

inline uint32_t RValue_Kind(const RValue* value) { return value->kind & KIND_MASK; }

// A visitor over the values a container holds; the collector marks through it.
struct ValueVisitor {
    void (*visit)(const RValue* value, void* context);
    void* context;
};

struct RefCountedString {
    char* text;      // NUL-terminated UTF-8 in a memory-manager block, or null
    int refCount;
    int length;      // bytes without the NUL, 0 for a null text

    static void Release(RefCountedString* record);
};

// Base of the native objects a pointer value may own (RVALUE_FLAG_OWNED):
// releasing the owning value deletes the object.
struct COwnedObject {
    virtual ~COwnedObject() = default;
};

struct ArrayRow {
    int length;        // number of elements
    RValue* elements;  // block of at least length values, or null
    int capacity;      // values the block is known to hold; 0 when only length is known
};

struct RefCountedArray {
    int refCount;
    ArrayRow* rows;      // block of rowCount rows, or null
    RValue* owner;       // the holder that writes in place; compared, never followed
    uint32_t visitMark;  // text form: expanded once per conversion
    int rowCount;
};

// Frees what the value holds, by kind (string, array, owned pointer).
void RValue_Free(RValue* value);

// Release to undefined: the one release rule.
inline void RValue_Release(RValue* value)
{
    uint32_t kind = value->kind & KIND_MASK;
    if (kind >= KIND_STRING && kind <= KIND_VEC3) RValue_Free(value);
    value->flags = 0;
    value->kind = KIND_UNDEFINED;
    value->v64 = 0;
}

// The payload half of the copy rule: a counted copy of source that sits in no
// place yet. The owned flag of a pointer stays with the original, so an object
// never has two owners.
inline RValue RValue_TakeReference(const RValue* source)
{
    RValue copy;
    copy.v64 = 0;
    copy.flags = source->flags;
    copy.kind = source->kind;
    switch (source->kind & KIND_MASK) {
    case KIND_REAL:
    case KIND_OBJECT:
    case KIND_INT64:
    case KIND_BOOL:
    case KIND_ITERATOR:
        copy.v64 = source->v64;
        break;
    case KIND_PTR:
        copy.v64 = source->v64;
        copy.flags &= ~RVALUE_FLAG_OWNED;
        break;
    case KIND_INT32:
        copy.v32 = source->v32;
        break;
    case KIND_STRING:
        copy.pRefString = source->pRefString;
        if (copy.pRefString != nullptr) copy.pRefString->refCount++;
        break;
    case KIND_ARRAY:
        copy.pRefArray = source->pRefArray;
        if (copy.pRefArray != nullptr) copy.pRefArray->refCount++;
        break;
    default:
        break;
    }
    return copy;
}

// Stores a counted copy from RValue_TakeReference into its place: the old
// content is released and the place becomes the owner of an unowned array.
inline void RValue_Place(RValue* target, const RValue& copy)
{
    RValue_Release(target);
    *target = copy;
    if ((copy.kind & KIND_MASK) == KIND_ARRAY && copy.pRefArray != nullptr && copy.pRefArray->owner == nullptr)
        copy.pRefArray->owner = target;
}

// A := B: the one copy rule. The reference is taken before A is released, so
// A := A and A := (something A holds) are safe.
inline void RValue_Copy(RValue* target, const RValue* source)
{
    RValue_Place(target, RValue_TakeReference(source));
}

char* VM_StrDup(const char* text);
int VM_StrNLen(const char* text, int max);
void RValue_SetString(RValue* value, const char* text);
void RValue_InitString(RValue* value, const char* text);
void RValue_SetStringRecord(RValue* value, RefCountedString* record);

inline void RValue_SetReal(RValue* value, double real)
{
    RValue_Release(value);
    value->kind = KIND_REAL;
    value->val = real;
}

// Arrays. A packed index is i * ARRAY_ROW_STRIDE + j; ARRAY_NO_INDEX addresses
// the whole value.
const int ARRAY_ROW_STRIDE = 32000;
const int32_t ARRAY_NO_INDEX = INT32_MIN;

// The last index failure; callers clear set before an access and report from it.
struct ArrayIndexErrorRecord {
    uint8_t set;
    int first;
    int second;
    int rowCount;
    int rowLength;  // -1 when first names no row
};
extern ArrayIndexErrorRecord ArrayIndexError;

RefCountedArray* Array_Create(RValue* owner);
RefCountedArray* Array_Duplicate(const RefCountedArray* array, RValue* newOwner);
bool Array_GetElement(RValue* out, RValue* value, int index);
void Array_SetElement(RValue* arrayValue, const RValue* newValue, int index);
RValue* Array_GetElementRef(RValue* value, int index);
void RValue_AssignIndexed(RValue* target, const RValue* source, int index);
// Makes value a new one-row array (owned by value, one reference) of the
// count reals in order; what value held is released first.
void RValue_SetRealArray(RValue* value, int count, const double* reals);
