// The Facebook bridge: see the header.
#include "platform/FacebookExt.h"

#include <json-c/json.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/Platform.h"
#include "platform/ExtensionObjects.h"

// Turns each Facebook operation into one method call on an extension object, after converting C
// texts, lists and records into ExtObject values. Calls without arguments go through CallForText;
// the others look a method up by selector prefix and argument count, fill an ExtensionValue array
// in the method's argument order and hand both to Invoke. The converted objects are locals of the
// calling functions and the arguments only point at them, so they have to outlive the call. A text
// that fails its ASCII or UTF-8 check is left out or passed as null, and the call is still made.
static const char CLASS_NAME[] = "FacebookExtension";

namespace {

bool IsAscii(const char* text)
{
    // Bytes are read as unsigned because a plain char may be signed; 0x80 and above would then be
    // negative and pass the test.
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        if (*p >= 0x80) return false;
    }
    return true;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool IsUtf8(const char* text)
{
    const unsigned char* p = (const unsigned char*)text;
    while (*p) {
        unsigned char c = *p;
        // The lead byte tells how many continuation bytes follow: 0xC3 gives 1, 0xE2 gives 2, 0xF0
        // gives 3. A stray 0x80 fits no pattern and gives -1.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0) return false;
        // The mask keeps the lead's payload bits. For 0xC3 0xA9 it is 0x1F and leaves 3, and the
        // loop then makes 3 << 6 | 0x29 = 0xE9.
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int i = 1; i <= extra; i++) {
            // The closing NUL fails this test too, so a sequence cut short by the end of the text
            // returns before anything past the NUL is read.
            if ((p[i] & 0xC0) != 0x80) return false;
            code = code << 6 | (p[i] & 0x3F);
        }
        // The smallest code that needs each length, indexed by continuation bytes: 0xC0 0x80
        // decodes to 0, below 0x80, and is refused as overlong.
        static const uint32_t LEAST[4] = {0, 0x80, 0x800, 0x10000};
        if (code < LEAST[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += extra + 1;
    }
    return true;
}

// A dictionary of key/value texts read as ASCII, in order: a text that
// cannot be read so ends the list there.
void SetAsciiPairs(ExtObject* dictionary, const char* const* pairs, int count)
{
    for (int i = 0; i < count; i++) {
        const char* key = pairs[2 * i];
        const char* value = pairs[2 * i + 1];
        // A null value ends the list as well: an invite with a title but no message carries the
        // title alone, even when a picture was given.
        if (value == nullptr || !IsAscii(value)) return;
        dictionary->Set(key, value);
    }
}

// The records as a dictionary; a pair whose key or value is not UTF-8 is
// left out.
ExtObject Dictionary(const FacebookPair* pairs, int count)
{
    ExtObject dictionary;
    dictionary.kind = ExtObject::DICTIONARY;
    for (int i = 0; i < count; i++) {
        // Unlike in SetAsciiPairs, the loop goes on after a bad pair. A count of 0 gives an empty
        // dictionary, not null.
        if (!IsUtf8(pairs[i].key) || !IsUtf8(pairs[i].value)) continue;
        dictionary.Set(pairs[i].key, pairs[i].value);
    }
    return dictionary;
}

// Builds an array object from a list of texts. A null entry stays as an empty string while one
// that is not UTF-8 is dropped, so positions in the array need not match those in texts.
ExtObject Strings(const char* const* texts, int count)
{
    ExtObject array;
    array.kind = ExtObject::ARRAY;
    for (int i = 0; i < count; i++) {
        const char* text = texts[i] != nullptr ? texts[i] : "";
        if (IsUtf8(text)) array.items.push_back(text);
    }
    return array;
}

// A platform string read as ASCII: null for a text that is not.
const ExtObject* AsciiString(const char* text, ExtObject* storage)
{
    // The result points into the caller's storage, which therefore has to live until the
    // invocation is done.
    if (text == nullptr || !IsAscii(text)) return nullptr;
    storage->kind = ExtObject::STRING;
    storage->text = text;
    return storage;
}

// Sets the arguments in order and invokes; false when no method was found.
bool Invoke(ExtensionInvocation& invocation, const ExtensionValue* args, int count)
{
    if (invocation.method == nullptr) return false;
    // The look-up compares only selector prefix and arity; SetArgument converts each value into
    // the encoding the found method declares.
    for (int k = 0; k < count; k++) invocation.SetArgument(k, args[k]);
    invocation.Invoke();
    return true;
}

// Calls a method without arguments and returns its text. The text starts as null and stays so when
// nothing answers, because CallExtensionFunction then sets nothing; a numeric result lands in
// number and is dropped.
const char* CallForText(const char* method)
{
    double number = 0;
    const char* text = nullptr;
    CallExtensionFunction(CLASS_NAME, method, 0, 0, nullptr, nullptr, nullptr, &number, &text);
    return text;
}

}  // namespace

void FacebookExt_Init(const char*) { CallForText("FBinit"); }
void FacebookExt_Logout() { CallForText("logout"); }
const char* FacebookExt_AccessToken() { return CallForText("accessToken"); }
const char* FacebookExt_UserId() { return CallForText("userId"); }

void FacebookExt_LoginStatus(char* buffer, int size)
{
    const char* status = CallForText("loginStatus");
    // With no status or no room the buffer is left untouched, so whatever the caller put there
    // stays.
    if (status == nullptr || size <= 0) return;
    strncpy(buffer, status, (size_t)size - 1);
    // strncpy writes no NUL when the text fills the room: with size 5, "FAILED" is copied as
    // "FAIL" and this line ends it.
    buffer[size - 1] = '\0';
}

void FacebookExt_Login(const char* const* permissions, int count, int loginType)
{
    dbg_csol->Output("FacebookLogin:%d\n", loginType);
    ExtObject array = Strings(permissions, count);
    bool hasProfile = false;
    for (const std::string& item : array.items) hasProfile = hasProfile || item == "public_profile";
    // The basic permission is requested even for an empty list, and is not added twice.
    if (!hasProfile) array.items.push_back("public_profile");
    // The prefix "login" also begins "loginStatus"; asking for two arguments is what tells the
    // methods apart.
    ExtensionInvocation invocation = FindExtensionInvocation(CLASS_NAME, "login", 2);
    ExtensionValue args[2] = {ExtensionValue::Object(&array), ExtensionValue::Int(loginType)};
    Invoke(invocation, args, 2);
}

void FacebookExt_ShowDialog(const char* dialog, const FacebookPair* pairs, int count, int requestId)
{
    ExtObject name;
    ExtObject dictionary = Dictionary(pairs, count);
    ExtensionInvocation invocation = FindExtensionInvocation(CLASS_NAME, "showDialog", 3);
    ExtensionValue args[3] = {ExtensionValue::Object(AsciiString(dialog, &name)), ExtensionValue::Object(&dictionary),
                              ExtensionValue::Int(requestId)};
    Invoke(invocation, args, 3);
}

void FacebookExt_SendInvite(const char* title, const char* message, const char* picture, const char*, int requestId)
{
    ExtObject dictionary;
    dictionary.kind = ExtObject::DICTIONARY;
    // The order decides what is lost, since the first null or non-ASCII text ends the list:
    // without a title the dictionary stays empty.
    const char* pairs[] = {"title", title, "message", message, "picture", picture};
    SetAsciiPairs(&dictionary, pairs, 3);
    ExtObject name;
    name.text = "apprequests";
    ExtensionInvocation invocation = FindExtensionInvocation(CLASS_NAME, "showDialog", 3);
    ExtensionValue args[3] = {ExtensionValue::Object(&name), ExtensionValue::Object(&dictionary),
                              ExtensionValue::Int(requestId)};
    Invoke(invocation, args, 3);
}

// Last step shared by both graph calls. The objects are only borrowed, and their order has to
// follow the parts of the selector.
static void GraphRequest(const ExtObject* path, const ExtObject* method, const ExtObject* dictionary, int requestId)
{
    ExtensionInvocation invocation = FindExtensionInvocation(CLASS_NAME, "graphRequest", 4);
    ExtensionValue args[4] = {ExtensionValue::Object(path), ExtensionValue::Object(method),
                              ExtensionValue::Object(dictionary), ExtensionValue::Int(requestId)};
    Invoke(invocation, args, 4);
}

void FacebookExt_GraphRequest(const char* path, const char* method, const FacebookPair* pairs, int count,
                              int requestId)
{
    ExtObject dictionary = Dictionary(pairs, count);
    ExtObject pathText, methodText;
    GraphRequest(AsciiString(path, &pathText), AsciiString(method, &methodText), &dictionary, requestId);
}

void FacebookExt_PostMessage(const char* name, const char* caption, const char* message, const char* picture,
                             const char* link, const char* actionName, const char* actionLink)
{
    ExtObject dictionary;
    dictionary.kind = ExtObject::DICTIONARY;
    const char* pairs[] = {"name", name, "link", link, "caption", caption, "message", message, "picture", picture};
    SetAsciiPairs(&dictionary, pairs, 5);
    // The action is optional and needs both parts. It travels as JSON text: "Play" and "x" become
    // [{"name":"Play","link":"x"}].
    if (actionName != nullptr && actionLink != nullptr && actionName[0] != 0 && actionLink[0] != 0 &&
        IsAscii(actionName) && IsAscii(actionLink)) {
        json_object* action = json_object_new_object();
        json_object_object_add(action, "name", json_object_new_string(actionName));
        json_object_object_add(action, "link", json_object_new_string(actionLink));
        json_object* actions = json_object_new_array();
        // The array takes over the reference to action, as action did with its strings, so the one
        // json_object_put below frees the whole tree.
        json_object_array_add(actions, action);
        // The serialised text belongs to actions, so it has to be copied into the dictionary
        // before actions is released.
        dictionary.Set("actions", json_object_to_json_string_ext(actions, JSON_C_TO_STRING_PLAIN));
        json_object_put(actions);
    }
    ExtObject path, method;
    path.text = "me/feed";
    method.text = "POST";
    // The caller supplies no request id here, so -1 is passed.
    GraphRequest(&path, &method, &dictionary, -1);
}

bool FacebookExt_CheckPermission(const char* permission)
{
    ExtObject text;
    text.text = permission != nullptr ? permission : "";
    ExtensionInvocation invocation = FindExtensionInvocation(CLASS_NAME, "checkPermission", 1);
    ExtensionValue args[1] = {ExtensionValue::Object(IsUtf8(text.text.c_str()) ? &text : nullptr)};
    if (!Invoke(invocation, args, 1)) return false;
    const ExtensionValue& result = invocation.result;
    // The value is a union, so the type picks the field to read. A method may declare its answer
    // as 'B' or as 8-bit 'c'; other types count as not granted.
    return result.type == 'B' ? result.B : result.type == 'c' ? result.c != 0 : false;
}

int FacebookExt_RequestPermissions(const char* const* permissions, int count, int type)
{
    ExtObject array = Strings(permissions, count);
    ExtensionInvocation invocation = FindExtensionInvocation(CLASS_NAME, "requestPermissions", 2);
    ExtensionValue args[2] = {ExtensionValue::Object(&array), ExtensionValue::Int(type)};
    if (!Invoke(invocation, args, 2)) return 0;
    const ExtensionValue& result = invocation.result;
    // Both integer widths are accepted, the 64-bit one cut to int; a result of another type reads
    // as 0.
    switch (result.type) {
    case 'i': return result.i;
    case 'l': return (int)result.l;
    default: return 0;
    }
}
