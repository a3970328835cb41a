// The facebook_* built-ins: see the header.
#include "platform/Function_Facebook.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/Console.h"
#include "core/DS_Core.h"
#include "core/DS_Native.h"
#include "core/RValue.h"
#include "load/Runner_Form.h"

// The family's state: the last status text handed out.
struct FacebookState {
    char status[32] = {};
};
static FacebookState s_facebook;

// Borrows the text of a string value; the pointer belongs to the value, so it is good only while
// that value lives. Null comes back for a null pointer, for another kind and for a string with no
// text block behind it. Callers lean on this: in the map walk a null result means both "no more
// keys" and "this key is not a string".
static const char* StringOf(const RValue* value)
{
    if (value == nullptr || RValue_Kind(value) != KIND_STRING || value->pRefString == nullptr) return nullptr;
    return value->pRefString->text;
}

// The target must hold at least 256 bytes. A text of 300 characters keeps its first 255; a shorter
// one is copied whole.
static void CopyCut(char* to, const char* from)
{
    strncpy(to, from, 255);
    // strncpy writes no terminator when the source has 255 characters or more, so the last byte is
    // set by hand.
    to[255] = '\0';
}

int Facebook_PairsFromMap(int map, FacebookPair** out)
{
    *out = nullptr;
    // A negative index means that no parameters were given, so it returns without the log line
    // that a missing map gets below.
    if (map < 0) return 0;
    CDS_Map* record = DS_GetMap(map);
    const RValue* key = record != nullptr ? record->FindFirst() : nullptr;
    // Three cases end here with the same log line: no such map, an empty map, and a first key that
    // is not a string.
    if (StringOf(key) == nullptr) {
        dbg_csol->Output("ds_map %d find first failed %s\n", map, "(null)");
        return 0;
    }
    int count = record->Size();
    // The trailing () zero-fills the array, so a pair the walk never reaches, or whose value is
    // not a string, reads as empty texts. With three entries where the second key is a number, the
    // count is 3, the first pair is filled and the other two stay empty.
    FacebookPair* pairs = new FacebookPair[count]();
    for (int i = 0; i < count && StringOf(key) != nullptr; i++) {
        CopyCut(pairs[i].key, StringOf(key));
        const MapEntry* entry = record->Find(key);
        const char* value = entry != nullptr ? StringOf(&entry->value) : nullptr;
        if (value != nullptr) CopyCut(pairs[i].value, value);
        // The value may be a token or user data: only the key is shown.
        dbg_csol->Output("Found key-value pair %s-(value not shown)\n", pairs[i].key);
        key = record->FindNext(key);
    }
    *out = pairs;
    return count;
}

// The list's texts (an element that is not a string is skipped); false when
// the index names no list.
static bool PermissionsOf(int list, std::vector<std::string>* permissions)
{
    // Negative indexes are turned away before the table lookup, so only zero and up reach
    // g_DSListTable.
    CDS_List* record = list >= 0 ? g_DSListTable.Get(list) : nullptr;
    if (record == nullptr) return false;
    for (int i = 0; i < record->Size(); i++) {
        const char* text = StringOf(record->GetValue(i));
        if (text == nullptr) continue;
        dbg_csol->Output("Found Facebook permission %s\n", text);
        permissions->push_back(text);
    }
    return true;
}

// The pointers point into the strings of the given vector. That vector must outlive them and must
// not grow or change meanwhile, which is why both callers keep it in a local until the bridge call
// has returned.
static std::vector<const char*> Pointers(const std::vector<std::string>& texts)
{
    std::vector<const char*> pointers;
    for (const std::string& text : texts) pointers.push_back(text.c_str());
    return pointers;
}

// The 1 only says that the call was made; no outcome of the bridge is passed on.
double Facebook_Init()
{
    FacebookExt_Init(RunnerIni.facebookAppId);
    return 1;
}

// A negative list asks for one empty permission, so the bridge gets a count of 1. An index that
// names no list, or a list without strings, gives a count of 0. The result is 0 in each case.
double Facebook_Login(int list, int loginType)
{
    std::vector<std::string> permissions;
    if (list < 0) permissions.push_back("");
    else PermissionsOf(list, &permissions);
    std::vector<const char*> pointers = Pointers(permissions);
    FacebookExt_Login(pointers.data(), (int)pointers.size(), loginType);
    return 0;
}

// A map that yields no pairs leaves the pointer null and the count 0, and the request is still
// sent. The array lives only for the length of the bridge call, and delete[] on null does nothing.
double Facebook_GraphRequest(const char* path, const char* method, int map, int requestId)
{
    FacebookPair* pairs = nullptr;
    int count = Facebook_PairsFromMap(map, &pairs);
    FacebookExt_GraphRequest(path, method, pairs, count, requestId);
    delete[] pairs;
    return 1;
}

// Parameters are built and freed as in Facebook_GraphRequest, so the pairs are gone once this
// returns.
double Facebook_Dialog(const char* dialog, int map, int requestId)
{
    FacebookPair* pairs = nullptr;
    int count = Facebook_PairsFromMap(map, &pairs);
    FacebookExt_ShowDialog(dialog, pairs, count, requestId);
    delete[] pairs;
    return 1;
}

