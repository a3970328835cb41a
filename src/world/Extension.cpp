// Extension packages: the EXTN chunk, the package table, the dispatch tables
// by function id (filled by load/Extension_Prepare.cpp), calls, and the init
// and final passes.
#include "world/Extension.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Builtin.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/Platform.h"
#include "core/RValue.h"
#include "data/ChunkReader.h"
#include "data/Extension_Class.h"
#include "vm/Code_Constant.h"
#include "vm/Script.h"
#include "world/CInstance.h"
#include "world/External.h"

static CExtensionPackage** g_packages;
static int g_packageCount;

ExtensionDispatch Extension_Dispatch;

static ExtensionClassCaller g_classCaller;

void Extension_FreeDispatch()
{
    MEMORY_FREE(Extension_Dispatch.functions);
    MEMORY_FREE(Extension_Dispatch.callKinds);
    MEMORY_FREE(Extension_Dispatch.handles);
    Extension_Dispatch.functions = nullptr;
    Extension_Dispatch.callKinds = Extension_Dispatch.handles = nullptr;
    Extension_Dispatch.highestId = 0;
}

void Extension_FreeAll()
{
    Extension_FreeDispatch();
    for (int i = 0; i < g_packageCount; i++) delete g_packages[i];
    MEMORY_FREE(g_packages);
    g_packages = nullptr;
    g_packageCount = 0;
}

int Extension_GetPackageCount() { return g_packageCount; }

CExtensionPackage* Extension_GetPackage(int index)
{
    return index >= 0 && index < g_packageCount ? g_packages[index] : nullptr;
}

void Extension_DropPackage(int index)
{
    if (index < 0 || index >= g_packageCount) return;
    delete g_packages[index];
    g_packages[index] = nullptr;
}

// ---- The EXTN chunk ----

// Every slot of every table is a word of its own in the chunk, so a chunk
// whose tables add up to more slots than it has words shares entries between
// tables: damage, refused before it multiplies into objects. Ids count the
// functions from 0 and every function takes more than a word, so an id above
// the chunk's size is damage too (the dispatch tables are sized by it).
struct ExtensionReader {
    ChunkReader reader;
    uint64_t slotsLeft;

    bool Slots(uint32_t count, const char* what)
    {
        if (count > slotsLeft) {
            return Form_Fail(reader.chunk, "%s: %u entries are more than the chunk's %u bytes can list", what,
                             count, reader.chunk->size);
        }
        slotsLeft -= count;
        return true;
    }

    bool Text(const uint8_t* at, const char** out, const char* what) const
    {
        return reader.Text(Form_ReadU32(at), out, what);
    }
};

// Entry: name, id, kind, return type, external name, argument count A, then
// A argument types.
static bool LoadFunction(ExtensionReader* in, uint32_t entry, CExtensionFunction* function)
{
    const FormChunk* chunk = in->reader.chunk;
    if (!in->reader.Record(entry, 24, "extension function entry")) return false;
    const uint8_t* p = chunk->base + entry;
    uint32_t count = Form_ReadU32(p + 20);
    const char* name;
    const char* externalName;
    if (!in->Text(p, &name, "extension function name") ||
        !in->Text(p + 16, &externalName, "extension function external name") ||
        !in->reader.Record((uint64_t)entry + 24, (uint64_t)count * 4, "extension argument types")) {
        return false;
    }
    int32_t id = Form_ReadI32(p + 4);
    if (id > 0 && (uint32_t)id > chunk->size) {
        return Form_Fail(chunk, "extension function id %d is above the chunk's %u bytes", id, chunk->size);
    }
    function->SetName(name);
    function->id = id;
    function->kind = Form_ReadI32(p + 8);
    function->returnType = Form_ReadI32(p + 12);
    function->SetExternalName(externalName);
    function->argumentCount = (int32_t)count;
    for (uint32_t i = 0; i < count && i < (uint32_t)EXTENSION_ARGUMENT_TYPES; i++) {
        function->SetArgumentType((int)i, Form_ReadI32(p + 24 + 4 * i));
    }
    return true;
}

// The head that package and file entries share: three text offsets, other
// words up to a count at countAt, then that many entry offsets (0 for an
// absent entry). names: the entry, its three texts and its table.
struct EntryHead {
    const uint8_t* at;
    const char* texts[3];
    uint32_t count;
    const uint8_t* table;
};

