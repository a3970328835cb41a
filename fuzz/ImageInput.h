// Shared by the image targets: the largest picture a fuzz input may ask for.
// The decoders accept anything whose pixel block fits an i32 length; a few
// bytes can claim that much, so the targets skip the inputs whose header
// asks for more than this to keep each run small and fast.
#pragma once

#include <cstdint>

const uint64_t kFuzzMaxPixels = 1024 * 1024;

inline bool Fuzz_PictureFits(uint64_t width, uint64_t height) { return width * height <= kFuzzMaxPixels; }
