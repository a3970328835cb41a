// The Facebook bridge: each operation becomes a method call on the game's
// extension object of the class "FacebookExtension" (platform/ExtensionObjects.h),
// with the scripts' texts, permission lists and parameter records turned into
// platform strings, arrays and dictionaries. Without such an object (or
// method) nothing is invoked and the operation answers its default. Nothing
// here writes a parameter value, token or user datum to the console. Main
// thread only.
#pragma once

// A parameter record: a key and a value, each at most 255 bytes and a NUL
// (longer texts are cut).
struct FacebookPair {
    char key[256];
    char value[256];
};

void FacebookExt_Init(const char* applicationId);
void FacebookExt_Logout();
// The extension's text, or null; valid until the extension's next call.
const char* FacebookExt_AccessToken();
const char* FacebookExt_UserId();
// Copies the status text into buffer (size bytes) when one comes back.
void FacebookExt_LoginStatus(char* buffer, int size);
void FacebookExt_Login(const char* const* permissions, int count, int loginType);
void FacebookExt_ShowDialog(const char* dialog, const FacebookPair* pairs, int count, int requestId);
void FacebookExt_SendInvite(const char* title, const char* message, const char* picture, const char* unused,
                            int requestId);
void FacebookExt_GraphRequest(const char* path, const char* method, const FacebookPair* pairs, int count,
                              int requestId);
void FacebookExt_PostMessage(const char* name, const char* caption, const char* message, const char* picture,
                             const char* link, const char* actionName, const char* actionLink);
bool FacebookExt_CheckPermission(const char* permission);
int FacebookExt_RequestPermissions(const char* const* permissions, int count, int type);
