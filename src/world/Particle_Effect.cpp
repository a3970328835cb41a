// Particle effects: see the header.
#include "world/Particle_Effect.h"

#include <cmath>

#include "core/FrameTimer.h"
#include "core/Random.h"
#include "data/GameHeader.h"
#include "room/Room.h"
#include "world/Particle_Main.h"
#include "world/Run.h"

// Turns a kind, size and colour into settings on shared particle types, then makes the particles
// at once in one of two systems. Effect_Create first makes sure that the systems and types exist,
// packs the request into an EffectRun and hands it to the function for its kind. That function
// must set its type before it creates particles, because birth values are drawn from the type at
// creation. Types are shared between calls and the step reads them again, so a later effect of the
// same type also changes how living particles go on moving and fading.
static int g_below = -1;
static int g_above = -1;
static bool g_typesMade;
// The entries mean something only while g_typesMade is set. They need not be consecutive, since
// ParticleType_Create fills empty slots first.
static int g_types[EFFECT_TYPE_COUNT];

// The types in creation order.
enum {
    // The values are offsets into g_types. Explosions take two types a size, so large (s = 2) uses
    // 4 and 5; the groups of three after them take one a size.
    T_EXPLOSION = 0,  // small A, small B, medium A, medium B, large A, large B
    T_RING = 6,
    T_ELLIPSE = 9,
    T_FIREWORK = 12,  // three made, the second used
    T_SMOKE = 15,
    T_SMOKEUP = 18,
    T_STAR = 21,
    T_SPARK = 24,
    T_FLARE = 27,
    T_CLOUD = 30,
    T_RAIN = 33,
    T_SNOW = 34,
};

int Effect_BelowSystem() { return g_below; }
int Effect_AboveSystem() { return g_above; }
// The flag is tested too, so indices left over from before a reset are not handed out.
int Effect_Type(int i) { return g_typesMade && i >= 0 && i < EFFECT_TYPE_COUNT ? g_types[i] : -1; }

void Effect_Reset()
{
    // Only the indices are forgotten here; nothing is destroyed.
    g_below = g_above = -1;
    g_typesMade = false;
}

void Effect_InitTypes()
{
    // A type that cannot be made leaves -1 in its entry, which the setters ignore.
    for (int& type : g_types) type = ParticleType_Create();
    g_typesMade = true;
}

void Effect_EnsureSystems()
{
    // Asking for existence, not just for -1, also makes a system again after it was destroyed
    // elsewhere.
    if (!ParticleSystem_Exists(g_below)) {
        g_below = ParticleSystem_Create();
        // A new system starts at depth 0. Under the layer model, setting the depth also moves its
        // element to the matching layer.
        ParticleSystem_SetDepth(g_below, GameData_LayerModel() ? 50.0f : 100000.0f);
    }
    if (!ParticleSystem_Exists(g_above)) {
        g_above = ParticleSystem_Create();
        ParticleSystem_SetDepth(g_above, -100000.0f);
    }
    if (!g_typesMade) Effect_InitTypes();
}

void Effect_ClearSystems()
{
    // Index -1 is ignored, so this may run before any effect was made.
    ParticleSystem_ClearParticles(g_below);
    ParticleSystem_ClearParticles(g_above);
}

float Effect_SpeedFactor()
{
    // Without a layer model or a room the rate is 0, which leads to the factor 1.
    int rate = GameData_LayerModel() ? (int)FrameTimer_GetFps(&GameTimer)
                                     : (Current_Room != nullptr ? Current_Room->speed : 0);
    int measured = Fps;
    if (rate > 30 && measured > 30) {
        // With rate 60 and 58 measured the ratio is 1.03, so the factor is 30 / 60 = 0.5. With 40
        // measured the ratio is 1.5, the game is lagging and the measured rate is used: 30 / 40 =
        // 0.75.
        return (float)rate / (float)measured < 1.2f ? 30.0f / (float)rate : 30.0f / (float)measured;
    }
    return 1.0f;
}

// One effect's making: its system, colour, place and factor.
struct EffectRun {
    int system;
    int colour;
    float x, y;
    float g;
    // At g = 0.5 a life of 15 becomes 30 steps. Effect_SpeedFactor gives a factor above zero, so
    // the division holds.
    int life(float steps) const { return (int)std::lround(steps / g); }
};

