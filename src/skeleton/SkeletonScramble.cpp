// Skeleton text scrambling: see the header.
#include "skeleton/SkeletonScramble.h"

static const uint8_t SEED = 0x6B;

// The cast wraps modulo 256: 0x6B (107) gives 3186, kept as 0x72.
static uint8_t NextKey(uint8_t key) { return (uint8_t)(key * 29u + 83u); }

void SkeletonScramble_Apply(uint8_t* bytes, size_t length)
{
    uint8_t key = SEED;
    for (size_t i = 0; i < length; i++) {
        bytes[i] = (uint8_t)(bytes[i] + key);
        key = NextKey(key);
    }
}

void SkeletonScramble_Undo(uint8_t* bytes, size_t length)
{
    uint8_t key = SEED;
    for (size_t i = 0; i < length; i++) {
        // Keys never depend on the data, so this subtracts exactly what Apply added, provided both
        // start at the same byte.
        bytes[i] = (uint8_t)(bytes[i] - key);
        key = NextKey(key);
    }
}
