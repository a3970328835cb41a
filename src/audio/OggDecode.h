// Whole decodes of Ogg Vorbis data held in memory (Tremor): a kind of sound
// decoded into its OpenAL buffer when it is prepared. Reads stay inside the
// given bytes. Game thread (or a group loader thread).
#pragma once

#include <cstdint>

// The decoded 16-bit PCM of an Ogg stream, with its rate and channel count;
// false for data that is not Ogg Vorbis or decodes to nothing or to more
// than fits in memory. The samples are the caller's (MEMORY_FREE).
bool Ogg_DecodeAll(const uint8_t* data, uint32_t length, int16_t** samples, uint32_t* bytes, int* rate,
                   int* channels);
// A new OpenAL buffer holding the whole decoded stream; 0 on failure.
uint32_t DecompressOgg(const uint8_t* data, uint32_t length);