static bool ReadHead(ExtensionReader* in, uint32_t entry, uint32_t countAt, const char* const names[5],
                     EntryHead* head)
{
    const FormChunk* chunk = in->reader.chunk;
    if (!in->reader.Record(entry, countAt + 4, names[0])) return false;
    head->at = chunk->base + entry;
    for (int i = 0; i < 3; i++) {
        if (!in->Text(head->at + 4 * i, &head->texts[i], names[i + 1])) return false;
    }
    head->count = Form_ReadU32(head->at + countAt);
    head->table = head->at + countAt + 4;
    return in->reader.Record((uint64_t)entry + countAt + 4, (uint64_t)head->count * 4, names[4]) &&
           in->Slots(head->count, names[4]);
}

// Entry: file name, final name, init name, kind, function count, function
// entry offsets.
static bool LoadFile(ExtensionReader* in, uint32_t entry, CExtensionFile* file)
{
    static const char* const names[5] = {"extension file entry", "extension file name", "extension final name",
                                         "extension init name", "extension function table"};
    EntryHead head;
    if (!ReadHead(in, entry, 16, names, &head)) return false;
    file->SetFileName(head.texts[0]);
    file->SetFinalName(head.texts[1]);
    file->SetInitName(head.texts[2]);
    file->kind = Form_ReadU32(head.at + 12);
    if (!file->ResizeFunctions((int)head.count))
        return Form_Fail(in->reader.chunk, "no memory for %u extension functions", head.count);
    for (uint32_t k = 0; k < head.count; k++) {
        uint32_t at = Form_ReadU32(head.table + 4 * k);
        if (at != 0 && !LoadFunction(in, at, file->functions[k])) return false;
    }
    return true;
}

// Entry: folder name, name, class name, file count, file entry offsets.
static bool LoadPackage(ExtensionReader* in, uint32_t entry, CExtensionPackage* package)
{
    static const char* const names[5] = {"extension package entry", "extension folder name",
                                         "extension package name", "extension class name", "extension file table"};
    EntryHead head;
    if (!ReadHead(in, entry, 12, names, &head)) return false;
    package->SetFolderName(head.texts[0]);
    package->SetName(head.texts[1]);
    package->SetClassName(head.texts[2]);
    if (!package->ResizeFiles((int)head.count))
        return Form_Fail(in->reader.chunk, "no memory for %u extension files", head.count);
    for (uint32_t j = 0; j < head.count; j++) {
        uint32_t at = Form_ReadU32(head.table + 4 * j);
        if (at != 0 && !LoadFile(in, at, package->files[j])) return false;
    }
    return true;
}

bool Extension_Load(const FormChunk* chunk)
{
    ExtensionReader in = {{chunk}, chunk->size / 4};
    uint32_t count;
    const uint32_t* entries;
    if (!in.reader.Table(0, &count, &entries, "extension package table") ||
        !in.Slots(count, "extension package table")) {
        return false;
    }
    Extension_FreeAll();
    if (count > 0) g_packages = (CExtensionPackage**)MEMORY_ALLOC(sizeof(CExtensionPackage*) * count);
    g_packageCount = (int)count;
    for (uint32_t i = 0; i < count; i++) {
        if (entries[i] == 0) continue;
        g_packages[i] = new CExtensionPackage();
        if (!LoadPackage(&in, entries[i], g_packages[i])) return false;
    }
    return true;
}

int Extension_FindFunction(const char* name)
{
    for (int i = 0; i < g_packageCount; i++) {
        if (g_packages[i] == nullptr) continue;
        CExtensionFunction* function = g_packages[i]->FindFunction(name);
        if (function && function->id >= 0) return function->id;
    }
    return -1;
}

CExtensionFunction* Extension_GetFunction(int id)
{
    return Extension_Dispatch.functions && id >= 0 && id <= Extension_Dispatch.highestId ? Extension_Dispatch.functions[id] : nullptr;
}

int Extension_GetHighestId() { return Extension_Dispatch.highestId; }

// ---- Calls ----

ExtensionClassCaller Extension_SetClassCaller(ExtensionClassCaller caller)
{
    ExtensionClassCaller previous = g_classCaller;
    g_classCaller = caller;
    return previous;
}

