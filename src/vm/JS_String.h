// String objects of the script-object model. Runner strings are UTF-8, while
// the object model indexes strings by UTF-16 code unit: a String object keeps
// its text as a string value and as a C_UTF16String owned by a pointer value,
// whose unit count is the object's "length". Game thread only.
#pragma once

#include <cstdint>

#include "core/RValue.h"

struct TNObjectBase;
struct CInstance;

class C_UTF16String : public COwnedObject {
public:
    uint16_t* units;  // memory manager, never null
    int32_t count;

    explicit C_UTF16String(const char* utf8);
    ~C_UTF16String() override;
};

// The String construction routine (with the built-in signature, self and
// other unused): result := a new String object of argument 0's text, or of
// the empty text. Status 0, 1 conversion failed (a TypeError is thrown), 2 an
// exception is unwinding.
int JS_NewStringObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_StringGetOwnProperty(TNObjectBase* object, RValue* out, const char* name);
// out := the one-unit string at the index value of the object's text.
void JS_StringCharAt(RValue* out, TNObjectBase* stringObject, const RValue* index);
// out := the UTF-8 text of the UTF-16 code units given as numbers.
void JS_StringFromCharCodes(RValue* out, CInstance* self, CInstance* other, int argc, RValue* args);
// The UTF-16 code unit at index of the UTF-8 text; 0 past the end.
uint16_t JS_StringCodeUnitAt(const char* text, int64_t index);
