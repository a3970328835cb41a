// Asynchronous save and load groups: see the header.
#include "io/AsyncSaveLoad.h"

#include <cstdio>
#include <cstring>

#include "core/Builtin.h"
#include "core/Console.h"
#include "core/DS_Native.h"
#include "core/Error.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "io/Buffer_Manager.h"
#include "io/LoadSaveFOpen.h"

namespace {

// One file of a group.
struct AsyncSaveLoadEntry {
    AsyncSaveLoadEntry* next;
    // An index with a serial instead of a pointer, because game code may delete the buffer before
    // the poll runs. Saves keep {-1, 0}, which names no buffer.
    BufferRef target;  // loads
    char* fileName;
    uint8_t* data;    // saves: the bytes at the time of the call
    int size;
    // Used by the poll for loads only; a save's data already starts at this offset.
    int offset;
};

// Frees a list with the names and data its entries own; a null list does nothing. Load entries
// arrive with null data.
void FreeEntries(AsyncSaveLoadEntry* entry)
{
    while (entry != nullptr) {
        // Read before the entry that holds it is freed.
        AsyncSaveLoadEntry* next = entry->next;
        MEMORY_FREE(entry->fileName);
        MEMORY_FREE(entry->data);
        MEMORY_FREE(entry);
        entry = next;
    }
}

// One started save or load, owning its entry list and its copy of the group name until it is
// destroyed. The poll does the file work and leaves the outcome in fileStatus, which the process
// function puts into the event's map.
struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncProcessFn process)
        : HTTP_REQ_CONTEXT(nullptr, 0, process, nullptr, nullptr, false)
    {
    }
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override
    {
        FreeEntries(entries);
        MEMORY_FREE(groupName);
    }
    AsyncSaveLoadEntry* entries = nullptr;
    char* groupName = nullptr;
    uint8_t save = 0;
    // Starts at 1 and can only fall to 0: one failed entry marks the whole group, while the others
    // are still tried. If the second of three files is missing, the first and third still load and
    // the event reports 0.
    int32_t fileStatus = 1;
    int32_t error = 0;
    uint8_t group = 0;
};

// Heads of the two lists. At most one is non-null, since each queueing call refuses while the
// other list has entries. Outside an open group both are null again once the call has started its
// request.
AsyncSaveLoadEntry* g_pendingSaves;
AsyncSaveLoadEntry* g_pendingLoads;
// Non-null exactly while a group is open. The group "" is open too, so test the pointer and not
// the text.
char* g_groupName;
// Kept across groups: ending a group leaves these as they are, and only an option call or
// AsyncSaveLoad_Reset changes them.
struct {
    char* subtitle;
    char* slotTitle;
    bool showDialog = true;
    int savePadIndex = -1;
    int saveSlotSize = -1;
} g_options;

// group + "/" + name, a new memory-manager text; the name alone for the
// group "" (the save area's own folder).
char* JoinPath(const char* group, const char* name)
{
    if (*group == '\0') return VM_StrDup(name);
    // For "default" and "a.sav" this is 7 + 1 + 5 = 13, so 14 bytes are allocated with the
    // terminator.
    size_t length = strlen(group) + 1 + strlen(name);
    auto* path = (char*)MEMORY_ALLOC(length + 1);
    snprintf(path, length + 1, "%s/%s", group, name);
    return path;
}

// The file read as a load of a group reads it: group/name from the save
// area, else from the bundle; else name alone from the save area, else from
// the bundle. Null when nothing could be read.
void* ReadGroupFile(const char* group, const char* name, int* length)
{
    char* path = JoinPath(group, name);
    void* bytes = nullptr;
    // Existence picks the source, not a successful read: when the save file exists but its read
    // gives null, the bundle is not tried.
    if (LoadSave_SaveFileExists(path)) {
        bytes = LoadSave_ReadSaveFile(path, length);
    } else if (LoadSave_BundleFileExists(path)) {
        bytes = LoadSave_ReadBundleFile(path, length);
    } else {
        bytes = LoadSave_ReadSaveOrBundleFile(name, length);
    }
    MEMORY_FREE(path);
    return bytes;
}

