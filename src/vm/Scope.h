// Variable access through a scope number: all instances (-3), an object index
// (0 .. 99999: the object's instances and its descendants') or an instance id
// (100000 and above). A read takes the first usable instance, a write goes to
// every match. Usable: neither marked for destruction nor deactivated; through
// an instance id only the mark excludes. Game thread only.
#pragma once

struct RValue;

// Reads set ScopeNotFoundFlag when no instance is found and leave the message
// to the caller; writes report through VM_Error themselves.
bool Scope_GetVariableById(int scope, int id, int arrayIndex, RValue* out);
bool Object_GetVariableById(int objectIndex, int id, int arrayIndex, RValue* out);
const char* Scope_GetObjectName(int scope);
bool Scope_SetVariableById(int scope, int id, int arrayIndex, RValue* value);
