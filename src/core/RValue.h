// Script values. An RValue is 16 bytes: an 8-byte payload, a flags word and a
// kind word whose low 24 bits hold the RValueKind and whose bits 30 and 31 mark
// a number held in a ds_list or ds_map as a nested list or map. Strings and
// arrays are shared by reference count; copy and release follow one rule each
// (RValue_Copy, RValue_Release). Game thread only.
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

struct RefCountedString {
    char* text;      // NUL-terminated UTF-8 in a memory-manager block, or null
    int refCount;
    int length;      // bytes without the NUL, 0 for a null text

    static void Release(RefCountedString* record);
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

// A := B: the one copy rule. Defined with the arrays, which it needs.
void RValue_Copy(RValue* target, const RValue* source);

char* VM_StrDup(const char* text);
int VM_StrNLen(const char* text, int max);
void RValue_SetString(RValue* value, const char* text);
void RValue_InitString(RValue* value, const char* text);
void RValue_SetStringRecord(RValue* value, RefCountedString* record);
void RValue_NewObject(RValue* value);

inline void RValue_SetReal(RValue* value, double real)
{
    RValue_Release(value);
    value->kind = KIND_REAL;
    value->val = real;
}
