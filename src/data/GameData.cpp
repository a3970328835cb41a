// Game image tables and the bounded chunk reader.
#include "data/GameData.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Console.h"

// Keeps the loaded image's base, size and table pointers in globals, looks up texts in that image,
// and gives chunk handlers bounded reads. Positions inside a chunk go through U32, I32 and Table,
// while image offsets go through Record and Text. A read that does not fit ends in Form_Fail,
// which records the first damage and returns false, so a caller can pass the failure straight up.
// GameData_Reset returns the globals and the failure text to their starting values.
const uint8_t* GameData_Base;
uint32_t GameData_Size;
int GameData_BytecodeVersion;
bool GameData_HasCodeChunk;
int GameData_CodeCount;
const uint32_t* GameData_CodeOffsets;
int GameStrings_Count;
const uint32_t* GameStrings_Offsets;
int GameData_TPageCount;
const uint32_t* GameData_TPageOffsets;
const uint8_t* DebugInfo_Base;
uint32_t DebugInfo_Size;
int DebugInfo_Count;
const uint32_t* DebugInfo_LineOffsets;
const uint32_t* DebugInfo_SourceOffsets;
int DebugInfo_InstanceCount;
const uint32_t* DebugInfo_InstanceNames;
int VARI_GlobalCount;
int VARI_InstanceCount = 1;
int VARI_LocalCount;
bool Form_Damaged;
static std::string g_failureText;

const char* GameData_Text(uint32_t offset)
{
    if (offset == 0 || GameData_Base == nullptr || offset >= GameData_Size) return nullptr;
    // The search is limited to the bytes left in the image, so a text without a closing zero gives
    // null instead of a pointer that readers would follow past the end.
    const void* end = memchr(GameData_Base + offset, 0, GameData_Size - offset);
    return end ? (const char*)GameData_Base + offset : nullptr;
}

const char* GameStrings_Get(int index, int* length)
{
    if (index < 0 || index >= GameStrings_Count || GameStrings_Offsets == nullptr) return nullptr;
    uint32_t offset = GameStrings_Offsets[index];
    // Five bytes is the smallest entry: a four-byte length and the closing zero. The offset is
    // compared with the size before subtracting, because the unsigned difference would otherwise
    // wrap.
    if (offset == 0 || GameData_Base == nullptr || offset > GameData_Size || GameData_Size - offset < 5) return nullptr;
    uint32_t bytes;
    memcpy(&bytes, GameData_Base + offset, 4);
    // With a size of 100 and an offset of 90, bytes may be at most 5, and the zero is then
    // expected at 99, the last byte.
    if (bytes > GameData_Size - offset - 5 || GameData_Base[offset + 4 + bytes] != 0) return nullptr;
    if (length) *length = (int)bytes;
    return (const char*)GameData_Base + offset + 4;
}

void GameData_Reset()
{
    GameData_Base = nullptr;
    GameData_Size = 0;
    GameData_BytecodeVersion = 0;
    GameData_HasCodeChunk = false;
    GameData_CodeCount = 0;
    GameData_CodeOffsets = nullptr;
    GameStrings_Count = 0;
    GameStrings_Offsets = nullptr;
    GameData_TPageCount = 0;
    GameData_TPageOffsets = nullptr;
    DebugInfo_Base = nullptr;
    DebugInfo_Size = 0;
    DebugInfo_Count = 0;
    DebugInfo_LineOffsets = nullptr;
    DebugInfo_SourceOffsets = nullptr;
    DebugInfo_InstanceCount = 0;
    DebugInfo_InstanceNames = nullptr;
    VARI_GlobalCount = 0;
    VARI_InstanceCount = 1;
    VARI_LocalCount = 0;
    Form_Damaged = false;
    g_failureText.clear();
}

uint32_t Form_ReadU32(const uint8_t* p)
{
    uint32_t value;
    memcpy(&value, p, 4);
    return value;
}

int32_t Form_ReadI32(const uint8_t* p) { return (int32_t)Form_ReadU32(p); }

