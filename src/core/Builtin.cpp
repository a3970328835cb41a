// The built-in registry's table and the typed argument getters. The getters
// never allocate: a string or object argument converts through the
// interpreter's conversion, installed at start-up (BuiltinHooks).
#include "core/Builtin.h"

#include <cstring>

#include "core/BuiltinTable.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"

// Holds the table of built-ins and reads their arguments as C++ types. Registration appends
// entries, and lookup walks them from the front. Each getter takes its value through Argument_At,
// switches on the kind and either converts it or reports an error under the name in
// RunningBuiltin. The getters therefore depend on RunningBuiltin and g_BuiltinArguments describing
// the call in progress, and string or object conversion on the hook being installed.
BuiltinHookTable BuiltinHooks;

BuiltinFunctionEntry* g_BuiltinFunctions;
int g_BuiltinFunctionCount;
int g_BuiltinFunctionCapacity;
BuiltinFunctionEntry* RunningBuiltin;

static const int GROW_STEP = 500;

void Code_Function_Add(const char* name, BuiltinFunctionProc function, int argumentCount, int flag)
{
    // Growth may move the block, so a pointer to an entry must not be kept across a registration;
    // an index stays good.
    if (g_BuiltinFunctionCount >= g_BuiltinFunctionCapacity) {
        int capacity = g_BuiltinFunctionCapacity + GROW_STEP;
        MEMORY_GROW_OR_EXIT(g_BuiltinFunctions, (size_t)capacity);
        g_BuiltinFunctionCapacity = capacity;
    }
    BuiltinFunctionEntry* entry = &g_BuiltinFunctions[g_BuiltinFunctionCount++];
    memset(entry, 0, sizeof *entry);
    // At most 63 characters are copied, and the zeroed entry supplies the terminator.
    if (name) strncpy(entry->name, name, sizeof entry->name - 1);
    entry->function = function;
    entry->argumentCount = argumentCount;
    entry->flag = flag;
    entry->id = -1;
}

void Code_Function_AddTable(const BuiltinTableEntry* entries, int count, int flag)
{
    for (int i = 0; i < count; i++) Code_Function_Add(entries[i].name, entries[i].function, entries[i].argumentCount, flag);
}

int BuiltinTable_Find(const char* name)
{
    // Entries are not checked for duplicates when added, so the earliest of two equal names wins
    // here and in Code_Function_Replace.
    for (int i = 0; i < g_BuiltinFunctionCount; i++) {
        if (strcmp(g_BuiltinFunctions[i].name, name) == 0) return i;
    }
    return -1;
}

void Code_Function_Replace(const char* name, BuiltinFunctionProc function)
{
    if (name == nullptr) return;
    int index = BuiltinTable_Find(name);
    // Only the function changes; the argument count and flag stay as registered, and an unknown
    // name is ignored.
    if (index >= 0) g_BuiltinFunctions[index].function = function;
}

// ---- Typed argument getters ----

static const char* RunningName() { return RunningBuiltin ? RunningBuiltin->name : ""; }

// The index is counted from 0 in code but from 1 in the message.
static void KindError(const char* expecting, const RValue* arg, int index)
{
    VM_Error("%s argument %d incorrect type (%d) expecting a %s", RunningName(), index + 1, (int)RValue_Kind(arg),
             expecting);
}

// A string or object argument read as a real by the interpreter's
// conversion.
static double ConvertedReal(const RValue* arg) { return BuiltinHooks.toNumber ? BuiltinHooks.toNumber(arg) : 0.0; }

BuiltinArguments g_BuiltinArguments;

// The argument at index; at or past the count of the block being called, a
// fresh undefined value.
static RValue* Argument_At(RValue* args, int index)
{
    // One shared slot, reset on each use so that nothing written through an earlier pointer
    // remains. Two missing arguments yield the same address.
    static RValue missing;
    // The count applies only to the running call's own block; other arrays, such as a single grid
    // cell read at index 0, are not checked. The unsigned comparison also turns a negative index
    // into a huge one, which falls outside.
    bool outside = args == g_BuiltinArguments.values && (uint32_t)index >= (uint32_t)g_BuiltinArguments.count;
    if (args != nullptr && !outside) return &args[index];
    missing.v64 = 0;
    missing.flags = 0;
    missing.kind = KIND_UNDEFINED;
    return &missing;
}

