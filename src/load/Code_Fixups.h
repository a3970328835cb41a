// The fix-ups of the byte code in the loaded image: VARI_Load writes variable
// ids into the variable reference chains (pre-scan), FUNC_Load writes function
// ids into the call chains and Code_RemapOpcodes renumbers the instructions of
// byte code of version 14 and below (chunk loop). Every reference of a chain
// must lie inside the CODE chunk and be met once only over both chunks, so a
// chain that leaves the code or loops is refused as damage. Game thread only.
#pragma once

#include <cstdint>

struct FormChunk;

// The CODE chunk that the chains point into (pre-scan); resets the record of
// patched references.
void Code_Fixups_SetCode(const FormChunk* code);
// Forgets the code chunk and frees the record of patched references.
void Code_Fixups_Reset();

// False when the chunk is damaged or a name cannot be placed (after the
// fatal "Unable to find variable" / "Unable to find function" report and the
// exit request).
bool VARI_Load(const FormChunk* chunk);
bool FUNC_Load(const FormChunk* chunk);
bool Code_RemapOpcodes(const FormChunk* chunk);

// The new instruction number of an old one (byte-code version 14 and below).
int Code_RemapOpcode(int old);
