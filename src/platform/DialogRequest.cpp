// Asynchronous dialog requests: see the header.
#include "platform/DialogRequest.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/DS_Native.h"
#include "core/MemoryManager.h"
#include "platform/DialogState.h"

// Keeps asynchronous dialogs in a queue linked through nextDialog and shows one at a time, the
// oldest first. New requests go in at the head, so the oldest is at the tail. A press ends in
// Complete, which stores text and status in the request and marks it complete; the request's
// process function then builds the ds_map for the game, or calls an alert's callback, and Finish
// unqueues the request and puts up the next. The queue only links requests and does not free them;
// a deleted request unlinks itself.
DIALOG_REQ_CONTEXT* DialogRequest_Queue() { return g_Dialog.queue; }

static const int DIALOG_EVENT = 63;

// The request keeps its own copies, as the caller's texts may be gone by the time its turn comes.
// They come from strdup, so the destructor uses free and not MEMORY_FREE.
static char* CopyText(const char* text) { return text != nullptr ? strdup(text) : nullptr; }

static int InputDone(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncMap);
static int QuestionDone(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncMap);
static int MessageDone(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncMap);
static int LoginDone(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncMap);
static int AlertDone(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncMap);

static AsyncProcessFn CompletionOf(DialogKind kind)
{
    switch (kind) {
    case DIALOG_INPUT_QUERY: return InputDone;
    case DIALOG_QUESTION: return QuestionDone;
    case DIALOG_MESSAGE: return MessageDone;
    default: return LoginDone;
    }
}

// The back end's pass while this request is the one on screen.
static void PollDialog(HTTP_REQ_CONTEXT* request)
{
    const DialogBackend* backend = Dialog_GetBackend();
    // Requests whose turn has not come, and those already answered, are passed over.
    if (request->id == g_Dialog.pendingId && backend->poll != nullptr)
        backend->poll(static_cast<DIALOG_REQ_CONTEXT*>(request)->kind);
}

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(DialogKind kind, const char* text1, const char* text2, const char* text3)
    : HTTP_REQ_CONTEXT(nullptr, 0, CompletionOf(kind), nullptr, nullptr, false), nextDialog(nullptr),
      text1(CopyText(text1)), text2(CopyText(text2)), text3(CopyText(text3)), kind(kind), yesTitle(nullptr),
      noTitle(nullptr), answered(nullptr)
{
    mark = 1;
    poll = PollDialog;
}

// Walks the links rather than the requests, so the head needs no case of its own. A request that
// is not queued is left as it is, which lets the destructor run after Finish.
static void Unqueue(DIALOG_REQ_CONTEXT* request)
{
    for (DIALOG_REQ_CONTEXT** link = &g_Dialog.queue; *link != nullptr; link = &(*link)->nextDialog) {
        if (*link == request) {
            *link = request->nextDialog;
            request->nextDialog = nullptr;
            return;
        }
    }
}

// A request freed with the list (game end) leaves the queue with it, and
// its view no longer waits for it.
DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT()
{
    Unqueue(this);
    // Otherwise a later press would be meant for a request that is gone.
    if (g_Dialog.pendingId == id) g_Dialog.pendingId = -1;
    free(text1);
    free(text2);
    free(text3);
    free(yesTitle);
    free(noTitle);
}

void DialogRequest_ShowNext()
{
    DIALOG_REQ_CONTEXT* oldest = g_Dialog.queue;
    if (oldest == nullptr) return;
    while (oldest->nextDialog != nullptr) oldest = oldest->nextDialog;
    switch (oldest->kind) {
    case DIALOG_INPUT_QUERY: InputQuery_ShowAsync(oldest->text1, oldest->text2, oldest->text3, oldest->id); break;
    case DIALOG_QUESTION:
        ShowQuestion_ShowAsync(oldest->text1, oldest->text2, oldest->id, oldest->yesTitle, oldest->noTitle);
        break;
    case DIALOG_MESSAGE: ShowMessage_ShowAsync(oldest->text1, oldest->text2, oldest->id); break;
    default: LoginDialog_ShowAsync(oldest->text1, oldest->text2, oldest->id); break;
    }
}

static int Queue(DIALOG_REQ_CONTEXT* request)
{
    int id = request->id;
    // Tested before linking, as the queue is never empty afterwards. Only a request that finds the
    // queue empty goes up here; the others wait for Finish.
    bool wasEmpty = g_Dialog.queue == nullptr;
    request->nextDialog = g_Dialog.queue;
    g_Dialog.queue = request;
    if (wasEmpty) DialogRequest_ShowNext();
    return id;
}

static int Add(DialogKind kind, const char* text1, const char* text2, const char* text3)
{
    return Queue(new DIALOG_REQ_CONTEXT(kind, text1, text2, text3));
}

int DialogRequest_AddAlert(const char* text, const char* yesTitle, const char* noTitle, void (*answered)(bool yes))
{
    // The text goes in as the question, with no caption. Titles, callback and process are set
    // before Queue, because Queue may put the view up at once.
    DIALOG_REQ_CONTEXT* request = new DIALOG_REQ_CONTEXT(DIALOG_QUESTION, nullptr, text, nullptr);
    request->yesTitle = CopyText(yesTitle);
    request->noTitle = CopyText(noTitle);
    request->answered = answered;
    request->process = AlertDone;
    return Queue(request);
}

int DialogRequest_AddInputQuery(const char* caption, const char* prompt, const char* defaultText)
{
    return Add(DIALOG_INPUT_QUERY, caption, prompt, defaultText);
}

