// The script built-ins of the Resource family: names, existence, source text
// and script_execute, the call of a script chosen at run time. Game thread
// only.
#pragma once

struct RValue;
struct CInstance;

void InitScriptFunctions();

void F_ScriptName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ScriptExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ScriptGetText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ScriptExecute(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
