// Runtime conversions. Text is decoded with the runner's UTF-8 helpers and the
// white-space test asks utf8proc for the general category. Temporaries are
// released on every path.
#include "vm/JS_Conversion.h"

#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <utf8proc.h>

#include "core/Error.h"
#include "core/RValue.h"
#include "core/RValue_Convert.h"
#include "core/UTF8.h"
#include "vm/CVariableList.h"
#include "vm/JS_Exception.h"
#include "vm/JS_Function.h"
#include "vm/JS_Property.h"
#include "vm/JS_StandardObjects.h"
#include "vm/JS_String.h"
#include "vm/NumberToText.h"
#include "vm/TNObjectBase.h"

// Converts script values to numbers, text, booleans, objects and primitives in the ECMAScript
// manner, and builds the comparison operators on top. An object first goes through
// F_JS_ToPrimitive and JS_Object_DefaultValue, which call its "valueOf" and "toString", and the
// primitive then re-enters the conversion that asked. Most routines return a status: 0 for
// success, 1 for a failed conversion, which the comparisons turn into a TypeError, and 2 for a
// call that ended abnormally, which is handed up without a new throw. Temporaries start as Empty()
// and are released by the function that made them, unless their content moves into a result.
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
    // Up to U+00A0 the list above is final, so control characters such as U+0085 are rejected
    // although their category, Cc, is accepted below.
    if (cp <= 0xA0) return false;
    // Higher code points are judged by general category. The byte order mark U+FEFF counts as
    // white space this way, because it is a format character (Cf).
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
        // The decoder advances next, and cursor follows only when the character was white space.
        // The result therefore points at the first byte of the character that stopped the scan, or
        // at the terminator.
        if (!IsWhiteSpace(UTF8_NextChar(&next))) break;
        cursor = next;
    }
    return (const unsigned char*)cursor;
}

// Returns -1 for anything that is no hexadecimal digit, the terminating zero included, which is
// what ends the digit loop in StringToNumber.
static int HexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static locale_t CLocale()
{
    // Created on the first call and kept for the life of the process. With it strtod_l reads "."
    // as the decimal point whatever locale the process has set.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return locale;
}

// The whole text must be one number, with white space allowed on both sides: " 12 " gives 12 and
// "12px" gives NaN. Null and blank text give 0.
static double StringToNumber(const char* text)
{
    if (text == nullptr) return 0.0;
    const unsigned char* p = SkipWhiteSpace((const unsigned char*)text);
    if (*p == 0) return 0.0;

    double result;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        // At least one digit must follow the prefix, so "0x" alone is NaN and not 0.
        if (HexDigit(*p) < 0) return NaNValue();
        uint32_t accumulated = 0;  // more than eight digits wrap, as a 32-bit integer does
        for (int digit; (digit = HexDigit(*p)) >= 0; p++) accumulated = accumulated * 16 + (uint32_t)digit;
        // The 32 bits are read as signed, so "0x7FFFFFFF" gives 2147483647 and "0x80000000" gives
        // -2147483648.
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
        // If strtod_l reads nothing, as for a lone "+", end equals the start, and the check for
        // leftover text below turns the result into NaN.
        p = (const unsigned char*)end;
    } else {
        return NaNValue();
    }
    p = SkipWhiteSpace(p);
    return *p ? NaNValue() : result;
}


// JS_Object_DefaultValue uses this to decide whether a method's result is acceptable. KIND_UNSET
// and KIND_OBJECT are not primitive, so such results are not taken as they are.
bool JS_IsPrimitiveKind(uint32_t kind)
{
    switch (kind) {
    case KIND_REAL:
    case KIND_STRING:
    case KIND_UNDEFINED:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_NULL:
    case KIND_BOOL: return true;
    default: return false;
    }
}

// Scripts see one number type, while the runtime stores it in three kinds. Booleans are excluded,
// and JS_Equals converts them in a step of their own.
static bool IsNumberKind(uint32_t kind) { return kind == KIND_REAL || kind == KIND_INT32 || kind == KIND_INT64; }

static double NumberOf(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case KIND_INT32: return (double)value->v32;
    // A double holds integers exactly only up to 2^53, so 9007199254740993 becomes
    // 9007199254740992.
    case KIND_INT64: return (double)value->v64;
    default: return value->val;
    }
}

