/*
 * Checks the random generator against fixed numbers and against its own raw draws. The generator
 * is one process-wide state, so each test first creates a RandomRestore that puts it back on exit.
 * Many tests save a state, take raw draws, restore the state and call a higher-level function,
 * which must then give a value computed from those same draws. This also pins how many draws each
 * function uses up.
 */
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Puts the generator back as the test found it: the sequence is process-wide.
struct RandomRestore {
    RandomState saved;
    // Saved separately because the flag has its own getter and setter outside RandomState.
    bool oldVersion;
    RandomRestore()
    {
        Random_GetState(&saved);
        oldVersion = Random_GetOldVersion();
    }
    ~RandomRestore()
    {
        Random_SetState(&saved);
        Random_SetOldVersion(oldVersion);
    }
};

// The same sixteen words that seed 0 expands to in the seeding test.
const uint32_t kInitialWords[16] = {0x26,   0xA2,   0x237,  0x762,  0x1842, 0x4F5D, 0x351,  0xAFB,
                                    0x2402, 0x75BC, 0x809F, 0xA42C, 0x1844, 0x4F64, 0x368,  0xB46};

TEST(Random, SeedingExpandsTheSeed)
{
    RandomRestore restore;
    struct Case {
        uint32_t seed;
        uint32_t words[16];
    };
    const Case cases[] = {
        {0, {0x26, 0xA2, 0x237, 0x762, 0x1842, 0x4F5D, 0x351, 0xAFB, 0x2402, 0x75BC, 0x809F, 0xA42C, 0x1844, 0x4F64,
             0x368, 0xB46}},
        // The product's top bit is set: the first word takes the signed shift.
        {10100, {0x7FFF80FC, 0xE15F, 0xE01E, 0xDC05, 0xCEA4, 0xA2F3, 0x1446, 0x425A, 0xD8D3, 0xC435, 0x80E1, 0xA503,
                 0x1B02, 0x5858, 0x20A4, 0x6ABD}},
        {0xFFFFFFFF, {0x23, 0x98, 0x216, 0x6F6, 0x16E1, 0x4ADD, 0xF49F, 0x1EFA, 0x654E, 0x4AF8, 0xF4F7, 0x201A, 0x68FB,
                      0x56F9, 0x1C2A, 0x5C1F}},
    };
    for (const Case& c : cases) {
        Random_Next();  // leave a non-zero index behind
        Random_Seed(c.seed);
        RandomState state;
        Random_GetState(&state);
        // Seeding must also rewind the index; otherwise the draws after a seed would depend on how
        // many were made before it.
        EXPECT_EQ(state.index, 0u) << c.seed;
        EXPECT_EQ(state.seed, c.seed);
        EXPECT_EQ(Random_GetSeed(), c.seed);
        for (int i = 0; i < 16; i++) EXPECT_EQ(state.state[i], c.words[i]) << "seed " << c.seed << " word " << i;
    }
}

TEST(Random, DrawsFollowWell512a)
{
    RandomRestore restore;
    struct Case {
        uint32_t seed;
        uint32_t draws[4];
    };
    const Case cases[] = {
        {0, {0xCF0C5FEC, 0xE6E40FCE, 0x4D8D590E, 0xEE447205}},
        {12345, {0x8E600B78, 0xD85CCA32, 0x3B1712BC, 0x59A531F6}},
        {10100, {0xF2D10544, 0xBB187BFC, 0x13FD7E4A, 0x22E86E6E}},
    };
    for (const Case& c : cases) {
        Random_Seed(c.seed);
        for (int i = 0; i < 4; i++) EXPECT_EQ(Random_Next(), c.draws[i]) << "seed " << c.seed << " draw " << i;
    }
    // Far enough to wrap the index many times.
    Random_Seed(0);
    // Just the last value is compared. With 16 state words, 1000 draws take the index round 62
    // full times, and each draw feeds back into the state.
    uint32_t last = 0;
    for (int i = 0; i < 1000; i++) last = Random_Next();
    EXPECT_EQ(last, 0x5EAF4A25u);
}

TEST(Random, SeedZeroRestoresTheInitialState)
{
    RandomRestore restore;
    // Another seed and one draw disturb the words, the index and the stored seed, so the checks
    // below can't pass on leftovers.
    Random_Seed(99);
    Random_Next();
    Random_Seed(0);
    RandomState state;
    Random_GetState(&state);
    for (int i = 0; i < 16; i++) EXPECT_EQ(state.state[i], kInitialWords[i]);
    EXPECT_EQ(state.index, 0u);
    EXPECT_EQ(state.seed, 0u);
}

