// The HTTP client against a loopback server the tests start: replies in
// memory and in files, failures, time-outs, the reply cap, and the two
// header texts (reply lines gathered, request lines split).
#include "io/HttpClient.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestHttpServer.h"
#include "host/Runner_Reset.h"

namespace {

// Holds copies of what one transfer reported, so a test can look at it after the callback has
// returned. The start values differ from a real report: httpStatus is -1 until Record runs, while
// a transfer that got no reply reports 0.
struct Outcome {
    bool done = false;
    bool failed = false;
    int httpStatus = -1;
    std::string error, body, headers, finalUrl;
    bool bodyNull = false;
};

// The context is the Outcome given to HttpClient_Start, so that object has to stay at its address
// until the transfer has reported or was cancelled.
void Record(const HttpTransferResult* result, void* context)
{
    auto* outcome = (Outcome*)context;
    outcome->done = true;
    outcome->failed = result->failed;
    outcome->httpStatus = result->httpStatus;
    outcome->error = result->error;
    // Kept apart from the text because a null body and an empty one both leave outcome->body
    // empty; file transfers are expected to give null.
    outcome->bodyNull = result->body == nullptr;
    if (result->body != nullptr) outcome->body.assign((const char*)result->body, (size_t)result->bodyLength);
    outcome->headers = result->headerText != nullptr ? result->headerText : "";
    outcome->finalUrl = result->finalUrl != nullptr ? result->finalUrl : "";
}

// One loopback server serves the whole suite, while each test gets a folder of its own and a
// client reset before and after it. Fetch and Get cover the single transfer; tests that need
// several at once, or a handle, call HttpClient_Start themselves.
class HttpClientTest : public ::testing::Test {
protected:
    std::string folder;
    static TestHttpServer* server;

    static void SetUpTestSuite()
    {
        static std::string served = std::filesystem::temp_directory_path() / "lchttpserved";
        std::filesystem::create_directories(served);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the server starts.
        std::ofstream(served + "/file.txt") << "a served file";
        server = new TestHttpServer(served);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        Runner_ResetAll();
        // A fatal failure in SetUp makes the framework skip the test body, so no test builds URLs
        // for a server that has no port.
        ASSERT_GT(server->port, 0);
        // Needed before each test, because TearDown leaves the client offline.
        HttpClient_SetOffline(false);
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and
        // not a literal. realpath then resolves links in the path, such as a linked /tmp.
        char pattern[] = "/tmp/lchttpXXXXXX";
        char real[PATH_MAX];
        folder = realpath(mkdtemp(pattern), real);
    }
    void TearDown() override
    {
        Runner_ResetAll();
        HttpClient_SetOffline(true);
        std::filesystem::remove_all(folder);
    }

    static std::string Url(const std::string& path)
    {
        return "http://127.0.0.1:" + std::to_string(server->port) + path;
    }
    std::string Path(const std::string& name) const { return folder + "/" + name; }

    // Polls until every outcome is done (bounded: 20 s).
    static void Wait(std::vector<Outcome*> outcomes)
    {
        // The steady clock is used because a change of the system time must not shorten or stretch
        // the limit.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            bool all = true;
            for (Outcome* outcome : outcomes) all &= outcome->done;
            // Running out of time is not reported here, so callers check done themselves. Testing
            // before the poll also lets transfers that ended inside HttpClient_Start return at
            // once.
            if (all || std::chrono::steady_clock::now() > until) return;
            HttpClient_Poll();
            usleep(1000);
        }
    }
    // Runs one transfer to its end. It works whether the callback comes during HttpClient_Start or
    // during a later poll, since Wait looks at done first.
    static Outcome Fetch(const HttpTransferSpec& spec)
    {
        Outcome outcome;
        HttpClient_Start(spec, Record, &outcome);
        Wait({&outcome});
        EXPECT_TRUE(outcome.done) << spec.url;
        return outcome;
    }
    static Outcome Get(const std::string& url)
    {
        HttpTransferSpec spec;
        // The spec holds a bare pointer into url. A temporary such as Get(Url("/x")) lives until
        // the end of the caller's full expression, so the pointer is good for the whole fetch.
        spec.url = url.c_str();
        return Fetch(spec);
    }
    // A file that cannot be opened reads as an empty string, so comparing with a non-empty text
    // also proves that the file exists.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Lists what lies directly in the test's folder, in no fixed order, which is why tests look at
    // the count and not at positions.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }
};
TestHttpServer* HttpClientTest::server;