static bool InRange(int id) { return Extension_Dispatch.callKinds != nullptr && id >= 0 && id <= Extension_Dispatch.highestId; }

bool Extension_CallFunction(int id, int argc, RValue* args, RValue* result)
{
    if (!InRange(id)) return false;
    if (Extension_Dispatch.callKinds[id] == CALL_CLASS) Extension_CallClassFunction(id, argc, args, result);
    else if (Extension_Dispatch.callKinds[id] == CALL_NATIVE) External_Call(Extension_Dispatch.handles[id], argc, args, result);
    else return false;
    return true;
}

void Extension_CallClassFunction(int id, int argc, RValue* args, RValue* result)
{
    if (!InRange(id)) {
        dbg_csol->Output("Attempting to call extension function with invalid index %d with max %d\n", id,
                         Extension_Dispatch.highestId);
        return;
    }
    const CExtensionFunction* function = Extension_Dispatch.functions[id];
    // A function keeps 16 argument types: a longer call has no method to match.
    if (function == nullptr || argc > EXTENSION_ARGUMENT_TYPES) return;
    const char* texts[CALL_SLOTS] = {};
    double reals[CALL_SLOTS] = {};
    for (int i = 0; i < argc; i++) {
        switch (args[i].kind) {
        case KIND_REAL:
        case KIND_INT32:
        case KIND_INT64:
            reals[i] = TNGetReal(args, i);
            break;
        case KIND_STRING:
            texts[i] = TNGetString(args, i);
            break;
        default:
            break;
        }
    }
    double outReal = 0;
    const char* outText = nullptr;
    const char* className = function->package ? function->package->className : nullptr;
    if (g_classCaller) {
        g_classCaller(className, function->externalName, id, argc, texts, reals, function->argumentTypes, &outReal,
                      &outText);
    }
    if (outText) RValue_SetString(result, outText);
    else RValue_SetReal(result, outReal);
}

// ---- Init and final functions ----

// Runs one init or final function: a script of that name, else a function of
// the package. False when neither exists or the script fails (the error shown).
static bool RunFileFunction(const CExtensionPackage* package, const char* name, const char* missing,
                            RValue* result, ArrayRow* arguments)
{
    auto* instance = new CInstance(0, 0, 0, 0, false);
    bool ran = true;
    int script = Script_Find(name);
    if (script >= 0) {
        if (!Script_Perform(script, instance, instance, 0, result, arguments)) {
            // Showing the error replaces the last one, which may be this text.
            char* text = VM_StrDup(Error_GetLastText());
            Error_Show(text, 1);
            MEMORY_FREE(text);
            ran = false;
        }
    } else {
        const CExtensionFunction* function = package->FindFunction(name);
        if (function == nullptr) {
            char message[1100];
            snprintf(message, sizeof message, missing, name);
            Error_Show(message, 1);
            ran = false;
        } else if (InRange(function->id)) {
            int id = function->id;
            if (Extension_Dispatch.callKinds[id] == CALL_CLASS) Extension_CallClassFunction(id, 0, arguments->elements, result);
            else if (Extension_Dispatch.callKinds[id] == CALL_NATIVE) External_Call(Extension_Dispatch.handles[id], 0, arguments->elements, result);
        }
    }
    delete instance;
    return ran;
}

// The final pass hands each call a fresh undefined result; the init pass
// shares one result among its calls.
static bool RunFileFunctions(bool final)
{
    RValue result = {};
    result.kind = KIND_REAL;
    RValue values[EXTENSION_ARGUMENT_TYPES] = {};
    ArrayRow arguments = {0, values, 0};
    bool ran = true;
    for (int i = 0; ran && i < g_packageCount; i++) {
        const CExtensionPackage* package = g_packages[i];
        if (package == nullptr) continue;
        for (int j = 0; ran && j < package->fileCount; j++) {
            const CExtensionFile* file = package->files[j];
            const char* name = final ? file->finalName : file->initName;
            if (name == nullptr || name[0] == '\0') continue;
            if (final) RValue_Release(&result);
            ran = RunFileFunction(package, name,
                                  final ? "Could not locate finalization function %s"
                                        : "Could not locate initialization function %s",
                                  &result, &arguments);
        }
    }
    RValue_Release(&result);
    return ran;
}

bool Extension_Initialize() { return RunFileFunctions(false); }

bool Extension_Finalize() { return RunFileFunctions(true); }
