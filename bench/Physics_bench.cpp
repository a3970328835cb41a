// 2,000 boxes (1 m, density 1) in a block of 40 columns falling onto a
// static ground and piling up over 60 frames of 1/60 s: through the runner's
// world (instances with bodies, the contact records, the write-back and the
// collision dispatch of every frame) beside its twin, the same scene made
// directly in the physics library and stepped with the same iterations.
// Each side's time covers the 60 frames; the scene is built untimed.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/MemoryManager.h"
#include "physics/CPhysicsObject.h"
#include "physics/CPhysicsWorld.h"
#include "physics/PhysicsFixture.h"
#include "world/CInstance.h"
#include "world/CObject.h"

namespace {

const int BOXES = 2000;
const int COLUMNS = 40;
const int FRAMES = 60;
const float SCALE = 0.1f;  // metres per pixel

// Box i's centre in metres: rows 1.2 m apart above the ground's top at y 0.
b2Vec2 BoxCentre(int i) { return b2Vec2((float)(i % COLUMNS - COLUMNS / 2) * 1.2f, -1.0f - (float)(i / COLUMNS) * 1.2f); }

// Object 0 is the ground, object 1 the boxes; boxes collide with the ground
// and with each other.
void MakeObjects()
{
    static bool made;
    if (made) return;
    made = true;
    Object_InitTable();
    CObject* ground = Object_Add(0, "obj_ground");
    CObject* box = Object_Add(1, "obj_box");
    CollisionPairList.capacity = 2;
    CollisionPairList.pairs = (CollisionPair*)MEMORY_ALLOC(2 * sizeof(CollisionPair));
    CollisionPairList.pairs[0] = {0, 1, ground, box, 1};
    CollisionPairList.pairs[1] = {1, 1, box, box, 1};
    CollisionPairList.count = 2;
}

void Bind(CPhysicsWorld* world, CInstance* instance, float halfWidth, float halfHeight, float density)
{
    CPhysicsFixture* fixture = PhysicsFixture_Create();
    PhysicsFixture_SetBoxShape(fixture, halfWidth, halfHeight);
    fixture->definition.density = density;
    world->BindFixture(fixture, instance, 0, 0);
    PhysicsFixture_Delete(fixture->id);
}

void BM_PhysicsPileRunner(benchmark::State& state)
{
    MakeObjects();
    for (auto _ : state) {
        state.PauseTiming();
        auto* world = new CPhysicsWorld(60, SCALE);
        std::vector<CInstance*> instances;
        instances.push_back(new CInstance(0, 5, 100000, 0, false));
        Bind(world, instances.back(), 40, 0.5f, 0);
        for (int i = 0; i < BOXES; i++) {
            b2Vec2 centre = BoxCentre(i);
            instances.push_back(new CInstance(centre.x / SCALE, centre.y / SCALE, 100001 + i, 1, false));
            Bind(world, instances.back(), 0.5f, 0.5f, 1);
        }
        state.ResumeTiming();
        for (int frame = 0; frame < FRAMES; frame++) world->Update(60, false);
        state.PauseTiming();
        delete world;
        for (CInstance* instance : instances) delete instance;
        state.ResumeTiming();
    }
}

void BM_PhysicsPileTwin(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto* world = new b2World(b2Vec2(0, 10));
        b2BodyDef groundDef;
        groundDef.position.Set(0, 0.5f);
        b2PolygonShape groundShape;
        groundShape.SetAsBox(40, 0.5f);
        world->CreateBody(&groundDef)->CreateFixture(&groundShape, 0);
        b2PolygonShape boxShape;
        boxShape.SetAsBox(0.5f, 0.5f);
        for (int i = 0; i < BOXES; i++) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position = BoxCentre(i);
            world->CreateBody(&def)->CreateFixture(&boxShape, 1);
        }
        state.ResumeTiming();
        for (int frame = 0; frame < FRAMES; frame++) world->Step(1 / 60.0f, 10, 10);
        state.PauseTiming();
        delete world;
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PhysicsPileRunner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsPileTwin)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