// Byte i is i % 251, the pattern expected from /_/large. As 251 is prime, blocks of a power of two
// do not line up with it: byte 4096 is 80, not 0, so a lost or doubled block shows up.
std::string Large(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; i++) bytes[i] = (char)(i % 251);
    return bytes;
}

TEST_F(HttpClientTest, AGetKeepsTheReplyTheStatusAndTheLastResponsesHeaders)
{
    Outcome plain = Get(Url("/_/echo"));
    EXPECT_FALSE(plain.failed);
    EXPECT_EQ(plain.httpStatus, 200);
    // rfind with position 0 can match at the start alone, so a result of 0 means that the body
    // begins with this text.
    EXPECT_EQ(plain.body.rfind("GET /_/echo\n", 0), 0u) << plain.body;
    EXPECT_NE(plain.headers.find("X-Reply: yes\r\n"), std::string::npos) << plain.headers;
    EXPECT_NE(plain.headers.find("X-Twice: first\r\nX-Twice: second\r\n"), std::string::npos);
    // Together with the next check this proves that no status line is among the headers, neither
    // first nor after a line end.
    EXPECT_NE(plain.headers.rfind("HTTP/", 0), 0u);
    EXPECT_EQ(plain.headers.find("\nHTTP/"), std::string::npos);

    // A redirect is followed: the final URL and only the final reply's headers.
    Outcome moved = Get(Url("/_/redirect"));
    EXPECT_FALSE(moved.failed);
    EXPECT_EQ(moved.httpStatus, 200);
    EXPECT_EQ(moved.finalUrl, Url("/_/echo"));
    EXPECT_EQ(moved.headers.find("Location"), std::string::npos) << moved.headers;
    EXPECT_NE(moved.headers.find("X-Reply: yes"), std::string::npos);

    // An error status is a reply like any other.
    Outcome missing = Get(Url("/_/status/404"));
    EXPECT_FALSE(missing.failed);
    EXPECT_EQ(missing.httpStatus, 404);
    EXPECT_EQ(missing.body, "status body");

    // A reply with a zero byte keeps every byte.
    EXPECT_EQ(Get(Url("/_/zero")).body, std::string("ab\0cd", 5));
}

