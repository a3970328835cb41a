/*
 * Runs the script-callable layer functions against a small room that a fixture builds as a game
 * file, loads and starts, and then checks what they return, what they print and how the room's
 * layers and elements changed. Functions are looked up by their registered name and called with
 * script values, so registration, argument checks and layer lookup are exercised together. The
 * first fixture has background, instance and asset layers; the second derives from it, keeps its
 * helpers and loads a tilemap room instead. Printed lines collect in one shared list, which tests
 * clear before counting messages. The target room, forced depth and tile mask are globals that
 * outlive a call, so the fixtures set them to known values before a test.
 */
#include "room/Function_Layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

// Looks a function up by its registered name. Tests that also check the registered argument count
// pass a pointer for it; the others leave it null.
BuiltinFunctionProc Builtin(const char* name, int* argumentCount = nullptr)
{
    return Builtin_Find(name, argumentCount);
}

// Runs one function and gives its result as a number. The call object ends with this helper, so
// tests that need text or an array build their own BuiltinCall and read it while it is still in
// scope.
double Call(const char* name, std::initializer_list<RValue> args)
{
    BuiltinCall call(Builtin(name), args);
    return call.Real();
}

using roomtest::MakeLayer;

// A setter and its getter: the value of a new element, then one set.
struct FieldCase {
    const char* getter;
    // What the getter must return before the setter has run.
    double fresh;
    const char* setter;
    // Should differ from the fresh value, or the last check in ExpectFields would pass even if the
    // setter wrote nothing.
    double value;
};

// Works through the rows in order on one element, so earlier writes stay in place: a setter that
// also disturbed the field of a later row would show up as a wrong fresh value there. For example,
// the blend row comes before the alpha row, which proves that setting the colour leaves alpha at
// 1. Comparisons are exact, so the rows use values such as 2.5 or 0.25 that floating point holds
// without rounding.
void ExpectFields(double element, const std::vector<FieldCase>& fields)
{
    for (const FieldCase& c : fields) {
        EXPECT_EQ(Call(c.getter, {Real(element)}), c.fresh) << c.getter;
        // The setters listed in these tables return -1 on success too, so -1 alone does not tell a
        // failure from a completed write.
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
    // MakeLayer takes name, id, type and depth. The types used are 1 for background, 2 for
    // instances, 3 for assets and, in the tilemap fixture, 4 for tiles.
    void SetUp() override
    {
        LoaderTest::SetUp();
        FileLayer background = MakeLayer("Background", 1, 1, 100);
        background.background.sprite = 0;
        // The top byte is the alpha and the low 24 bits are the blend colour: BackgroundElements
        // reads this value back as alpha 128/255 and blend 0xFF0000.
        background.background.colour = 0x80FF0000u;
        FileLayer instances = MakeLayer("Instances", 2, 2, 0);
        instances.instances = {100001};
        FileLayer assets = MakeLayer("Assets", 3, 3, 0);
        assets.sprites = {{"tree", 0, 5, 6}};
        // Differs from the first layer's name only in case and lies deeper, so a lookup by name
        // has two candidates and has to settle on the one at depth 100.
        FileLayer second = MakeLayer("background", 4, 1, 200);
        GameFile file;
        // Both instances are in the room, but only 100001 is listed by a layer. That leaves 100002
        // for room start to put on a dynamic layer, which several tests rely on.
        StartWith(file, {background, instances, assets, second}, {100001, 100002});
    }

    // Loads the file with object "obj", sprite "spr" and one layer-model room
    // "rm" of these layers and instances of obj, and starts the room.
    void StartWith(GameFile& file, const std::vector<FileLayer>& layers, const std::vector<int32_t>& instanceIds)
    {
        // Object and sprite each get index 0, the index the instances and layer elements of these
        // rooms refer to.
        file.objects.resize(1);
        file.objects[0].name = "obj";
        file.sprites.resize(1);
        file.sprites[0].name = "spr";
        FileRoom room;
        room.name = "rm";
        room.flags = 2u << 16;
        for (int32_t id : instanceIds) room.instances.push_back({0, 0, 0, id, -1});
        room.layerList = layers;
        file.rooms = {room};
        // The fatal assertions compile only in a function returning void, which is why this helper
        // hands nothing back to its caller.
        ASSERT_EQ(Load(file), 0);
        StartRoom(0, 1);
        ASSERT_NE(Current_Room, nullptr);
        // With -1 the layer functions work on the current room. A target left over from another
        // test would send their changes to a room template instead.
        Layer_TargetRoom = -1;
        // Drops whatever loading and starting the room printed, since several tests expect an
        // empty list after successful calls.
        loadertest::Lines().clear();
    }


    // Lines holding the text (the console drops a line's newline).
    static int Lines(std::string text)
    {
        // The text is taken by value so that its newline can be cut off here. The tables may
        // therefore quote a message with its trailing newline and still match the captured line.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        int n = 0;
        // Adds 1 for a line that contains the text anywhere, not only for an equal line, so the
        // search text should be long enough to single out one message.
        for (const std::string& line : loadertest::Lines()) n += line.find(text) != std::string::npos;
        return n;
    }

    // Gives the id of a layer's first element in the running room. The layer must exist and hold
    // at least one element, because neither pointer is checked.
    static int ElementOf(int layer) { return Layers_FindLayer(Current_Room, layer)->elementHead->id; }
};

// The registered count is not the same as what a function accepts: layer_create is registered with
// 2 arguments, yet a later test calls it with the depth alone.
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
        // No row expects -2, so a lookup that leaves the count untouched fails the comparison
        // below.
        int count = -2;
        EXPECT_NE(Builtin(c.name, &count), nullptr) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
}

