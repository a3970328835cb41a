// Script built-ins. script_execute copies its arguments into a local block of
// 16 values and passes at most 15 of them; Script_Perform releases the
// copies it was given.
#include "vm/Function_Script.h"

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "vm/JS_Function.h"
#include "vm/Script.h"
#include "vm/TNObjectBase.h"
#include "vm/VM_Exec.h"

// Implements the script built-ins and registers them by name. The three queries resolve a script
// index and return a name, a flag or the source text. F_ScriptExecute either calls a callable
// object directly or copies the arguments into local slots, runs the script through Script_Perform
// and hands its result back. Array ownership and VMArgCount are changed for the length of that
// call and put back afterwards.
const int SCRIPT_EXECUTE_SLOTS = 16;

void F_ScriptName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetString(result, Script_GetName(TNGetInt32(args, 0)));
}

void F_ScriptExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Script_Exists(TNGetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_ScriptGetText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CScript* script = Script_Get(TNGetInt32(args, 0));
    if (script == nullptr) {
        RValue_SetString(result, "");
        return;
    }
    char* text = script->GetText();
    RValue_SetString(result, text != nullptr ? text : "");
    // The text belongs to this function, so it is freed once the result has been set from it.
    MemoryManager_Free(text);
}

void F_ScriptExecute(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Without even the script index there is nothing to read.
    if (argc < 1) {
        Error_Report("Trying to execute non-existing script.", 0);
        return;
    }
    // Callable objects are accepted only in script-object mode; they receive the arguments after
    // the first, without the limit of 15. Everything else is taken as a script index.
    if (ScriptObjectModeFlag && RValue_Kind(&args[0]) == KIND_OBJECT && JS_IsCallableObject(args[0].pObj)) {
        JS_CallValue(reinterpret_cast<TNObjectBase*>(self), result, &args[0], argc - 1, args + 1);
        return;
    }
    int index = TNGetInt32(args, 0);
    if (!Script_Exists(index)) {
        Error_Report("Trying to execute non-existing script.", 0);
        return;
    }
    // Slot 0 of args is the script index, hence the minus one: 3 arguments pass 2, and 20 are cut
    // to 16 and pass 15.
    int passed = (argc > SCRIPT_EXECUTE_SLOTS ? SCRIPT_EXECUTE_SLOTS : argc) - 1;
    RValue locals[SCRIPT_EXECUTE_SLOTS] = {};
    RefCountedArray* adopted[SCRIPT_EXECUTE_SLOTS] = {};
    for (int i = 0; i < passed; i++) {
        RValue copy = RValue_TakeReference(&args[i + 1]);
        // Has to be read before RValue_Place, which can make the local slot the owner of an array
        // that had none.
        bool unowned = RValue_Kind(&copy) == KIND_ARRAY && copy.pRefArray != nullptr && copy.pRefArray->owner == nullptr;
        RValue_Place(&locals[i], copy);
        if (unowned) adopted[i] = copy.pRefArray;
    }
    ArrayRow arguments = {passed, locals, 0};
    RValue scriptResult = {};
    // A script that leaves this slot alone therefore yields undefined.
    scriptResult.kind = KIND_UNDEFINED;
    // Saved because the caller may itself be a running script that still needs its own argument
    // count after this call.
    int savedCount = VMArgCount;
    VMArgCount = passed;
    Script_Perform(index, self, other, passed, &scriptResult, &arguments);
    VMArgCount = savedCount;
    // The caller's values keep these arrays alive; the local slots that
    // owned them are gone.
    for (int i = 0; i < passed; i++) {
        // Without this the caller's array would keep pointing at a stack slot that vanishes on
        // return. Arrays that gained a different owner during the call are left as they are.
        if (adopted[i] != nullptr && adopted[i]->owner == &locals[i]) adopted[i]->owner = nullptr;
    }
    RValue_Copy(result, &scriptResult);
    RValue_Release(&scriptResult);
    for (int i = 0; i < passed; i++) RValue_Release(&locals[i]);
}

void InitScriptFunctions()
{
    Code_Function_Add("script_name", F_ScriptName, 1, 0);
    Code_Function_Add("script_exists", F_ScriptExists, 1, 0);
    Code_Function_Add("script_get_name", F_ScriptName, 1, 0);
    Code_Function_Add("script_get_text", F_ScriptGetText, 1, 0);
    // Registered with -1 because the number of arguments varies; F_ScriptExecute checks argc
    // itself.
    Code_Function_Add("script_execute", F_ScriptExecute, -1, 0);
}
