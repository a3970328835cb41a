// One frame of a particle system of N live particles: the step (life,
// motion with gravity and wiggles, size, colour and alpha) and the drawing
// through the vertex batch into an offscreen framebuffer (EGL surfaceless,
// Mesa's software rasteriser on the calling thread, so one core, unless
// LP_NUM_THREADS is set: ./benchmark also runs it on the driver's threads),
// waited for with glFinish. The population stays at N: lives are long and
// nothing spawns. Arguments: N, draw (0: the step alone).
#include <benchmark/benchmark.h>

#include <cstdlib>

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

}  // namespace

BENCHMARK_MAIN();