void AsyncSaveLoad_Poll(HTTP_REQ_CONTEXT* base)
{
    auto* request = (ASYNC_SAVE_LOAD_REQ_CONTEXT*)base;
    // Without this a further poll would write or load the whole group again.
    if (request->status == ASYNC_STATUS_COMPLETE) return;
    for (AsyncSaveLoadEntry* entry = request->entries; entry != nullptr; entry = entry->next) {
        if (request->save) {
            char* path = JoinPath(request->groupName, entry->fileName);
            // A save of size 0 has null data; "" gives the writer a valid pointer in its place.
            if (!LoadSave_WriteFile(path, entry->data != nullptr ? entry->data : (const uint8_t*)"", entry->size))
                request->fileStatus = 0;
            MEMORY_FREE(path);
            continue;
        }
        // The target must still be the buffer the slot held when the load was queued.
        IBuffer* target = Buffer_GetRef(entry->target);
        if (target == nullptr) {
            request->fileStatus = 0;
            continue;
        }
        int length = 0;
        void* bytes = ReadGroupFile(request->groupName, entry->fileName, &length);
        if (bytes == nullptr) {
            request->fileStatus = 0;
            continue;
        }
        // A load's size and offset are first used here, when the file's length is known.
        IBuffer::CopyMemoryToBuffer(target, (const uint8_t*)bytes, length, 0, entry->size, entry->offset, true, false,
                                    false);
        MEMORY_FREE(bytes);
    }
    request->status = ASYNC_STATUS_COMPLETE;
}

// Turns the finished request into its event. The map handed out through asyncMap carries the id
// the script got when the request started, so the script can tell its requests apart. The 3 must
// match the number of pairs.
int AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* base, void*, int32_t* asyncMap)
{
    auto* request = (ASYNC_SAVE_LOAD_REQ_CONTEXT*)base;
    const DSMapPair pairs[] = {
        {"id", (double)request->id, nullptr},
        {"status", (double)request->fileStatus, nullptr},
        {"error", (double)request->error, nullptr},
    };
    *asyncMap = DS_MapCreateFromPairs(3, pairs);
    return 72;
}

// Starts the request of a list; its id, or -1.
int AsyncSaveLoad_Start(bool save, AsyncSaveLoadEntry* entries, const char* groupName, bool group)
{
    // Cleared before any check, because the list now belongs to this call: it ends up in the
    // request or is freed on refusal. A head left set would make the next call queue onto entries
    // owned elsewhere.
    g_pendingSaves = nullptr;
    g_pendingLoads = nullptr;
    if (!save) {
        int walked = 0;
        bool bundle = false;
        for (AsyncSaveLoadEntry* entry = entries; entry != nullptr; entry = entry->next) {
            walked++;
            dbg_csol->Output("LOAD: checking file %s\n", entry->fileName);
            if (LoadSave_BundleFileExists(entry->fileName)) {
                bundle = true;
                break;
            }
        }
        dbg_csol->Output("LOAD: numFiles %d, numBundleFiles %d\n", walked, bundle ? 1 : 0);
        if (bundle && walked != 1) {
            VM_Error("Do not mix buffer loads from bundle and savedata in one group.");
            FreeEntries(entries);
            return -1;
        }
    }
    auto* request = new ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncSaveLoad_Process);
    request->entries = entries;
    // A copy, because F_BUFFER_Async_Group_End frees its own name right after this call.
    request->groupName = VM_StrDup(groupName);
    request->save = save ? 1 : 0;
    request->group = group ? 1 : 0;
    // The constructor is given only the process function, so the poll that does the file work has
    // to be set here.
    request->poll = AsyncSaveLoad_Poll;
    return request->id;
}

// The memory is raw, so all fields are assigned at once. FreeEntries runs no destructor either, so
// a member that needs one, such as a string class, would leak.
AsyncSaveLoadEntry* NewEntry(const char* fileName, int size, int offset)
{
    auto* entry = (AsyncSaveLoadEntry*)MEMORY_ALLOC(sizeof(AsyncSaveLoadEntry));
    *entry = {nullptr, BufferRef{-1, 0}, VM_StrDup(fileName != nullptr ? fileName : ""), nullptr, size, offset};
    return entry;
}

// The old text is freed before the new one is copied, so text must not point into it. Null leaves
// the option unset.
void ReplaceText(char** target, const char* text)
{
    MEMORY_FREE(*target);
    *target = text != nullptr ? VM_StrDup(text) : nullptr;
}

}  // namespace

