/*
 * Checks what a runtime error leaves behind: the report text, the flags that stop the game, the
 * console lines and the error form. Some tests call the reporting functions directly; others
 * assemble small bytecode units, install and run them, so that a failing array index raises the
 * error from a real frame with or without debug information. The state is global, and once an
 * error has stopped the game nothing more is recorded, so a test that raises several errors has to
 * reset between them. The last test covers a string trimming helper on its own.
 */
#include "core/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/MemoryManager.h"
#include "vm/VMTestSupport.h"
#include "world/CObject.h"
#include "world/Events.h"

using ::testing::HasSubstr;
using vmtest::Errors;
using vmtest::Logged;

namespace {

const std::string kHashRule = std::string(92, '#') + "\n";
const std::string kDashRule = std::string(92, '-') + "\n";

// Fixture that fixes the event context each expected header depends on: object 3 named obj_player
// as the current one, in a Create event. The base SetUp runs first and the base TearDown last, so
// the object and flags are set on top of a ready VM.
class ErrorReport : public vmtest::VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        Object_Add(3, "obj_player");
        Current_Event_Object = 3;
        g_Headless = false;
        g_AbortOnError = false;
    }
    void TearDown() override
    {
        g_Headless = false;
        g_AbortOnError = false;
        VMTest::TearDown();
    }
    // Builds the report up to the newline after the message. The closing hash rule is left to the
    // caller, because a code location, when there is one, stands between the message and that
    // rule.
    static std::string Header(const char* prefix, int action, const char* message)
    {
        return kHashRule + prefix + "ERROR in\naction number " + std::to_string(action) +
               "\nof Create Event\nfor object obj_player:\n\n\n" + message + "\n";
    }
};

TEST_F(ErrorReport, WithoutAFrameTheReportIsTheHeaderBetweenRules)
{
    Error_Report("something failed", 0);
    ASSERT_NE(Error_GetLastText(), nullptr);
    EXPECT_EQ(Error_GetLastText(), Header("", 1, "something failed") + kHashRule);
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_FALSE(g_ErrorAborting);  // dialogs are off in the fixture
    EXPECT_EQ(New_Room, -1);
}

TEST_F(ErrorReport, TimelineMomentsGetTheirOwnHeader)
{
    Current_Event_Type = 100000;
    Current_Event_Subtype = 30;
    Current_Event_Object = 2;
    Error_Report(nullptr, 1);
    EXPECT_EQ(Error_GetLastText(),
              kHashRule + "FATAL ERROR in\naction number 1\nat time step30\nof time line <undefined>:\n\n\n\n" + kHashRule);
    EXPECT_TRUE(g_ErrorAborting);
    EXPECT_EQ(New_Room, -400);
}

TEST_F(ErrorReport, FrameWithDebugInformationNamesTheLineAndItsAction)
{
    std::string source = "x = 1;\n#line lcl_Object2 5\ny[-1] = 0;";
    int unit = Unit("Object_obj_player_Create_0", "pushi -1\nbrk 0xFFFF\npopz.i");
    // Each pair maps a code offset to a source offset. The break word sits at offset 4, behind the
    // pushi, so the failure resolves to the statement starting at y and not to x = 1.
    image_.SetDebug(unit, {{0, 0}, {4, (int)source.find('y')}}, source);
    Install();
    Run(unit);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text,
              Header("FATAL ", 2, "Array index must be +'ve") + " at lcl_Object2 (line 5) - y[-1] = 0;\n" + kHashRule);
    EXPECT_EQ(Errors()[0].status, -1);
}

TEST_F(ErrorReport, FrameWithoutDebugInformationNamesTheCode)
{
    // 32767 breaks the upper index limit, where the other units use -1 for the lower one. With no
    // debug pairs the location shrinks to the code name, without a leading blank, and the action
    // number stays at 1.
    int unit = Unit("Script_plain", "pushi 32767\nbrk 0xFFFF\npopz.i");
    Install();
    Run(unit);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, Header("FATAL ", 1, "Array index must be < 32000") + "at Script_plain\n" + kHashRule);
}

TEST_F(ErrorReport, CallStackListsTheCallersLiterally)
{
    // The percent signs in the name must come out unchanged in the stack listing, which shows that
    // code names are not run through a format string.
    int main = Unit("main_%s_%d", "call.i 100001 0\npopz.v");
    Unit("callee", "pushi -1\nbrk 0xFFFF\npopz.i");
    Install();
    Run(main);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, Header("FATAL ", 1, "Array index must be +'ve") + "at callee\n" + kHashRule +
                                    kDashRule + "stack frame is\ncallee (line 0)\nmain_%s_%d\n");
}

