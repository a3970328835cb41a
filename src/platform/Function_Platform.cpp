// The platform-service built-ins: see the header.
#include "platform/Function_Platform.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "core/Console.h"
#include "core/Error.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "gfx/Function_Vertex.h"
#include "gfx/Graphics_Window.h"
#include "gfx/Surface.h"
#include "io/LoadSaveFOpen.h"
#include "load/Runner_Form.h"
#include "platform/Device.h"
#include "platform/Dialog.h"
#include "platform/ExtensionObjects.h"
#include "platform/Function_Interaction_Dialog.h"
#include "platform/PlatformServices.h"
#include "platform/PlatformURL.h"
#include "platform/ShellHooks.h"
#include "room/Room.h"
#include "world/InputState.h"
#include "world/Run.h"

// What the built-ins keep (memory-manager copies, null while none).
struct PlatformFunctionsState {
    // Set by ShowRatingAlert and read when the player answers, which happens after that call has
    // returned. Accepting frees it and makes it null again.
    char* ratingURL = nullptr;
    // The save-area path of the arguments file named in the latest player run request.
    char* playerArgumentsPath = nullptr;
    char* playerFirstGamePath = nullptr;
};
static PlatformFunctionsState s_kept;

// The pointer is borrowed: it is valid only until the next alert, an accepted alert or a reset
// frees the copy, so a caller that needs it longer must copy it.
const char* PlatformFunctions_RatingURL() { return s_kept.ratingURL; }
const char* PlatformFunctions_PlayerArgumentsPath() { return s_kept.playerArgumentsPath; }

// Swaps a kept string for a fresh copy and frees the old one. The free comes first, so the new
// text must not point into the string being replaced.
static void Replace(char** target, const char* text)
{
    MemoryManager_Free(*target);
    *target = VM_StrDup(text);
}

// Turns a null string argument into "", so callers can pass the answer on to string functions and
// copies without a null check.
static const char* Text(RValue* args, int index)
{
    const char* text = TNGetString(args, index);
    return text != nullptr ? text : "";
}

// ---- Virtual keys ----

BUILTIN(F_VirtualKeyAdd)
{
    // All arguments are read before an entry is taken, so the table is touched only once they have
    // been fetched.
    int x = TNGetInt32(args, 0), y = TNGetInt32(args, 1);
    int width = TNGetInt32(args, 2), height = TNGetInt32(args, 3);
    int key = TNGetInt32(args, 4);
    IO_VirtualKey* entry = IO_VirtualKeyAlloc();
    // With no entry to be had, the result is left as it was and no handle is given out.
    if (entry == nullptr) return;
    entry->x = x;
    entry->y = y;
    // The sum is done unsigned so that extreme values wrap instead of overflowing a signed
    // integer, which C++ leaves undefined. With x 10 and width 100 the right edge is 110.
    entry->right = (int32_t)((uint32_t)x + (uint32_t)width);
    entry->bottom = (int32_t)((uint32_t)y + (uint32_t)height);
    entry->width = width;
    entry->height = height;
    entry->u = entry->v = 0;
    entry->key = key;
    entry->button = 0;
    // Bit 1 is set and bit 2 is not, so a new key is not shown until F_VirtualKeyShow sets bit 2.
    entry->flags = 1;
    // The handle is the table index plus one: the first entry answers 1, and 0 is never a valid
    // handle.
    RValue_SetReal(result, (double)(entry - IO_VirtualKeys) + 1);
}

// The entry behind a script's handle; null (the error reported) when the
// handle is outside the table.
static IO_VirtualKey* VirtualKey(RValue* args, int* position)
{
    // Handles run from 1 to IO_VIRTUAL_KEY_MAX inclusive. The position is written only on success,
    // so callers must test the returned pointer before using it.
    int handle = TNGetInt32(args, 0);
    if (handle < 1 || handle > IO_VIRTUAL_KEY_MAX) {
        Error_Report("Illegal virtual key handle", 0);
        return nullptr;
    }
    *position = handle - 1;
    return &IO_VirtualKeys[handle - 1];
}