// A function sets its failure result before it checks the count, so the value returned here
// depends on the function: mostly -1, but 0 for layer_get_visible and 1 for layer_tile_get_xscale.
// The expected lines are what is actually printed, which need not use the registered name:
// tile_get_index reports itself as tilemap_tile_get_index.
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
        {"tilemap_set", 3, -1, "tilemap_set() - wrong number of arguments\n"},
        {"tilemap_get", 2, -1, "tilemap_get() - wrong number of arguments"},
        {"tile_get_index", 2, -1, "tilemap_tile_get_index() - wrong number of arguments"},
        {"tile_get_empty", 0, -1, "tilemap_tile_get_empty() - wrong number of arguments"},
        {"tile_set_flip", 1, -1, "tile_set_flip() - wrong number of arguments"},
        {"layer_get_all", 1, -1, "layer_get_all() - doesn't take any arguments"},
        {"layer_get_all_elements", 2, -1, "layer_get_all_elements() - takes one argument"},
        {"layer_get_name", 0, -1, "layer_get_name() - takes a layer name or ID"},
        {"layer_depth", 1, -1, "layer_depth() - wrong number of parameters"},
        {"layer_get_element_type", 2, -1, "layer_get_element_type() - takes a single parameter"},
        {"layer_element_move", 1, -1, "layer_element_move() - takes two parameters"},
        {"layer_force_draw_depth", 1, 0, "layer_force_draw_depth() - takes two parameters"},
        {"layer_tile_exists", 3, 0, "layer_tile_exists() - takes one or two parameters"},
        {"layer_tile_create", 7, -1, "layer_tile_create() - wrong number of arguments"},
        {"layer_tile_get_region", 0, -1, "layer_tile_get_region() - wrong number of arguments"},
        {"layer_tile_alpha", 1, -1, "\"layer_tile_alpha\"() - wrong number of arguments"},
        {"layer_tile_get_xscale", 2, 1, "\"layer_tile_get_xscale\"() - wrong number of arguments"},
    };
    int layers = Current_Room->layerCount;
    for (const auto& c : cases) {
        loadertest::Lines().clear();
        // The count is passed apart from the values. Seven values back the largest count in the
        // table, 7 for layer_tile_create, so a function that did read its arguments would still
        // find real ones.
        BuiltinCall call(Builtin(c.name), c.argc, {Real(1), Real(1), Real(1), Real(1), Real(1), Real(1), Real(1)});
        EXPECT_EQ(call.Real(), c.result) << c.name;
        EXPECT_EQ(Lines(c.error), 1) << c.name;
    }
    // A refused call must also leave no trace: layer_create without arguments added no layer, and
    // layer_force_draw_depth with one argument forced nothing.
    EXPECT_EQ(Current_Room->layerCount, layers);
    EXPECT_EQ(Layer_ForceDrawDepth, 0);
}

// Text is looked up as a name and a number as an id. What a missing layer leads to is decided per
// function: some print a line, others only return their default, and that default may be 0 or -1.
TEST_F(LayerBuiltinTest, LayersAreFoundByNameOrIdAndMissingOnesReportAsTheirTableSays)
{
    // Names match without regard to case; of two the first in depth order.
    EXPECT_EQ(Call("layer_get_id", {Str("background")}), 1);
    EXPECT_EQ(Call("layer_get_id", {Str("ASSETS")}), 3);
    EXPECT_EQ(Call("layer_get_id", {Str("none")}), -1);
    EXPECT_EQ(Call("layer_get_depth", {Str("Instances")}), 0);
    EXPECT_EQ(Call("layer_get_depth", {Real(4)}), 200);
    EXPECT_EQ(Call("layer_exists", {Real(3)}), 1);
    // Covers the lookups above, including the failed one for "none": layer_get_id reports a
    // missing layer by its result alone.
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
        // No layer has id 99. The list is cleared for each row, so a message can only come from
        // this call.
        EXPECT_EQ(Call(c.name, {Real(99)}), c.result) << c.name;
        // The googletest macros guard against a dangling else, so this unbraced if and else pair
        // up as they read.
        if (c.line != nullptr) EXPECT_EQ(Lines(c.line), 1) << c.name;
        else EXPECT_EQ(loadertest::Lines().size(), 0u) << c.name;
    }
    loadertest::Lines().clear();
    EXPECT_EQ(Call("layer_set_visible", {Str("gone"), Real(0)}), -1);
    EXPECT_EQ(Lines("layer_set_visible() - could not find specified layer in current room"), 1);
    // Instance 100001 exists, so layer 99 is the only thing wrong with this call and the two after
    // it.
    EXPECT_EQ(Call("layer_add_instance", {Real(99), Real(100001)}), -1);
    EXPECT_EQ(Lines("layer_add_instance() - could not find specified layer in current room"), 1);
    EXPECT_EQ(Call("layer_remove_instance", {Real(99), Real(100001)}), -1);
    EXPECT_EQ(Lines("layer_remove_instance() - could not find specified layer in current room"), 1);
    EXPECT_EQ(Call("layer_has_instance", {Real(99), Real(100001)}), -1);
    EXPECT_EQ(Lines("layer_has_instance() - could not find specified layer in current room\n"), 1);
}

// Writes through the layer's name and reads through its id, so both ways must reach the same
// layer.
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
    // Layer 1 still has its defaults, no begin script and visible, so the writes above touched
    // only the named layer.
    EXPECT_EQ(Call("layer_get_script_begin", {Real(1)}), -1);
    EXPECT_EQ(Call("layer_get_visible", {Real(1)}), 1);
}

TEST_F(LayerBuiltinTest, CreatedLayersTakeIdsAboveTheFilesAndDestroyingKeepsInstances)
{
    // Room start made a dynamic layer (5) for instance 100002.
    double id = Call("layer_create", {Real(100)});
    // The file uses ids 1 to 4 and room start took 5, so the next one is 6.
    EXPECT_EQ(id, 6);
    CLayer* layer = Layers_FindLayer(Current_Room, 6);
    ASSERT_NE(layer, nullptr);
    // Without a name argument the layer has a null name, not an empty one. It is not marked
    // dynamic either, so it is not one of the layers that vanish when their last element leaves.
    EXPECT_EQ(layer->name, nullptr);
    EXPECT_FALSE(layer->dynamic);
    EXPECT_EQ(layer->depth, 100);
    // After the file's layer of the same depth.
    EXPECT_EQ(layer->previous, Layers_FindLayer(Current_Room, 1));
    // A second argument names the layer. Ids keep rising, and the name is found below in another
    // case.
    EXPECT_GT(Call("layer_create", {Real(-5), Str("Top")}), id);
    EXPECT_EQ(Call("layer_get_depth", {Str("top")}), -5);

    // The pointer is fetched before the layer is destroyed, so that the checks afterwards look at
    // the same object.
    CInstance* instance = InstanceIdMap_Find(100001);
    ASSERT_TRUE(instance->onLayer);
    EXPECT_EQ(Call("layer_destroy", {Str("Instances")}), -1);
    EXPECT_EQ(Call("layer_exists", {Real(2)}), 0);
    EXPECT_FALSE(instance->onLayer);
    // Destroying the layer only takes the instance off it: the layer id goes back to -1, while the
    // instance itself stays in the id map.
    EXPECT_EQ(instance->layerId, -1);
    EXPECT_EQ(InstanceIdMap_Find(100001), instance);
}

