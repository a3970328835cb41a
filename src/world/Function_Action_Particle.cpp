// The particle actions: see the header.
#include "world/Function_Action_Particle.h"

#include "core/Builtin.h"
#include "core/Error.h"
#include "world/Function_Action.h"
#include "world/Particle_Effect.h"
#include "world/Particle_Main.h"

// Keeps one particle system and two tables that translate the small slot numbers in action
// arguments into the indexes the particle engine hands out. Most actions first make sure the
// system exists, then resolve their slot, creating a type or emitter where that is allowed, and
// pass the remaining arguments on. F_ActionPartsystCreate is what marks the whole of both tables
// empty with -1; after Action_ResetParticles the slots hold 0, which counts as a filled slot.
static const int SLOTS = 16;

// Tested with ParticleSystem_Exists rather than against -1, so an index whose system has since
// gone is noticed as well.
static int g_system = -1;
static int g_types[SLOTS];
static int g_emitters[SLOTS];

// Only forgets the indexes; nothing is destroyed in the particle engine.
void Action_ResetParticles()
{
    g_system = -1;
    for (int i = 0; i < SLOTS; i++) g_types[i] = g_emitters[i] = 0;
}

int Action_ParticleSystem() { return g_system; }

// Slots 0 to 15 pass and 16 fails. Arguments come straight from the game, so check them here
// before indexing either table.
static bool InRange(int slot) { return slot >= 0 && slot < SLOTS; }

// An answer of -1 covers both an empty slot and one outside the table; callers cannot tell them
// apart.
int Action_ParticleTypeSlot(int slot) { return InRange(slot) ? g_types[slot] : -1; }
int Action_ParticleEmitterSlot(int slot) { return InRange(slot) ? g_emitters[slot] : -1; }

static void EnsureSystem()
{
    if (!ParticleSystem_Exists(g_system)) g_system = ParticleSystem_Create();
}

// The type of a slot, made when the slot is empty; -1 for a slot outside the
// table.
static int SlotType(RValue* args)
{
    EnsureSystem();
    int slot = TNGetInt32(args, 0);
    if (!InRange(slot)) return -1;
    // If slot 3 holds -1, a type is made and its index stored; the next action naming slot 3 gets
    // the same type, so settings build up over several actions.
    if (g_types[slot] < 0) g_types[slot] = ParticleType_Create();
    return g_types[slot];
}

void F_ActionPartsystCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    EnsureSystem();
    // An existing system is reused, so it is emptied first; the depth is set afterwards so that it
    // applies to the cleared system.
    ParticleSystem_Clear(g_system);
    ParticleSystem_SetDepth(g_system, TNGetFloat(args, 0));
    // The next action that names a slot makes a new type or emitter instead of changing the one
    // used before.
    for (int i = 0; i < SLOTS; i++) g_types[i] = g_emitters[i] = -1;
}

void F_ActionPartsystDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (ParticleSystem_Exists(g_system)) ParticleSystem_Destroy(g_system);
    g_system = -1;
}

void F_ActionPartsystClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Removes particles only; the system and both slot tables stay in use.
    if (ParticleSystem_Exists(g_system)) ParticleSystem_ClearParticles(g_system);
}

void F_ActionParttypeCreateOld(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int type = SlotType(args);
    // A slot outside the table arrives as -1 and is passed on untested, here and in the other type
    // actions, so ignoring it is left to the setters.
    ParticleType_SetShape(type, TNGetInt32(args, 1));
    ParticleType_SetSize(type, TNGetFloat(args, 2), TNGetFloat(args, 3), 0, 0);
    ParticleType_SetColour2(type, TNGetInt32(args, 4), TNGetInt32(args, 5));
}

void F_ActionParttypeCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int type = SlotType(args);
    ParticleType_SetShape(type, TNGetInt32(args, 1));
    ParticleType_SetSprite(type, TNGetInt32(args, 2), true, false, false);
    ParticleType_SetSize(type, TNGetFloat(args, 3), TNGetFloat(args, 4), TNGetFloat(args, 5), 0);
}

void F_ActionParttypeColor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int type = SlotType(args);
    int mode = TNGetInt32(args, 1);
    int colour1 = TNGetInt32(args, 2), colour2 = TNGetInt32(args, 3);
    // Any mode other than 0 takes the two-colour form; only 0 mixes. The alpha pair below applies
    // in both cases.
    if (mode != 0) {
        ParticleType_SetColour2(type, colour1, colour2);
    } else {
        ParticleType_SetColourMix(type, colour1, colour2);
    }
    ParticleType_SetAlpha2(type, TNGetFloat(args, 4), TNGetFloat(args, 5));
}

