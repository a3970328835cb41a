/*
 * Checks how the action builtins are registered and runs the ones that replace resources or touch
 * the platform. The first test compares positions, names, argument counts and some function
 * pointers with a fixed table. The others call the functions directly on an instance, bypassing
 * the registry, and read the outcome from return values, the last error and the resource records.
 * Files come from temporary save and bundle folders.
 */
#include "host/ActionTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "audio/Function_Action_Sound.h"
#include "audio/Sound_Main.h"
#include "core/TempRoots.h"
#include "data/Background.h"
#include "data/Sprite.h"
#include "draw/Function_Action_Draw.h"
#include "draw/Function_Interaction_Draw.h"
#include "gfx/Background_Image.h"
#include "gfx/Function_Action_Image.h"
#include "gpu/Graphics_Texture.h"
#include "platform/Function_Platform.h"
#include "image/ImageFixtures.h"
#include "platform/Function_Interaction_Dialog.h"
#include "vm/Code_Function.h"
#include "world/Function_Action.h"
#include "world/Function_Action_Particle.h"
#include "world/Function_Game.h"
#include "world/MotionTestSupport.h"

using motiontest::ActionTest;
using motiontest::CallReal;
using motiontest::SelfCall;

namespace {

TEST_F(ActionTest, TheFamilyIsRegisteredInItsOrder)
{
    // Functions may already be registered when the test starts, so every position is taken
    // relative to this count.
    int start = g_BuiltinFunctionCount;
    InitActionFunctions();
    // Each row is looked up by its own offset, so rows may stand in any order and need not cover
    // the whole family. Where the function is null, only the name and argument count are compared.
    // Two rows may expect the same function, as the color and colour spellings at 101 and 102 do.
    struct Place {
        int offset;
        const char* name;
        int argumentCount;
        BuiltinFunctionProc function;  // null: not checked
    } places[] = {
        {0, "action_path_old", 3, F_ActionObsolete},
        {1, "action_set_sprite", 2, nullptr},
        {8, "action_highscore", 0, F_ActionObsolete},
        {9, "action_set_relative", 1, nullptr},
        {19, "action_move_random", 2, nullptr},
        {20, "action_snap", 2, nullptr},
        {24, "action_move_contact", 3, nullptr},
        {26, "action_path", 4, nullptr},
        {32, "action_kill_object", 0, nullptr},
        {41, "action_sprite_colour", 2, F_ActionSpriteColor},
        {42, "action_sound", 2, F_ActionSound},
        {43, "action_end_sound", 1, F_ActionEndSound},
        {44, "action_if_sound", 1, F_ActionIfSound},
        {46, "action_current_room", 0, nullptr},
        {48, "action_next_room", 0, nullptr},
        {62, "action_show_video", 3, F_ActionShowVideo},
        {64, "action_restart_game", 0, nullptr},
        {65, "action_save_game", 1, F_GameSave},
        {66, "action_load_game", 1, F_GameLoad},
        {67, "action_replace_sprite", 3, nullptr},
        {68, "action_replace_sound", 2, nullptr},
        {69, "action_replace_background", 2, nullptr},
        {70, "action_if_empty", 3, nullptr},
        {74, "action_if_object", 3, nullptr},
        {75, "action_if_question", 1, F_ActionIfQuestion},
        {86, "action_highscore_show", 11, F_ActionHighscoreShow},
        {79, "action_execute_script", 6, nullptr},
        {81, "action_if_variable", 3, nullptr},
        {83, "action_set_score", 1, nullptr},
        {87, "action_highscore_clear", 0, nullptr},
        {91, "action_draw_life_images", 3, nullptr},
        {95, "action_set_caption", 6, nullptr},
        {96, "action_partsyst_create", 1, F_ActionPartsystCreate},
        {97, "action_partsyst_destroy", 0, F_ActionPartsystDestroy},
        {98, "action_partsyst_clear", 0, F_ActionPartsystClear},
        {99, "action_parttype_create_old", 6, F_ActionParttypeCreateOld},
        {100, "action_parttype_create", 6, F_ActionParttypeCreate},
        {101, "action_parttype_color", 6, F_ActionParttypeColor},
        {102, "action_parttype_colour", 6, F_ActionParttypeColor},
        {103, "action_parttype_life", 3, F_ActionParttypeLife},
        {104, "action_parttype_speed", 6, F_ActionParttypeSpeed},
        {105, "action_parttype_gravity", 3, F_ActionParttypeGravity},
        {106, "action_parttype_secondary", 5, F_ActionParttypeSecondary},
        {107, "action_partemit_create", 6, F_ActionPartemitCreate},
        {108, "action_partemit_destroy", 1, F_ActionPartemitDestroy},
        {109, "action_partemit_burst", 3, F_ActionPartemitBurst},
        {110, "action_partemit_stream", 3, F_ActionPartemitStream},
        {111, "action_cd_play", 2, nullptr},
        {116, "action_cd_playing", 0, nullptr},
        {118, "action_webpage", 1, nullptr},
        {119, "action_draw_sprite", 4, nullptr},
        {120, "action_draw_background", 4, nullptr},
        {135, "action_effect", 6, F_ActionEffect},
        {94, "action_draw_health", 6, F_ActionDrawHealth},
        {117, "action_set_cursor", 2, F_ActionSetCursor},
        {123, "action_draw_rectangle", 5, F_ActionDrawRectangle},
        {129, "action_draw_arrow", 5, F_ActionDrawArrow},
        {130, "action_color", 1, F_ActionColour},
        {131, "action_colour", 1, F_ActionColour},
        {134, "action_snapshot", 1, F_ActionSnapshot},
        {82, "action_draw_variable", 3, F_ActionDrawVariable},
        {85, "action_draw_score", 3, F_ActionDrawScore},
        {90, "action_draw_life", 3, F_ActionDrawLife},
        {121, "action_draw_text", 3, F_ActionDrawText},
        {122, "action_draw_text_transformed", 6, F_ActionDrawTextTransformed},
        {132, "action_font", 2, F_ActionFont},
    };
    // This has to stop the test on a mismatch: the rows below index up to offset 135, which exists
    // only if all 136 entries were added.
    ASSERT_EQ(g_BuiltinFunctionCount - start, 136);
    for (const Place& p : places) {
        EXPECT_STREQ(g_BuiltinFunctions[start + p.offset].name, p.name);
        EXPECT_EQ(g_BuiltinFunctions[start + p.offset].argumentCount, p.argumentCount) << p.name;
        if (p.function != nullptr) {
            EXPECT_EQ(g_BuiltinFunctions[start + p.offset].function, p.function) << p.name;
        }
    }
    // The obsolete names share one function that does nothing.
    for (int i : {0, 2, 3, 4, 5, 6, 7, 8}) EXPECT_EQ(g_BuiltinFunctions[start + i].function, F_ActionObsolete);
}

}  // namespace

