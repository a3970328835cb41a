// The dialog layer: the blocking forms with scripted answers, the
// asynchronous forms as requests whose dialog events (other, 63) an
// instance receives with their async_load maps, the queue that shows the
// oldest first, and the headless and terminal back ends.
#include "platform/Dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "core/MemoryManager.h"
#include "gfx/Graphics_Window.h"
#include "platform/DialogConsole.h"
#include "platform/DialogRequest.h"
#include "io/LoadSaveFOpen.h"
#include "world/Command.h"
#include "world/EventDispatch.h"
#include "world/Run.h"
#include "world/Run_Globals.h"
#include "world/WorldTestSupport.h"

namespace {

using namespace dialogtest;

// An event map as text on both sides, so a whole map is compared with one EXPECT_EQ. The std::map
// sorts its keys, so the order of the DS map's own walk does not matter.
typedef std::map<std::string, std::string> Fields;

// A string value gives its text, or "" when it has no string behind it; every other kind is read
// as a number. "%g" keeps six significant digits: 12.5 gives "12.5", but 1000000 would give
// "1e+06" and no longer match std::to_string of the same id.
std::string Text(const RValue* value)
{
    if (RValue_Kind(value) == KIND_STRING) return value->pRefString ? value->pRefString->text : "";
    char text[64];
    snprintf(text, sizeof text, "%g", value->val);
    return text;
}

// Copies the keys and values out, so the tests can still compare them after the event is over. A
// handle without a map gives an empty Fields.
Fields MapFields(int handle)
{
    Fields fields;
    if (CDS_Map* map = DS_GetMap(handle))
        for (RValue* key = map->FindFirst(); key; key = map->FindNext(key)) fields[Text(key)] = Text(&map->Find(key)->value);
    return fields;
}

// One instance listens for the dialog event. Its hook stores the event's map in events first and
// then runs the test's onEvent, so a callback finds its own event already counted.
class DialogTest : public worldtest::WorldTest {
protected:
    std::vector<Fields> events;
    // Runs inside the event, while the requests are being handled; left empty, it is not called.
    std::function<void()> onEvent;

    void SetUp() override
    {
        WorldTest::SetUp();
        // Object 0 gets a single event, type 7 with subtype 63, so the hook runs for dialog events
        // and the tests can count its calls.
        LoadObjects({{{7, 63}}});
        Make(0, 100001);
        AsyncRequest_FreeAll();  // the start-up's own events aside
        // AsyncLoad is read while the event runs, because that is when it holds the handle of this
        // event's map.
        worldtest::Hook() = [this](CInstance*) {
            events.push_back(MapFields(AsyncLoad));
            if (onEvent) onEvent();
        };
        // Dialog_ShowMessage takes no caption of its own; the message case expects this one as its
        // title.
        GR_Window_SetCaption("The Caption");
    }

