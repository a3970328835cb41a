#include "room/Room_Layers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "load/LoaderTestSupport.h"
#include "room/Room.h"
#include "room/RoomTestSupport.h"
#include "world/CInstance.h"
#include "world/RoomStartEnd.h"
#include "world/Run.h"

namespace {

using gamebuild::FileLayer;
using gamebuild::FileRoom;
using gamebuild::GameFile;

using roomtest::LayeredRoom;
using roomtest::MakeLayer;

class LayersTest : public loadertest::LoaderTest {
protected:
    // A layer-model game: objects of depths 0, 5 and -3, a 64 x 32 sprite and
    // the rooms.
    int LoadGame(GameFile& file, const std::vector<FileRoom>& rooms)
    {
        file.objects.resize(3);
        const int depths[] = {0, 5, -3};
        for (int i = 0; i < 3; i++) {
            file.objects[i].name = "obj" + std::to_string(i);
            file.objects[i].depth = depths[i];
        }
        file.sprites.resize(1);
        file.sprites[0].name = "spr";
        file.sprites[0].width = 64;
        file.sprites[0].height = 32;
        file.rooms = rooms;
        return Load(file);
    }

    void LoadGame(const std::vector<FileRoom>& rooms)
    {
        GameFile file;
        ASSERT_EQ(LoadGame(file, rooms), 0);
    }

    // The layer ids from the head; the links, tail, count and map agree.
    static std::vector<int> LayerIds(CRoom* room)
    {
        std::vector<int> ids;
        CLayer* last = nullptr;
        for (CLayer* layer = room->layerHead; layer; layer = layer->next) {
            EXPECT_EQ(layer->previous, last);
            EXPECT_EQ(Layers_FindLayer(room, layer->id), layer);
            ids.push_back(layer->id);
            last = layer;
        }
        EXPECT_EQ(room->layerTail, last);
        EXPECT_EQ(room->layerCount, (int)ids.size());
        return ids;
    }

    static std::vector<int> LayerDepths(CRoom* room)
    {
        std::vector<int> depths;
        for (CLayer* layer = room->layerHead; layer; layer = layer->next) depths.push_back(layer->depth);
        return depths;
    }

    // The element ids in order; links, count, owner and map agree.
    static std::vector<int> ElementIds(CRoom* room, CLayer* layer)
    {
        std::vector<int> ids;
        CLayerElement* last = nullptr;
        for (CLayerElement* e = layer->elementHead; e; e = e->next) {
            EXPECT_EQ(e->previous, last);
            EXPECT_EQ(e->layer, layer);
            EXPECT_EQ(IntMap_Find(&room->elementMap, e->id), e);
            ids.push_back(e->id);
            last = e;
        }
        EXPECT_EQ(layer->elementTail, last);
        EXPECT_EQ(layer->elementCount, (int)ids.size());
        return ids;
    }

    static CInstance* Element(CLayer* layer, int index)
    {
        CLayerElement* e = layer->elementHead;
        for (int i = 0; i < index && e; i++) e = e->next;
        if (e == nullptr || e->type != LAYER_ELEMENT_INSTANCE) return nullptr;
        return ((CLayerInstanceElement*)e)->instance;
    }

    static CInstance* AddAt(CRoom& room, float depth)
    {
        CInstance* instance = room.AddInstance(0, 0, 0);
        EXPECT_TRUE(instance->onLayer);
        Layers_RemoveInstance(&room, instance);
        instance->depth = depth;
        Layers_AddInstance(&room, instance);
        return instance;
    }

