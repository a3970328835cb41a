// Stand-in until the extension packages land: the look-up of extension
// functions by name across all packages, and their calls.
#pragma once

struct RValue;

// Index of the extension function with that name, -1 when none.
int Extension_FindFunction(const char* name);

// Calls extension function index with argc arguments; result starts as real
// 0. The stand-in hands the call to the installed proc (tests), else leaves
// the result alone.
typedef void (*ExtensionCallProc)(int index, int argc, RValue* args, RValue* result);
void Extension_CallFunction(int index, int argc, RValue* args, RValue* result);
ExtensionCallProc Extension_SetCallProc(ExtensionCallProc proc);

// Prepares the extension packages; true (the stand-in has none).
bool Extension_Prepare();
