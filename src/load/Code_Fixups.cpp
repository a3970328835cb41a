// Variable and function reference chains and the old instruction numbering.
#include "load/Code_Fixups.h"

#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "data/ChunkReader.h"
#include "data/GameHeader.h"
#include "data/GameImage.h"
#include "vm/Code_Function.h"
#include "vm/Code_Variable.h"
#include "vm/VMBuffer.h"

// The CODE chunk's data as offsets in the image, and one bit per word of it
// for each operand a chain has patched.
static uint32_t g_codeStart;
static uint32_t g_codeEnd;
// One bit per code word, owned here. Null means no code range has been set, and WalkChain then
// refuses any chain that has references.
static uint8_t* g_patched;

void Code_Fixups_Reset()
{
    MemoryManager_Free(g_patched);
    g_patched = nullptr;
    g_codeStart = g_codeEnd = 0;
}

// Must run before VARI_Load and FUNC_Load, because WalkChain checks each reference against this
// range. Resetting first releases the bitmap of an earlier image, so bits from it cannot be
// mistaken for loops in this one.
void Code_Fixups_SetCode(const FormChunk* code)
{
    Code_Fixups_Reset();
    g_codeStart = (uint32_t)(code->data - code->base);
    g_codeEnd = g_codeStart + code->size;
    // Both divisions round up by adding one, so a partial word or byte still gets room: 64 bytes
    // of code give 17 words and 3 bitmap bytes. The bits have to start at zero, since a set bit
    // means already patched.
    size_t words = code->size / 4 + 1;
    g_patched = (uint8_t*)MemoryManager_Alloc(words / 8 + 1, __FILE__, __LINE__, true);
}

// Ends the load after a name that cannot be placed.
static bool FatalName(const char* format, const char* name)
{
    char text[1024];
    snprintf(text, sizeof text, format, name);
    Error_Show(text, 1);
    Error_Exit(1);
    // Reached only if Error_Exit returns; the flag and the false result then stop the load, and
    // callers can return this call directly.
    Form_Damaged = true;
    return false;
}

// Walks one chain of count references from first, writing each operand with
// fill (the old operand in, the new one out) after taking the distance to the
// next reference from the old operand.
typedef uint32_t (*OperandFill)(uint32_t old, int32_t id, int32_t* distance);

// Patches the image in place. A count of zero succeeds without looking at first, which may then
// hold anything. When a later link fails, the operands before it stay patched, so the image is
// unusable after a false result.
static bool WalkChain(const FormChunk* chunk, const char* name, int32_t count, int32_t first, int32_t id,
                      OperandFill fill)
{
    if (count < 0) return Form_Fail(chunk, "%s has a negative reference count %d", name, count);
    if (count == 0) return true;
    if (g_patched == nullptr) return Form_Fail(chunk, "%s has references but no CODE chunk came before", name);
    // 64 bits wide so that adding a signed distance from a damaged file cannot wrap back into the
    // valid range.
    int64_t reference = first;
    uint8_t* image = (uint8_t*)chunk->base;
    for (int32_t i = 0; i < count; i++) {
        // The instruction word and its operand, 8 bytes together, must lie inside the code.
        // Alignment is measured from the start of the code, not of the image.
        if (reference < g_codeStart || reference + 8 > g_codeEnd || ((reference - g_codeStart) & 3) != 0) {
            return Form_Fail(chunk, "reference %d of %s at offset %lld leaves the code", i, name, (long long)reference);
        }
        // With code starting at 1000, a reference at 1008 has its operand at 1012, which is word
        // 3: bit 3 of byte 0.
        uint32_t word = (uint32_t)(reference + 4 - g_codeStart) / 4;
        if (g_patched[word / 8] & (1u << (word % 8))) {
            return Form_Fail(chunk, "reference %d of %s at offset %lld was already patched (the chain loops)", i, name,
                             (long long)reference);
        }
        g_patched[word / 8] |= (uint8_t)(1u << (word % 8));
        uint8_t* operand = image + reference + 4;
        int32_t distance;
        uint32_t value = fill(Form_ReadU32(operand), id, &distance);
        memcpy(operand, &value, 4);
        // The distance counts from the instruction, not from its operand. The last link's distance
        // is added too but never checked, because the loop ends first.
        reference += distance;
    }
    return true;
}

