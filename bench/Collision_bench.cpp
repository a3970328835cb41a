// One step of a room of N moving instances with collision events: the
// movement, the collision pass and the dispatch of its events, with and
// without the spatial index. Nine in ten instances are movers (object 0,
// handling collisions with object 1), one in ten solid walls (object 1);
// the room grows with N so the crowd stays equally dense, and every 60 steps
// the instances turn back so they stay in it. Arguments: N, index.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cmath>
#include <random>

#include "core/MemoryManager.h"
#include "data/Sprite.h"
#include "room/Room.h"
#include "vm/TNObjectBase.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Collision.h"
#include "world/Events.h"
#include "world/HandleInstanceMovement.h"

namespace {

const int SPACING = 48;  // room pixels per instance along each side

// A handler without code: the dispatch is what is timed.
void AddCollisionEvent(CObject* object, int other)
{
    CObjectEventTable& table = object->eventTables[EVENT_COLLISION];
    if (other >= table.count) {
        table.events = (CEvent**)MEMORY_REALLOC(table.events, sizeof(CEvent*) * (size_t)(other + 1));
        for (int s = table.count; s <= other; s++) table.events[s] = nullptr;
        table.count = other + 1;
    }
    table.events[other] = new CEvent();
    table.events[other]->name = "";  // marks a handler
}

void MakeWorld(bool spatialIndex)
{
    CSprite* sprite = Sprite_Get(Sprite_AddNamed("spr_box"));
    sprite->width = sprite->height = 16;
    sprite->bboxRight = sprite->bboxBottom = 15;
    sprite->frameCount = 1;
    CObject* mover = Object_Add(0, "obj_mover");
    CObject* wall = Object_Add(1, "obj_wall");
    mover->sprite = wall->sprite = 0;
    wall->flags |= OBJECT_SOLID;
    AddCollisionEvent(mover, 1);
    Object_SpatialIndexOption = spatialIndex;
    Object_BuildEventLists();
}

void FreeWorld(CRoom* room)
{
    room->DeleteActiveInstances();
    Current_Room = nullptr;
    Collision_DeleteTree();
    Collision_InitLists();
    Collision_FreePairBuffer();
    Object_FreeEventLists();
    Object_InitTable();
    Sprite_FreeAll();
    InstanceChangeList_Free(&ObjectChangeList);
    InstanceChangeList_Free(&DepthChangeList);
    Object_SpatialIndexOption = false;
}

void Step(CRoom* room)
{
    for (CInstance* instance = room->activeHead; instance != nullptr; instance = instance->next) {
        instance->xprevious = instance->x;
        instance->yprevious = instance->y;
    }
    HandleInstanceMovement(false);
    HandleCollision();
}

void TurnBack(CRoom* room)
{
    for (CInstance* instance = room->activeHead; instance != nullptr; instance = instance->next) {
        instance->SetHSpeed(-instance->hspeed);
        instance->SetVSpeed(-instance->vspeed);
    }
}

void BM_CollisionStep(benchmark::State& state)
{
    int count = (int)state.range(0);
    MakeWorld(state.range(1) != 0);
    CRoom room;
    int side = (int)std::ceil(std::sqrt((double)count)) * SPACING;
    room.width = room.height = side;
    Current_Room = &room;
    Collision_RoomStart(&room);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(0, (float)side), speed(-2, 2);
    for (int i = 0; i < count; i++) {
        CInstance* instance = room.AddInstance(i % 10 == 0 ? 1 : 0, place(random), place(random));
        instance->SetHSpeed(speed(random));
        instance->SetVSpeed(speed(random));
    }
    Step(&room);  // the first pass searches around everyone
    int steps = 0;
    for (auto _ : state) {
        Step(&room);
        if (++steps % 60 == 0) TurnBack(&room);
    }
    state.counters["instances"] = count;
    FreeWorld(&room);
}

}  // namespace

BENCHMARK(BM_CollisionStep)
    ->ArgNames({"n", "index"})
    ->ArgsProduct({{1000, 10000, 50000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunWithGlobalObject(argc, argv); }
