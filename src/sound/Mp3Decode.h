// Whole decodes of MP3 data held in memory (libmpg123): the older sound
// system's music files. Reads stay inside the given bytes. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The whole stream as 16-bit PCM at its first rate and channel count (1 or
// 2), whole frames only; false with what went wrong in error for data that
// gives no audio, fails to decode or decodes past what one buffer holds.
bool Mp3_Decode(const uint8_t* data, size_t length, std::vector<uint8_t>* pcm, int* rate, int* channels, char* error,
                size_t errorSize);
