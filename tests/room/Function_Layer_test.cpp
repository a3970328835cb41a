#include "room/Function_Layer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "load/LoaderTestSupport.h"
#include "room/Room.h"
#include "room/RoomTestSupport.h"
#include "room/Room_Layers.h"
#include "vm/BuiltinVariable.h"
#include "vm/Code_Function.h"
#include "world/CInstance.h"
#include "world/RoomStartEnd.h"
#include "world/Run.h"
#include "world/Variable_BuiltIn.h"

namespace {

using gamebuild::FileLayer;
using gamebuild::FileRoom;
using gamebuild::GameFile;

BuiltinFunctionProc Builtin(const char* name, int* argumentCount = nullptr)
{
    return Builtin_Find(name, argumentCount);
}

double Call(const char* name, std::initializer_list<RValue> args)
{
    BuiltinCall call(Builtin(name), args);
    return call.Real();
}

using roomtest::MakeLayer;

// A setter and its getter: the value of a new element, then one set.
struct FieldCase {
    const char* getter;
    double fresh;
    const char* setter;
    double value;
};

void ExpectFields(double element, const std::vector<FieldCase>& fields)
{
    for (const FieldCase& c : fields) {
        EXPECT_EQ(Call(c.getter, {Real(element)}), c.fresh) << c.getter;
        EXPECT_EQ(Call(c.setter, {Real(element), Real(c.value)}), -1) << c.setter;
        EXPECT_EQ(Call(c.getter, {Real(element)}), c.value) << c.getter;
    }
}

// A started layer-model room: a background layer "Background" (id 1, depth
// 100), an instance layer "Instances" (id 2, depth 0) holding instance
// 100001, an asset layer "Assets" (id 3, depth 0) with a sprite "tree", and a
// second "background" (id 4, depth 200). Instance 100002 is on no file layer.
class LayerBuiltinTest : public loadertest::LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        GameFile file;
        file.objects.resize(1);
        file.objects[0].name = "obj";
        file.sprites.resize(1);
        file.sprites[0].name = "spr";
        FileLayer background = MakeLayer("Background", 1, 1, 100);
        background.background.sprite = 0;
        background.background.colour = 0x80FF0000u;
        FileLayer instances = MakeLayer("Instances", 2, 2, 0);
        instances.instances = {100001};
        FileLayer assets = MakeLayer("Assets", 3, 3, 0);
        assets.sprites = {{"tree", 0, 5, 6}};
        FileLayer second = MakeLayer("background", 4, 1, 200);
        FileRoom room;
        room.name = "rm";
        room.flags = 2u << 16;
        room.instances = {{0, 0, 0, 100001, -1}, {0, 0, 0, 100002, -1}};
        room.layerList = {background, instances, assets, second};
        file.rooms = {room};
        ASSERT_EQ(Load(file), 0);
        StartRoom(0, 1);
        ASSERT_NE(Current_Room, nullptr);
        Layer_TargetRoom = -1;
        loadertest::Lines().clear();
    }

    void TearDown() override
    {
        InstanceChangeList_FreeAll();
        LoaderTest::TearDown();
    }

    // Lines holding the text (the console drops a line's newline).
    static int Lines(std::string text)
    {
        if (!text.empty() && text.back() == '\n') text.pop_back();
        int n = 0;
        for (const std::string& line : loadertest::Lines()) n += line.find(text) != std::string::npos;
        return n;
    }

    static int ElementOf(int layer) { return Layers_FindLayer(Current_Room, layer)->elementHead->id; }
};

