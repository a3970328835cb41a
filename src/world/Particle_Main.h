// The particle engine's records and step: particle types (how a particle
// looks, moves and lives), particle systems (live particles, emitters, a depth
// and a drawing offset) and emitters (regions that burst or stream particles).
// Scripts address types and systems by their slot in two growable tables, and
// emitters by their slot in their system; a slot keeps its index while it
// lives. A system's particles sit in one contiguous array, live ones first in
// the order of their birth (oldest first); slots past the live count hold dead
// records until reused. Every random draw comes from the game's generator
// (core/Random.h), in the order the setup and step define, so a seeded game
// replays its particles. Under the layer model a system that draws with the
// room owns a particle-system element of the running room at its depth
// truncated. Drawing is draw/Particle_Draw.h. Game thread only, no locks.
#pragma once

#include <cstdint>

enum ParticleShape {
    PT_SHAPE_PIXEL = 0,
    PT_SHAPE_DISK,
    PT_SHAPE_SQUARE,
    PT_SHAPE_LINE,
    PT_SHAPE_STAR,
    PT_SHAPE_CIRCLE,
    PT_SHAPE_RING,
    PT_SHAPE_SPHERE,
    PT_SHAPE_FLARE,
    PT_SHAPE_SPARK,
    PT_SHAPE_EXPLOSION,
    PT_SHAPE_CLOUD,
    PT_SHAPE_SMOKE,
    PT_SHAPE_SNOW,
    PT_SHAPE_COUNT,
};

// Colour modes of a type.
enum ParticleColourMode {
    PT_COLOUR_ONE = 0,
    PT_COLOUR_TWO = 1,
    PT_COLOUR_THREE = 2,
    PT_COLOUR_RGB = 3,
    PT_COLOUR_HSV = 4,
    PT_COLOUR_MIX = 5,
};

struct CParticleType {
    int32_t sprite;  // -1: drawn with the shape
    uint8_t animate, stretch, randomImage;
    int32_t shape;
    float sizeMin, sizeMax, sizeIncr, sizeWiggle;
    float xscale, yscale;
    int32_t lifeMin, lifeMax;
    int32_t deathType, deathNumber;  // a negative number is a chance of 1 in -n
    int32_t stepType, stepNumber;
    float speedMin, speedMax, speedIncr, speedWiggle;
    float directionMin, directionMax, directionIncr, directionWiggle;
    float gravityAmount, gravityDirection;
    float angleMin, angleMax, angleIncr, angleWiggle;
    uint8_t angleRelative;
    int32_t colourMode;
    int32_t colourParams[6];
    float alpha1, alpha2, alpha3;
    uint8_t additive;
};

// Which of a particle's two forms of heading hold: the direction in degrees
// (as made), the unit vector (ux, uy) the step moves along (y down), or both.
// Gravity keeps only the vector: its direction is worked out when asked for.
enum ParticleHeading : uint8_t { PT_HEADING_ANGLE = 0, PT_HEADING_BOTH, PT_HEADING_VECTOR };

struct CParticle {
    uint8_t alive;
    uint8_t heading;  // ParticleHeading
    int32_t type;
    int32_t age, lifetime;
    float x, y;  // relative to the system's offset
    float previousX, previousY;
    float speed, direction, angle;
    float ux, uy;
    int32_t colour;
    float alpha, size;
    int32_t imageBase;
    int32_t seed;  // 0..99999, phases the wiggles
};

// Emitter shapes and distributions.
enum { PS_SHAPE_RECTANGLE = 0, PS_SHAPE_ELLIPSE, PS_SHAPE_DIAMOND, PS_SHAPE_LINE };
enum { PS_DISTR_LINEAR = 0, PS_DISTR_GAUSSIAN, PS_DISTR_INVGAUSSIAN };

struct CParticleEmitter {
    uint8_t exists;
    int32_t streamNumber;  // per step; negative n: one with chance 1 in -n
    float xmin, xmax, ymin, ymax;
    int32_t distribution, shape;
    int32_t streamType;
};

struct CParticleSystem {
    int32_t particleCapacity;
    CParticle* particles;  // particleCapacity records
    int32_t liveCount;
    int32_t emitterCount;  // also the array's capacity: it grows one at a time
    CParticleEmitter* emitters;
    uint8_t oldToNew;
    float depth;
    float x, y;
    uint8_t automaticUpdate, automaticDraw;
    int32_t layerElement;  // id in the running room, -1 none
};

// The tables (a slot is null when empty).
struct ParticleTypeTable {
    CParticleType** items;
    int32_t count;
};
struct ParticleSystemTable {
    CParticleSystem** items;
    int32_t count;
};
extern ParticleTypeTable ParticleTypes;
extern ParticleSystemTable ParticleSystems;

