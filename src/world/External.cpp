// External-call bridge: the table of defined functions, the marshalling of
// script values into reals and texts, and the call by signature class. Up to
// four arguments may mix reals and texts; five to sixteen are all real.
#include "world/External.h"

#include <cstdint>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"

// Keeps a growable table of external functions and turns script calls into native ones. The
// built-ins read their script arguments and end in External_Define or External_Call; the latter
// checks index, argument count and library, spreads the script values over one array of reals and
// one of texts, and picks CallMixed or CallReals by count. Records enter the table only through
// External_AddFunction, whose answer is the index a call must pass. The table and the suppression
// flag are unlocked shared state, and External_FreeAll invalidates every index handed out before.
bool External_CallsSuppressed;

// Holds pointers to separately allocated records, so growing the array never moves a record.
// Single records are never removed, so an index keeps its meaning until External_FreeAll.
static ExternalFunction** g_functions;
static int g_functionCount;

// Each further mixed position doubles the argument lists CallMixed instantiates: 1 + 2 + 4 + 8 +
// 16 = 31 for four. Raising this to 5 would add 32 more per result type.
const int MIXED_MAX_ARGUMENTS = 4;

int External_Define(const char* library, const char* name, int convention, int argumentCount,
                    const int* stringFlags, int resultFlag)
{
    // No library loader on this platform.
    return -1;
}

void External_Free(const char* library) {}

int External_AddFunction(const char* library, void* handle, const char* name, void* entry, int convention,
                         int argumentCount, const int32_t* argumentTypes, int resultType)
{
    // argumentTypes in the record has EXTERNAL_MAX_ARGUMENTS entries, so 16 passes and 17 is
    // refused before anything is allocated.
    if (argumentCount < 0 || argumentCount > EXTERNAL_MAX_ARGUMENTS) return -1;
    if (!MEMORY_GROW(g_functions, (size_t)g_functionCount + 1)) return -1;
    ExternalFunction* function = (ExternalFunction*)MEMORY_ALLOC(sizeof(ExternalFunction));
    function->libraryName = VM_StrDup(library);
    function->library = handle;
    function->functionName = VM_StrDup(name);
    function->entry = entry;
    function->convention = convention;
    function->argumentCount = argumentCount;
    // Entries past argumentCount are not written, so readers must test the count before the type,
    // as CallMixed does.
    for (int i = 0; i < argumentCount; i++) function->argumentTypes[i] = argumentTypes[i];
    function->resultType = resultType;
    g_functions[g_functionCount] = function;
    // Answers the slot just filled: with 3 records present the new one goes to slot 3, 3 is
    // returned and the count becomes 4.
    return g_functionCount++;
}

void External_FreeAll()
{
    // The names are the record's own copies and go before the record that points at them; the
    // library handle is not released here.
    for (int i = 0; i < g_functionCount; i++) {
        MEMORY_FREE(g_functions[i]->libraryName);
        MEMORY_FREE(g_functions[i]->functionName);
        MEMORY_FREE(g_functions[i]);
    }
    MEMORY_FREE(g_functions);
    g_functions = nullptr;
    g_functionCount = 0;
}

void External_Reset()
{
    External_FreeAll();
    External_CallsSuppressed = false;
}

// Calls the entry as a function of exactly the record's signature: the
// argument list grows by one real or text per step until it has the record's
// count, so each of the 31 argument lists (times two result types) is its own
// instantiation and the C calling convention places every argument.
template <typename Result, typename... Args>
static Result CallMixed(const ExternalFunction* function, const double* reals, const char* const* texts, Args... args)
{
    // i counts the arguments gathered so far and is also the index of the next. For a record of
    // types real, text: i = 0 appends reals[0], i = 1 appends texts[1], and at i = 2 the entry is
    // called as Result(double, const char*).
    constexpr int i = sizeof...(Args);
    if (i == function->argumentCount) return reinterpret_cast<Result (*)(Args...)>(function->entry)(args...);
    // This must be decided at compile time, as an ordinary if would instantiate ever longer lists
    // without end.
    if constexpr (i < MIXED_MAX_ARGUMENTS) {
        if (function->argumentTypes[i] == 0) return CallMixed<Result>(function, reals, texts, args..., reals[i]);
        return CallMixed<Result>(function, reals, texts, args..., texts[i]);
    } else {
        return Result();
    }
}

