// The HTTP built-ins against a loopback server the test starts: each call
// goes out through the HTTP client, and its reply comes back through the
// asynchronous phase as event 62 on an instance, whose async_load map (and
// the response header map it names) the probe keeps field by field.
#include "io/Function_Http.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TestHttpServer.h"
#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "core/TempRoots.h"
#include "io/Buffer_Manager.h"
#include "io/HttpClient.h"
#include "io/LoadSaveFOpen.h"
#include "world/EventDispatch.h"
#include "world/Run_Globals.h"
#include "world/WorldTestSupport.h"

namespace {

// A copy of one event's maps as text. It has to be a copy, because the maps themselves are gone
// once the event is over.
struct Event {
    std::map<std::string, std::string> fields;  // reals written with %g
    std::map<std::string, std::string> headers;
};

// A string without storage counts as empty, and a value of another kind is printed as a real. With
// %.17g a whole number has no decimal point, so 200 becomes "200" and an id matches the text from
// Id().
std::string Text(const RValue* value)
{
    if (RValue_Kind(value) == KIND_STRING) return value->pRefString ? value->pRefString->text : "";
    char text[64];
    snprintf(text, sizeof text, "%.17g", value->val);
    return text;
}

// A handle that names no map gives an empty result, so a test sees missing fields instead of
// crashing.
std::map<std::string, std::string> Fields(int handle)
{
    std::map<std::string, std::string> fields;
    if (CDS_Map* map = DS_GetMap(handle))
        for (RValue* key = map->FindFirst(); key; key = map->FindNext(key)) fields[Text(key)] = Text(&map->Find(key)->value);
    return fields;
}

// One server serves the whole suite, while events belongs to a single test, since a new fixture
// object is made for each.
class HttpBuiltinTest : public worldtest::WorldTest {
protected:
    static TestHttpServer* server;
    std::vector<Event> events;

    static void SetUpTestSuite()
    {
        static std::string served = std::filesystem::temp_directory_path() / "lchttpbuiltins";
        std::filesystem::create_directories(served);
        server = new TestHttpServer(served);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    // The base set-up comes first, as the objects and the hook rely on its world. The client is
    // taken online only for the test, and TearDown takes it offline again before the world goes.
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_GT(server->port, 0);
        HttpClient_SetOffline(false);
        LoadObjects({{{7, 62}}});
        Make(0, 100001);
        // Copies both maps while the event runs, as they do not outlive it. The response_headers
        // field holds a map handle written as a number, hence atoi. onEvent comes last, so it
        // finds this event at events.back() and may destroy the maps without harming the copy.
        worldtest::Hook() = [this](CInstance*) {
            Event event;
            event.fields = Fields(AsyncLoad);
            if (event.fields.count("response_headers")) event.headers = Fields(atoi(event.fields["response_headers"].c_str()));
            events.push_back(event);
            if (onEvent) onEvent();
        };
    }
    void TearDown() override
    {
        HttpClient_SetOffline(true);
        WorldTest::TearDown();
    }

    static std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(server->port) + path; }

    // Asynchronous phases until count events have come (bounded: 20 s).
    void Drain(size_t count)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The count is the total for the test, not the number still to come: after Drain(1), one
        // more reply is awaited with Drain(2).
        while (events.size() < count && std::chrono::steady_clock::now() < until) {
            HandleHttpEvents();
            usleep(1000);
        }
        // Fails on too few events and also on too many from the last phase. A fatal check inside a
        // helper leaves only the helper, so the test goes on and its own at() lookups throw if an
        // event is missing.
        ASSERT_EQ(events.size(), count);
    }

    static RValue Str(const char* text)
    {
        RValue value = {};
        RValue_InitString(&value, text);
        return value;
    }
    static RValue Real(double real)
    {
        RValue value = {};
        RValue_SetReal(&value, real);
        return value;
    }
    // Takes over its arguments and frees each after the call, so callers pass freshly made values
    // and must not use or free them afterwards.
    static double Call(BuiltinFunctionProc function, std::vector<RValue> args)
    {
        RValue result = {};
        function(&result, nullptr, nullptr, (int)args.size(), args.data());
        for (RValue& arg : args) RValue_Free(&arg);
        return result.val;
    }
    static double Get(const std::string& url) { return Call(F_HttpGet, {Str(url.c_str())}); }

    std::function<void()> onEvent;
};
TestHttpServer* HttpBuiltinTest::server;