void F_ActionParttypeLife(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int type = SlotType(args);
    ParticleType_SetLife(type, TNGetInt32(args, 1), TNGetInt32(args, 2));
}

void F_ActionParttypeSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int type = SlotType(args);
    // Argument 5 changes sign on the way: 0.1 is handed over as -0.1.
    ParticleType_SetSpeed(type, TNGetFloat(args, 1), TNGetFloat(args, 2), -TNGetFloat(args, 5), 0);
    ParticleType_SetDirection(type, TNGetFloat(args, 3), TNGetFloat(args, 4), 0, 0);
}

void F_ActionParttypeGravity(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int type = SlotType(args);
    ParticleType_SetGravity(type, TNGetFloat(args, 1), TNGetFloat(args, 2));
}

void F_ActionParttypeSecondary(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int type = SlotType(args);
    // Looked up without creating, so an empty secondary slot stays empty and gives -1. This runs
    // after SlotType, so a type can name its own slot even when it was made just now.
    int stepType = Action_ParticleTypeSlot(TNGetInt32(args, 1));
    int deathType = Action_ParticleTypeSlot(TNGetInt32(args, 3));
    ParticleType_SetStep(type, TNGetInt32(args, 2), stepType < 0 ? -1 : stepType);
    ParticleType_SetDeath(type, TNGetInt32(args, 4), deathType < 0 ? -1 : deathType);
}

void F_ActionPartemitCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    EnsureSystem();
    int slot = TNGetInt32(args, 0);
    if (!InRange(slot)) return;
    // Repeating the action on a filled slot keeps the emitter and only gives it a new region.
    if (g_emitters[slot] < 0) g_emitters[slot] = ParticleEmitter_Create(g_system);
    // Both edges get the same offset, so the size is kept: with self at x 50 and the flag set, 10
    // to 30 becomes 60 to 80.
    float xmin = Action_RelativeX(self, TNGetFloat(args, 2)), xmax = Action_RelativeX(self, TNGetFloat(args, 3));
    float ymin = Action_RelativeY(self, TNGetFloat(args, 4)), ymax = Action_RelativeY(self, TNGetFloat(args, 5));
    ParticleEmitter_SetRegion(g_system, g_emitters[slot], xmin, xmax, ymin, ymax, TNGetInt32(args, 1),
                              PS_DISTR_LINEAR);
}

void F_ActionPartemitDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    EnsureSystem();
    int slot = TNGetInt32(args, 0);
    if (!InRange(slot) || g_emitters[slot] < 0) return;
    ParticleEmitter_Destroy(g_system, g_emitters[slot]);
    // Forgetting the index makes a second destroy return early and lets the slot be filled again.
    g_emitters[slot] = -1;
}

// The emitter of the slot in argument 0, or -1 after the error.
static int CreatedEmitter(RValue* args)
{
    EnsureSystem();
    int slot = TNGetInt32(args, 0);
    if (!InRange(slot)) return -1;
    // An empty slot is reported, unlike a slot outside the table, which is ignored silently.
    if (g_emitters[slot] < 0) {
        Error_Report("The particle emitter must first be created.", 0);
        return -1;
    }
    return g_emitters[slot];
}

void F_ActionPartemitBurst(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int emitter = CreatedEmitter(args);
    if (emitter < 0) return;
    // The type slot is only looked up, so the type has to be made by an earlier action.
    ParticleEmitter_Burst(g_system, emitter, Action_ParticleTypeSlot(TNGetInt32(args, 1)), TNGetInt32(args, 2));
}

void F_ActionPartemitStream(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int emitter = CreatedEmitter(args);
    if (emitter < 0) return;
    ParticleEmitter_SetStream(g_system, emitter, Action_ParticleTypeSlot(TNGetInt32(args, 1)), TNGetInt32(args, 2));
}

void F_ActionEffect(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Does not use the action system or its slots. Only arguments 1 and 2 are positions; argument
    // 5 moves to the front of the call as a flag.
    float x = Action_RelativeX(self, TNGetFloat(args, 1)), y = Action_RelativeY(self, TNGetFloat(args, 2));
    Effect_Create(TNGetBool(args, 5), TNGetInt32(args, 0), TNGetInt32(args, 3), TNGetInt32(args, 4), x, y);
}