BUILTIN(F_VirtualKeyDelete)
{
    int position;
    // The delete works on the zero-based position, not on the script's handle: handle 3 deletes
    // position 2.
    if (VirtualKey(args, &position) != nullptr) IO_VirtualKeyDelete(position);
}

BUILTIN(F_VirtualKeyShow)
{
    int position;
    IO_VirtualKey* entry = VirtualKey(args, &position);
    // Only bit 2 changes, so the flags go from 1 to 3 and showing a key twice has no further
    // effect.
    if (entry != nullptr) entry->flags |= 2;
}

BUILTIN(F_VirtualKeyHide)
{
    int position;
    IO_VirtualKey* entry = VirtualKey(args, &position);
    // Clears bit 2 and keeps the others, turning 3 back into 1. The cast keeps the mask at the
    // width of the flags.
    if (entry != nullptr) entry->flags &= (uint16_t)~2u;
}

// ---- URLs and rating ----

// A name without a scheme (no ":", or a drive letter's): the file URL of
// the save area's copy, else the bundle's; "" when the name resolves to no
// path; false (the error reported) when the file is in neither place.
static bool LocalFileURL(const char* name, std::string* url)
{
    char path[LOADSAVE_PATH_SIZE];
    // Starting from an empty string lets the test further down tell that no path was written.
    path[0] = 0;
    // The save area is asked first, so a saved file hides a bundled one of the same name.
    if (LoadSave_SaveFileExists(name)) LoadSave_SavePath(path, name);
    else if (LoadSave_BundleFileExists(name)) LoadSave_BundlePath(path, name);
    else {
        Error_Report("Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
                     "included file.",
                     0);
        return false;
    }
    url->clear();
    // An empty URL with a true answer tells OpenURL to go on with the name as given, as opposed to
    // false, which ends the call.
    if (path[0] == 0) return true;
    *url = std::string("file:/") + (path[0] == '/' ? path + 1 : path);
    // One leading slash is dropped because the prefix already ends in one: "/home/a.txt" gives
    // "file:/home/a.txt", and "C:/a.txt" gives "file:/C:/a.txt". The result is cut to 1024
    // characters.
    if (url->size() > 1024) url->resize(1024);
    return true;
}

// Sorts names from URLs, then opens. A file URL built here goes straight out, while one written by
// the script is refused below.
static void OpenURL(const char* url)
{
    const char* colon = strchr(url, ':');
    // A colon in second place is taken for a drive letter, so "C:/a.txt" is treated as a local
    // name and "mailto:x" as a URL.
    if (colon == nullptr || colon == url + 1) {
        std::string local;
        if (!LocalFileURL(url, &local)) return;
        if (!local.empty()) {
            Platform_OpenURL(local.c_str());
            return;
        }
    }
    // The comparison ignores case, so "FILE:/a" is refused as well.
    if (strncasecmp(url, "file:/", 6) == 0) {
        Error_Report("file URI protocol not support.", 0);
        return;
    }
    Platform_OpenURL(url);
}

BUILTIN(F_UrlOpen)
{
    // The answer stays 0 on every path, including a successful open.
    RValue_SetReal(result, 0);
    if (argc != 1) {
        Error_Report("Illegal argument count", 0);
        return;
    }
    if (RValue_Kind(&args[0]) != KIND_STRING) {
        Error_Report("Illegal argument type", 0);
        return;
    }
    OpenURL(Text(args, 0));
}

// Passes a count of 1 whatever follows the URL, so the extra arguments do not fail the exact count
// check. A call without arguments passes 0 and still gets the error.
BUILTIN(F_UrlOpenExt) { F_UrlOpen(result, self, other, argc > 0 ? 1 : 0, args); }
BUILTIN(F_UrlOpenFull) { F_UrlOpen(result, self, other, argc > 0 ? 1 : 0, args); }
BUILTIN(F_UrlGetDomain) { RValue_SetString(result, "localhost"); }

