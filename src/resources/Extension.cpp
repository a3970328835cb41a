// Stand-in extension functions: the look-up over the stand-in resource names
// and calls through a replaceable proc.
#include "resources/Extension.h"

#include "resources/ResourceNames.h"

static ExtensionCallProc g_callProc;

int Extension_FindFunction(const char* name) { return ResourceNames_FindFirst(RESOURCE_EXTENSION_FUNCTION, name); }

void Extension_CallFunction(int index, int argc, RValue* args, RValue* result)
{
    if (g_callProc) g_callProc(index, argc, args, result);
}

ExtensionCallProc Extension_SetCallProc(ExtensionCallProc proc)
{
    ExtensionCallProc previous = g_callProc;
    g_callProc = proc;
    return previous;
}

bool Extension_Prepare() { return true; }
