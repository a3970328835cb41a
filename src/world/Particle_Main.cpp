// Particle types, systems, emitters and the step: see the header.
#include "world/Particle_Main.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/Colour.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/Random.h"
#include "data/GameHeader.h"
#include "room/Room.h"
#include "room/Room_Layers.h"
#include "vm/Profiler.h"
#include "world/Particle_Effect.h"

// Keeps the tables of particle types and systems, makes particles by hand or from emitters, and
// advances them one step at a time. Particles hold the index of their type, and the step reads
// that type again, so a changed setting reaches living particles. Creation goes through
// ReserveParticles, which may move a system's array, so pointers into it must be fetched again
// afterwards. ParticleSystem_Update first ages, spawns, moves and recolours the particles, then
// lets the emitters stream. Live particles fill the front of their array in order of birth, and a
// destroyed type or system leaves an empty slot that a later one takes over.
ParticleTypeTable ParticleTypes;
ParticleSystemTable ParticleSystems;

static const float DEGREES = 3.1415927f / 180.0f;
static const char* const SAME_TYPE_ERROR = "Error: a particle cannot spawn another of the same type";

// A value in [a, b]; no draw unless the range is wider than nothing.
static float RandomIn(float a, float b)
{
    // A reversed range gives a, as an empty one does: RandomIn(0.4, 0.3) is 0.4 and leaves the
    // random sequence untouched.
    if (b - a > 0.0f) return a + (b - a) * (float)Random_Real(1.0);
    return a;
}

// max(v, 0) without the library call (NaN gives 0 as there).
static inline float AtLeastZero(float v) { return v > 0.0f ? v : 0.0f; }

// True with chance 1 in n (n > 0).
static bool Chance(int n) { return (int64_t)(Random_Real(1.0) * (double)n) == 0; }

// The first empty slot of a pointer table, else one more slot at its end; -1
// when the table cannot grow.
template <class Record>
static int TakeSlot(Record*** items, int32_t* count)
{
    // Filling gaps first keeps the table short and leaves the indices of the other records as they
    // are.
    for (int i = 0; i < *count; i++) {
        if ((*items)[i] == nullptr) return i;
    }
    if (!MEMORY_GROW(*items, (size_t)*count + 1)) return -1;
    (*items)[*count] = nullptr;
    // The slot is still null here, which lookups read as not existing until the caller stores its
    // record.
    return (*count)++;
}

// ---- Types ----

CParticleType* ParticleType_Get(int type)
{
    // An index out of range and a destroyed type both give null, so the setters below quietly do
    // nothing for either.
    return type >= 0 && type < ParticleTypes.count ? ParticleTypes.items[type] : nullptr;
}

// The blend flag and the last three colour parameters are not set here. A new type has them zeroed
// beforehand, and ParticleType_Clear keeps them.
static void TypeDefaults(CParticleType* t)
{
    t->sprite = -1;
    t->animate = 1;
    t->stretch = t->randomImage = 0;
    t->shape = PT_SHAPE_PIXEL;
    t->sizeMin = t->sizeMax = 1.0f;
    t->sizeIncr = t->sizeWiggle = 0.0f;
    t->xscale = t->yscale = 1.0f;
    t->lifeMin = t->lifeMax = 100;
    t->deathType = t->deathNumber = t->stepType = t->stepNumber = 0;
    t->speedMin = t->speedMax = t->speedIncr = t->speedWiggle = 0.0f;
    t->directionMin = t->directionMax = t->directionIncr = t->directionWiggle = 0.0f;
    t->gravityAmount = 0.0f;
    t->gravityDirection = 270.0f;
    t->angleMin = t->angleMax = t->angleIncr = t->angleWiggle = 0.0f;
    t->angleRelative = 0;
    t->colourMode = PT_COLOUR_ONE;
    t->colourParams[0] = t->colourParams[1] = t->colourParams[2] = 0xFFFFFF;
    t->alpha1 = t->alpha2 = t->alpha3 = 1.0f;
}

int ParticleType_Create()
{
    int index = TakeSlot(&ParticleTypes.items, &ParticleTypes.count);
    if (index < 0) return -1;
    auto* type = (CParticleType*)MEMORY_ALLOC(sizeof(CParticleType));
    // Clears the fields that TypeDefaults leaves alone.
    memset(type, 0, sizeof(CParticleType));
    TypeDefaults(type);
    ParticleTypes.items[index] = type;
    return index;
}

void ParticleType_Destroy(int type)
{
    CParticleType* record = ParticleType_Get(type);
    if (record == nullptr) return;
    // Living particles keep the index. They go on ageing but no longer move, and if a new type
    // takes the slot they follow its settings.
    MEMORY_FREE(record);
    ParticleTypes.items[type] = nullptr;
}

void ParticleType_Clear(int type)
{
    CParticleType* t = ParticleType_Get(type);
    if (t == nullptr) return;
    // Blending and the last three colour parameters outlive a clear.
    uint8_t additive = t->additive;
    int32_t kept[3] = {t->colourParams[3], t->colourParams[4], t->colourParams[5]};
    TypeDefaults(t);
    t->additive = additive;
    memcpy(&t->colourParams[3], kept, sizeof(kept));
}

int ParticleType_Exists(int type) { return ParticleType_Get(type) != nullptr ? 1 : 0; }

void ParticleType_SetShape(int type, int shape)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->shape = shape;
        // Sprite -1 means none, so choosing a shape drops a sprite set earlier.
        t->sprite = -1;
    }
}

void ParticleType_SetSprite(int type, int sprite, bool animate, bool stretch, bool randomImage)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->sprite = sprite;
        t->animate = animate;
        t->stretch = stretch;
        t->randomImage = randomImage;
    }
}