void Form_TagText(uint32_t tag, char out[5])
{
    for (int i = 0; i < 4; i++) {
        char c = (char)(tag >> (8 * i));
        // Where char is signed, bytes from 128 up are negative and fail the first test; where it
        // is unsigned, they fail the second.
        out[i] = c >= 32 && c < 127 ? c : '?';
    }
    out[4] = '\0';
}

const char* Form_FailureText() { return g_failureText.c_str(); }

void Form_SetFailureText(const char* text)
{
    if (text == nullptr) g_failureText.clear();
    else if (g_failureText.empty()) g_failureText = text;
}

bool Form_Fail(const FormChunk* chunk, const char* format, ...)
{
    char what[512];
    va_list args;
    va_start(args, format);
    vsnprintf(what, sizeof what, format, args);
    va_end(args);
    char tag[5] = "file";
    if (chunk) Form_TagText(chunk->tag, tag);
    // Only the first damage is reported: later passes stop at it.
    if (!Form_Damaged) {
        char line[600];
        if (chunk) snprintf(line, sizeof line, "Damaged game file: %s chunk: %s", tag, what);
        else snprintf(line, sizeof line, "Damaged game file: %s", what);
        dbg_csol->Output("%s\n", line);
        g_failureText = line;
    }
    // Stays set until GameData_Reset, which is what keeps later failures from being logged or
    // replacing the text.
    Form_Damaged = true;
    return false;
}

bool ChunkReader::U32(uint32_t at, uint32_t* out, const char* what) const
{
    // Written as a subtraction because at + 4 could wrap for a position near the top of the 32-bit
    // range.
    if (at > chunk->size || chunk->size - at < 4) {
        return Form_Fail(chunk, "%s at %u runs past the chunk's %u bytes", what, at, chunk->size);
    }
    *out = Form_ReadU32(chunk->data + at);
    return true;
}

bool ChunkReader::I32(uint32_t at, int32_t* out, const char* what) const
{
    uint32_t value;
    if (!U32(at, &value, what)) return false;
    *out = (int32_t)value;
    return true;
}

bool ChunkReader::Table(uint32_t at, uint32_t* count, const uint32_t** entries, const char* what) const
{
    if (!U32(at, count, what)) return false;
    // Widened first: a count of 0x40000001 times 4 would wrap to 4 in 32 bits and pass the check.
    // The subtraction below cannot wrap, since U32 has shown that four bytes exist at this
    // position.
    uint64_t bytes = (uint64_t)*count * 4;
    if (bytes > chunk->size - at - 4) {
        return Form_Fail(chunk, "%s count %u runs past the chunk's %u bytes", what, *count, chunk->size);
    }
    const uint8_t* first = chunk->data + at + 4;
    // Tests the address in memory, not the position in the chunk, because the entries are used in
    // place through a uint32_t pointer.
    if (((uintptr_t)first & 3) != 0) return Form_Fail(chunk, "%s is not word aligned", what);
    *entries = (const uint32_t*)first;
    return true;
}

bool ChunkReader::Record(uint64_t offset, uint64_t bytes, const char* what) const
{
    if (offset > chunk->baseSize || bytes > chunk->baseSize - offset) {
        return Form_Fail(chunk, "%s at offset %llu (%llu bytes) lies outside the file", what,
                         (unsigned long long)offset, (unsigned long long)bytes);
    }
    return true;
}

bool ChunkReader::Text(uint32_t offset, const char** out, const char* what) const
{
    *out = nullptr;
    // Offset 0 means no text and counts as success, so callers must be ready for a null result
    // even when this returns true.
    if (offset == 0) return true;
    if (offset >= chunk->baseSize || memchr(chunk->base + offset, 0, chunk->baseSize - offset) == nullptr) {
        return Form_Fail(chunk, "%s at offset %u is not a terminated text inside the file", what, offset);
    }
    *out = (const char*)chunk->base + offset;
    return true;
}
