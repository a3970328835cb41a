// The game's shader list: one record per shader by index, owning a copy of
// its name; it answers the asset look-ups by name and index. Stand-in until
// the shader programs land: they read the SHDR chunk into this list and
// build the programs; until then only Shader_Create fills it. Game thread
// only.
#pragma once

#include <cstdint>

struct Shader {
    int32_t index;
    char* name;  // owned
};

// Appends a record named with a copy of name; its index.
int Shader_Create(const char* name);
int Shader_Count();
Shader* Shader_Get(int index);  // null outside the list
bool Shader_Exists(int index);
const char* Shader_GetName(int index);  // "<undefined>" when missing
// The first shader of exactly that name, -1 when none.
int Shader_Find(const char* name);
// Empties the list.
void Shader_FreeAll();
