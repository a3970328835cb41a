#include "platform/Function_Platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ConsoleCapture.h"
#include "core/DS_Core.h"
#include "core/Error.h"
#include "core/LoadSave.h"
#include "core/TempRoots.h"
#include "core/ValueTestSupport.h"
#include "gfx/Function_Vertex.h"
#include "gfx/Graphics_Window.h"
#include "gfx/Surface.h"
#include "host/CommandLine.h"
#include "host/Runner_Reset.h"
#include "io/LoadSaveFOpen.h"
#include "load/Runner_Form.h"
#include "platform/DialogTestSupport.h"
#include "platform/Function_Interaction_Dialog.h"
#include "platform/PlatformURL.h"
#include "world/EventDispatch.h"
#include "world/InputState.h"
#include "world/Run.h"

namespace {

std::vector<std::string>& Opened()
{
    static std::vector<std::string> urls;
    return urls;
}

void Record(const char* url) { Opened().push_back(url); }

struct PlatformFunctionsTest : ::testing::Test {
    bool dialogs = false;
    URLOpener opener = nullptr;

    void SetUp() override
    {
        dialogs = g_ShowErrorDialogs;
        g_ShowErrorDialogs = false;
        Runner_ResetAll();
        IO_VirtualKeyCount = IO_VIRTUAL_KEY_MAX;
        Opened().clear();
        opener = PlatformURL_SetOpener(Record);
    }
    void TearDown() override
    {
        PlatformURL_SetOpener(opener);
        Runner_ResetAll();
        g_ShowErrorDialogs = dialogs;
    }
    static std::string LastError() { return Error_GetLastMessage() ? Error_GetLastMessage() : ""; }
};

// A key takes the first free entry, its handle the entry's index + 1, in
// use and hidden; show, hide and delete act on the handle's entry; a handle
// outside 1..128 is reported and changes nothing.
TEST_F(PlatformFunctionsTest, VirtualKeysByHandle)
{
    EXPECT_EQ(BuiltinReals(F_VirtualKeyAdd, {10, 20, 30, 40, 65}), 1);
    EXPECT_EQ(BuiltinReals(F_VirtualKeyAdd, {0, 0, 5, 5, 66}), 2);
    const IO_VirtualKey& key = IO_VirtualKeys[0];
    EXPECT_EQ(key.flags, 1);
    EXPECT_EQ(key.x, 10);
    EXPECT_EQ(key.y, 20);
    EXPECT_EQ(key.right, 40);
    EXPECT_EQ(key.bottom, 60);
    EXPECT_EQ(key.width, 30);
    EXPECT_EQ(key.height, 40);
    EXPECT_EQ(key.key, 65);
    EXPECT_EQ(key.button, 0);
    BuiltinReals(F_VirtualKeyShow, {1});
    EXPECT_EQ(key.flags, 3);
    BuiltinReals(F_VirtualKeyHide, {1});
    EXPECT_EQ(key.flags, 1);
    BuiltinReals(F_VirtualKeyDelete, {1});
    EXPECT_EQ(key.flags, 0);
    EXPECT_EQ(BuiltinReals(F_VirtualKeyAdd, {1, 1, 1, 1, 67}), 1);  // the freed entry again
    EXPECT_EQ(LastError(), "");

    for (double handle : {0.0, -1.0, 129.0}) {
        for (BuiltinFunctionProc function : {F_VirtualKeyShow, F_VirtualKeyHide, F_VirtualKeyDelete}) {
            Error_ResetState();
            BuiltinReals(function, {handle});
            EXPECT_EQ(LastError(), "Illegal virtual key handle") << handle;
        }
    }
    EXPECT_EQ(IO_VirtualKeys[0].flags, 1);
    EXPECT_EQ(IO_VirtualKeys[1].flags, 1);
    EXPECT_EQ(BuiltinReals(F_VirtualKeyShow, {128}), 0);  // the last entry, not in use
    EXPECT_EQ(IO_VirtualKeys[127].flags, 2);
}

// With every entry taken the add sets no result.
TEST_F(PlatformFunctionsTest, AFullKeyTableLeavesTheResult)
{
    for (int i = 0; i < IO_VIRTUAL_KEY_MAX; i++) BuiltinReals(F_VirtualKeyAdd, {0, 0, 1, 1, 65});
    RValue result = Real(7);
    std::vector<RValue> args(5, Real(1));
    F_VirtualKeyAdd(&result, nullptr, nullptr, 5, args.data());
    EXPECT_EQ(result.val, 7);
}

// The URL reaches the opener whole, as given, whatever it holds; only
// http, https and mailto are opened; a file URL in any case is reported.
TEST_F(PlatformFunctionsTest, UrlOpenHandsTheWholeURLOn)
{
    struct Case {
        const char* url;
        bool opened;
        const char* error;
    };
    const Case cases[] = {
        {"http://example.com/a b", true, ""},
        {"https://example.com/?q=\"quoted\"&x='single'", true, ""},
        {"http://example.com/;rm -rf ~;", true, ""},
        {"http://example.com/$(touch /tmp/pwned)`id`", true, ""},
        {"mailto:someone@example.com?subject=hi there", true, ""},
        {"HTTPS://EXAMPLE.COM", true, ""},
        {"ftp://example.com/file", false, ""},
        {"javascript:alert(1)", false, ""},
        {"file:///etc/passwd", false, "file URI protocol not support."},
        {"FILE:/etc/passwd", false, "file URI protocol not support."},
    };
    for (const Case& c : cases) {
        Error_ResetState();
        Opened().clear();
        DebugConsoleCapture console;
        BuiltinCall call(F_UrlOpen, {Str(c.url)});
        EXPECT_EQ(call.Real(), 0);
        if (c.opened) {
            ASSERT_EQ(Opened().size(), 1u) << c.url;
            EXPECT_EQ(Opened()[0], c.url);
        } else {
            EXPECT_TRUE(Opened().empty()) << c.url;
        }
        EXPECT_EQ(LastError(), c.error) << c.url;
        if (!c.opened && c.error[0] == 0) {
            EXPECT_NE(console.text.find(std::string("URL not opened (only http, https and mailto are): ") + c.url),
                      std::string::npos);
        }
    }
    // The two-and three-argument forms open the URL alone.
    BuiltinCall ext(F_UrlOpenExt, {Str("http://a.example"), Str("_blank")});
    BuiltinCall full(F_UrlOpenFull, {Str("http://b.example"), Str("_blank"), Str("width=300")});
    EXPECT_EQ(Opened(), (std::vector<std::string>{"http://a.example", "http://b.example"}));
}

// Argument errors, and names without a scheme: a file of the save area or
// the bundle becomes a file URL (refused like every file URL), a name that
// is in neither is the protocol message.
TEST_F(PlatformFunctionsTest, UrlOpenOfNamesAndBadArguments)
{
    TempRoots roots;
    roots.Put("save/saved.txt", "x");
    roots.Put("bundle/shipped.txt", "x");
    {
        BuiltinCall call(F_UrlOpen, 2, {Str("http://a"), Str("b")});
        EXPECT_EQ(LastError(), "Illegal argument count");
    }
    Error_ResetState();
    {
        BuiltinCall call(F_UrlOpen, {Real(3)});
        EXPECT_EQ(LastError(), "Illegal argument type");
    }
    struct Case {
        const char* name;
        std::string logged;  // "" when the protocol message is expected
    };
    const Case cases[] = {
        {"saved.txt", "file:" + roots.save + "saved.txt"},
        {"shipped.txt", "file:" + roots.bundle + "shipped.txt"},
        {"nowhere.txt", ""},
        {"c:nowhere.txt", ""},
    };
    for (const Case& c : cases) {
        Error_ResetState();
        DebugConsoleCapture console;
        BuiltinCall call(F_UrlOpen, {Str(c.name)});
        EXPECT_TRUE(Opened().empty());
        if (c.logged.empty()) {
            EXPECT_EQ(LastError(), "Protocol missing from URL. Should start with http, https, mailto etc or reference "
                                   "a saved or included file.")
                << c.name;
        } else {
            EXPECT_EQ(LastError(), "") << c.name;
            EXPECT_NE(console.text.find(c.logged), std::string::npos) << console.text;
        }
    }
}

// Slots outside 0..4 are reported; the ad hooks show nothing here, so the
// display size of an ad is 0; the fixed answers.
TEST_F(PlatformFunctionsTest, AdsCheckTheirSlot)
{
    struct Case {
        BuiltinFunctionProc function;
        std::vector<double> args;
        bool error;
    };
    const Case cases[] = {
        {F_AdsMove, {10, 20, 5}, true},          {F_AdsMove, {10, 20, -1}, true},
        {F_AdsMove, {10, 20, 4}, false},         {F_AdsDisable, {5}, true},
        {F_AdsDisable, {0}, false},              {F_AdsGetDisplayWidth, {7}, true},
        {F_AdsGetDisplayHeight, {-1}, true},     {F_AdsEnable, {1, 2, 9}, false},
        {F_TarnDisableAds, {}, false},
    };
    for (const Case& c : cases) {
        Error_ResetState();
        BuiltinReals(c.function, c.args);
        EXPECT_EQ(LastError(), c.error ? "Illegal advertising slot number" : "") << c.args.size();
    }
    EXPECT_EQ(BuiltinReals(F_AdsGetDisplayWidth, {0}), 0);
    EXPECT_EQ(BuiltinReals(F_AdsGetDisplayHeight, {0}), 0);
    EXPECT_EQ(BuiltinReals(F_AdsZero, {}), 0);
}

// analytics_event_ext takes (string, number) pairs after the name; a lone
// last argument is ignored; any other pair is reported.
TEST_F(PlatformFunctionsTest, AnalyticsPairsAreChecked)
{
    const char* message = "malformed analytics parameter must be string, number pair";
    struct Case {
        std::vector<RValue> args;
        bool error;
    };
    std::vector<Case> cases;
    cases.push_back({{Str("ev")}, false});
    cases.push_back({{Str("ev"), Str("a"), Real(1), Str("b"), Real(2)}, false});
    cases.push_back({{Str("ev"), Str("a"), Real(1), Str("lone")}, false});
    cases.push_back({{Str("ev"), Real(1), Str("a")}, true});
    cases.push_back({{Str("ev"), Str("a"), Str("b")}, true});
    for (Case& c : cases) {
        Error_ResetState();
        RValue result = Real(0);
        F_AnalyticsEventExt(&result, nullptr, nullptr, (int)c.args.size(), c.args.data());
        for (RValue& arg : c.args) RValue_Release(&arg);
        EXPECT_EQ(LastError(), c.error ? message : "");
    }
}

// The cloud calls drop their data and answer the next request's id; bad
// arguments answer 0 with the error; a file in neither root is logged.
TEST_F(PlatformFunctionsTest, CloudCallsAnswerTheNextRequestId)
{
    TempRoots roots;
    roots.Put("save/slot.sav", "data");
    int next = AsyncRequest_NextId;
    {
        BuiltinCall call(F_CloudFileSave, {Str("slot.sav"), Str("my save")});
        EXPECT_EQ(call.Real(), next);
    }
    {
        BuiltinCall call(F_CloudStringSave, {Str("text"), Str("my text")});
        EXPECT_EQ(call.Real(), next);
    }
    EXPECT_EQ(BuiltinReals(F_CloudSynchronise, {}), next);
    EXPECT_EQ(AsyncRequest_NextId, next);
    {
        DebugConsoleCapture console;
        BuiltinCall call(F_CloudFileSave, {Str("missing.sav"), Str("d")});
        EXPECT_EQ(call.Real(), 0);
        EXPECT_EQ(console.text, "ERROR!!! :: Failed to open file: missing.sav\n");
    }
    {
        BuiltinCall call(F_CloudStringSave, 1, {Str("text"), Str("d")});
        EXPECT_EQ(call.Real(), 0);
        EXPECT_EQ(LastError(), "Illegal argument count");
    }
    Error_ResetState();
    {
        BuiltinCall call(F_CloudFileSave, {Str("slot.sav"), Real(1)});
        EXPECT_EQ(call.Real(), 0);
        EXPECT_EQ(LastError(), "Illegal argument type");
    }
}

// tng_player_run stores the game's path (the bundle's when only the bundle
// has it, else the save area's) and the arguments file's; the launch
// arguments come from the command line.
TEST_F(PlatformFunctionsTest, PlayerRunStoresThePaths)
{
    TempRoots roots;
    roots.Put("bundle/next.ios", "FORM");
    roots.Put("save/mine.ios", "FORM");
    struct Case {
        const char* game;
        std::string path;
    };
    const Case cases[] = {
        {"next.ios", roots.bundle + "next.ios"},
        {"mine.ios", roots.save + "mine.ios"},
        {"new.ios", roots.save + "new.ios"},
    };
    for (const Case& c : cases) {
        BuiltinCall call(F_TngPlayerRun, {Str(c.game), Str("args.json"), Real(0), Real(0)});
        ASSERT_NE(Run_PlayerRunRequest, nullptr);
        EXPECT_EQ(std::string(Run_PlayerRunRequest), c.path);
        ASSERT_NE(PlatformFunctions_PlayerArgumentsPath(), nullptr);
        EXPECT_EQ(std::string(PlatformFunctions_PlayerArgumentsPath()), roots.save + "args.json");
    }
    EXPECT_EQ(BuiltinReals(F_TngPlayerRestarted, {}), 0);
    {
        BuiltinCall call(F_TngPlayerLaunchArgs, {});
        EXPECT_EQ(call.Text(), "");
    }
    CommandLine.playerLaunchArgs = VM_StrDup("level=3");
    {
        BuiltinCall call(F_TngPlayerLaunchArgs, {});
        EXPECT_EQ(call.Text(), "level=3");
    }
    CommandLine_Reset();
}

// The application surface's switches, its rectangle and the release mode.
TEST_F(PlatformFunctionsTest, ApplicationSurfaceAndReleaseMode)
{
    GR_Window().appSurfaceWidth = 320;
    GR_Window().appSurfaceHeight = 200;
    BuiltinReals(F_ApplicationSurfaceEnable, {0});
    EXPECT_EQ(Surface_State().appSettings.enabled, 0);
    EXPECT_EQ(Surface_State().appSettings.restoreWidth, 320);
    EXPECT_EQ(Surface_State().appSettings.restoreHeight, 200);
    EXPECT_EQ(BuiltinReals(F_ApplicationSurfaceIsEnabled, {}), 0);
    GR_Window().appSurfaceWidth = 64;
    BuiltinReals(F_ApplicationSurfaceEnable, {1});  // was off: the size to restore stays
    EXPECT_EQ(Surface_State().appSettings.restoreWidth, 320);
    EXPECT_EQ(BuiltinReals(F_ApplicationSurfaceIsEnabled, {}), 1);
    BuiltinReals(F_ApplicationSurfaceDrawEnable, {0.4});
    EXPECT_EQ(Surface_State().appSettings.drawEnabled, 0);
    BuiltinReals(F_ApplicationSurfaceDrawEnable, {0.6});
    EXPECT_EQ(Surface_State().appSettings.drawEnabled, 1);
    {
        BuiltinCall call(F_ApplicationGetPosition, {});
        int left, top, right, bottom;
        GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
        EXPECT_EQ(FirstRowReals(call.result),
                  (std::vector<double>{(double)left, (double)top, (double)right, (double)bottom}));
    }
    // The release mode reaches the data structures and the vertex writers.
    int first = g_BuiltinFunctionCount;
    InitVertexFunctions();
    BuiltinReals(F_LclReleaseMode, {1});
    EXPECT_EQ(g_ReleaseModeFlag, 0);
    EXPECT_EQ(Builtin_Find("vertex_submit"), F_VertexSubmit_Release);
    BuiltinReals(F_LclReleaseMode, {0});
    EXPECT_EQ(g_ReleaseModeFlag, 1);
    EXPECT_EQ(Builtin_Find("vertex_submit"), F_VertexSubmit);
    g_BuiltinFunctionCount = first;
    SetReleaseMode(0);
}

// The rating prompt is an alert with the game's button titles and its text
// ("#" as line breaks); the game goes on while it is up. The accept button
// opens the kept URL and lets it go, the decline button keeps it; the game
// gets no dialog event for it.
TEST_F(PlatformFunctionsTest, RatingPromptIsAnAlertWithTheGamesTitles)
{
    dialogtest::ScriptedDialogs scripted;
    {
        BuiltinCall call(F_ShopLeaveRating,
                         {Str("Like it?#Rate us"), Str("Sure"), Str("Later"), Str("https://r.example/no")});
    }
    ASSERT_EQ(dialogtest::ShownViews().size(), 1u);
    const dialogtest::Shown& shown = dialogtest::ShownViews()[0];
    EXPECT_EQ(shown.kind, DIALOG_QUESTION);
    EXPECT_FALSE(shown.modal);
    EXPECT_EQ(shown.title, "");
    EXPECT_EQ(shown.prompt, "Like it?\nRate us");
    EXPECT_EQ(Dialog_View(DIALOG_QUESTION).yes, "Sure");
    EXPECT_EQ(Dialog_View(DIALOG_QUESTION).no, "Later");
    EXPECT_STREQ(PlatformFunctions_RatingURL(), "https://r.example/no");
    dialogtest::Script() = {dialogtest::Answer(dialogtest::NO)};
    HandleHttpEvents();  // answered
    HandleHttpEvents();  // done: no event
    EXPECT_EQ(AsyncRequestList, nullptr);
    EXPECT_TRUE(Opened().empty());
    ASSERT_NE(PlatformFunctions_RatingURL(), nullptr);
    EXPECT_STREQ(PlatformFunctions_RatingURL(), "https://r.example/no");

    {
        BuiltinCall call(F_ShopLeaveRating, {Str("x"), Str("a"), Str("b"), Str("https://r.example/yes")});
    }
    EXPECT_TRUE(Opened().empty());
    dialogtest::Script() = {dialogtest::Answer(dialogtest::YES)};
    HandleHttpEvents();
    HandleHttpEvents();
    EXPECT_EQ(Opened(), (std::vector<std::string>{"https://r.example/yes"}));
    EXPECT_EQ(PlatformFunctions_RatingURL(), nullptr);
    EXPECT_FALSE(Dialog_AnyVisible());
}

// The video action sets the splash settings for a full-screen or windowed
// video, shows nothing and clears the input.
TEST_F(PlatformFunctionsTest, TheVideoActionSetsTheSplashSettings)
{
    for (bool fullscreen : {true, false}) {
        IO_SetLastKey(65);
        BuiltinCall call(F_ActionShowVideo, {Str("intro.mp4"), Real(fullscreen ? 1 : 0), Real(0)});
        EXPECT_EQ(Splash_Settings.fullscreen, fullscreen ? 1 : 0);
        EXPECT_EQ(Splash_Settings.main, fullscreen ? 0 : 1);
        EXPECT_EQ(IO_GetLastKey(), 0);
        EXPECT_EQ(LastError(), "");
    }
    SplashSettings_Reset();
}

}  // namespace
