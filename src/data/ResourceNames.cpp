// Stand-in resource names: one growing list of owned names per kind.
#include "data/ResourceNames.h"

#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"

// Keeps one growable array of copied names for each resource kind, where a name's position is its
// index. Adding appends and setting replaces in place, so an index stays valid until
// ResourceNames_Clear empties every list.
struct NameList {
    char** names;
    int count;
};

static NameList g_lists[RESOURCE_KIND_COUNT];

int ResourceNames_Add(ResourceNameKind kind, const char* name)
{
    NameList* list = &g_lists[kind];
    list->names = (char**)MEMORY_REALLOC(list->names, sizeof(char*) * (list->count + 1));
    list->names[list->count] = VM_StrDup(name);
    return list->count++;
}

void ResourceNames_Set(ResourceNameKind kind, int index, const char* name)
{
    NameList* list = &g_lists[kind];
    if (index < 0 || index >= list->count) return;
    // The old text goes before the new one is copied, so name must not be the pointer
    // ResourceNames_Get gave for this slot.
    MEMORY_FREE(list->names[index]);
    list->names[index] = VM_StrDup(name);
}

int ResourceNames_Count(ResourceNameKind kind) { return g_lists[kind].count; }

const char* ResourceNames_Get(ResourceNameKind kind, int index)
{
    const NameList* list = &g_lists[kind];
    return index >= 0 && index < list->count ? list->names[index] : nullptr;
}

int ResourceNames_FindFirst(ResourceNameKind kind, const char* name)
{
    const NameList* list = &g_lists[kind];
    for (int i = 0; name && i < list->count; i++) {
        if (list->names[i] && strcmp(list->names[i], name) == 0) return i;
    }
    return -1;
}

int ResourceNames_FindLast(ResourceNameKind kind, const char* name)
{
    const NameList* list = &g_lists[kind];
    // Searches from the end, so among duplicates the newest wins: in a, b, a the name a is at 2
    // here and at 0 for ResourceNames_FindFirst.
    for (int i = list->count - 1; name && i >= 0; i--) {
        if (list->names[i] && strcmp(list->names[i], name) == 0) return i;
    }
    return -1;
}

void ResourceNames_Clear()
{
    for (NameList& list : g_lists) {
        for (int i = 0; i < list.count; i++) MEMORY_FREE(list.names[i]);
        MEMORY_FREE(list.names);
        list = NameList{};
    }
}

