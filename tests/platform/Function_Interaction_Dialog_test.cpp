// The Interaction family: its registrations in order, the dialog built-ins
// over a scripted dialog back end, the keyboard and mouse checks, the
// high-score built-ins, the stubs' log lines, and a game that asks through
// the runner.
#include "platform/Function_Interaction_Dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DialogTestSupport.h"
#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "draw/Function_Interaction_Draw.h"
#include "draw/GameDrawTestSupport.h"
#include "gfx/Graphics_Window.h"
#include "host/Frame.h"
#include "io/LoadSaveFOpen.h"
#include "vm/Code_Function.h"
#include "world/Function_Interaction.h"
#include "world/HighScore.h"
#include "world/InputState.h"
#include "world/Run.h"
#include "world/Run_Globals.h"
#include "world/WorldTestSupport.h"

namespace {

using namespace dialogtest;

class InteractionTest : public worldtest::WorldTest {
protected:

    // Looks a built-in up by its script name, so a test covers the registered entry and not just
    // the function. An unknown name gives null.
    static BuiltinFunctionProc Find(const char* name)
    {
        int id = -1;
        if (!Code_Function_Find(name, &id)) return nullptr;
        return g_BuiltinFunctions[id].function;
    }
    // Counts lines equal to the whole text; a line that merely contains it does not count.
    static int Logged(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : loadertest::Lines()) count += line == text ? 1 : 0;
        return count;
    }
};

TEST_F(InteractionTest, TheFamilyRegistersItsBuiltinsInOrder)
{
    // The table is shared and grows, so positions below are offsets from this count.
    int first = g_BuiltinFunctionCount;
    InitInteractionFunctions();
    ASSERT_EQ(g_BuiltinFunctionCount - first, 108);
    // Registering also leaves a window caption in place, which is why tests that check dialog
    // titles set their own first.
    EXPECT_STREQ(GR_Window_GetCaption(), "Made with Loomcraft: Brimel");
    struct Case {
        int at;
        const char* name;
        int count;
    };
    // A sample of the 108 entries. Because each is tied to its offset, adding or removing a
    // built-in shifts the later ones and fails here.
    const Case cases[] = {
        {0, "splash_set_caption", 1},       {3, "splash_set_size", 2},          {13, "splash_show_video", 2},
        {16, "show_image", 3},              {18, "show_text", 4},               {19, "show_message", 1},
        {23, "show_error", 2},              {30, "get_login_async", 2},         {31, "show_message_ext", 4},
        {42, "message_caption", 2},         {45, "get_color", 1},               {48, "get_open_filename_ext", 4},
        {51, "get_directory_alt", 2},       {52, "highscore_show", 1},          {58, "highscore_show_ext", 7},
        {64, "draw_highscore", 4},          {65, "keyboard_get_numlock", 0},    {69, "keyboard_check_direct", 1},
        {70, "keyboard_set_map", 2},        {73, "keyboard_check", 1},          {76, "mouse_check_button", 1},
        {79, "mouse_wheel_up", 0},          {81, "joystick_exists", 1},         {87, "joystick_check_button", 2},
        {94, "joystick_pov", 1},            {95, "keyboard_clear", 1},          {99, "device_mouse_dbclick_enable", 1},
        {100, "keyboard_wait", 0},          {102, "browser_input_capture", 1},  {103, "gpio_set", 2},
        {106, "gpio_set_mode", 2},          {107, "F_GPIO_Set_Function", 2},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(g_BuiltinFunctions[first + c.at].name, c.name) << c.at;
        EXPECT_EQ(g_BuiltinFunctions[first + c.at].argumentCount, c.count) << c.name;
    }
    // The flag changes after offset 18: show_text is the last entry with 1 and show_message, at
    // 19, the first with 0.
    for (int i = 0; i < 108; i++) EXPECT_EQ(g_BuiltinFunctions[first + i].flag, i < 19 ? 1 : 0) << i;
    EXPECT_EQ(g_BuiltinFunctions[first + 64].function, F_DrawHighscore);
}

