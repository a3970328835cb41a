// The bounded chunk reader and the damage report.
#include "data/ChunkReader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Console.h"

// Checks positions and offsets before any byte of the game file is used, and records the first
// damage found. The ChunkReader methods send their failures to Form_Fail, which logs, stores the
// text and sets this flag, then returns false so that a caller can pass the failure on in one
// statement. While the flag is set, further failures still return false but add no line.
bool Form_Damaged;
// The first reason is kept: Form_SetFailureText fills it only while empty, and passing null clears
// it for another load.
static std::string g_failureText;

// The copy lets p have any alignment, where a cast pointer would need a multiple of 4.
uint32_t Form_ReadU32(const uint8_t* p)
{
    uint32_t value;
    memcpy(&value, p, 4);
    return value;
}

int32_t Form_ReadI32(const uint8_t* p) { return (int32_t)Form_ReadU32(p); }

void Form_TagText(uint32_t tag, char out[5])
{
    // The lowest byte comes first, matching FormTag: 0x444E4742 gives 42, 47, 4E, 44 in
    // hexadecimal, which is "BGND".
    for (int i = 0; i < 4; i++) {
        char c = (char)(tag >> (8 * i));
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
        // The longest message, 511 characters, plus 31 of prefix and tag fits in the 600 bytes.
        char line[600];
        if (chunk) snprintf(line, sizeof line, "Damaged game file: %s chunk: %s", tag, what);
        else snprintf(line, sizeof line, "Damaged game file: %s", what);
        dbg_csol->Output("%s\n", line);
        g_failureText = line;
    }
    Form_Damaged = true;
    return false;
}

bool ChunkReader::U32(uint32_t at, uint32_t* out, const char* what) const
{
    // Testing at against the size first keeps the subtraction from wrapping. In a 10-byte chunk, 6
    // leaves 4 bytes and passes, while 7 leaves 3 and fails.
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
    // In 32 bits a count of 0x40000000 times 4 would wrap to 0 and pass the test. The subtraction
    // below cannot wrap, because U32 has already found 4 bytes at this position.
    uint64_t bytes = (uint64_t)*count * 4;
    if (bytes > chunk->size - at - 4) {
        return Form_Fail(chunk, "%s count %u runs past the chunk's %u bytes", what, *count, chunk->size);
    }
    const uint8_t* first = chunk->data + at + 4;
    if (((uintptr_t)first & 3) != 0) return Form_Fail(chunk, "%s is not word aligned", what);
    *entries = (const uint32_t*)first;
    return true;
}

bool ChunkReader::Record(uint64_t offset, uint64_t bytes, const char* what) const
{
    // Offset and length are compared separately, never added, so huge values cannot wrap into
    // range.
    if (offset > chunk->baseSize || bytes > chunk->baseSize - offset) {
        return Form_Fail(chunk, "%s at offset %llu (%llu bytes) lies outside the file", what,
                         (unsigned long long)offset, (unsigned long long)bytes);
    }
    return true;
}

bool ChunkReader::Text(uint32_t offset, const char** out, const char* what) const
{
    *out = nullptr;
    if (offset == 0) return true;
    // The search for the zero byte stops at the end of the image, so a text accepted here can be
    // read with the ordinary string functions.
    if (offset >= chunk->baseSize || memchr(chunk->base + offset, 0, chunk->baseSize - offset) == nullptr) {
        return Form_Fail(chunk, "%s at offset %u is not a terminated text inside the file", what, offset);
    }
    *out = (const char*)chunk->base + offset;
    return true;
}