void ParticleType_SetSize(int type, float min, float max, float increment, float wiggle)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        // The range is used only at birth, while the increment is added to living particles in
        // each step.
        t->sizeMin = min;
        t->sizeMax = max;
        t->sizeIncr = increment;
        t->sizeWiggle = wiggle;
    }
}

void ParticleType_SetScale(int type, float xscale, float yscale)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->xscale = xscale;
        t->yscale = yscale;
    }
}

void ParticleType_SetLife(int type, int min, int max)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        // A living particle keeps the lifetime it drew, so a change here reaches new ones only.
        t->lifeMin = min;
        t->lifeMax = max;
    }
}

void ParticleType_SetStep(int type, int number, int stepType)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        // A positive number spawns that many each step, 0 none, and a negative one makes a single
        // particle by chance: -4 means one step in four on average.
        t->stepNumber = number;
        t->stepType = stepType;
    }
}

void ParticleType_SetDeath(int type, int number, int deathType)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        // Read like the step number, but once, when the particle dies.
        t->deathNumber = number;
        t->deathType = deathType;
    }
}

void ParticleType_SetSpeed(int type, float min, float max, float increment, float wiggle)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->speedMin = min;
        t->speedMax = max;
        // Applied once a step; the speed stops at 0, so a negative increment brakes without
        // turning the particle round.
        t->speedIncr = increment;
        t->speedWiggle = wiggle;
    }
}

void ParticleType_SetDirection(int type, float min, float max, float increment, float wiggle)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        // Degrees counter-clockwise on the screen: 0 is right, 90 up.
        t->directionMin = min;
        t->directionMax = max;
        t->directionIncr = increment;
        t->directionWiggle = wiggle;
    }
}

void ParticleType_SetOrientation(int type, float min, float max, float increment, float wiggle, bool relative)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->angleMin = min;
        t->angleMax = max;
        t->angleIncr = increment;
        t->angleWiggle = wiggle;
        t->angleRelative = relative;
    }
}

void ParticleType_SetGravity(int type, float amount, float direction)
{
    // PlanFor compares both values with those it last used, so a change takes effect at the next
    // step without any call from here.
    if (CParticleType* t = ParticleType_Get(type)) {
        t->gravityAmount = amount;
        t->gravityDirection = direction;
    }
}

// Stores the mode and as many parameters as it was given, at most six. Entries past those keep
// their old values.
static void SetColours(int type, int mode, std::initializer_list<int> params)
{
    CParticleType* t = ParticleType_Get(type);
    if (t == nullptr) return;
    t->colourMode = mode;
    int i = 0;
    for (int value : params) t->colourParams[i++] = value;
}

void ParticleType_SetColour1(int type, int colour) { SetColours(type, PT_COLOUR_ONE, {colour}); }

void ParticleType_SetColour2(int type, int colour1, int colour2)
{
    SetColours(type, PT_COLOUR_TWO, {colour1, colour2});
}

void ParticleType_SetColour3(int type, int colour1, int colour2, int colour3)
{
    SetColours(type, PT_COLOUR_THREE, {colour1, colour2, colour3});
}

void ParticleType_SetColourMix(int type, int colour1, int colour2)
{
    SetColours(type, PT_COLOUR_MIX, {colour1, colour2});
}

void ParticleType_SetColourRGB(int type, int rmin, int rmax, int gmin, int gmax, int bmin, int bmax)
{
    SetColours(type, PT_COLOUR_RGB, {rmin, rmax, gmin, gmax, bmin, bmax});
}

void ParticleType_SetColourHSV(int type, int hmin, int hmax, int smin, int smax, int vmin, int vmax)
{
    SetColours(type, PT_COLOUR_HSV, {hmin, hmax, smin, smax, vmin, vmax});
}

void ParticleType_SetAlpha3(int type, float alpha1, float alpha2, float alpha3)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->alpha1 = alpha1;
        t->alpha2 = alpha2;
        t->alpha3 = alpha3;
    }
}

void ParticleType_SetAlpha1(int type, float alpha) { ParticleType_SetAlpha3(type, alpha, alpha, alpha); }

void ParticleType_SetAlpha2(int type, float alpha1, float alpha2)
{
    // The middle value lies halfway, so both halves of the fade form one straight line: 0.6 to 0
    // passes 0.3 at half life.
    ParticleType_SetAlpha3(type, alpha1, (alpha1 + alpha2) / 2.0f, alpha2);
}

void ParticleType_SetBlend(int type, bool additive)
{
    if (CParticleType* t = ParticleType_Get(type)) t->additive = additive;
}

// ---- Systems ----

CParticleSystem* ParticleSystem_Get(int system)
{
    return system >= 0 && system < ParticleSystems.count ? ParticleSystems.items[system] : nullptr;
}

// Counts table slots, including empty ones, so a caller that walks the indices must still check
// that each system exists.
int ParticleSystem_Count() { return ParticleSystems.count; }

// A new particle-system element of the running room at the system's depth.
static void AttachElement(int index, CParticleSystem* system)
{
    // With no room running the element stays at -1, which ParticleSystems_AttachToRoom looks for
    // later.
    if (!GameData_LayerModel() || Current_Room == nullptr) return;
    CLayerParticleElement* element = Layers_NewParticleElement();
    // The element carries the table index, not the pointer.
    element->systemIndex = index;
    system->layerElement = Layers_AddElementAtDepth(Current_Room, (int)system->depth, element, true, true);
}

static void DetachElement(CParticleSystem* system)
{
    if (!GameData_LayerModel()) return;
    // Without a room there is nothing to remove the element from, and only the id is forgotten.
    if (system->layerElement != -1 && Current_Room != nullptr) {
        Layers_RemoveElement(Current_Room, system->layerElement, true);
    }
    system->layerElement = -1;
}

