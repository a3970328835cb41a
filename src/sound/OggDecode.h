// Ogg Vorbis data held in memory (Tremor): the in-memory data source the
// decoder reads through (reads and seeks stay inside the bytes), and whole
// decodes of a stream into 16-bit PCM for sounds decoded when they are
// prepared. Any thread.
#pragma once

#include <tremor/ivorbisfile.h>

#include <cstdint>

// The bytes a decoder reads and its read position.
struct OggMemorySource {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t position = 0;
};

// ov_open_callbacks over the source (read from its start); 0 or the
// decoder's error.
int Ogg_OpenMemory(OggVorbis_File* decoder, OggMemorySource* source);
// The data source's seek: base 0 the start, 1 the position, 2 the end. A
// target before the start fails and leaves the position; beyond the end it
// puts the position at the end and fails.
int Ogg_MemorySeek(void* source, ogg_int64_t offset, int whence);

// The decoded 16-bit PCM of an Ogg stream, with its rate and channel count;
// false for data that is not Ogg Vorbis, decodes to nothing, or whose length
// is unknown or more than fits in one buffer (checked before allocating; the
// block then grows with the samples really decoded, never past that length).
// The samples are the caller's (MEMORY_FREE).
bool Ogg_DecodeAll(const uint8_t* data, uint32_t length, int16_t** samples, uint32_t* bytes, int* rate,
                   int* channels);
