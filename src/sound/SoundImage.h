// WAV and AU images held in memory, as freealut turns them into OpenAL
// buffers: the lengths an image claims are checked against the bytes that
// are there before freealut, which allocates what a length claims, reads it.
// Any thread.
#pragma once

#include <cstdint>

// False for an image shorter than the four bytes that tell its kind; for a
// WAV image ("RIFF") whose chunks up to its data chunk do not all lie in
// its bytes (or without "WAVE", a data chunk, or a format chunk of at least
// 16 bytes before it); for an AU image (".snd") whose header, data offset or
// data length run past its bytes. True otherwise (an image of another kind
// is freealut's to refuse).
bool SoundImage_LengthsFit(const uint8_t* data, uint32_t bytes);
