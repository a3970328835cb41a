/*
 * Checks the facebook built-ins against three set-ups: the platform's own extension class, no
 * extension class, and a recording class that takes over the same name. With the recorder, calls
 * that reach the extension are written as lines of text, which the tests compare whole, so
 * argument order and number formats count too. Its answers come from globals that SetUp clears.
 * Class registration outlives a test, so TearDown registers the platform's class again. The last
 * test makes the calls from a loaded game, with the class named in its options file.
 */
#include "platform/Function_Facebook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/CDS_List.h"
#include "core/DS_Core.h"
#include "core/DS_Native.h"
#include "core/ValueTestSupport.h"
#include "load/LoaderTestSupport.h"
#include "platform/ExtensionCallSupport.h"
#include "platform/FacebookExtension.h"
#include "vm/Code_Variable.h"
#include "vm/VariableAccess.h"

using namespace loadertest;

namespace {

// A "FacebookExtension" of the tests that records what it is given as text
// and answers with the values set below.
std::vector<std::string>& Calls()
{
    // A function-local static, because the recorder's callbacks are plain functions with no test
    // object to write to.
    static std::vector<std::string> calls;
    return calls;
}

// The recorder's answers, set by a test before it calls. g_token serves both the access token and
// the user id, and null means there is none.
const char* g_token;
bool g_granted;
int g_requestAnswer;

std::string ObjectText(const ExtObject* object)
{
    // A null object reads as nil without quotes, so it can't be mistaken for a string object,
    // whose text is quoted.
    if (object == nullptr) return "nil";
    switch (object->kind) {
    case ExtObject::STRING: return "'" + object->text + "'";
    // Items are quoted and joined by commas, as in ['email','public_profile'].
    case ExtObject::ARRAY: {
        std::string text = "[";
        for (size_t i = 0; i < object->items.size(); i++) text += (i ? "," : "") + ("'" + object->items[i] + "'");
        return text + "]";
    }
    // Dictionaries come out as {key=value,key=value} without quotes, in the order the entries are
    // stored, so comparing the text also compares that order.
    default: {
        std::string text = "{";
        for (size_t i = 0; i < object->entries.size(); i++) {
            text += (i ? "," : "") + object->entries[i].first + "=" + object->entries[i].second;
        }
        return text + "}";
    }
    }
}

void Record(const char* name, const ExtensionValue* args, int n)
{
    std::string line = name;
    for (int k = 0; k < n; k++) {
        line += " ";
        // Arguments that are not objects are read through the integer field, so a login line ends
        // in a number such as 2. A recorded method taking another kind of number would need its
        // own branch here.
        line += args[k].type == '@' ? ObjectText(args[k].object) : std::to_string(args[k].i);
    }
    Calls().push_back(line);
}

// n is how many arguments get read, so it must not exceed those in the method's type text: "v@i"
// returns nothing and takes two, hence login has 2.
#define RECORDER(fn, name, n) \
    void fn(void*, const ExtensionValue* a, ExtensionValue*) { Record(name, a, n); }
RECORDER(FbInit, "FBinit", 0)
RECORDER(FbLogin, "login", 2)
RECORDER(FbLogout, "logout", 0)
RECORDER(FbDialog, "showDialog", 3)
RECORDER(FbGraph, "graphRequest", 4)
void FbToken(void*, const ExtensionValue*, ExtensionValue* result) { result->text = g_token; }
// The text is 40 bytes, longer than the status keeps, so the cut can be seen. Like the token
// callback, this one records nothing, and so neither shows up in the expected call lists.
void FbStatus(void*, const ExtensionValue*, ExtensionValue* result) { result->text = "OPEN-WITH-A-LONG-STATUS-TEXT-OF-40-BYTES"; }
// Records the question as well as answering it, so a test can check both what was asked and what
// came back.
void FbCheck(void*, const ExtensionValue* a, ExtensionValue* result)
{
    Record("checkPermission", a, 1);
    result->B = g_granted;
}
void FbRequest(void*, const ExtensionValue* a, ExtensionValue* result)
{
    Record("requestPermissions", a, 2);
    result->i = g_requestAnswer;
}

// The type text starts with the return type, followed by the arguments: "i@i" returns an integer
// and takes an object and an integer. The callbacks must fill the matching result field, B for
// "B@" and i for "i@i".
const ExtensionMethod RECORDING_METHODS[] = {
    {"FBinit", "v", FbInit},
    {"login:type:", "v@i", FbLogin},
    {"logout", "v", FbLogout},
    {"accessToken", "@", FbToken},
    {"userId", "*", FbToken},
    {"loginStatus", "@", FbStatus},
    {"showDialog:params:requestId:", "v@@i", FbDialog},
    {"graphRequest:method:params:requestId:", "v@@@i", FbGraph},
    {"checkPermission:", "B@", FbCheck},
    {"requestPermissions:type:", "i@i", FbRequest},
};
// The callbacks ignore the instance, so a bare int is enough; it must be freed as the same type.
void* CreateRecorder() { return new int(0); }
void DestroyRecorder(void* self) { delete (int*)self; }
// The 10 is the number of rows in the method table and has to change with it. The name equals the
// platform class's name, which is what lets the recorder take its place.
const ExtensionClass RECORDING_CLASS = {"FacebookExtension", nullptr, CreateRecorder, DestroyRecorder,
                                        RECORDING_METHODS, 10};

class FacebookTest : public LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        RegisterOnce();
        Calls().clear();
        g_token = nullptr;
        g_granted = false;
        g_requestAnswer = 0;
    }
    void TearDown() override
    {
        LoaderTest::TearDown();
        // Puts the platform's class back under the shared name, or the next test would still meet
        // the recorder.
        ExtensionClass_Register(&FacebookExtension_Class);
    }

    static void UseRecorder()
    {
        // The recorder is registered before the classes are set up by name. Clearing the console
        // lines last keeps the set-up's output out of the line counts.
        ExtensionClass_Register(&RECORDING_CLASS);
        exttest::SetupClasses({"FacebookExtension"});
        Lines().clear();
    }

    // Makes a list in the global table and returns its handle. The values passed in are used up:
    // each is released once the list has taken it, so the caller must not use them again.
    static int List(const std::vector<RValue>& items)
    {
        auto* list = new CDS_List();
        int handle = g_DSListTable.Add(list);
        for (RValue item : items) {
            list->Add(&item);
            RValue_Release(&item);
        }
        return handle;
    }

    // Returns a std::string, so the text is copied out before the call object that holds the
    // result is destroyed.
    static std::string Text(const char* name, std::initializer_list<RValue> args)
    {
        BuiltinCall call(Builtin_Find(name), args);
        return call.Text();
    }
    static double Number(const char* name, std::initializer_list<RValue> args)
    {
        BuiltinCall call(Builtin_Find(name), args);
        return call.Real();
    }
};