static void FreeParticles(CParticleSystem* system)
{
    MEMORY_FREE(system->particles);
    system->particles = nullptr;
    // Capacity goes to 0 with the pointer, so the next creation allocates anew.
    system->particleCapacity = system->liveCount = 0;
}

static void FreeEmitters(CParticleSystem* system)
{
    MEMORY_FREE(system->emitters);
    system->emitters = nullptr;
    // The next emitter created gets index 0 again.
    system->emitterCount = 0;
}

int ParticleSystem_Create()
{
    int index = TakeSlot(&ParticleSystems.items, &ParticleSystems.count);
    if (index < 0) return -1;
    auto* system = (CParticleSystem*)MEMORY_ALLOC(sizeof(CParticleSystem));
    memset(system, 0, sizeof(CParticleSystem));
    // Must come before ParticleSystem_Clear: after the memset the id is 0, and DetachElement would
    // take that for an attached element.
    system->layerElement = -1;
    // ParticleSystem_Clear finds the system by its index, so the table entry has to be in place
    // first.
    ParticleSystems.items[index] = system;
    ParticleSystem_Clear(index);
    // Comes last, because the clear detaches the system.
    AttachElement(index, system);
    return index;
}

void ParticleSystem_Clear(int index)
{
    CParticleSystem* system = ParticleSystem_Get(index);
    if (system == nullptr) return;
    FreeParticles(system);
    FreeEmitters(system);
    system->oldToNew = 1;
    system->depth = 0.0f;
    system->x = system->y = 0.0f;
    system->automaticUpdate = system->automaticDraw = 1;
    // Under the layer model the system has no element from here on, until ParticleSystem_SetDepth
    // or ParticleSystems_AttachToRoom gives it one.
    DetachElement(system);
}

void ParticleSystem_Destroy(int index)
{
    CParticleSystem* system = ParticleSystem_Get(index);
    if (system == nullptr) return;
    // Frees the particles and emitters and takes the element out of the room while the record
    // still exists.
    ParticleSystem_Clear(index);
    MEMORY_FREE(system);
    ParticleSystems.items[index] = nullptr;
}

void ParticleSystem_DestroyAll()
{
    // The systems must go before the table, since each is reached through it.
    for (int i = 0; i < ParticleSystems.count; i++) ParticleSystem_Destroy(i);
    MEMORY_FREE(ParticleSystems.items);
    ParticleSystems.items = nullptr;
    ParticleSystems.count = 0;
}

int ParticleSystem_Exists(int system) { return ParticleSystem_Get(system) != nullptr ? 1 : 0; }

void ParticleSystem_ClearParticles(int index)
{
    // The emitters and settings stay; only the particles and their memory go.
    if (CParticleSystem* system = ParticleSystem_Get(index)) FreeParticles(system);
}

int ParticleSystem_CountParticles(int index)
{
    CParticleSystem* system = ParticleSystem_Get(index);
    return system != nullptr ? system->liveCount : 0;
}

void ParticleSystem_SetDrawOrder(int index, bool oldToNew)
{
    if (CParticleSystem* system = ParticleSystem_Get(index)) system->oldToNew = oldToNew;
}

void ParticleSystem_SetDepth(int index, float depth)
{
    CParticleSystem* system = ParticleSystem_Get(index);
    if (system == nullptr) return;
    system->depth = depth;
    if (!GameData_LayerModel()) return;
    // The layer is chosen by depth when an element is added, so a new depth means removing the
    // element and adding another.
    DetachElement(system);
    AttachElement(index, system);
}

void ParticleSystem_SetPosition(int index, float x, float y)
{
    if (CParticleSystem* system = ParticleSystem_Get(index)) {
        system->x = x;
        system->y = y;
    }
}

void ParticleSystem_SetAutoUpdate(int index, bool automatic)
{
    // With this off ParticleSystem_UpdateAll passes the system by, and it advances only through
    // ParticleSystem_Update.
    if (CParticleSystem* system = ParticleSystem_Get(index)) system->automaticUpdate = automatic;
}

void ParticleSystem_SetAutoDraw(int index, bool automatic)
{
    if (CParticleSystem* system = ParticleSystem_Get(index)) system->automaticDraw = automatic;
}

// ---- Particles ----

// A channel of a random-RGB or HSV birth colour: parameters read unsigned.
static int64_t Channel(int32_t low, int32_t high)
{
    // The fraction is dropped, so a draw of 12.7 gives 12.
    return (int64_t)RandomIn((float)(uint32_t)low, (float)(uint32_t)high);
}

void Particle_ComputeColour(const CParticleType* type, CParticle* particle)
{
    const int32_t* p = type->colourParams;
    // At birth a starting colour is chosen. Later calls change it only in the two-colour and
    // three-colour modes, so random colours are drawn once and kept. A lifetime below 1 also ends
    // here, which avoids dividing by zero further down.
    if (particle->age < 1 || particle->lifetime < 1) {
        switch (type->colourMode) {
        case PT_COLOUR_RGB: {
            int64_t red = Channel(p[0], p[1]);
            int64_t green = Channel(p[2], p[3]);
            int64_t blue = Channel(p[4], p[5]);
            // Red lies in the low byte: red 255, green 128 and blue 0 give 255 + 32768 = 33023.
            particle->colour = (int32_t)(uint32_t)(red | green << 8 | blue << 16);
            break;
        }
        case PT_COLOUR_HSV: {
            uint8_t hsv[3];
            // Each part is cut to one byte, so 300 becomes 44.
            hsv[0] = (uint8_t)Channel(p[0], p[1]);
            hsv[1] = (uint8_t)Channel(p[2], p[3]);
            hsv[2] = (uint8_t)Channel(p[4], p[5]);
            particle->colour = (int32_t)Colour_HSVToRGB(hsv);
            break;
        }
        case PT_COLOUR_MIX:
            particle->colour = (int32_t)Colour_Merge((uint32_t)p[0], (uint32_t)p[1], (float)Random_Real(1.0));
            break;
        // The fading modes start at their first colour as well.
        case PT_COLOUR_ONE:
        case PT_COLOUR_TWO:
        case PT_COLOUR_THREE: particle->colour = p[0]; break;
        default: break;
        }
        return;
    }
    float age = (float)particle->age, life = (float)particle->lifetime;
    if (type->colourMode == PT_COLOUR_TWO) {
        float t = age / life;
        particle->colour = (int32_t)Colour_Merge((uint32_t)p[0], (uint32_t)p[1], t < 1.0f ? t : 1.0f);
    } else if (type->colourMode == PT_COLOUR_THREE) {
        // t runs from 0 to 2 over the life, with the second colour at 1. At age 30 of 40 it is
        // 1.5, halfway from the second colour to the third.
        float t = 2.0f * age / life;
        if (!(t < 2.0f)) t = 2.0f;
        particle->colour = t < 1.0f ? (int32_t)Colour_Merge((uint32_t)p[0], (uint32_t)p[1], t)
                                    : (int32_t)Colour_Merge((uint32_t)p[1], (uint32_t)p[2], t - 1.0f);
    }
}