// Values become text ('#' a line break) for the message and the question;
// the input query's prompt stays as given and its default is converted.
TEST_F(InteractionTest, DialogBuiltinsShowTheTextFormOfTheirValues)
{
    ScriptedDialogs scripted;
    GR_Window_SetCaption("Cap");
    struct Case {
        RValue value;
        const char* shown;
    };
    // Whole numbers print without decimals and 2.5 prints with two. A plain '#' becomes a carriage
    // return, while a backslash before it keeps the '#' and is itself dropped.
    Case cases[] = {{Real(3), "3"}, {Real(2.5), "2.50"}, {Str("a#b"), "a\rb"}, {Str("a\\#b"), "a#b"}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ShownViews().clear();
        // Answers are used in order: OK closes the message, YES answers the question and makes it
        // return 1.
        Script().assign({Answer{OK}, Answer{YES}});
        RValue copy = {};
        // Each call gets its own copy, so the case's value stays valid for the second call and for
        // the release at the end.
        RValue_Copy(&copy, &c.value);
        BuiltinCall message(Find("show_message"), {copy});
        EXPECT_EQ(message.Real(), 0);  // no result: left as it was
        // Zeroed without a release, since releasing it here would give up a reference that the
        // call already owns.
        copy = {};  // the call owns the first copy
        RValue_Copy(&copy, &c.value);
        BuiltinCall question(Find("show_question"), {copy});
        EXPECT_EQ(question.Real(), 1);
        ASSERT_EQ(ShownViews().size(), 2u);
        EXPECT_EQ(ShownViews()[0].prompt, c.shown);
        EXPECT_EQ(ShownViews()[0].title, "Cap");
        EXPECT_EQ(ShownViews()[1].prompt, c.shown);
        EXPECT_EQ(ShownViews()[1].title, "Cap");
    }
    ShownViews().clear();
    // One answer for each of the three queries below, in call order.
    Script().assign({Answer{OK, "12abc"}, Answer{OK, "not a number"}, Answer{OK, "typed"}});
    BuiltinCall integer(Find("get_integer"), {Str("Count#?"), Real(2.5)});
    // The leading digits of "12abc" are taken and the rest is ignored.
    EXPECT_EQ(integer.Real(), 12);
    BuiltinCall none(Find("get_integer"), {Str("Count"), Real(7)});
    // Text with no number at its start gives 0, not the default of 7.
    EXPECT_EQ(none.Real(), 0);
    BuiltinCall text(Find("get_string"), {Str("Name"), Str("x#y")});
    EXPECT_EQ(text.Text(), "typed");
    ASSERT_EQ(ShownViews().size(), 3u);
    // A query's prompt is found in the view's title, where the '#' stays; the default goes into
    // the field in its text form.
    EXPECT_EQ(ShownViews()[0].title, "Count#?");
    EXPECT_EQ(ShownViews()[0].field, "2.50");
    EXPECT_EQ(ShownViews()[2].field, "x\ry");
    for (Case& c : cases) RValue_Release(&c.value);
}

TEST_F(InteractionTest, AsynchronousDialogBuiltinsReturnTheRequestId)
{
    ScriptedDialogs scripted;
    GR_Window_SetCaption("Cap");
    // Read before the first call, because each request takes the next number: the five calls must
    // return next to next + 4.
    int next = AsyncRequest_NextId;
    BuiltinCall message(Find("show_message_async"), {Str("one#two")});
    BuiltinCall question(Find("show_question_async"), {Real(1)});
    BuiltinCall input(Find("get_string_async"), {Str("Prompt#"), Str("d#")});
    BuiltinCall integer(Find("get_integer_async"), {Str("P"), Real(3)});
    BuiltinCall login(Find("get_login_async"), {Str("me"), Str("pw")});
    const double ids[] = {message.Real(), question.Real(), input.Real(), integer.Real(), login.Real()};
    // Each call returns its id at once, including the four whose dialogs are not shown yet.
    for (int i = 0; i < 5; i++) EXPECT_EQ(ids[i], next + i);
    ASSERT_EQ(ShownViews().size(), 1u);  // the others wait their turn
    EXPECT_EQ(ShownViews()[0].title, "Cap");
    EXPECT_EQ(ShownViews()[0].prompt, "one\rtwo");
    // This test scripts no answer, so the message stays open and holds back the rest.
    EXPECT_EQ(Dialog_View(DIALOG_MESSAGE).visible, true);
}