// Every built-in answers its table's result with the platform's class, on
// which nobody is logged in.
TEST_F(FacebookTest, WithoutAUserTheBuiltinsAnswerTheirDefaults)
{
    exttest::SetupClasses({"FacebookExtension"});
    int permissions = List({Str("email")});
    int empty = List({});
    // The temporary vector lives until the end of this statement, which is long enough for the map
    // to be built from its pairs.
    int params = DS_MapCreateFromPairs(1, std::vector<DSMapPair>{{"message", 0, "hi"}}.data());
    EXPECT_EQ(Text("facebook_status", {}), "IDLE");
    EXPECT_EQ(Number("facebook_init", {}), 1);
    // The failed login still moves the status, from IDLE to FAILED, and the logout further down
    // brings it back to IDLE.
    EXPECT_EQ(Number("facebook_login", {Real(permissions), Real(0)}), 0);
    EXPECT_EQ(Text("facebook_status", {}), "FAILED");
    EXPECT_EQ(Text("facebook_user_id", {}), "");
    EXPECT_EQ(Text("facebook_accesstoken", {}), "");
    // Requests and dialogs answer 1 even with nobody logged in, so that result says nothing about
    // whether anything was posted.
    EXPECT_EQ(Number("facebook_graph_request", {Str("me"), Str("GET"), Real(params), Real(3)}), 1);
    EXPECT_EQ(Number("facebook_dialog", {Str("feed"), Real(params), Real(4)}), 1);
    EXPECT_EQ(Number("facebook_post_message", {Str("n"), Str("c"), Str("m"), Str("p"), Str("l"), Str("a"), Str("b")}),
              1);
    EXPECT_EQ(Number("facebook_send_invite", {Str("t"), Str("m"), Str("p"), Str("x"), Real(5)}), 1);
    EXPECT_EQ(Number("facebook_check_permission", {Str("email")}), 0);
    EXPECT_EQ(Number("facebook_request_read_permissions", {Real(permissions)}), 0);
    // An empty list gives -1, whereas the filled list above gives 0, the extension's own answer.
    EXPECT_EQ(Number("facebook_request_publish_permissions", {Real(empty)}), -1);
    EXPECT_EQ(Number("facebook_launch_offerwall", {Real(1)}), 0);
    EXPECT_EQ(Number("facebook_logout", {}), 1);
    EXPECT_EQ(Text("facebook_status", {}), "IDLE");
    EXPECT_EQ(LinesWith("Unable to find"), 0);
}

