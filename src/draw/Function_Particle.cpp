// The particle built-ins: see the header.
#include "draw/Function_Particle.h"

#include "core/Builtin.h"
#include "core/RValue.h"
#include "draw/Particle_Draw.h"
#include "world/Particle_Effect.h"
#include "world/Particle_Main.h"

// Exposes the particle system to scripts as built-in functions. Each wrapper converts its
// arguments by position with the short helpers Int, Float and Bool and forwards them to a
// ParticleType_, ParticleSystem_, Particle_, ParticleEmitter_ or Effect_ routine; no particle
// state is held here. The table near the end pairs script names with wrappers and argument counts,
// and InitParticleFunctions registers every row. Scripts can reach a wrapper by name only after
// that call.
static int Int(RValue* args, int i) { return TNGetInt32(args, i); }
static float Float(RValue* args, int i) { return TNGetFloat(args, i); }
static bool Bool(RValue* args, int i) { return TNGetBool(args, i); }

// ---- Types ----

static BUILTIN(F_PartTypeCreate) { RValue_SetReal(result, ParticleType_Create()); }
// From here to the end of the section argument 0 is the particle type's index. It is forwarded
// without a test, so dealing with an unknown index is left to the called routine.
static BUILTIN(F_PartTypeDestroy) { ParticleType_Destroy(Int(args, 0)); }
// Among the type wrappers only this one and the create wrapper set result; the others leave it as
// they received it.
static BUILTIN(F_PartTypeExists) { RValue_SetReal(result, ParticleType_Exists(Int(args, 0))); }
static BUILTIN(F_PartTypeClear) { ParticleType_Clear(Int(args, 0)); }
static BUILTIN(F_PartTypeShape) { ParticleType_SetShape(Int(args, 0), Int(args, 1)); }

static BUILTIN(F_PartTypeSprite)
{
    // Arguments 2 to 4 are switches, so they are read as booleans, while the type and the sprite
    // are integer indices.
    ParticleType_SetSprite(Int(args, 0), Int(args, 1), Bool(args, 2), Bool(args, 3), Bool(args, 4));
}

static BUILTIN(F_PartTypeSize)
{
    // The four values keep the script's order, as they do in the speed and direction wrappers. All
    // are floats, so a swapped pair would compile without complaint.
    ParticleType_SetSize(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4));
}

static BUILTIN(F_PartTypeScale) { ParticleType_SetScale(Int(args, 0), Float(args, 1), Float(args, 2)); }
// Life, step and death read every argument as an integer, unlike the float settings around them.
static BUILTIN(F_PartTypeLife) { ParticleType_SetLife(Int(args, 0), Int(args, 1), Int(args, 2)); }
static BUILTIN(F_PartTypeStep) { ParticleType_SetStep(Int(args, 0), Int(args, 1), Int(args, 2)); }
static BUILTIN(F_PartTypeDeath) { ParticleType_SetDeath(Int(args, 0), Int(args, 1), Int(args, 2)); }

static BUILTIN(F_PartTypeSpeed)
{
    ParticleType_SetSpeed(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4));
}

static BUILTIN(F_PartTypeDirection)
{
    ParticleType_SetDirection(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4));
}

static BUILTIN(F_PartTypeOrientation)
{
    // Same pattern as speed and direction plus a sixth argument, a switch, which is why its table
    // row says 6.
    ParticleType_SetOrientation(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4),
                                Bool(args, 5));
}

static BUILTIN(F_PartTypeGravity) { ParticleType_SetGravity(Int(args, 0), Float(args, 1), Float(args, 2)); }
static BUILTIN(F_PartTypeColourMix) { ParticleType_SetColourMix(Int(args, 0), Int(args, 1), Int(args, 2)); }

static BUILTIN(F_PartTypeColourRGB)
{
    // Six colour values follow the index, all integers. The HSV wrapper has the same shape and
    // differs only in the routine it calls, so the two are easily confused when editing.
    ParticleType_SetColourRGB(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4), Int(args, 5),
                              Int(args, 6));
}

static BUILTIN(F_PartTypeColourHSV)
{
    ParticleType_SetColourHSV(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4), Int(args, 5),
                              Int(args, 6));
}

static BUILTIN(F_PartTypeColour1) { ParticleType_SetColour1(Int(args, 0), Int(args, 1)); }
static BUILTIN(F_PartTypeColour2) { ParticleType_SetColour2(Int(args, 0), Int(args, 1), Int(args, 2)); }

static BUILTIN(F_PartTypeColour3)
{
    // Four table rows lead here: the names ending in color3 and colour3 and the two without a
    // digit. A change to its arguments therefore affects all four.
    ParticleType_SetColour3(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3));
}

static BUILTIN(F_PartTypeAlpha1) { ParticleType_SetAlpha1(Int(args, 0), Float(args, 1)); }
static BUILTIN(F_PartTypeAlpha2) { ParticleType_SetAlpha2(Int(args, 0), Float(args, 1), Float(args, 2)); }