TEST_F(LayerBuiltinTest, EveryBuiltinIsRegisteredWithItsCount)
{
    const struct {
        const char* name;
        int count;
    } cases[] = {{"layer_get_id", 1},          {"layer_create", 2},
                 {"layer_add_instance", 2},    {"layer_get_shader", 1},
                 {"layer_background_get_id", 1}, {"layer_background_speed", 2},
                 {"layer_background_get_speed", 1}, {"layer_sprite_get_id", 2},
                 {"layer_sprite_create", 4},   {"layer_sprite_y", 2},
                 {"layer_sprite_get_y", 1}};
    for (const auto& c : cases) {
        int count = -2;
        EXPECT_NE(Builtin(c.name, &count), nullptr) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
}

TEST_F(LayerBuiltinTest, AWrongArgumentCountIsARuntimeErrorAndKeepsTheFirstResult)
{
    const struct {
        const char* name;
        int argc;
        double result;
        const char* error;
    } cases[] = {
        {"layer_get_id", 0, -1, "layer_get_id() - wrong number of arguments"},
        {"layer_get_visible", 2, 0, "layer_get_visible() - wrong number of arguments"},
        {"layer_create", 0, -1, "layer_create() - must have at least 1 argument"},
        {"layer_x", 1, -1, "layer_x() - wrong number of arguments"},
        {"layer_background_get_visible", 2, -1, "layer_background_get_visible() - wrong number of arguments"},
        {"layer_background_exists", 1, 0, "layer_background_exists() - wrong number of arguments"},
        {"layer_sprite_create", 3, -1, "layer_sprite_create() - wrong number of arguments"},
        {"layer_sprite_get_xscale", 0, -1, "layer_sprite_get_xscale() - wrong number of arguments"},
    };
    int layers = Current_Room->layerCount;
    for (const auto& c : cases) {
        loadertest::Lines().clear();
        BuiltinCall call(Builtin(c.name), c.argc, {Real(1), Real(1), Real(1), Real(1)});
        EXPECT_EQ(call.Real(), c.result) << c.name;
        EXPECT_EQ(Lines(c.error), 1) << c.name;
    }
    EXPECT_EQ(Current_Room->layerCount, layers);
}

TEST_F(LayerBuiltinTest, LayersAreFoundByNameOrIdAndMissingOnesReportAsTheirTableSays)
{
    // Names match without regard to case; of two the first in depth order.
    EXPECT_EQ(Call("layer_get_id", {Str("background")}), 1);
    EXPECT_EQ(Call("layer_get_id", {Str("ASSETS")}), 3);
    EXPECT_EQ(Call("layer_get_id", {Str("none")}), -1);
    EXPECT_EQ(Call("layer_get_depth", {Str("Instances")}), 0);
    EXPECT_EQ(Call("layer_get_depth", {Real(4)}), 200);
    EXPECT_EQ(Call("layer_exists", {Real(3)}), 1);
    EXPECT_EQ(loadertest::Lines().size(), 0u);

    const struct {
        const char* name;
        double result;
        const char* line;  // null: no message
    } missing[] = {
        {"layer_get_depth", -1, "layer_get_depth() - layer not found in current room\n"},
        {"layer_get_visible", 0, "layer_get_visible() - could not find specified layer in current room\n"},
        {"layer_destroy", -1, "layer_destroy() - layer not found in current room\n"},
        {"layer_exists", 0, nullptr},
        {"layer_get_x", 0, nullptr},
        {"layer_get_script_begin", -1, nullptr},
        {"layer_get_shader", -1, nullptr},
    };
    for (const auto& c : missing) {
        loadertest::Lines().clear();
        EXPECT_EQ(Call(c.name, {Real(99)}), c.result) << c.name;
        if (c.line != nullptr) EXPECT_EQ(Lines(c.line), 1) << c.name;
        else EXPECT_EQ(loadertest::Lines().size(), 0u) << c.name;
    }
    loadertest::Lines().clear();
    EXPECT_EQ(Call("layer_set_visible", {Str("gone"), Real(0)}), -1);
    EXPECT_EQ(Lines("layer_set_visible() - could not find specified layer in current room"), 1);
    EXPECT_EQ(Call("layer_add_instance", {Real(99), Real(100001)}), -1);
    EXPECT_EQ(Lines("layer_add_instance() - could not find specified layer in current room"), 1);
    EXPECT_EQ(Call("layer_remove_instance", {Real(99), Real(100001)}), -1);
    EXPECT_EQ(Lines("layer_remove_instance() - could not find specified layer in current room"), 1);
    EXPECT_EQ(Call("layer_has_instance", {Real(99), Real(100001)}), -1);
    EXPECT_EQ(Lines("layer_has_instance() - could not find specified layer in current room\n"), 1);
}

TEST_F(LayerBuiltinTest, LayerPropertiesAreSetAndRead)
{
    const struct {
        const char* setter;
        const char* getter;
        double value;
    } cases[] = {
        {"layer_x", "layer_get_x", 12.5},
        {"layer_y", "layer_get_y", -3.25},
        {"layer_hspeed", "layer_get_hspeed", 2},
        {"layer_vspeed", "layer_get_vspeed", -0.5},
        {"layer_script_begin", "layer_get_script_begin", 7},
        {"layer_script_end", "layer_get_script_end", 8},
        {"layer_shader", "layer_get_shader", 123},
        {"layer_set_visible", "layer_get_visible", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call(c.setter, {Str("Assets"), Real(c.value)}), -1) << c.setter;
        EXPECT_EQ(Call(c.getter, {Real(3)}), c.value) << c.getter;
    }
    EXPECT_EQ(Call("layer_get_script_begin", {Real(1)}), -1);
    EXPECT_EQ(Call("layer_get_visible", {Real(1)}), 1);
}

TEST_F(LayerBuiltinTest, CreatedLayersTakeIdsAboveTheFilesAndDestroyingKeepsInstances)
{
    // Room start made a dynamic layer (5) for instance 100002.
    double id = Call("layer_create", {Real(100)});
    EXPECT_EQ(id, 6);
    CLayer* layer = Layers_FindLayer(Current_Room, 6);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->name, nullptr);
    EXPECT_FALSE(layer->dynamic);
    EXPECT_EQ(layer->depth, 100);
    // After the file's layer of the same depth.
    EXPECT_EQ(layer->previous, Layers_FindLayer(Current_Room, 1));
    EXPECT_GT(Call("layer_create", {Real(-5), Str("Top")}), id);
    EXPECT_EQ(Call("layer_get_depth", {Str("top")}), -5);

    CInstance* instance = InstanceIdMap_Find(100001);
    ASSERT_TRUE(instance->onLayer);
    EXPECT_EQ(Call("layer_destroy", {Str("Instances")}), -1);
    EXPECT_EQ(Call("layer_exists", {Real(2)}), 0);
    EXPECT_FALSE(instance->onLayer);
    EXPECT_EQ(instance->layerId, -1);
    EXPECT_EQ(InstanceIdMap_Find(100001), instance);
}