static void SetLife(int type, const EffectRun& e, float min, float max)
{
    ParticleType_SetLife(type, e.life(min), e.life(max));
}

// Two types work together: 20 coloured pieces that fly outwards and slow down, and one still blast
// that grows twice as fast.
static void Explosion(const EffectRun& e, int s)
{
    static const float SIZE[3] = {0.1f, 0.3f, 0.4f};
    static const float INCR_A[3] = {0.05f, 0.1f, 0.2f}, INCR_B[3] = {0.1f, 0.2f, 0.4f};
    static const float SPEED[3] = {2, 4, 7}, FRICTION[3] = {-0.1f, -0.18f, -0.2f};
    static const float LIFE_MIN[3] = {10, 12, 15}, LIFE_MAX[3] = {15, 17, 20}, LIFE_B[3] = {15, 17, 20};
    int a = g_types[T_EXPLOSION + 2 * s], b = g_types[T_EXPLOSION + 2 * s + 1];
    ParticleType_SetShape(a, PT_SHAPE_EXPLOSION);
    // Growth is multiplied by g while life is divided by it, so the size reached stays about the
    // same at any step rate.
    ParticleType_SetSize(a, SIZE[s], SIZE[s], INCR_A[s] * e.g, 0);
    ParticleType_SetSpeed(a, SPEED[s] * e.g, SPEED[s] * e.g, FRICTION[s] * e.g, 0);
    ParticleType_SetDirection(a, 0, 360, 0, 0);
    ParticleType_SetOrientation(a, 0, 360, 0, 0, false);
    ParticleType_SetAlpha2(a, 0.6f, 0);
    SetLife(a, e, LIFE_MIN[s], LIFE_MAX[s]);
    // The colour given here replaces the birth colour and lasts as long as the type keeps its
    // default one-colour mode.
    Particle_CreateColour(e.system, a, e.colour, 20, e.x, e.y);
    ParticleType_SetShape(b, PT_SHAPE_EXPLOSION);
    ParticleType_SetSize(b, SIZE[s], SIZE[s], INCR_B[s] * e.g, 0);
    ParticleType_SetSpeed(b, 0, 0, 0, 0);
    ParticleType_SetOrientation(b, 0, 360, 0, 0, false);
    ParticleType_SetAlpha2(b, 0.8f, 0);
    SetLife(b, e, LIFE_B[s], LIFE_B[s]);
    Particle_CreateColour(e.system, b, 0, 1, e.x, e.y);
}

static void Ring(const EffectRun& e, int s, bool ellipse)
{
    static const float RING_INCR[3] = {0.15f, 0.25f, 0.4f}, ELLIPSE_INCR[3] = {0.2f, 0.35f, 0.6f};
    static const float LIFE_MIN[3] = {10, 13, 18}, LIFE_MAX[3] = {12, 15, 20};
    int t = g_types[(ellipse ? T_ELLIPSE : T_RING) + s];
    ParticleType_SetShape(t, PT_SHAPE_RING);
    // The ring starts at size 0. At g = 1 a small one with life 10 grows nine times to 1.35, and
    // its tenth step removes it.
    ParticleType_SetSize(t, 0, 0, (ellipse ? ELLIPSE_INCR : RING_INCR)[s] * e.g, 0);
    if (ellipse) ParticleType_SetScale(t, 1, 0.5f);
    ParticleType_SetOrientation(t, 0, 360, 0, 0, false);
    ParticleType_SetAlpha2(t, 1, 0);
    SetLife(t, e, LIFE_MIN[s], LIFE_MAX[s]);
    Particle_CreateColour(e.system, t, e.colour, 1, e.x, e.y);
}

