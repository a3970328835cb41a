// The game's random numbers: one process-wide WELL512a generator (16-word
// state) seeded through a linear congruential expansion. Every script-visible
// random draw (random, irandom, choose, shuffles, particles) comes from here so
// that a game which sets a seed replays the same sequence. Game thread only.
#pragma once

#include <cstdint>

struct RandomState {
    uint32_t state[16];
    uint32_t index;  // 0..15, the word the next step starts from
    uint32_t seed;   // the last seed given
};

void Random_Seed(uint32_t seed);
uint32_t Random_GetSeed();
uint32_t Random_Next();
// A draw in [0, 1) scaled by x (x exactly 1 returns the draw unscaled).
double Random_Real(double x);
// A raw draw modulo |n|; the raw draw itself when n is 0.
uint32_t Random_Int(int32_t n);
// Two draws joined into a non-negative 63-bit value (first draw low).
uint64_t Random_Wide();
// An integer from 0 to n inclusive (n to 0 for a negative n).
int64_t Random_IntUpTo(int64_t n);
// An integer from min(a, b) to max(a, b) inclusive.
int64_t Random_IntRange(int64_t a, int64_t b);
// Reseeds from a microsecond clock reading; returns the new seed.
uint32_t Random_SeedFromTime(int64_t microseconds);

// Kept for the built-in that sets it; it changes no number drawn.
void Random_SetOldVersion(bool flag);
bool Random_GetOldVersion();

// Copies of the whole state, for tests and for saving a sequence point.
void Random_GetState(RandomState* out);
void Random_SetState(const RandomState* state);
