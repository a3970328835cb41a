// String built-ins. Every position is reached by stepping over code points
// from the start of the text by their lead bytes, never past the terminating
// zero, so an index beyond the end stops there. Results are assembled in a
// block that grows to what is written (never sized from a guess) and then
// copied into the result string. Case mapping uses utf8proc's tables and never
// touches the process locale, which other threads and number parsing share.
#include "core/Function_String.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <utf8proc.h>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/UTF8.h"

// Longest text a string value can hold: its length field is an int.
static const size_t MAX_TEXT_BYTES = 0x7FFFFFFE;

// A growing text block; always NUL-terminated once anything is reserved. A
// builder whose block could not grow is failed: it takes nothing more and
// finishes as the empty string.
struct TextBuilder {
    char* text;
    size_t length;
    size_t capacity;
    bool failed;
};

static bool Text_Reserve(TextBuilder* builder, size_t more)
{
    if (builder->failed) return false;
    size_t needed = builder->length + more + 1;
    if (needed <= builder->capacity) return true;
    size_t capacity = builder->capacity * 2 > needed ? builder->capacity * 2 : needed;
    if (capacity < 64) capacity = 64;
    if (!MEMORY_GROW(builder->text, capacity)) {
        builder->failed = true;
        return false;
    }
    builder->capacity = capacity;
    return true;
}

static void Text_Begin(TextBuilder* builder, size_t expected)
{
    builder->text = nullptr;
    builder->length = 0;
    builder->capacity = 0;
    builder->failed = false;
    if (Text_Reserve(builder, expected)) builder->text[0] = 0;
}

static void Text_Append(TextBuilder* builder, const char* bytes, size_t count)
{
    if (!Text_Reserve(builder, count)) return;
    memcpy(builder->text + builder->length, bytes, count);
    builder->length += count;
    builder->text[builder->length] = 0;
}

static void Text_AppendCodePoint(TextBuilder* builder, uint32_t codePoint)
{
    if (!Text_Reserve(builder, 4)) return;
    char* cursor = builder->text + builder->length;
    UTF8_EncodeChar(&cursor, codePoint);
    builder->length = cursor - builder->text;
    builder->text[builder->length] = 0;
}

// Appends up to count code points from *cursor, each decoded and encoded again,
// and advances the cursor past them.
static void Text_AppendRecoded(TextBuilder* builder, const char** cursor, int64_t count)
{
    for (; count > 0 && **cursor != 0; count--) Text_AppendCodePoint(builder, UTF8_NextChar(cursor));
}

static void Text_Finish(TextBuilder* builder, RValue* result)
{
    RValue_SetString(result, builder->failed ? "" : builder->text);
    MEMORY_FREE(builder->text);
    builder->text = nullptr;
}

// A string argument's text; a missing text reads as the empty string.
static const char* ArgText(RValue* args, int index)
{
    const char* text = TNGetString(args, index);
    return text ? text : "";
}

// Steps over up to count code points, stopping at the terminating zero.
static const char* SkipCodePoints(const char* text, int64_t count)
{
    for (; count > 0 && *text != 0; count--) UTF8_NextChar(&text);
    return text;
}

// The first occurrence of sub (subLength code points) in text, compared code
// point by code point; *position gets its 1-based code-point index. Null when
// there is none.
static const char* FindCodePoints(const char* text, const char* sub, int subLength, int* position)
{
    int k = 1;
    while (*text != 0) {
        if (UTF8_CompareN(text, sub, subLength) == 0) {
            *position = k;
            return text;
        }
        UTF8_NextChar(&text);
        k++;
    }
    *position = 0;
    return nullptr;
}

static void SetText(RValue* result, const char* text, size_t length)
{
    TextBuilder builder;
    Text_Begin(&builder, length);
    Text_Append(&builder, text, length);
    Text_Finish(&builder, result);
}

// ---- Codes and lengths ----

void F_Chr(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int32_t code = TNGetInt32(args, 0);
    TextBuilder builder;
    Text_Begin(&builder, 4);
    if (code <= 127) {
        char byte = (char)(code & 0x7F);
        if (byte != 0) Text_Append(&builder, &byte, 1);
    } else {
        Text_AppendCodePoint(&builder, (uint32_t)code);
    }
    Text_Finish(&builder, result);
}

void F_AnsiChar(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    char byte = (char)(TNGetInt32(args, 0) & 0xFF);
    SetText(result, &byte, byte != 0 ? 1 : 0);
}

void F_Ord(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* text = ArgText(args, 0);
    RValue_SetReal(result, *text != 0 ? (double)UTF8_DecodeChar(text) : 0.0);
}