// The starting state of temporaries. KIND_UNSET also works as a signal: a result still unset after
// a call shows that the method produced nothing.
static RValue Empty()
{
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = KIND_UNSET;
    return value;
}

// Treats a missing record and a missing text pointer alike, so callers can pass the result
// straight to strlen or strcmp. The value must already be known to be a string, since pRefString
// is read without looking at the kind.
static const char* TextOf(const RValue* value)
{
    const RefCountedString* record = value->pRefString;
    return record && record->text ? record->text : "";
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
    case KIND_OBJECT: {
        RValue primitive = Empty();
        // Asks for a primitive with the number hint, so "valueOf" is tried before "toString". The
        // recursive call then sees a primitive and goes no deeper. On a non-zero status out is
        // left untouched.
        int status = F_JS_ToPrimitive(&primitive, value, JS_HINT_NUMBER);
        if (status == 0) status = JS_ToNumber(out, &primitive);
        RValue_Release(&primitive);
        return status;
    }
    // Reports success without writing out. ToNumberValue depends on this: its temporary is then
    // still unset, and it answers NaN.
    default: return 0;
    }
    RValue_SetReal(out, number);
    return 0;
}

// Primitives are copied unchanged and the hint only matters for objects. Kinds that are neither
// raise an error and report status 1.
int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint)
{
    uint32_t kind = RValue_Kind(value);
    if (JS_IsPrimitiveKind(kind)) {
        RValue_Copy(out, value);
        return 0;
    }
    if (kind == KIND_OBJECT) return JS_Object_DefaultValue(value->pObj, out, hint);
    VM_Error("unhandled type for F_JS_ToPrimitive");
    return 1;
}

// What a method that holds no routine answers (the built-in methods run
// nothing): a wrapper's primitive value; for "toString" of any other object
// "[object " and its class; otherwise nothing, so the next method is tried.
static void RoutineLessResult(TNObjectBase* object, const char* method, RValue* result)
{
    // Looked up on the object itself, before the method name matters, so a Number wrapper holding
    // 5 answers "toString" with the number 5 and not with text. JS_ToString converts that
    // primitive afterwards.
    RValue* primitive = TNObjectBase_FindOwnValue(object, "[[PrimitiveValue]]");
    if (primitive && JS_IsPrimitiveKind(RValue_Kind(primitive))) {
        RValue_Copy(result, primitive);
        return;
    }
    if (strcmp(method, "toString") != 0) return;
    RValue* objectClass = TNObjectBase_FindOwnValue(object, "[[Class]]");
    const char* name = objectClass && RValue_Kind(objectClass) == KIND_STRING ? TextOf(objectClass) : "Object";
    // "[object ", "]" and the terminator take 10 of the 128 bytes, which leaves room for a class
    // of 118 characters; snprintf cuts off anything longer.
    char text[128];
    snprintf(text, sizeof text, "[object %s]", name);
    RValue_SetString(result, text);
}

int JS_Object_DefaultValue(TNObjectBase* object, RValue* out, int hint)
{
    // Any other hint means no preference: a Date then prefers text and everything else prefers a
    // number. The two integer kinds pass through as hints and lead to the "valueOf" first order.
    if (hint != JS_HINT_NUMBER && hint != JS_HINT_STRING && hint != (int)KIND_INT32 && hint != (int)KIND_INT64)
        hint = object && JS_HasClass(object, "Date") ? JS_HINT_STRING : JS_HINT_NUMBER;
    const char* order[2] = {"valueOf", "toString"};
    if (hint == JS_HINT_STRING) {
        order[0] = "toString";
        order[1] = "valueOf";
    }
    if (object == nullptr) return 1;
    for (const char* name : order) {
        RValue method = Empty();
        JS_Get(object, &method, name);
        uint32_t kind = RValue_Kind(&method);
        bool callable = kind == KIND_OBJECT && JS_IsCallableObject(method.pObj);
        if (!callable && kind != KIND_UNSET && kind > KIND_BOOL) VM_Error("unhandled type for JS_IsCallable");
        if (callable) {
            RValue result = Empty();
            int status = JS_CallFunction(object, &result, method.pObj, 0, nullptr);
            // Status 2 ends the conversion at once. The second method is not tried, and out keeps
            // its old content.
            if (status == 2) {
                RValue_Release(&result);
                RValue_Release(&method);
                return 2;
            }
            if (JS_IsUnset(&result)) RoutineLessResult(object, name, &result);
            if (JS_IsPrimitiveKind(RValue_Kind(&result))) {
                // The old content of out is released, and result then moves into it by plain
                // assignment. Releasing result as well would drop a reference that out now owns.
                RValue_Release(out);
                *out = result;
                RValue_Release(&method);
                return 0;
            }
            // A method that returned an object does not count, so its result is dropped and the
            // loop goes on with the other name.
            RValue_Release(&result);
        }
        RValue_Release(&method);
    }
    // Neither method gave a primitive. Callers such as ComparisonPrimitive turn this status into a
    // TypeError.
    return 1;
}

