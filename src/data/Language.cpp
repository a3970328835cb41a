// LANG chunk: {u32 not read, u32 entries E, u32 languages L, L name offsets,
// then E entries of {name, second text, L texts}}.
#include "data/Language.h"

#include "core/MemoryManager.h"
#include "data/ChunkReader.h"

// Loads the language table into global arrays and releases it again. Language_Load drops the
// previous table, checks the size of the whole table once, then walks it with a single moving
// pointer. Only the arrays are owned here; the texts belong to the image, so Language_Free leaves
// them alone.
int Language_Count;
int Language_EntryCount;
const char** Language_Names;
LanguageEntry* Language_Entries;
int Language_Current = -1;

void Language_Free()
{
    for (int i = 0; i < Language_EntryCount; i++) MemoryManager_Free(Language_Entries[i].texts);
    MemoryManager_Free(Language_Entries);
    MemoryManager_Free(Language_Names);
    Language_Entries = nullptr;
    Language_Names = nullptr;
    Language_Count = Language_EntryCount = 0;
    Language_Current = -1;
}

bool Language_Load(const FormChunk* chunk)
{
    Language_Free();
    ChunkReader reader = {chunk};
    int32_t entries, languages;
    if (!reader.I32(4, &entries, "entry count") || !reader.I32(8, &languages, "language count")) return false;
    // An empty table counts as success and keeps Language_Current at -1.
    if (entries < 1 || languages < 1) return true;
    // Each entry takes 8 bytes plus 4 per language: 2 languages and 3 entries need 8 + 3 * 16 = 56
    // bytes after the 12-byte header.
    uint64_t bytes = (uint64_t)languages * 4 + (uint64_t)entries * (8 + 4 * (uint64_t)languages);
    if (bytes > chunk->size - 12) {
        return Form_Fail(chunk, "%d entries in %d languages run past the chunk's %u bytes", entries, languages,
                         chunk->size);
    }
    const uint8_t* at = chunk->data + 12;
    Language_Names = (const char**)MemoryManager_Alloc(sizeof(char*) * (size_t)languages, __FILE__, __LINE__, true);
    Language_Entries =
        (LanguageEntry*)MemoryManager_Alloc(sizeof(LanguageEntry) * (size_t)entries, __FILE__, __LINE__, true);
    Language_Count = languages;
    for (int i = 0; i < languages; i++, at += 4) {
        if (!reader.Text(Form_ReadU32(at), &Language_Names[i], "language name")) return false;
    }
    for (int e = 0; e < entries; e++) {
        LanguageEntry* entry = &Language_Entries[e];
        // Counted before its texts are read, so after a failure Language_Free releases the array
        // of this entry too and touches no later one.
        Language_EntryCount = e + 1;
        entry->texts = (const char**)MemoryManager_Alloc(sizeof(char*) * (size_t)languages, __FILE__, __LINE__, true);
        if (!reader.Text(Form_ReadU32(at), &entry->name, "entry name") ||
            !reader.Text(Form_ReadU32(at + 4), &entry->second, "entry text")) {
            return false;
        }
        at += 8;
        for (int i = 0; i < languages; i++, at += 4) {
            if (!reader.Text(Form_ReadU32(at), &entry->texts[i], "entry text")) return false;
        }
    }
    // Set last: a load that fails halfway leaves -1 even though some names or entries are filled.
    Language_Current = 0;
    return true;
}