// Follows the order of elements on layer 2. It starts with 100001 alone, adding 100002 gives
// 100001, 100002, and adding 100001 again gives 100002, 100001.
TEST_F(LayerBuiltinTest, InstancesMoveBetweenLayers)
{
    CInstance* first = InstanceIdMap_Find(100001);
    CInstance* second = InstanceIdMap_Find(100002);
    ASSERT_TRUE(first->onLayer);
    ASSERT_TRUE(second->onLayer);
    EXPECT_EQ(first->layerId, 2);
    // Kept before the move, because the instance's layerId changes with it and the old layer must
    // still be looked up to prove that it is gone.
    int dynamicId = second->layerId;
    EXPECT_TRUE(Layers_FindLayer(Current_Room, dynamicId)->dynamic);

    // Onto the instance layer, behind the first; its dynamic layer goes.
    EXPECT_EQ(Call("layer_add_instance", {Str("Instances"), Real(100002)}), -1);
    CLayer* layer = Layers_FindLayer(Current_Room, 2);
    EXPECT_EQ(second->layerId, 2);
    // The cast holds because this layer contains nothing but instance elements.
    EXPECT_EQ(((CLayerInstanceElement*)layer->elementTail)->instance, second);
    EXPECT_EQ(Layers_FindLayer(Current_Room, dynamicId), nullptr);
    // Already there: taken off and put back last.
    Call("layer_add_instance", {Real(2), Real(100001)});
    // Still 2, not 3: an instance that is already on the layer is moved to the end and not entered
    // twice.
    EXPECT_EQ(layer->elementCount, 2);
    EXPECT_EQ(((CLayerInstanceElement*)layer->elementTail)->instance, first);

    EXPECT_EQ(Call("layer_has_instance", {Real(2), Real(100001)}), 1);
    EXPECT_EQ(Call("layer_has_instance", {Real(3), Real(100001)}), -1);  // not 0
    loadertest::Lines().clear();
    EXPECT_EQ(Call("layer_has_instance", {Real(2), Real(5)}), -1);
    EXPECT_EQ(Lines("layer_has_instance() - could not find specified instance\n"), 1);
    Call("layer_add_instance", {Real(2), Real(-4)});
    EXPECT_EQ(Lines("layer_add_instance() - could not find specified instance"), 1);

    // Layer and instance both exist, but the instance is on layer 2. The call only prints its
    // line, which the successful removal from layer 2 just below confirms.
    Call("layer_remove_instance", {Real(3), Real(100001)});
    EXPECT_EQ(Lines("layer_remove_instance() - instance not on specified layer\n"), 1);
    Call("layer_remove_instance", {Real(2), Real(100001)});
    EXPECT_FALSE(first->onLayer);
    EXPECT_EQ(layer->elementCount, 1);
    // A second removal has its own message, different from the one for an instance that is on
    // another layer.
    Call("layer_remove_instance", {Real(2), Real(100001)});
    EXPECT_EQ(Lines("layer_remove_instance() - instance not on any layer\n"), 1);
    Call("layer_remove_instance", {Real(2), Real(7)});
    EXPECT_EQ(Lines("layer_remove_instance() - could not find specified instance"), 1);

    // Alone on a dynamic layer and added to that same layer: it stays there.
    Layers_AddInstance(Current_Room, first);
    // The instance was taken off layer 2 above, so it now sits alone on a new dynamic layer.
    int alone = first->layerId;
    // Adding normally takes the instance off its old layer first, and a dynamic layer goes once it
    // is empty. Done blindly here, that would remove the very layer the instance is to be added
    // to, so the same layer id and a count of 1 are required afterwards.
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
    // The result of the lookup is used directly as an index into the table, so both names have to
    // be registered.
    const BuiltinVariableEntry& depth = g_BuiltinVariables[BuiltinVariable_Find("depth")];
    const BuiltinVariableEntry& layerVariable = g_BuiltinVariables[BuiltinVariable_Find("layer")];
    RValue out = Real(0);
    layerVariable.getter(second, 0, &out);
    EXPECT_EQ(out.val, -1);  // a dynamic layer reads as none
    RValue value = Real(-40.5);
    depth.setter(second, 0, &value);
    // Layer depths are whole numbers: -40.5 becomes -40, not -41.
    EXPECT_EQ(Layers_FindLayer(Current_Room, second->layerId)->depth, -40);
    value = Real(3);
    layerVariable.setter(second, 0, &value);
    // An asset layer takes an instance as well; its type does not limit what may be put on it.
    EXPECT_EQ(second->layerId, 3);
    EXPECT_TRUE(second->onLayer);
    layerVariable.getter(second, 0, &out);
    EXPECT_EQ(out.val, 3);
    value = Real(77);
    layerVariable.setter(second, 0, &value);
    // Assigning a layer that does not exist takes the instance off its layer but keeps the number
    // 77 in layerId. So layerId alone does not say whether the instance is on a layer; onLayer
    // does, and the variable then reads as -1.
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
    // Room 0 is also the room now running, but from here on the functions work on its template, a
    // separate object from Current_Room.
    Layer_TargetRoom = 0;
    EXPECT_EQ(Call("layer_add_instance", {Str("Assets"), Real(100002)}), -1);
    double sprite = Call("layer_sprite_create", {Real(3), Real(1), Real(2), Real(0)});
    CRoom* templ = Room_Data(0);
    // Two elements were appended after "tree": first the instance, then the sprite. The sprite is
    // therefore the tail and the instance element comes just before it.
    auto* element = (CLayerInstanceElement*)Layers_FindLayer(templ, 3)->elementTail->previous;
    EXPECT_EQ(element->instanceId, 100002);
    // A template element only carries the instance's id. It has no instance behind it and is not
    // built, which happens only for elements of a running room.
    EXPECT_EQ(element->instance, nullptr);
    EXPECT_FALSE(element->built);
    EXPECT_FALSE(Layers_FindElement(templ, (int)sprite)->built);
    EXPECT_EQ(Layers_FindElement(live, (int)sprite), nullptr);
    // Moving an id the template already holds takes its old element away.
    Call("layer_add_instance", {Real(3), Real(100001)});
    // An instance id appears once in a template, so entering 100001 on layer 3 emptied layer 2.
    // The live layer 2, checked at the end, still holds its element.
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
    // The element exists, but on layer 1. The function answers for the given layer, not for the
    // whole room.
    EXPECT_EQ(Call("layer_background_exists", {Real(3), Real(file)}), 0);
    EXPECT_EQ(Call("layer_background_get_blend", {Real(file)}), 0xFF0000);
    // 128/255 has no exact binary form, so this compares with single precision tolerance instead
    // of exactly.
    EXPECT_FLOAT_EQ(Call("layer_background_get_alpha", {Real(file)}), 128.0 / 255.0);

    double made = Call("layer_background_create", {Str("Background"), Real(0)});
    EXPECT_GT(made, file);
    EXPECT_TRUE(Layers_FindElement(Current_Room, (int)made)->built);
    // A created background has no name: the file's one is still found.
    EXPECT_EQ(Call("layer_background_get_id", {Real(1)}), file);
    // A new background reads its blend as -1, whereas sprites and tiles read 4294967295: the same
    // 32 set bits, taken as signed in one case and unsigned in the other. Sprite 4 is stored and
    // read back although the file holds only sprite 0.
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
    // An element that exists but is a sprite, so the background getters have to check the type as
    // well as the id.
    int tree = ElementOf(3);
    for (const auto& c : presets) {
        EXPECT_EQ(Call(c.getter, {Real(9999)}), c.preset) << c.getter;
        EXPECT_EQ(Call(c.getter, {Real(tree)}), c.preset) << c.getter;
    }
    // Nothing has cleared the list since the room started, so this covers the calls above,
    // including the getters given a wrong id.
    EXPECT_EQ(loadertest::Lines().size(), 0u);
    EXPECT_EQ(Call("layer_background_create", {Real(99), Real(0)}), -1);

    Call("layer_background_destroy", {Real(made)});
    EXPECT_EQ(Layers_FindElement(Current_Room, (int)made), nullptr);
    // Whatever the element's type; an emptied dynamic layer goes with it.
    CLayerSpriteElement* sprite = Layers_NewSpriteElement();
    // No layer lies at depth 50, so the element gets a dynamic layer of its own.
    int id = Layers_AddElementAtDepth(Current_Room, 50, sprite, true, true);
    // Read before the element is destroyed: the sprite pointer must not be used after that, and
    // the layer goes with its only element.
    int dynamic = sprite->layer->id;
    EXPECT_EQ(Call("layer_background_destroy", {Real(id)}), -1);
    EXPECT_EQ(Layers_FindLayer(Current_Room, dynamic), nullptr);
}