int DialogRequest_AddQuestion(const char* caption, const char* question)
{
    return Add(DIALOG_QUESTION, caption, question, nullptr);
}

int DialogRequest_AddMessage(const char* caption, const char* text)
{
    return Add(DIALOG_MESSAGE, caption, text, nullptr);
}

int DialogRequest_AddLogin(const char* userName, const char* password)
{
    return Add(DIALOG_LOGIN, userName, password, nullptr);
}

static HTTP_REQ_CONTEXT* FindRequest(int id)
{
    for (HTTP_REQ_CONTEXT* request = AsyncRequestList; request != nullptr; request = request->next)
        if (request->id == id) return request;
    return nullptr;
}

// Takes over text: either the request keeps it as its data or it is freed here. A negative
// received means the entire text with its terminator, so "yes" gives dataSize and received 4.
static void Complete(int id, int httpStatus, char* text, int received)
{
    HTTP_REQ_CONTEXT* request = FindRequest(id);
    if (request == nullptr) {
        MEMORY_FREE(text);
        return;
    }
    int length = (int)strlen(text);
    request->status = ASYNC_STATUS_COMPLETE;
    request->httpStatus = httpStatus;
    MEMORY_FREE(request->data);
    request->data = (uint8_t*)text;
    request->dataSize = length + 1;
    request->received = received < 0 ? length + 1 : received;
}

void DialogRequest_SetResult(int id, int status, char* text) { Complete(id, status, text, -1); }

void DialogRequest_SetLoginResult(int id, int userNameLength, char* text)
{
    // Measured before the split, as strlen stops at the end of the user name afterwards.
    int length = (int)strlen(text);
    if (userNameLength < 0 || userNameLength > length) userNameLength = 0;
    int status = 0;
    // For "bob#pw" with length 3 the '#' becomes a terminator and the status is 4. With an empty
    // name the text stays whole and the status is 0.
    if (userNameLength > 0) {
        text[userNameLength] = 0;
        status = userNameLength + 1;
    }
    // Complete measures only "bob" and sets dataSize to 4; it is put back to 7 afterwards so that
    // LoginDone can reach the password. The lookup shows whether there is a request to correct.
    HTTP_REQ_CONTEXT* request = FindRequest(id);
    Complete(id, status, text, userNameLength);
    // The whole text's size, the terminator at the '#' notwithstanding.
    if (request != nullptr) request->dataSize = length + 1;
}

// The request's text: the first received bytes of its data.
static std::string ReceivedText(const HTTP_REQ_CONTEXT* request)
{
    if (request->data == nullptr || request->received <= 0) return "";
    size_t limit = (size_t)request->received;
    return std::string((const char*)request->data, strnlen((const char*)request->data, limit));
}

// Unqueues first, or ShowNext would find the same request at the tail again. The request is not
// freed here, so its process function can go on using it.
static int Finish(HTTP_REQ_CONTEXT* request)
{
    Unqueue(static_cast<DIALOG_REQ_CONTEXT*>(request));
    DialogRequest_ShowNext();
    return DIALOG_EVENT;
}

// The value entry is the number at the start of the text: "12abc" gives 12, and text without one
// gives 0.
static int TextDone(HTTP_REQ_CONTEXT* request, int32_t* asyncMap)
{
    std::string result = ReceivedText(request);
    const DSMapPair pairs[] = {
        {"id", (double)request->id, nullptr},
        {"result", 0, result.c_str()},
        {"value", atof(result.c_str()), nullptr},
        {"status", (double)request->httpStatus, nullptr},
    };
    *asyncMap = DS_MapCreateFromPairs((int)(sizeof pairs / sizeof pairs[0]), pairs);
    return Finish(request);
}

static int InputDone(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncMap) { return TextDone(request, asyncMap); }
static int QuestionDone(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncMap) { return TextDone(request, asyncMap); }

static int MessageDone(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncMap)
{
    const DSMapPair pairs[] = {
        {"id", (double)request->id, nullptr},
        {"status", (double)request->httpStatus, nullptr},
    };
    *asyncMap = DS_MapCreateFromPairs(2, pairs);
    return Finish(request);
}

static int LoginDone(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncMap)
{
    std::string userName = ReceivedText(request);
    // The password follows the user name's '#'; after Cancel there is none.
    std::string password;
    // For "bob" and "pw" received is 3, so the password starts at 4, inside the dataSize of 7.
    // After Cancel start and dataSize are both 1, and the password stays empty.
    int start = request->received + 1;
    if (request->data != nullptr && request->received >= 0 && start < request->dataSize)
        password.assign((const char*)request->data + start, strnlen((const char*)request->data + start,
                                                                    (size_t)(request->dataSize - start)));
    const DSMapPair pairs[] = {
        {"id", (double)request->id, nullptr},
        {"username", 0, userName.c_str()},
        {"password", 0, password.c_str()},
        {"status", (double)request->httpStatus, nullptr},
    };
    *asyncMap = DS_MapCreateFromPairs((int)(sizeof pairs / sizeof pairs[0]), pairs);
    return Finish(request);
}

static int AlertDone(HTTP_REQ_CONTEXT* request, void*, int32_t*)
{
    DIALOG_REQ_CONTEXT* alert = static_cast<DIALOG_REQ_CONTEXT*>(request);
    bool yes = request->httpStatus == 1;
    // The queue has moved on before the callback runs, so an alert added by the callback no longer
    // finds this one in it.
    Finish(request);
    if (alert->answered != nullptr) alert->answered(yes);
    // No map is made, and 0 goes back instead of the dialog event's number, as the answer went to
    // the callback.
    return 0;
}