// The all-real counterpart needs only one instantiation per count, which keeps sixteen arguments
// affordable. It does not read argumentTypes.
template <typename Result, typename... Args>
static Result CallReals(const ExternalFunction* function, const double* reals, Args... args)
{
    constexpr int i = sizeof...(Args);
    if (i == function->argumentCount) return reinterpret_cast<Result (*)(Args...)>(function->entry)(args...);
    if constexpr (i < EXTERNAL_MAX_ARGUMENTS) {
        return CallReals<Result>(function, reals, args..., reals[i]);
    } else {
        return Result();
    }
}

void External_Call(int index, int argc, RValue* args, RValue* result)
{
    // Set before the checks, so each early return leaves real 0.
    RValue_SetReal(result, 0.0);
    if (index < 0 || index >= g_functionCount) return;
    const ExternalFunction* function = g_functions[index];
    // The entry is called with the record's signature, so the counts must agree exactly. As a
    // record never has more than 16 arguments, this test also bounds argc for the arrays below.
    if (function->argumentCount != argc || function->library == nullptr) return;

    double reals[EXTERNAL_MAX_ARGUMENTS + 1] = {};
    const char* texts[EXTERNAL_MAX_ARGUMENTS + 1] = {};
    for (int i = 0; i < argc; i++) {
        // Both arrays are filled by position and the record's types choose between them later. A
        // position declared text but given a real therefore passes a null pointer.
        reals[i] = args[i].val;
        if (args[i].kind == KIND_PTR) {
            texts[i] = (const char*)args[i].ptr;
        } else if (RValue_Kind(&args[i]) == KIND_STRING && args[i].pRefString != nullptr) {
            texts[i] = args[i].pRefString->text;
        }
    }
    if (External_CallsSuppressed) return;

    bool mixed = argc <= MIXED_MAX_ARGUMENTS;
    if (function->resultType == 0) {
        result->val = mixed ? CallMixed<double>(function, reals, texts) : CallReals<double>(function, reals);
        return;
    }
    // A string value without text until a text comes back.
    result->kind = KIND_STRING;
    // The result held a real until now, so there is no string reference to give up, and the
    // pointer must not keep leftover bits of that real.
    result->pRefString = nullptr;
    const char* text = mixed ? CallMixed<const char*>(function, reals, texts) : CallReals<const char*>(function, reals);
    if (text != nullptr) {
        RValue_SetString(result, text);
    } else if (!mixed && function->convention == 1) {
        RValue_SetString(result, "");
    }
}

// ---- Built-ins ----

static void DefineResult(RValue* result, int index)
{
    RValue_SetReal(result, (double)index);
    if (index == -1) Error_Report("Error defining an external function.", 0);
}

void F_ExternalDefine(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Preset so that each refusal below leaves -1 as the result.
    RValue_SetReal(result, -1.0);
    // The argc test must come first, as argument 4 is read right after it. The sum is made in 64
    // bits because a script may pass a count near the int limit; two function arguments need argc
    // 7.
    if (argc < 5 || (int64_t)argc != (int64_t)TNGetInt32(args, 4) + 5) {
        Error_Report("Wrong number of arguments to external_define()", 0);
        return;
    }
    int argumentCount = argc - 5;
    if (argumentCount > EXTERNAL_MAX_ARGUMENTS) {
        Error_Report("DLL functions can have at most 16 arguments", 0);
        return;
    }
    int stringFlags[EXTERNAL_MAX_ARGUMENTS + 1] = {};
    for (int i = 0; i < argumentCount; i++) {
        int type = TNGetInt32(args, 5 + i);
        // Above four arguments every type but 0 is refused; up to four, any type but 1 counts as
        // real.
        if (argumentCount > MIXED_MAX_ARGUMENTS && type != 0) {
            Error_Report("DLL functions with more than 4 arguments cannot have string arguments", 0);
            return;
        }
        stringFlags[i] = type == 1 ? 1 : 0;
    }
    const char* library = TNGetString(args, 0);
    const char* name = TNGetString(args, 1);
    int convention = TNGetInt32(args, 2);
    int resultFlag = TNGetInt32(args, 3) == 1 ? 1 : 0;
    DefineResult(result, External_Define(library, name, convention, argumentCount, stringFlags, resultFlag));
}

