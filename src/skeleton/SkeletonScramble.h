// The scrambling of the skeleton texts in a sprite's skeleton block: each
// byte is stored plus a running key byte. The key starts at a fixed seed for
// every text and steps after each byte by a byte-wise recurrence. The
// game-file writer scrambles, the sprite loader unscrambles a copy.
#pragma once

#include <cstddef>
#include <cstdint>

void SkeletonScramble_Apply(uint8_t* bytes, size_t length);
void SkeletonScramble_Undo(uint8_t* bytes, size_t length);
