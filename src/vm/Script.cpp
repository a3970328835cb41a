// The script table: loading from the script chunk, preparation (compile,
// global initialisation, the start-up scripts of the script-object mode),
// look-ups and Script_Perform.
#include "vm/Script.h"

#include <cstdio>
#include <cstring>

#include "core/CStream.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/GameImage.h"
#include "vm/CCode.h"
#include "vm/TNObjectBase.h"
#include "vm/VM_Exec.h"

// Seed of the scrambling of stored script texts; the game-file tools use the
// same one.
static const uint32_t SCRIPT_TEXT_SEED = 0x5C817E47u;

CScript** g_scripts;
// Runs parallel to g_scripts with separate copies of the names; Script_GetName and Script_Find
// read these, not CScript::name.
static char** g_scriptNames;
int g_scriptCount;
// Starting at 1 means that a cached generation of 0 matches no state of the table.
uint32_t g_scriptGeneration = 1;
static int* g_globalInit;
static int g_globalInitCount;

// Copies the bytes because the address need not be aligned for a 32-bit read.
static uint32_t ReadU32(const uint8_t* at)
{
    uint32_t value;
    memcpy(&value, at, 4);
    return value;
}

CScript::CScript() : textStream(nullptr), code(nullptr), codeIndex(-1), sourceText(nullptr), name(nullptr) {}

CScript::~CScript()
{
    // Raised before the code object goes, so that callees remembered under the old generation are
    // looked up again.
    Script_TableChanged();
    CStream::Free(textStream);
    delete code;
    MemoryManager_Free(sourceText);
    MemoryManager_Free(name);
}

// Can be run again on the same script, since everything held is freed first. The caller must have
// checked that 8 bytes are readable at entry.
bool CScript::LoadFromChunk(const uint8_t* entry)
{
    Script_TableChanged();
    MemoryManager_Free(name);
    name = VM_StrDup(GameData_Text(ReadU32(entry)));
    CStream::Free(textStream);
    textStream = nullptr;
    delete code;
    code = nullptr;
    MemoryManager_Free(sourceText);
    sourceText = nullptr;
    uint32_t second = ReadU32(entry + 4);
    // The second word is a code index when the game data has a code chunk and a text offset
    // otherwise, so either codeIndex or sourceText is filled in.
    if (GameData_HasCodeChunk) {
        codeIndex = (int)second;
    } else {
        codeIndex = -1;
        sourceText = VM_StrDup(GameData_Text(second));
    }
    return true;
}

// False means only that there is no code chunk. A repeated call replaces the old code object.
bool CScript::Compile()
{
    if (!GameData_HasCodeChunk) return false;
    Script_TableChanged();
    delete code;
    code = CCode::Construct(codeIndex, 0);
    return true;
}

char* CScript::GetText()
{
    if (sourceText) return VM_StrDup(sourceText);
    if (textStream == nullptr || textStream->GetData() == nullptr) return VM_StrDup("");
    // Decoding works on a scratch copy, so the stored text stays scrambled and can be read again.
    CStream plain;
    plain.WriteBytes(textStream->GetData(), textStream->GetSize());
    CStream::DecodeScriptText(&plain, SCRIPT_TEXT_SEED, 0, 0);
    plain.SetPosition(0);
    char* text = nullptr;
    plain.ReadString(&text);
    return text ? text : VM_StrDup("");
}

void Script_Free()
{
    Script_TableChanged();
    for (int i = 0; i < g_scriptCount; i++) {
        delete g_scripts[i];
        MemoryManager_Free(g_scriptNames[i]);
    }
    MemoryManager_Free(g_scripts);
    MemoryManager_Free(g_scriptNames);
    g_scripts = nullptr;
    g_scriptNames = nullptr;
    g_scriptCount = 0;
    MemoryManager_Free(g_globalInit);
    g_globalInit = nullptr;
    g_globalInitCount = 0;
}

bool Script_Load(const uint8_t* chunk, size_t size)
{
    if (chunk == nullptr || size < 4) return false;
    uint32_t count = ReadU32(chunk);
    // Dividing the size avoids the overflow that multiplying count by 4 could bring. A 16-byte
    // chunk has room for (16 - 4) / 4 = 3 entries.
    if (count > (size - 4) / 4) return false;
    Script_TableChanged();
    for (int i = 0; i < g_scriptCount; i++) {
        delete g_scripts[i];
        MemoryManager_Free(g_scriptNames[i]);
    }
    MemoryManager_Free(g_scripts);
    MemoryManager_Free(g_scriptNames);
    // Starts zeroed, which is what makes a skipped slot read as empty; the extra element keeps the
    // size above zero when count is 0.
    g_scripts = (CScript**)MemoryManager_Alloc(sizeof(CScript*) * (count + 1), __FILE__, __LINE__, true);
    g_scriptNames = (char**)MemoryManager_Alloc(sizeof(char*) * (count + 1), __FILE__, __LINE__, true);
    // Set before the entries are read, so that scripts loaded before a failing entry can be
    // reached and are freed by the next load.
    g_scriptCount = (int)count;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = ReadU32(chunk + 4 + 4 * i);
        if (offset == 0) continue;
        // Subtracting keeps the test from overflowing. With 100 bytes of data, offset 92 leaves
        // exactly the 8 bytes needed and passes, while 93 fails.
        if (GameData_Base == nullptr || offset > GameData_Size || GameData_Size - offset < 8) return false;
        CScript* script = new CScript();
        script->LoadFromChunk(GameData_Base + offset);
        g_scripts[i] = script;
        g_scriptNames[i] = VM_StrDup(script->name);
    }
    return true;
}