TEST_F(LayerBuiltinTest, SpriteElements)
{
    int tree = ElementOf(3);
    // Layer and element names both match without regard to case.
    EXPECT_EQ(Call("layer_sprite_get_id", {Str("assets"), Str("TREE")}), tree);
    EXPECT_EQ(Call("layer_sprite_get_id", {Real(3), Str("bush")}), -1);
    EXPECT_EQ(Call("layer_sprite_get_id", {Real(1), Str("Background")}), -1);  // a background by that name
    EXPECT_EQ(Call("layer_sprite_exists", {Real(3), Real(tree)}), 1);
    EXPECT_EQ(Call("layer_sprite_get_x", {Real(tree)}), 5);
    EXPECT_EQ(Call("layer_sprite_get_y", {Real(tree)}), 6);

    double made = Call("layer_sprite_create", {Str("Instances"), Real(1.5), Real(-2), Real(0)});
    // In the running room a new element is built at once, unlike one added to a template.
    EXPECT_TRUE(Layers_FindElement(Current_Room, (int)made)->built);
    EXPECT_EQ(Call("layer_sprite_get_blend", {Real(made)}), 4294967295.0);
    // The blend row sets 0xFF and the alpha row after it still expects 1, so the colour does not
    // carry the alpha with it.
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
    // The first id is a background element and the second belongs to nothing. Both give the
    // preset, which for blend is 0 and so differs from the 4294967295 of a new sprite.
    EXPECT_EQ(Call("layer_sprite_get_angle", {Real(ElementOf(1))}), 0);
    EXPECT_EQ(Call("layer_sprite_get_blend", {Real(9999)}), 0);

    EXPECT_EQ(Call("layer_sprite_create", {Str("nowhere"), Real(0), Real(0), Real(0)}), -1);
    EXPECT_EQ(Lines("layer_sprite_create() - could not find specified layer in current room\n"), 1);
    Call("layer_sprite_destroy", {Real(made)});
    EXPECT_EQ(Call("layer_sprite_exists", {Real(2), Real(made)}), 0);
}

// A started layer-model room with a tilemap layer "Tiles" (id 1, depth 100,
// at (10, 20)) of 4 x 3 cells over tile set 0 (16 x 16 tiles, 8 of them),
// cell (c, r) holding c + 4r; an instance layer "Instances" (id 2) with
// instance 100001. Tile set 1 has 3 x 3 tiles.
class TilemapBuiltinTest : public LayerBuiltinTest {
protected:
    // Calls the loader fixture's SetUp directly, because the parent's own would load the room with
    // the four layers first.
    void SetUp() override
    {
        LoaderTest::SetUp();
        GameFile file;
        file.backgrounds.resize(2);
        for (int i = 0; i < 2; i++) {
            gamebuild::FileBackground& set = file.backgrounds[i];
            set.name = i == 0 ? "ts_big" : "ts_small";
            set.tileWidth = set.tileHeight = i == 0 ? 16 : 3;
            set.columns = 4;
            set.framesPerTile = 1;
            // Valid tile indices are 0 to 7; writing 8 or more is refused in the tests below.
            set.tileCount = 8;
            set.tileIds = {0, 1, 2, 3, 4, 5, 6, 7};
        }
        FileLayer tiles = MakeLayer("Tiles", 1, 4, 100);
        tiles.x = 10;
        tiles.y = 20;
        tiles.tileset = 0;
        tiles.width = 4;
        tiles.height = 3;
        // Cells are stored row by row: cell (3, 2) is number 3 + 4 * 2 = 11. Values 8 to 11 lie
        // beyond the tile count, yet they are loaded and read back as they are; the count is
        // checked when a cell is written.
        for (uint32_t i = 0; i < 12; i++) tiles.cells.push_back(i);
        FileLayer instances = MakeLayer("Instances", 2, 2, 0);
        instances.instances = {100001};
        StartWith(file, {tiles, instances}, {100001});
        // These globals do not belong to the room, so loading one is not relied on to reset them.
        Layer_ForceDrawDepth = 0;
        Layer_ForcedDepth = 0;
        Tilemap_GlobalMask = TILEMAP_DEFAULT_MASK;
        map_ = ElementOf(1);
        loadertest::Lines().clear();
    }

    void TearDown() override
    {
        Layer_TargetRoom = -1;
        Layer_ForceDrawDepth = 0;
        Tilemap_GlobalMask = TILEMAP_DEFAULT_MASK;
        LayerBuiltinTest::TearDown();
    }

