/*
 * Tests the two lookups that turn an asset name into a type or an index, and the order in which
 * the resource families are registered. The fixture loads a small game whose names overlap between
 * kinds like a staircase, so the answer for a name reveals which kind was found first. Constants
 * are then added on top to show where the index lookup turns when no resource has the name. The
 * last test loads no game and reads the built-in table by position.
 */
#include "host/Function_Resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "audio/Sound_Main.h"
#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "data/GameOptions.h"
#include "gfx/FontTestSupport.h"
#include "gfx/Shader.h"
#include "vm/Code_Constant.h"
#include "vm/Code_Function.h"

using gamebuild::GameFile;

namespace {

// The kinds in the order asset_get_type tries them, with their types.
enum Kind { OBJECT, SPRITE, SOUND, AUDIO, BACKGROUND, PATH, FONT, TIMELINE, SCRIPT, ROOM, SHADER, KIND_COUNT };
// Indexed by Kind, so the two lists must change together. SOUND and AUDIO share type 2, and the
// numbers do not follow the search order: a font is 7 but is tried before a script, which is 6.
const int TYPES[KIND_COUNT] = {0, 1, 2, 2, 4, 5, 7, 8, 6, 3, 10};

std::string From(int k) { return "from_" + std::to_string(k); }

class AssetFunctionsTest : public fonttest::FontLoaderTest {
protected:
    // Kind k holds the names from_0 .. from_k at indices 0 .. k (sprites after
    // a first sprite "spr_first"), so from_k is first found in kind k.
    void LoadAssets()
    {
        GameFile file;
        file.order.insert(file.order.begin() + 4, "FONT");
        // One code entry that just exits serves all the scripts, since they are looked up and not
        // run.
        int code = file.AddAsm("a", "exit.i");
        gamebuild::FileSprite first;
        first.name = "spr_first";
        file.options.flags |= OPTION_NEW_AUDIO;
        file.sprites.push_back(first);
        std::vector<std::string> legacySounds;
        for (int k = 0; k < KIND_COUNT; k++) {
            // Builds the staircase: kind 0 gets from_0, kind 1 gets from_0 and from_1, and so on
            // to kind 10 with eleven names. from_3 is thus missing from objects, sprites and
            // legacy sounds and first met in AUDIO.
            for (int j = 0; j <= k; j++) {
                std::string name = From(j);
                switch (k) {
                case OBJECT: file.objects.push_back({}); file.objects.back().name = name; break;
                case SPRITE: file.sprites.push_back({}); file.sprites.back().name = name; break;
                case PATH: file.paths.push_back({}); file.paths.back().name = name; break;
                case BACKGROUND: file.backgrounds.push_back({}); file.backgrounds.back().name = name; break;
                case FONT: file.fonts.push_back({}); file.fonts.back().name = name; break;
                case TIMELINE: file.timelines.push_back({true, name, {}}); break;
                case SCRIPT: file.AddScript(name, code); break;
                case ROOM: file.rooms.push_back({}); file.rooms.back().name = name; break;
                case AUDIO: file.sounds.push_back({}); file.sounds.back().name = name; break;
                // Set aside here, because file.sounds carries the newer system's sounds; these go
                // in through their own loader after Load.
                case SOUND: legacySounds.push_back(name); break;
                case SHADER: file.shaders.push_back({}); file.shaders.back().name = name; break;
                }
            }
        }
        ASSERT_EQ(Load(file), 0);
        // The older system's names beside the engine's (a game has one or the other).
        audiotest::LoadSoundNames(legacySounds, Sound_Init);
    }

};

// from_5 is a path, but also a font, a timeline, a script, a room and a shader. It must come out
// as 5, the type of a path, which holds if paths are tried before those others.
TEST_F(AssetFunctionsTest, TypeIsTheFirstKindThatHasTheName)
{
    LoadAssets();
    for (int k = 0; k < KIND_COUNT; k++) {
        EXPECT_EQ(BuiltinReal(F_AssetGetType, {Str(From(k).c_str())}), TYPES[k]) << From(k);
    }
    EXPECT_EQ(BuiltinReal(F_AssetGetType, {Str("spr_first")}), 1);
    EXPECT_EQ(BuiltinReal(F_AssetGetType, {Str("nothing")}), -1);
    EXPECT_EQ(BuiltinReal(F_AssetGetType, {Str("")}), -1);
}

// The extra sprite in front makes the kinds give different numbers: from_0 is index 0 among
// objects but 1 among sprites, so the answer tells which kind was used.
TEST_F(AssetFunctionsTest, IndexShadowsObjectsBySpritesAndFallsBackToConstants)
{
    LoadAssets();
    // from_0 is object 0 and sprite 1: the sprite's index, though its type
    // is the object's.
    EXPECT_EQ(BuiltinReal(F_AssetGetIndex, {Str("from_0")}), 1);
    EXPECT_EQ(BuiltinReal(F_AssetGetType, {Str("from_0")}), 0);
    EXPECT_EQ(BuiltinReal(F_AssetGetIndex, {Str("spr_first")}), 0);
    EXPECT_EQ(BuiltinReal(F_AssetGetIndex, {Str("from_9")}), 9);    // room 9
    EXPECT_EQ(BuiltinReal(F_AssetGetIndex, {Str("from_10")}), 10);  // shader 10
    EXPECT_EQ(BuiltinReal(F_AssetGetIndex, {Str("nothing")}), -1);

    RValue text = Str("constant text");
    Code_Constant_Add("asset_test_text", &text);
    // The constant is read back after this release, so it must not depend on the caller's value
    // staying alive.
    RValue_Release(&text);
    Code_Constant_AddReal("asset_test_number", 42);
    Code_Constant_AddReal("from_4", 99);  // a resource name wins over a constant
    // Kept as a call object because the result is text; BuiltinReal serves the numeric results.
    BuiltinCall constant(F_AssetGetIndex, {Str("asset_test_text")});
    EXPECT_EQ(constant.Text(), "constant text");
    EXPECT_EQ(BuiltinReal(F_AssetGetIndex, {Str("asset_test_number")}), 42);
    // from_4 has index 4 in each kind that holds it, so 4 shows that a resource won, while 99
    // would show the constant.
    EXPECT_EQ(BuiltinReal(F_AssetGetIndex, {Str("from_4")}), 4);
    // Constants are no assets.
    EXPECT_EQ(BuiltinReal(F_AssetGetType, {Str("asset_test_number")}), -1);
}

TEST_F(AssetFunctionsTest, FamiliesRegisterInOrderAndTheAssetLookupsCloseThem)
{
    int first = g_BuiltinFunctionCount;
    InitResourceFunctions();
    int last = g_BuiltinFunctionCount - 1;
    // Keeps the index last - 2 used below inside the new block.
    ASSERT_GT(last - first, 3);
    EXPECT_STREQ(g_BuiltinFunctions[last - 1].name, "asset_get_index");
    EXPECT_STREQ(g_BuiltinFunctions[last].name, "asset_get_type");
    EXPECT_EQ(g_BuiltinFunctions[last].argumentCount, 1);
    EXPECT_EQ(g_BuiltinFunctions[last].flag, 1);
    std::string before = g_BuiltinFunctions[last - 2].name;
    // Either name is accepted as the end of the room family, just ahead of the two asset lookups.
    EXPECT_TRUE(before == "room_tile_clear" || before == "room_get_camera") << before;
    // The families meet in their order: sprites first, backgrounds, sounds,
    // fonts, scripts, paths, timelines, objects, rooms.
    EXPECT_STREQ(g_BuiltinFunctions[first].name, "sprite_name");
    // Gives the table index of a name within the new block, or -1. A missing name cannot slip
    // through the checks below: missing on the left it gives -1, missing on the right 0, and
    // neither matches the other side.
    auto at = [&](const char* name) {
        for (int i = first; i <= last; i++) {
            if (strcmp(g_BuiltinFunctions[i].name, name) == 0) return i;
        }
        return -1;
    };
    // Each of these lines pins one border: the first name of a family sits right after the last
    // name of the one before it.
    EXPECT_EQ(at("background_name"), at("sprite_flush_multi") + 1);
    EXPECT_EQ(at("sound_name"), at("background_flush_multi") + 1);
    EXPECT_EQ(at("path_name"), at("script_execute") + 1);
    EXPECT_EQ(at("timeline_name"), at("path_shift") + 1);
    EXPECT_EQ(at("object_name"), at("timeline_max_moment") + 1);
    EXPECT_EQ(at("room_name"), at("object_event_add") + 1);
}

}  // namespace