std::string Id(double id) { return std::to_string((int)id); }

TEST_F(HttpBuiltinTest, OnlyHttpAndHttpsUrlsMakeRequests)
{
    AsyncRequest_FreeAll();  // the start-up's own events (the arcade pad's) aside
    // A refused URL must return -1 at once, use up no id and queue nothing, so no event can follow
    // it.
    int before = AsyncRequest_NextId;
    for (const char* url : {"ftp://127.0.0.1/", "HTTP://127.0.0.1/", "Https://x/", "http:/x", "", "file:///etc/passwd"}) {
        EXPECT_EQ(Get(url), -1) << url;
        EXPECT_EQ(Call(F_HttpPostString, {Str(url), Str("a=1")}), -1) << url;
        EXPECT_EQ(Call(F_HttpGetFile, {Str(url), Str("f.txt")}), -1) << url;
        EXPECT_EQ(Call(F_HttpRequest, {Str(url), Str("GET"), Real(-1), Str("")}), -1) << url;
    }
    EXPECT_EQ(AsyncRequest_NextId, before);
    EXPECT_EQ(AsyncRequestList, nullptr);
}

TEST_F(HttpBuiltinTest, GetAndPostRepliesArriveAsEvent62WithTheirMaps)
{
    double get = Get(Url("/_/echo"));
    double post = Call(F_HttpPostString, {Str(Url("/_/echo").c_str()), Str("a=1&b=2")});
    double missing = Get(Url("/_/status/404"));
    double zero = Get(Url("/_/zero"));
    double moved = Get(Url("/_/redirect"));
    // Ids are handed out one by one in call order, so the fifth request has the first id plus 4.
    EXPECT_EQ(post, get + 1);
    EXPECT_EQ(moved, get + 4);
    Drain(5);
    std::map<std::string, Event> byId;
    // Replies may arrive in another order than the requests were made, so each is looked up by its
    // id.
    for (const Event& event : events) byId[event.fields.at("id")] = event;

    const Event& g = byId[Id(get)];
    EXPECT_EQ(g.fields.size(), 6u);
    EXPECT_EQ(g.fields.at("url"), Url("/_/echo"));
    // rfind with position 0 is a prefix test: it looks for a match at the very start only.
    EXPECT_EQ(g.fields.at("result").rfind("GET /_/echo\n", 0), 0u) << g.fields.at("result");
    EXPECT_EQ(g.fields.at("http_status"), "200");
    EXPECT_EQ(g.fields.at("status"), "0");
    EXPECT_EQ(g.headers.at("X-Reply"), "yes");
    EXPECT_EQ(g.headers.at("X-Twice"), "first");  // a repeated name keeps its first value
    EXPECT_EQ(g.headers.at("Content-Type"), "text/plain");

    const std::string& sent = byId[Id(post)].fields.at("result");
    EXPECT_EQ(sent.rfind("POST /_/echo\n", 0), 0u) << sent;
    EXPECT_NE(sent.find("Content-Type: application/x-www-form-urlencoded\n"), std::string::npos) << sent;
    // Two line feeds and the seven characters of the form data make nine. The comparison shows
    // that the body follows the blank line and that nothing comes after it.
    EXPECT_EQ(sent.substr(sent.size() - 9), "\n\na=1&b=2") << sent;

    EXPECT_EQ(byId[Id(missing)].fields.at("http_status"), "404");
    // status tells whether the transfer worked, not what the server thought of it: a complete 404
    // reply has status 0 and keeps its body.
    EXPECT_EQ(byId[Id(missing)].fields.at("status"), "0");
    EXPECT_EQ(byId[Id(missing)].fields.at("result"), "status body");
    EXPECT_EQ(byId[Id(zero)].fields.at("result"), "ab");  // text stops at a zero byte
    // After a redirect the event names the address that finally answered, not the one requested.
    EXPECT_EQ(byId[Id(moved)].fields.at("url"), Url("/_/echo"));
    EXPECT_EQ(byId[Id(moved)].fields.at("http_status"), "200");
    // Every map and request is gone after its event.
    EXPECT_EQ(AsyncRequestList, nullptr);
    EXPECT_EQ(DS_GetMap(atoi(g.fields.at("response_headers").c_str())), nullptr);
}