    // The id of the file's tilemap element, kept as a double because that is how it is passed to
    // the functions and compared with their results.
    double map_ = -1;
};

TEST_F(TilemapBuiltinTest, EveryTilemapAndElementBuiltinIsRegisteredWithItsCount)
{
    const struct {
        const char* name;
        int count;
    } cases[] = {{"layer_tilemap_create", 6}, {"tilemap_set_at_pixel", 4}, {"tilemap_get_global_mask", 0},
                 {"draw_tile", 5},            {"tile_set_index", 2},       {"tile_get_rotate", 1},
                 {"layer_get_all", 0},        {"layer_force_draw_depth", 2}, {"layer_tile_exists", 2},
                 {"layer_tile_create", 8},    {"layer_tile_region", 5},    {"layer_tile_get_region", 1},
                 {"tile_layer_depth", 2}};
    for (const auto& c : cases) {
        int count = -2;
        EXPECT_NE(Builtin(c.name, &count), nullptr) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
    // The layer family holds 144 entries and is the last registered.
    int first = g_BuiltinFunctionCount;
    InitLayerFunctions();
    EXPECT_EQ(g_BuiltinFunctionCount - first, 144);
    EXPECT_STREQ(g_BuiltinFunctions[g_BuiltinFunctionCount - 1].name, "layer_tile_get_region");
    g_BuiltinFunctionCount = first;
}

TEST_F(TilemapBuiltinTest, CellsAreReadAndWrittenByCellWithTheirChecks)
{
    EXPECT_EQ(Call("layer_tilemap_get_id", {Str("tiles")}), map_);
    EXPECT_EQ(Call("layer_tilemap_exists", {Real(1), Real(map_)}), 1);
    EXPECT_EQ(Call("tilemap_get_width", {Real(map_)}), 4);
    EXPECT_EQ(Call("tilemap_get_tile_width", {Real(map_)}), 16);
    EXPECT_EQ(Call("tilemap_get", {Real(map_), Real(3), Real(2)}), 11);
    // The row (-1, 5) is wrong in both coordinates but expects only the x message: x is checked
    // first and one line is printed per call.
    const struct {
        int cx, cy;
        const char* line;
    } outside[] = {{4, 0, "x coordinate larger than tilemap width"},
                   {-1, 5, "x coordinate smaller than 0"},
                   {0, -1, "y coordinate smaller than 0"},
                   {0, 3, "y coordinate larger than tilemap height"}};
    for (const auto& c : outside) {
        for (const char* name : {"tilemap_get", "tilemap_set"}) {
            loadertest::Lines().clear();
            // tilemap_set takes the tile before the coordinates, so the two functions need
            // different argument lists.
            double result = strcmp(name, "tilemap_get") == 0
                                ? Call(name, {Real(map_), Real(c.cx), Real(c.cy)})
                                : Call(name, {Real(map_), Real(1), Real(c.cx), Real(c.cy)});
            EXPECT_EQ(result, -1) << name;
            EXPECT_EQ(loadertest::Lines().size(), 1u) << name;
            EXPECT_EQ(Lines(std::string(name) + "() - " + c.line), 1) << name << " " << c.line;
        }
    }
    loadertest::Lines().clear();
    // The word is kept whole; the index must be inside the set.
    const double word = (double)(TILE_ROTATE | TILE_MIRROR | 0x80000 | 5);
    // The index in this word is 5, which is inside the set. The flags and the 0x80000 bit are not
    // part of the index, so they neither cause a refusal nor get lost.
    EXPECT_EQ(Call("tilemap_set", {Real(map_), Real(word), Real(1), Real(1)}), -1);
    EXPECT_EQ(Call("tilemap_get", {Real(map_), Real(1), Real(1)}), word);
    EXPECT_EQ(Call("tilemap_set", {Real(map_), Real(8), Real(1), Real(1)}), -1);
    EXPECT_EQ(Lines("tilemap_set() - tile index outside tile set count"), 1);
    // The refused write left the previous word in the cell.
    EXPECT_EQ(Call("tilemap_get", {Real(map_), Real(1), Real(1)}), word);
    Call("tilemap_clear", {Real(map_), Real(3)});
    EXPECT_EQ(Call("tilemap_get", {Real(map_), Real(0), Real(2)}), 3);

    // Missing tilemaps print their line, or nothing.
    loadertest::Lines().clear();
    // An element that exists but is no tilemap is treated like an unknown id.
    int instanceElement = ElementOf(2);
    EXPECT_EQ(Call("tilemap_get", {Real(instanceElement), Real(0), Real(0)}), -1);
    EXPECT_EQ(Lines("tilemap_get() - couldn't find specified tilemap"), 1);
    EXPECT_EQ(Call("tilemap_get_x", {Real(instanceElement)}), -1);
    EXPECT_EQ(Call("tilemap_set_mask", {Real(999), Real(1)}), -1);
    EXPECT_EQ(Lines("tilemap_set_mask() - couldn't find specified tilemap"), 1);
    EXPECT_EQ(Call("tilemap_get_mask", {Real(999)}), -1);
    EXPECT_EQ(Lines("tilemap_get_mask() - couldn't find specified tilemap"), 1);
    // Five failing calls have been made since the list was cleared up to here counting both masks,
    // and only those checked by text printed a line; tilemap_get_x stays silent.
    EXPECT_EQ(loadertest::Lines().size(), 3u);
    EXPECT_EQ(Call("tilemap_get_mask", {Real(map_)}), (double)TILEMAP_DEFAULT_MASK);
    // The mask is read back unsigned: with all 32 bits set it is 4294967295, not -1.
    Call("tilemap_set_mask", {Real(map_), Real(4294967295.0)});
    EXPECT_EQ(Call("tilemap_get_mask", {Real(map_)}), 4294967295.0);
    Call("tilemap_set_global_mask", {Real(0x8FFFFFFF)});
    EXPECT_EQ(Call("tilemap_get_global_mask", {}), (double)0x8FFFFFFFu);
}

// Room positions to cells: relative to the layer and the element, nothing
// outside the map, and never a cell outside it, also where the position
// rounds onto the map's far edge.
TEST_F(TilemapBuiltinTest, PositionsFindCellsInsideTheMapOnly)
{
    Call("tilemap_x", {Real(map_), Real(5)});  // the map starts at x 15, y 20
    const struct {
        float x, y;
        double column, row, cell;
    } cases[] = {
        {15, 20, 0, 0, 0}, {15 + 31.9f, 20, 1, 0, 1}, {15 + 63.9f, 20 + 47.9f, 3, 2, 11},
        {14, 20, -1, -1, -1}, {15 + 64, 20, -1, -1, -1}, {15, 20 + 48, -1, -1, -1},
    };
    // The map spans x 15 to 79 and y 20 to 68. An offset of 31.9 gives 31.9 / 16 = 1.99 and so
    // column 1, and 63.9 with 47.9 gives column 3, row 2, cell 11. At x 14 the quotient is about
    // -0.06, which plain truncation would turn into column 0, so positions left of the map need
    // their own check. x 79 would be column 4, one past the last.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(Call("tilemap_get_cell_x_at_pixel", {Real(map_), Real(c.x), Real(c.y)}), c.column);
        EXPECT_EQ(Call("tilemap_get_cell_y_at_pixel", {Real(map_), Real(c.x), Real(c.y)}), c.row);
        EXPECT_EQ(Call("tilemap_get_at_pixel", {Real(map_), Real(c.x), Real(c.y)}), c.cell);
    }
    // A position outside the map is an ordinary answer and prints nothing, unlike a cell outside
    // it given to tilemap_get.
    EXPECT_EQ(loadertest::Lines().size(), 0u);
    // The offsets 20 and 40 divided by 16 give column 1 and row 2.
    Call("tilemap_set_at_pixel", {Real(map_), Real(7), Real(15 + 20), Real(20 + 40)});
    EXPECT_EQ(Call("tilemap_get", {Real(map_), Real(1), Real(2)}), 7);
    Call("tilemap_set_at_pixel", {Real(map_), Real(9), Real(15), Real(20)});
    EXPECT_EQ(Lines("tilemap_set_at_pixel() - tile index outside tile set count"), 1);

    // 3-pixel tiles, 5 a row: the last float below 15 times 1/3 is 5 in
    // single precision; the column stays 4.
    double row = Call("layer_tilemap_create", {Real(1), Real(-10), Real(-20), Real(1), Real(5), Real(1)});
    // The map was created at (-10, -20), which cancels the layer's own offset, so its cells start
    // at room position (0, 0). Tile 6 marks the last column.
    Call("tilemap_set", {Real(row), Real(6), Real(4), Real(0)});
    // The largest float below 15, about 14.999999, is still inside the map. An unchecked column of
    // 5 would address a cell past the end of the row.
    double edge = (double)std::nextafter(15.0f, 0.0f);
    EXPECT_EQ(Call("tilemap_get_cell_x_at_pixel", {Real(row), Real(edge), Real(0)}), 4);
    EXPECT_EQ(Call("tilemap_get_at_pixel", {Real(row), Real(edge), Real(2.5)}), 6);

    // Only sets 0 and 1 exist. The map accepts the number, and the functions that need a tile size
    // report the missing set when they are called.
    Call("tilemap_tileset", {Real(map_), Real(5)});
    loadertest::Lines().clear();
    EXPECT_EQ(Call("tilemap_get_at_pixel", {Real(map_), Real(0), Real(0)}), -1);
    EXPECT_EQ(Lines("tilemap_get_at_pixel() - could not find tileset for this map"), 1);
    EXPECT_EQ(Call("tilemap_get_tile_height", {Real(map_)}), -1);
    EXPECT_EQ(Lines("tilemap_get_tile_height() - could not find tileset for this map"), 1);
}