static BUILTIN(F_PartTypeAlpha3)
{
    // Also serves the name without a digit, part_type_alpha.
    ParticleType_SetAlpha3(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3));
}

static BUILTIN(F_PartTypeBlend) { ParticleType_SetBlend(Int(args, 0), Bool(args, 1)); }

// ---- Systems ----

static BUILTIN(F_PartSystemCreate) { RValue_SetReal(result, ParticleSystem_Create()); }
// In this section argument 0 is a particle system's index, not a type's.
static BUILTIN(F_PartSystemDestroy) { ParticleSystem_Destroy(Int(args, 0)); }
static BUILTIN(F_PartSystemExists) { RValue_SetReal(result, ParticleSystem_Exists(Int(args, 0))); }
static BUILTIN(F_PartSystemClear) { ParticleSystem_Clear(Int(args, 0)); }
static BUILTIN(F_PartSystemDrawOrder) { ParticleSystem_SetDrawOrder(Int(args, 0), Bool(args, 1)); }
// The depth is read as a float, so a fractional depth reaches the system unrounded.
static BUILTIN(F_PartSystemDepth) { ParticleSystem_SetDepth(Int(args, 0), Float(args, 1)); }
static BUILTIN(F_PartSystemPosition) { ParticleSystem_SetPosition(Int(args, 0), Float(args, 1), Float(args, 2)); }
// This wrapper and the next only set switches on the system; the update and drawit wrappers below
// act on it at the time of the call.
static BUILTIN(F_PartSystemAutomaticUpdate) { ParticleSystem_SetAutoUpdate(Int(args, 0), Bool(args, 1)); }
static BUILTIN(F_PartSystemAutomaticDraw) { ParticleSystem_SetAutoDraw(Int(args, 0), Bool(args, 1)); }
static BUILTIN(F_PartSystemUpdate) { ParticleSystem_Update(Int(args, 0)); }
static BUILTIN(F_PartSystemDrawit) { ParticleSystem_Draw(Int(args, 0)); }

// ---- Particles and emitters ----

static BUILTIN(F_PartParticlesCreate)
{
    // Scripts give the position before the two integers, but the routine takes it last, so
    // arguments 0, 1, 2, 3, 4 are passed as 0, 3, 4, 1, 2. Integers convert to floats silently, so
    // the compiler would not catch a missing swap.
    Particle_Create(Int(args, 0), Int(args, 3), Int(args, 4), Float(args, 1), Float(args, 2));
}

static BUILTIN(F_PartParticlesCreateColour)
{
    // The same reordering, with the colour (argument 5) placed between the integers and the
    // position.
    Particle_CreateColour(Int(args, 0), Int(args, 3), Int(args, 4), Int(args, 5), Float(args, 1), Float(args, 2));
}

static BUILTIN(F_PartParticlesClear) { ParticleSystem_ClearParticles(Int(args, 0)); }
static BUILTIN(F_PartParticlesCount) { RValue_SetReal(result, ParticleSystem_CountParticles(Int(args, 0))); }
static BUILTIN(F_PartEmitterCreate) { RValue_SetReal(result, ParticleEmitter_Create(Int(args, 0))); }
// An emitter is addressed by two indices, its system first and then its own. The exists, clear,
// region, burst and stream wrappers keep this order, while create and destroy all need only the
// system.
static BUILTIN(F_PartEmitterDestroy) { ParticleEmitter_Destroy(Int(args, 0), Int(args, 1)); }
static BUILTIN(F_PartEmitterDestroyAll) { ParticleEmitter_DestroyAll(Int(args, 0)); }

static BUILTIN(F_PartEmitterExists)
{
    RValue_SetReal(result, ParticleEmitter_Exists(Int(args, 0), Int(args, 1)));
}

static BUILTIN(F_PartEmitterClear) { ParticleEmitter_Clear(Int(args, 0), Int(args, 1)); }

static BUILTIN(F_PartEmitterRegion)
{
    // The region takes four floats and then two integers. With eight arguments it has the highest
    // count in the table.
    ParticleEmitter_SetRegion(Int(args, 0), Int(args, 1), Float(args, 2), Float(args, 3), Float(args, 4),
                              Float(args, 5), Int(args, 6), Int(args, 7));
}

static BUILTIN(F_PartEmitterBurst)
{
    ParticleEmitter_Burst(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3));
}

static BUILTIN(F_PartEmitterStream)
{
    // Takes the same four integers as the burst wrapper; only the routine behind it differs.
    ParticleEmitter_SetStream(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3));
}

// ---- Effects ----

static BUILTIN(F_EffectCreateBelow)
{
    // The leading true selects the below variant and the above wrapper passes false. No system
    // index is taken, and the position moves to the end as in F_PartParticlesCreate.
    Effect_Create(true, Int(args, 0), Int(args, 3), Int(args, 4), Float(args, 1), Float(args, 2));
}