TEST_F(HttpBuiltinTest, FailedTransfersReachTheGameAsFailures)
{
    // The last limit is 1048576 bytes, so the reply of 2000000 requested below goes over it.
    HttpClient_SetLimits({5, 1, 1 << 20});
    struct Case {
        const char* what;
        std::string url;
        const char* httpStatus;
    } cases[] = {
        {"closed mid-reply", Url("/_/close"), "500"},
        {"past the time-out", Url("/_/slow/5"), "0"},
        {"past the reply cap", Url("/_/large/2000000"), "500"},
        {"nothing listening", "http://127.0.0.1:1/", "0"},
    };
    std::map<std::string, const Case*> byId;
    // The map keeps pointers into cases, which stays in place until the test ends.
    for (const Case& c : cases) byId[Id(Get(c.url))] = &c;
    Drain(4);
    for (const Event& event : events) {
        const Case& c = *byId.at(event.fields.at("id"));
        EXPECT_EQ(event.fields.at("status"), "-1") << c.what;
        EXPECT_EQ(event.fields.at("http_status"), c.httpStatus) << c.what;
        EXPECT_FALSE(event.fields.at("result").empty()) << c.what;  // the failure's description
        EXPECT_TRUE(event.headers.empty()) << c.what;
    }
}

// An HTTP library that cannot be loaded fails each request as a transfer
// that cannot connect does: an event with status -1 and the reason, for the
// request made while the library loads and for one made after.
TEST_F(HttpBuiltinTest, WithoutTheHttpLibraryRequestsFailAsEvents)
{
    HttpClient_SetLibraryFile("libcurl-missing.so.4");
    double first = Get(Url("/_/echo"));
    // Waits for the first failure before the second request is made, so that one starts after the
    // load has already failed. The order of events is therefore known, and they can be checked by
    // index.
    Drain(1);
    double second = Get(Url("/_/echo"));
    Drain(2);
    HttpClient_SetLibraryFile(nullptr);
    for (size_t i = 0; i < 2; i++) {
        const Event& event = events[i];
        EXPECT_EQ(event.fields.at("id"), Id(i == 0 ? first : second));
        EXPECT_EQ(event.fields.at("status"), "-1");
        EXPECT_EQ(event.fields.at("http_status"), "0");
        EXPECT_NE(event.fields.at("result").find("libcurl-missing.so.4"), std::string::npos) << event.fields.at("result");
    }
    // The system's library serves the next request.
    Get(Url("/_/echo"));
    Drain(3);
    EXPECT_EQ(events[2].fields.at("status"), "0");
}

TEST_F(HttpBuiltinTest, GeneralRequestsSendMethodHeadersAndABodyFromTextOrBuffer)
{
    // The second entry holds a number and no string; it must be sent as the text "7". The
    // temporary vector lives until the end of this statement, long enough for the call.
    int headers = DS_MapCreateFromPairs(2, std::vector<DSMapPair>{{"X-Game", 0, "on"}, {"X-Number", 7, nullptr}}.data());
    // The type of the last argument decides: a string is the body itself, a real is a buffer
    // handle. For the headers, -1 stands for no map.
    double text = Call(F_HttpRequest, {Str(Url("/_/echo").c_str()), Str("PUT"), Real(headers), Str("the body")});

    // A written buffer's text up to its first zero byte, never past its end.
    int zeroed = Buffer_Create(16, eBuffer_Fixed, 1);
    // Copies seven characters and the closing zero, eight bytes in all. memcpy does not move the
    // buffer's position, so it is set by hand; the position marks how much was written.
    memcpy(Buffer_Get(zeroed)->data, "abc\0def", 8);
    Buffer_Get(zeroed)->position = 8;
    int full = Buffer_Create(4, eBuffer_Fixed, 1);
    // Four bytes fill the buffer with no zero byte among them, so only the position can end the
    // body; a plain C string read would run past the data.
    memcpy(Buffer_Get(full)->data, "wxyz", 4);
    Buffer_Get(full)->position = 4;
    double fromZeroed = Call(F_HttpRequest, {Str(Url("/_/echo").c_str()), Str("POST"), Real(-1), Real(zeroed)});
    double fromFull = Call(F_HttpRequest, {Str(Url("/_/echo").c_str()), Str("POST"), Real(-1), Real(full)});
    double noBody = Call(F_HttpRequest, {Str(Url("/_/echo").c_str()), Str("DELETE"), Real(-1), Str("")});
    Drain(4);
    std::map<std::string, std::string> results;
    for (const Event& event : events) results[event.fields.at("id")] = event.fields.at("result");

    const std::string& put = results[Id(text)];
    EXPECT_EQ(put.rfind("PUT /_/echo\n", 0), 0u) << put;
    EXPECT_NE(put.find("X-Game: on\n"), std::string::npos) << put;
    EXPECT_NE(put.find("X-Number: 7\n"), std::string::npos) << put;
    EXPECT_EQ(put.substr(put.size() - 10), "\n\nthe body") << put;
    // The body is "abc" alone: the text stops at the zero byte, though the position was 8.
    EXPECT_EQ(results[Id(fromZeroed)].substr(results[Id(fromZeroed)].size() - 5), "\n\nabc");
    EXPECT_EQ(results[Id(fromFull)].substr(results[Id(fromFull)].size() - 6), "\n\nwxyz");
    EXPECT_EQ(results[Id(noBody)].rfind("DELETE /_/echo\n", 0), 0u);
    EXPECT_NE(results[Id(noBody)].find("Content-Length: 0\n"), std::string::npos) << results[Id(noBody)];
    // The requests leave the caller's header map alone, so it is still the test's to destroy.
    DS_MapDestroy(headers);
}