static uint32_t FillVariableOld(uint32_t old, int32_t id, int32_t* distance)
{
    *distance = (int32_t)(old << 3) >> 3;  // low 29 bits, sign-extended
    return ((uint32_t)id & 0x0FFFFFFF) | (old & 0xF0000000);
}

static uint32_t FillVariableNew(uint32_t old, int32_t id, int32_t* distance)
{
    *distance = (int32_t)(old << 4) >> 4;  // low 28 bits, sign-extended
    // The top four bits survive and the id replaces the distance: 0xAFFFFFF8 gives distance -8,
    // and with id 100005 the operand becomes 0xA00186A5.
    return ((uint32_t)id & 0x0FFFFFFF) | (old & 0xF0000000);
}

// Here the whole operand is the distance, so no bits of it are kept.
static uint32_t FillFunction(uint32_t old, int32_t id, int32_t* distance)
{
    *distance = (int32_t)old;
    return (uint32_t)id;
}

// Slots give ids 100000 + slot, which must fit the operand's 28 bits.
static const int32_t MAX_SLOT = 0x0FFFFFFF - 100000;

// Older records are 12 bytes: name, reference count, first reference. Newer ones are 20, with
// scope and slot after the name, and follow three counts.
bool VARI_Load(const FormChunk* chunk)
{
    ChunkReader reader = {chunk};
    VARI_GlobalCount = VARI_InstanceCount = VARI_LocalCount = 0;
    bool newer = GameHeader.newerFixups;
    uint32_t at = 0;
    uint32_t recordSize = newer ? 20 : 12;
    if (newer) {
        uint32_t globals, instances, locals;
        if (!reader.U32(0, &globals, "global variable count") ||
            !reader.U32(4, &instances, "instance variable count") || !reader.U32(8, &locals, "local variable count")) {
            return false;
        }
        if (instances == 0) instances = 2;
        // Every named slot has a record; larger counts would only size tables
        // from a damaged word.
        uint32_t records = (chunk->size - 12) / recordSize;
        // The extra 2 lets the default instance count above pass even when the chunk holds no
        // records.
        if (globals > records || instances > records + 2 || locals > 0xFFFF) {
            return Form_Fail(chunk, "variable counts %u, %u, %u do not fit its %u records", globals, instances, locals,
                             records);
        }
        VARI_GlobalCount = (int)globals;
        VARI_InstanceCount = (int)instances;
        VARI_LocalCount = (int)locals;
        if (!Code_Variable_InitTables((int)globals, (int)instances))
            return Form_Fail(chunk, "no memory for %u global and %u instance variable names", globals, instances);
        dbg_csol->Output("got %d global variables\n", VARI_GlobalCount);
        dbg_csol->Output("got %d instance variables\n", VARI_InstanceCount);
        dbg_csol->Output("got %d local variables\n", VARI_LocalCount);
        at = 12;
    }
    // Bytes left over that are too few for a record are ignored: 30 bytes in the older layout give
    // records at 0 and 12, and the last 6 are skipped.
    for (; chunk->size - at >= recordSize; at += recordSize) {
        const uint8_t* record = chunk->data + at;
        const char* name;
        if (!reader.Text(Form_ReadU32(record), &name, "variable name")) return false;
        if (name == nullptr) return Form_Fail(chunk, "variable record at %u has no name", at);
        int id;
        const uint8_t* chain = record + 4;
        if (newer) {
            int32_t scope = Form_ReadI32(record + 4);
            int32_t slot = Form_ReadI32(record + 8);
            // -6 is the one negative slot accepted. The upper limit matters because the fill
            // functions mask the id to 28 bits and would silently cut a larger one.
            if (slot != -6 && (slot < 0 || slot > MAX_SLOT)) {
                return Form_Fail(chunk, "variable %s has slot %d outside the variable ids", name, slot);
            }
            id = Code_Variable_SetName(name, slot == -6 ? -6 : scope, slot);
            chain = record + 12;
        } else {
            id = Code_Variable_FindOrAdd(name);
        }
        if (id < 0) return FatalName("Error on load\nUnable to find variable %s\n", name);
        if (!WalkChain(chunk, name, Form_ReadI32(chain), Form_ReadI32(chain + 4), id,
                       newer ? FillVariableNew : FillVariableOld)) {
            return false;
        }
    }
    return true;
}

