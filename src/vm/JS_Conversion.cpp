// Runtime conversions. Text is decoded with the runner's UTF-8 helpers and the
// white-space test asks utf8proc for the general category.
#include "vm/JS_Conversion.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <utf8proc.h>

#include "core/RValue.h"
#include "core/UTF8.h"

static double NaNValue()
{
    double result;
    uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    memcpy(&result, &bits, sizeof result);
    return result;
}

static bool IsWhiteSpace(uint32_t cp)
{
    if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0xA0 || cp == 0x2028) return true;
    if (cp <= 0xA0) return false;
    switch (utf8proc_category((utf8proc_int32_t)cp)) {
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO: return true;
    default: return false;
    }
}

static const unsigned char* SkipWhiteSpace(const unsigned char* text)
{
    const char* cursor = (const char*)text;
    while (*cursor) {
        const char* next = cursor;
        if (!IsWhiteSpace(UTF8_NextChar(&next))) break;
        cursor = next;
    }
    return (const unsigned char*)cursor;
}

static int HexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static locale_t CLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return locale;
}

static double StringToNumber(const char* text)
{
    if (text == nullptr) return 0.0;
    const unsigned char* p = SkipWhiteSpace((const unsigned char*)text);
    if (*p == 0) return 0.0;

    double result;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        if (HexDigit(*p) < 0) return NaNValue();
        uint32_t accumulated = 0;  // more than eight digits wrap, as a 32-bit integer does
        for (int digit; (digit = HexDigit(*p)) >= 0; p++) accumulated = accumulated * 16 + (uint32_t)digit;
        result = (double)(int32_t)accumulated;
    } else if (strncmp((const char*)p, "+Infinity", 9) == 0) {
        result = __builtin_inf();
        p += 9;
    } else if (strncmp((const char*)p, "-Infinity", 9) == 0) {
        result = -__builtin_inf();
        p += 9;
    } else if (strncmp((const char*)p, "Infinity", 8) == 0) {
        result = __builtin_inf();
        p += 8;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        char* end;
        result = strtod_l((const char*)p, &end, CLocale());
        p = (const unsigned char*)end;
    } else {
        return NaNValue();
    }
    p = SkipWhiteSpace(p);
    return *p ? NaNValue() : result;
}

int JS_ToNumber(RValue* out, const RValue* value)
{
    double number;
    switch (RValue_Kind(value)) {
    case KIND_REAL:
    case KIND_BOOL: number = value->val; break;
    case KIND_INT32: number = (double)value->v32; break;
    case KIND_INT64: number = (double)value->v64; break;
    case KIND_NULL: number = 0.0; break;
    case KIND_UNDEFINED: number = NaNValue(); break;
    case KIND_STRING: number = StringToNumber(value->pRefString ? value->pRefString->text : nullptr); break;
    // Stand-in: objects convert through their primitive value once the object model lands.
    case KIND_OBJECT: return 1;
    default: return 0;
    }
    RValue_SetReal(out, number);
    return 0;
}
