// Value conversions of the older built-in families, the containers and the
// consoles: undefined reads as 0, an array reads through its element [0][0]
// (which the element-reference path may create or duplicate), strings parse
// with the standard library's parsers, and wrong kinds report through VM_Error
// with short messages. Also the bucket hash and the text form of a value.
// Game thread only.
#pragma once

#include <cstdint>

#include "core/RValue.h"

double RValue_ToReal(RValue* value);
int64_t RValue_ToInt64(RValue* value);
int64_t RValue_ToPtr(RValue* value);
int32_t RValue_ToInt32(RValue* value);
uint32_t RValue_Hash(const RValue* value);

// Appends the text form of value to a growing text block. cursor points at the
// terminating NUL of the text so far, buffer at the block, capacity is its size
// in bytes; all three are updated when the block grows (memory manager).
void RValue_AppendText(char** cursor, char** buffer, int* capacity, const RValue* value);
// The same text form alone, in a new block that the caller frees.
char* RValue_NewAppendedText(const RValue* value);

// Visit counting of the text form: a container is expanded only when its mark
// is below base, so each is printed once per outermost conversion.
struct TextVisitCounterRecord {
    uint32_t calls;
    uint32_t depth;
    uint32_t base;
};
extern TextVisitCounterRecord TextVisitCounter;

// The script object model's part of the text form, given a non-null object and
// this call's counter value as its mark: on the object's first visit it appends
// the result of the object's callable toString (with RValue_AppendText). Until
// the object model installs one, objects append nothing.
typedef void (*ObjectTextProc)(char** cursor, char** buffer, int* capacity, TNObjectBase* object, uint32_t mark);
ObjectTextProc RValue_SetObjectTextProc(ObjectTextProc proc);