// The buffer is held by the request: deleted, it gets nothing, and a buffer
// the game made in its slot meanwhile gets nothing either.
TEST_F(HttpBuiltinTest, ABufferAtPositionZeroReceivesTheReply)
{
    // At position 0 there is nothing to send, so the buffer is the target for the reply instead.
    // It starts at 4 bytes and has to grow to take 300000.
    int target = Buffer_Create(4, eBuffer_Grow, 1);
    double id = Call(F_HttpRequest, {Str(Url("/_/large/300000").c_str()), Str("GET"), Real(-1), Real(target)});
    int failing = Buffer_Create(4, eBuffer_Grow, 1);
    double failed = Call(F_HttpRequest, {Str(Url("/_/close").c_str()), Str("GET"), Real(-1), Real(failing)});
    int gone = Buffer_Create(4, eBuffer_Grow, 1);
    double lost = Call(F_HttpRequest, {Str(Url("/_/large/10").c_str()), Str("GET"), Real(-1), Real(gone)});
    int replaced = Buffer_Create(4, eBuffer_Grow, 1);
    double misdirected = Call(F_HttpRequest, {Str(Url("/_/large/10").c_str()), Str("GET"), Real(-1), Real(replaced)});
    Buffer_Delete(replaced);
    // The new buffer must get the same handle, or the test would not cover a reused slot. That is
    // why gone is deleted only afterwards: freed earlier, its slot might have been taken instead.
    ASSERT_EQ(Buffer_Create(4, eBuffer_Grow, 1), replaced);
    Buffer_Delete(gone);
    Drain(4);
    std::map<std::string, Event> byId;
    for (const Event& event : events) byId[event.fields.at("id")] = event;

    const Event& filled = byId[Id(id)];
    // With a target buffer, result is the number of bytes received rather than the text.
    EXPECT_EQ(filled.fields.at("result"), "300000");
    EXPECT_EQ(filled.fields.at("contentLength"), "300000");
    EXPECT_EQ(filled.fields.at("sizeDownloaded"), "300000");
    EXPECT_EQ(filled.fields.at("status"), "0");
    EXPECT_EQ(filled.fields.size(), 8u);
    IBuffer* buffer = Buffer_Get(target);
    // Growing may leave spare room, so the size is only a lower bound. The check is fatal because
    // the loop below reads all 300000 bytes.
    ASSERT_GE(buffer->size, 300000);
    EXPECT_EQ(buffer->position, 300000);
    bool same = true;
    // The expected byte is the index modulo 251, so the last one, at 299999, is 54. As 251 does
    // not divide powers of two, a lost block of 4096 bytes would shift the pattern by 80 and be
    // noticed. One flag collects the result to avoid a report for each byte.
    for (int i = 0; i < 300000; i++) same &= buffer->data[i] == (uint8_t)(i % 251);
    EXPECT_TRUE(same);

    // The deleted buffer's reply goes nowhere, also not into its successor.
    for (double deleted : {lost, misdirected}) {
        // A deleted target gives result -1, while a failed transfer into a live buffer gives 0.
        EXPECT_EQ(byId[Id(deleted)].fields.at("status"), "-1");
        EXPECT_EQ(byId[Id(deleted)].fields.at("result"), "-1");
    }
    EXPECT_EQ(Buffer_Get(replaced)->position, 0);
    EXPECT_EQ(Buffer_Get(replaced)->size, 4);
    EXPECT_EQ(Buffer_Get(replaced)->data[0], 0);
    // A failure writes nothing into the buffer.
    EXPECT_EQ(byId[Id(failed)].fields.at("status"), "-1");
    EXPECT_EQ(byId[Id(failed)].fields.at("result"), "0");
    EXPECT_EQ(Buffer_Get(failing)->position, 0);
    EXPECT_EQ(Buffer_Get(failing)->data[0], 0);
}

