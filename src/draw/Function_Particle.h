// The particle built-ins: 61 names over 51 functions (the colour and color
// spellings and a few short forms share one), each converting its arguments
// and calling one operation of the particle engine (world/Particle_Main.h,
// world/Particle_Effect.h, draw/Particle_Draw.h). No built-in checks its
// argument count; those that answer set a real, the others leave the result
// as it was. InitParticleFunctions registers the family in the order the game
// file's call ids expect. Game thread only.
#pragma once

void InitParticleFunctions();