double Facebook_PostMessage(const char* name, const char* caption, const char* message, const char* picture,
                            const char* link, const char* actionName, const char* actionLink)
{
    FacebookExt_PostMessage(name, caption, message, picture, link, actionName, actionLink);
    return 1;
}

double Facebook_SendInvite(const char* title, const char* message, const char* picture, const char* unused,
                           int requestId)
{
    FacebookExt_SendInvite(title, message, picture, unused, requestId);
    return 1;
}

bool Facebook_CheckPermission(const char* permission) { return FacebookExt_CheckPermission(permission); }

int Facebook_RequestPermissions(int list, int publish)
{
    std::vector<std::string> permissions;
    CDS_List* record = list >= 0 ? g_DSListTable.Get(list) : nullptr;
    // The size is tested before the texts are collected. A list that has elements but no strings
    // therefore passes this test and goes to the bridge with a count of 0.
    if (record == nullptr || record->Size() == 0) return -1;
    PermissionsOf(list, &permissions);
    std::vector<const char*> pointers = Pointers(permissions);
    return FacebookExt_RequestPermissions(pointers.data(), (int)pointers.size(), publish);
}

const char* Facebook_UserId() { return FacebookExt_UserId(); }
const char* Facebook_AccessToken() { return FacebookExt_AccessToken(); }

double Facebook_Logout()
{
    FacebookExt_Logout();
    return 1;
}

// Each call lets the extension refill the one shared buffer and returns a pointer to it, so a text
// obtained earlier changes with the next call.
const char* Facebook_Status()
{
    FacebookExt_LoginStatus(s_facebook.status, sizeof s_facebook.status);
    return s_facebook.status;
}

void Facebook_Reset() { s_facebook.status[0] = '\0'; }

// ---- Built-ins ----

BUILTIN(F_FacebookInit) { RValue_SetReal(result, Facebook_Init()); }

// The 0 is in place before the arguments are converted, so the result is already a number while
// that happens. The other built-ins here that read arguments do the same.
BUILTIN(F_FacebookLogin)
{
    RValue_SetReal(result, 0);
    RValue_SetReal(result, Facebook_Login(TNGetInt32(args, 0), TNGetInt32(args, 1)));
}

BUILTIN(F_FacebookStatus) { RValue_SetString(result, Facebook_Status()); }

BUILTIN(F_FacebookGraphRequest)
{
    RValue_SetReal(result, 0);
    const char* path = TNGetString(args, 0);
    const char* method = TNGetString(args, 1);
    RValue_SetReal(result, Facebook_GraphRequest(path, method, TNGetInt32(args, 2), TNGetInt32(args, 3)));
}

BUILTIN(F_FacebookDialog)
{
    RValue_SetReal(result, 0);
    const char* dialog = TNGetString(args, 0);
    RValue_SetReal(result, Facebook_Dialog(dialog, TNGetInt32(args, 1), TNGetInt32(args, 2)));
}

BUILTIN(F_FacebookLogout) { RValue_SetReal(result, Facebook_Logout()); }

// A null id becomes an empty string, so the script gets a string either way.
BUILTIN(F_FacebookUserId)
{
    const char* id = Facebook_UserId();
    RValue_SetString(result, id != nullptr ? id : "");
}

BUILTIN(F_FacebookAccessToken)
{
    const char* token = Facebook_AccessToken();
    RValue_SetString(result, token != nullptr ? token : "");
}

// Answers 0 without touching the bridge or its arguments.
BUILTIN(F_FacebookLaunchOfferwall) { RValue_SetReal(result, 0); }

BUILTIN(F_FacebookPostMessage)
{
    RValue_SetReal(result, 0);
    const char* texts[7];
    // Reading in a loop keeps the arguments converted from left to right; inside a single call
    // expression C++ leaves that order open.
    for (int i = 0; i < 7; i++) texts[i] = TNGetString(args, i);
    RValue_SetReal(result, Facebook_PostMessage(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6]));
}

BUILTIN(F_FacebookSendInvite)
{
    RValue_SetReal(result, 0);
    const char* texts[4];
    for (int i = 0; i < 4; i++) texts[i] = TNGetString(args, i);
    RValue_SetReal(result, Facebook_SendInvite(texts[0], texts[1], texts[2], texts[3], TNGetInt32(args, 4)));
}

BUILTIN(F_FacebookCheckPermission)
{
    RValue_SetReal(result, 0);
    RValue_SetReal(result, Facebook_CheckPermission(TNGetString(args, 0)) ? 1 : 0);
}

// Differs from the publish form below only in the 0 passed as the publish flag. The -1 for a
// missing or empty list reaches the script as it is.
BUILTIN(F_FacebookRequestReadPermissions)
{
    RValue_SetReal(result, 0);
    RValue_SetReal(result, Facebook_RequestPermissions(TNGetInt32(args, 0), 0));
}

BUILTIN(F_FacebookRequestPublishPermissions)
{
    RValue_SetReal(result, 0);
    RValue_SetReal(result, Facebook_RequestPermissions(TNGetInt32(args, 0), 1));
}