void F_StringLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, UTF8_Length(ArgText(args, 0)));
}

void F_StringByteLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, (double)strlen(ArgText(args, 0)));
}

// The text at 1-based code-point position max(index, 1); empty past the end.
static const char* AtPosition(RValue* args)
{
    const char* text = ArgText(args, 0);
    int32_t index = TNGetInt32(args, 1);
    return SkipCodePoints(text, index > 1 ? (int64_t)index - 1 : 0);
}

void F_StringOrdAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* at = AtPosition(args);
    RValue_SetReal(result, *at != 0 ? (double)UTF8_DecodeChar(at) : -1.0);
}

void F_StringCharAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* at = AtPosition(args);
    TextBuilder builder;
    Text_Begin(&builder, 4);
    Text_AppendRecoded(&builder, &at, 1);
    Text_Finish(&builder, result);
}

void F_StringByteAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* text = ArgText(args, 0);
    int32_t index = TNGetInt32(args, 1);
    size_t length = strlen(text);
    if (length == 0) {
        RValue_SetReal(result, 0);
        return;
    }
    size_t position = index > 1 ? (size_t)index : 1;
    if (position > length) position = length;
    RValue_SetReal(result, (double)(int8_t)text[position - 1]);
}

// ---- Searching and counting ----

void F_StringPos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* sub = ArgText(args, 0);
    const char* text = ArgText(args, 1);
    int position = 0;
    if (*sub != 0 && *text != 0) FindCodePoints(text, sub, UTF8_Length(sub), &position);
    RValue_SetReal(result, position);
}

void F_StringCount(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* sub = ArgText(args, 0);
    const char* text = ArgText(args, 1);
    double count = 0;
    if (*text != 0 && *sub == 0) {
        count = (double)strlen(text);
    } else if (*text != 0) {
        int subLength = UTF8_Length(sub);
        int position;
        const char* from = text;
        // Resuming one byte after each match counts overlapping matches.
        while (*from != 0) {
            const char* match = FindCodePoints(from, sub, subLength, &position);
            if (match == nullptr) break;
            count++;
            from = match + 1;
        }
    }
    RValue_SetReal(result, count);
}

// ---- Building new strings ----

void F_StringCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* start = AtPosition(args);
    int32_t count = TNGetInt32(args, 2);
    const char* end = SkipCodePoints(start, count > 0 ? count : 0);
    SetText(result, start, end - start);
}

void F_StringDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* text = ArgText(args, 0);
    int32_t index = TNGetInt32(args, 1);
    int32_t count = TNGetInt32(args, 2);
    int32_t length = UTF8_Length(text);
    if (index < 1 || index > length || count <= 0) {
        SetText(result, text, strlen(text));
        return;
    }
    int64_t available = (int64_t)length - index + 1;
    int64_t removed = count < available ? count : available;
    const char* cut = SkipCodePoints(text, index - 1);
    const char* rest = SkipCodePoints(cut, removed);
    TextBuilder builder;
    Text_Begin(&builder, strlen(text));
    Text_Append(&builder, text, cut - text);
    Text_AppendRecoded(&builder, &rest, INT64_MAX);
    Text_Finish(&builder, result);
}

void F_StringInsert(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* sub = ArgText(args, 0);
    const char* text = ArgText(args, 1);
    int32_t index = TNGetInt32(args, 2);
    int64_t length = UTF8_Length(text);
    int64_t position = index > 1 ? index : 1;
    if (position > length + 1) position = length + 1;
    TextBuilder builder;
    Text_Begin(&builder, strlen(sub) + strlen(text));
    Text_AppendRecoded(&builder, &text, position - 1);
    Text_Append(&builder, sub, strlen(sub));
    Text_AppendRecoded(&builder, &text, INT64_MAX);
    Text_Finish(&builder, result);
}

void F_StringSetByteAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* text = ArgText(args, 0);
    int32_t index = TNGetInt32(args, 1);
    int32_t byte = TNGetInt32(args, 2);
    size_t length = strlen(text);
    TextBuilder builder;
    Text_Begin(&builder, length);
    Text_Append(&builder, text, length);
    if (index < 1 || (size_t)index > length)
        Error_Report("string_set_byte_at : index beyond end of string", 0);
    else if (!builder.failed)
        builder.text[index - 1] = (char)(byte & 0xFF);
    Text_Finish(&builder, result);
}

void F_StringRepeat(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* text = ArgText(args, 0);
    int32_t times = TNGetInt32(args, 1);
    size_t length = strlen(text);
    TextBuilder builder;
    Text_Begin(&builder, 0);
    // A result too long for a string value gives the empty string rather than
    // an overflowed size.
    if (times >= 1 && length != 0 && length <= MAX_TEXT_BYTES / (size_t)times) {
        Text_Reserve(&builder, length * times);
        for (int32_t i = 0; i < times && !builder.failed; i++) Text_Append(&builder, text, length);
    }
    Text_Finish(&builder, result);
}