// The fixed-count forms: library, name, typeCount argument types (the rest
// real), then the result type; convention "dll_cdecl".
static void DefineFixed(RValue* result, RValue* args, int argumentCount, int typeCount)
{
    int stringFlags[EXTERNAL_MAX_ARGUMENTS + 1] = {};
    // With typeCount 2 the types are arguments 2 and 3 and the result type is argument 4; with
    // typeCount 0 the result type is argument 2.
    for (int i = 0; i < typeCount; i++) stringFlags[i] = TNGetInt32(args, 2 + i) == 1 ? 1 : 0;
    int resultFlag = TNGetInt32(args, 2 + typeCount) == 1 ? 1 : 0;
    const char* library = TNGetString(args, 0);
    const char* name = TNGetString(args, 1);
    DefineResult(result, External_Define(library, name, 0, argumentCount, stringFlags, resultFlag));
}

void F_ExternalDefine0(RValue* result, CInstance*, CInstance*, int, RValue* args) { DefineFixed(result, args, 0, 0); }
void F_ExternalDefine1(RValue* result, CInstance*, CInstance*, int, RValue* args) { DefineFixed(result, args, 1, 1); }
void F_ExternalDefine2(RValue* result, CInstance*, CInstance*, int, RValue* args) { DefineFixed(result, args, 2, 2); }
void F_ExternalDefine3(RValue* result, CInstance*, CInstance*, int, RValue* args) { DefineFixed(result, args, 3, 3); }
void F_ExternalDefine4(RValue* result, CInstance*, CInstance*, int, RValue* args) { DefineFixed(result, args, 4, 4); }
// From five arguments on typeCount is 0, since these are all real and the script passes no types
// for them.
void F_ExternalDefine5(RValue* result, CInstance*, CInstance*, int, RValue* args) { DefineFixed(result, args, 5, 0); }
void F_ExternalDefine6(RValue* result, CInstance*, CInstance*, int, RValue* args) { DefineFixed(result, args, 6, 0); }
void F_ExternalDefine7(RValue* result, CInstance*, CInstance*, int, RValue* args) { DefineFixed(result, args, 7, 0); }
void F_ExternalDefine8(RValue* result, CInstance*, CInstance*, int, RValue* args) { DefineFixed(result, args, 8, 0); }

void F_ExternalCall(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (argc < 1) return;
    int index = TNGetInt32(args, 0);
    // A negative index, such as a failed define gives, answers -1; one past the table's end goes
    // on to External_Call and answers 0.
    if (index < 0) {
        RValue_SetReal(result, -1.0);
        return;
    }
    if (argc - 1 > EXTERNAL_MAX_ARGUMENTS) return;
    External_Call(index, argc - 1, args + 1, result);
}

static void CallFixed(RValue* result, RValue* args, int argumentCount)
{
    // A negative index is not caught here, so it answers real 0 from External_Call, not the -1 of
    // F_ExternalCall.
    External_Call(TNGetInt32(args, 0), argumentCount, args + 1, result);
}

void F_ExternalCall0(RValue* result, CInstance*, CInstance*, int, RValue* args) { CallFixed(result, args, 0); }
void F_ExternalCall1(RValue* result, CInstance*, CInstance*, int, RValue* args) { CallFixed(result, args, 1); }
void F_ExternalCall2(RValue* result, CInstance*, CInstance*, int, RValue* args) { CallFixed(result, args, 2); }
void F_ExternalCall3(RValue* result, CInstance*, CInstance*, int, RValue* args) { CallFixed(result, args, 3); }
void F_ExternalCall4(RValue* result, CInstance*, CInstance*, int, RValue* args) { CallFixed(result, args, 4); }
void F_ExternalCall5(RValue* result, CInstance*, CInstance*, int, RValue* args) { CallFixed(result, args, 5); }
void F_ExternalCall6(RValue* result, CInstance*, CInstance*, int, RValue* args) { CallFixed(result, args, 6); }
void F_ExternalCall7(RValue* result, CInstance*, CInstance*, int, RValue* args) { CallFixed(result, args, 7); }
void F_ExternalCall8(RValue* result, CInstance*, CInstance*, int, RValue* args) { CallFixed(result, args, 8); }

void F_ExternalFree(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* library = TNGetString(args, 0);
    if (library != nullptr) External_Free(library);
}
