// The Facebook class without a user: see the header.
#include "platform/FacebookExtension.h"

#include "platform/ExtensionObjects.h"

namespace {

// Supplies an extension class that behaves as if nobody were logged in. METHODS ties selectors and
// type encodings to small functions, and FacebookExtension_Class publishes that table together
// with Create and Destroy. The only state is status, which the login and logout functions switch
// and Status hands out.
struct FacebookExtension {
    // Points at string literals only, so the text returned by Status stays valid even after the
    // object is destroyed.
    const char* status = "IDLE";
};

FacebookExtension* Self(void* self) { return (FacebookExtension*)self; }

void Ignore(void*, const ExtensionValue*, ExtensionValue*) {}
void Login(void* self, const ExtensionValue*, ExtensionValue*) { Self(self)->status = "FAILED"; }
void Logout(void* self, const ExtensionValue*, ExtensionValue*) { Self(self)->status = "IDLE"; }
void NoText(void*, const ExtensionValue*, ExtensionValue* result) { result->text = nullptr; }
void Status(void* self, const ExtensionValue*, ExtensionValue* result) { result->text = Self(self)->status; }
void NotGranted(void*, const ExtensionValue*, ExtensionValue* result) { result->B = false; }
void NoRequest(void*, const ExtensionValue*, ExtensionValue* result) { result->i = 0; }

// Each encoding has to match the result field its function writes: "B" for result->B, "i" for
// result->i, "@" for a text.
const ExtensionMethod METHODS[] = {
    {"FBinit", "v", Ignore},
    {"login:type:", "v@i", Login},
    {"logout", "v", Logout},
    {"accessToken", "@", NoText},
    {"userId", "@", NoText},
    {"loginStatus", "@", Status},
    {"showDialog:params:requestId:", "v@@i", Ignore},
    {"graphRequest:method:params:requestId:", "v@@@i", Ignore},
    {"checkPermission:", "B@", NotGranted},
    {"requestPermissions:type:", "i@i", NoRequest},
};

void* Create() { return new FacebookExtension(); }
void Destroy(void* self) { delete Self(self); }

}  // namespace

const ExtensionClass FacebookExtension_Class = {"FacebookExtension", nullptr, Create, Destroy, METHODS,
                                                (int)(sizeof METHODS / sizeof METHODS[0])};