// With no extension object at all the results are the same defaults; the
// status keeps its (empty) text.
TEST_F(FacebookTest, WithoutTheClassNothingIsInvoked)
{
    EXPECT_EQ(Text("facebook_status", {}), "");
    EXPECT_EQ(Number("facebook_init", {}), 1);
    EXPECT_EQ(Number("facebook_check_permission", {Str("email")}), 0);
    // The list has an item, so the result is 0 and not the -1 of an empty list.
    EXPECT_EQ(Number("facebook_request_read_permissions", {Real(List({Str("email")}))}), 0);
    EXPECT_EQ(Text("facebook_accesstoken", {}), "");
    EXPECT_TRUE(Logged("Attempting to call extension function without any extensions"));
}

TEST_F(FacebookTest, LoginPassesThePermissionsWithThePublicProfile)
{
    UseRecorder();
    // "public_profile" is appended when the list lacks it and not repeated when it is there. An
    // empty list yields that one entry, while index -1 yields two.
    struct Case {
        std::vector<const char*> permissions;  // none: index -1
        bool noList;
        const char* call;
    } cases[] = {
        {{"email", "public_profile"}, false, "login ['email','public_profile'] 2"},
        {{"user_friends"}, false, "login ['user_friends','public_profile'] 2"},
        {{}, true, "login ['','public_profile'] 2"},
        {{}, false, "login ['public_profile'] 2"},
    };
    for (const Case& c : cases) {
        Calls().clear();
        std::vector<RValue> items;
        for (const char* p : c.permissions) items.push_back(Str(p));
        int list = c.noList ? -1 : List(items);
        EXPECT_EQ(Number("facebook_login", {Real(list), Real(2)}), 0);
        EXPECT_EQ(Calls(), (std::vector<std::string>{c.call})) << c.call;
    }
    EXPECT_TRUE(Logged("FacebookLogin:2"));
    EXPECT_TRUE(Logged("Found Facebook permission user_friends"));
    // An element that is not a string is left out.
    Calls().clear();
    // The number 4 is skipped without ending the list: "email" after it still arrives.
    Number("facebook_login", {Real(List({Real(4), Str("email")})), Real(0)});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"login ['email','public_profile'] 0"}));
}