// ---- resources and the platform ----

namespace {

// A w x h opaque PNG.
Bytes PNGOf(int w, int h)
{
    // Four bytes of 0xFF per pixel make it white as well as opaque; a 6 x 1 image takes 24 bytes.
    // The cast comes first so that the product is computed as size_t.
    return Fixture_RGBAPNG(w, h, Bytes((size_t)w * h * 4, 0xFF));
}

// Copies by range instead of as a C string, because PNG data contains zero bytes that would cut
// the text short.
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The member is constructed after the ActionTest base but before SetUp runs, so the temporary
// folders exist for the whole test, and it is destroyed before the base.
class ResourceActionTest : public ActionTest {
protected:
    TempRoots roots_;
};

TEST_F(ResourceActionTest, ReplacementsKeepTheResourcesSettings)
{
    CInstance* self = Add(1, 0, 0);
    // The files are split over both roots on purpose. The actions name them without a folder, so
    // finding wide.png and tune.wav shows that the bundle and the save folder are both searched.
    roots_.Put("save/small.png", Text(PNGOf(2, 2)));
    roots_.Put("bundle/wide.png", Text(PNGOf(6, 1)));
    // Four bytes are no playable sound. They are enough here because only the stored name and
    // settings are checked.
    roots_.Put("save/tune.wav", "RIFF");
    int background = Background_AddFromFile("small.png", true, true, false);
    ASSERT_GE(background, 0);
    int sprite = Sprite_AddNamed("spr");
    CSprite* settings = Sprite_Get(sprite);
    // The flags are a mix of 0 and 1 and the origin is off zero, so a replacement that set every
    // field to one common value would fail at least one check below.
    settings->precise = 1;
    settings->transparent = 0;
    settings->smooth = 1;
    settings->preload = 0;
    settings->xOrigin = 3;
    settings->yOrigin = 4;
    audiotest::LoadSoundNames({"snd"}, Sound_Init);
    Sound_Get(0)->kind = 3;
    Sound_Get(0)->preload = 0;

    // Each failing row has a single fault, either an index with no resource or a file that is not
    // there, so the expected message cannot depend on which is checked first. The successful rows
    // come last, and the records inspected after the loop show their effect.
    struct Case {
        BuiltinFunctionProc action;
        int index;
        const char* file;
        const char* error;
    } cases[] = {
        {F_ActionReplaceSprite, sprite + 1, "wide.png", "Trying to replace non-existing resource."},
        {F_ActionReplaceSprite, sprite, "none.png", "File does not exist."},
        {F_ActionReplaceBackground, 5, "wide.png", "Trying to replace non-existing resource."},
        {F_ActionReplaceBackground, background, "none.png", "File does not exist."},
        {F_ActionReplaceSound, 1, "tune.wav", "Trying to replace non-existing resource."},
        {F_ActionReplaceSound, 0, "none.wav", "File does not exist."},
        {F_ActionReplaceBackground, background, "wide.png", ""},
        {F_ActionReplaceSound, 0, "tune.wav", ""},
        {F_ActionReplaceSprite, sprite, "wide.png", ""},
    };
    for (const Case& c : cases) {
        // Without this, the message of a failed row would still be there when a successful row
        // expects an empty one.
        Error_ResetState();
        // The 2 matters to the sprite action alone, as its number of frames. The background and
        // sound actions take two arguments and get it as a surplus one.
        motiontest::SelfCall call(c.action, self, {Real(c.index), Str(c.file), Real(2)});
        EXPECT_STREQ(LastError(), c.error) << c.index << " " << c.file;
    }
    const CBackground* record = Background_Get(background);
    // The width changed from 2 to 6, so the new image is in place, while the three flags are those
    // given to Background_AddFromFile.
    EXPECT_EQ(record->width, 6);
    EXPECT_EQ(record->transparent, 1);
    EXPECT_EQ(record->smooth, 1);
    EXPECT_EQ(record->preload, 0);
    const CSound* sound = Sound_Get(0);
    ASSERT_NE(sound->fileName, nullptr);
    // The name is kept as the action received it, without the folder in which the file was found.
    EXPECT_STREQ(sound->fileName, "tune.wav");
    EXPECT_EQ(sound->kind, 3);
    EXPECT_EQ(sound->preload, 0);
    // Two frames cut from the 6-pixel strip.
    const CSprite* replaced = Sprite_Get(sprite);
    // The strip is split evenly: 6 pixels over 2 frames gives a frame width of 3.
    EXPECT_EQ(replaced->frameCount, 2);
    EXPECT_EQ(replaced->width, 3);
    EXPECT_EQ(replaced->precise, 1);
    EXPECT_EQ(replaced->transparent, 0);
    EXPECT_EQ(replaced->smooth, 1);
    EXPECT_EQ(replaced->xOrigin, 3);
    EXPECT_EQ(replaced->yOrigin, 4);

    // A file argument that is no text is a missing file.
    Error_ResetState();
    // The background index is valid, so the error can only come from the file argument.
    motiontest::SelfCall noName(F_ActionReplaceBackground, self, {Real(background), Str(nullptr)});
    EXPECT_STREQ(LastError(), "File does not exist.");
}

TEST_F(ResourceActionTest, CdAudioAndWebPagesAreMissingHere)
{
    CInstance* self = Add(1, 0, 0);
    // A drive is reported as present although nothing can be played: the playing state is 0 before
    // the play call and still 0 after it.
    EXPECT_EQ(CallReal(F_ActionCdPresent, self, {}), 1);
    EXPECT_EQ(CallReal(F_ActionCdPlaying, self, {}), 0);
    CallReal(F_ActionCdPlay, self, {1, 2});
    EXPECT_EQ(CallReal(F_ActionCdPlaying, self, {}), 0);
    // The address argument is text, so this goes through SelfCall; the numeric calls above use
    // CallReal. The .invalid domain is reserved and never resolves.
    motiontest::SelfCall open(F_ActionWebpage, self, {Str("https://example.invalid/")});
    EXPECT_STREQ(LastError(), "Failed to open the webpage.");
}

}  // namespace