// These functions only compute on the word passed in and need no room. The rows show their limits:
// a flag is set by 0.6 but cleared by 0.5, and tile_get_empty looks at the index bits alone, so a
// word with only a flag or 0x80000 counts as empty.
TEST_F(TilemapBuiltinTest, TileDataWordsAreTakenApartAndPutTogether)
{
    // Going through int32_t gives the expected value the sign of a signed 32-bit word, which is
    // how these functions return it.
    const double mirroredFlipped5 = (double)(int32_t)(TILE_MIRROR | TILE_FLIP | 5);
    const struct {
        const char* name;
        std::vector<double> args;
        double result;
    } cases[] = {
        {"tile_set_index", {mirroredFlipped5, 7}, (double)(int32_t)(TILE_MIRROR | TILE_FLIP | 7)},
        {"tile_set_index", {0, 0x80001}, 0x80001},  // the index is not masked
        {"tile_set_empty", {(double)(int32_t)(TILE_ROTATE | 0x1234)}, (double)(int32_t)TILE_ROTATE},
        {"tile_set_flip", {5, 0.6}, (double)(int32_t)(TILE_FLIP | 5)},
        {"tile_set_flip", {(double)(int32_t)(TILE_FLIP | 5), 0.5}, 5},
        {"tile_set_mirror", {0, 1}, (double)(int32_t)TILE_MIRROR},
        {"tile_set_rotate", {-1, 0}, (double)(int32_t)~TILE_ROTATE},  // a negative word stays signed
        {"tile_get_empty", {(double)(int32_t)TILE_MIRROR}, 1},
        {"tile_get_empty", {0x80000}, 1},
        {"tile_get_index", {mirroredFlipped5}, 5},
        {"tile_get_flip", {mirroredFlipped5}, 1},
        {"tile_get_mirror", {5}, 0},
        {"tile_get_rotate", {(double)(int32_t)(TILE_ROTATE | 1)}, 1},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (double v : c.args) args.push_back(Real(v));
        RValue result = Real(0);
        // The number of arguments differs from row to row and is known only at run time, so the
        // function is called directly with a vector's data. The two null pointers stand where the
        // calling instances go, which tile words do not depend on.
        Builtin(c.name)(&result, nullptr, nullptr, (int)args.size(), args.data());
        EXPECT_EQ(result.val, c.result) << c.name << " " << c.args[0];
    }
}