BUILTIN(F_BUFFER_Save_Async)
{
    // Stays -1 on an error and for a save queued in an open group, whose id comes from
    // F_BUFFER_Async_Group_End.
    RValue_SetReal(result, -1);
    IBuffer* buffer = Buffer_Get(TNGetInt32(args, 0));
    if (buffer == nullptr) {
        Error_Report("Illegal Buffer Index", 0);
        return;
    }
    if (g_pendingLoads != nullptr) {
        VM_Error("mixing async save and loads in the same group");
        return;
    }
    const char* name = TNGetString(args, 1);
    int offset = TNGetInt32(args, 2), size = TNGetInt32(args, 3);
    // Takes offset and size by address, so the entry and the copy must be made after it, from the
    // values it leaves.
    Buffer_TakeRange(buffer, &offset, &size);
    AsyncSaveLoadEntry* entry = NewEntry(name, size, offset);
    if (size > 0) {
        entry->data = (uint8_t*)MEMORY_ALLOC((size_t)size);
        memcpy(entry->data, buffer->data + offset, (size_t)size);
    }
    entry->next = g_pendingSaves;
    g_pendingSaves = entry;
    if (g_groupName == nullptr) RValue_SetReal(result, AsyncSaveLoad_Start(true, g_pendingSaves, "default", false));
}

BUILTIN(F_BUFFER_Load_Async)
{
    RValue_SetReal(result, -1);
    int index = TNGetInt32(args, 0);
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        Error_Report("Illegal Buffer Index", 0);
        return;
    }
    if (g_pendingSaves != nullptr) {
        VM_Error("mixing async save and loads in the same group");
        return;
    }
    // NewEntry takes size before offset, while the script passes offset as argument 2 and size as
    // argument 3.
    AsyncSaveLoadEntry* entry = NewEntry(TNGetString(args, 1), TNGetInt32(args, 3), TNGetInt32(args, 2));
    entry->target = Buffer_Ref(index);
    entry->next = g_pendingLoads;
    g_pendingLoads = entry;
    if (g_groupName == nullptr) RValue_SetReal(result, AsyncSaveLoad_Start(false, g_pendingLoads, "default", false));
}

BUILTIN(F_BUFFER_Async_Group_Begin)
{
    RValue_SetReal(result, 0);
    if (g_groupName != nullptr) {
        VM_Error("only one buffer group at a time");
        return;
    }
    const char* name = TNGetString(args, 0);
    if (name == nullptr) name = "";
    // Without slashes the name stays a single folder in the path JoinPath builds.
    if (strpbrk(name, " \t\r\n\\/") != nullptr) {
        VM_Error("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_groupName = VM_StrDup(name);
}

BUILTIN(F_BUFFER_Async_Group_End)
{
    RValue_SetReal(result, -1);
    if (g_groupName == nullptr) {
        VM_Error("no matching buffer_group_begin");
        return;
    }
    if (g_pendingLoads != nullptr) {
        RValue_SetReal(result, AsyncSaveLoad_Start(false, g_pendingLoads, g_groupName, true));
    } else if (g_pendingSaves != nullptr) {
        RValue_SetReal(result, AsyncSaveLoad_Start(true, g_pendingSaves, g_groupName, true));
    } else {
        VM_Error("no content in group to save");
    }
    MEMORY_FREE(g_groupName);
    g_groupName = nullptr;
}

BUILTIN(F_BUFFER_Async_Group_Option)
{
    // Only "subtitle", "slottitle" and "showdialog" turn this into 1; the pad index and slot size
    // are stored but still give 0.
    RValue_SetReal(result, 0);
    const char* option = TNGetString(args, 0);
    if (option == nullptr) return;
    if (strcmp(option, "subtitle") == 0) {
        ReplaceText(&g_options.subtitle, TNGetString(args, 1));
        RValue_SetReal(result, 1);
    } else if (strcmp(option, "slottitle") == 0) {
        ReplaceText(&g_options.slotTitle, TNGetString(args, 1));
        RValue_SetReal(result, 1);
    } else if (strcmp(option, "showdialog") == 0) {
        g_options.showDialog = TNGetBool(args, 1);
        RValue_SetReal(result, 1);
    } else if (strcmp(option, "temprloc") == 0) {
        // The save-file name list of get_save_filename is not kept on this platform yet.
    } else if (strcmp(option, "savepadindex") == 0) {
        g_options.savePadIndex = TNGetInt32(args, 1);
    } else if (strcmp(option, "saveslotsize") == 0) {
        g_options.saveSlotSize = TNGetInt32(args, 1);
    } else {
        dbg_csol->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
    }
}

void AsyncSaveLoad_Reset()
{
    FreeEntries(g_pendingSaves);
    FreeEntries(g_pendingLoads);
    g_pendingSaves = g_pendingLoads = nullptr;
    MEMORY_FREE(g_groupName);
    g_groupName = nullptr;
    MEMORY_FREE(g_options.subtitle);
    MEMORY_FREE(g_options.slotTitle);
    g_options.subtitle = g_options.slotTitle = nullptr;
    // These repeat the initial values in the declaration of g_options and must change together
    // with them.
    g_options.showDialog = true;
    g_options.savePadIndex = g_options.saveSlotSize = -1;
}
