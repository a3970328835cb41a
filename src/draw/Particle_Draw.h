// Drawing particle systems: each particle a 64 x 64 quad of its shape texture
// (or a frame of its type's sprite) scaled by its size, turned by its angle
// and tinted with its colour and alpha, written to the vertex batch six
// vertices at a time so consecutive shape particles of one texture share a
// draw. The blend state switches only where additive blending changes from
// one particle to the next, and normal blending is back after every range.
// Room drawing calls the element drawer (layer model) or merges the systems
// by depth (older games); scripts call ParticleSystem_Draw. The shape
// textures are made once the graphics device exists. Game thread only.
#pragma once

struct GLTexture;

const int PARTICLE_SHAPE_TEXTURES = 16;
// Slots 0..13 the textures of the shapes (built-in images 1..14), 14 a white
// 64 x 64 square, 15 empty; null until made. The texture module's list owns
// them (a reset of the module frees them; they are made again after it).
extern GLTexture* ParticleShapeTextures[PARTICLE_SHAPE_TEXTURES];

void Particle_CreateShapeTextures();

// One system whatever its automatic-draw flag (bad index: nothing).
void ParticleSystem_Draw(int system);
// The drawer of a particle-system layer element: the system when it exists
// and draws automatically.
void ParticleSystem_DrawElement(int system);
// Older games: the greatest depth among live systems that draw
// automatically, the greatest below a depth, and the drawing of every such
// system within 0.01 of a depth; -1e9 when there is none.
float ParticleSystem_MaxDepth();
float ParticleSystem_NextDepth(float depth);
void ParticleSystem_DrawAtDepth(float depth);
// Particles from index from, adding step, while the index is not to.
void ParticleSystem_DrawRange(int system, int from, int to, int step);