TEST_F(TilemapBuiltinTest, CreatedTilemapsRefuseBadSizesAndEmptyOnesAreCorrupted)
{
    double made = Call("layer_tilemap_create", {Str("Tiles"), Real(1), Real(2), Real(0), Real(5), Real(2)});
    EXPECT_GT(made, map_);
    EXPECT_TRUE(Layers_FindElement(Current_Room, (int)made)->built);
    // Cell (4, 1) is the last of the 5 x 2 map; new cells start at 0.
    EXPECT_EQ(Call("tilemap_get", {Real(made), Real(4), Real(1)}), 0);
    EXPECT_EQ(Call("tilemap_get_x", {Real(made)}), 1);
    EXPECT_EQ(Call("layer_tilemap_exists", {Str("tiles"), Real(made)}), 1);
    EXPECT_EQ(Call("layer_tilemap_get_id", {Real(1)}), map_);  // a created one has no name

    // The sizes are chosen around integer limits. 65536 * 65536 is 2^32, which wraps to 0 in 32
    // bits, so the product has to be formed in a wider type. 23170 * 23170 cells of 4 bytes are
    // 2147395600 bytes, just under 2^31, and are refused all the same. 16385 * 1024 is 1024 cells
    // more than 2^24.
    const struct {
        double width, height;
        const char* error;
    } refused[] = {{-1, 2, "layer_tilemap_create() - width and height must not be negative"},
                   {3, -2147483648.0, "layer_tilemap_create() - width and height must not be negative"},
                   {65536, 65536, "layer_tilemap_create() - tilemap too large"},
                   {16385, 1024, "layer_tilemap_create() - tilemap too large"},
                   {23170, 23170, "layer_tilemap_create() - tilemap too large"},  // 2 GB
                   {2147483647.0, 1, "layer_tilemap_create() - tilemap too large"}};
    int elements = Layers_FindLayer(Current_Room, 1)->elementCount;
    for (const auto& c : refused) {
        loadertest::Lines().clear();
        EXPECT_EQ(Call("layer_tilemap_create", {Real(1), Real(0), Real(0), Real(0), Real(c.width), Real(c.height)}),
                  -1);
        EXPECT_EQ(Lines(c.error), 1) << c.width;
    }
    // A refused size adds no element to the layer.
    EXPECT_EQ(Layers_FindLayer(Current_Room, 1)->elementCount, elements);

    // A width of 0 is not refused: the element is made, but it has no cells. Any cell access then
    // reports it as corrupted, before the coordinates are looked at.
    double empty = Call("layer_tilemap_create", {Real(1), Real(0), Real(0), Real(0), Real(0), Real(3)});
    loadertest::Lines().clear();
    Call("tilemap_get", {Real(empty), Real(0), Real(0)});
    Call("tilemap_set", {Real(empty), Real(1), Real(0), Real(0)});
    Call("tilemap_clear", {Real(empty), Real(1)});
    Call("tilemap_get_at_pixel", {Real(empty), Real(0), Real(0)});
    EXPECT_EQ(Lines("tilemap_get() - tilemap element corrupted"), 1);
    EXPECT_EQ(Lines("tilemap_set() - tilemap element corrupted"), 1);
    EXPECT_EQ(Lines("tilemap_clear() - tilemap element corrupted"), 1);
    EXPECT_EQ(Lines("tilemap_get_at_pixel() - tilemap element corrupted"), 1);
    EXPECT_EQ(Call("layer_tilemap_create", {Real(9), Real(0), Real(0), Real(0), Real(1), Real(1)}), -1);
    EXPECT_EQ(Lines("layer_tilemap_create() - could not find specified layer in current room"), 1);

    // Destroy takes any element.
    Call("layer_tilemap_destroy", {Real(ElementOf(2))});
    EXPECT_EQ(Layers_FindLayer(Current_Room, 2)->elementCount, 0);
}

// Writes through a target room change the template's own cells: the running
// room keeps its cells until the room starts again from the template.
TEST_F(TilemapBuiltinTest, ATargetRoomsCellsAreTheTemplatesOwn)
{
    Call("layer_set_target_room", {Real(0)});
    EXPECT_EQ(Call("layer_get_target_room", {}), 0);
    // The element has the same id in the template and in the running room; the target room decides
    // which of the two is written.
    Call("tilemap_set", {Real(map_), Real(7), Real(0), Real(0)});
    auto* live = (CLayerTilemapElement*)Layers_FindElement(Current_Room, (int)map_);
    auto* stored = (CLayerTilemapElement*)Layers_FindElement(Room_Data(0), (int)map_);
    ASSERT_NE(stored, live);
    EXPECT_EQ(stored->cells[0], 7u);
    EXPECT_EQ(live->cells[0], 0u);
    Call("layer_reset_target_room", {});
    EXPECT_EQ(Call("layer_get_target_room", {}), -1);
    EXPECT_EQ(Call("tilemap_get", {Real(map_), Real(0), Real(0)}), 0);
    Call("layer_set_target_room", {Real(999)});  // no such room: the current one
    // The number is kept as it was given. Only the lookup falls back to the current room, so
    // reading the target does not tell whether that room exists.
    EXPECT_EQ(Call("layer_get_target_room", {}), 999);
    EXPECT_EQ(Call("tilemap_get", {Real(map_), Real(0), Real(0)}), 0);
    // The target is cleared first, so that the last read goes to the running room. Only ending and
    // starting the room copies the template's changed cell, 7, into it.
    Layer_TargetRoom = -1;
    EndRoom(false);
    StartRoom(0, false);
    EXPECT_EQ(Call("tilemap_get", {Real(map_), Real(0), Real(0)}), 7);
}

