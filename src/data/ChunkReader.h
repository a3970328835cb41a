// The one bounded reader that every chunk handler reads through: chunk tags,
// the chunk as the passes see it, the damage report and the checked reads.
// Every read is checked against the chunk or the image first. Game thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>

// Four ASCII letters compared as one little-endian word.
constexpr uint32_t FormTag(const char (&text)[5])
{
    return (uint32_t)(uint8_t)text[0] | (uint32_t)(uint8_t)text[1] << 8 | (uint32_t)(uint8_t)text[2] << 16 |
           (uint32_t)(uint8_t)text[3] << 24;
}

// One chunk as the passes see it: its tag, and its data inside an image.
struct FormChunk {
    uint32_t tag;
    const uint8_t* data;
    uint32_t size;
    const uint8_t* base;  // the image the chunk lies in (offsets count from it)
    uint32_t baseSize;
};

// Set by the first damage found in the game file; the passes stop there.
extern bool Form_Damaged;

// Logs one line naming the chunk and what is wrong ("Damaged game file:
// CHNK chunk: ..."), sets Form_Damaged and returns false.
bool Form_Fail(const FormChunk* chunk, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Why the last load failed, as one line: the first damage's line, or the
// first unknown chunk; empty when nothing failed.
const char* Form_FailureText();
void Form_SetFailureText(const char* text);

// Bounded reads of one chunk. Positions (at) count from the chunk's data;
// offsets count from the image. Each read that fails reports through
// Form_Fail with what names and returns false.
struct ChunkReader {
    const FormChunk* chunk;

    bool U32(uint32_t at, uint32_t* out, const char* what) const;
    bool I32(uint32_t at, int32_t* out, const char* what) const;
    // A u32 count at at followed by that many u32 entries, all in the chunk.
    // The entries must be word aligned in memory (they are kept as a table).
    bool Table(uint32_t at, uint32_t* count, const uint32_t** entries, const char* what) const;
    // bytes at an image offset, all inside the image.
    bool Record(uint64_t offset, uint64_t bytes, const char* what) const;
    // Text at an image offset: null for 0, else it must end inside the image.
    bool Text(uint32_t offset, const char** out, const char* what) const;
};

// The tag as four printable characters ("?" for any other byte).
void Form_TagText(uint32_t tag, char out[5]);

// The u32 or i32 at p (any alignment).
uint32_t Form_ReadU32(const uint8_t* p);
int32_t Form_ReadI32(const uint8_t* p);