TEST_F(HttpBuiltinTest, GetFileWritesWholeRepliesOnlyInsideTheSaveArea)
{
    TempRoots roots;
    std::filesystem::create_directories(roots.save + "keep");
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the request that must not damage it.
    std::ofstream(roots.save + "keep/old.bin") << "old";
    double whole = Call(F_HttpGetFile, {Str(Url("/_/large/200000").c_str()), Str("deep/er/got.bin")});
    // The reply breaks off midway, so the file already there has to keep its content.
    double broken = Call(F_HttpGetFile, {Str(Url("/_/close").c_str()), Str("keep/old.bin")});
    double outside = Call(F_HttpGetFile, {Str(Url("/_/large/10").c_str()), Str("../escaped.bin")});
    // This path lies within the test's own base folder but outside the save area, and an absolute
    // name is refused for that.
    double absolute = Call(F_HttpGetFile, {Str(Url("/_/large/10").c_str()), Str((roots.base + "/abs.bin").c_str())});
    Drain(4);
    std::map<std::string, Event> byId;
    for (const Event& event : events) byId[event.fields.at("id")] = event;

    EXPECT_EQ(byId[Id(whole)].fields.at("status"), "0");
    // result carries the full path of the written file, not the name passed in; the missing
    // folders were made on the way.
    EXPECT_EQ(byId[Id(whole)].fields.at("result"), roots.save + "deep/er/got.bin");
    EXPECT_EQ(std::filesystem::file_size(roots.save + "deep/er/got.bin"), 200000u);
    EXPECT_EQ(byId[Id(broken)].fields.at("status"), "-1");
    EXPECT_EQ(roots.Get("save/keep/old.bin"), "old");
    // A refused name fails the request, whose event still names its URL.
    for (double id : {outside, absolute}) {
        // Unlike a bad URL, a bad file name still gets an id and is answered by a failure event.
        EXPECT_EQ(byId[Id(id)].fields.at("status"), "-1");
        EXPECT_EQ(byId[Id(id)].fields.at("url"), Url("/_/large/10"));
    }
    EXPECT_FALSE(std::filesystem::exists(roots.base + "/escaped.bin"));
    EXPECT_FALSE(std::filesystem::exists(roots.base + "/abs.bin"));
    // No temporary file stays anywhere.
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(roots.base)) files += entry.is_regular_file();
    // The two are got.bin and old.bin.
    EXPECT_EQ(files, 2u);
}

// An event that destroys its own header map and async_load, and starts a new
// request while the drain walks the list.
TEST_F(HttpBuiltinTest, AnEventMayDestroyItsMapsAndMakeRequests)
{
    double again = -1;
    // The callback refers to locals of this test, so no event may arrive after the body ends; the
    // final check that the list is empty covers that.
    onEvent = [&] {
        int headers = atoi(events.back().fields.at("response_headers").c_str());
        DS_MapDestroy(headers);
        DS_MapCreateFromPairs(0, nullptr);  // may take the freed slot
        DS_MapDestroy(AsyncLoad);
        // Only the first event starts a request. Without the test on again, each reply would start
        // another and the drain would never settle at two.
        if (again < 0) again = Get(Url("/_/echo"));
    };
    double first = Get(Url("/_/echo"));
    Drain(2);
    EXPECT_EQ(events[0].fields.at("id"), Id(first));
    EXPECT_EQ(events[1].fields.at("id"), Id(again));
    EXPECT_EQ(AsyncRequestList, nullptr);
}

}  // namespace