    // The layer the instance is on (null when none); checks that its element
    // lies there.
    static CLayer* LayerOf(CRoom* room, CInstance* instance)
    {
        if (!instance->onLayer) return nullptr;
        CLayer* layer = Layers_FindLayer(room, instance->layerId);
        EXPECT_NE(layer, nullptr);
        int found = 0;
        for (CLayerElement* e = layer ? layer->elementHead : nullptr; e; e = e->next) {
            if (e->type == LAYER_ELEMENT_INSTANCE && ((CLayerInstanceElement*)e)->instance == instance) found++;
        }
        EXPECT_EQ(found, 1);
        return layer;
    }
};

TEST_F(LayersTest, LoadsEveryKindOfLayerInDepthOrder)
{
    FileLayer background = MakeLayer("Background", 3, 1, 100);
    background.background = {true, false, 0, true, false, true, 0x80123456u, 2.0f, 15.0f};
    FileLayer instances = MakeLayer("Instances", 7, 2, 0);
    instances.instances = {100001, 100002};
    FileLayer assets = MakeLayer("Assets", 5, 3, 0);
    assets.tiles = {{1, 2, 0, 3, 4, 16, 8, 0, 0, 2.0f, 0.5f, 0xFF00FF00u}, {5, 6}};
    assets.sprites = {{"tree", 0, 30, 40, 1.5f, 2.5f, 0x3300FFFFu, 12.0f, 2.0f, 45.0f}};
    FileLayer tilemap = MakeLayer("Tiles", 9, 4, -10);
    tilemap.tileset = 2;
    tilemap.width = 3;
    tilemap.height = 2;
    tilemap.cells = {1, 2, 3, 4, 5, 0x80000006u};
    FileLayer odd = MakeLayer("", 4, 99, 0);
    LoadGame({LayeredRoom("rm", {background, instances, assets, tilemap, odd})});
    CRoom* room = Room_Data(0);

    // Equal depths keep their file order; a smaller depth later in the file goes first.
    EXPECT_EQ(LayerIds(room), (std::vector<int>{9, 7, 5, 4, 3}));
    EXPECT_EQ(LayerDepths(room), (std::vector<int>{-10, 0, 0, 0, 100}));

    CLayer* bgLayer = Layers_FindLayer(room, 3);
    ASSERT_EQ(ElementIds(room, bgLayer), std::vector<int>{0});
    auto* bg = (CLayerBackgroundElement*)bgLayer->elementHead;
    EXPECT_EQ(bg->type, LAYER_ELEMENT_BACKGROUND);
    EXPECT_STREQ(bg->name, "Background");
    EXPECT_FALSE(bg->built);
    ASSERT_NE(bg->background, nullptr);
    EXPECT_TRUE(bg->background->visible);
    EXPECT_TRUE(bg->background->htiled);
    EXPECT_FALSE(bg->background->vtiled);
    EXPECT_EQ(bg->background->spriteIndex, 0);
    // Stretched: 640 x 480 over 64 x 32.
    EXPECT_EQ(bg->background->xscale, 10.0f);
    EXPECT_EQ(bg->background->yscale, 15.0f);
    EXPECT_EQ(bg->background->blend, 0x123456);
    EXPECT_FLOAT_EQ(bg->background->alpha, 128.0f / 255.0f);
    EXPECT_EQ(bg->background->imageIndex, 2.0f);
    EXPECT_EQ(bg->background->imageSpeed, 15.0f);

    CLayer* instanceLayer = Layers_FindLayer(room, 7);
    EXPECT_EQ(ElementIds(room, instanceLayer), (std::vector<int>{1, 2}));
    EXPECT_EQ(((CLayerInstanceElement*)instanceLayer->elementTail)->instanceId, 100002);
    EXPECT_EQ(((CLayerInstanceElement*)instanceLayer->elementTail)->instance, nullptr);

    // Tiles before sprites, each in list order.
    CLayer* assetLayer = Layers_FindLayer(room, 5);
    EXPECT_EQ(ElementIds(room, assetLayer), (std::vector<int>{3, 4, 5}));
    auto* tile = (CLayerTileElement*)assetLayer->elementHead;
    EXPECT_EQ(tile->type, LAYER_ELEMENT_TILE);
    EXPECT_TRUE(tile->visible);
    EXPECT_EQ(tile->name, nullptr);
    EXPECT_EQ(tile->x, 1.0f);
    EXPECT_EQ(tile->left, 3);
    EXPECT_EQ(tile->top, 4);
    EXPECT_EQ(tile->width, 16);
    EXPECT_EQ(tile->height, 8);
    EXPECT_EQ(tile->xscale, 2.0f);
    EXPECT_EQ(tile->blend, 0x00FF00);
    EXPECT_EQ(tile->alpha, 1.0f);
    auto* sprite = (CLayerSpriteElement*)assetLayer->elementTail;
    EXPECT_EQ(sprite->type, LAYER_ELEMENT_SPRITE);
    EXPECT_STREQ(sprite->name, "tree");
    EXPECT_EQ(sprite->x, 30.0f);
    EXPECT_EQ(sprite->y, 40.0f);
    EXPECT_EQ(sprite->yscale, 2.5f);
    EXPECT_EQ(sprite->blend, 0x00FFFF);
    EXPECT_FLOAT_EQ(sprite->alpha, 0.2f);
    EXPECT_EQ(sprite->imageSpeed, 12.0f);
    EXPECT_EQ(sprite->imageIndex, 2.0f);
    EXPECT_EQ(sprite->angle, 45.0f);

    CLayer* tileLayer = Layers_FindLayer(room, 9);
    ASSERT_EQ(ElementIds(room, tileLayer), std::vector<int>{6});
    auto* map = (CLayerTilemapElement*)tileLayer->elementHead;
    EXPECT_EQ(map->type, LAYER_ELEMENT_TILEMAP);
    EXPECT_STREQ(map->name, "Tiles");
    EXPECT_EQ(map->tileset, 2);
    EXPECT_EQ(map->width, 3);
    EXPECT_EQ(map->height, 2);
    EXPECT_EQ(map->mask, 0x7FFFFFFFu);
    ASSERT_NE(map->cells, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(map->cells, map->cells + 6),
              (std::vector<uint32_t>{1, 2, 3, 4, 5, 0x80000006u}));

    CLayer* unknown = Layers_FindLayer(room, 4);
    EXPECT_EQ(unknown->name, nullptr);
    EXPECT_EQ(unknown->elementCount, 0);

    // Run-time layer ids start above the highest id of the file.
    EXPECT_EQ(Layers_CreateLayer(room, 0, nullptr)->id, 10);
    EXPECT_EQ(Layers_CreateDynamicLayer(room, 0)->id, 11);
}

// A background whose stretch names no sprite keeps its scales; without the
// stretch flag the sprite is not asked.
TEST_F(LayersTest, StretchNeedsTheSprite)
{
    FileLayer missing = MakeLayer("a", 1, 1, 0);
    missing.background.sprite = 5;
    missing.background.stretch = true;
    FileLayer plain = MakeLayer("b", 2, 1, 0);
    plain.background.sprite = 0;
    LoadGame({LayeredRoom("rm", {missing, plain})});
    for (int id : {1, 2}) {
        auto* bg = (CLayerBackgroundElement*)Layers_FindLayer(Room_Data(0), id)->elementHead;
        EXPECT_EQ(bg->background->xscale, 1.0f) << id;
        EXPECT_EQ(bg->background->yscale, 1.0f) << id;
    }
}

TEST_F(LayersTest, DamagedLayerListsAreLoadErrors)
{
    // Words of the first layer record to overwrite, or of the list itself.
    const struct {
        const char* name;
        int kind;
        bool inList;     // at counts from the layer list, else from the record
        uint32_t at;
        uint32_t value;
        const char* message;
    } cases[] = {
        {"list count", 2, true, 0, 0x10000000u, "layer list"},
        {"record offset 0", 2, true, 4, 0, "layer 0 has no record"},
        {"record outside", 2, true, 4, 0x7FFFFFF0u, "layer"},
        {"name outside", 2, false, 0, 0x7FFFFFF0u, "layer name"},
        {"instance count", 2, false, 36, 0x01000000u, "layer instance ids"},
        {"tile list outside", 3, false, 36, 0x7FFFFFF0u, "layer tile list"},
        {"sprite list outside", 3, false, 40, 0x7FFFFFF0u, "layer sprite list"},
        {"tilemap width", 4, false, 40, 0xFFFFFFFFu, "tilemap layer has -1 x 1 cells"},
        {"tilemap cells", 4, false, 40, 0x00100000u, "tilemap cells"},
    };
    for (const auto& c : cases) {
        FileLayer layer = MakeLayer("L", 1, c.kind, 0);
        layer.width = layer.height = 1;
        GameFile file;
        file.objects.resize(1);
        file.rooms = {LayeredRoom("rm", {layer})};
        std::vector<uint8_t> bytes = file.Build();
        uint32_t entry, list, record;
        memcpy(&entry, &bytes[file.chunkOffsets.at("ROOM") + 12], 4);
        memcpy(&list, &bytes[entry + 88], 4);
        memcpy(&record, &bytes[list + 4], 4);
        uint32_t at = (c.inList ? list : record) + c.at;
        memcpy(&bytes[at], &c.value, 4);
        EXPECT_NE(LoadBytes(bytes), 0) << c.name;
        bool reported = false;
        for (const std::string& line : loadertest::Lines()) {
            reported |= line.find("ROOM chunk") != std::string::npos && line.find(c.message) != std::string::npos;
        }
        EXPECT_TRUE(reported) << c.name;
        Runner_FreeGame();
    }
}

TEST_F(LayersTest, LayerDepthOrderAndMoves)
{
    LoadGame({LayeredRoom("rm", {})});
    CRoom room;
    CLayer* a = Layers_CreateLayer(&room, 10, "a");
    CLayer* b = Layers_CreateLayer(&room, 10, "b");
    CLayer* c = Layers_CreateLayer(&room, 20, "c");
    CLayer* d = Layers_CreateLayer(&room, 0, "d");
    EXPECT_EQ(LayerIds(&room), (std::vector<int>{d->id, a->id, b->id, c->id}));
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(d->id, 4);
    EXPECT_STREQ(a->name, "a");
    EXPECT_FALSE(a->dynamic);

    // A layer created at an existing depth comes after those of that depth.
    CLayer* e = Layers_CreateLayer(&room, 10, nullptr);
    EXPECT_EQ(LayerIds(&room), (std::vector<int>{d->id, a->id, b->id, e->id, c->id}));
    // Moved to a smaller depth: before every layer of that depth.
    Layers_SetLayerDepth(&room, c, 10, false);
    EXPECT_EQ(LayerIds(&room), (std::vector<int>{d->id, c->id, a->id, b->id, e->id}));
    // To a larger depth: after every layer of that depth.
    Layers_SetLayerDepth(&room, d, 10, false);
    EXPECT_EQ(LayerIds(&room), (std::vector<int>{c->id, a->id, b->id, e->id, d->id}));
    Layers_SetLayerDepth(&room, c, 99, true);  // named layers never merge
    EXPECT_EQ(LayerIds(&room), (std::vector<int>{a->id, b->id, e->id, d->id, c->id}));
    EXPECT_EQ(LayerDepths(&room), (std::vector<int>{10, 10, 10, 10, 99}));

    // Names match without regard to case, the first from the head wins;
    // unnamed layers never match.
    Layers_CreateLayer(&room, 50, "A");
    EXPECT_EQ(Layers_FindByName(&room, "A"), a);
    EXPECT_EQ(Layers_FindByName(&room, "missing"), nullptr);
    EXPECT_EQ(Layers_FindByName(&room, ""), nullptr);
    EXPECT_EQ(Layers_FindByName(&room, nullptr), nullptr);

    Layers_DestroyLayer(&room, b->id);
    EXPECT_EQ(Layers_FindLayer(&room, 2), nullptr);
    EXPECT_EQ(LayerIds(&room).size(), 5u);
    Layers_ClearRoom(&room);
    EXPECT_EQ(LayerIds(&room).size(), 0u);
    EXPECT_EQ(room.layerMap.count, 0);
    // Ids keep counting.
    EXPECT_EQ(Layers_CreateLayer(&room, 0, nullptr)->id, 7);
}

TEST_F(LayersTest, ElementIdsAreNeverReusedAndTheCacheFollowsDeletion)
{
    LoadGame({LayeredRoom("rm", {})});
    CRoom room;
    CLayer* named = Layers_CreateLayer(&room, 0, "n");
    int first = Layers_AddElement(&room, named, Layers_NewSpriteElement(), true);
    int second = Layers_AddElementAtDepth(&room, 7, Layers_NewParticleElement(), true, true);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(Layers_FindElement(&room, first)->built);
    CLayerSpriteElement* stray = Layers_NewSpriteElement();
    EXPECT_EQ(Layers_AddElementAtDepth(&room, 8, stray, true, false), -1);
    EXPECT_EQ(Layers_AddElement(nullptr, named, stray, false), -1);
    CLayer* dynamic = Layers_FindElement(&room, second)->layer;
    EXPECT_TRUE(dynamic->dynamic);
    EXPECT_EQ(dynamic->depth, 7);
    EXPECT_EQ(room.lastElement, Layers_FindElement(&room, second));

    // Removing the last element of a dynamic layer destroys it when asked.
    Layers_RemoveElement(&room, second, true);
    EXPECT_EQ(room.lastElement, nullptr);
    EXPECT_EQ(Layers_FindElement(&room, second), nullptr);
    EXPECT_EQ(LayerIds(&room), std::vector<int>{named->id});
    Layers_RemoveElement(&room, first, true);  // a named layer stays
    EXPECT_EQ(LayerIds(&room), std::vector<int>{named->id});
    // Failed adds take no id.
    EXPECT_EQ(Layers_AddElement(&room, named, stray, false), 2);
}

TEST_F(LayersTest, InstancesGoToDynamicLayersOfTheirTruncatedDepth)
{
    LoadGame({LayeredRoom("rm", {})});
    CRoom room;
    CInstance* up = AddAt(room, 10.7f);
    CInstance* down = AddAt(room, -10.7f);
    CInstance* also = AddAt(room, 10.2f);
    CLayer* ten = LayerOf(&room, up);
    ASSERT_NE(ten, nullptr);
    EXPECT_TRUE(ten->dynamic);
    EXPECT_EQ(ten->name, nullptr);
    EXPECT_EQ(ten->depth, 10);
    EXPECT_EQ(LayerOf(&room, down)->depth, -10);
    EXPECT_EQ(LayerOf(&room, also), ten);
    EXPECT_EQ(Element(ten, 1), also);

    // 10.2 to 10.9: the same layer depth, nothing moves.
    also->depth = 10.9f;
    Layers_SetInstanceDepth(&room, also);
    EXPECT_EQ(LayerOf(&room, also), ten);

    // Sharing its layer, it moves alone to the dynamic layer of its depth;
    // the dynamic layer it leaves empty goes.
    also->depth = 3;
    Layers_SetInstanceDepth(&room, also);
    CLayer* three = LayerOf(&room, also);
    EXPECT_EQ(three->depth, 3);
    EXPECT_EQ(ElementIds(&room, ten).size(), 1u);
    down->depth = 3;
    Layers_SetInstanceDepth(&room, down);
    EXPECT_EQ(LayerOf(&room, down), three);
    EXPECT_EQ(LayerDepths(&room), (std::vector<int>{3, 10}));

    // Alone on a dynamic layer, given the larger depth of another dynamic
    // layer: the layers merge and the instance takes the other's id.
    int tenId = ten->id;
    up->depth = 3;
    Layers_SetInstanceDepth(&room, up);  // moves to a smaller depth: no merge
    EXPECT_EQ(LayerIds(&room), (std::vector<int>{tenId, three->id}));
    EXPECT_EQ(LayerDepths(&room), (std::vector<int>{3, 3}));
    CLayer* empty = Layers_CreateDynamicLayer(&room, 40);
    up->depth = 40;
    Layers_SetInstanceDepth(&room, up);
    EXPECT_EQ(Layers_FindLayer(&room, tenId), nullptr);
    EXPECT_EQ(LayerOf(&room, up), empty);
    EXPECT_EQ(up->layerId, empty->id);
    EXPECT_EQ(LayerIds(&room), (std::vector<int>{three->id, empty->id}));
}

TEST_F(LayersTest, AnInstanceAloneOnANamedLayerMovesTheLayer)
{
    LoadGame({LayeredRoom("rm", {})});
    CRoom room;
    CLayer* named = Layers_CreateLayer(&room, 0, "n");
    CInstance* a = room.AddInstanceOnLayer(named, 1, 0, 0);
    EXPECT_EQ(a->depth, 0.0f);  // the layer's depth, not the object's 5
    EXPECT_EQ(LayerOf(&room, a), named);
    EXPECT_EQ(room.AddInstanceOnLayer(nullptr, 1, 0, 0), nullptr);
    a->depth = 25;
    Layers_SetInstanceDepth(&room, a);
    EXPECT_EQ(LayerOf(&room, a), named);
    EXPECT_EQ(named->depth, 25);

    // Destroying a layer keeps its instances, on no layer.
    Layers_DestroyLayer(&room, named->id);
    EXPECT_FALSE(a->onLayer);
    EXPECT_EQ(a->layerId, -1);
    EXPECT_EQ(room.activeCount, 1);

    // A layer id that names no layer leaves the instance on no layer with it.
    a->layerId = 77;
    Layers_AddInstance(&room, a);
    EXPECT_FALSE(a->onLayer);
    EXPECT_EQ(a->layerId, 77);
    EXPECT_EQ(room.layerCount, 0);
    a->layerId = -1;

    // Deleting an instance takes its element away and destroys the emptied
    // dynamic layer.
    Layers_AddInstance(&room, a);
    EXPECT_EQ(room.layerCount, 1);
    a->marked = 1;
    room.RemoveDeletedInstances();
    EXPECT_EQ(room.layerCount, 0);
    EXPECT_EQ(room.elementMap.count, 0);
}

// Room start ties the file's instance elements to the instances made from the
// entries; other instances go to the dynamic layer of their depth. Room end
// unties them; the running room is a copy with the template's element ids,
// and a persistent room is built again when taken up again.
TEST_F(LayersTest, RoomStartBuildsAndRoomEndResets)
{
    FileLayer instances = MakeLayer("Instances", 1, 2, 0);
    instances.instances = {100002};
    FileLayer background = MakeLayer("Sky", 2, 1, 200);
    FileRoom room = LayeredRoom("rm", {instances, background});
    room.instances = {{0, 0, 0, 100001, -1}, {0, 0, 1, 100002, -1}};
    room.persistent = true;  // kept at its end
    LoadGame({room});
    CRoom* templ = Room_Data(0);
    StartRoom(0, 1);
    CRoom* running = Current_Room;
    ASSERT_NE(running, nullptr);
    ASSERT_NE(running, templ);
    EXPECT_NE(LayerScriptInstance, nullptr);
    CLayer* layer = Layers_FindLayer(running, 1);
    EXPECT_EQ(ElementIds(running, layer), ElementIds(templ, Layers_FindLayer(templ, 1)));

    CInstance* first = InstanceIdMap_Find(100001);
    CInstance* second = InstanceIdMap_Find(100002);
    EXPECT_EQ(LayerOf(running, second), layer);
    EXPECT_TRUE(layer->elementHead->built);
    CLayer* dynamic = LayerOf(running, first);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_TRUE(dynamic->dynamic);
    EXPECT_EQ(LayerIds(templ), (std::vector<int>{1, 2}));
    EXPECT_EQ(LayerIds(running), (std::vector<int>{1, dynamic->id, 2}));
    EXPECT_TRUE(Layers_FindLayer(running, 2)->elementHead->built);
    // The template is never built.
    EXPECT_FALSE(Layers_FindLayer(templ, 1)->elementHead->built);
    EXPECT_FALSE(Layers_FindLayer(templ, 2)->elementHead->built);

    // Building again changes nothing.
    int elements = running->elementMap.count;
    Layers_BuildRoomElements(running);
    EXPECT_EQ(running->elementMap.count, elements);
    EXPECT_EQ(LayerOf(running, second), layer);

    EndRoom(false);
    EXPECT_EQ(LayerScriptInstance, nullptr);
    EXPECT_FALSE(second->onLayer);
    EXPECT_EQ(second->layerId, -1);
    EXPECT_FALSE(layer->elementHead->built);
    EXPECT_EQ(((CLayerInstanceElement*)layer->elementHead)->instance, nullptr);

    StartRoom(0, false);
    ASSERT_EQ(Current_Room, running);
    EXPECT_EQ(LayerOf(running, second), layer);
    EXPECT_TRUE(first->onLayer);
    EXPECT_NE(LayerScriptInstance, nullptr);
}

// Copies drop a background without its record and legacy tiles without
// tiles; everything else keeps its fields and id, names and cells copied.
TEST_F(LayersTest, CopiesKeepIdsAndDropEmptyElements)
{
    FileLayer tilemap = MakeLayer("Tiles", 4, 4, 0);
    tilemap.width = 2;
    tilemap.height = 1;
    tilemap.cells = {7, 8};
    LoadGame({LayeredRoom("rm", {tilemap})});
    CRoom* source = Room_Data(0);
    CLayer* layer = Layers_FindLayer(source, 4);
    layer->beginScript = 3;
    layer->hspeed = 1.5f;
    Layers_AddElement(source, layer, Layers_NewBackgroundElement(), false);  // no record
    CLayerOldTilemapElement* tiles = Layers_NewOldTilemapElement();
    tiles->tileBlock = (RoomTileList*)MemoryManager_Alloc(sizeof(RoomTileList), __FILE__, __LINE__, true);
    int tilesId = Layers_AddElement(source, layer, tiles, false);
    Layers_AddElement(source, layer, Layers_NewOldTilemapElement(), false);  // no tiles
    CLayerSpriteElement* sprite = Layers_NewSpriteElement();
    sprite->name = (char*)MemoryManager_Alloc(3, __FILE__, __LINE__, true);
    strcpy(sprite->name, "sp");
    sprite->angle = 30;
    int spriteId = Layers_AddElement(source, layer, sprite, false);

    CRoom copy;
    Layers_CopyRoom(&copy, source);
    CLayer* copied = Layers_FindLayer(&copy, 4);
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(copied->dynamic);
    EXPECT_EQ(copied->beginScript, 3);
    EXPECT_EQ(copied->hspeed, 1.5f);
    EXPECT_STREQ(copied->name, "Tiles");
    EXPECT_NE(copied->name, layer->name);
    EXPECT_EQ(ElementIds(&copy, copied), (std::vector<int>{0, tilesId, spriteId}));
    auto* map = (CLayerTilemapElement*)copied->elementHead;
    EXPECT_NE(map->cells, ((CLayerTilemapElement*)layer->elementHead)->cells);
    EXPECT_EQ(map->cells[1], 8u);
    auto* spriteCopy = (CLayerSpriteElement*)Layers_FindElement(&copy, spriteId);
    EXPECT_STREQ(spriteCopy->name, "sp");
    EXPECT_EQ(spriteCopy->angle, 30.0f);
    EXPECT_EQ(spriteCopy->layer, copied);

    // Legacy tiles fill their chunks when built, 32 to a chunk.
    tiles->tileBlock->records =
        (RoomTileEntry*)MemoryManager_Alloc(sizeof(RoomTileEntry) * 33, __FILE__, __LINE__, true);
    tiles->tileBlock->count = 33;
    tiles->tileBlock->records[32].colour = 0x80FF0000u;
    Layers_BuildOldTilemap(tiles);
    EXPECT_TRUE(tiles->built);
    EXPECT_EQ(tiles->tileCount, 33);
    EXPECT_EQ(tiles->chunkCount, 2);
    EXPECT_EQ(tiles->chunkHead->count, 32);
    EXPECT_EQ(tiles->chunkTail->count, 1);
    EXPECT_EQ(tiles->chunkTail->tiles[0].blend, 0xFF0000u);
    EXPECT_TRUE(tiles->chunkTail->tiles[0].visible);
    Layers_ResetElement(tiles);
    EXPECT_FALSE(tiles->built);
    EXPECT_EQ(tiles->chunkHead, nullptr);
}

// A template element that only names a live instance's id must not take the
// instance off the layer it is really on when the element goes.
TEST_F(LayersTest, DeletingAnUnbuiltElementLeavesTheLiveInstanceOnItsLayer)
{
    LoadGame({LayeredRoom("rm", {})});
    CRoom live;
    CInstance* instance = live.AddInstance(0, 0, 0);
    ASSERT_TRUE(instance->onLayer);
    CRoom other;
    CLayer* layer = Layers_CreateLayer(&other, 0, "n");
    CLayerInstanceElement* element = Layers_NewInstanceElement();
    element->instanceId = instance->id;
    Layers_AddElement(&other, layer, element, false);
    Layers_DestroyLayer(&other, layer->id);
    EXPECT_TRUE(instance->onLayer);
    EXPECT_NE(LayerOf(&live, instance), nullptr);
}

}  // namespace
