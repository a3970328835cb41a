// WELL512a generator. The initial state is exactly what seeding with 0 leaves,
// so random_set_seed(0) reproduces a fresh run's sequence.
#include "core/Random.h"

static RandomState g_Random = {
    {0x26, 0xA2, 0x237, 0x762, 0x1842, 0x4F5D, 0x351, 0xAFB, 0x2402, 0x75BC, 0x809F, 0xA42C, 0x1844, 0x4F64,
     0x368, 0xB46},
    0,
    0,
};
static bool g_RandomOldVersion = false;

void Random_Seed(uint32_t seed)
{
    g_Random.seed = seed;
    // The first word goes through a signed shift, the rest through unsigned ones.
    uint32_t w = (uint32_t)((int32_t)(seed * 214013u + 2531011u) >> 16) & 0x7FFFFFFFu;
    g_Random.state[0] = w;
    for (int i = 1; i < 16; i++) {
        w = (w * 214013u + 2531011u) >> 16;
        g_Random.state[i] = w;
    }
    g_Random.index = 0;
}

uint32_t Random_GetSeed() { return g_Random.seed; }

uint32_t Random_Next()
{
    uint32_t* state = g_Random.state;
    uint32_t i = g_Random.index;
    uint32_t a = state[i];
    uint32_t c = state[(i + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = state[(i + 9) & 15];
    c ^= c >> 11;
    a = b ^ c;
    state[i] = a;
    uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    i = (i + 15) & 15;
    g_Random.index = i;
    a = state[i];
    state[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return state[i];
}

double Random_Real(double x)
{
    double f = (double)Random_Next() * (1.0 / 4294967296.0);
    if (x == 1.0) return f;
    return f * x;
}

uint32_t Random_Int(int32_t n)
{
    uint32_t u = Random_Next();
    uint32_t m = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
    if (m == 0) return u;
    return u % m;
}

uint64_t Random_Wide()
{
    uint64_t low = Random_Next();
    uint64_t high = Random_Next() & 0x7FFFFFFFu;
    return (high << 32) | low;
}

int64_t Random_IntUpTo(int64_t n)
{
    uint64_t r = Random_Wide();
    // |n + sign| in unsigned arithmetic so the extremes of int64 cannot overflow.
    if (n >= 0) return (int64_t)(r % ((uint64_t)n + 1));
    uint64_t m = (0 - (uint64_t)n) + 1;
    return -(int64_t)(r % m);
}

int64_t Random_IntRange(int64_t a, int64_t b)
{
    uint64_t r = Random_Wide();
    int64_t lo = a < b ? a : b;
    int64_t hi = a < b ? b : a;
    uint64_t span = (uint64_t)hi - (uint64_t)lo + 1;
    // A span of 0 means the whole int64 range wrapped: every 63-bit draw fits.
    uint64_t offset = span == 0 ? r : r % span;
    return (int64_t)((uint64_t)lo + offset);
}

uint32_t Random_SeedFromTime(int64_t microseconds)
{
    uint64_t t = (uint64_t)microseconds;
    uint32_t low = (uint32_t)t;
    uint32_t high = (uint32_t)(t >> 32);
    uint32_t seed = (high + low) ^ ((low << 16) | (low >> 16));
    Random_Seed(seed);
    return seed;
}

void Random_SetOldVersion(bool flag) { g_RandomOldVersion = flag; }
bool Random_GetOldVersion() { return g_RandomOldVersion; }

void Random_GetState(RandomState* out) { *out = g_Random; }
void Random_SetState(const RandomState* state) { g_Random = *state; }