static void Firework(const EffectRun& e, int s)
{
    static const float SPEED_HIGH[3] = {3, 6, 8}, GRAVITY[3] = {0.1f, 0.15f, 0.17f};
    static const float LIFE_MIN[3] = {15, 20, 30}, LIFE_MAX[3] = {25, 30, 40};
    static const int COUNT[3] = {75, 150, 250};
    // All three sizes share this type, so a new firework also changes the gravity and fade of
    // those still in the air.
    int t = g_types[T_FIREWORK + 1];
    ParticleType_SetShape(t, PT_SHAPE_FLARE);
    ParticleType_SetSize(t, 0.1f, 0.2f, 0, 0);
    ParticleType_SetSpeed(t, 0.5f * e.g, SPEED_HIGH[s] * e.g, 0, 0);
    ParticleType_SetDirection(t, 0, 360, 0, 0);
    // Direction 270 is down, because y grows downwards and 90 is up.
    ParticleType_SetGravity(t, GRAVITY[s] * e.g, 270);
    ParticleType_SetAlpha2(t, 1, 0.4f);
    SetLife(t, e, LIFE_MIN[s], LIFE_MAX[s]);
    Particle_CreateColour(e.system, t, e.colour, COUNT[s], e.x, e.y);
}

static void Smoke(const EffectRun& e, int s, bool up)
{
    static const float SIZE_LOW[3] = {0.2f, 0.4f, 0.4f}, SIZE_HIGH[3] = {0.4f, 0.7f, 1.0f};
    static const float SPEED_LOW[3] = {3, 5, 6}, SPEED_HIGH[3] = {4, 6, 7};
    static const float LIFE[3] = {25, 30, 50};
    static const int COUNT[3] = {6, 11, 16}, SCATTER[3] = {5, 15, 30};
    int t = g_types[(up ? T_SMOKEUP : T_SMOKE) + s];
    ParticleType_SetShape(t, PT_SHAPE_EXPLOSION);
    // A small puff lives 25 steps and shrinks in 24 of them, so one born at 0.4 ends near 0.16;
    // the step stops the size at 0.
    ParticleType_SetSize(t, SIZE_LOW[s], SIZE_HIGH[s], -0.01f * e.g, 0);
    // Plain smoke sets no speed and so stays where it was made, at the default speed of 0.
    if (up) {
        ParticleType_SetSpeed(t, SPEED_LOW[s] * e.g, SPEED_HIGH[s] * e.g, 0, 0);
        ParticleType_SetDirection(t, 90, 90, 0, 0);
    }
    ParticleType_SetAlpha2(t, 0.4f, 0);
    SetLife(t, e, LIFE[s], LIFE[s]);
    int r = SCATTER[s];
    for (int i = 0; i < COUNT[s]; i++) {
        // One particle is made a turn so that each gets its own place. With r = 5 a draw of 0
        // gives x - 5 and a draw of 5 gives x.
        float px = e.x - (float)r + (float)Random_Int(2 * r);
        float py = e.y - (float)r + (float)Random_Int(2 * r);
        Particle_CreateColour(e.system, t, e.colour, 1, px, py);
    }
}

// Star, spark and flare: one particle that shrinks.
static void Glint(const EffectRun& e, int s, int first, int shape)
{
    // The shrink is matched to the life: at g = 1 the large size loses 0.04 in 29 steps, from 1.2
    // to 0.04, just before it dies.
    static const float SIZE[3] = {0.4f, 0.75f, 1.2f}, INCR[3] = {-0.02f, -0.03f, -0.04f};
    static const float LIFE[3] = {20, 25, 30};
    int t = g_types[first + s];
    ParticleType_SetShape(t, shape);
    // The small star's range is 0.4 down to 0.3, which starts it at 0.4.
    float max = first == T_STAR && s == 0 ? 0.3f : SIZE[s];
    ParticleType_SetSize(t, SIZE[s], max, INCR[s] * e.g, 0);
    ParticleType_SetOrientation(t, 0, 360, 0, 0, false);
    SetLife(t, e, LIFE[s], LIFE[s]);
    Particle_CreateColour(e.system, t, e.colour, 1, e.x, e.y);
}