bool Script_LoadGlobalInit(const uint8_t* chunk, size_t size)
{
    // The old list goes before any check, so a failed load leaves an empty list rather than the
    // previous one.
    MemoryManager_Free(g_globalInit);
    g_globalInit = nullptr;
    g_globalInitCount = 0;
    if (chunk == nullptr || size < 4) return false;
    uint32_t count = ReadU32(chunk);
    if (count > (size - 4) / 4) return false;
    g_globalInit = (int*)MemoryManager_Alloc(sizeof(int) * (count + 1), __FILE__, __LINE__, true);
    for (uint32_t i = 0; i < count; i++) g_globalInit[i] = (int)ReadU32(chunk + 4 + 4 * i);
    g_globalInitCount = (int)count;
    return true;
}

// The order matters: every script is compiled first, so the global code and the start-up scripts
// run after it find the code objects in place. The first script that fails to compile ends the
// preparation before any code has run.
bool Script_Prepare()
{
    for (int i = 0; i < g_scriptCount; i++) {
        CScript* script = g_scripts[i];
        if (script == nullptr || script->Compile()) continue;
        const char* last = Error_GetLastText();
        const char* name = script->name ? script->name : "";
        // The fixed wording, the line break and the terminator take 31 bytes, so the 64 added
        // leave room to spare.
        size_t bytes = strlen(name) + (last ? strlen(last) : 0) + 64;
        char* text = (char*)MemoryManager_Alloc(bytes, __FILE__, __LINE__, false);
        snprintf(text, bytes, "COMPILATION ERROR in Script: %s\n%s", name, last ? last : "");
        Error_Show(text, 1);
        MemoryManager_Free(text);
        return false;
    }
    for (int i = 0; i < g_globalInitCount; i++) {
        // Each unit runs once with the global object as both self and other, and its code object
        // is deleted straight after.
        CCode* code = CCode::Construct(g_globalInit[i], 0);
        RValue result = {};
        result.kind = KIND_UNDEFINED;
        auto* global = reinterpret_cast<CInstance*>(GlobalObject);
        Code_ExecuteEvent(global, global, code, &result, 0);
        RValue_Release(&result);
        delete code;
    }
    if (ScriptObjectModeFlag) {
        for (int i = 0; i < g_scriptCount; i++) {
            CScript* script = g_scripts[i];
            // Only code that begins at offset 0 runs at start-up; other scripts wait to be called.
            if (script == nullptr || script->code == nullptr || script->code->startOffset != 0) continue;
            RValue result = {};
            result.kind = KIND_UNDEFINED;
            Script_Perform(i, reinterpret_cast<CInstance*>(GlobalObject), reinterpret_cast<CInstance*>(GlobalObject), 0, &result, nullptr);
            RValue_Release(&result);
        }
    }
    return true;
}

int Script_Count() { return g_scriptCount; }

CScript* Script_Get(int index)
{
    if (index < 0 || index >= g_scriptCount) return nullptr;
    return g_scripts[index];
}

bool Script_Exists(int index) { return Script_Get(index) != nullptr; }

// Never returns null, so the result can go straight into a message.
const char* Script_GetName(int index)
{
    if (index < 0 || index >= g_scriptCount || g_scripts[index] == nullptr || g_scriptNames[index] == nullptr) {
        return "<undefined>";
    }
    return g_scriptNames[index];
}

int Script_Find(const char* name)
{
    if (name == nullptr) return -1;
    // Searching from the end makes the later duplicate win: with the same name at 2 and 5, the
    // answer is 5.
    for (int i = g_scriptCount - 1; i >= 0; i--) {
        if (g_scripts[i] && g_scriptNames[i] && strcmp(g_scriptNames[i], name) == 0) return i;
    }
    return -1;
}

// False means only that the script does not exist. One without byte code counts as performed and
// leaves result untouched.
bool Script_Perform(int index, CInstance* self, CInstance* other, int argCount, RValue* result, ArrayRow* arguments)
{
    CScript* script = Script_Get(index);
    if (script == nullptr) return false;
    CCode* code = script->code;
    if (code == nullptr || code->byteCode == nullptr || code->byteCode->length == 0) return true;
    RValue* values = arguments ? arguments->elements : nullptr;
    // Without an argument array the count must drop to 0, or the release loop below would index a
    // null pointer.
    if (values == nullptr) argCount = 0;
    // The run gets the arguments itself: VM_Exec sets the argument globals
    // of the run it starts, so setting them around the call would not reach
    // the script.
    EvaluationFailedFlag = false;
    if (code->kind == 1) VM_Exec(code, self, other, result, nullptr, argCount, values, nullptr);
    // The run uses up its arguments: the values are released here, so the caller must not read
    // them afterwards.
    for (int i = 0; i < argCount; i++) RValue_Release(&values[i]);
    return true;
}
