// String objects, code units and the UTF-16 copy of a text.
#include "vm/JS_String.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/MemoryManager.h"
#include "core/UTF8.h"
#include "vm/CVariableList.h"
#include "vm/JS_Conversion.h"
#include "vm/JS_Exception.h"
#include "vm/JS_Property.h"
#include "vm/JS_StandardObjects.h"
#include "vm/TNObjectBase.h"

// Converts between UTF-8 text and UTF-16 code units and builds String objects on top of that. The
// constructor decodes the text twice, first to count the units and then to fill an array of that
// size. JS_NewStringObject stores the text, its units and one undefined placeholder per index.
// JS_StringGetOwnProperty computes a character when it is read, by way of JS_StringCharAt, which
// finds the unit with JS_StringCodeUnitAt and turns it back into text with JS_StringFromCharCodes.
C_UTF16String::C_UTF16String(const char* utf8) : units(nullptr), count(0)
{
    const char* cursor = utf8 ? utf8 : "";
    while (*cursor) count += UTF8_NextChar(&cursor) > 0xFFFF ? 2 : 1;
    units = (uint16_t*)MemoryManager_Alloc(sizeof(uint16_t) * (size_t)(count ? count : 1), "Platform/MemoryManager", 70,
                                           true);
    cursor = utf8 ? utf8 : "";
    int at = 0;
    while (*cursor) {
        uint32_t codePoint = UTF8_NextChar(&cursor);
        if (codePoint > 0xFFFF) {
            // U+1F600 less 0x10000 is 0xF600, whose upper bits give 0xD83D; its low ten bits,
            // 0x200, give 0xDE00. The low half needs no subtraction because 0x10000 has none of
            // those ten bits set.
            units[at++] = (uint16_t)(0xD800 + ((codePoint - 0x10000) >> 10));
            units[at++] = (uint16_t)(0xDC00 + (codePoint & 0x3FF));
        } else {
            units[at++] = (uint16_t)codePoint;
        }
    }
}

C_UTF16String::~C_UTF16String() { MemoryManager_Free(units); }

// Walks the text from its start on each call, with at holding the unit position of the code point
// just read. For "a", U+1F600, "b" the pair fills positions 1 and 2, so index 3 yields "b".
uint16_t JS_StringCodeUnitAt(const char* text, int64_t index)
{
    if (text == nullptr || index < 0) return 0;
    int64_t at = 0;
    while (*text) {
        uint32_t codePoint = UTF8_NextChar(&text);
        if (codePoint > 0xFFFF) {
            if (at == index) return (uint16_t)(0xD800 + ((codePoint - 0x10000) >> 10));
            if (at + 1 == index) return (uint16_t)(0xDC00 + (codePoint & 0x3FF));
            at += 2;
        } else {
            if (at == index) return (uint16_t)codePoint;
            at += 1;
        }
    }
    return 0;
}

// The code unit a number stands for: 0 for zero, NaN and infinities, else
// the number truncated toward zero, modulo 65536.
static uint32_t UnitOf(RValue* value)
{
    RValue number;
    number.v64 = 0;
    number.flags = 0;
    number.kind = KIND_UNDEFINED;
    JS_ToNumber(&number, value);
    double x = RValue_Kind(&number) == KIND_REAL ? number.val : 0.0;
    RValue_Release(&number);
    if (!std::isfinite(x) || x == 0) return 0;
    x = std::trunc(x);
    // Beyond 2^63 the truncated value saturates, as a conversion to a 64-bit
    // integer does on this target.
    int64_t whole = x >= 9223372036854775807.0 ? INT64_MAX : x <= -9223372036854775808.0 ? INT64_MIN : (int64_t)x;
    // The mask on the unsigned form gives the modulo for negative numbers too: -1 becomes 65535,
    // and 65537 becomes 1.
    return (uint32_t)((uint64_t)whole & 0xFFFF);
}

void JS_StringFromCharCodes(RValue* out, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int count = argc > 0 ? argc : 0;
    char* buffer = (char*)MEMORY_ALLOC((size_t)count * 6 + 1);
    // The zero fill also ends the text, since nothing after the loop in this routine writes a
    // terminator.
    memset(buffer, 0, (size_t)count * 6 + 1);
    char* cursor = buffer;
    for (int i = 0; i < count; i++) {
        uint32_t codePoint = UnitOf(&args[i]);
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < count) {
            uint32_t low = UnitOf(&args[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins two surrogate halves into one code point: 0xD83D and 0xDE00 give 0x10000 +
                // 0xF400 + 0x200, which is U+1F600.
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            } else {
                codePoint = low;
            }
            i++;
        }
        if (codePoint == 0) break;
        UTF8_EncodeChar(&cursor, codePoint);
    }
    RValue_Release(out);
    RValue_InitString(out, buffer);
    MEMORY_FREE(buffer);
}