static void Particle_Setup(const CParticleType* t, int typeIndex, CParticle* p, float x, float y)
{
    p->alive = 1;
    p->type = typeIndex;
    p->x = p->previousX = x;
    p->y = p->previousY = y;
    p->speed = RandomIn(t->speedMin, t->speedMax);
    p->direction = RandomIn(t->directionMin, t->directionMax);
    // Only the angle is known yet; Move works out the unit vector at the first step.
    p->heading = PT_HEADING_ANGLE;
    p->angle = RandomIn(t->angleMin, t->angleMax);
    p->age = 0;
    // Drawn as a float and cut, so 11.9 gives 11 steps.
    p->lifetime = (int32_t)RandomIn((float)t->lifeMin, (float)t->lifeMax);
    // Needs the age and lifetime set above, since age 0 is what selects the birth colour.
    Particle_ComputeColour(t, p);
    p->alpha = t->alpha1;
    p->size = RandomIn(t->sizeMin, t->sizeMax);
    // Without random images no number is drawn, which keeps the random sequence the same for such
    // types.
    p->imageBase = t->randomImage ? (int32_t)Random_Int(10000) : 0;
    // Shifts the wiggle phase, so that particles born together do not sway in step.
    p->seed = (int32_t)Random_Int(100000);
}

// Live particles one system may hold: a request past it makes what fits.
static const int PARTICLE_LIMIT = 1000000;

// Room for count more particles in one growth, the capacity rounded up in
// steps; how many fit, 0 when the memory is refused.
static int ReserveParticles(CParticleSystem* system, int count, int step, const char* caller)
{
    int room = PARTICLE_LIMIT - system->liveCount;
    if (count > room) {
        dbg_csol->Output("%s :: a particle system holds at most %d particles\n", caller, PARTICLE_LIMIT);
        count = room;
    }
    // Covers a full system as well as a count of 0 or less.
    if (count <= 0) return 0;
    int needed = system->liveCount + count;
    if (needed <= system->particleCapacity) return count;
    // Rounds up to whole steps: with capacity 100, 130 needed and step 100 this is (30 + 99) / 100
    // = 1, so the capacity becomes 200.
    int64_t steps = ((int64_t)needed - system->particleCapacity + step - 1) / step;
    int capacity = (int)std::min<int64_t>(system->particleCapacity + steps * step, PARTICLE_LIMIT);
    capacity = std::max(capacity, needed);
    // The array may move here, so pointers to particles taken before this call are no longer
    // valid. When memory is refused the old array stays in use.
    auto* grown = (CParticle*)MEMORY_REALLOC(system->particles, sizeof(CParticle) * (size_t)capacity);
    if (grown == nullptr) {
        dbg_csol->Output("%s :: out of memory for %d particles\n", caller, needed);
        return 0;
    }
    system->particles = grown;
    system->particleCapacity = capacity;
    return count;
}

// Appends count particles; the first new index, or -1 when nothing was made.
static int CreateParticles(int index, int type, int count, float x, float y)
{
    CParticleSystem* system = ParticleSystem_Get(index);
    if (system == nullptr) {
        dbg_csol->Output("part_particles_create :: particle system does not exist!\n");
        return -1;
    }
    const CParticleType* record = ParticleType_Get(type);
    if (record == nullptr) {
        dbg_csol->Output("part_particles_create :: particle type does not exist!\n");
        return -1;
    }
    // Nothing is reserved or drawn for a count of 0 or less.
    if (count < 1) return -1;
    count = ReserveParticles(system, count, 100, "part_particles_create");
    if (count == 0) return -1;
    // New particles go at the end, so they are those from first up to liveCount.
    // Particle_CreateColour and Spawn rely on that.
    int first = system->liveCount;
    for (int i = 0; i < count; i++) {
        CParticle* particle = &system->particles[system->liveCount++];
        memset(particle, 0, sizeof(CParticle));
        Particle_Setup(record, type, particle, x, y);
    }
    return first;
}

void Particle_Create(int system, int type, int count, float x, float y) { CreateParticles(system, type, count, x, y); }

void Particle_CreateColour(int index, int type, int colour, int count, float x, float y)
{
    int first = CreateParticles(index, type, count, x, y);
    if (first < 0) return;
    CParticleSystem* system = ParticleSystems.items[index];
    // Replaces the colour already chosen at birth. A type in the two-colour or three-colour mode
    // works out its own colour again at the next step.
    for (int i = first; i < system->liveCount; i++) system->particles[i].colour = colour;
}

