// Whole decodes of MP3 data held in memory (libmpg123): the older sound
// system's music files. Reads stay inside the given bytes. Game thread.
#pragma once

#include <cstddef>
#include <cstdint>

// A new OpenAL buffer holding the whole decoded stream as 16-bit PCM; 0 on
// failure, with what went wrong in error.
uint32_t Mp3_DecodeToBuffer(const uint8_t* data, size_t length, char* error, size_t errorSize);