TEST_F(TilemapBuiltinTest, LayersAndElementsAreListedNamedMovedAndDepthsForced)
{
    CInstance* instance = InstanceIdMap_Find(100001);
    // Lies between the two file layers in depth, so a listing that did not leave out dynamic
    // layers would show it in the middle.
    CLayer* dynamic = Layers_CreateDynamicLayer(Current_Room, 50);
    {
        // The results are arrays and text, so the call objects are kept and read here; the block
        // ends them before the next part.
        BuiltinCall all(Builtin("layer_get_all"), {});
        EXPECT_EQ(FirstRowReals(all.result), (std::vector<double>{2, 1}));  // ascending depth, no dynamic one
        BuiltinCall elements(Builtin("layer_get_all_elements"), {Str("TILES")});
        EXPECT_EQ(FirstRowReals(elements.result), (std::vector<double>{map_}));
        BuiltinCall byName(Builtin("layer_get_name"), {Str("tiles")});
        // The lookup ignores case, but the name comes back as the file spells it.
        EXPECT_EQ(byName.Text(), "Tiles");
        BuiltinCall unnamed(Builtin("layer_get_name"), {Real(dynamic->id)});
        EXPECT_EQ(unnamed.Text(), "");
    }
    // A layer without a name gives empty text above, while a missing layer gives the number -1 and
    // a line.
    EXPECT_EQ(Call("layer_get_name", {Real(77)}), -1);
    EXPECT_EQ(Lines("layer_get_name() - can't find specified layer"), 1);
    EXPECT_EQ(Call("layer_get_all_elements", {Real(77)}), -1);
    EXPECT_EQ(Lines("layer_get_all_elements() - can't find specified layer"), 1);

    int instanceElement = ElementOf(2);
    EXPECT_EQ(Call("layer_get_element_type", {Real(map_)}), LAYER_ELEMENT_TILEMAP);
    EXPECT_EQ(Call("layer_get_element_layer", {Real(instanceElement)}), 2);
    EXPECT_EQ(Call("layer_get_element_layer", {Real(999)}), -1);
    EXPECT_EQ(Lines("layer_get_element_layer() - can't find specified element"), 1);

    // Moving an instance element puts the instance on the target, its depth kept.
    EXPECT_EQ(Call("layer_element_move", {Real(instanceElement), Real(1)}), -1);
    // The element keeps its id through the move and becomes the last one on the target layer.
    EXPECT_EQ(Layers_FindElement(Current_Room, instanceElement)->layer->id, 1);
    EXPECT_EQ(Layers_FindLayer(Current_Room, 1)->elementTail->id, instanceElement);
    EXPECT_EQ(Layers_FindLayer(Current_Room, 2)->elementCount, 0);
    EXPECT_EQ(instance->layerId, 1);
    // Still the old layer's 0, although layer 1 is at depth 100; the instance takes a layer's
    // depth only when that depth is set, as below.
    EXPECT_EQ(instance->depth, 0);
    Call("layer_element_move", {Real(instanceElement), Real(77)});
    EXPECT_EQ(Lines("layer_element_move() - can't find target layer"), 1);
    Call("layer_element_move", {Real(999), Real(1)});
    EXPECT_EQ(Lines("layer_element_move() - can't find specified element"), 1);

    // A new depth moves the layer and gives its instances that depth.
    Call("layer_depth", {Real(1), Real(-30)});
    // Layers are kept in ascending depth, so going from 100 to -30 puts layer 1 ahead of layer 2
    // at depth 0.
    EXPECT_EQ(Current_Room->layerHead->id, 1);
    EXPECT_EQ(instance->depth, -30);
    // The instance's new depth is entered once in the change list. Setting the same depth again
    // must not enter it a second time.
    EXPECT_EQ(DepthChangeList.count, 1);
    Call("layer_depth", {Real(1), Real(-30)});
    EXPECT_EQ(DepthChangeList.count, 1);
    Call("layer_depth", {Str("none"), Real(3)});
    EXPECT_EQ(Lines("layer_depth() - can't find specified layer"), 1);

    EXPECT_EQ(Call("layer_force_draw_depth", {Real(1), Real(-7)}), 0);
    EXPECT_EQ(Call("layer_is_draw_depth_forced", {}), 1);
    EXPECT_EQ(Call("layer_get_forced_depth", {}), -7);
    // Switching the forcing off still stores the depth passed with it.
    Call("layer_force_draw_depth", {Real(0), Real(3)});
    EXPECT_EQ(Call("layer_is_draw_depth_forced", {}), 0);
    EXPECT_EQ(Call("layer_get_forced_depth", {}), 3);
}

TEST_F(TilemapBuiltinTest, TileElements)
{
    // After the layer come the position (5, 6), sprite 0 and the four region values 1 to 4.
    double tile = Call("layer_tile_create", {Str("Tiles"), Real(5), Real(6), Real(0), Real(1), Real(2), Real(3), Real(4)});
    EXPECT_GT(tile, map_);
    EXPECT_TRUE(Layers_FindElement(Current_Room, (int)tile)->built);
    {
        BuiltinCall region(Builtin("layer_tile_get_region"), {Real(tile)});
        EXPECT_EQ(FirstRowReals(region.result), (std::vector<double>{1, 2, 3, 4}));
    }
    ExpectFields(tile, {
        {"layer_tile_get_sprite", 0, "layer_tile_change", 3},
        {"layer_tile_get_xscale", 1, "layer_tile_xscale", 2},
        {"layer_tile_get_yscale", 1, "layer_tile_yscale", -1},
        {"layer_tile_get_blend", 4294967295.0, "layer_tile_blend", 16777215.0},
        {"layer_tile_get_alpha", 1, "layer_tile_alpha", 0.5},
        {"layer_tile_get_x", 5, "layer_tile_x", 10},
        {"layer_tile_get_y", 6, "layer_tile_y", 11},
        {"layer_tile_get_visible", 1, "layer_tile_visible", 0},
    });
    Call("layer_tile_visible", {Real(tile), Real(0.2)});  // anything but 0 shows it
    EXPECT_EQ(Call("layer_tile_get_visible", {Real(tile)}), 1);
    // The four values are replaced together and come back in the order they were given.
    Call("layer_tile_region", {Real(tile), Real(9), Real(8), Real(7), Real(6)});
    {
        BuiltinCall region(Builtin("layer_tile_get_region"), {Real(tile)});
        EXPECT_EQ(FirstRowReals(region.result), (std::vector<double>{9, 8, 7, 6}));
    }
    // An unknown id, or an element of another type: the presets.
    const struct {
        const char* getter;
        double preset;
    } presets[] = {{"layer_tile_get_sprite", -1}, {"layer_tile_get_xscale", 1}, {"layer_tile_get_yscale", 1},
                   {"layer_tile_get_blend", 0},   {"layer_tile_get_alpha", 0},  {"layer_tile_get_x", 0},
                   {"layer_tile_get_visible", 0}, {"layer_tile_get_region", -1}};
    // The presets are not the values of a new tile: alpha is 0 here but 1 on a new one. Without a
    // tile, layer_tile_get_region returns the number -1 instead of an array.
    for (const auto& c : presets) {
        EXPECT_EQ(Call(c.getter, {Real(9999)}), c.preset) << c.getter;
        EXPECT_EQ(Call(c.getter, {Real(map_)}), c.preset) << c.getter;
    }
    EXPECT_EQ(Call("layer_tile_exists", {Real(map_)}), 1);  // any element of the room
    // The tilemap is on layer 1, yet the answer is 0: given a layer, the function looks for a tile
    // element, while with one argument any element of the room will do.
    EXPECT_EQ(Call("layer_tile_exists", {Real(1), Real(map_)}), 0);
    EXPECT_EQ(Call("layer_tile_exists", {Str("tiles"), Real(tile)}), 1);
    EXPECT_EQ(Call("layer_tile_exists", {Real(99), Real(tile)}), 0);
    // Neither the presets nor the existence checks print anything, not even for the missing layer
    // 99.
    EXPECT_EQ(loadertest::Lines().size(), 0u);
    EXPECT_EQ(Call("layer_tile_create", {Real(99), Real(0), Real(0), Real(0), Real(0), Real(0), Real(1), Real(1)}), -1);
    EXPECT_EQ(Lines("layer_tile_create() - could not find specified layer in current room"), 1);
    Call("layer_tile_destroy", {Real(tile)});
    EXPECT_EQ(Call("layer_tile_exists", {Real(tile)}), 0);
}

}  // namespace

