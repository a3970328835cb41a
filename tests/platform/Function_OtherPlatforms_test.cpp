/*
 * Checks the answers, console lines and error messages of built-ins that belong to other
 * platforms: Steam, Windows 8, Windows Phone tiles and some older services. The Steam and Windows
 * 8 ones are looked up by name, so the fixture has to register both families first; the others are
 * called directly through their C++ functions. Where a test must tell a written result from an
 * untouched one, the result starts as 7. The fixture resets the runner around each test, so a
 * message from Error_GetLastMessage belongs to the test that reads it.
 */
#include "platform/Function_OtherPlatforms.h"

#include <gtest/gtest.h>

#include <string>

#include "core/BuiltinCall.h"
#include "core/ConsoleCapture.h"
#include "core/Error.h"
#include "core/ValueTestSupport.h"
#include "host/Runner_Reset.h"
#include "vm/Code_Function.h"

namespace {

struct OtherPlatformsTest : ::testing::Test {
    bool dialogs = false;
    void SetUp() override
    {
        dialogs = g_ShowErrorDialogs;
        g_ShowErrorDialogs = false;
        Runner_ResetAll();
        // The flag is static because the fixture object is built anew for each test while the
        // table of built-ins lives on; another Init call would append the same names again.
        static bool registered = false;
        if (!registered) {
            InitWin8Functions();
            InitSteamFunctions();
            registered = true;
        }
    }
    void TearDown() override
    {
        Runner_ResetAll();
        g_ShowErrorDialogs = dialogs;
    }
};

// Each Steam stub's fixed answer; none logs. The result starts as the
// number 7 so that an unchanged result shows.
TEST_F(OtherPlatformsTest, SteamStubsAnswerFixedValues)
{
    // NO_ID is -1 as a 64-bit integer and MINUS_ONE is -1 as a real, so the two differ in kind and
    // not in value.
    enum Answer { ZERO, EMPTY, NO_ID, UNCHANGED, MINUS_ONE };
    struct Case {
        const char* name;
        Answer answer;
    };
    const Case cases[] = {
        {"steam_initialised", ZERO},           {"steam_activate_overlay_store", ZERO},
        {"steam_get_user_persona_name", ZERO}, {"steam_get_persona_name", EMPTY},
        {"steam_file_read", EMPTY},            {"steam_available_languages", EMPTY},
        {"steam_get_user_steam_id", NO_ID},    {"steam_ugc_create_query_all_ex", NO_ID},
        {"steam_reset_all_stats", UNCHANGED},  {"steam_ugc_start_item_update", UNCHANGED},
        {"steam_is_user_logged_on", MINUS_ONE}, {"steam_ugc_send_query", MINUS_ONE},
        {"steam_get_app_id", MINUS_ONE},       {"steam_activate_overlay", MINUS_ONE},
    };
    DebugConsoleCapture console;
    for (const Case& c : cases) {
        BuiltinFunctionProc function = Builtin_Find(c.name);
        ASSERT_NE(function, nullptr);
        RValue result = Real(7);
        // Each stub gets one real argument whatever its declared count; steam_activate_overlay
        // needs it, because it reads an integer.
        RValue arg = Real(1);
        function(&result, nullptr, nullptr, 1, &arg);
        switch (c.answer) {
        case ZERO: EXPECT_EQ(RValue_Kind(&result), (uint32_t)KIND_REAL); EXPECT_EQ(result.val, 0) << c.name; break;
        case EMPTY:
            // A fatal check, because the next line follows pRefString, which holds a string
            // pointer only when the kind is string.
            ASSERT_EQ(RValue_Kind(&result), (uint32_t)KIND_STRING) << c.name;
            EXPECT_STREQ(result.pRefString->text, "") << c.name;
            break;
        case NO_ID:
            EXPECT_EQ(RValue_Kind(&result), (uint32_t)KIND_INT64) << c.name;
            EXPECT_EQ(result.v64, -1) << c.name;
            break;
        case UNCHANGED: EXPECT_EQ(result.val, 7) << c.name; break;
        case MINUS_ONE:
            EXPECT_EQ(RValue_Kind(&result), (uint32_t)KIND_REAL);
            EXPECT_EQ(result.val, -1) << c.name;
            break;
        }
        RValue_Release(&result);
    }
    // One capture spans the whole loop, so this single check covers all fourteen calls.
    EXPECT_EQ(console.text, "");
    EXPECT_EQ(Error_GetLastMessage(), nullptr);
}

// The count is a global because the hook is a plain function and has no object to keep it in.
int g_exits = 0;
void CountExit(int) { g_exits++; }

// steam_activate_overlay reads its argument as an integer: undefined is the
// usual argument error.
TEST_F(OtherPlatformsTest, SteamOverlayReadsItsArgument)
{
    g_exits = 0;
    ErrorExitHook previous = Error_SetExitHook(CountExit);
    {
        BuiltinCall call(Builtin_Find("steam_activate_overlay"), {Undefined()});
    }
    // The old hook goes back before the checks, so a failing ASSERT cannot leave CountExit
    // installed for later tests.
    Error_SetExitHook(previous);
    EXPECT_EQ(g_exits, 1);
    ASSERT_NE(Error_GetLastMessage(), nullptr);
    EXPECT_NE(std::string(Error_GetLastMessage()).find("TNGI32"), std::string::npos) << Error_GetLastMessage();
}

// Every Windows 8 name answers 0 and logs one line per call.
TEST_F(OtherPlatformsTest, Win8NamesAnswerZeroAndLogOnce)
{
    DebugConsoleCapture console;
    BuiltinCall call(Builtin_Find("win8_share_url"), {Str("a"), Str("b"), Real(3)});
    EXPECT_EQ(call.Kind(), (uint32_t)KIND_REAL);
    EXPECT_EQ(call.Real(), 0);
    // The whole text is compared, so a second line from the same call would fail here.
    EXPECT_EQ(console.text, "Windows8 functionality not supported\n");
}

// The tile setters: one string argument gives the not-supported line, any
// other argument the usage line with the built-in's name.
TEST_F(OtherPlatformsTest, WinphoneTilesLogTheirLines)
{
    const std::string notSupported = "Windows Phone functionality not supported on this platform\n";
    struct Case {
        BuiltinFunctionProc function;
        RValue argument;
        const char* line;  // null: the not-supported line
        // False for the count and colour setters, which log but leave the result at 7; the other
        // cases end with 0.
        bool resultSet;
    };
    const Case cases[] = {
        {F_WinphoneTileTitle, Str("t"), nullptr, true},
        {F_WinphoneTileTitle, Real(1), "incorrect arguments to winphone_tile_title( title )\n", true},
        {F_WinphoneTileBackContentWide, Real(1), "incorrect arguments to winphone_tile_back_content_wide( content )\n",
         true},
        {F_WinphoneTileSmallBackgroundImage, Real(1),
         "incorrect arguments to winphone_tile_small_background_image( filename )\n", true},
        {F_WinphoneTileCount, Real(3), nullptr, false},
        {F_WinphoneTileBackgroundColour, Real(3), nullptr, false},
        {F_WinphoneTileWideContent, Real(3), nullptr, true},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps earlier lines out of the comparison.
        DebugConsoleCapture console;
        RValue result = Real(7);
        RValue arg = c.argument;
        c.function(&result, nullptr, nullptr, 1, &arg);
        RValue_Release(&arg);
        EXPECT_EQ(console.text, c.line ? c.line : notSupported);
        EXPECT_EQ(result.val, c.resultSet ? 0 : 7) << console.text;
    }
}

// The image cycle takes one to nine names, the first a string.
TEST_F(OtherPlatformsTest, WinphoneCycleImagesChecksItsArguments)
{
    {
        DebugConsoleCapture console;
        BuiltinCall call(F_WinphoneTileCycleImages, {Str("a"), Str("b")});
        EXPECT_EQ(console.text, "Windows Phone functionality not supported on this platform\n");
        EXPECT_EQ(Error_GetLastMessage(), nullptr);
    }
    // The counts lie just outside the allowed one to nine, one on each side.
    for (int count : {0, 10}) {
        Error_ResetState();
        DebugConsoleCapture console;
        // Ten values back the larger count, and the first is a string, so the count alone is at
        // fault.
        std::vector<RValue> args(10, Real(0));
        args[0] = Str("a");
        RValue result = Real(7);
        F_WinphoneTileCycleImages(&result, nullptr, nullptr, count, args.data());
        for (RValue& arg : args) RValue_Release(&arg);
        EXPECT_EQ(result.val, 0);
        // Position 0 means that the log starts with the usage line; more text may follow it.
        EXPECT_EQ(console.text.find("incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up "
                                    "to filename9 )\n"),
                  0u)
            << count;
        ASSERT_NE(Error_GetLastMessage(), nullptr);
        EXPECT_STREQ(Error_GetLastMessage(), "Illegal argument count");
    }
}

// The older services' stubs: empty strings or nothing.
TEST_F(OtherPlatformsTest, OlderServicesAnswerEmptyOrNothing)
{
    struct Case {
        BuiltinFunctionProc function;
        const char* text;  // null: the result is left alone
    };
    const Case cases[] = {
        {F_TombcraftStub, ""}, {F_OpenfeintAcceptChallenge, ""}, {F_ExtensionStubfuncString, ""},
        {F_OpenfeintNothing, nullptr}, {F_ImmersionNothing, nullptr},
    };
    for (const Case& c : cases) {
        RValue result = Real(7);
        c.function(&result, nullptr, nullptr, 0, nullptr);
        // A null text selects the check for an untouched 7; the other cases must return a string,
        // even though it is empty.
        if (c.text == nullptr) {
            EXPECT_EQ(result.val, 7);
        } else {
            ASSERT_EQ(RValue_Kind(&result), (uint32_t)KIND_STRING);
            EXPECT_STREQ(result.pRefString->text, c.text);
        }
        RValue_Release(&result);
    }
    EXPECT_EQ(BuiltinReals(OtherPlatforms_Stub, {1}), -1);
    EXPECT_EQ(BuiltinReals(F_ExtensionStubfuncReal, {}), 0);
}

}  // namespace