// ---- Emitters ----

static CParticleEmitter* Emitter(CParticleSystem* system, int emitter)
{
    // Also returns emitters that were destroyed, as their slots remain; LiveEmitter leaves those
    // out.
    if (system == nullptr || emitter < 0 || emitter >= system->emitterCount) return nullptr;
    return &system->emitters[emitter];
}

static CParticleEmitter* LiveEmitter(int system, int emitter)
{
    CParticleEmitter* record = Emitter(ParticleSystem_Get(system), emitter);
    return record != nullptr && record->exists ? record : nullptr;
}

int ParticleEmitter_Create(int index)
{
    CParticleSystem* system = ParticleSystem_Get(index);
    if (system == nullptr) return -1;
    // Takes the first slot whose emitter was destroyed, and grows the array by one only when there
    // is none.
    int slot = 0;
    while (slot < system->emitterCount && system->emitters[slot].exists) slot++;
    if (slot == system->emitterCount) {
        if (!MEMORY_GROW(system->emitters, (size_t)slot + 1)) return -1;
        system->emitterCount++;
    }
    // A reused slot still holds the old region and stream, which must not carry over.
    memset(&system->emitters[slot], 0, sizeof(CParticleEmitter));
    system->emitters[slot].exists = 1;
    return slot;
}

void ParticleEmitter_Destroy(int system, int emitter)
{
    // Only the mark is cleared, so the other emitters keep their indices.
    if (CParticleEmitter* record = Emitter(ParticleSystem_Get(system), emitter)) record->exists = 0;
}

void ParticleEmitter_DestroyAll(int index)
{
    if (CParticleSystem* system = ParticleSystem_Get(index)) FreeEmitters(system);
}

int ParticleEmitter_Exists(int system, int emitter) { return LiveEmitter(system, emitter) != nullptr ? 1 : 0; }

void ParticleEmitter_Clear(int system, int emitter)
{
    if (CParticleEmitter* record = LiveEmitter(system, emitter)) {
        // The wipe also clears the exists mark, which is set again next. Stream number 0 stops the
        // streaming.
        memset(record, 0, sizeof(CParticleEmitter));
        record->exists = 1;
    }
}

void ParticleEmitter_SetRegion(int system, int emitter, float xmin, float xmax, float ymin, float ymax, int shape,
                               int distribution)
{
    if (CParticleEmitter* record = LiveEmitter(system, emitter)) {
        record->xmin = xmin;
        record->xmax = xmax;
        record->ymin = ymin;
        record->ymax = ymax;
        record->shape = shape;
        record->distribution = distribution;
    }
}

