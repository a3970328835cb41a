// Stand-in until the resource tables land: the names of the resources that
// look-ups by name ask for, by kind and index, filled by tests. Sprites have
// their table (resources/Sprite.h). The finders of
// each kind live beside their subsystem and search these lists.
#pragma once

enum ResourceNameKind {
    RESOURCE_SOUND,
    RESOURCE_FONT,
    RESOURCE_SCRIPT,
    RESOURCE_SHADER,
    RESOURCE_KIND_COUNT
};

// Appends a name (null leaves the slot empty) and returns its index.
int ResourceNames_Add(ResourceNameKind kind, const char* name);
// Replaces the name at index (null empties the slot); nothing out of range.
void ResourceNames_Set(ResourceNameKind kind, int index, const char* name);
int ResourceNames_Count(ResourceNameKind kind);
// The name at index, or null for an empty slot or an index out of range.
const char* ResourceNames_Get(ResourceNameKind kind, int index);
int ResourceNames_FindFirst(ResourceNameKind kind, const char* name);
int ResourceNames_FindLast(ResourceNameKind kind, const char* name);
void ResourceNames_Clear();