void ShowRatingAlert(const char* text, const char* acceptTitle, const char* declineTitle, const char* url)
{
    std::string message = text;
    for (char& c : message)
        if (c == '#') c = '\n';
    // The URL is kept in static state because the callback captures nothing and runs after this
    // function has returned. A newer alert replaces it, so accepting opens the latest URL.
    Replace(&s_kept.ratingURL, url);
    // The game goes on while the alert is up; the accept button opens the
    // kept URL and lets it go.
    Dialog_ShowAlertAsync(message.c_str(), acceptTitle, declineTitle, [](bool accepted) {
        // Declining leaves the URL kept. The null test covers a reset, or an earlier accept, that
        // happened while the alert was still up.
        if (!accepted || s_kept.ratingURL == nullptr) return;
        Platform_OpenURL(s_kept.ratingURL);
        MemoryManager_Free(s_kept.ratingURL);
        s_kept.ratingURL = nullptr;
    });
}

BUILTIN(F_ShopLeaveRating) { ShowRatingAlert(Text(args, 0), Text(args, 1), Text(args, 2), Text(args, 3)); }

// ---- Advertising ----

// The application's ad hooks: the application itself shows no ads (the ad
// extension class does), so the display size of an ad is 0. An ad event goes
// to the extension objects that take one.
static void Delegate_AdsEnable(int, int) {}
static void Delegate_DisableAds(int) {}
static void Delegate_AdMove(int, int, int) {}
static void Delegate_AdsEvent(const char* text)
{
    // The event text travels as a single value, broadcast under the selector "event:" with a count
    // of 1.
    ExtensionValue value = ExtensionValue::Text(text);
    ExtensionObjects_Broadcast("event:", &value, 1);
}
static void Delegate_AdsPreload(const char*) {}
static void Delegate_AdsSetup() {}
static int Delegate_AdDisplayWidth() { return 0; }
static int Delegate_AdDisplayHeight() { return 0; }

// Slots 0 to 4 are accepted. Callers leave at once on false, so a bad slot changes neither the ads
// nor the result.
static bool SlotValid(RValue* args, int index)
{
    int slot = TNGetInt32(args, index);
    if (slot < 0 || slot > 4) {
        Error_Report("Illegal advertising slot number", 0);
        return false;
    }
    return true;
}

// GUI sizes per axis, -1 counting as the display's.
static double GuiWidth() { return Room_GUI.width < 0 ? Platform_GetDisplayWidth() : Room_GUI.width; }
static double GuiHeight() { return Room_GUI.height < 0 ? Platform_GetDisplayHeight() : Room_GUI.height; }

// A GUI position in display pixels.
static int ScaleX(double x) { return (int)(x * Platform_GetDisplayWidth() / GuiWidth()); }
static int ScaleY(double y) { return (int)(y * Platform_GetDisplayHeight() / GuiHeight()); }

static void Ads_Enable(double x, double y) { Delegate_AdsEnable(ScaleX(x), ScaleY(y)); }

BUILTIN(F_AdsEnable) { Ads_Enable(TNGetReal(args, 0), TNGetReal(args, 1)); }
BUILTIN(F_TarnEnableAds) { Ads_Enable(TNGetReal(args, 0), TNGetReal(args, 1)); }

BUILTIN(F_AdsDisable)
{
    if (SlotValid(args, 0)) Delegate_DisableAds(TNGetInt32(args, 0));
}

// Takes no slot from the script and acts on slot 0, so no range check is needed.
BUILTIN(F_TarnDisableAds) { Delegate_DisableAds(0); }

BUILTIN(F_AdsMove)
{
    // The slot is the third argument here, after the position, and is checked before anything is
    // scaled.
    if (!SlotValid(args, 2)) return;
    Delegate_AdMove(ScaleX(TNGetReal(args, 0)), ScaleY(TNGetReal(args, 1)), TNGetInt32(args, 2));
}

