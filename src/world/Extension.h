// Extension packages: the package table filled from the EXTN chunk, the
// look-up of extension functions by name, the dispatch tables that
// preparation builds by function id, the calls of scripts (call id 500000 +
// function id) and the init and final functions run at game start and end.
// A native-library function goes through the external-call bridge, which
// loads no library on this platform, so it yields real 0; a class function
// goes to the platform's extension-class caller. The table and the dispatch
// state live until Extension_FreeAll. Game thread only.
#pragma once

#include <cstdint>

#include "data/Extension_Class.h"

struct CExtensionPackage;
struct CExtensionFunction;
struct FormChunk;
struct RValue;

// The EXTN chunk handler: replaces the package table. False on damage
// (reported through Form_Fail).
bool Extension_Load(const FormChunk* chunk);

// Slots in chunk order; a slot may be empty (null).
int Extension_GetPackageCount();
CExtensionPackage* Extension_GetPackage(int index);

// The id of the first function of that name, packages in table order; -1
// when none has an id of 0 or more.
int Extension_FindFunction(const char* name);

// Deletes the package of a slot and leaves the slot empty.
void Extension_DropPackage(int index);

// Dispatch state by function id, 0 .. highestId, built by Extension_Prepare
// (load/Extension_Prepare.h): the function, its call kind and, for a native
// function, the external-call handle (-1 when none).
const int32_t CALL_NATIVE = 0;
const int32_t CALL_CLASS = 2;
// Every argument position a call can fill, one more than the types a
// function keeps.
const int CALL_SLOTS = EXTENSION_ARGUMENT_TYPES + 1;
struct ExtensionDispatch {
    int highestId;
    CExtensionFunction** functions;
    int32_t* callKinds;
    int32_t* handles;
};
extern ExtensionDispatch Extension_Dispatch;
void Extension_FreeDispatch();
// The prepared function of an id; null for a gap or an id out of range.
CExtensionFunction* Extension_GetFunction(int id);
int Extension_GetHighestId();

// result is preset by the caller (real 0). False for an id outside 0 ..
// highest id, or one whose call kind has no path.
bool Extension_CallFunction(int id, int argc, RValue* args, RValue* result);
void Extension_CallClassFunction(int id, int argc, RValue* args, RValue* result);

// The platform's extension-class caller: the method of className whose
// selector begins with prefix and takes argc arguments of the given kinds
// (texts[i] for kind 1, else reals[i]). It writes *outReal or *outText (a
// text it keeps until its next call) when the method answers; both are left
// alone otherwise. The start-up installs the platform's; tests their own.
typedef void (*ExtensionClassCaller)(const char* className, const char* prefix, int id, int argc,
                                     const char* const* texts, const double* reals, const int* kinds,
                                     double* outReal, const char** outText);
ExtensionClassCaller Extension_SetClassCaller(ExtensionClassCaller caller);

// Run every file's init (final) function, packages and files in order: a
// script of that name, else a function of the file's package. False after
// the first that cannot be found or whose script fails; the error is shown
// with abort set and the files after it are not visited.
bool Extension_Initialize();
bool Extension_Finalize();

// Frees the package table and the dispatch state (a new game, tests).
void Extension_FreeAll();