// The echo path answers with the request as text, so the checks on the reply body are really
// checks on what the client sent.
TEST_F(HttpClientTest, PostAndGeneralRequestsSendMethodHeadersAndBody)
{
    HttpTransferSpec form;
    std::string url = Url("/_/echo");
    form.url = url.c_str();
    form.method = "POST";
    form.formPost = true;
    form.body = "";
    Outcome empty = Fetch(form);
    EXPECT_EQ(empty.body.rfind("POST /_/echo\n", 0), 0u) << empty.body;
    EXPECT_NE(empty.body.find("Content-Type: application/x-www-form-urlencoded\n"), std::string::npos);
    EXPECT_NE(empty.body.find("Content-Length: 0\n"), std::string::npos);

    HttpTransferSpec put;
    put.url = url.c_str();
    put.method = "PUT";
    // Two of these four lines may go out. "no separator" has no ": " at all and "X-Two: a: b"
    // splits into three parts, so both are dropped, while X-Empty is sent with an empty value.
    put.headerText = "X-One: 1\r\nno separator\r\nX-Two: a: b\r\nX-Empty: \r\n";
    put.body = "payload";
    put.bodyLength = 7;
    Outcome sent = Fetch(put);
    EXPECT_EQ(sent.body.rfind("PUT /_/echo\n", 0), 0u) << sent.body;
    EXPECT_NE(sent.body.find("X-One: 1\n"), std::string::npos) << sent.body;
    EXPECT_EQ(sent.body.find("X-Two"), std::string::npos);
    EXPECT_NE(sent.body.find("X-Empty: \n"), std::string::npos) << sent.body;
    // Nine characters are the seven of "payload" and the two line ends before it: the blank line
    // closes the headers and nothing follows the body.
    EXPECT_EQ(sent.body.substr(sent.body.size() - 9), "\n\npayload");

    // A method that is not a token never reaches the network.
    HttpTransferSpec bad;
    bad.url = url.c_str();
    bad.method = "GET /x HTTP/1.1\r\nX:";
    Outcome refused;
    // Handle 0 means refused, and the callback has already run when Start returns, so the checks
    // need no Wait.
    EXPECT_EQ(HttpClient_Start(bad, Record, &refused), 0);
    EXPECT_TRUE(refused.done);
    EXPECT_TRUE(refused.failed);
}

TEST_F(HttpClientTest, FailedTransfersAreFailures)
{
    // The last limit is the reply cap, 1 << 20 = 1048576 bytes. The 2000000 byte reply breaks it,
    // while one of exactly 1048576 bytes is still taken.
    HttpClient_SetLimits({5, 1, 1 << 20});
    struct Case {
        std::string url;
        // The status survives a failure: 200 where the reply's head arrived before the transfer
        // broke, 0 where no reply came.
        int status;
    } cases[] = {
        {Url("/_/close"), 200},         // the server closes mid-reply
        {Url("/_/slow/5"), 0},          // nothing for longer than the idle time-out
        {Url("/_/large/2000000"), 200}, // past the reply cap
        {"http://127.0.0.1:1/", 0},     // nothing listens
        {"ftp://127.0.0.1/", 0},        // not HTTP
    };
    // Sized once, up front: the transfers hold pointers to the elements, and a vector that grew
    // would move them.
    std::vector<Outcome> outcomes(sizeof cases / sizeof cases[0]);
    std::vector<Outcome*> all;
    for (size_t i = 0; i < outcomes.size(); i++) {
        // This spec is gone before Wait runs, while the URL texts stay in cases until the end of
        // the test.
        HttpTransferSpec spec;
        spec.url = cases[i].url.c_str();
        HttpClient_Start(spec, Record, &outcomes[i]);
        all.push_back(&outcomes[i]);
    }
    Wait(all);
    for (size_t i = 0; i < outcomes.size(); i++) {
        EXPECT_TRUE(outcomes[i].done) << cases[i].url;
        EXPECT_TRUE(outcomes[i].failed) << cases[i].url;
        EXPECT_EQ(outcomes[i].httpStatus, cases[i].status) << cases[i].url;
        EXPECT_FALSE(outcomes[i].error.empty()) << cases[i].url;
    }
    EXPECT_NE(outcomes[2].error.find("1048576"), std::string::npos) << outcomes[2].error;
    // Just under the cap arrives whole.
    EXPECT_EQ(Get(Url("/_/large/1048576")).body, Large(1048576));
    EXPECT_EQ(HttpClient_ActiveCount(), 0);
}