void JS_StringCharAt(RValue* out, TNObjectBase* stringObject, const RValue* index)
{
    RValue objectValue = JS_ObjectValue(stringObject);
    RValue text;
    JS_SetUnset(&text);
    if (JS_ToString(&text, &objectValue) != 0) {
        RValue_Release(&text);
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue number;
    JS_SetUnset(&number);
    JS_ToNumber(&number, index);
    double n = RValue_Kind(&number) == KIND_REAL && !std::isnan(number.val) ? std::trunc(number.val) : 0.0;
    // Clamped before the cast, because converting a double outside the int64 range is undefined in
    // C++. Either clamp lies outside the text, so the unit is 0 and the result is the empty
    // string.
    int64_t position = n >= 9.2e18 ? INT64_MAX : n <= -9.2e18 ? INT64_MIN : (int64_t)n;
    const char* chars = RValue_Kind(&text) == KIND_STRING && text.pRefString ? text.pRefString->text : nullptr;
    RValue unit = JS_RealValue(JS_StringCodeUnitAt(chars, position));
    JS_StringFromCharCodes(out, nullptr, nullptr, 1, &unit);
    RValue_Release(&text);
    RValue_Release(&number);
}

static C_UTF16String* UnitsOf(TNObjectBase* object)
{
    RValue* held = TNObjectBase_FindOwnValue(object, "[[PrimitiveValue_UTF16]]");
    return held && RValue_Kind(held) == KIND_PTR ? static_cast<C_UTF16String*>(held->ptr) : nullptr;
}

void JS_StringGetOwnProperty(TNObjectBase* object, RValue* out, const char* name)
{
    JS_SetUnset(out);
    RValue* own = TNObjectBase_FindOwnValue(object, name);
    if (own) {
        *out = RValue_TakeReference(own);
        // An undefined own value does not end the search: the index entries made by
        // JS_NewStringObject are undefined placeholders, and their characters are computed further
        // down.
        if (RValue_Kind(out) != KIND_UNDEFINED) return;
    }
    RValue* held = TNObjectBase_FindHeldValue(object, name);
    if (held) {
        RValue_Copy(out, held);
        if (!JS_IsAbsent(out)) return;
    }
    RValue_Release(out);
    JS_SetUnset(out);

    RValue nameValue;
    JS_SetUnset(&nameValue);
    RValue_InitString(&nameValue, name);
    RValue number;
    JS_SetUnset(&number);
    JS_ToNumber(&number, &nameValue);
    RValue_Release(&nameValue);
    // A name is an index when it survives the trip to a number and back. "1" returns as "1" and
    // passes, while "01" returns as "1" and "-1" loses its sign to fabs, so both fail the
    // comparison.
    double n = RValue_Kind(&number) == KIND_REAL && !std::isnan(number.val) ? std::trunc(number.val) : 0.0;
    double k = std::fabs(n);
    RValue_Release(&number);

    RValue indexValue = JS_RealValue(k);
    RValue indexText;
    JS_SetUnset(&indexText);
    JS_ToString(&indexText, &indexValue);
    bool isIndex = indexText.pRefString && indexText.pRefString->text && strcmp(indexText.pRefString->text, name) == 0;
    RValue_Release(&indexText);
    if (!isIndex) return;

    C_UTF16String* units = UnitsOf(object);
    if (units && k < (double)units->count) {
        JS_StringCharAt(out, object, &indexValue);
        out->flags = PROP_ENUMERABLE;
    } else {
        // An index past the last unit reads as undefined, whereas a name that is no index has
        // already left out unset.
        out->kind = KIND_UNDEFINED;
    }
}

int JS_NewStringObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue text;
    JS_SetUnset(&text);
    if (argc > 0) {
        int status = JS_ToString(&text, &args[0]);
        if (status == 2) return 2;
        if (status == 1) {
            RValue_Release(&text);
            JS_ThrowTypeError("Could not convert argument to a string in new String");
            return 1;
        }
    } else {
        RValue_InitString(&text, "");
    }
    TNObjectBase* object = JS_NewPlainObject(result);
    TNObjectBase_AddString(object, "[[Class]]", "String", 0);
    TNObjectBase_AddObject(object, "[[Prototype]]", StringPrototype, 0);
    TNObjectBase_AddReal(object, "[[Extensible]]", 1.0, 0);
    TNObjectBase_AddPointer(object, "[[GetOwnProperty]]", (void*)&JS_StringGetOwnProperty, 0);
    TNObjectBase_AddValue(object, "[[PrimitiveValue]]", &text, 0);

    const char* chars = text.pRefString && text.pRefString->text ? text.pRefString->text : "";
    auto* units = new C_UTF16String(argc > 0 ? chars : "");
    // From here on the pointer value owns the units, so this routine must not delete them.
    TNObjectBase_AddPointer(object, "[[PrimitiveValue_UTF16]]", units, RVALUE_FLAG_OWNED);
    RValue undefined;
    undefined.v64 = 0;
    undefined.flags = 0;
    undefined.kind = KIND_UNDEFINED;
    for (int32_t i = 0; i < units->count; i++) {
        char indexName[16];
        snprintf(indexName, sizeof indexName, "%d", (int)i);
        TNObjectBase_AddValue(object, indexName, &undefined, PROP_ENUMERABLE | PROP_CONFIGURABLE | PROP_WRITABLE);
    }
    // Counted in units, not characters: a text holding just U+1F600 has length 2.
    TNObjectBase_AddReal(object, "length", (double)units->count, 0);
    RValue_Release(&text);
    return 0;
}
