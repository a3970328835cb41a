// Drawing particle systems: see the header.
#include "draw/Particle_Draw.h"

#include <cmath>
#include <cstring>

#include "data/Sprite.h"
#include "draw/Sprite_Draw.h"
#include "gfx/BuiltinImages.h"
#include "gpu/GPUState.h"
#include "gpu/Graphics_3D.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "world/Particle_Main.h"

// Indexed by a particle type's shape number. The entries are null until
// Particle_CreateShapeTextures has run, and drawing skips a particle whose entry is null.
GLTexture* ParticleShapeTextures[PARTICLE_SHAPE_TEXTURES];

static const float DEGREES = 0.017453292f;
// Stands for no depth at all: the depth search starts from it and returns it when no system
// qualifies.
static const float NO_DEPTH = -1e9f;

// The white square's image block: "RAW ", 64, 64, format 0, then white
// pixels. Kept for the run: the texture refers to it.
static uint8_t g_whiteBlock[16 + 64 * 64 * 4];

void Particle_CreateShapeTextures()
{
    for (int shape = 0; shape < PT_SHAPE_COUNT; shape++) {
        // The built-in images are numbered one above the shapes, so shape 0 uses image 1.
        ParticleShapeTextures[shape] = BuiltinImage_MakeTexture(shape + 1);
    }
    const uint32_t header[4] = {0x20574152u, 64, 64, 0};  // "RAW " little-endian
    memcpy(g_whiteBlock, header, sizeof header);
    // The pixels start behind the 16-byte header; with every byte 0xFF they are white and opaque.
    memset(g_whiteBlock + 16, 0xFF, sizeof g_whiteBlock - 16);
    TextureInfo info;
    // This comes after the loop so that entry 14 holds the white square, whatever the loop stored
    // there.
    ParticleShapeTextures[14] = CreateTextureFromData(g_whiteBlock, (int)sizeof g_whiteBlock, &info, 0, 1, false);
}

// The six corners of a shape quad, in vertex order.
static const float QUAD_U[6] = {0, 1, 1, 1, 0, 0};
// Together with QUAD_U this gives two triangles, (0,0) (1,0) (1,1) and (1,1) (0,1) (0,0). The dx
// and dy tables in DrawShape must keep the same corner order.
static const float QUAD_V[6] = {0, 0, 1, 1, 1, 0};

static void DrawShape(GLTexture* texture, float x, float y, float sx, float sy, float angle, uint32_t colour)
{
    // Six vertices of 24 bytes: three floats of position, a 4-byte colour and two texture
    // coordinates. When no space is given the shape is not drawn.
    auto* v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLELIST, texture, 24, 6);
    if (v == nullptr) return;
    // The centre is cut to whole pixels toward zero, 10.7 to 10 and -0.5 to 0, while the corner
    // offsets keep their fractions.
    float X = (float)(int)x, Y = (float)(int)y;
    // The quad is 64 units wide and centred on the particle: a scale of 1.5 reaches from -48 to
    // 48.
    float left = -32.0f * sx, top = -32.0f * sy;
    float right = left + 64.0f * sx, bottom = top + 64.0f * sy;
    const float dx[6] = {left, right, right, right, left, left};
    const float dy[6] = {top, top, bottom, bottom, bottom, top};
    float z = GR_3D_GetDepth();
    // Below a hundredth of a degree the corners are used unturned, which spares the sine and
    // cosine.
    if (std::fabs(angle) < 0.01f) {
        for (int i = 0; i < 6; i++) v[i] = {X + dx[i], Y + dy[i], z, colour, QUAD_U[i], QUAD_V[i]};
        return;
    }
    float c = std::cos(angle * DEGREES), s = std::sin(angle * DEGREES);
    for (int i = 0; i < 6; i++) {
        // Positive angles turn counterclockwise with y pointing down: at 90 degrees the offset
        // (32, 0) becomes (0, -32).
        v[i] = {X + dx[i] * c + dy[i] * s, Y - dx[i] * s + dy[i] * c, z, colour, QUAD_U[i], QUAD_V[i]};
    }
}