static void Cloud(const EffectRun& e, int s)
{
    static const float SIZE[3] = {2, 4, 8};
    int t = g_types[T_CLOUD + s];
    ParticleType_SetShape(t, PT_SHAPE_EXPLOSION);
    ParticleType_SetSize(t, SIZE[s], SIZE[s], 0, 0);
    ParticleType_SetScale(t, 1, 0.5f);
    // The cloud fades in to 0.3 at half its life and out again.
    ParticleType_SetAlpha3(t, 0, 0.3f, 0);
    SetLife(t, e, 100, 100);
    Particle_CreateColour(e.system, t, e.colour, 1, e.x, e.y);
}

// Rain and snow fall across the whole room from just above it.
static void Weather(const EffectRun& e, int s, bool snow)
{
    static const int RAIN_COUNT[3] = {2, 5, 9}, SNOW_COUNT[3] = {1, 3, 7};
    // Without a room the height gives a life of 0, so the particles go at the next step.
    float width = Current_Room != nullptr ? (float)Current_Room->width : 0.0f;
    float height = Current_Room != nullptr ? (float)Current_Room->height : 0.0f;
    int t = g_types[snow ? T_SNOW : T_RAIN];
    if (snow) {
        ParticleType_SetShape(t, PT_SHAPE_SNOW);
        ParticleType_SetSize(t, 0.1f, 0.25f, 0, 0);
        ParticleType_SetSpeed(t, 2.5f * e.g, 3.0f * e.g, 0, 0);
        ParticleType_SetDirection(t, 240, 300, 0, 20);
        ParticleType_SetOrientation(t, 0, 360, 0, 0, false);
        ParticleType_SetAlpha1(t, 0.6f);
        // Life follows the room's height: at 480 and g = 1 snow lasts 240 steps, a path of at
        // least 600. Rain below gets 96 steps at speed 7, which is 672.
        SetLife(t, e, height * 0.5f, height * 0.5f);
    } else {
        ParticleType_SetShape(t, PT_SHAPE_LINE);
        ParticleType_SetSize(t, 0.2f, 0.3f, 0, 0);
        ParticleType_SetSpeed(t, 7.0f * e.g, 7.0f * e.g, 0, 0);
        ParticleType_SetDirection(t, 260, 260, 0, 0);
        ParticleType_SetOrientation(t, 0, 0, 0, 0, true);
        ParticleType_SetAlpha1(t, 0.4f);
        SetLife(t, e, height * 0.2f, height * 0.2f);
    }
    int count = (snow ? SNOW_COUNT : RAIN_COUNT)[s];
    for (int i = 0; i < count; i++) {
        // The strip is wider than the room because the fall is slanted. Rain at 260 degrees drifts
        // left, so the extra lies on the right; snow drifts both ways and is shifted 60 to the
        // left.
        float px = (float)(Random_Real(1.0) * 1.2 * width) - (snow ? 60.0f : 0.0f);
        float py = (float)Random_Real(20.0) - 30.0f;
        Particle_CreateColour(e.system, t, e.colour, 1, px, py);
    }
}

void Effect_Create(bool below, int kind, int size, int colour, float x, float y)
{
    // The systems and types are made even when the kind turns out to be unknown.
    Effect_EnsureSystems();
    if (kind < 0 || kind >= EF_KIND_COUNT) return;
    EffectRun e = {below ? g_below : g_above, colour, x, y, Effect_SpeedFactor()};
    // Any other size becomes medium, which keeps s within the three-entry tables.
    int s = size == 0 ? 0 : size == 2 ? 2 : 1;
    switch (kind) {
    case EF_EXPLOSION: Explosion(e, s); break;
    case EF_RING: Ring(e, s, false); break;
    case EF_ELLIPSE: Ring(e, s, true); break;
    case EF_FIREWORK: Firework(e, s); break;
    case EF_SMOKE: Smoke(e, s, false); break;
    case EF_SMOKEUP: Smoke(e, s, true); break;
    case EF_STAR: Glint(e, s, T_STAR, PT_SHAPE_STAR); break;
    case EF_SPARK: Glint(e, s, T_SPARK, PT_SHAPE_SPARK); break;
    case EF_FLARE: Glint(e, s, T_FLARE, PT_SHAPE_FLARE); break;
    case EF_CLOUD: Cloud(e, s); break;
    case EF_RAIN: Weather(e, s, false); break;
    case EF_SNOW: Weather(e, s, true); break;
    }
}