    // Looks for the text inside single lines, so part of a line is enough, but a text split over
    // two lines is not found.
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : loadertest::Lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(DialogTest, BlockingFormsShowTheirTextsAndTakeTheScriptedAnswer)
{
    ScriptedDialogs scripted;
    struct Case {
        const char* what;
        std::vector<Answer> script;
        DialogKind kind;
        int result;
        const char* text;  // the input query's answer
        Shown shown;
    };
    // The last member of an Answer separates an emptied field from an untouched one: with false
    // the input gives "", while an empty script leaves the default "Ann". The input query returns
    // 1 in both cases, and the question returns 1 for yes alone, so an unanswered one counts as
    // no.
    const Case cases[] = {
        {"message", {{OK}}, DIALOG_MESSAGE, 0, "", {DIALOG_MESSAGE, true, "The Caption", "hello", "", ""}},
        {"question yes", {{YES}}, DIALOG_QUESTION, 1, "", {DIALOG_QUESTION, true, "cap", "Go on?", "", ""}},
        {"question no", {{NO}}, DIALOG_QUESTION, 0, "", {DIALOG_QUESTION, true, "cap", "Go on?", "", ""}},
        {"question unanswered", {}, DIALOG_QUESTION, 0, "", {DIALOG_QUESTION, true, "cap", "Go on?", "", ""}},
        {"input typed", {{OK, "typed"}}, DIALOG_INPUT_QUERY, 1, "typed",
         {DIALOG_INPUT_QUERY, true, "Your name", "", "Ann", ""}},
        {"input emptied", {{OK, "", "", false}}, DIALOG_INPUT_QUERY, 1, "",
         {DIALOG_INPUT_QUERY, true, "Your name", "", "Ann", ""}},
        {"input kept", {}, DIALOG_INPUT_QUERY, 1, "Ann", {DIALOG_INPUT_QUERY, true, "Your name", "", "Ann", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script().assign(c.script.begin(), c.script.end());
        // The list grows with each dialog shown; without this the size check below would count the
        // earlier cases too.
        ShownViews().clear();
        // Dialog_GetString alone writes here, so the message and question cases leave it null.
        char* text = nullptr;
        int result = c.kind == DIALOG_MESSAGE    ? Dialog_ShowMessage("hello")
                     : c.kind == DIALOG_QUESTION ? Dialog_ShowQuestion("cap", "Go on?")
                                                 : Dialog_GetString("cap", "Your name", "Ann", &text);
        EXPECT_EQ(result, c.result);
        if (c.kind == DIALOG_INPUT_QUERY) {
            // Ends the test here on null, before the text is compared and freed.
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.text);
            // The text handed out belongs to the caller, who frees it with the runner's own
            // allocator.
            MEMORY_FREE(text);
        }
        ASSERT_EQ(ShownViews().size(), 1u);
        const Shown& shown = ShownViews()[0];
        EXPECT_EQ(shown.kind, c.shown.kind);
        EXPECT_TRUE(shown.modal);
        // For the input query the table expects the prompt "Your name" as the title and the
        // default "Ann" in the field; the caption "cap" appears nowhere in the view.
        EXPECT_EQ(shown.title, c.shown.title);
        EXPECT_EQ(shown.prompt, c.shown.prompt);
        EXPECT_EQ(shown.field, c.shown.field);
        // A blocking form must have taken its view away by the time it returns.
        EXPECT_FALSE(Dialog_AnyVisible());
    }
}

TEST_F(DialogTest, EachAsynchronousKindGivesItsEventMap)
{
    ScriptedDialogs scripted;
    struct Case {
        const char* what;
        Answer answer;
        DialogKind kind;
        Fields expected;  // "id" aside
    };
    // "value" is the number the text reads as: "12.5" gives 12.5, "twelve" gives 0. A message
    // carries no result, only its status. A login has status 3 when a name was given; with an
    // empty name it has status 0 although OK was pressed, and keeps the password typed. Cancelling
    // empties both texts. The two-byte name is a single UTF-8 character.
    const Case cases[] = {
        {"input number", {OK, "12.5"}, DIALOG_INPUT_QUERY, {{"result", "12.5"}, {"value", "12.5"}, {"status", "1"}}},
        {"input text", {OK, "twelve"}, DIALOG_INPUT_QUERY, {{"result", "twelve"}, {"value", "0"}, {"status", "1"}}},
        {"input default", {OK}, DIALOG_INPUT_QUERY, {{"result", "def"}, {"value", "0"}, {"status", "1"}}},
        {"question yes", {YES}, DIALOG_QUESTION, {{"result", "1"}, {"value", "1"}, {"status", "1"}}},
        {"question no", {NO}, DIALOG_QUESTION, {{"result", "0"}, {"value", "0"}, {"status", "0"}}},
        {"message", {OK}, DIALOG_MESSAGE, {{"status", "0"}}},
        {"login", {OK, "ab", "p#w"}, DIALOG_LOGIN, {{"username", "ab"}, {"password", "p#w"}, {"status", "3"}}},
        {"login two-byte name", {OK, "\xc3\xa9", "pw"}, DIALOG_LOGIN,
         {{"username", "\xc3\xa9"}, {"password", "pw"}, {"status", "3"}}},
        {"login empty name", {OK, "", "pw", false}, DIALOG_LOGIN,
         {{"username", ""}, {"password", "pw"}, {"status", "0"}}},
        {"login cancel", {CANCEL}, DIALOG_LOGIN, {{"username", ""}, {"password", ""}, {"status", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        Script().assign(1, c.answer);
        int id = c.kind == DIALOG_INPUT_QUERY ? Dialog_GetStringAsync("cap", "prompt", "def")
                 : c.kind == DIALOG_QUESTION  ? Dialog_ShowQuestionAsync("cap", "question")
                 : c.kind == DIALOG_MESSAGE   ? Dialog_ShowMessageAsync("cap", "text")
                                              : Dialog_GetLoginAsync("user", "secret");
        // The request stays pending until HandleHttpEvents delivers its event, even though its
        // answer was scripted before it was opened.
        EXPECT_EQ(Dialog_PendingRequest(), id);
        HandleHttpEvents();
        ASSERT_EQ(events.size(), 1u);
        // The id is known only once the dialog is opened, so it is added to a copy of the table's
        // map. Comparing whole maps also catches a key that should not be there.
        Fields expected = c.expected;
        expected["id"] = std::to_string(id);
        EXPECT_EQ(events[0], expected);
        // The event ends the request everywhere at once: no pending id, nothing queued, nothing in
        // the request list and no view on screen. The next case depends on this, since a leftover
        // request would make its dialog wait.
        EXPECT_EQ(Dialog_PendingRequest(), -1);
        EXPECT_EQ(DialogRequest_Queue(), nullptr);
        EXPECT_EQ(AsyncRequestList, nullptr);
        EXPECT_FALSE(Dialog_AnyVisible());
    }
}

// The asynchronous views show what the Part's views show: the input query
// its prompt (not its caption), the login no title.
TEST_F(DialogTest, AsynchronousViewsShowTheirTexts)
{
    ScriptedDialogs scripted;
    // Each dialog is answered and its event delivered before the next is opened. Otherwise the
    // later ones would wait in the queue and not reach ShownViews.
    Dialog_GetStringAsync("cap", "prompt", "def");
    Dialog_PressInputOK();
    HandleHttpEvents();
    // A null caption is shown as an empty title; the null password below likewise gives an empty
    // second field.
    Dialog_ShowQuestionAsync(nullptr, "question");
    Dialog_PressQuestion(true);
    HandleHttpEvents();
    Dialog_GetLoginAsync("user", nullptr);
    Dialog_PressLoginCancel();
    HandleHttpEvents();
    ASSERT_EQ(ShownViews().size(), 3u);
    EXPECT_EQ(ShownViews()[0].title, "prompt");
    EXPECT_EQ(ShownViews()[0].field, "def");
    EXPECT_EQ(ShownViews()[1].title, "");
    EXPECT_EQ(ShownViews()[1].prompt, "question");
    EXPECT_EQ(ShownViews()[2].title, "");
    EXPECT_EQ(ShownViews()[2].field, "user");
    EXPECT_EQ(ShownViews()[2].field2, "");
    for (const Shown& shown : ShownViews()) EXPECT_FALSE(shown.modal);
}

TEST_F(DialogTest, QueuedDialogsShowOldestFirstOneAtATime)
{
    ScriptedDialogs scripted;
    int first = Dialog_ShowMessageAsync("cap", "one");
    int second = Dialog_ShowMessageAsync("cap", "two");
    int third = Dialog_ShowMessageAsync("cap", "three");
    // Ids rise in the order of the calls, which is also the order in which the queue shows the
    // dialogs.
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // Three requests exist, but only the oldest has a view; the other two wait for its event to be
    // delivered.
    ASSERT_EQ(ShownViews().size(), 1u);
    EXPECT_EQ(ShownViews()[0].prompt, "one");
    HandleHttpEvents();  // nothing answered yet
    EXPECT_TRUE(events.empty());
    // Each turn answers the visible dialog, and HandleHttpEvents delivers its event and shows the
    // next one. After the first press there is 1 event and 2 views, after the second 2 events and
    // 3 views.
    for (const char* next : {"two", "three"}) {
        Dialog_PressMessage(0);
        HandleHttpEvents();
        ASSERT_EQ(ShownViews().size(), events.size() + 1);
        EXPECT_EQ(ShownViews().back().prompt, next);
    }
    Dialog_PressMessage(0);
    HandleHttpEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["id"], std::to_string(first));
    EXPECT_EQ(events[1]["id"], std::to_string(second));
    EXPECT_EQ(events[2]["id"], std::to_string(third));
    // The last answer finds the queue empty, so no fourth view appears.
    EXPECT_EQ(ShownViews().size(), 3u);
    EXPECT_FALSE(Dialog_AnyVisible());
}

// A button of a blocking dialog also answers the asynchronous dialog on
// screen, and that dialog's view goes with it.
TEST_F(DialogTest, ABlockingButtonAnswersThePendingDialogToo)
{
    ScriptedDialogs scripted;
    int id = Dialog_ShowQuestionAsync("cap", "async?");
    EXPECT_TRUE(Dialog_View(DIALOG_QUESTION).visible);
    // This answer is meant for the blocking message below, not for the question already on screen.
    Script().assign(1, Answer{OK});
    EXPECT_EQ(Dialog_ShowMessage("blocking"), 0);
    EXPECT_FALSE(Dialog_AnyVisible());
    HandleHttpEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["id"], std::to_string(id));
    // The question receives the message's button as its result, so the map says "OK" where a yes
    // of its own would give "1", and the status is 0.
    EXPECT_EQ(events[0]["result"], "OK");
    EXPECT_EQ(events[0]["status"], "0");
}

// The dialog event's handler opens the next dialog, or destroys the
// instance, while the request list is walked.
TEST_F(DialogTest, AnEventHandlerThatOpensADialogOrDestroysItsInstance)
{
    ScriptedDialogs scripted;
    std::vector<int> opened;
    onEvent = [&] {
        // The limit keeps the chain finite: the first event opens opened[0], the second opens
        // opened[1], and without it every event would open another dialog.
        if (opened.size() < 2) opened.push_back(Dialog_ShowMessageAsync("cap", "again"));
    };
    int first = Dialog_ShowMessageAsync("cap", "first");
    Dialog_PressMessage(0);
    HandleHttpEvents();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(Dialog_PendingRequest(), opened[0]);  // shown at once: the queue was empty
    EXPECT_EQ(ShownViews().back().prompt, "again");
    Dialog_PressMessage(0);
    HandleHttpEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["id"], std::to_string(opened[0]));
    EXPECT_EQ(events[0]["id"], std::to_string(first));

    // Replaces the opening handler; from here on an event destroys the only instance that listens.
    onEvent = [&] { Command_InstanceDestroy(instances_[0].get()); };
    // Answers opened[1], whose event is not delivered yet. The message opened next therefore has
    // to queue behind it.
    Dialog_PressMessage(0);
    Dialog_ShowMessageAsync("cap", "queued behind");
    HandleHttpEvents();
    ASSERT_EQ(events.size(), 3u);
    // The instance is gone after the third event, yet the queue moves on and shows the waiting
    // dialog, whose request is still in the list.
    EXPECT_EQ(ShownViews().back().prompt, "queued behind");
    EXPECT_EQ(AsyncRequestList != nullptr, true);
    Dialog_PressMessage(0);
    HandleHttpEvents();  // the destroyed instance receives nothing more
    EXPECT_EQ(events.size(), 3u);
    // A request that no instance receives is still removed once it is answered.
    EXPECT_EQ(AsyncRequestList, nullptr);
}

// Requests freed with the list (game end) leave the queue and the pending id.
TEST_F(DialogTest, FreeingTheRequestListEmptiesTheQueue)
{
    ScriptedDialogs scripted;
    // One request is on screen and one waits, so freeing the list has to clear both the pending id
    // and the queue.
    Dialog_ShowMessageAsync("cap", "one");
    Dialog_ShowMessageAsync("cap", "two");
    AsyncRequest_FreeAll();
    EXPECT_EQ(DialogRequest_Queue(), nullptr);
    EXPECT_EQ(Dialog_PendingRequest(), -1);
    Dialog_PressMessage(0);  // answers nothing
    // Shown at once, which proves that neither freed request still holds the screen.
    int id = Dialog_ShowMessageAsync("cap", "three");
    EXPECT_EQ(Dialog_PendingRequest(), id);
}

// Headless: blocking dialogs are cancelled at once, asynchronous ones in the
// next step; each is written to the console, the password never.
TEST_F(DialogTest, HeadlessDialogsAreAnsweredAsCancelled)
{
    Dialog_SetBackend(&DialogBackend_Headless);
    char* text = nullptr;
    // A cancelled question counts as no. A cancelled input query still returns 1 and hands out its
    // default.
    EXPECT_EQ(Dialog_ShowQuestion("cap", "Quit?"), 0);
    EXPECT_EQ(Dialog_GetString("cap", "Name", "Ann", &text), 1);
    EXPECT_STREQ(text, "Ann");
    MEMORY_FREE(text);
    EXPECT_EQ(Dialog_ShowMessage("boxed"), 0);
    EXPECT_TRUE(Logged("Question: cap: Quit? (y/n)"));
    EXPECT_TRUE(Logged("Input: Name [Ann]"));
    EXPECT_FALSE(Logged("boxed"));  // the message box's callers log it

    // The login takes the screen and the question queues behind it, so each needs a step of its
    // own.
    int login = Dialog_GetLoginAsync("user", "hunter2");
    int question = Dialog_ShowQuestionAsync("cap", "Sure?");
    HandleHttpEvents();
    EXPECT_TRUE(events.empty());  // shown in this step
    // The headless answer comes only in a step after the one that showed the dialog. This step
    // ends the login and shows the question, which is why the counter must move once more before
    // the question's event.
    Run_StepCounter++;
    HandleHttpEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["id"], std::to_string(login));
    EXPECT_EQ(events[0]["status"], "0");
    // The default password "hunter2" does not reach the event either, because cancelling empties
    // both texts.
    EXPECT_EQ(events[0]["password"], "");
    Run_StepCounter++;
    HandleHttpEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["id"], std::to_string(question));
    EXPECT_EQ(events[1]["status"], "0");
    EXPECT_TRUE(Logged("Login: user name [user]"));
    EXPECT_FALSE(Logged("hunter2"));
}

// The terminal reads the answers from standard input (here a pipe): the
// login's password is read and never written.
TEST_F(DialogTest, TheTerminalReadsAnswersAndNeverWritesThePassword)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // Keeps the real standard input, so that it can be put back at the end.
    int savedInput = dup(STDIN_FILENO);
    // Standard input is now the pipe's read end, so the first descriptor for it can be closed.
    dup2(pipeEnds[0], STDIN_FILENO);
    close(pipeEnds[0]);
    // One line for each read, in order: "y" for the question, "Bob" for the name, the empty line
    // for "Again", then the login's user name and password. A dialog that read one line more or
    // less would shift all the later answers.
    const std::string typed = "y\nBob\n\nmallory\nsw0rdfish\n";
    // All of the input is written before anything reads it; the text is far smaller than a pipe's
    // buffer, so the write does not block.
    ASSERT_EQ(write(pipeEnds[1], typed.data(), typed.size()), (ssize_t)typed.size());
    Dialog_SetBackend(&DialogBackend_Terminal);