bool JS_ToBoolean(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case KIND_REAL:
    case KIND_INT32:
    case KIND_INT64: {
        double number = NumberOf(value);
        // Zero of either sign and NaN are false, and every other number is true.
        return number != 0 && !std::isnan(number);
    }
    // Only the presence of a first character counts, so the texts "0" and "false" are both true.
    case KIND_STRING: return value->pRefString && value->pRefString->text && value->pRefString->text[0] != 0;
    case KIND_UNDEFINED:
    case KIND_NULL: return false;
    // True without looking inside, so even a Boolean wrapper around false is true.
    case KIND_OBJECT: return true;
    case KIND_BOOL: return value->val != 0.0;
    default:
        VM_Error("unhandled type (%d) for JS_ToBoolean", (int)RValue_Kind(value));
        return false;
    }
}

int F_JS_ToObject(RValue* out, const RValue* value)
{
    // The constructors take a non-const argument array, so they get a struct copy of the value.
    // The copy takes no reference of its own and is therefore not released.
    RValue argument = *value;
    switch (RValue_Kind(value)) {
    case KIND_REAL:
    case KIND_INT32:
    case KIND_INT64: return JS_NewNumberObject(out, nullptr, nullptr, 1, &argument);
    case KIND_STRING: return JS_NewStringObject(out, nullptr, nullptr, 1, &argument);
    case KIND_BOOL: return JS_NewBooleanObject(out, nullptr, nullptr, 1, &argument);
    case KIND_OBJECT: RValue_Copy(out, value); return 0;
    case KIND_UNDEFINED:
    // Undefined and null have no object form. Status 1 leaves it to the caller to throw.
    case KIND_NULL: return 1;
    default:
        VM_Error("unhandled type (%d) for F_JS_ToObject", (int)RValue_Kind(value));
        return 1;
    }
}