TEST_F(ErrorReport, OutermostObjectCodeOnTheStackDecidesTheActionNumber)
{
    std::string mainSource = "#\n#line lcl_Object7 1\ncall();\nnext();";
    std::string calleeSource = "a\nb[-1]";
    int main = Unit("main", "call.i 100001 0\npopz.v\nexit.i");
    int callee = Unit("callee", "pushi -1\nbrk 0xFFFF\npopz.i");
    image_.SetDebug(main, {{0, (int)mainSource.find("call")}, {8, (int)mainSource.find("next")}}, mainSource);
    image_.SetDebug(callee, {{0, 0}, {4, 2}}, calleeSource);
    Install();
    Run(main);
    ASSERT_EQ(Errors().size(), 1u);
    // The callee's line is found for its break word; the caller's for the
    // instruction after its call, which lies on the next line.
    EXPECT_EQ(Errors()[0].text, Header("FATAL ", 7, "Array index must be +'ve") + " at callee (line 2) - b[-1]\n" +
                                    kHashRule + kDashRule + "stack frame is\ncallee (line 2)\n" +
                                    "called from - lcl_Object7 (line 2) - next();\n");
}

// Going by the table, a fatal error, a dialog that is really shown, or the abort option each stop
// the game. Headless suppresses the dialog and with it the stop.
TEST_F(ErrorReport, ShowStopsAndShowsByTheRules)
{
    struct Case {
        const char* name;
        int abort;
        bool dialogs;
        bool headless;
        bool abortOption;
        bool stops;
        bool dialogShown;
    } cases[] = {
        {"fatal without dialogs", 1, false, false, false, true, false},
        {"non-fatal without dialogs", 0, false, false, false, false, false},
        {"non-fatal with a dialog", 0, true, false, false, true, true},
        {"headless hides the dialog", 0, true, true, false, false, false},
        {"abort-on-error option", 0, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        // Needed before each case, since a stopped game ignores later errors. The headless case
        // also expects no form text right after the dialog case put some up.
        Error_ResetState();
        Logged().clear();
        New_Room = -1;
        g_ShowErrorDialogs = c.dialogs;
        g_Headless = c.headless;
        g_AbortOnError = c.abortOption;
        Error_Show("bad\tthing", c.abort);
        EXPECT_EQ(g_ErrorAborting, c.stops) << c.name;
        EXPECT_EQ(New_Room, c.stops ? -400 : -1) << c.name;
        EXPECT_TRUE(g_ErrorOccurred) << c.name;
        EXPECT_STREQ(Error_GetLastText(), "bad\tthing") << c.name;
        // The dialog puts its text up in the error form; the console has
        // the report once, dialog or not.
        bool shown = ErrorForm != nullptr && ErrorForm->text != nullptr;
        EXPECT_EQ(shown, c.dialogShown) << c.name;
        EXPECT_THAT(Logged(), ::testing::ElementsAre("ERROR!!! :: bad\tthing")) << c.name;
    }
    g_ShowErrorDialogs = false;
}

TEST_F(ErrorReport, NothingIsRecordedOnceTheGameStopped)
{
    Error_Show("first", 1);
    // Cleared by hand so that a later true could only come from the second or third error being
    // recorded.
    g_ErrorOccurred = false;
    Logged().clear();
    Error_Report("second", 0);
    Error_Show("third", 1);
    EXPECT_STREQ(Error_GetLastText(), "first");
    EXPECT_FALSE(g_ErrorOccurred);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(ErrorReport, DialogLaysOutLinesAndTabs)
{
    ErrorDialog_Show("a\r\nb\tc\n\nd\re");
    ASSERT_NE(ErrorForm, nullptr);
    // CR LF, LF and a lone CR each end a line and come out as CR LF, and the blank line before d
    // is dropped. The tab after b turns into seven blanks, which puts c eight columns from the
    // start of its line.
    EXPECT_STREQ(ErrorForm->text, ("\r\n" + std::string(43, '_') + "\r\na\r\nb       c\r\nd\r\ne").c_str());
}

TEST_F(ErrorReport, WatchEvaluationOnlyMarksTheFailure)
{
    // With suppression on, a VM error sets the evaluation flag and nothing else: no text, no
    // logged error, no occurred flag.
    ErrorSuppressFlag = true;
    VM_Error("not shown %d", 1);
    EXPECT_TRUE(EvaluationFailedFlag);
    EXPECT_EQ(Error_GetLastText(), nullptr);
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(g_ErrorOccurred);
}

TEST_F(ErrorReport, MessagesAreCutAt1023Characters)
{
    std::string longText(3000, 'm');
    VM_Error("%s", longText.c_str());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].status, 1);
    // The newlines in front and the newline and hash behind pin the length from both sides:
    // exactly 1023 letters, with the rest of the report still following the cut.
    EXPECT_THAT(Errors()[0].text, HasSubstr("\n\n\n" + std::string(1023, 'm') + "\n#"));
}

TEST(StringTrimCopy, CutsBlanksAndBytesFromTheUpperHalf)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"  abc \t", "abc"},
        {"\x01\x80x y\xff", "x y"},
        {"   ", ""},
        {"", ""},
        {nullptr, ""},
        {"solid", "solid"},
    };
    // One pointer serves all cases, so every call has to replace the previous buffer, and a single
    // free at the end is enough. A null source must still yield an empty string, not a null
    // target.
    char* target = nullptr;
    for (const Case& c : cases) {
        String_TrimCopy(&target, c.text);
        EXPECT_STREQ(target, c.expected) << (c.text ? c.text : "(null)");
    }
    MemoryManager_Free(target);
}

}  // namespace