TEST_F(HttpClientTest, AFileAppearsOnlyAfterACompleteTransfer)
{
    // An existing file under the target name: the transfer that breaks off must leave these old
    // bytes in place.
    std::ofstream(Path("kept.bin")) << "old";
    struct Case {
        std::string path, name;
        std::string expected;  // "" failed
    } cases[] = {
        {"/_/large/3000000", "big.bin", Large(3000000)},
        {"/_/status/404", "missing.bin", "status body"},  // a reply, though not the file hoped for
        {"/_/close", "kept.bin", ""},
        {"/file.txt", "served.txt", "a served file"},
    };
    for (const Case& c : cases) {
        HttpTransferSpec spec;
        std::string url = Url(c.path), path = Path(c.name);
        spec.url = url.c_str();
        spec.filePath = path.c_str();
        Outcome outcome = Fetch(spec);
        // An empty expected text marks the row that must fail, and Read then has to give "old".
        EXPECT_EQ(outcome.failed, c.expected.empty()) << c.path;
        EXPECT_TRUE(outcome.bodyNull);
        EXPECT_EQ(Read(path), c.expected.empty() ? "old" : c.expected) << c.path;
    }
    // No temporary file stays behind.
    EXPECT_EQ(Files().size(), 4u);

    // The development form: only plain HTTP, an error status is a failure.
    HttpTransferSpec strict;
    std::string url = Url("/_/status/404"), path = Path("strict.bin");
    strict.url = url.c_str();
    strict.filePath = path.c_str();
    // The same 404 reply that was stored as missing.bin above now counts as a failure, though its
    // status is still reported.
    strict.failOnHttpError = strict.plainHttpOnly = true;
    Outcome refused = Fetch(strict);
    EXPECT_TRUE(refused.failed);
    EXPECT_EQ(refused.httpStatus, 404);
    EXPECT_FALSE(std::filesystem::exists(path));

    // A folder that does not exist fails at once; so does no name.
    for (std::string target : {Path("none/x.bin"), std::string()}) {
        HttpTransferSpec spec;
        std::string fileUrl = Url("/file.txt");
        spec.url = fileUrl.c_str();
        // The empty string is still a file name, unlike a null filePath, so it must not turn into
        // a transfer to memory.
        spec.filePath = target.c_str();
        Outcome outcome;
        EXPECT_EQ(HttpClient_Start(spec, Record, &outcome), 0);
        EXPECT_TRUE(outcome.done && outcome.failed) << target;
    }
    // Still big.bin, missing.bin, kept.bin and served.txt: the three refused transfers added
    // nothing.
    EXPECT_EQ(Files().size(), 4u);
}

// Transfers made while the library loads wait with their handles; when it
// cannot be loaded they end failed with the reason, and a file form leaves
// no file. A waiting transfer can be cancelled and asked for its progress.
TEST_F(HttpClientTest, WithoutTheLibraryTransfersFailWithTheReason)
{
    HttpClient_SetLibraryFile("libcurl-missing.so.4");
    std::string url = Url("/file.txt"), path = Path("file.bin");
    HttpTransferSpec memory, file;
    memory.url = file.url = url.c_str();
    file.filePath = path.c_str();
    Outcome inMemory, inFile, cancelled;
    HttpClient_Start(memory, Record, &inMemory);
    HttpClient_Start(file, Record, &inFile);
    int handle = HttpClient_Start(memory, Record, &cancelled);
    // Both outcomes are allowed. If the failed load is already known, Start returns 0 and has
    // reported; otherwise the transfer waits under a handle and can be cancelled.
    if (handle > 0) {
        // -5 is not an expected answer, so the checks show that Progress wrote both numbers: 0
        // bytes received and -1 for a length not yet known.
        int64_t received = -5, expected = -5;
        EXPECT_TRUE(HttpClient_Progress(handle, &received, &expected));
        EXPECT_EQ(received, 0);
        EXPECT_EQ(expected, -1);
        HttpClient_Cancel(handle);
    }
    Wait({&inMemory, &inFile});
    for (Outcome* outcome : {&inMemory, &inFile}) {
        EXPECT_TRUE(outcome->done && outcome->failed);
        EXPECT_EQ(outcome->httpStatus, 0);
        EXPECT_NE(outcome->error.find("cannot load the HTTP library"), std::string::npos) << outcome->error;
        EXPECT_NE(outcome->error.find("libcurl-missing.so.4"), std::string::npos) << outcome->error;
    }
    // True in both cases: a refused transfer has reported, a cancelled one stays silent.
    EXPECT_EQ(cancelled.done, handle == 0);
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(HttpClient_ActiveCount(), 0);

    // Pointed back at the system's library, transfers go through.
    HttpClient_SetLibraryFile(nullptr);
    // Also shows that the failed load is not held against the client once the library file
    // changes.
    EXPECT_EQ(Get(url).body, "a served file");
}