TEST_F(InteractionTest, KeyboardChecksTakeZeroAndOneAsNoneAndAny)
{
    struct Case {
        int key;
        double idle, held;  // with no key, with key 65 just pressed
    };
    // Key 0 is true only while nothing is pressed and key 1 while anything is. Key 66 shows that
    // another key's press does not count, and 256 and -1 read 0 instead of failing.
    const Case cases[] = {{0, 1, 0}, {1, 0, 1}, {65, 0, 1}, {66, 0, 0}, {255, 0, 0}, {256, 0, 0}, {-1, 0, 0}};
    BuiltinFunctionProc checks[] = {F_KeyboardCheck, F_KeyboardCheckPressed};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each row starts with no key down, so that 65 is newly pressed at the update and the
        // pressed check can see it.
        IO_Reset();
        for (BuiltinFunctionProc check : checks) EXPECT_EQ(BuiltinCall(check, {Real(c.key)}).Real(), c.idle);
        IO_RawKeys[65] = 1;
        // The checks read the state that the update takes from the raw keys, so setting the raw
        // key alone would not be enough.
        IO_Update();
        for (BuiltinFunctionProc check : checks) EXPECT_EQ(BuiltinCall(check, {Real(c.key)}).Real(), c.held);
        // Nothing has been released yet, so the answers are the idle ones: 1 for key 0 and 0 for
        // the others.
        EXPECT_EQ(BuiltinCall(F_KeyboardCheckReleased, {Real(c.key)}).Real(), c.idle);
        BuiltinCall clear(F_KeyboardClear, {Real(65)});
        // Clearing key 65 brings back the idle answers at once, although the raw key is still set
        // and no update has run.
        EXPECT_EQ(BuiltinCall(F_KeyboardCheck, {Real(c.key)}).Real(), c.idle);
    }
}