TEST(Random, RealAndIntDraws)
{
    RandomRestore restore;
    Random_Seed(7);
    RandomState start;
    Random_GetState(&start);

    uint32_t raw[3];
    // These are the reference draws; restoring start before each group below replays them from the
    // first.
    for (uint32_t& r : raw) r = Random_Next();

    Random_SetState(&start);
    // Dividing by 2^32 gives a fraction from 0 up to but not including 1, which is then scaled by
    // the bound. A bound of -3 therefore gives values above -3 and up to 0.
    EXPECT_EQ(Random_Real(1), raw[0] / 4294967296.0);
    EXPECT_EQ(Random_Real(-3), raw[1] / 4294967296.0 * -3);
    EXPECT_EQ(Random_Real(0), 0.0);

    Random_SetState(&start);
    // A bound of 0 returns the raw word, which avoids a modulo by zero. Negative bounds use their
    // magnitude, and that of INT32_MIN is 0x80000000, which fits only as unsigned.
    EXPECT_EQ(Random_Int(0), raw[0]);
    EXPECT_EQ(Random_Int(-6), raw[1] % 6);
    EXPECT_EQ(Random_Int(INT32_MIN), raw[2] % 0x80000000u);

    Random_SetState(&start);
    // The first draw supplies the low 32 bits and the second the high ones. Masking the top bit
    // keeps the result below 2^63.
    EXPECT_EQ(Random_Wide(), ((uint64_t)(raw[1] & 0x7FFFFFFF) << 32) | raw[0]);
}

TEST(Random, IntegerRanges)
{
    RandomRestore restore;
    Random_Seed(3);
    struct Case {
        int64_t a, b;  // inclusive bounds the draw must stay in
        bool range;    // Random_IntRange(a, b) when set, else Random_IntUpTo(a)
        // The lowest and highest values allowed. Both ends can be drawn, negative limits count
        // down from 0, and reversed bounds such as 3 and 1 are swapped.
        int64_t lo, hi;
    };
    const Case cases[] = {
        {0, 0, false, 0, 0},     {-3, 0, false, -3, 0},   {5, 0, false, 0, 5},
        {7, 7, true, 7, 7},      {3, 1, true, 1, 3},      {-2, 2, true, -2, 2},
        {INT64_MAX, 0, false, 0, INT64_MAX},              {INT64_MIN, 0, false, INT64_MIN, 0},
        {INT64_MIN, INT64_MAX, true, INT64_MIN, INT64_MAX},
    };
    for (const Case& c : cases) {
        bool seen[5] = {};
        // The subtraction is unsigned because the full int64 range would overflow a signed one.
        // Below 5 also means that every offset fits in seen.
        bool small = (uint64_t)c.hi - (uint64_t)c.lo < 5;
        for (int n = 0; n < 400; n++) {
            int64_t v = c.range ? Random_IntRange(c.a, c.b) : Random_IntUpTo(c.a);
            // These must be ASSERT checks: they stop the test before a value out of range is used
            // as an index into seen.
            ASSERT_GE(v, c.lo) << c.a << "," << c.b;
            ASSERT_LE(v, c.hi) << c.a << "," << c.b;
            if (small) seen[v - c.lo] = true;
        }
        if (small)
            for (int64_t k = 0; k <= c.hi - c.lo; k++) EXPECT_TRUE(seen[k]) << c.a << "," << c.b << " never gave " << c.lo + k;
    }
}

TEST(Random, WideDrawModulo)
{
    RandomRestore restore;
    Random_Seed(11);
    RandomState start;
    Random_GetState(&start);
    uint64_t r = Random_Wide();
    Random_SetState(&start);
    // An inclusive range from -1000 to 0 holds 1001 values, hence the modulo.
    EXPECT_EQ(Random_IntUpTo(-1000), -(int64_t)(r % 1001));
    Random_SetState(&start);
    // From -10 to 10 there are 21 values, counted up from the lower bound even though the larger
    // is passed first.
    EXPECT_EQ(Random_IntRange(10, -10), -10 + (int64_t)(r % 21));
}

TEST(Random, SeedFromClock)
{
    RandomRestore restore;
    // Each expected seed is the low and high 32-bit halves added with wraparound, XORed with the
    // low half after its 16-bit parts are swapped. For 0x0000000300000001 that is 1 + 3 = 4, XORed
    // with 0x00010000, giving 0x00010004.
    struct Case {
        int64_t micros;
        uint32_t seed;
    };
    const Case cases[] = {
        {0, 0},
        {0x12345678, 0x12345678u ^ 0x56781234u},
        {0x0000000300000001LL, 4u ^ 0x00010000u},
        {-1, 0xFFFFFFFEu ^ 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Random_SeedFromTime(c.micros), c.seed) << c.micros;
        EXPECT_EQ(Random_GetSeed(), c.seed);
    }
}

TEST(Random, OldVersionFlagDrawsTheSameNumbers)
{
    RandomRestore restore;
    Random_Seed(42);
    uint32_t a = Random_Next(), b = Random_Next();
    Random_SetOldVersion(true);
    EXPECT_TRUE(Random_GetOldVersion());
    Random_Seed(42);
    EXPECT_EQ(Random_Next(), a);
    EXPECT_EQ(Random_Next(), b);
}

}  // namespace