TEST_F(LayerBuiltinTest, InstancesMoveBetweenLayers)
{
    CInstance* first = InstanceIdMap_Find(100001);
    CInstance* second = InstanceIdMap_Find(100002);
    ASSERT_TRUE(first->onLayer);
    ASSERT_TRUE(second->onLayer);
    EXPECT_EQ(first->layerId, 2);
    int dynamicId = second->layerId;
    EXPECT_TRUE(Layers_FindLayer(Current_Room, dynamicId)->dynamic);

    // Onto the instance layer, behind the first; its dynamic layer goes.
    EXPECT_EQ(Call("layer_add_instance", {Str("Instances"), Real(100002)}), -1);
    CLayer* layer = Layers_FindLayer(Current_Room, 2);
    EXPECT_EQ(second->layerId, 2);
    EXPECT_EQ(((CLayerInstanceElement*)layer->elementTail)->instance, second);
    EXPECT_EQ(Layers_FindLayer(Current_Room, dynamicId), nullptr);
    // Already there: taken off and put back last.
    Call("layer_add_instance", {Real(2), Real(100001)});
    EXPECT_EQ(layer->elementCount, 2);
    EXPECT_EQ(((CLayerInstanceElement*)layer->elementTail)->instance, first);

    EXPECT_EQ(Call("layer_has_instance", {Real(2), Real(100001)}), 1);
    EXPECT_EQ(Call("layer_has_instance", {Real(3), Real(100001)}), -1);  // not 0
    loadertest::Lines().clear();
    EXPECT_EQ(Call("layer_has_instance", {Real(2), Real(5)}), -1);
    EXPECT_EQ(Lines("layer_has_instance() - could not find specified instance\n"), 1);
    Call("layer_add_instance", {Real(2), Real(-4)});
    EXPECT_EQ(Lines("layer_add_instance() - could not find specified instance"), 1);

    Call("layer_remove_instance", {Real(3), Real(100001)});
    EXPECT_EQ(Lines("layer_remove_instance() - instance not on specified layer\n"), 1);
    Call("layer_remove_instance", {Real(2), Real(100001)});
    EXPECT_FALSE(first->onLayer);
    EXPECT_EQ(layer->elementCount, 1);
    Call("layer_remove_instance", {Real(2), Real(100001)});
    EXPECT_EQ(Lines("layer_remove_instance() - instance not on any layer\n"), 1);
    Call("layer_remove_instance", {Real(2), Real(7)});
    EXPECT_EQ(Lines("layer_remove_instance() - could not find specified instance"), 1);

    // Alone on a dynamic layer and added to that same layer: it stays there.
    Layers_AddInstance(Current_Room, first);
    int alone = first->layerId;
    Call("layer_add_instance", {Real(alone), Real(100001)});
    EXPECT_EQ(first->layerId, alone);
    EXPECT_TRUE(first->onLayer);
    EXPECT_EQ(Layers_FindLayer(Current_Room, alone)->elementCount, 1);
}

