/*
 * Checks how a name in a script resolves to a value: built-in and platform constants, macros named
 * in the game options, and resources, which win over constants of the same name. Tests add to the
 * global constant table or fill resource tables and then ask Resolve. The longest test gives
 * eleven kinds of resource the same name and removes the kinds one after another to expose the
 * look-up order. As these tables are global, the fixture resets the runner on both sides of a test
 * and frees the constants at the end.
 */
#include "vm/Code_Constant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "audio/AudioTestSupport.h"
#include "audio/Sound_Main.h"
#include "core/ValueTestSupport.h"
#include "data/Background.h"
#include "data/ChunkReader.h"
#include "data/GameOptions.h"
#include "data/PathTestSupport.h"
#include "data/Sprite.h"
#include "gamebuild/GameFile.h"
#include "gfx/Font_Main.h"
#include "gfx/Shader.h"
#include "host/Runner_Reset.h"
#include "room/RoomTestSupport.h"
#include "world/CObject.h"
#include "world/Run.h"
#include "world/TimeLine.h"

namespace {

std::vector<std::string>& Logged()
{
    static std::vector<std::string> lines;
    return lines;
}
void Record(const char* text) { Logged().push_back(text); }

// Fills the font table from a FONT chunk of fonts with these names (an empty
// list empties it).
void SetFontNames(const std::vector<std::string>& names)
{
    // The old table is dropped before bytes is replaced below, because its pointers lead into the
    // previous contents.
    Font_Init();
    static std::vector<uint8_t> bytes;  // the table keeps pointers into the chunk
    gamebuild::GameFile file;
    file.order = {"FONT", "STRG"};
    for (const std::string& name : names) {
        gamebuild::FileFont font;
        font.name = name;
        file.fonts.push_back(font);
    }
    bytes = file.Build();
    uint32_t at = file.chunkOffsets["FONT"];
    // A chunk has an 8-byte header, the tag and then the size at offset 4, so its data starts at
    // offset 8. The last two fields pass on the whole file.
    FormChunk chunk = {FormTag("FONT"), &bytes[at + 8], Form_ReadU32(&bytes[at + 4]), bytes.data(),
                       (uint32_t)bytes.size()};
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(Font_Load(&chunk));
}

void FreeSoundsAndShaders()
{
    Sound_FreeAll();
    Audio_FreeSounds();
    Shader_FreeAll();
}

struct ConstantTest : ::testing::Test {
    PlatformLogSink previousSink;

    void SetUp() override
    {
        Logged().clear();
        previousSink = Platform_SetLogSink(Record);
        Runner_ResetAll();
    }
    void TearDown() override
    {
        Code_Constant_Free();  // the table start-up fills
        // The tests' option constants are theirs, not the loader's.
        GameOptions_ConstantCount = 0;
        // The names are local arrays of a test, so the pointer must not outlive it.
        GameOptions_ConstantNames = nullptr;
        Runner_ResetAll();
        Platform_SetLogSink(previousSink);
    }

