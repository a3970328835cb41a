// The shader list: see the header.
#include "gfx/Shader.h"

#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"

static Shader** g_shaders;
static int g_shaderCount;

int Shader_Create(const char* name)
{
    g_shaders = (Shader**)MEMORY_REALLOC(g_shaders, sizeof(Shader*) * (size_t)(g_shaderCount + 1));
    auto* shader = (Shader*)MEMORY_ALLOC(sizeof(Shader));
    shader->index = g_shaderCount;
    shader->name = VM_StrDup(name);
    g_shaders[g_shaderCount] = shader;
    return g_shaderCount++;
}

int Shader_Count() { return g_shaderCount; }

Shader* Shader_Get(int index) { return index >= 0 && index < g_shaderCount ? g_shaders[index] : nullptr; }

bool Shader_Exists(int index) { return Shader_Get(index) != nullptr; }

const char* Shader_GetName(int index)
{
    const Shader* shader = Shader_Get(index);
    return shader != nullptr && shader->name != nullptr ? shader->name : "<undefined>";
}

int Shader_Find(const char* name)
{
    for (int i = 0; name != nullptr && i < g_shaderCount; i++) {
        if (g_shaders[i]->name != nullptr && strcmp(g_shaders[i]->name, name) == 0) return i;
    }
    return -1;
}

void Shader_FreeAll()
{
    for (int i = 0; i < g_shaderCount; i++) {
        MEMORY_FREE(g_shaders[i]->name);
        MEMORY_FREE(g_shaders[i]);
    }
    MEMORY_FREE(g_shaders);
    g_shaders = nullptr;
    g_shaderCount = 0;
}