// Tests for an exponent of all ones, which NaN and both infinities share. The sign bit is not part
// of the mask.
bool JS_IsNaNOrInfinite(const double* value)
{
    uint64_t bits;
    memcpy(&bits, value, sizeof bits);
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

// The number of a conversion's result, or a status when it failed.
static int ToNumberValue(const RValue* value, double* number)
{
    RValue converted = Empty();
    // number is written even when the conversion fails, as NaN, so a caller that ignores the
    // status still reads a defined value.
    int status = JS_ToNumber(&converted, value);
    *number = RValue_Kind(&converted) == KIND_REAL ? converted.val : NaNValue();
    RValue_Release(&converted);
    return status;
}

int JS_ToInt32(RValue* out, const RValue* value)
{
    double x;
    int status = ToNumberValue(value, &x);
    if (status != 0) return status;
    double result = 0.0;
    // NaN, the infinities and both zeros skip the arithmetic and give 0.
    if (!JS_IsNaNOrInfinite(&x) && x != 0) {
        // Reduces the value modulo 2^32 and then maps the upper half to negative numbers.
        // 3000000000 is at least 2^31 and becomes -1294967296, while -1 first becomes 4294967295
        // and then -1 again.
        double wrapped = std::fmod(std::trunc(x), 4294967296.0);
        if (wrapped < 0) wrapped += 4294967296.0;
        result = wrapped >= 2147483648.0 ? wrapped - 4294967296.0 : wrapped;
    }
    RValue_SetReal(out, result);
    return 0;
}

int JS_ToUint32(RValue* out, const RValue* value)
{
    double x;
    int status = ToNumberValue(value, &x);
    if (status != 0) return status;
    double result = 0.0;
    if (!JS_IsNaNOrInfinite(&x) && x != 0) {
        double whole = std::trunc(x);
        // Casting a double outside the int64_t range is undefined in C++, so the ends are handled
        // before the cast. The literal 9223372036854775807.0 rounds to 2^63, and ">=" therefore
        // keeps 2^63 itself out of the cast.
        int64_t integer = whole >= 9223372036854775807.0    ? INT64_MAX
                          : whole <= -9223372036854775808.0 ? INT64_MIN
                                                            : (int64_t)whole;
        // Keeps the low 32 bits of the two's complement form, so -1 gives 4294967295.
        result = (double)(uint32_t)(uint64_t)integer;
    }
    RValue_SetReal(out, result);
    return 0;
}

// Returns either a literal or buffer itself, so the text lives no longer than the caller's buffer,
// which must hold NUMBER_TEXT_BUFFER characters.
static const char* KindText(const RValue* value, char* buffer)
{
    switch (RValue_Kind(value)) {
    case KIND_REAL:
    case KIND_INT32:
    case KIND_INT64: {
        double x = NumberOf(value);
        if (std::isnan(x)) return "NaN";
        if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
        // Also catches negative zero, which therefore prints without a sign.
        if (x == 0) return "0";
        return NumberToText(buffer, x, NUMBER_TEXT_BUFFER) ? buffer : "NaN";
    }
    case KIND_UNDEFINED: return "undefined";
    case KIND_NULL: return "null";
    case KIND_BOOL: return value->val == 0.0 ? "false" : "true";
    default: return "[[unknown]]";
    }
}

// Overwrites out without releasing it, so the caller must pass a value that owns nothing. A string
// is shared by reference, other primitives get new text from KindText, and objects are reduced to
// a primitive first.
int JS_ToString(RValue* out, const RValue* value)
{
    *out = Empty();
    uint32_t kind = RValue_Kind(value);
    if (kind == KIND_STRING) {
        *out = RValue_TakeReference(value);
        return 0;
    }
    if (kind == KIND_OBJECT) {
        RValue primitive = Empty();
        int status = F_JS_ToPrimitive(&primitive, value, JS_HINT_STRING);
        if (status == 2) {
            RValue_Release(&primitive);
            *out = Empty();
            return 2;
        }
        if (status == 1) {
            RValue_Release(&primitive);
            return 1;
        }
        // The primitive need not be text yet: a Number wrapper can yield the number 5, which this
        // second pass turns into "5".
        status = JS_ToString(out, &primitive);
        RValue_Release(&primitive);
        return status == 1 ? 1 : 0;
    }
    char buffer[NUMBER_TEXT_BUFFER];
    RValue_InitString(out, KindText(value, buffer));
    return 0;
}

// Converts one side of a comparison to a primitive, throwing the TypeError
// on failure. The converted value lands in out.
static int ComparisonPrimitive(RValue* out, const RValue* value)
{
    int status = F_JS_ToPrimitive(out, value, JS_HINT_NUMBER);
    if (status == 1) JS_ThrowTypeError("Comparison failed to convert left argument to primitive value.");
    return status;
}

static bool StringLess(const char* x, const char* y)
{
    size_t xLength = strlen(x);
    size_t yLength = strlen(y);
    // Here y is a prefix of x or equal to it, so x cannot be less. The next line covers the
    // opposite case: "app" is less than "apple". After both tests the two texts differ before
    // either one ends.
    if (yLength <= xLength && memcmp(x, y, yLength) == 0) return false;
    if (xLength <= yLength && memcmp(x, y, xLength) == 0) return true;
    while (*x && *y) {
        uint32_t a = UTF8_NextChar(&x);
        uint32_t b = UTF8_NextChar(&y);
        // The first differing code point decides, so the order is by Unicode value and not by
        // language.
        if (a != b) return a < b;
    }
    VM_Error("I don't think we should get here...");
    return true;
}

// Converting an object can run script code, so the order of the two conversions is observable.
// leftFirst lets a caller that swapped its operands, as for x > y computed as y < x, still convert
// the script's left operand first.
int JS_LessThan(RValue* out, const RValue* x, const RValue* y, bool leftFirst)
{
    RValue_SetReal(out, 0.0);
    RValue px = Empty();
    RValue py = Empty();
    int status = leftFirst ? ComparisonPrimitive(&px, x) : ComparisonPrimitive(&py, y);
    if (status == 0) status = leftFirst ? ComparisonPrimitive(&py, y) : ComparisonPrimitive(&px, x);
    if (status == 0) {
        if (RValue_Kind(&px) == KIND_STRING && RValue_Kind(&py) == KIND_STRING) {
            out->val = StringLess(TextOf(&px), TextOf(&py)) ? 1.0 : 0.0;
        } else {
            double a, b;
            ToNumberValue(&px, &a);
            ToNumberValue(&py, &b);
            if (std::isnan(a) || std::isnan(b)) {
                // A comparison with NaN answers undefined instead of 0. A caller that computes x
                // <= y by negating y < x needs the difference, since both must come out false for
                // NaN.
                out->kind = KIND_UNDEFINED;
                out->v64 = 0;
            } else {
                out->val = a < b ? 1.0 : 0.0;
            }
        }
    }
    RValue_Release(&px);
    RValue_Release(&py);
    return status;
}

bool JS_StrictEquals(const RValue* x, const RValue* y)
{
    uint32_t kx = RValue_Kind(x);
    // The number case comes before the kind comparison, so an int32 3 equals a real 3.0. NaN
    // equals nothing, itself included, and the two zeros are equal.
    uint32_t ky = RValue_Kind(y);
    // Integers are numbers to the scripts: they compare by value with reals.
    if (IsNumberKind(kx) && IsNumberKind(ky)) return NumberOf(x) == NumberOf(y);
    if (kx != ky || kx >= KIND_ITERATOR) return false;
    switch (kx) {
    case KIND_UNDEFINED:
    case KIND_NULL: return true;
    case KIND_STRING: return strcmp(TextOf(x), TextOf(y)) == 0;
    // Objects are compared by identity, so two wrappers around the same number are not equal.
    case KIND_OBJECT: return x->pObj == y->pObj;
    case KIND_BOOL: return x->val == y->val;
    default: return false;
    }
}

int JS_Equals(double* out, const RValue* x, const RValue* y)
{
    *out = 0.0;
    // The operands are held through references of their own, because the loop replaces them with
    // converted values. Both are released after the loop, whichever way it ends.
    RValue left = RValue_TakeReference(x);
    RValue right = RValue_TakeReference(y);
    int status = 0;
    // Each round converts one side and tests again until the kinds can be compared. For true ==
    // "1" the left side becomes 1, then the right side becomes 1, and the third round finds them
    // equal.
    for (;;) {
        uint32_t kx = RValue_Kind(&left);
        uint32_t ky = RValue_Kind(&right);
        bool nx = IsNumberKind(kx);
        bool ny = IsNumberKind(ky);
        if ((nx && ny) || kx == ky) {
            *out = JS_StrictEquals(&left, &right) ? 1.0 : 0.0;
            break;
        }
        bool xNullish = kx == KIND_UNDEFINED || kx == KIND_NULL;
        bool yNullish = ky == KIND_UNDEFINED || ky == KIND_NULL;
        if (xNullish && yNullish) {
            *out = 1.0;
            break;
        }
        RValue* side = nullptr;
        const char* message = nullptr;
        bool toPrimitive = false;
        if (nx && ky == KIND_STRING) {
            side = &right;
            message = "Failed to convert right-hand-side of == to a number.";
        } else if (kx == KIND_STRING && ny) {
            side = &left;
            message = "Failed to convert left-hand-side of == to a number.";
        } else if (kx == KIND_BOOL) {
            side = &left;
            message = "Failed to convert left-hand-side of == to a number.";
        } else if (ky == KIND_BOOL) {
            side = &right;
            message = "Failed to convert right-hand-side of == to a number.";
        } else if ((nx || kx == KIND_STRING) && ky == KIND_OBJECT) {
            side = &right;
            message = "Failed to convert right-hand-side of == to a primitive.";
            toPrimitive = true;
        } else if (kx == KIND_OBJECT && (ny || ky == KIND_STRING)) {
            side = &left;
            message = "Failed to convert left-hand-side of == to a primitive.";
            toPrimitive = true;
        } else {
            // No conversion rule applies, so the answer stays 0 with status 0. This is how null ==
            // 0 comes out unequal.
            break;
        }
        RValue converted = Empty();
        status = toPrimitive ? F_JS_ToPrimitive(&converted, side, JS_HINT_NUMBER) : JS_ToNumber(&converted, side);
        if (status != 0) {
            RValue_Release(&converted);
            if (status == 1) JS_ThrowTypeError(message);
            break;
        }
        // Drops the reference to the old operand before the converted value takes its place.
        // converted is not released afterwards, because side now owns its content.
        RValue_Release(side);
        *side = converted;
    }
    RValue_Release(&left);
    RValue_Release(&right);
    return status;
}

int JS_NewNumberObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue number = Empty();
    RValue_SetReal(&number, 0.0);
    // The conversion comes before the object is made, so a failing argument leaves result
    // untouched. Without an argument the wrapper holds 0.
    if (argc > 0) {
        int status = JS_ToNumber(&number, &args[0]);
        if (status != 0) {
            RValue_Release(&number);
            return status;
        }
    }
    TNObjectBase* object = JS_NewPlainObject(result);
    // This and the next lines write the Number class and prototype over what the plain-object
    // setup stored.
    TNObjectBase_AddString(object, "[[Class]]", "Number", 0);
    TNObjectBase_AddObject(object, "[[Prototype]]", NumberPrototype, 0);
    TNObjectBase_AddReal(object, "[[Extensible]]", 1.0, 0);
    TNObjectBase_AddValue(object, "[[PrimitiveValue]]", &number, 0);
    RValue_Release(&number);
    return 0;
}

