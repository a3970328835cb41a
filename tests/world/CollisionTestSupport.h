// Shared fixture of the collision tests: objects from a game file whose
// handlers call the probe, sprites made in code (a solid 10 x 10 block, a
// precise 10 x 10 ring with a hollow 6 x 6 centre, a two-frame precise
// animation), and a room of instances made through the room, with or without
// the spatial index.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/Sprite.h"
#include "data/SpriteTestSupport.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Collision.h"
#include "world/WorldTestSupport.h"

namespace collisiontest {

const int SPR_BLOCK = 0;
const int SPR_RING = 1;
const int SPR_ANIMATED = 2;

class CollisionWorld : public worldtest::WorldTest {
protected:
    void TearDown() override
    {
        EmptyRoom(&room_);
        Current_Room = nullptr;
        WorldTest::TearDown();
    }

    static void EmptyRoom(CRoom* room)
    {
        room->DeleteActiveInstances();
        room->DeleteInactiveInstances();
    }

    // Objects as WorldTest::LoadObjects makes them, every one drawn with the
    // block sprite; then the sprites, the option and an empty current room.
    void Start(const std::vector<std::vector<std::pair<int, int>>>& objects, bool spatialIndex)
    {
        LoadObjects(objects);
        MakeSprites();
        for (int i = 0; i < (int)objects.size(); i++) Object_Get(i)->sprite = SPR_BLOCK;
        Object_SpatialIndexOption = spatialIndex;
        Current_Room = &room_;
        Collision_RoomStart(&room_);
    }

    static void MakeSprites()
    {
        std::string ring = "##########";
        std::string side = "##......##";
        std::vector<std::string> ringRows = {ring, ring, side, side, side, side, side, side, ring, ring};
        std::vector<std::string> full(10, ring);
        std::vector<std::string> empty(10, std::string(10, '.'));
        Shape("spr_block", 1, false, {full});
        Shape("spr_ring", 1, true, {ringRows});
        Shape("spr_animated", 2, true, {full, empty});
    }

    static void Shape(const char* name, int frames, bool precise, const std::vector<std::vector<std::string>>& masks)
    {
        CSprite* sprite = Sprite_Get(Sprite_AddNamed(name));
        sprite->width = sprite->height = 10;
        sprite->bboxLeft = sprite->bboxTop = 0;
        sprite->bboxRight = sprite->bboxBottom = 9;
        sprite->frameCount = frames;
        sprite->precise = precise ? 1 : 0;
        spritetest::GiveMasks(sprite, masks);
    }

    CInstance* Add(int object, float x, float y, CRoom* room = nullptr)
    {
        return (room ? room : &room_)->AddInstance(object, x, y);
    }

    CRoom room_;
};

}  // namespace collisiontest