double TNGetReal(RValue* args, int index)
{
    RValue* arg = Argument_At(args, index);
    switch (RValue_Kind(arg)) {
    case KIND_REAL:
    case KIND_BOOL: return arg->val;
    case KIND_INT32: return (double)arg->v32;
    case KIND_INT64: return (double)arg->v64;
    case KIND_STRING:
    case KIND_OBJECT: return ConvertedReal(arg);
    default: KindError("Number (TNGR)", arg, index); return 0.0;
    }
}

float TNGetFloat(RValue* args, int index)
{
    RValue* arg = Argument_At(args, index);
    switch (RValue_Kind(arg)) {
    case KIND_REAL:
    // Strings and objects are not converted here, unlike in TNGetReal: they end in the type error.
    case KIND_BOOL: return Builtin_NotFinite(arg->val) ? 0.0f : (float)arg->val;
    case KIND_INT32: return (float)arg->v32;
    case KIND_INT64: return (float)arg->v64;
    default: KindError("Number (TNGF)", arg, index); return 0.0f;
    }
}

int32_t TNGetInt32(RValue* args, int index)
{
    RValue* arg = Argument_At(args, index);
    switch (RValue_Kind(arg)) {
    case KIND_REAL:
    case KIND_BOOL: return Builtin_RealToInt32(arg->val);
    case KIND_INT32: return arg->v32;
    // An int64 keeps its low 32 bits while a real saturates: 4294967297 reads as 1 from an int64
    // but as 2147483647 from a real.
    case KIND_INT64: return (int32_t)(uint32_t)(uint64_t)arg->v64;
    case KIND_STRING:
    case KIND_OBJECT: return Builtin_RealToInt32(ConvertedReal(arg));
    default: KindError("Number (TNGI32)", arg, index); return 0;
    }
}

uint32_t TNGetUint32(RValue* args, int index)
{
    RValue* arg = Argument_At(args, index);
    switch (RValue_Kind(arg)) {
    case KIND_REAL:
    // The source kind decides how a negative reads: real -1 becomes 0, while int32 -1 wraps to
    // 4294967295.
    case KIND_BOOL: return Builtin_RealToUint32(arg->val);
    case KIND_INT32: return (uint32_t)arg->v32;
    case KIND_INT64: return (uint32_t)(uint64_t)arg->v64;
    case KIND_STRING:
    case KIND_OBJECT: return Builtin_RealToUint32(ConvertedReal(arg));
    default: KindError("Number (TNGU32)", arg, index); return 0;
    }
}

int64_t TNGetInt64(RValue* args, int index)
{
    RValue* arg = Argument_At(args, index);
    switch (RValue_Kind(arg)) {
    case KIND_REAL:
    case KIND_BOOL: return Builtin_RealToInt64(arg->val);
    case KIND_INT32: return (int64_t)arg->v32;
    case KIND_INT64: return arg->v64;
    case KIND_STRING:
    case KIND_OBJECT: return Builtin_RealToInt64(ConvertedReal(arg));
    default:
        VM_Error("%s argument %d incorrect type expecting a Number", RunningName(), index + 1);
        return 0;
    }
}

bool TNGetBool(RValue* args, int index)
{
    RValue* arg = Argument_At(args, index);
    switch (RValue_Kind(arg)) {
    // A real must exceed one half, so 0.5 is false and 0.6 true. Negative numbers are false too,
    // whereas a bool is true for anything but 0.
    case KIND_REAL: return arg->val > 0.5;
    case KIND_INT32: return arg->v32 > 0;
    case KIND_INT64: return arg->v64 > 0;
    case KIND_BOOL: return arg->val != 0.0;
    default: KindError("Number (TNGB)", arg, index); return false;
    }
}

const char* TNGetString(RValue* args, int index)
{
    RValue* arg = Argument_At(args, index);
    switch (RValue_Kind(arg)) {
    // The pointer leads into the argument's own string, not to a copy, so it must not outlive that
    // string.
    case KIND_STRING: return arg->pRefString ? arg->pRefString->text : nullptr;
    // An object gives null without an error, so callers must be ready for null.
    case KIND_OBJECT: return nullptr;
    default: KindError("String (TNGS)", arg, index); return nullptr;
    }
}

int64_t TNGetPtrOrInt(RValue* args, int index)
{
    RValue* arg = Argument_At(args, index);
    switch (RValue_Kind(arg)) {
    case KIND_REAL: return Builtin_RealToInt64(arg->val);
    case KIND_PTR:
    case KIND_INT64: return arg->v64;
    case KIND_INT32: return (int64_t)arg->v32;
    // The fallback is -1 here, not the 0 of the numeric getters.
    default: KindError("Number or Pointer", arg, index); return -1;
    }
}