static const utf8proc_int32_t SHARP_S = 0xDF;

static void MapCase(RValue* result, RValue* args, bool upper)
{
    const char* text = ArgText(args, 0);
    TextBuilder builder;
    Text_Begin(&builder, strlen(text));
    while (*text != 0) {
        utf8proc_int32_t c = (utf8proc_int32_t)UTF8_NextChar(&text);
        // utf8proc gives sharp s the capital U+1E9E; the simple Unicode
        // mapping (and the C library's) leaves it as it is.
        if (upper && utf8proc_islower(c) && c != SHARP_S)
            c = utf8proc_toupper(c);
        else if (!upper && utf8proc_isupper(c))
            c = utf8proc_tolower(c);
        Text_AppendCodePoint(&builder, (uint32_t)c);
    }
    Text_Finish(&builder, result);
}

void F_StringLower(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    MapCase(result, args, false);
}

void F_StringUpper(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    MapCase(result, args, true);
}

static const int KEEP_LETTERS = 1;
static const int KEEP_DIGITS = 2;

static void KeepCodePoints(RValue* result, RValue* args, int keep)
{
    const char* text = ArgText(args, 0);
    TextBuilder builder;
    Text_Begin(&builder, strlen(text));
    while (*text != 0) {
        uint32_t c = UTF8_NextChar(&text);
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        bool digit = c >= '0' && c <= '9';
        if (((keep & KEEP_LETTERS) && letter) || ((keep & KEEP_DIGITS) && digit)) Text_AppendCodePoint(&builder, c);
    }
    Text_Finish(&builder, result);
}

void F_StringLetters(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    KeepCodePoints(result, args, KEEP_LETTERS);
}

void F_StringDigits(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    KeepCodePoints(result, args, KEEP_DIGITS);
}

void F_StringLettersDigits(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    KeepCodePoints(result, args, KEEP_LETTERS | KEEP_DIGITS);
}

// Replaces the first (or, with all, every non-overlapping) occurrence of find,
// scanning left to right by code points.
static void String_Replace(RValue* result, const char* text, const char* find, const char* replacement, bool all)
{
    TextBuilder builder;
    Text_Begin(&builder, strlen(text));
    const char* rest = text;
    if (*find != 0) {
        int findLength = UTF8_Length(find);
        size_t replacementLength = strlen(replacement);
        int position;
        const char* match;
        while ((match = FindCodePoints(rest, find, findLength, &position)) != nullptr) {
            Text_Append(&builder, rest, match - rest);
            Text_Append(&builder, replacement, replacementLength);
            rest = SkipCodePoints(match, findLength);
            if (!all || *rest == 0) break;
        }
    }
    Text_Append(&builder, rest, strlen(rest));
    Text_Finish(&builder, result);
}

void F_StringReplace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    String_Replace(result, ArgText(args, 0), ArgText(args, 1), ArgText(args, 2), false);
}

void F_StringReplaceAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    String_Replace(result, ArgText(args, 0), ArgText(args, 1), ArgText(args, 2), true);
}

// Widest field and most decimals string_format prints.
static const int64_t MAX_FORMAT_FIELD = 65535;

void F_StringFormat(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (args[0].kind == KIND_STRING) {
        RValue_Copy(result, &args[0]);
        return;
    }
    double x = TNGetReal(args, 0);
    int32_t total = TNGetInt32(args, 1);
    int32_t decimals = TNGetInt32(args, 2);
    // Width and precision travel as arguments, never spliced into the format:
    // a negative width left-aligns and a negative precision means the default.
    // Both are bounded: the C library's own work buffers grow with them.
    int64_t wide = (int64_t)total + decimals;
    int width = (int)(wide > MAX_FORMAT_FIELD ? MAX_FORMAT_FIELD : (wide < -MAX_FORMAT_FIELD ? -MAX_FORMAT_FIELD : wide));
    if (decimals > MAX_FORMAT_FIELD) decimals = MAX_FORMAT_FIELD;
    int needed = snprintf(nullptr, 0, "%*.*f", width, decimals, x);
    TextBuilder builder;
    Text_Begin(&builder, needed > 0 ? (size_t)needed : 0);
    if (needed > 0 && !builder.failed) {
        snprintf(builder.text, (size_t)needed + 1, "%*.*f", width, decimals, x);
        builder.length = needed;
    }
    Text_Finish(&builder, result);
}