BUILTIN(F_AdsEvent) { Delegate_AdsEvent(Text(args, 0)); }
BUILTIN(F_AdsEventPreload) { Delegate_AdsPreload(Text(args, 0)); }

BUILTIN(F_AdsGetDisplayWidth)
{
    if (!SlotValid(args, 0)) return;
    double display = Platform_GetDisplayWidth();
    // Scales the opposite way to ScaleX, from display pixels to GUI units. The test for a positive
    // display width prevents a division by zero, and an ad width of 0 makes the answer 0.
    RValue_SetReal(result, display > 0 ? (double)(int)(Delegate_AdDisplayWidth() * GuiWidth() / display) : 0);
}

BUILTIN(F_AdsGetDisplayHeight)
{
    if (!SlotValid(args, 0)) return;
    double display = Platform_GetDisplayHeight();
    RValue_SetReal(result, display > 0 ? (double)(int)(Delegate_AdDisplayHeight() * GuiHeight() / display) : 0);
}

BUILTIN(F_AdsSetup)
{
    Text(args, 0);
    Delegate_AdsSetup();
}

BUILTIN(F_AdsZero) { RValue_SetReal(result, 0); }
BUILTIN(F_AdsNothing) {}

// ---- Analytics ----

BUILTIN(F_AnalyticsEvent) {}

BUILTIN(F_AnalyticsEventExt)
{
    // Argument 0 is skipped and pairs start at 1: with five arguments, 1 and 2 form a pair, then 3
    // and 4. The bound keeps args[i + 1] inside the array. Nothing is sent; the loop only checks
    // kinds.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (RValue_Kind(&args[i]) != KIND_STRING || RValue_Kind(&args[i + 1]) != KIND_REAL) {
            Error_Show("malformed analytics parameter must be string, number pair", 0);
            return;
        }
    }
}

// ---- Cloud saving ----

// The shared checks: exactly two string arguments.
static bool CloudArguments(RValue* result, int argc, RValue* args)
{
    // Sets the answer for failure first; the callers overwrite it with a request id once their
    // work has succeeded.
    RValue_SetReal(result, 0);
    if (argc != 2) {
        Error_Report("Illegal argument count", 0);
        return false;
    }
    if (RValue_Kind(&args[0]) != KIND_STRING || RValue_Kind(&args[1]) != KIND_STRING) {
        Error_Report("Illegal argument type", 0);
        return false;
    }
    return true;
}

