// Scripts: the game's named functions. The script chunk lists them; each
// becomes a CScript holding its name and the code object of its compiled
// unit. The table owns the scripts and a copy of each name; preparation
// compiles every script and runs the global initialisation code. Calls reach
// a script by index (call id 100000 + index). Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class CStream;
struct CCode;
struct CInstance;
struct RValue;
struct ArrayRow;

class CScript {
public:
    CStream* textStream;  // stored (scrambled) source text, or null
    CCode* code;          // made by Compile
    int codeIndex;        // with compiled code in the game data
    char* sourceText;     // without: an owned copy of the source text
    char* name;           // owned copy

    CScript();
    virtual ~CScript();

    // entry: the chunk entry {u32 name offset, u32 code index or text offset}.
    bool LoadFromChunk(const uint8_t* entry);
    bool Compile();
    CCode* GetCode() { return code; }
    // A new memory-manager text the caller frees.
    char* GetText();
};

void Script_Free();
// chunk: u32 count, then count u32 entry offsets into the game data (0 for
// an empty slot). False when the chunk or an entry lies outside the data;
// the entries read before stay.
bool Script_Load(const uint8_t* chunk, size_t size);
// The global chunk: u32 count, then count u32 code indices run once by
// Script_Prepare. False when it is cut short.
bool Script_LoadGlobalInit(const uint8_t* chunk, size_t size);
bool Script_Prepare();
int Script_Count();
CScript* Script_Get(int index);
// The script table, indexed by script index (null where a slot is empty).
extern CScript** g_scripts;
extern int g_scriptCount;
// Bumped by every change to the script table or to a code object (scripts
// loaded, compiled, replaced or freed, code objects deleted, byte code
// released): a callee found under another generation is looked up again.
// Never 0.
extern uint32_t g_scriptGeneration;
inline void Script_TableChanged()
{
    if (++g_scriptGeneration == 0) g_scriptGeneration = 1;
}
// The script's code object; null when there is no such script. Inline:
// every script call looks its callee up here.
inline CCode* Script_GetCode(int index)
{
    if ((unsigned)index >= (unsigned)g_scriptCount || g_scripts[index] == nullptr) return nullptr;
    return g_scripts[index]->GetCode();
}
bool Script_Exists(int index);
const char* Script_GetName(int index);
// The last script with exactly that name, -1 when none.
int Script_Find(const char* name);
bool Script_Perform(int index, CInstance* self, CInstance* other, int argCount, RValue* result, ArrayRow* arguments);
