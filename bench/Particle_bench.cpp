// One frame of a particle system of N live particles: the step (life,
// motion with gravity and wiggles, size, colour and alpha) and the drawing
// through the vertex batch into an offscreen framebuffer (EGL surfaceless,
// Mesa's software rasteriser on the calling thread, so one core, unless
// LP_NUM_THREADS is set: ./benchmark also runs it on the driver's threads),
// waited for with glFinish. The population stays at N: lives are long and
// nothing spawns. Arguments: N, draw (0: the step alone). Its twin,
// BM_ParticleTwin, is the step's work as a plain loop (below).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/Random.h"
#include "draw/Particle_Draw.h"
#include "gfx/BuiltinImages.h"
#include "gpu/GLFunctions.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "host/HeadlessGL.h"
#include "world/Particle_Main.h"

namespace {

void BM_ParticleFrame(benchmark::State& state)
{
    int count = (int)state.range(0);
    bool draw = state.range(1) != 0;
    static bool graphics = [] {
        setenv("LP_NUM_THREADS", "0", 0);
        if (!HeadlessGL_Create(640, 480)) return false;
        TexturesM_Init();
        SetCurrentFramebuffer(HeadlessGL_ScreenFramebuffer());
        return GR_D3D_Init(nullptr, 640, 480, 0) != 0;
    }();
    if (!graphics) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    BuiltinImages_Init(BuiltinImages_Table());
    ParticleSystems_Init();
    Particle_CreateShapeTextures();
    Random_Seed(1);
    int system = ParticleSystem_Create();
    int type = ParticleType_Create();
    ParticleType_SetShape(type, PT_SHAPE_DISK);
    ParticleType_SetLife(type, 1000000, 1000000);
    ParticleType_SetSpeed(type, 0.5f, 2, 0, 0.2f);
    ParticleType_SetDirection(type, 0, 360, 0.5f, 5);
    ParticleType_SetGravity(type, 0.01f, 270);
    ParticleType_SetOrientation(type, 0, 360, 1, 0, false);
    ParticleType_SetColour2(type, 0xFF0000, 0x00FF00);
    ParticleType_SetAlpha3(type, 1, 0.8f, 0.2f);
    ParticleType_SetSize(type, 0.1f, 0.3f, 0, 0.05f);
    Particle_Create(system, type, count, 320, 240);
    for (auto _ : state) {
        ParticleSystem_Update(system);
        if (draw) {
            ParticleSystem_Draw(system);
            VertexBatch_Flush();
            GL.Finish();
        }
    }
    state.counters["ns_per_particle"] =
        benchmark::Counter((double)count * (double)state.iterations(), benchmark::Counter::kIsRate |
                                                                             benchmark::Counter::kInvert);
    ParticleSystems_Init();
}

BENCHMARK(BM_ParticleFrame)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"n", "draw"})
    ->Unit(benchmark::kMillisecond);

// The step's twin: a plain loop over plain records doing the same work per
// particle in Cartesian form, the way a particle library's update does it
// (age and life, the velocity turned by the direction increment, gravity
// added, the wiggles from per-phase tables, the move, the size, two-colour
// blend and three-point alpha); the turn and the tables are worked out once.
struct TwinParticle {
    float x, y, vx, vy, speed, size, angle, alpha;
    int32_t age, lifetime, seed, colour;
};

static uint32_t TwinBlend(uint32_t a, uint32_t b, float f)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        float mixed = (1.0f - f) * (float)(a >> shift & 255) + f * (float)(b >> shift & 255);
        out |= ((uint32_t)std::lrint(mixed) & 255) << shift;
    }
    return out;
}

void BM_ParticleTwin(benchmark::State& state)
{
    int count = (int)state.range(0);
    const float degrees = 3.1415927f / 180.0f;
    const float turnCos = std::cos(0.5f * degrees), turnSin = std::sin(0.5f * degrees);
    const float gravityX = 0.01f * std::cos(270 * degrees), gravityY = -(0.01f * std::sin(270 * degrees));
    float wiggleCos[24], wiggleSin[24], speedWiggle[20];
    for (int k = 0; k < 24; k++) {
        float turn = 5.0f * Particle_Tri((float)k / 6.0f) * degrees;
        wiggleCos[k] = std::cos(turn);
        wiggleSin[k] = std::sin(turn);
    }
    for (int k = 0; k < 20; k++) speedWiggle[k] = 0.2f * Particle_Tri((float)k / 5.0f);
    std::vector<TwinParticle> particles((size_t)count);
    Random_Seed(1);
    for (TwinParticle& p : particles) {
        float direction = 360.0f * (float)Random_Real(1.0) * degrees;
        p.speed = 0.5f + 1.5f * (float)Random_Real(1.0);
        p.vx = std::cos(direction);
        p.vy = -std::sin(direction);
        p.x = 320;
        p.y = 240;
        p.size = 0.1f + 0.2f * (float)Random_Real(1.0);
        p.angle = 360.0f * (float)Random_Real(1.0);
        p.age = 0;
        p.lifetime = 1000000;
        p.seed = (int32_t)Random_Int(100000);
        p.colour = 0xFF0000;
        p.alpha = 1;
    }
    for (auto _ : state) {
        for (TwinParticle& p : particles) {
            if (++p.age >= p.lifetime) continue;
            float ux = p.vx * turnCos + p.vy * turnSin, uy = p.vy * turnCos - p.vx * turnSin;
            float vx = p.speed * ux + gravityX, vy = p.speed * uy + gravityY;
            p.speed = std::sqrt(vx * vx + vy * vy);
            p.vx = vx / p.speed;
            p.vy = vy / p.speed;
            int k = (p.age + 3 * p.seed) % 24;
            float mx = p.vx * wiggleCos[k] + p.vy * wiggleSin[k], my = p.vy * wiggleCos[k] - p.vx * wiggleSin[k];
            float s = p.speed + speedWiggle[(p.age + 4 * p.seed) % 20];
            p.x += mx * s;
            p.y += my * s;
            p.angle += 1;
            p.size = std::fmax(p.size + 0.0f, 0.0f);
            float f = 2.0f * (float)p.age / (float)p.lifetime;
            p.colour = (int32_t)TwinBlend(0xFF0000, 0x00FF00, std::fmin((float)p.age / (float)p.lifetime, 1.0f));
            p.alpha = f < 1.0f ? (1.0f - f) * 1.0f + f * 0.8f : (2.0f - f) * 0.8f + (f - 1.0f) * 0.2f;
        }
        benchmark::DoNotOptimize(particles.data());
    }
    state.counters["ns_per_particle"] =
        benchmark::Counter((double)count * (double)state.iterations(), benchmark::Counter::kIsRate |
                                                                             benchmark::Counter::kInvert);
}

BENCHMARK(BM_ParticleTwin)->Arg(10000)->Arg(100000)->ArgName("n")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
