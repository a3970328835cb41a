// The string built-ins of the math family. Text is UTF-8; positions are
// 1-based and count code points, except in the byte functions. A missing text
// (null record or text) reads as the empty string. Results are new strings
// built in one growing block and copied into the result value.
#pragma once

struct RValue;
struct CInstance;

void F_StringFormat(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Chr(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AnsiChar(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ord(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringPos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringCharAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringOrdAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringByteLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringByteAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringSetByteAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringInsert(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLower(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringUpper(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringRepeat(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLetters(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringDigits(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLettersDigits(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringReplace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringReplaceAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringCount(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
