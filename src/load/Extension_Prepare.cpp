// Extension preparation: drops the runner's own package, registers the
// files' constants and builds the dispatch tables by function id.
#include "load/Extension_Prepare.h"

#include <cstring>
#include <string>

#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "data/Extension_Class.h"
#include "vm/Code_Constant.h"
#include "world/Extension.h"
#include "world/External.h"

// The folder name of the runner's own package, which takes no part in a game.
static const char RUNNER_PACKAGE[] = "TarnGames";

// Registers one native function under its own id, so Extension_Prepare must have allocated the
// dispatch tables and refused negative ids before it calls this.
static void DefineNative(const CExtensionFile* file, const CExtensionFunction* function)
{
    int stringFlags[CALL_SLOTS];
    // Every call slot gets a flag, whatever argumentCount says, so no element of the array is
    // passed on uninitialised.
    for (int i = 0; i < CALL_SLOTS; i++) stringFlags[i] = function->GetArgumentType(i) == 1;
    std::string path = GetBundlePath();
    if (file->fileName) path += file->fileName;
    int convention = function->kind == 12 ? 0 : 1;
    Extension_Dispatch.handles[function->id] = External_Define(path.c_str(), function->externalName, convention,
                                                               function->argumentCount, stringFlags,
                                                               function->returnType == 1);
    Extension_Dispatch.callKinds[function->id] = CALL_NATIVE;
}

// Works in two passes because the tables are indexed directly by function id: the first finds the
// highest id, the second fills tables of that size.
bool Extension_Prepare()
{
    Extension_FreeDispatch();
    for (int i = 0; i < Extension_GetPackageCount(); i++) {
        CExtensionPackage* package = Extension_GetPackage(i);
        if (package == nullptr) continue;
        if (package->folderName && strcmp(package->folderName, RUNNER_PACKAGE) == 0) {
            // The package is not touched again after the drop, so its constants are not registered
            // and its ids do not enlarge the tables.
            Extension_DropPackage(i);
            continue;
        }
        for (int j = 0; j < package->fileCount; j++) {
            const CExtensionFile* file = package->files[j];
            for (int k = 0; k < file->constantCount; k++) {
                if (file->constants[k]->name) Code_Constant_AddMacro(file->constants[k]->name);
            }
            for (int k = 0; k < file->functionCount; k++) {
                int id = file->functions[k]->id;
                if (id > Extension_Dispatch.highestId) Extension_Dispatch.highestId = id;
            }
        }
    }
    // Id 0 needs an entry as well, so a highest id of 7 gives 8 entries. Ids that no function uses
    // leave gaps.
    size_t entries = (size_t)Extension_Dispatch.highestId + 1;
    Extension_Dispatch.functions = (CExtensionFunction**)MEMORY_ALLOC(sizeof(CExtensionFunction*) * entries);
    Extension_Dispatch.callKinds = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * entries);
    Extension_Dispatch.handles = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * entries);
    // -1 marks an id without a native handle; only DefineNative replaces it.
    for (size_t i = 0; i < entries; i++) Extension_Dispatch.handles[i] = -1;
    for (int i = 0; i < Extension_GetPackageCount(); i++) {
        CExtensionPackage* package = Extension_GetPackage(i);
        if (package == nullptr) continue;
        for (int j = 0; j < package->fileCount; j++) {
            const CExtensionFile* file = package->files[j];
            for (int k = 0; k < file->functionCount; k++) {
                CExtensionFunction* function = file->functions[k];
                // A negative id cannot index the tables, so such a function gets no entry and its
                // package link is not set here.
                if (function->id < 0) continue;
                function->package = package;
                // When two functions share an id, the one met last in package, file and function
                // order stays in the table.
                Extension_Dispatch.functions[function->id] = function;
                if (file->kind == EXTENSION_FILE_NATIVE) DefineNative(file, function);
                else if (file->kind == EXTENSION_FILE_CLASS) Extension_Dispatch.callKinds[function->id] = CALL_CLASS;
            }
        }
    }
    return true;
}
