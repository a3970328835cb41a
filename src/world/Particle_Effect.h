// Ready-made particle effects: twelve kinds in three sizes, made from 35
// particle types and two particle systems (below the instances and above
// them) that the first effect creates and the run keeps; scripts see them as
// ordinary types and systems. Speeds and lifetimes follow the game's step
// rate so an effect lasts as long in real time as at 30 steps a second.
// Game thread only.
#pragma once

enum EffectKind {
    EF_EXPLOSION = 0,
    EF_RING,
    EF_ELLIPSE,
    EF_FIREWORK,
    EF_SMOKE,
    EF_SMOKEUP,
    EF_STAR,
    EF_SPARK,
    EF_FLARE,
    EF_CLOUD,
    EF_RAIN,
    EF_SNOW,
    EF_KIND_COUNT,
};

const int EFFECT_TYPE_COUNT = 35;

// One effect of a kind and size (0 small, 2 large, else medium) in a colour
// at (x, y), in the below system when below is set, else the above one.
void Effect_Create(bool below, int kind, int size, int colour, float x, float y);
// Removes every particle of both systems (effect_clear, room start).
void Effect_ClearSystems();
// Creates the systems (below at depth 50 under the layer model, else
// 100000; above at -100000) and the types when missing.
void Effect_EnsureSystems();
void Effect_InitTypes();
// The factor g for speeds (multiplied) and lifetimes (divided).
float Effect_SpeedFactor();
// The system indices (-1 none) and the type index of effect type i (in
// creation order; -1 while the types are not made).
int Effect_BelowSystem();
int Effect_AboveSystem();
int Effect_Type(int i);
// Back to no systems and no types (subsystem start).
void Effect_Reset();
