// Language tables of the LANG chunk: the language names and the entries with
// one text per language. Texts point into the loaded image (null for offset
// 0). No built-in reads them on this platform. Game thread only.
#pragma once

struct FormChunk;

struct LanguageEntry {
    const char* name;
    const char* second;
    const char** texts;  // one per language
};

extern int Language_Count;
extern int Language_EntryCount;
extern const char** Language_Names;
extern LanguageEntry* Language_Entries;
extern int Language_Current;  // 0 once loaded, -1 without entries or languages

// False when the chunk is damaged.
bool Language_Load(const FormChunk* chunk);
void Language_Free();
