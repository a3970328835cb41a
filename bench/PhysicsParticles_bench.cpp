// One frame of a physics world holding N water particles in a box: the
// frame's library step with the particle step after it (neighbours, the
// particles' forces, the move and the collisions with the box's three
// walls). The water is poured as one square block of particles 5 pixels
// apart (radius 5 pixels at 0.01 m a pixel) and has fallen and settled for
// a second before the frames are timed; the frames go on from there.
// Argument: N. The goal: under 8 ms a frame at 10,000, no worse than linear
// beyond. A second case makes and deletes N particle groups in one frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "physics/CPhysicsWorld.h"

namespace {

const float SCALE = 0.01f;  // metres per pixel
const float RADIUS = 5;     // pixels

void Wall(b2World* world, float x, float y, float halfWidth, float halfHeight)
{
    b2BodyDef def;
    def.position.Set(x, y);
    b2PolygonShape shape;
    shape.SetAsBox(halfWidth, halfHeight);
    world->CreateBody(&def)->CreateFixture(&shape, 0);
}

void BM_PhysicsParticleFrame(benchmark::State& state)
{
    int count = (int)state.range(0);
    auto* world = new CPhysicsWorld(60, SCALE);
    world->particles->SetRadius(RADIUS * SCALE);
    // A square block of count lattice points, in a box twice as wide.
    float stride = PARTICLE_STRIDE * 2 * RADIUS * SCALE;
    float half = std::ceil(std::sqrt((float)count)) * stride / 2;
    Wall(world->world, 0, 2 * half + 0.5f, 2 * half + 1, 0.5f);
    Wall(world->world, -2 * half - 0.5f, 0, 0.5f, 3 * half);
    Wall(world->world, 2 * half + 0.5f, 0, 0.5f, 3 * half);
    b2PolygonShape block;
    block.SetAsBox(half, half);
    PhysicsParticleGroupDef def;
    def.position.Set(0, half);
    def.shape = &block;
    world->particles->SetMaxCount(count);
    world->particles->CreateParticleGroup(def);
    for (int frame = 0; frame < 60; frame++) world->Update(60, false);
    for (auto _ : state) world->Update(60, false);
    state.counters["particles"] = (double)world->particles->count;
    delete world;
}

BENCHMARK(BM_PhysicsParticleFrame)->ArgName("n")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// N groups of one particle made one after another within a frame, all
// deleted again, and the frame that frees them: linear in N.
void BM_PhysicsParticleGroups(benchmark::State& state)
{
    int count = (int)state.range(0);
    auto* world = new CPhysicsWorld(60, SCALE);
    world->particles->SetRadius(RADIUS * SCALE);
    world->SetParticleGroupCircle(RADIUS / 2);
    for (auto _ : state) {
        for (int i = 0; i < count; i++) {
            float x = 4 * RADIUS * (float)(i % 200), y = 4 * RADIUS * (float)(i / 200);
            world->BeginParticleGroup(0, 0, 0xFFFFFF, 0, x, y, 0, 0, 0, 0, 1, 1);
            world->EndParticleGroup();
        }
        for (int i = 0; i < count; i++) world->DeleteParticleGroup(i);
        world->Update(60, false);
    }
    delete world;
}

BENCHMARK(BM_PhysicsParticleGroups)->ArgName("n")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