TEST_F(FacebookTest, ParametersBecomeDictionariesOfTexts)
{
    UseRecorder();
    // A pair with a null text holds its number instead. The number 7 doesn't reach the dictionary
    // as text, so the expected lines show "count=" with nothing after it.
    std::vector<DSMapPair> pairs = {{"message", 0, "hello"}, {"count", 7, nullptr}};
    int params = DS_MapCreateFromPairs(2, pairs.data());
    Number("facebook_graph_request", {Str("me/friends"), Str("GET"), Real(params), Real(11)});
    Number("facebook_dialog", {Str("feed"), Real(params), Real(12)});
    // No map (a negative index) or an empty one: an empty dictionary; only
    // the empty map is a failed find-first.
    Number("facebook_dialog", {Str("feed"), Real(-1), Real(13)});
    Number("facebook_dialog", {Str("feed"), Real(DS_MapCreateFromPairs(0, nullptr)), Real(14)});
    Number("facebook_send_invite", {Str("Title"), Str("Come"), Str("pic.png"), Str("unused"), Real(15)});
    // A text that is not ASCII ends the invite's list there.
    Number("facebook_send_invite", {Str("Title"), Str("Caf\xC3\xA9"), Str("pic.png"), Str(""), Real(16)});
    // The request id closes each line, so 11 to 16 tie the lines to the calls above. The invite's
    // fourth argument appears in none of them, and in the last line the picture is lost along with
    // the message.
    std::vector<std::string> expected = {
        "graphRequest 'me/friends' 'GET' {count=,message=hello} 11",
        "showDialog 'feed' {count=,message=hello} 12",
        "showDialog 'feed' {} 13",
        "showDialog 'feed' {} 14",
        "showDialog 'apprequests' {title=Title,message=Come,picture=pic.png} 15",
        "showDialog 'apprequests' {title=Title} 16",
    };
    // The map's own order decides the records' order.
    if (Calls()[0].find("{message=hello,count=}") != std::string::npos) {
        expected[0] = "graphRequest 'me/friends' 'GET' {message=hello,count=} 11";
        expected[1] = "showDialog 'feed' {message=hello,count=} 12";
    }
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(LinesWith("find first failed (null)"), 1);
}

TEST_F(FacebookTest, PostsGoToTheFeedWithActionsOnlyWhenBothAreGiven)
{
    UseRecorder();
    Number("facebook_post_message", {Str("N"), Str("C"), Str("M"), Str("P"), Str("L"), Str("Act"), Str("")});
    Number("facebook_post_message",
           {Str("N"), Str("C"), Str("M"), Str("P"), Str("L"), Str("Act"), Str("http://x/\"y\"")});
    // The built-in takes name, caption, message, picture and link, but the link comes second in
    // the dictionary. Posts have no request id argument, hence the fixed -1. The actions are JSON
    // text in which slashes and quotes are escaped with a backslash.
    std::vector<std::string> expected = {
        "graphRequest 'me/feed' 'POST' {name=N,link=L,caption=C,message=M,picture=P} -1",
        "graphRequest 'me/feed' 'POST' {name=N,link=L,caption=C,message=M,picture=P,"
        "actions=[{\"name\":\"Act\",\"link\":\"http:\\/\\/x\\/\\\"y\\\"\"}]} -1",
    };
    EXPECT_EQ(Calls(), expected);
}

TEST_F(FacebookTest, PermissionChecksAndRequestsReturnTheExtensionsAnswer)
{
    UseRecorder();
    g_granted = true;
    EXPECT_EQ(Number("facebook_check_permission", {Str("publish_actions")}), 1);
    // 42 differs from the 0 and -1 seen elsewhere, so getting it back proves the extension's
    // answer is passed through.
    g_requestAnswer = 42;
    EXPECT_EQ(Number("facebook_request_read_permissions", {Real(List({Str("email"), Str("user_likes")}))}), 42);
    EXPECT_EQ(Number("facebook_request_publish_permissions", {Real(List({Str("publish_actions")}))}), 42);
    // Empty or missing lists never reach the extension.
    EXPECT_EQ(Number("facebook_request_read_permissions", {Real(List({}))}), -1);
    EXPECT_EQ(Number("facebook_request_publish_permissions", {Real(-1)}), -1);
    EXPECT_EQ(Number("facebook_request_publish_permissions", {Real(999)}), -1);
    // The closing number tells the two requests apart: 0 for read, 1 for publish. The three
    // refused calls leave no line.
    std::vector<std::string> expected = {"checkPermission 'publish_actions'",
                                         "requestPermissions ['email','user_likes'] 0",
                                         "requestPermissions ['publish_actions'] 1"};
    EXPECT_EQ(Calls(), expected);
}