static BUILTIN(F_EffectCreateAbove)
{
    Effect_Create(false, Int(args, 0), Int(args, 3), Int(args, 4), Float(args, 1), Float(args, 2));
}

// Takes no arguments, so it cannot be limited to one effect.
static BUILTIN(F_EffectClear) { Effect_ClearSystems(); }

namespace {

// One row per script name. Names spelt with color and with colour have rows of their own that
// share a function, so a new alias needs a row and no new wrapper.
struct ParticleEntry {
    const char* name;
    BuiltinFunctionProc function;
    // Must be one more than the highest argument index the wrapper reads: F_PartEmitterRegion
    // reads up to args[7], so its row says 8. Update it whenever a wrapper reads a further
    // argument.
    int argumentCount;
};

// The family in its order.
const ParticleEntry PARTICLE_FUNCTIONS[] = {
    {"part_type_create", F_PartTypeCreate, 0},
    {"part_type_destroy", F_PartTypeDestroy, 1},
    {"part_type_exists", F_PartTypeExists, 1},
    {"part_type_clear", F_PartTypeClear, 1},
    {"part_type_shape", F_PartTypeShape, 2},
    {"part_type_sprite", F_PartTypeSprite, 5},
    {"part_type_size", F_PartTypeSize, 5},
    {"part_type_scale", F_PartTypeScale, 3},
    {"part_type_life", F_PartTypeLife, 3},
    {"part_type_step", F_PartTypeStep, 3},
    {"part_type_death", F_PartTypeDeath, 3},
    {"part_type_speed", F_PartTypeSpeed, 5},
    {"part_type_direction", F_PartTypeDirection, 5},
    {"part_type_orientation", F_PartTypeOrientation, 6},
    {"part_type_gravity", F_PartTypeGravity, 3},
    {"part_type_color_mix", F_PartTypeColourMix, 3},
    {"part_type_color_rgb", F_PartTypeColourRGB, 7},
    {"part_type_color_hsv", F_PartTypeColourHSV, 7},
    {"part_type_color1", F_PartTypeColour1, 2},
    {"part_type_color2", F_PartTypeColour2, 3},
    {"part_type_color3", F_PartTypeColour3, 4},
    {"part_type_color", F_PartTypeColour3, 4},
    {"part_type_colour_mix", F_PartTypeColourMix, 3},
    {"part_type_colour_rgb", F_PartTypeColourRGB, 7},
    {"part_type_colour_hsv", F_PartTypeColourHSV, 7},
    {"part_type_colour1", F_PartTypeColour1, 2},
    {"part_type_colour2", F_PartTypeColour2, 3},
    {"part_type_colour3", F_PartTypeColour3, 4},
    {"part_type_colour", F_PartTypeColour3, 4},
    {"part_type_alpha1", F_PartTypeAlpha1, 2},
    {"part_type_alpha2", F_PartTypeAlpha2, 3},
    {"part_type_alpha3", F_PartTypeAlpha3, 4},
    {"part_type_alpha", F_PartTypeAlpha3, 4},
    {"part_type_blend", F_PartTypeBlend, 2},
    {"part_system_create", F_PartSystemCreate, 0},
    {"part_system_destroy", F_PartSystemDestroy, 1},
    {"part_system_exists", F_PartSystemExists, 1},
    {"part_system_clear", F_PartSystemClear, 1},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2},
    {"part_system_depth", F_PartSystemDepth, 2},
    {"part_system_position", F_PartSystemPosition, 3},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2},
    {"part_system_update", F_PartSystemUpdate, 1},
    {"part_system_drawit", F_PartSystemDrawit, 1},
    {"part_particles_create", F_PartParticlesCreate, 5},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6},
    {"part_particles_clear", F_PartParticlesClear, 1},
    {"part_particles_count", F_PartParticlesCount, 1},
    {"part_emitter_create", F_PartEmitterCreate, 1},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
    {"part_emitter_exists", F_PartEmitterExists, 2},
    {"part_emitter_clear", F_PartEmitterClear, 2},
    {"part_emitter_region", F_PartEmitterRegion, 8},
    {"part_emitter_burst", F_PartEmitterBurst, 4},
    {"part_emitter_stream", F_PartEmitterStream, 4},
    {"effect_create_below", F_EffectCreateBelow, 5},
    {"effect_create_above", F_EffectCreateAbove, 5},
    {"effect_clear", F_EffectClear, 0},
};

}  // namespace

// A new built-in needs a wrapper and a table row; the loop picks it up without a change here.
void InitParticleFunctions()
{
    for (const ParticleEntry& entry : PARTICLE_FUNCTIONS) {
        // The last argument is 0 for the whole family.
        Code_Function_Add(entry.name, entry.function, entry.argumentCount, 0);
    }
}
