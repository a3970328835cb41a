// Type tests, conversions and array accessors of the math family. Type tests
// compare the whole kind word, so values carrying a container mark match none.
// Array accessors address elements with packed indices (row * 32000 + column).
#pragma once

struct RValue;
struct CInstance;

// The text form of a value (as the string built-in gives it) in a new
// memory-manager block that the caller frees.
char* RValue_ToNewText(RValue* value);

void F_IsBool(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsReal(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsArray(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsUndefined(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInt32(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInt64(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsPtr(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsVec3(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsVec4(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsMatrix(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayLength1D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayLength2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayHeight2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySetPre(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySetPost(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayGet2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet2DPre(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet2DPost(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Real(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_String(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Int64(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ptr(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