// The depth and layer variables go through the layers.
TEST_F(LayerBuiltinTest, TheDepthAndLayerVariablesFollowTheLayers)
{
    BuiltinVariables_Init();
    CInstance* second = InstanceIdMap_Find(100002);
    const BuiltinVariableEntry& depth = g_BuiltinVariables[BuiltinVariable_Find("depth")];
    const BuiltinVariableEntry& layerVariable = g_BuiltinVariables[BuiltinVariable_Find("layer")];
    RValue out = Real(0);
    layerVariable.getter(second, 0, &out);
    EXPECT_EQ(out.val, -1);  // a dynamic layer reads as none
    RValue value = Real(-40.5);
    depth.setter(second, 0, &value);
    EXPECT_EQ(Layers_FindLayer(Current_Room, second->layerId)->depth, -40);
    value = Real(3);
    layerVariable.setter(second, 0, &value);
    EXPECT_EQ(second->layerId, 3);
    EXPECT_TRUE(second->onLayer);
    layerVariable.getter(second, 0, &out);
    EXPECT_EQ(out.val, 3);
    value = Real(77);
    layerVariable.setter(second, 0, &value);
    EXPECT_FALSE(second->onLayer);
    EXPECT_EQ(second->layerId, 77);
    layerVariable.getter(second, 0, &out);
    EXPECT_EQ(out.val, -1);
}

// A target room is the template: the live room stays as it is and the
// changes show when the room next starts from its template.
TEST_F(LayerBuiltinTest, ATargetRoomChangesTheTemplate)
{
    CRoom* live = Current_Room;
    Layer_TargetRoom = 0;
    EXPECT_EQ(Call("layer_add_instance", {Str("Assets"), Real(100002)}), -1);
    double sprite = Call("layer_sprite_create", {Real(3), Real(1), Real(2), Real(0)});
    CRoom* templ = Room_Data(0);
    auto* element = (CLayerInstanceElement*)Layers_FindLayer(templ, 3)->elementTail->previous;
    EXPECT_EQ(element->instanceId, 100002);
    EXPECT_EQ(element->instance, nullptr);
    EXPECT_FALSE(element->built);
    EXPECT_FALSE(Layers_FindElement(templ, (int)sprite)->built);
    EXPECT_EQ(Layers_FindElement(live, (int)sprite), nullptr);
    // Moving an id the template already holds takes its old element away.
    Call("layer_add_instance", {Real(3), Real(100001)});
    EXPECT_EQ(Layers_FindLayer(templ, 2)->elementCount, 0);
    EXPECT_TRUE(InstanceIdMap_Find(100001)->onLayer);  // the live one stays
    EXPECT_EQ(InstanceIdMap_Find(100001)->layerId, 2);
    Layer_TargetRoom = 5;  // no such room: the current one
    EXPECT_EQ(Call("layer_get_id", {Str("Instances")}), 2);
    EXPECT_EQ(Layers_FindLayer(live, 2)->elementCount, 1);
}