// The status buffer holds 31 bytes; tokens and user ids are returned as the
// extension gives them.
TEST_F(FacebookTest, TextsComeBackFromTheExtension)
{
    UseRecorder();
    EXPECT_EQ(Text("facebook_status", {}), "OPEN-WITH-A-LONG-STATUS-TEXT-OF");
    EXPECT_EQ(Text("facebook_accesstoken", {}), "");
    g_token = "EAAB-token";
    EXPECT_EQ(Text("facebook_accesstoken", {}), "EAAB-token");
    EXPECT_EQ(Text("facebook_user_id", {}), "EAAB-token");
    EXPECT_EQ(Number("facebook_init", {}), 1);
    EXPECT_EQ(Number("facebook_logout", {}), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"FBinit", "logout"}));
}

// No parameter value, token or user datum reaches the console; keys do.
TEST_F(FacebookTest, SecretsNeverReachTheConsole)
{
    UseRecorder();
    g_token = "TOKEN-SECRET-1";
    // The values share one marker word, as does the token, so a single search of the console
    // covers them together.
    std::vector<DSMapPair> pairs = {{"access_token", 0, "PARAM-SECRET-2"}, {"message", 0, "PARAM-SECRET-3"}};
    int params = DS_MapCreateFromPairs(2, pairs.data());
    Text("facebook_accesstoken", {});
    Text("facebook_user_id", {});
    Number("facebook_graph_request", {Str("me"), Str("POST"), Real(params), Real(1)});
    Number("facebook_dialog", {Str("feed"), Real(params), Real(2)});
    Number("facebook_post_message", {Str("N"), Str("C"), Str("PARAM-SECRET-4"), Str("P"), Str("L"), Str("A"),
                                     Str("B")});
    Number("facebook_send_invite", {Str("T"), Str("PARAM-SECRET-5"), Str("P"), Str("X"), Real(3)});
    EXPECT_EQ(LinesWith("SECRET"), 0);
    // The key is printed once for the graph request and once for the dialog, the two calls given
    // this map. The built-in's name, facebook_accesstoken, lacks the underscore and would not be
    // counted.
    EXPECT_EQ(LinesWith("access_token"), 2);
    // Four recorded calls show that the requests did reach the extension, so the silent console is
    // not due to calls that never ran.
    ASSERT_EQ(Calls().size(), 4u);
}

// Reads a global of the loaded game by name. -99 means it was not found and -98 that it is not a
// real; neither can pass for the 0 and 1 the test expects.
double GlobalReal(const char* name)
{
    int slot = Code_Variable_FindGlobalSlot(name);
    RValue stored = {};
    if (slot < 0 || !GlobalObject_GetVariableById(slot + 100000, ARRAY_NO_INDEX, &stored)) return -99;
    return RValue_Kind(&stored) == KIND_REAL ? stored.val : -98;
}

// A game with the class named in its options file asks for the status and
// logs in.
TEST_F(FacebookTest, AGameCallsTheBuiltins)
{
    // The count says how many numbered class entries follow, starting at 0. The recorder is not
    // used here, so the name leads to the platform's class.
    std::string options = "[iOS]\nFacebook=123456\nTNNumExtensionClasses=1\nTNExtensionClass0=FacebookExtension\n";
    Put("options.ini", std::vector<uint8_t>(options.begin(), options.end()));
    gamebuild::GameFile file;
    // Arguments are pushed last first: 0, then -1, makes facebook_login(-1, 0), a login without a
    // permission list.
    int main = file.AddAsm("main",
                           "call.i facebook_init, 0\npop.v.v global.$init\n"
                           "push.d 0\nconv.d.v\npush.d -1\nconv.d.v\ncall.i facebook_login, 2\n"
                           "pop.v.v global.$login\nexit.i");
    // Global init code runs as part of Load, so both globals can be read right after it without
    // stepping the runner.
    file.globalInit.push_back(main);
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(GlobalReal("init"), 1);
    EXPECT_EQ(GlobalReal("login"), 0);
    EXPECT_EQ(Facebook_Status(), std::string("FAILED"));
}

}  // namespace