TEST_F(HttpClientTest, ACancelledTransferReportsNothingAndLeavesNoFile)
{
    HttpTransferSpec spec;
    // The slow path holds its reply back, so the transfer is still under way when it is cancelled.
    std::string url = Url("/_/slow/1"), path = Path("late.bin");
    spec.url = url.c_str();
    spec.filePath = path.c_str();
    Outcome outcome;
    int handle = HttpClient_Start(spec, Record, &outcome);
    ASSERT_GT(handle, 0);
    HttpClient_Poll();
    int64_t received = -5, expected = -5;
    EXPECT_TRUE(HttpClient_Progress(handle, &received, &expected));
    EXPECT_EQ(received, 0);
    HttpClient_Cancel(handle);
    // The handle is dead right after the cancel, before any further poll.
    EXPECT_FALSE(HttpClient_Progress(handle, &received, &expected));
    EXPECT_EQ(HttpClient_ActiveCount(), 0);
    // Gives a late report the chance to arrive before done is checked.
    HttpClient_Poll();
    EXPECT_FALSE(outcome.done);
    EXPECT_TRUE(Files().empty());
}

TEST(HttpHeaderText, ReplyLinesBecomeNameValueLinesOfTheLastResponse)
{
    // Row one trims blanks before a value but keeps those after it. In row two the second status
    // line clears what was gathered, so Location is gone. Row three drops lines without a name,
    // folded lines and a value with a bare \r; row four drops a line with a zero byte and turns a
    // lone \n into \r\n.
    struct Case {
        std::vector<std::string> lines;
        std::string text;
    } cases[] = {
        {{"HTTP/1.1 200 OK\r\n", "A: 1\r\n", "B:2\r\n", "C: \t three \r\n", "\r\n"}, "A: 1\r\nB: 2\r\nC: three \r\n"},
        {{"HTTP/1.1 302 Found\r\n", "Location: /x\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "D: 4\r\n"}, "D: 4\r\n"},
        {{"no colon\r\n", ": no name\r\n", " folded: x\r\n", "E: e\rf\r\n", "Empty:\r\n"}, "Empty: \r\n"},
        {{std::string("N: a\0b\r\n", 8), "F: f\n"}, "F: f\r\n"},
    };
    for (const Case& c : cases) {
        std::string text;
        for (const std::string& line : c.lines) HttpClient_AddReplyHeaderLine(&text, line.data(), line.size());
        EXPECT_EQ(text, c.text);
    }
}

TEST(HttpHeaderText, RequestLinesSplitIntoExactlyTwoParts)
{
    // "B: x: y" has three parts and is dropped, and a last line needs no line end. An empty value
    // comes out as "E;", the form in which libcurl takes a header without a value.
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"A: 1\r\nno separator\r\nB: x: y\r\n", {"A: 1"}},
        {"A: 1\r\nB: 2", {"A: 1", "B: 2"}},
        {"E: \r\n: nameless\r\n\r\n", {"E;"}},
        {"C: 1\nD: 2\r\nF: a\rb\r\n", {}},  // a lone line end would start another header
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        // The lambda captures nothing, so it can serve as a plain function pointer; the vector
        // reaches it through the context argument.
        int count = HttpClient_SplitRequestHeaders(
            c.text, [](const std::string& line, void* out) { ((std::vector<std::string>*)out)->push_back(line); },
            &lines);
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(count, (int)c.lines.size());
    }
}

}  // namespace
