// Code objects: construction from the game data's code entries through one
// bounded reader, the code list, the code table and execution.
#include "vm/CCode.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "data/GameImage.h"
#include "vm/Profiler.h"
#include "vm/Script.h"
#include "vm/VM_Exec.h"

// Turns code entries of the loaded game data into CCode objects and runs them. The constructor
// reads an entry with bounds checks, points VMBuffer records at the words inside the image and
// links the object at the head of a global list; Code_Create also puts it in a growing index
// table. Code_Execute hands an object to VM_Exec. The records are held apart from the objects, so
// deleting an object leaves its records in place.
CCode* Code_ListHead;
int Code_LiveCount;

static CCode** g_codeTable;
static int g_codeCapacity;
static int g_codeUsed;

// Buffer records made by code objects; they outlive the code objects.
static std::vector<VMBuffer*>& MadeBuffers()
{
    static std::vector<VMBuffer*> buffers;
    return buffers;
}

static VMBuffer* NewBuffer()
{
    auto* buffer = new VMBuffer();
    MadeBuffers().push_back(buffer);
    return buffer;
}

void Code_ReleaseBuffers()
{
    Script_TableChanged();
    for (VMBuffer* buffer : MadeBuffers()) delete buffer;
    MadeBuffers().clear();
    // Objects still listed would point at deleted records; with byteCode null, Code_Execute skips
    // them.
    for (CCode* code = Code_ListHead; code; code = code->next) {
        code->byteCode = nullptr;
        code->lineTable = nullptr;
    }
}

// Bounded reads of the game image and of the debug information.
struct ImageReader {
    const uint8_t* base;
    uint32_t size;

    // Subtracts only once offset <= size holds, so nothing wraps: with size 100, offset 96 allows
    // up to 4 bytes and offset 101 fails at once.
    bool Has(uint64_t offset, uint64_t bytes) const { return base && offset <= size && bytes <= size - offset; }
    uint32_t U32(uint32_t offset) const
    {
        uint32_t value;
        // Copied rather than read through a pointer, since an entry offset need not be a multiple
        // of 4. Callers check the range with Has first.
        memcpy(&value, base + offset, 4);
        return value;
    }
    // Tests the final address, not the offset, because the words are later used in place through a
    // uint32_t pointer.
    bool WordAligned(uint64_t offset) const { return ((uintptr_t)(base + offset) & 3) == 0; }
    const char* Text(uint32_t offset) const
    {
        if (offset == 0 || !Has(offset, 1)) return nullptr;
        return memchr(base + offset, 0, size - offset) ? (const char*)base + offset : nullptr;
    }
};

static void Code_ReadDebugInfo(CCode* code, int index)
{
    ImageReader debug = {DebugInfo_Base, DebugInfo_Size};
    if (DebugInfo_Base == nullptr || index >= DebugInfo_Count) return;
    if (DebugInfo_SourceOffsets && DebugInfo_SourceOffsets[index] != 0) {
        uint32_t at = DebugInfo_SourceOffsets[index];
        if (debug.Has(at, 4)) {
            uint32_t textOffset = debug.U32(at);
            if (textOffset != 0) code->sourceText = debug.Text(textOffset);
        }
    }
    if (DebugInfo_LineOffsets && DebugInfo_LineOffsets[index] != 0) {
        uint32_t at = DebugInfo_LineOffsets[index];
        if (!debug.Has(at, 4) || !debug.WordAligned(at)) return;
        uint32_t words = debug.U32(at);
        // Widened before the multiplication: 0x40000001 words would come to 4 bytes in 32 bits and
        // pass.
        if (!debug.Has((uint64_t)at + 4, (uint64_t)words * 4)) return;
        VMBuffer* table = NewBuffer();
        table->code = (uint32_t*)(debug.base + at + 4);
        // Counts whole pairs of words, in bytes: 7 words give 7 / 2 * 8 = 24, leaving out the odd
        // last word.
        table->length = (int32_t)(words / 2 * 8);
        code->lineTable = table;
    }
}

// An entry that does not lie inside the game image keeps a buffer that the
// prepare pass refuses, so running it is reported instead of read.
static void Code_ReadEntry(CCode* code, int index)
{
    ImageReader image = {GameData_Base, GameData_Size};
    bool newLayout = GameData_BytecodeVersion > 14;
    VMBuffer* buffer = NewBuffer();
    code->byteCode = buffer;
    uint32_t entry = GameData_CodeOffsets ? GameData_CodeOffsets[index] : 0;
    if (!image.Has(entry, newLayout ? 20 : 8)) {
        // A length of 1 gets past the length test in Code_Execute; with 0 the code would be
        // skipped without a report.
        buffer->length = 1;
        buffer->refusal = "code entry outside the game data";
        return;
    }
    code->name = image.Text(image.U32(entry));
    uint32_t length = image.U32(entry + 4);
    uint64_t position = (uint64_t)entry + 8;
    if (newLayout) {
        uint32_t counts = image.U32(entry + 8);
        // The word at entry + 12 is a signed distance from its own position: entry 1000 with -200
        // gives 812. A result below zero wraps to a huge unsigned value, which Has refuses.
        position = (uint64_t)entry + 12 + (int64_t)(int32_t)image.U32(entry + 12);
        // Low half locals, high half arguments: 0x00020005 means 5 locals and 2 arguments.
        code->localsCount = (int)(counts & 0xFFFF);
        code->argumentCount = (int)(counts >> 16);
        code->startOffset = (int)image.U32(entry + 16);
        buffer->entryOffset = code->startOffset;
        buffer->locals = code->localsCount;
        buffer->arguments = code->argumentCount;
    } else {
        // The counts word is already byte code here: locals may use every
        // slot of the game's locals object.
        buffer->locals = VARI_LocalCount;
    }
    if (length > 0x7FFFFFFF || !image.Has(position, length) || !image.WordAligned(position)) {
        buffer->length = length ? (int32_t)(length & 0x7FFFFFFF) : 1;
        buffer->refusal = "byte code outside the game data";
        return;
    }
    buffer->length = (int32_t)length;
    buffer->code = (uint32_t*)(GameData_Base + position);
}