// Draws the particles from the first index up to but not including to. The loop ends only when i
// equals to, so step has to land on it exactly, and each index visited must lie in the particle
// array.
void ParticleSystem_DrawRange(int index, int from, int to, int step)
{
    const CParticleSystem* system = ParticleSystem_Get(index);
    if (system == nullptr) return;
    bool additive = false;
    for (int i = from; i != to; i += step) {
        const CParticle& p = system->particles[i];
        // A particle made after the update with no life left is skipped; it
        // does not end the drawing of the particles after it.
        if (p.lifetime < 1) continue;
        const CParticleType* t = ParticleType_Get(p.type);
        // A particle whose type cannot be found is passed over and the rest are still drawn.
        if (t == nullptr) continue;
        const CSprite* sprite = Sprite_Exists(t->sprite) ? Sprite_Get(t->sprite) : nullptr;
        GLTexture* texture = nullptr;
        int frame = 0;
        if (sprite != nullptr) {
            // A sprite without frames ends the whole range, unlike the continue cases, but the
            // blend mode is still reset after the loop.
            if (sprite->frameCount < 1) break;
            frame = p.imageBase;
            // Stretched animation spreads the frames over the life: age 5 of 20 with 8 frames adds
            // 5 * 8 / 20 = 2. The lifetime is at least 1 here, so the division is defined.
            // Otherwise one frame is added per unit of age.
            if (t->animate) frame += t->stretch ? p.age * sprite->frameCount / p.lifetime : p.age;
        } else {
            if (t->shape < 0 || t->shape >= PT_SHAPE_COUNT) break;
            texture = ParticleShapeTextures[t->shape];
            if (texture == nullptr) continue;
        }
        float angle = p.angle;
        if (t->angleRelative) angle += Particle_Direction(p);
        // The wiggle repeats every 16 units of age, and the seed shifts its phase so that
        // particles of the same age differ. Age 5 and seed 3 give 11 * 0.25 = 2.75 for the angle
        // and 8 * 0.25 = 2 for the size.
        angle += t->angleWiggle * Particle_Tri((float)((p.age + 2 * p.seed) % 16) * 0.25f);
        float size = p.size + t->sizeWiggle * Particle_Tri((float)((p.age + p.seed) % 16) * 0.25f);
        // The blend mode is set only when it changes from one particle to the next. The first
        // comparison takes normal blending as already active.
        if (t->additive != additive) {
            additive = t->additive;
            GR_SetBlendMode(additive ? BM_ADD : BM_NORMAL);
        }
        // Particle positions are relative to their system, so moving the system moves all its
        // particles.
        float x = system->x + p.x, y = system->y + p.y;
        if (sprite != nullptr) {
            Sprite_Draw(sprite, frame, (uint32_t)p.colour, x, y, size * t->xscale, size * t->yscale, angle, p.alpha);
            continue;
        }
        float alpha = p.alpha * 255.0f;
        // The alpha is clamped before the cast: 0.5 gives 127, and values outside 0 to 1 give 0 or
        // 255.
        uint32_t a = alpha > 255.0f ? 255u : alpha < 0.0f ? 0u : (uint32_t)(int)alpha;
        // Alpha goes into the top byte, and the mask keeps higher bits of the particle's colour
        // out of it.
        DrawShape(texture, x, y, size * t->xscale, size * t->yscale, angle, a << 24 | ((uint32_t)p.colour & 0xFFFFFF));
    }
    // Leaves normal blending behind, which the next range counts on when it starts.
    GR_SetBlendMode(BM_NORMAL);
}

static void DrawSystem(int index, const CParticleSystem* system)
{
    // The interpolation setting is saved here and put back after the draw, so the caller finds it
    // unchanged.
    int interpolation = GR_GetTextureInterpolation();
    if (system->oldToNew) {
        ParticleSystem_DrawRange(index, 0, system->liveCount, 1);
    } else {
        // Runs backwards from the last live particle: 3 live ones give 2, 1, 0 and stop at -1.
        // With none alive both bounds are -1 and nothing is drawn.
        ParticleSystem_DrawRange(index, system->liveCount - 1, -1, -1);
    }
    GR_SetTextureInterpolation(interpolation);
}

void ParticleSystem_Draw(int index)
{
    // Draws the system even when its automatic drawing is off, unlike ParticleSystem_DrawElement.
    if (const CParticleSystem* system = ParticleSystem_Get(index)) DrawSystem(index, system);
}

void ParticleSystem_DrawElement(int index)
{
    const CParticleSystem* system = ParticleSystem_Get(index);
    if (system != nullptr && system->automaticDraw) DrawSystem(index, system);
}

// The greatest depth of an automatically drawn system below a limit.
static float GreatestDepthBelow(float limit, bool limited)
{
    float best = NO_DEPTH;
    for (int i = 0; i < ParticleSystem_Count(); i++) {
        const CParticleSystem* system = ParticleSystem_Get(i);
        if (system == nullptr || !system->automaticDraw) continue;
        // Strictly below, so passing in a depth found before moves on to the next one and cannot
        // return the same depth again.
        if (limited && !(system->depth < limit)) continue;
        if (system->depth > best) best = system->depth;
    }
    return best;
}

float ParticleSystem_MaxDepth() { return GreatestDepthBelow(0.0f, false); }

// Starting from ParticleSystem_MaxDepth and feeding each result back in visits the depths from
// greatest to least, until NO_DEPTH comes back.
float ParticleSystem_NextDepth(float depth) { return GreatestDepthBelow(depth, true); }

void ParticleSystem_DrawAtDepth(float depth)
{
    for (int i = 0; i < ParticleSystem_Count(); i++) {
        const CParticleSystem* system = ParticleSystem_Get(i);
        // Depths are compared with a tolerance, so a system at 5.005 is drawn for depth 5. Systems
        // that match are drawn in index order.
        if (system != nullptr && system->automaticDraw && std::fabs(system->depth - depth) < 0.01f) {
            DrawSystem(i, system);
        }
    }
}