    EXPECT_EQ(Dialog_ShowQuestion("cap", "Sure?"), 1);
    char* text = nullptr;
    Dialog_GetString("cap", "Name", "Ann", &text);
    EXPECT_STREQ(text, "Bob");
    MEMORY_FREE(text);
    Dialog_GetString("cap", "Again", "Ann", &text);
    EXPECT_STREQ(text, "Ann");  // an empty line keeps the default
    MEMORY_FREE(text);
    int login = Dialog_GetLoginAsync("user", "g1venpw");
    Run_StepCounter++;
    HandleHttpEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["id"], std::to_string(login));
    // The typed lines win over the defaults "user" and "g1venpw" given to the login.
    EXPECT_EQ(events[0]["username"], "mallory");
    EXPECT_EQ(events[0]["password"], "sw0rdfish");
    EXPECT_FALSE(Logged("sw0rdfish"));
    EXPECT_FALSE(Logged("g1venpw"));

    // The end of the input cancels.
    close(pipeEnds[1]);
    // With the only write end closed, the read meets the end of the input. Were it still open, the
    // read would block forever.
    EXPECT_EQ(Dialog_ShowQuestion("cap", "More?"), 0);
    // Puts the real input back, which also drops the last descriptor of the pipe's read end.
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    // Dialogs opened after this must not wait for someone to type.
    Dialog_SetBackend(&DialogBackend_Headless);
}

}  // namespace
