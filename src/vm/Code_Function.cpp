// Built-in function lookup: lookups are linear and the first registration of
// a name wins. The getters' conversion goes through one temporary value on
// the stack.
#include "vm/Code_Function.h"

#include <cstring>

#include "core/RValue.h"
#include "vm/JS_Conversion.h"
#include "vm/Script.h"
#include "world/Extension.h"

// Resolves a function name to a call id by asking the scripts, the extension functions, the name
// script_execute and the built-in table in turn, so an earlier source hides a later one. Script 7
// becomes 100007, while a built-in keeps its plain table index, which Code_Function_GetInfo takes
// to fetch the entry.
bool Code_Function_Find(const char* name, int* id)
{
    *id = -1;
    if (name == nullptr || name[0] == '\0') return false;
    int index = Script_Find(name);
    if (index >= 0) {
        *id = CODE_ID_SCRIPT_BASE + index;
        return true;
    }
    index = Extension_FindFunction(name);
    if (index >= 0) {
        *id = CODE_ID_EXTENSION_BASE + index;
        return true;
    }
    if (strcmp(name, "script_execute") == 0) {
        *id = CODE_ID_SCRIPT_EXECUTE;
        return true;
    }
    index = BuiltinTable_Find(name);
    *id = index;
    return index >= 0;
}

void Code_Function_GetInfo(int index, BuiltinFunctionEntry** entry, BuiltinFunctionProc* function, int* argumentCount,
                           int* flag)
{
    // A bad index leaves all four outputs untouched, so a caller that may pass one has to set them
    // beforehand.
    if (index < 0 || index >= g_BuiltinFunctionCount) return;
    BuiltinFunctionEntry* found = &g_BuiltinFunctions[index];
    *entry = found;
    *function = found->function;
    *argumentCount = found->argumentCount;
    *flag = found->flag;
}

double Code_Function_ToNumber(const RValue* arg)
{
    RValue number;
    number.kind = KIND_REAL;
    number.flags = 0;
    number.val = 0.0;
    JS_ToNumber(&number, arg);
    return number.val;
}