int JS_NewBooleanObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // A call without arguments wraps false.
    bool truth = argc > 0 && JS_ToBoolean(&args[0]);
    TNObjectBase* object = JS_NewPlainObject(result);
    TNObjectBase_AddString(object, "[[Class]]", "Boolean", 0);
    TNObjectBase_AddObject(object, "[[Prototype]]", BooleanPrototype, 0);
    TNObjectBase_AddReal(object, "[[Extensible]]", 1.0, 0);
    TNObjectBase_AddReal(object, "[[PrimitiveValue]]", truth ? 1.0 : 0.0, 0);
    JS_SetPrototypeSlot(object, PROP_CONFIGURABLE | PROP_WRITABLE);
    return 0;
}

void JS_ObjectConstructor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // A missing argument is treated as undefined and ends in the last branch, which makes a new
    // plain object.
    uint32_t kind = argc > 0 ? RValue_Kind(&args[0]) : KIND_UNDEFINED;
    if (IsNumberKind(kind) || kind == KIND_STRING || kind == KIND_BOOL) {
        if (F_JS_ToObject(result, &args[0]) == 1) JS_ThrowTypeError("Could not convert argument to new Object");
    } else if (kind == KIND_OBJECT) {
        // An object argument is handed back as the same object, not as a clone.
        RValue_Copy(result, &args[0]);
    } else {
        JS_NewPlainObject(result);
    }
}

// The object part of the value text form: the result of the object's
// callable "toString", once per outermost conversion.
static void AppendObjectText(char** cursor, char** buffer, int* capacity, TNObjectBase* object, uint32_t mark)
{
    // A mark at or above base means the object was already reached in the current outermost
    // conversion, so nothing is appended. The mark is set before "toString" runs, which stops the
    // recursion when an object's text includes the object itself.
    if (object->textVisitMark >= TextVisitCounter.base) return;
    object->textVisitMark = mark;
    RValue method = Empty();
    JS_GetProperty(object, &method, "toString");
    if (JS_IsCallable(&method)) {
        RValue result = Empty();
        JS_CallValue(object, &result, &method, 0, nullptr);
        // Any other result, including the unset one of a method without a routine, adds nothing to
        // the buffer.
        if (RValue_Kind(&result) == KIND_STRING) RValue_AppendText(cursor, buffer, capacity, &result);
        RValue_Release(&result);
    }
    RValue_Release(&method);
}

// Installs the converter as a hook, so the core value code can turn objects into text without
// calling the script layer by name. The return value is whatever RValue_SetObjectTextProc gives
// back.
ObjectTextProc JS_InstallObjectText() { return RValue_SetObjectTextProc(AppendObjectText); }
