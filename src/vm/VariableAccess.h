// Variable access by id: built-in variables (ids up to 9999) through the
// getters and setters of their table entry, user variables (100000 + slot)
// through an object's slot, or its named-variable map when it has no slot
// array. Also the global object, the global scope chain of the script-object
// mode, the declared-global flags and the saved form of the global variables.
// Values handed out are counted copies. Game thread only.
#pragma once

#include <cstdint>

class IBuffer;
struct RValue;
struct TNObjectBase;

// Set when a scope names no usable instance during a read.
extern uint8_t ScopeNotFoundFlag;

struct GlobalDeclaredFlagsTable {
    uint8_t* flags;
    int count;
};
extern GlobalDeclaredFlagsTable GlobalDeclaredFlags;

// One object (an instance or any script object). A built-in id that is not
// registered, or a slot outside the object's slot array, reads and writes
// nothing and gives false.
bool Instance_GetVariableById(TNObjectBase* instance, int id, int arrayIndex, RValue* out);
bool Instance_SetVariableById(TNObjectBase* instance, int id, int arrayIndex, RValue* value);

// The global object. A value stored into an unset variable gets the flags 7.
void GlobalObject_SetVariableById(int id, int arrayIndex, RValue* value);
bool GlobalObject_GetVariableById(int id, int arrayIndex, RValue* out);

// The global scope chain: the global scope object and its scope parents.
bool GlobalScope_GetVariable(int id, int arrayIndex, RValue* out);
bool GlobalScope_SetVariable(int id, int arrayIndex, RValue* value);
bool GlobalScope_DeleteVariable(int id, int arrayIndex);

void GlobalDeclaredFlags_Init();
bool GlobalDeclaredFlags_IsSet(int id);
void GlobalDeclaredFlags_Free();

// Saved form: s32 global count, that many values, s32 flag count, that many
// s32 flags. A count other than the game's is "Save game format has changed".
void GlobalVariables_Save(IBuffer* buffer);
int GlobalVariables_Load(IBuffer* buffer);
