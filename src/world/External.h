// External-call bridge: functions of native libraries defined by scripts
// (external_define and its fixed-count forms) and called with script values
// (external_call). This platform loads no native library, so External_Define
// always answers -1, the table stays empty and every call yields real 0; the
// table, the argument marshalling and the call by signature stand ready for a
// platform that has a loader. The Misc family registers the built-ins and the
// extension packages call their native-library functions through it. Game
// thread only.
#pragma once

#include <cstdint>

struct RValue;
struct CInstance;

const int EXTERNAL_MAX_ARGUMENTS = 16;

// One defined function. Argument and result types: 0 real, any other value text.
struct ExternalFunction {
    char* libraryName;  // owned
    void* library;      // the loaded library; a record without one is never called
    char* functionName; // owned
    void* entry;
    int32_t convention;  // 1 "dll_stdcall", any other value "dll_cdecl"
    int32_t argumentCount;
    int32_t argumentTypes[EXTERNAL_MAX_ARGUMENTS];
    int32_t resultType;
};

// Set by "-ext": while set no external function is entered.
extern bool External_CallsSuppressed;

// stringFlags holds 17 entries, 1 for a text argument; resultFlag 1 for a
// text result. Answers the new function's index; here always -1.
int External_Define(const char* library, const char* name, int convention, int argumentCount,
                    const int* stringFlags, int resultFlag);
// Calls defined function index; result is real 0 whenever nothing is called.
void External_Call(int index, int argc, RValue* args, RValue* result);
// Releases a library; nothing to release here.
void External_Free(const char* library);

// Appends a record (texts copied) and answers its index: the table's one
// insertion, for a platform loader behind External_Define and for tests.
int External_AddFunction(const char* library, void* handle, const char* name, void* entry, int convention,
                         int argumentCount, const int32_t* argumentTypes, int resultType);
// Frees every record (program exit, tests).
void External_FreeAll();
// Frees every record and lets calls through again.
void External_Reset();

void F_ExternalDefine(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalFree(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine0(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine1(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine2(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine3(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine4(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine5(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine6(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine7(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine8(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall0(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall1(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall2(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall3(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall4(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall5(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall6(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall7(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall8(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
