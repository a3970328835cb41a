/*
 * Tests the global list of asynchronous requests, which HTTP requests and posted map events share
 * along with one id counter. The tests add entries, hand replies to LoadSave_HttpComplete
 * themselves and inspect the list nodes directly. They also check who owns the maps and buffers
 * attached to an entry when the list is freed. The fixture resets the runner around each test
 * because the list and the handle tables are global.
 */
#include "io/LoadSaveFOpen.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "core/MemoryManager.h"
#include "host/Runner_Reset.h"
#include "io/Buffer_Manager.h"

namespace {

class RequestListTest : public ::testing::Test {
protected:
    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override { Runner_ResetAll(); }

    static std::vector<int> Ids()
    {
        // Ids are collected from head to tail, so the result shows the list's order as well as its
        // contents.
        std::vector<int> ids;
        for (HTTP_REQ_CONTEXT* r = AsyncRequestList; r; r = r->next) ids.push_back(r->id);
        return ids;
    }

    static std::map<std::string, std::string> Headers(const HTTP_REQ_CONTEXT* request)
    {
        std::map<std::string, std::string> headers;
        // The request's header map must still exist and hold only string keys and values, since
        // both are read as text unchecked.
        CDS_Map* map = DS_GetMap(request->headerMap);
        for (RValue* key = map->FindFirst(); key; key = map->FindNext(key))
            headers[key->pRefString->text] = map->Find(key)->value.pRefString->text;
        return headers;
    }
};

int NoEvent(HTTP_REQ_CONTEXT*, void*, int32_t*) { return 59; }

TEST_F(RequestListTest, HttpRequestsGoAtTheHeadAndMapEventsAtTheTail)
{
    // Expected ids are counted from here, so the test does not depend on the counter's starting
    // value.
    int first = AsyncRequest_NextId;
    int a = LoadSave_HttpGet("http://a", 0, NoEvent, nullptr, nullptr);
    Async_PostMapEvent(DS_MapCreateFromPairs(0, nullptr), 70);
    Async_PostMapEvent(DS_MapCreateFromPairs(0, nullptr), 71);
    int b = LoadSave_HttpGet("http://b", 0, NoEvent, nullptr, nullptr);
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, first + 3);
    // The second request went in front of the first, while both events were appended: ids +3, +0,
    // +1, +2.
    EXPECT_EQ(Ids(), (std::vector<int>{first + 3, first, first + 1, first + 2}));
    HTTP_REQ_CONTEXT* get = AsyncRequestList;
    EXPECT_EQ(get->status, ASYNC_STATUS_PENDING);
    EXPECT_EQ(get->dataSize, HTTP_REQUEST_DATA_SIZE);
    EXPECT_EQ(get->data[0], 0xFF);
    EXPECT_EQ(get->received, 0);
    EXPECT_EQ(get->expectedSize, -1);
    EXPECT_EQ(get->httpStatus, 200);
    EXPECT_STREQ(get->url, "http://b");
    // Two steps from the head is the first map event, which is complete as soon as it is posted
    // and has no address.
    EXPECT_EQ(get->next->next->status, ASYNC_STATUS_COMPLETE);
    EXPECT_EQ(get->next->next->url, nullptr);
}

TEST_F(RequestListTest, CompletionParsesHeadersAndCopiesTheReply)
{
    int id = LoadSave_HttpGet("http://a", 0, NoEvent, nullptr, nullptr);
    // The blank line does not end the headers, the line without a colon is skipped, and the
    // repeated X-A keeps its first value.
    LoadSave_HttpComplete("body", 404, "Content-Type: text/html\r\n\r\nX-A: 1\r\nno colon here\r\nX-A: 2\r\n", id, 4,
                          "http://final");
    HTTP_REQ_CONTEXT* request = AsyncRequestList;
    EXPECT_EQ(request->status, ASYNC_STATUS_COMPLETE);
    EXPECT_EQ(request->httpStatus, 404);
    EXPECT_STREQ(request->url, "http://final");
    // Four bytes were passed; the fifth is the terminator that lets the reply be read as a C
    // string.
    EXPECT_EQ(request->received, 5);
    EXPECT_EQ(request->dataSize, 5);
    EXPECT_STREQ((const char*)request->data, "body");
    EXPECT_EQ(Headers(request), (std::map<std::string, std::string>{{"Content-Type", "text/html"}, {"X-A", "1"}}));
    // An unknown id changes nothing; null data keeps the reply.
    LoadSave_HttpComplete("x", 500, nullptr, id + 100, 1, nullptr);
    LoadSave_HttpComplete(nullptr, 201, nullptr, id, 0, nullptr);
    EXPECT_EQ(request->httpStatus, 201);
    EXPECT_STREQ((const char*)request->data, "body");
}

TEST_F(RequestListTest, AHeaderMapDestroyedByAScriptIsNotDestroyedAgain)
{
    LoadSave_HttpGet("http://a", 0, NoEvent, nullptr, nullptr);
    int headers = AsyncRequestList->headerMap;
    DS_MapDestroy(headers);
    int reused = DS_MapCreateFromPairs(0, nullptr);
    // The test depends on the new map getting the old handle; otherwise the request's stale handle
    // would refer to nothing and the final check would prove little.
    ASSERT_EQ(reused, headers);
    AsyncRequest_FreeAll();
    // The request still carries this number, but the map behind it now belongs to someone else and
    // has to survive.
    EXPECT_NE(DS_GetMap(reused), nullptr);
    DS_MapDestroy(reused);
}

TEST_F(RequestListTest, FreeingTheListDropsUnsentMapsAndBuffers)
{
    int map = DS_MapCreateFromPairs(0, nullptr);
    int buffer = Buffer_Create(4, eBuffer_Fixed, 1);
    // Posting hands both over to the list entry, so freeing an undelivered event must release the
    // map and the buffer too.
    Async_PostMapBufferEvent(map, buffer, 73);
    AsyncRequest_FreeAll();
    EXPECT_EQ(AsyncRequestList, nullptr);
    EXPECT_EQ(DS_GetMap(map), nullptr);
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
}

}  // namespace