    // Resolves a name to a real, or returns the sentinel -999 when not found.
    double Resolve(const char* name)
    {
        // Starting from a string makes the kind check meaningful: both a hit and a miss have to
        // overwrite it with a real.
        RValue out = Str("old content");
        bool found = Code_Constant_Resolve(name, &out);
        EXPECT_EQ(RValue_Kind(&out), KIND_REAL) << name;
        if (!found) {
            EXPECT_EQ(out.val, -1.0) << name;
            // A miss writes -1, which is also the proper value of "self" and "os_unknown". A
            // separate sentinel keeps the two outcomes apart.
            return -999;
        }
        return out.val;
    }
};

TEST_F(ConstantTest, BuiltinTableHas414NamesAndThePlatformConstants)
{
    Code_Constant_RegisterBuiltins();
    // The 414 built-in names come first, at indexes 0 to 413, and the 93 platform constants
    // follow.
    EXPECT_EQ(g_ConstantCount, 414 + 93);
    EXPECT_STREQ(g_ConstantNames[0], "self");
    EXPECT_STREQ(g_ConstantNames[413], "timezone_utc");

    // The samples include places where neighbouring names do not have neighbouring values, such as
    // vk_f10 at 121 and vk_f11 at 128, as well as negative values.
    struct Case {
        const char* name;
        double value;
    } cases[] = {
        {"self", -1},          {"local", -7},           {"pi", 3.1415927410125732},
        {"c_silver", 12632256}, {"c_orange", 4235519},  {"bm_src_alpha_sat", 11},
        {"vk_f10", 121},       {"vk_f11", 128},         {"vk_f12", 129},
        {"vk_numpad9", 105},   {"gp_face1", 32769},     {"gp_axisrv", 32788},
        {"ev_joystick1_button8", 28}, {"ev_joystick2_button1", 36}, {"ev_user15", 25},
        {"ev_close_button", 30}, {"cr_size_nesw", -6},  {"pt_shape_snow", 13},
        {"ef_snow", 11},        {"phy_joint_motor_speed", 7}, {"audio_3d", 2},
        {"ugc_query_RankedByTextSearch", 11}, {"ugc_match_ControllerBindings", 11},
        {"dll_stdcall", 1},    {"ds_type_priority", 6}, {"timezone_utc", 1},
        {"os_ios", 3},         {"os_llvm_ios", 65539},  {"os_unknown", -1},
        {"device_emulator", 256}, {"device_ios_iphone5", 4}, {"browser_not_a_browser", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Resolve(c.name), c.value) << c.name;
    for (const char* missing : {"bm_inv_dest_color", "cr_size_none", "vk_f13"}) {
        EXPECT_EQ(Resolve(missing), -999) << missing;
    }
}

TEST_F(ConstantTest, NoExternalCallsLeavesOutTheCallingConventions)
{
    // Set before registering, because the flag decides which names enter the table. Two names drop
    // out, 414 - 2 = 412, while the argument type constants such as ty_real stay.
    NoExternalCallsFlag = 1;
    Code_Constant_RegisterBuiltins();
    EXPECT_EQ(g_ConstantCount, 412 + 93);
    EXPECT_EQ(Resolve("dll_cdecl"), -999);
    EXPECT_EQ(Resolve("dll_stdcall"), -999);
    EXPECT_EQ(Resolve("ty_real"), 0);
}

TEST_F(ConstantTest, TheLatestAdditionWins)
{
    Code_Constant_RegisterBuiltins();
    // A macro is stored with the value 0, so a result of 0 shows that the later entry hides the
    // built-in colour.
    ASSERT_TRUE(Code_Constant_AddMacro("c_red"));
    EXPECT_EQ(Resolve("c_red"), 0);
    EXPECT_EQ(Code_Constant_FindNoCase("C_RED")->val, 0);
    EXPECT_EQ(Code_Constant_FindNoCase("VK_LEFT")->val, 37);
    // One extra character is enough to miss; a shared beginning does not count as a match.
    EXPECT_EQ(Code_Constant_FindNoCase("vk_left_"), nullptr);
    EXPECT_EQ(Code_Constant_FindNoCase(nullptr), nullptr);
}

TEST_F(ConstantTest, AddCopiesStringValuesByReference)
{
    RValue text = Str("shared");
    Code_Constant_Add("greeting", &text);
    EXPECT_EQ(text.pRefString->refCount, 2);
    RValue out = Undefined();
    ASSERT_TRUE(Code_Constant_Resolve("greeting", &out));
    EXPECT_EQ(out.pRefString, text.pRefString);
    // text, the table and out now hold one reference each.
    EXPECT_EQ(text.pRefString->refCount, 3);
    RValue_Release(&out);
    RValue_Release(&text);
}

TEST_F(ConstantTest, MacroNamesAreTrimmedAndChecked)
{
    struct Case {
        const char* text;
        bool valid;
        const char* stored;
    } cases[] = {
        {"  MY_CONST\t", true, "MY_CONST"},
        {"_x9", true, "_x9"},
        {"\x80name\xff", true, "name"},  // bytes from 0x80 up are blanks
        {"9lives", false, nullptr},
        {"has-hyphen", false, nullptr},
        {"   ", false, nullptr},
        {"", false, nullptr},
    };
    for (const Case& c : cases) {
        // The old count is also the index that the next accepted name will get.
        int before = g_ConstantCount;
        EXPECT_EQ(Code_Constant_AddMacro(c.text), c.valid) << c.text;
        if (c.valid) {
            ASSERT_EQ(g_ConstantCount, before + 1);
            EXPECT_STREQ(g_ConstantNames[before], c.stored);
            EXPECT_EQ(Resolve(c.stored), 0);
        } else {
            EXPECT_EQ(g_ConstantCount, before);
        }
    }
    // Other lines may be logged as well, so only the rejection messages are kept.
    std::vector<std::string> shown;
    for (const std::string& line : Logged()) {
        if (line.find("is not valid") != std::string::npos) shown.push_back(line);
    }
    ASSERT_EQ(shown.size(), 4u);  // each message once on the console
    EXPECT_NE(shown[0].find("Constant name 9lives  is not valid."), std::string::npos);
    EXPECT_NE(shown[1].find("Constant name has-hyphen  is not valid."), std::string::npos);
    // The message puts one blank before the name and two after it, so an empty name leaves three
    // in a row.
    EXPECT_NE(shown[3].find("Constant name   is not valid."), std::string::npos);
}

TEST_F(ConstantTest, PrepareAddsTheOptionsNamesAndStopsAtTheFirstBadOne)
{
    const char* good[] = {"alpha", " beta "};
    GameOptions_ConstantNames = good;
    GameOptions_ConstantCount = 2;
    EXPECT_TRUE(Code_Constant_Prepare());
    // The blanks around "beta" are trimmed, so both names are accepted.
    EXPECT_EQ(g_ConstantCount, 2);

    const char* bad[] = {"gamma", "1bad", "delta"};
    GameOptions_ConstantNames = bad;
    GameOptions_ConstantCount = 3;
    // Names are added as they are checked: "gamma" stays in the table although the call fails, and
    // "delta" is never reached.
    EXPECT_FALSE(Code_Constant_Prepare());
    EXPECT_EQ(Resolve("gamma"), 0);
    EXPECT_EQ(Resolve("delta"), -999);
}

TEST_F(ConstantTest, ResourcesShadowConstantsInTheFixedOrder)
{
    Code_Constant_AddReal("spr_hero", 77);
    Sprite_AddNamed("spr_other");
    Sprite_AddNamed("spr_hero");
    // The answer is the index of the second sprite, not the constant's 77.
    EXPECT_EQ(Resolve("spr_hero"), 1);

    // The kinds in look-up order; kind k holds "asset" at index k + 1. With the
    // kinds before k emptied, kind k answers.
    enum { OBJECT, TIMELINE, SPRITE, ROOM, PATH, BACKGROUND, SOUND, AUDIO, FONT, SCRIPT, SHADER };
    // This array holds the expected look-up order; the enum merely numbers the kinds.
    const int order[] = {SPRITE, SOUND, OBJECT, AUDIO, BACKGROUND, PATH, FONT, TIMELINE, SCRIPT, ROOM, SHADER};
    const int kindCount = sizeof order / sizeof order[0];
    scripttest::ScriptNames scripts;
    // Each round empties all kinds and refills only those from position first onwards, so the kind
    // at first has to answer.
    for (int first = 0; first < kindCount; first++) {
        FreeSoundsAndShaders();
        Sprite_FreeAll();
        Background_FreeAll();
        Object_InitTable();
        TimeLine_FreeAll();
        Room_ResetGlobals();
        Path_Free();
        scripts.Set({});
        SetFontNames({});
        for (int k = first; k < kindCount; k++) {
            if (order[k] == SPRITE) {
                // The fillers push "asset" to an index that is unique to the kind. Backgrounds
                // stand at position 4, get five fillers and answer 5.
                for (int i = 0; i < k + 1; i++) Sprite_AddNamed("filler");
                Sprite_AddNamed("asset");
                continue;
            }
            if (order[k] == BACKGROUND) {
                for (int i = 0; i < k + 1; i++) Background_AddNamed("filler");
                Background_AddNamed("asset");
                continue;
            }
            if (order[k] == OBJECT) {
                // Objects are added under an explicit index, so no fillers are needed.
                Object_Add(k + 1, "asset");
                continue;
            }
            if (order[k] == TIMELINE) {
                for (int i = 0; i < k + 1; i++) TimeLine_AddNamed("filler");
                TimeLine_AddNamed("asset");
                continue;
            }
            if (order[k] == FONT) {
                std::vector<std::string> names((size_t)k + 1, "filler");
                names.push_back("asset");
                SetFontNames(names);
                continue;
            }
            if (order[k] == PATH) {
                std::vector<std::string> names((size_t)k + 1, "filler");
                names.push_back("asset");
                pathtest::LoadPathNames(names);
                continue;
            }
            if (order[k] == SCRIPT) {
                std::vector<std::string> names((size_t)k + 1, "filler");
                names.push_back("asset");
                scripts.Set(names);
                continue;
            }
            if (order[k] == ROOM) {
                std::vector<std::string> names((size_t)k + 1, "filler");
                names.push_back("asset");
                roomtest::LoadRoomNames(names);
                continue;
            }
            if (order[k] == AUDIO || order[k] == SOUND) {
                std::vector<std::string> names((size_t)k + 1, "filler");
                names.push_back("asset");
                // The two sound tables are filled from the same kind of list; the function passed
                // in decides which one receives it.
                audiotest::LoadSoundNames(names, order[k] == AUDIO ? Audio_Load : Sound_Init);
                continue;
            }
            // Shaders are the one kind left after the branches above.
            for (int i = 0; i < k + 1; i++) Shader_Create("filler");
            Shader_Create("asset");
        }
        EXPECT_EQ(Resolve("asset"), first + 1) << "first kind " << first;
    }
    // The last round loaded nothing but shaders, so rooms are already empty and need no further
    // reset here.
    Font_Free();
    FreeSoundsAndShaders();
    Sprite_FreeAll();
    Background_FreeAll();
    Object_InitTable();
    TimeLine_FreeAll();
    Path_Free();
    scripts.Set({});
    EXPECT_EQ(Resolve("asset"), -999);
    EXPECT_EQ(Resolve(nullptr), -999);
}

TEST_F(ConstantTest, ScriptsShadowRoomsAndTheLastScriptOfANameWins)
{
    roomtest::LoadRoomNames({"both"});
    scripttest::ScriptNames scripts({"both", "both"});
    // The room and the first script both have index 0, so only the second script can give 1.
    EXPECT_EQ(Resolve("both"), 1);
}

}  // namespace