// An index past the last entry still makes a listed and counted object, while a negative one stays
// off the list. The destructor copes with both, since it lowers the count only when it finds
// itself.
CCode::CCode(int codeIndex, int flag)
    : next(nullptr), kind(1), sourceText(nullptr), byteCode(nullptr), lineTable(nullptr), name(nullptr),
      codeIndex(codeIndex), startOffset(0), localsCount(0), argumentCount(0)
{
    if (codeIndex < 0 || codeIndex >= GameData_CodeCount) {
        sourceText = "";
    } else {
        Code_ReadEntry(this, codeIndex);
        Code_ReadDebugInfo(this, codeIndex);
    }
    if (codeIndex >= 0) {
        next = Code_ListHead;
        Code_ListHead = this;
        Code_LiveCount++;
    }
}

CCode* CCode::Construct(int codeIndex, int flag) { return new CCode(codeIndex, flag); }

CCode::~CCode()
{
    // A call site may hold this code object.
    Script_TableChanged();
    for (CCode** link = &Code_ListHead; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            Code_LiveCount--;
            break;
        }
    }
}

int Code_Create(int codeIndex, int flag)
{
    if (g_codeUsed >= g_codeCapacity) {
        // The first table has room for every code entry; later ones grow by half, rounded up: 5
        // becomes (15 + 1) / 2 = 8.
        int capacity = g_codeCapacity == 0 ? GameData_CodeCount : (3 * g_codeCapacity + 1) / 2;
        // A game without code entries still gets room for the new slot.
        if (capacity <= g_codeUsed) capacity = g_codeUsed + 1;
        // A table that cannot grow stays as it was: -1.
        CCode** grown = (CCode**)Code_Realloc(g_codeTable, sizeof(CCode*) * (size_t)capacity);
        if (grown == nullptr) return -1;
        g_codeTable = grown;
        g_codeCapacity = capacity;
    }
    CCode* code = nullptr;
    // Without a code object the slot is still used up and holds null, which Code_Get then returns
    // just as it does for a bad index.
    if (codeIndex != -1 && GameData_HasCodeChunk) code = new CCode(codeIndex, flag);
    g_codeTable[g_codeUsed] = code;
    return g_codeUsed++;
}

CCode* Code_Get(int tableIndex)
{
    if (tableIndex < 0 || tableIndex >= g_codeUsed) return nullptr;
    return g_codeTable[tableIndex];
}

int Code_TableCapacity() { return g_codeCapacity; }

void Code_ClearTable()
{
    for (int i = 0; i < g_codeUsed; i++) delete g_codeTable[i];
    Code_Free(g_codeTable);
    g_codeTable = nullptr;
    g_codeCapacity = 0;
    g_codeUsed = 0;
}

void Code_DeleteList()
{
    // The table goes first: its objects are on the list too, and deleting them from there would
    // leave the table with dangling pointers to delete again. The loop below ends because each
    // destructor unlinks its object from the head.
    Code_ClearTable();
    while (Code_ListHead) delete Code_ListHead;
}

int Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag)
{
    // Cleared before the test, so code that is skipped does not leave the failure of an earlier
    // run behind.
    EvaluationFailedFlag = false;
    if (code && code->kind == 1 && code->byteCode && code->byteCode->length >= 1) {
        if (g_ProfilingActive) g_Profiler.Push(PROFILE_CODE, code->codeIndex);
        VM_Exec(code, self, other, result, nullptr, 0, nullptr, nullptr);
        if (g_ProfilingActive) g_Profiler.Pop();
    }
    // Also 1 when the code was skipped, so the result does not tell whether anything ran.
    return 1;
}

int Code_ExecuteEvent(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag)
{
    Code_Execute(self, other, code, result, flag);
    return 1;
}

int Code_ExecuteScript(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag)
{
    Code_Execute(self, other, code, result, flag);
    return 1;
}

void* Code_Alloc(size_t size) { return MemoryManager_Alloc(size, __FILE__, __LINE__, false); }

void* Code_Realloc(void* block, size_t size) { return MemoryManager_Realloc(block, size, __FILE__, __LINE__); }

void Code_Free(void* block) { MemoryManager_Free(block); }