static bool FUNC_Record(const FormChunk* chunk, const uint8_t* record)
{
    ChunkReader reader = {chunk};
    const char* name;
    if (!reader.Text(Form_ReadU32(record), &name, "function name")) return false;
    int id;
    if (!Code_Function_Find(name, &id)) return FatalName("Error on load\nUnable to find function %s\n", name ? name : "");
    return WalkChain(chunk, name, Form_ReadI32(record + 4), Form_ReadI32(record + 8), id, FillFunction);
}

bool FUNC_Load(const FormChunk* chunk)
{
    if (!GameHeader.newerFixups) {
        for (uint32_t at = 0; chunk->size - at >= 12; at += 12) {
            if (!FUNC_Record(chunk, chunk->data + at)) return false;
        }
        return true;
    }
    ChunkReader reader = {chunk};
    uint32_t count;
    if (!reader.U32(0, &count, "function count")) return false;
    // Multiplied in 64 bits: a count of 357913942 times 12 would wrap to 8 in 32 bits and pass.
    if ((uint64_t)count * 12 > chunk->size - 4) {
        return Form_Fail(chunk, "function count %u runs past the chunk's %u bytes", count, chunk->size);
    }
    for (uint32_t i = 0; i < count; i++) {
        if (!FUNC_Record(chunk, chunk->data + 4 + 12 * i)) return false;
    }
    // Counted from the start of the image, not the chunk: three records put the block 40 bytes
    // past the chunk's data.
    size_t block = (size_t)(chunk->data - chunk->base) + 4 + 12 * (size_t)count;
    if (!Code_Variable_LoadLocalNames(chunk->base, chunk->baseSize, block)) {
        return Form_Fail(chunk, "the code-locals block at offset %zu runs past the file", block);
    }
    return true;
}

// 1 becomes 5, 16 becomes 20, 23 becomes 22 and 30 becomes 29; 0 and 31 stay. As 17 to 22 all
// become 21, the caller has to save which one it was.
int Code_RemapOpcode(int old)
{
    if (old >= 1 && old <= 16) return old + 4;
    if (old >= 17 && old <= 22) return 21;
    if (old >= 23 && old <= 30) return old - 1;
    return old;
}

// Must run only once per image, since a second pass would remap again: 1 to 5, then 5 to 9.
bool Code_RemapOpcodes(const FormChunk* chunk)
{
    if (GameHeader.newerFixups) return true;
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* entries;
    if (!reader.Table(0, &count, &entries, "code entry table")) return false;
    uint8_t* image = (uint8_t*)chunk->base;
    for (uint32_t i = 0; i < count; i++) {
        // Each entry is an offset in the image; the code length is at entry + 4 and the code
        // itself starts at entry + 8.
        uint32_t entry = entries[i];
        if (!reader.Record(entry, 8, "code entry")) return false;
        uint32_t length = Form_ReadU32(image + entry + 4);
        uint64_t start = (uint64_t)entry + 8;
        if (!reader.Record(start, length, "byte code")) return false;
        uint64_t end = start + length;
        for (uint64_t at = start; at < end;) {
            if (end - at < 4) return Form_Fail(chunk, "code entry %u ends inside an instruction", i);
            uint32_t word = Form_ReadU32(image + at);
            int remapped = Code_RemapOpcode((int)((word >> 24) & 0x1F));
            uint32_t value = (word & 0xE0FFFFFF) | ((uint32_t)remapped << 24);
            // Stores which of the six merged numbers it was, as 1 to 6, in bits 8 to 15:
            // 0x13000000 becomes 0x15000300.
            if (remapped == 21) value = (value & 0xFFFF00FF) | ((((word >> 24) - 16) & 0xFF) << 8);
            memcpy(image + at, &value, 4);
            at += 4;
            // Steps over the operand so its bytes are not rewritten as an instruction.
            if (word & 0x40000000) at += (uint64_t)VM_OperandSize((int)((word >> 16) & 0xFF));
            if (at > end) return Form_Fail(chunk, "code entry %u ends inside an operand", i);
        }
    }
    return true;
}