// The record of a live slot, else null.
CParticleType* ParticleType_Get(int type);
CParticleSystem* ParticleSystem_Get(int system);
// The slots of the system table, made or free (each system's index is below).
int ParticleSystem_Count();

// ---- Types (setters do nothing for a bad index; no value is checked) ----

int ParticleType_Create();
void ParticleType_Destroy(int type);
void ParticleType_Clear(int type);
int ParticleType_Exists(int type);
void ParticleType_SetShape(int type, int shape);
void ParticleType_SetSprite(int type, int sprite, bool animate, bool stretch, bool randomImage);
void ParticleType_SetSize(int type, float min, float max, float increment, float wiggle);
void ParticleType_SetScale(int type, float xscale, float yscale);
void ParticleType_SetLife(int type, int min, int max);
void ParticleType_SetStep(int type, int number, int stepType);
void ParticleType_SetDeath(int type, int number, int deathType);
void ParticleType_SetSpeed(int type, float min, float max, float increment, float wiggle);
void ParticleType_SetDirection(int type, float min, float max, float increment, float wiggle);
void ParticleType_SetOrientation(int type, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_SetGravity(int type, float amount, float direction);
void ParticleType_SetColour1(int type, int colour);
void ParticleType_SetColour2(int type, int colour1, int colour2);
void ParticleType_SetColour3(int type, int colour1, int colour2, int colour3);
void ParticleType_SetColourMix(int type, int colour1, int colour2);
void ParticleType_SetColourRGB(int type, int rmin, int rmax, int gmin, int gmax, int bmin, int bmax);
void ParticleType_SetColourHSV(int type, int hmin, int hmax, int smin, int smax, int vmin, int vmax);
void ParticleType_SetAlpha1(int type, float alpha);
void ParticleType_SetAlpha2(int type, float alpha1, float alpha2);
void ParticleType_SetAlpha3(int type, float alpha1, float alpha2, float alpha3);
void ParticleType_SetBlend(int type, bool additive);

// ---- Systems (bad index: nothing, or 0 where a value is returned) ----

int ParticleSystem_Create();
void ParticleSystem_Clear(int system);
void ParticleSystem_Destroy(int system);
void ParticleSystem_DestroyAll();
int ParticleSystem_Exists(int system);
void ParticleSystem_ClearParticles(int system);
int ParticleSystem_CountParticles(int system);
void ParticleSystem_SetDrawOrder(int system, bool oldToNew);
void ParticleSystem_SetDepth(int system, float depth);
void ParticleSystem_SetPosition(int system, float x, float y);
void ParticleSystem_SetAutoUpdate(int system, bool automatic);
void ParticleSystem_SetAutoDraw(int system, bool automatic);

// ---- Particles and emitters ----

// Appends count particles of the type at (x, y); a bad system or type prints
// its line on the debug console and makes none.
void Particle_Create(int system, int type, int count, float x, float y);
void Particle_CreateColour(int system, int type, int colour, int count, float x, float y);
int ParticleEmitter_Create(int system);
void ParticleEmitter_Destroy(int system, int emitter);
void ParticleEmitter_DestroyAll(int system);
int ParticleEmitter_Exists(int system, int emitter);
void ParticleEmitter_Clear(int system, int emitter);
void ParticleEmitter_SetRegion(int system, int emitter, float xmin, float xmax, float ymin, float ymax, int shape,
                               int distribution);
void ParticleEmitter_SetStream(int system, int emitter, int type, int number);
void ParticleEmitter_Burst(int system, int emitter, int type, int number);
float Particle_RandomDistributed(int distribution, float low, float high);

// ---- The step ----

// Every live system that updates automatically, in table order (the game
// step, after the end-step events).
void ParticleSystem_UpdateAll();
// One step of one system whatever its automatic flag: life, motion, look,
// then the emitters' streams.
void ParticleSystem_Update(int system);
// The colour rule: the birth colour when age < 1 or lifetime < 1, else the
// colour the mode gives at the particle's age.
void Particle_ComputeColour(const CParticleType* type, CParticle* particle);
// The particle's direction in degrees, worked out from its vector when the
// step keeps only that.
float Particle_Direction(const CParticle& particle);
// The wiggle wave: -1 at 0 through 1 at 2 back to -1 at 4.
inline float Particle_Tri(float v) { return (v > 2.0f ? 4.0f - v : v) - 1.0f; }

// ---- Rooms and start-up ----

// Room start (after the room's elements are built) and room end, layer
// model only: systems without an element get one, and lose it again.
void ParticleSystems_AttachToRoom();
void ParticleSystems_DetachFromRoom();
// Releases every type and system and marks the effect types as not made.
void ParticleSystems_Init();