void ParticleEmitter_SetStream(int index, int emitter, int type, int number)
{
    CParticleSystem* system = ParticleSystem_Get(index);
    if (system == nullptr) {
        dbg_csol->Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    CParticleEmitter* record = Emitter(system, emitter);
    if (record == nullptr) {
        dbg_csol->Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    record->streamType = type;
    record->streamNumber = number;
}

// The gaussian sample in [-3, 3).
static float GaussianSample()
{
    float c;
    do {
        // Draws evenly from the range and keeps the value with chance exp(-c * c / 2): nearly
        // always close to 0, but only about 0.135 of the time at 2. A refused value is drawn
        // again.
        c = ((float)Random_Real(1.0) - 0.5f) * 6.0f;
    } while (!(std::exp(-c * c / 2.0f) > (float)Random_Real(1.0)));
    return c;
}

float Particle_RandomDistributed(int distribution, float low, float high)
{
    // An empty or reversed range gives low without a draw.
    if (high - low <= 0.0f) return low;
    // Sample 0 lands in the middle: (0 + 3) / 6 = 0.5.
    if (distribution == PS_DISTR_GAUSSIAN) return low + (high - low) * (GaussianSample() + 3.0f) / 6.0f;
    if (distribution == PS_DISTR_INVGAUSSIAN) {
        float c = GaussianSample();
        // The negative half is moved up by 6, which puts the dense middle at both ends: sample 1
        // gives 1/6 and sample -1 gives 5/6.
        return low + (high - low) * (c < 0.0f ? c + 6.0f : c) / 6.0f;
    }
    return low + (high - low) * (float)Random_Real(1.0);
}

void ParticleEmitter_Burst(int index, int emitter, int type, int number)
{
    CParticleEmitter* record = LiveEmitter(index, emitter);
    if (record == nullptr) return;
    if (number < 0) {
        // A negative number makes one particle by chance: -4 goes on only when Random_Int(4) gives
        // 0.
        if (Random_Int(std::abs(number)) != 0) return;
        number = 1;
    }
    CParticleSystem* system = ParticleSystems.items[index];
    // Reserves the whole burst at once, so the single creations below do not grow the array one by
    // one. The number drops to what fits.
    number = ReserveParticles(system, number, 1, "part_emitter_burst");
    for (int made = 0; made < number;) {
        // Read again each time: a particle made for a bad type prints and
        // leaves the emitter where it was.
        CParticleEmitter e = system->emitters[emitter];
        // u and v are the place as fractions of the region's width and height.
        float u = Particle_RandomDistributed(e.distribution, 0.0f, 1.0f);
        float v = Particle_RandomDistributed(e.distribution, 0.0f, 1.0f);
        // With both parts crowded towards the ends the points would gather in the corners. Making
        // one part even, chosen at random, spreads them along the edges.
        if (e.distribution == PS_DISTR_INVGAUSSIAN && e.shape != PS_SHAPE_LINE) {
            float m = (float)Random_Real(1.0);
            float w = (float)Random_Real(1.0);
            if (m < 0.5f) {
                u = w;
            } else {
                v = w;
            }
        }
        // A point outside the circle of radius 0.5 is drawn again and does not count as made:
        // (0.1, 0.1) gives 0.16 + 0.16 = 0.32, above 0.25.
        if (e.shape == PS_SHAPE_ELLIPSE && (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f) continue;
        // The same for the diamond, where (0.1, 0.1) gives 0.8, above 0.5.
        if (e.shape == PS_SHAPE_DIAMOND && std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f) continue;
        float x = e.xmin + u * (e.xmax - e.xmin);
        // A line uses u for both parts, so the point lies between (xmin, ymin) and (xmax, ymax).
        float y = e.ymin + (e.shape == PS_SHAPE_LINE ? u : v) * (e.ymax - e.ymin);
        Particle_Create(index, type, 1, x, y);
        // Counted even when the creation failed, or a missing type would keep the loop running for
        // ever.
        made++;
    }
}

// ---- The step ----

// The spawning of one life pass: particles made during the pass remember the
// particle that spawned them, so that a chain which makes a second particle
// of a type it already made in this pass (a type spawning itself through
// others, or a death chain of lifetime 1) is cut instead of growing the pass
// for ever. The particle that began the chain is older than the pass and does
// not count: a chain that comes back to its type once (A dies into B of
// lifetime 1, which dies into A) ends by itself.
static int32_t* g_parents;
// The buffer's size in entries, kept from pass to pass. Entry k belongs to particle start + k.
static int32_t g_parentCapacity;

static bool ChainHasType(const CParticleSystem* system, int start, int index, int type)
{
    // Follows the spawners back until it meets a particle older than the pass. With start 10,
    // particle 12 made by 10 and 10 made by 4, it checks 12 and 10 and stops at 4.
    while (index >= start) {
        if (system->particles[index].type == type) return true;
        index = g_parents[index - start];
    }
    return false;
}

static void Spawn(int systemIndex, int start, int parent, int type, int count)
{
    CParticleSystem* system = ParticleSystems.items[systemIndex];
    // Checked before anything is made, so a chain that is cut adds no particles.
    if (ChainHasType(system, start, parent, type)) {
        Error_Report(SAME_TYPE_ERROR, 0);
        return;
    }
    const CParticle& from = system->particles[parent];
    // The position is passed by value, so it holds even if the array moves; the reference must not
    // be used after this call.
    int first = CreateParticles(systemIndex, type, count, from.x, from.y);
    if (first < 0) return;
    system = ParticleSystems.items[systemIndex];
    int needed = system->liveCount - start;
    if (needed > g_parentCapacity) {
        // Half as much again and 64 more, so that growth stays rare: 100 needed gives 214.
        int64_t capacity = (int64_t)needed + needed / 2 + 64;
        auto* grown = (int32_t*)MEMORY_REALLOC(g_parents, sizeof(int32_t) * (size_t)capacity);
        if (grown == nullptr) {
            // No room to remember the chain: the new particles go again.
            system->liveCount = first;
            return;
        }
        g_parents = grown;
        g_parentCapacity = (int32_t)capacity;
    }
    // The new particles may spawn in this same pass, so their parent is noted before the walk
    // reaches them.
    for (int i = first; i < system->liveCount; i++) g_parents[i - start] = parent;
}

// The motion pass in vector form. The step as written turns each velocity
// into a speed and an angle and back every step, calling the maths library
// five or six times a particle; here a particle keeps a unit vector along its
// heading, turned by a rotation the type's increment gives, and gravity adds
// to the velocity directly. A particle whose heading never changes moves by
// exactly the products the angle form gives; the others agree within float
// rounding. Terms that depend only on the type are worked out once per type
// and kept while the type's motion settings stay the same.
struct MotionPlan {
    // Read directly by Move for the speed and angle increments, which are therefore not among the
    // compared settings.
    const CParticleType* type;
    float directionIncr, directionWiggle, speedWiggle, gravityAmount, gravityDirection;  // what it was made from
    bool made;
    float turnCos, turnSin;  // the rotation by the direction increment
    float gravityX, gravityY;  // gravity's velocity, y down
    float wiggleCos[24], wiggleSin[24];  // the direction wiggle's rotation at each phase
    float speedWiggle20[20];  // the speed wiggle at each phase
};
static MotionPlan* g_plans;
static int32_t g_planCount;

static bool SameMotion(const MotionPlan& m, const CParticleType* t)
{
    // The made mark comes first, because the other fields hold nothing useful until the plan was
    // worked out once.
    return m.made && m.directionIncr == t->directionIncr && m.directionWiggle == t->directionWiggle &&
           m.speedWiggle == t->speedWiggle && m.gravityAmount == t->gravityAmount &&
           m.gravityDirection == t->gravityDirection;
}

// The plan of a live type, null when there is no memory for the plans (the
// particle then stays where it is this step).
static const MotionPlan* PlanFor(int index, const CParticleType* t)
{
    if (index >= g_planCount) {
        // Grows to the size of the whole type table, so later types of this step find their place
        // already there.
        int count = ParticleTypes.count;
        auto* grown = (MotionPlan*)MEMORY_REALLOC(g_plans, sizeof(MotionPlan) * (size_t)count);
        if (grown == nullptr) return nullptr;
        // Grown memory is not cleared, so the new entries must be marked as not yet worked out.
        for (int i = g_planCount; i < count; i++) grown[i].made = false;
        g_plans = grown;
        g_planCount = count;
    }
    MotionPlan& m = g_plans[index];
    // Set before the early return, since a slot may hold a new type record with the same motion
    // settings.
    m.type = t;
    if (SameMotion(m, t)) return &m;
    m.made = true;
    m.directionIncr = t->directionIncr;
    m.directionWiggle = t->directionWiggle;
    m.speedWiggle = t->speedWiggle;
    m.gravityAmount = t->gravityAmount;
    m.gravityDirection = t->gravityDirection;
    m.turnCos = std::cos(t->directionIncr * DEGREES);
    m.turnSin = std::sin(t->directionIncr * DEGREES);
    m.gravityX = t->gravityAmount * std::cos(t->gravityDirection * DEGREES);
    // Negated because y grows downwards: amount 0.1 at 270 degrees gives +0.1, a pull down.
    m.gravityY = -(t->gravityAmount * std::sin(t->gravityDirection * DEGREES));
    for (int k = 0; k < 24; k++) {
        // 24 phases in steps of 1/6 cover arguments from 0 to just under 4; the speed wiggle
        // covers the same span with 20 steps of 1/5.
        float turn = t->directionWiggle * Particle_Tri((float)k / 6.0f) * DEGREES;
        m.wiggleCos[k] = std::cos(turn);
        m.wiggleSin[k] = std::sin(turn);
    }
    for (int k = 0; k < 20; k++) m.speedWiggle20[k] = t->speedWiggle * Particle_Tri((float)k / 5.0f);
    return &m;
}

// The direction (degrees, [0, 360)) of a velocity, y down, as the step as
// written gives it: straight up or down when there is no x part.
static float DirectionOf(float vx, float vy)
{
    // A velocity of zero also ends here and counts as up.
    if (vx == 0.0f) return vy > 0.0f ? 270.0f : 90.0f;
    float a = std::atan2(vy, vx) / DEGREES;
    // Turns the screen's y-down angle round: velocity (1, 1) has atan2 45 and gives 315, while (1,
    // -1) gives 45.
    float d = a > 0.0f ? 360.0f - a : -a;
    // Brings a value that was rounded to 360 back to 0.
    return d - 360.0f * std::floor(d / 360.0f);
}

float Particle_Direction(const CParticle& particle)
{
    // After a step under gravity only the unit vector is current, and the stored direction is old.
    return particle.heading == PT_HEADING_VECTOR ? DirectionOf(particle.ux, particle.uy) : particle.direction;
}

static void HeadingFromDirection(CParticle* p)
{
    p->ux = std::cos(p->direction * DEGREES);
    p->uy = -std::sin(p->direction * DEGREES);
    p->heading = PT_HEADING_BOTH;
}

// A vector turned counter-clockwise on the screen (y down) by the angle whose
// cosine and sine are given.
static inline void Turn(float* x, float* y, float c, float s)
{
    // The old x is still needed for y, so the new one waits in tx. A quarter turn (c = 0, s = 1)
    // takes (1, 0) to (0, -1), which is up on the screen.
    float tx = *x * c + *y * s;
    *y = *y * c - *x * s;
    *x = tx;
}

static void Move(CParticle* p, const MotionPlan& m)
{
    const CParticleType* t = m.type;
    p->previousX = p->x;
    p->previousY = p->y;
    // Happens before gravity is added, so braking stops at 0 while gravity can still set the
    // particle moving.
    p->speed = AtLeastZero(p->speed + t->speedIncr);
    p->angle += t->angleIncr;
    bool turning = m.directionIncr != 0.0f;
    if (m.gravityAmount == 0.0f) {
        // Reached when gravity was switched off during the particle's life: the angle is recovered
        // once, and both forms are kept from then on.
        if (p->heading == PT_HEADING_VECTOR) {
            p->direction = DirectionOf(p->ux, p->uy);
            p->heading = PT_HEADING_BOTH;
        }
        if (turning) {
            p->direction += m.directionIncr;
            // Only a vector that was already worked out is turned. A particle that has just its
            // angle gets the vector below, from the angle already turned.
            if (p->heading == PT_HEADING_BOTH) Turn(&p->ux, &p->uy, m.turnCos, m.turnSin);
        }
        if (p->heading == PT_HEADING_ANGLE) HeadingFromDirection(p);
    } else {
        if (p->heading == PT_HEADING_ANGLE) {
            p->direction += m.directionIncr;
            HeadingFromDirection(p);
        } else if (turning) {
            Turn(&p->ux, &p->uy, m.turnCos, m.turnSin);
        }
        // Gravity adds to the velocity, and speed and heading are then taken from the sum: speed 3
        // to the right with gravity 4 down gives (3, 4), so speed 5 and heading (0.6, 0.8).
        float vx = p->speed * p->ux + m.gravityX;
        float vy = p->speed * p->uy + m.gravityY;
        float speed = std::sqrt(vx * vx + vy * vy);
        p->speed = speed;
        // Marks the stored direction as out of date; DirectionOf works it out when asked.
        p->heading = PT_HEADING_VECTOR;
        // Gives exactly up or down, and up for no movement at all, to agree with DirectionOf.
        if (vx == 0.0f) {
            p->ux = 0.0f;
            p->uy = vy > 0.0f ? 1.0f : -1.0f;
        } else if (speed > 0.0f) {
            float inverse = 1.0f / speed;
            p->ux = vx * inverse;
            p->uy = vy * inverse;
        } else {
            // Too small to square: its angle still gives the heading.
            p->direction = DirectionOf(vx, vy);
            HeadingFromDirection(p);
        }
    }
    // The wiggle works on copies, so it bends this step's movement and leaves the particle's own
    // heading and speed alone.
    float mx = p->ux, my = p->uy, s = p->speed;
    if (m.directionWiggle != 0.0f) {
        // At age 5 with seed 7 the phase is (5 + 21) % 24 = 2; the speed wiggle below uses (5 +
        // 28) % 20 = 13.
        int k = (p->age + 3 * p->seed) % 24;
        Turn(&mx, &my, m.wiggleCos[k], m.wiggleSin[k]);
    }
    if (m.speedWiggle != 0.0f) s += m.speedWiggle20[(p->age + 4 * p->seed) % 20];
    p->x += mx * s;
    p->y += my * s;
}

// The look pass's work on one particle.
static void UpdateLook(CParticle* p, const CParticleType* t)
{
    // Shrinking stops at 0, but the particle lives on until its lifetime is over.
    p->size = AtLeastZero(p->size + t->sizeIncr);
    Particle_ComputeColour(t, p);
    // Runs from 0 to 2 with alpha2 at 1. At age 15 of 20 it is 1.5, which gives half alpha2 and
    // half alpha3.
    float f = p->lifetime < 1 ? 1.0f : 2.0f * (float)p->age / (float)p->lifetime;
    p->alpha = f < 1.0f ? (1.0f - f) * t->alpha1 + f * t->alpha2 : (2.0f - f) * t->alpha2 + (f - 1.0f) * t->alpha3;
}

// The life, motion and look passes in one walk over the particles: a
// particle's motion and look depend on nothing but the particle and its type
// and draw no random number (every particle there is past its birth), so
// moving each one right after its life step gives what three passes give,
// with one trip through memory. Particles spawned during the walk are
// appended and reached by it, as the life pass reaches them.
static void UpdateParticles(int systemIndex)
{
    CParticleSystem* system = ParticleSystems.items[systemIndex];
    // Particles from this index on were made during the pass, which is how ChainHasType tells them
    // from older ones.
    int start = system->liveCount;
    bool died = false;
    // liveCount is read again each time because Spawn adds to it during the walk.
    for (int j = 0; j < system->liveCount; j++) {
        CParticle* p = &system->particles[j];
        p->age++;
        int typeIndex = p->type;
        const CParticleType* type = ParticleType_Get(typeIndex);
        // The age was raised first, so a lifetime of 1 ends in the first step, even for a particle
        // spawned in this very pass.
        if (p->age >= p->lifetime) {
            // Only marked here. Removing it now would shift the indices that the walk and
            // g_parents depend on.
            p->alive = 0;
            died = true;
            if (type == nullptr) continue;
            int n = type->deathNumber;
            if (n < 0) n = Chance(-n) ? 1 : 0;
            if (n > 0) Spawn(systemIndex, start, j, type->deathType, n);
            system = ParticleSystems.items[systemIndex];
            continue;
        }
        // The type was destroyed: the particle ages and will die, but stays still until then.
        if (type == nullptr) continue;
        int n = type->stepNumber;
        if (n < 0) n = Chance(-n) ? 1 : 0;
        if (n != 0) {
            // ChainHasType does not look at particles older than the pass, so a type that spawns
            // itself directly in its step is stopped here. Dying into its own type is allowed for
            // an older particle.
            if (type->stepType == typeIndex) {
                Error_Report(SAME_TYPE_ERROR, 0);
            } else {
                Spawn(systemIndex, start, j, type->stepType, n);
                system = ParticleSystems.items[systemIndex];
                // The spawn may have moved the array, and p is still needed for the move below.
                p = &system->particles[j];
            }
        }
        const MotionPlan* plan = PlanFor(typeIndex, type);
        if (plan == nullptr) continue;
        Move(p, *plan);
        UpdateLook(p, type);
    }
    // Without a death the array has no gaps, so the second walk can be left out.
    if (!died) return;
    int live = 0;
    for (int j = 0; j < system->liveCount; j++) {
        if (!system->particles[j].alive) continue;
        // Moves the survivors down over the dead in their order, which keeps the array sorted by
        // birth.
        if (live != j) system->particles[live] = system->particles[j];
        live++;
    }
    system->liveCount = live;
}

void ParticleSystem_Update(int index)
{
    if (ParticleSystem_Get(index) == nullptr) return;
    UpdateParticles(index);
    CParticleSystem* system = ParticleSystems.items[index];
    // Emitters come after the walk, so streamed particles stay at their starting place until the
    // next step.
    for (int e = 0; e < system->emitterCount; e++) {
        const CParticleEmitter& emitter = system->emitters[e];
        if (emitter.exists && emitter.streamNumber != 0) {
            ParticleEmitter_Burst(index, e, emitter.streamType, emitter.streamNumber);
        }
    }
}

void ParticleSystem_UpdateAll()
{
    ProfilerRoutineScope scope(PROFILE_ParticleSystem_UpdateAll);
    for (int i = 0; i < ParticleSystems.count; i++) {
        CParticleSystem* system = ParticleSystems.items[i];
        // The table can hold empty slots where systems were destroyed.
        if (system != nullptr && system->automaticUpdate) ParticleSystem_Update(i);
    }
}

// ---- Rooms and start-up ----

void ParticleSystems_AttachToRoom()
{
    if (!GameData_LayerModel()) return;
    for (int i = 0; i < ParticleSystems.count; i++) {
        CParticleSystem* system = ParticleSystems.items[i];
        // Takes the systems made while no room was running, or detached since, and leaves those
        // already attached alone.
        if (system != nullptr && system->layerElement == -1) AttachElement(i, system);
    }
}

void ParticleSystems_DetachFromRoom()
{
    if (!GameData_LayerModel()) return;
    for (int i = 0; i < ParticleSystems.count; i++) {
        CParticleSystem* system = ParticleSystems.items[i];
        // Sets the id back to -1, so that ParticleSystems_AttachToRoom picks the system up again.
        if (system != nullptr && system->layerElement != -1) DetachElement(system);
    }
}

void ParticleSystems_Init()
{
    for (int i = 0; i < ParticleTypes.count; i++) MEMORY_FREE(ParticleTypes.items[i]);
    MEMORY_FREE(ParticleTypes.items);
    ParticleTypes.items = nullptr;
    ParticleTypes.count = 0;
    // Type and system indices start again from 0 after this, so old effect indices would point at
    // other records.
    Effect_Reset();
    // Empties the system table as well, so both tables start over together.
    ParticleSystem_DestroyAll();
}