TEST_F(LayerBuiltinTest, BackgroundElements)
{
    int file = ElementOf(1);
    EXPECT_EQ(Call("layer_background_get_id", {Str("Background")}), file);
    EXPECT_EQ(Call("layer_background_get_id", {Real(4)}), ElementOf(4));
    EXPECT_EQ(Call("layer_background_exists", {Real(1), Real(file)}), 1);
    EXPECT_EQ(Call("layer_background_exists", {Real(3), Real(file)}), 0);
    EXPECT_EQ(Call("layer_background_get_blend", {Real(file)}), 0xFF0000);
    EXPECT_FLOAT_EQ(Call("layer_background_get_alpha", {Real(file)}), 128.0 / 255.0);

    double made = Call("layer_background_create", {Str("Background"), Real(0)});
    EXPECT_GT(made, file);
    EXPECT_TRUE(Layers_FindElement(Current_Room, (int)made)->built);
    // A created background has no name: the file's one is still found.
    EXPECT_EQ(Call("layer_background_get_id", {Real(1)}), file);
    ExpectFields(made, {
        {"layer_background_get_visible", 1, "layer_background_visible", 0},
        {"layer_background_get_sprite", 0, "layer_background_change", 4},
        {"layer_background_get_htiled", 0, "layer_background_htiled", 1},
        {"layer_background_get_vtiled", 0, "layer_background_vtiled", 1},
        {"layer_background_get_xscale", 1, "layer_background_xscale", 2.5},
        {"layer_background_get_yscale", 1, "layer_background_yscale", 0.5},
        {"layer_background_get_blend", -1, "layer_background_blend", 0x00FF00},
        {"layer_background_get_alpha", 1, "layer_background_alpha", 0.25},
        {"layer_background_get_index", 0, "layer_background_index", 3},
        {"layer_background_get_speed", 1, "layer_background_speed", 30},
    });
    // No element, or one of another type: the presets.
    const struct {
        const char* getter;
        double preset;
    } presets[] = {{"layer_background_get_visible", 1}, {"layer_background_get_sprite", -1},
                   {"layer_background_get_htiled", 0},  {"layer_background_get_xscale", 1},
                   {"layer_background_get_index", -1},  {"layer_background_get_speed", 0}};
    int tree = ElementOf(3);
    for (const auto& c : presets) {
        EXPECT_EQ(Call(c.getter, {Real(9999)}), c.preset) << c.getter;
        EXPECT_EQ(Call(c.getter, {Real(tree)}), c.preset) << c.getter;
    }
    EXPECT_EQ(loadertest::Lines().size(), 0u);
    EXPECT_EQ(Call("layer_background_create", {Real(99), Real(0)}), -1);

    Call("layer_background_destroy", {Real(made)});
    EXPECT_EQ(Layers_FindElement(Current_Room, (int)made), nullptr);
    // Whatever the element's type; an emptied dynamic layer goes with it.
    CLayerSpriteElement* sprite = Layers_NewSpriteElement();
    int id = Layers_AddElementAtDepth(Current_Room, 50, sprite, true, true);
    int dynamic = sprite->layer->id;
    EXPECT_EQ(Call("layer_background_destroy", {Real(id)}), -1);
    EXPECT_EQ(Layers_FindLayer(Current_Room, dynamic), nullptr);
}

TEST_F(LayerBuiltinTest, SpriteElements)
{
    int tree = ElementOf(3);
    EXPECT_EQ(Call("layer_sprite_get_id", {Str("assets"), Str("TREE")}), tree);
    EXPECT_EQ(Call("layer_sprite_get_id", {Real(3), Str("bush")}), -1);
    EXPECT_EQ(Call("layer_sprite_get_id", {Real(1), Str("Background")}), -1);  // a background by that name
    EXPECT_EQ(Call("layer_sprite_exists", {Real(3), Real(tree)}), 1);
    EXPECT_EQ(Call("layer_sprite_get_x", {Real(tree)}), 5);
    EXPECT_EQ(Call("layer_sprite_get_y", {Real(tree)}), 6);

    double made = Call("layer_sprite_create", {Str("Instances"), Real(1.5), Real(-2), Real(0)});
    EXPECT_TRUE(Layers_FindElement(Current_Room, (int)made)->built);
    EXPECT_EQ(Call("layer_sprite_get_blend", {Real(made)}), 4294967295.0);
    ExpectFields(made, {
        {"layer_sprite_get_sprite", 0, "layer_sprite_change", 2},
        {"layer_sprite_get_index", 0, "layer_sprite_index", 1},
        {"layer_sprite_get_speed", 1, "layer_sprite_speed", 0.5},
        {"layer_sprite_get_xscale", 1, "layer_sprite_xscale", -1},
        {"layer_sprite_get_yscale", 1, "layer_sprite_yscale", 3},
        {"layer_sprite_get_angle", 0, "layer_sprite_angle", 90},
        {"layer_sprite_get_blend", 4294967295.0, "layer_sprite_blend", 0xFF},
        {"layer_sprite_get_alpha", 1, "layer_sprite_alpha", 0.5},
        {"layer_sprite_get_x", 1.5, "layer_sprite_x", 10},
        {"layer_sprite_get_y", -2, "layer_sprite_y", 20},
    });
    // Calls in a row on one element find it in the cache.
    EXPECT_EQ(Current_Room->lastElement, Layers_FindElement(Current_Room, (int)made));
    EXPECT_EQ(Call("layer_sprite_get_angle", {Real(ElementOf(1))}), 0);
    EXPECT_EQ(Call("layer_sprite_get_blend", {Real(9999)}), 0);

    EXPECT_EQ(Call("layer_sprite_create", {Str("nowhere"), Real(0), Real(0), Real(0)}), -1);
    EXPECT_EQ(Lines("layer_sprite_create() - could not find specified layer in current room\n"), 1);
    Call("layer_sprite_destroy", {Real(made)});
    EXPECT_EQ(Call("layer_sprite_exists", {Real(2), Real(made)}), 0);
}

}  // namespace