TEST_F(InteractionTest, MouseChecksOfTheFirstDevice)
{
    struct Case {
        int button;
        double idle, held;  // with no button, with button 1 down
    };
    // Here -1 means any button and 0 means none, unlike the keyboard, where any is 1. Button 1 is
    // the one held, so 2 and 4 read 0.
    const Case cases[] = {{-1, 0, 1}, {0, 1, 0}, {1, 0, 1}, {2, 0, 0}, {4, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        IO_Reset();
        EXPECT_EQ(BuiltinCall(F_MouseCheckButton, {Real(c.button)}).Real(), c.idle);
        IO_RawButtons[0] = 1;
        IO_RawButtons[1] = 4;  // another device's buttons are not the mouse's
        // Takes both devices in; if the second one's 4 were mixed in, the rows for buttons 2 or 4
        // could read 1.
        IO_Update();
        EXPECT_EQ(BuiltinCall(F_MouseCheckButton, {Real(c.button)}).Real(), c.held);
        EXPECT_EQ(BuiltinCall(F_MouseCheckButtonPressed, {Real(c.button)}).Real(), c.held);
        // Clearing -1 clears whatever is held, so the last check gives the idle answer without
        // another update.
        BuiltinCall clear(F_MouseClear, {Real(-1)});
        EXPECT_EQ(BuiltinCall(F_MouseCheckButton, {Real(c.button)}).Real(), c.idle);
    }
    BuiltinCall off(F_DeviceMouseDbclickEnable, {Real(0)});
    EXPECT_EQ(IO_DoubleClickEnabled, 0);
}

TEST_F(InteractionTest, HighScoreBuiltinsKeepTheTableAndTheSettings)
{
    BuiltinCall strings(F_HighscoreSetStrings, {Str("Best"), Str("-"), Str("esc")});
    BuiltinCall clear(F_HighscoreClear, {});
    // The score is kept as a whole number: 50.7 is read back as 50.
    BuiltinCall add(F_HighscoreAdd, {Str("Ann"), Real(50.7)});
    Run_Score = 70;
    // Takes the score from Run_Score and is given no name, so the entry is called "DEFAULT". With
    // 70 against 50 it goes in first and moves Ann to place 2.
    BuiltinCall current(F_HighscoreAddCurrent, {});
    EXPECT_EQ(BuiltinCall(F_HighscoreValue, {Real(1)}).Real(), 70);
    EXPECT_EQ(BuiltinCall(F_HighscoreName, {Real(1)}).Text(), "DEFAULT");
    EXPECT_EQ(BuiltinCall(F_HighscoreValue, {Real(2)}).Real(), 50);
    EXPECT_EQ(BuiltinCall(F_HighscoreName, {Real(2)}).Text(), "Ann");
    // Place 3 has no score, so it shows the second of the strings set above.
    EXPECT_EQ(BuiltinCall(F_HighscoreName, {Real(3)}).Text(), "-");
    EXPECT_EQ(BuiltinCall(F_HighscoreName, {Real(11)}).Text(), "");
    EXPECT_STREQ(HighScore_GetCaption(HIGHSCORE_CAPTION_TITLE), "Best");
    EXPECT_STREQ(HighScore_GetCaption(HIGHSCORE_CAPTION_ESCAPE), "esc");

    BuiltinCall noFont(F_HighscoreSetFont, {Str(""), Real(30), Real(0)});
    EXPECT_EQ(HighScore_Display.fontSize, 12);
    // The values differ from one another where they can, so two swapped arguments would show up in
    // the checks below.
    BuiltinCall ext(F_HighscoreShowExt, {Real(0), Real(5), Real(0), Real(6), Real(7), Str("Mono"), Real(9)});
    EXPECT_EQ(HighScore_Display.background, 5);
    EXPECT_EQ(HighScore_Display.border, 0);
    EXPECT_EQ(HighScore_Display.newColour, 6);
    EXPECT_EQ(HighScore_Display.otherColour, 7);
    EXPECT_EQ(HighScore_Display.fontSize, 9);
    EXPECT_STREQ(HighScore_GetCaption(HIGHSCORE_CAPTION_FONT), "Mono");
}

TEST_F(InteractionTest, StubsLogTheirLinesAndGiveTheirFixedResults)
{
    // One call of a built-in by name, with the line it should log and the result it should leave.
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* line;  // null: logs nothing
        const char* result;  // "" an empty string, "0"/"1" a real, null untouched
    };
    // The lines are compared whole, so their spelling and spacing must match the logged text
    // letter for letter.
    std::vector<Case> cases = {
        {"show_message_ext", {Str("a"), Str("b"), Str("c"), Str("d")}, "show_message_ext(str,but1,but2,but3) not impleneted", "1"},
        {"message_size", {Real(1), Real(2)}, "message_size(w,h)not impleneted", nullptr},
        {"message_text_font", {Str("f"), Real(1), Real(2), Real(3)}, "message_text_font(name,size,color,style) not impleneted", nullptr},
        {"show_menu", {Str("a|b"), Real(0)}, "show_menu(str,default) not implemented.", "0"},
        {"get_color", {Real(0)}, "get_color(def) is not implemented", "0"},
        {"get_directory_alt", {Str("c"), Str("r")}, "get_directory_alt(capt,root) not implemented.", ""},
        {"load_info", {Str("f")}, "load_info(str) not supported", "0"},
        {"get_open_filename", {Str("*.txt"), Str("a")}, nullptr, ""},
        {"get_save_filename_ext", {Str("*.txt"), Str("a"), Str("d"), Str("c")}, nullptr, ""},
        {"splash_show_video", {Str("v.mp4"), Real(0)}, nullptr, nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadertest::Lines().clear();
        RValue result = {};
        // 42 is none of the fixed results, so finding it afterwards proves that the call left the
        // result alone.
        RValue_SetReal(&result, 42);
        BuiltinFunctionProc function = Find(c.name);
        ASSERT_NE(function, nullptr);
        // Called directly rather than through BuiltinCall, so that the result can be set
        // beforehand. The arguments stay with the test, which releases them below.
        function(&result, nullptr, nullptr, (int)c.args.size(), c.args.data());
        if (c.line != nullptr) EXPECT_EQ(Logged(c.line), 1);
        else EXPECT_TRUE(loadertest::Lines().empty());
        // The kind is checked before the string is read; any other kind becomes "?" and fails the
        // comparison instead of following a bad pointer.
        if (c.result == nullptr) EXPECT_EQ(result.val, 42);
        else if (c.result[0] == 0) EXPECT_EQ(RValue_Kind(&result) == KIND_STRING ? result.pRefString->text : "?", std::string());
        else EXPECT_EQ(result.val, atof(c.result));
        RValue_Release(&result);
        for (RValue& arg : c.args) RValue_Release(&arg);
    }
}

TEST_F(InteractionTest, ShowCallsSetTheSplashWindowSettings)
{
    BuiltinCall image(Find("show_image"), {Str("i.png"), Real(1), Real(10)});
    EXPECT_EQ(Splash_Settings.fullscreen, 1);
    EXPECT_EQ(Splash_Settings.main, 0);
    // Follows show_image on purpose: fullscreen goes from 1 to 0 and main from 0 to 1, so each
    // call must write both settings.
    BuiltinCall text(Find("show_text"), {Str("t.txt"), Real(0), Real(255), Real(10)});
    EXPECT_EQ(Splash_Settings.fullscreen, 0);
    EXPECT_EQ(Splash_Settings.main, 1);
    EXPECT_EQ(Splash_Settings.colour, 255);
    BuiltinCall caption(Find("splash_set_caption"), {Str("Intro")});
    EXPECT_STREQ(Splash_Settings.caption, "Intro");
    BuiltinCall scale(Find("splash_set_scale"), {Real(1.5)});
    EXPECT_EQ(Splash_Settings.scale, 1.5);
}

// A game run by the runner asks its questions headless: each is answered
// as cancelled and the game goes on.
class InteractionGameTest : public drawtest::GameDrawTest {};

TEST_F(InteractionGameTest, AGameAsksHeadlessAndIsAnsweredAsCancelled)
{
    // The value's code must leave one result on the stack; it is turned into text and printed
    // after the label.
    auto say = [](const std::string& label, const std::string& value) {
        return "push.s \"" + label + " \"\n" + value + "call.i string, 1\nadd.v.s\ncall.i show_debug_message, 1\npopz.v\n";
    };
    // Arguments are pushed last to first, so get_integer has its default of 7 pushed before the
    // prompt. The body ends the game itself once the three calls are made.
    std::string body = say("question", "push.s \"Quit?\"\nconv.s.v\ncall.i show_question, 1\n") +
                       say("integer", "push.d 7\nconv.d.v\npush.s \"How many?\"\nconv.s.v\ncall.i get_integer, 2\n") +
                       say("id", "push.s \"hi\"\nconv.s.v\ncall.i show_message_async, 1\n") +
                       "call.i game_end, 0\npopz.v\nexit.i\n";
    gamebuild::GameFile file;
    int code = file.AddAsm("RoomCC_rm_ask_Create", body);
    gamebuild::FileRoom room;
    room.name = "rm_ask";
    // The questions run as the room's creation code, so the game needs no object or instance.
    room.code = code;
    ASSERT_NO_FATAL_FAILURE(Start(file, room));
    // Stops as soon as the game has ended; the limit of three keeps a game that fails to end from
    // hanging the test.
    for (int i = 0; i < 3 && Run_MainLoop; i++) TickRunner();
    EXPECT_EQ(LinesWith("question 0"), 1);
    // A cancelled query returns its default, unlike an answer that is not a number, which gives 0.
    EXPECT_EQ(LinesWith("integer 7"), 1);
    // Only the label is matched, since the request number depends on how many were made before.
    EXPECT_EQ(LinesWith("id "), 1);
    // Without a window the prompt is written to the log, so the question's text can be checked
    // there.
    EXPECT_EQ(LinesWith("Quit? (y/n)"), 1);
    EXPECT_EQ(LinesWith(": hi"), 1);
    EXPECT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
}

}  // namespace