BUILTIN(F_CloudFileSave)
{
    if (!CloudArguments(result, argc, args)) return;
    const char* name = Text(args, 0);
    int length = 0;
    void* data = LoadSave_ReadSaveOrBundleFile(name, &length);
    // The result is still 0 here, which is how a script can tell an unreadable file from an
    // accepted save.
    if (data == nullptr) {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    // The platform has no cloud layer: the data is dropped.
    MemoryManager_Free(data);
    // The id is only read, not advanced, and no request is started here.
    RValue_SetReal(result, AsyncRequest_NextId);
}

BUILTIN(F_CloudStringSave)
{
    if (CloudArguments(result, argc, args)) RValue_SetReal(result, AsyncRequest_NextId);
}

BUILTIN(F_CloudSynchronise) { RValue_SetReal(result, AsyncRequest_NextId); }

// ---- Player app ----

BUILTIN(F_TngPlayerRun)
{
    const char* game = Text(args, 0);
    const char* arguments = Text(args, 1);
    char path[LOADSAVE_PATH_SIZE];
    // The bundle path is used only when the file exists in the bundle and not in the save area. A
    // file found in neither place gets a save-area path.
    if (LoadSave_SaveFileExists(game) || !LoadSave_BundleFileExists(game)) LoadSave_SavePath(path, game);
    else LoadSave_BundlePath(path, game);
    // The path is copied before the buffer is used again for the arguments file on the next line.
    // That file is placed in the save area without checking that it exists.
    Replace(&Run_PlayerRunRequest, path);
    LoadSave_SavePath(path, arguments);
    Replace(&s_kept.playerArgumentsPath, path);
    if (Runner_GamePath != nullptr) Replace(&s_kept.playerFirstGamePath, Runner_GamePath);
}

// Nothing restarts the player here: the byte stays as it starts.
static const uint8_t PLAYER_RESTARTED = 1;

// The constant is 1, so the comparison fails and the answer is 0.
BUILTIN(F_TngPlayerRestarted) { RValue_SetReal(result, PLAYER_RESTARTED == 0 ? 1 : 0); }

BUILTIN(F_TngPlayerLaunchArgs)
{
    // The hook is optional and may itself answer null; both cases end as an empty string.
    const char* arguments = ShellHooks.launchArguments != nullptr ? ShellHooks.launchArguments() : nullptr;
    RValue_SetString(result, arguments != nullptr ? arguments : "");
}

// ---- Application surface, release mode, pause ----

BUILTIN(F_ApplicationSurfaceDrawEnable) { Surface_State().appSettings.drawEnabled = TNGetReal(args, 0) > 0.5 ? 1 : 0; }

BUILTIN(F_ApplicationSurfaceEnable)
{
    // The size is recorded before the flag changes, and only if the surface is enabled at that
    // moment. Disabling it a second time therefore keeps the size saved the first time.
    if (Surface_State().appSettings.enabled) {
        Surface_State().appSettings.restoreWidth = GR_Window().appSurfaceWidth;
        Surface_State().appSettings.restoreHeight = GR_Window().appSurfaceHeight;
    }
    Surface_State().appSettings.enabled = TNGetReal(args, 0) > 0.5 ? 1 : 0;
}

BUILTIN(F_ApplicationSurfaceIsEnabled) { RValue_SetReal(result, Surface_State().appSettings.enabled); }

BUILTIN(F_ApplicationGetPosition)
{
    int left, top, right, bottom;
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    const double rectangle[4] = {(double)left, (double)top, (double)right, (double)bottom};
    // The order is left, top, right, bottom: the last two are edges, not a width and a height.
    RValue_SetRealArray(result, 4, rectangle);
}

BUILTIN(F_LclReleaseMode)
{
    // The sense is inverted: a script's 1 gives 0 and its 0 gives 1. Both calls below must get the
    // same value, so that the two modules agree.
    int validating = TNGetReal(args, 0) < 0.5 ? 1 : 0;
    SetReleaseMode(validating);
    Vertex_SetReleaseMode(validating);
}

BUILTIN(F_ActionShowVideo)
{
    bool fullscreen = TNGetBool(args, 1);
    // The settings are stored before the video is started. The main flag is the opposite of
    // fullscreen, so exactly one of the two is 1.
    Splash_Settings.fullscreen = fullscreen ? 1 : 0;
    Splash_Settings.main = fullscreen ? 0 : 1;
    if (!Platform_ShowVideo(Text(args, 0), TNGetBool(args, 2)))
        Error_Report("Video file not found (or name too long).", 0);
    // Runs whether or not the video could be shown.
    IO_Clear();
}

BUILTIN(F_OsIsPaused) { RValue_SetReal(result, PlatformServices_IsPaused() ? 1 : 0); }

// Frees the kept strings and returns to the starting state. The pointers must become null, since
// Replace frees whatever they hold and would otherwise free the same memory twice.
// Run_PlayerRunRequest is not part of this state and is left alone.
void PlatformFunctions_Reset()
{
    MemoryManager_Free(s_kept.ratingURL);
    MemoryManager_Free(s_kept.playerArgumentsPath);
    MemoryManager_Free(s_kept.playerFirstGamePath);
    s_kept.ratingURL = s_kept.playerArgumentsPath = s_kept.playerFirstGamePath = nullptr;
}
