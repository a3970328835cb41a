// The constant table: the built-in constants registered at start-up, then the
// constant names of the game's options and of its extension packages. Entries
// are never removed; every look-up scans from the last entry to the first, so
// the latest addition of a name wins. Game thread only.
#pragma once

struct RValue;

extern char** g_ConstantNames;
extern RValue* g_ConstantValues;
extern int g_ConstantCount;

void Code_Constant_Add(const char* name, const RValue* value);
void Code_Constant_AddReal(const char* name, double number);
// Adds a trimmed, valid name with the value real 0; an invalid one shows
// "Constant name %s  is not valid." and gives false.
bool Code_Constant_AddMacro(const char* text);
bool Code_Constant_Prepare();
// The resource look-ups by name, in the order asset names shadow one another
// (sprite, sound, object, audio, background, path, font, timeline, script,
// room, shader), and the platform constants registered after the built-in
// ones: both installed by the start-up. The table is kept, not copied.
typedef int (*ResourceFinder)(const char* name);
void Code_Constant_SetFinders(const ResourceFinder* finders, int count);
void Code_Constant_SetPlatformConstants(void (*registerConstants)());
// Resource indices first, through the installed finders, then the constants;
// out is real -1 when nothing matches.
bool Code_Constant_Resolve(const char* name, RValue* out);
RValue* Code_Constant_FindNoCase(const char* name);
// The built-in constants, then the installed platform ones; dll_cdecl and dll_stdcall only
// while NoExternalCallsFlag is clear.
void Code_Constant_RegisterBuiltins();
// Frees the table (exit, tests).
void Code_Constant_Free();
