// The advertising extension class: see the header.
#include "platform/AdvertsExt.h"

#include <cmath>
#include <string>

#include "core/Console.h"
#include "core/DS_Native.h"
#include "gfx/Graphics_Window.h"
#include "io/LoadSaveFOpen.h"
#include "platform/AdClient.h"
#include "platform/ExtensionObjects.h"
#include "platform/ShellHooks.h"

namespace {

// Lets scripts run ads through the ad client. METHODS ties the exported names to functions that
// work on an AdvertsExt object, which holds at most one banner and one interstitial, both created
// with DELEGATE and the object as context. A load is only a request: the client's later callback
// logs the outcome and posts a map through PostEvent, which is how the script hears of it.
// Positions are turned from back-buffer pixels into view points on the way in, and sizes back into
// pixels on the way out. Init and UseTestAds fill s_adverts, so they have to run before the load
// that is to use their values.
const int SOCIAL_EVENT = 70;

struct AdvertsExt {
    // Null until a banner is added and again after RemoveBanner; this object has to release it.
    AdBannerView* bannerView = nullptr;
    // Kept after it was shown; the next LoadInterstitial or Destroy releases it.
    AdInterstitial* interstitial = nullptr;
};

// What the objects share: the interstitial's unit and the test settings.
struct AdvertsExtState {
    std::string interstitialId;
    // Set by InterstitialReceived and cleared by Init, LoadInterstitial, ShowInterstitial and
    // AdvertsExt_Reset. It is separate from the ready flag the client keeps in each interstitial.
    bool interstitialReady = false;
    bool testAds = false;
    std::string testDeviceId;
};
AdvertsExtState s_adverts;

// Width and height in points, one row for each kind, with kind 1 in row 0.
const int BANNER_SIZES[5][2] = {{320, 50}, {300, 250}, {468, 60}, {728, 90}, {120, 600}};

// A script number as an int: truncated, NaN as 0, clamped to the range.
int ToInt(double value)
{
    // Casting NaN or an out-of-range double to int is undefined, so these cases are settled before
    // the cast.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return (int)value;
}

int BoundsWidth()
{
    int w = 0, h = 0;
    Shell_GetViewSize(&w, &h);
    return w;
}

int BoundsHeight()
{
    int w = 0, h = 0;
    Shell_GetViewSize(&w, &h);
    return h;
}

AdRequest MakeRequest()
{
    AdRequest request;
    // With test ads off the stored device id stays out of the request and the list is empty.
    if (s_adverts.testAds) request.testDevices.push_back(s_adverts.testDeviceId);
    return request;
}

void PostEvent(const DSMapPair* pairs, int count) { Async_PostMapEvent(DS_MapCreateFromPairs(count, pairs), SOCIAL_EVENT); }

// A pixel size from points: points x back buffer / bounds, truncated.
double ToPixels(int points, int backBuffer, int bounds)
{
    if (bounds <= 0) return 0;
    // 320 points with a back buffer of 1136 and bounds of 568 give 640; 50 points with 1000 and
    // 768 give 65.1, cut to 65.
    return (double)(int64_t)((double)points * (double)backBuffer / (double)bounds);
}

double BannerWidth(const AdvertsExt* ext)
{
    return ext->bannerView ? ToPixels(ext->bannerView->width, GR_Window_GetWidth(), BoundsWidth()) : 0;
}

double BannerHeight(const AdvertsExt* ext)
{
    return ext->bannerView ? ToPixels(ext->bannerView->height, GR_Window_GetHeight(), BoundsHeight()) : 0;
}

void SendBannerLoaded(AdvertsExt* ext, int loaded)
{
    // A failure carries no width or height, so a script has to look at "loaded" before it reads
    // them.
    if (loaded) {
        DSMapPair pairs[] = {{"type", 0, "banner_load"},
                             {"loaded", 1, nullptr},
                             {"width", BannerWidth(ext), nullptr},
                             {"height", BannerHeight(ext), nullptr}};
        PostEvent(pairs, 4);
    } else {
        DSMapPair pairs[] = {{"type", 0, "banner_load"}, {"loaded", 0, nullptr}};
        PostEvent(pairs, 2);
    }
}

void SendInterstitialLoaded(int loaded)
{
    DSMapPair pairs[] = {{"type", 0, "interstitial_load"}, {"loaded", loaded ? 1.0 : 0.0, nullptr}};
    PostEvent(pairs, 2);
}

void SendInterstitialClosed()
{
    DSMapPair pairs[] = {{"type", 0, "interstitial_closed"}};
    PostEvent(pairs, 1);
}

// ---- The client's callbacks ----

void BannerReceived(void* context)
{
    dbg_csol->Output("banner ad received\n");
    // The context is the object AddBannerAt stored in the banner; its current banner supplies the
    // size in the event.
    SendBannerLoaded((AdvertsExt*)context, 1);
}

void BannerFailed(void* context, const char*)
{
    dbg_csol->Output("banner ad failed to receive\n");
    SendBannerLoaded((AdvertsExt*)context, 0);
}

void InterstitialReceived(void*)
{
    dbg_csol->Output("interstitialDidReceiveAd\n");
    // Set before the event is posted, so a handler that asks InterstitialStatus finds "Ready".
    s_adverts.interstitialReady = true;
    SendInterstitialLoaded(1);
}

void InterstitialFailed(void*, const char* error)
{
    dbg_csol->Output("Interstitial Ad failed to receive: %s\n", error);
    // The ready flag is not touched here, as LoadInterstitial already cleared it when it made the
    // request.
    SendInterstitialLoaded(0);
}

void WillPresent(void*) { dbg_csol->Output("Interstitial will present screen\n"); }
void WillDismiss(void*) { dbg_csol->Output("Interstitial will dismiss screen\n"); }

void DidDismiss(void*)
{
    dbg_csol->Output("Interstitial did dismiss screen\n");
    // Posted from this callback and not from WillDismiss, because by now the client accepts the
    // next interstitial.
    SendInterstitialClosed();
}

void WillLeave(void*) { dbg_csol->Output("Interstitial will leave app\n"); }

// The entries are matched by position, so they must follow the field order of AdClientDelegate.
// Several share a signature, and swapping those would still compile.
const AdClientDelegate DELEGATE = {BannerReceived, BannerFailed, InterstitialReceived, InterstitialFailed,
                                   WillPresent,    WillDismiss,  DidDismiss,           WillLeave};

// ---- Methods ----

AdvertsExt* Self(void* self) { return (AdvertsExt*)self; }

// AddBannerAt and Destroy call this with null args and result, so it must read neither. The
// delegate is cleared before the release, which keeps the object from hearing of a banner it has
// given up.
void RemoveBanner(void* self, const ExtensionValue*, ExtensionValue*)
{
    AdvertsExt* ext = Self(self);
    if (ext->bannerView == nullptr) return;
    AdClient_RemoveFromGameView(ext->bannerView);
    ext->bannerView->delegate = nullptr;
    AdClient_ReleaseBanner(ext->bannerView);
    ext->bannerView = nullptr;
}

void MoveBanner(void* self, const ExtensionValue* args, ExtensionValue*)
{
    AdBannerView* banner = Self(self)->bannerView;
    if (banner == nullptr) return;
    double x = args[0].d, y = args[1].d;
    // A negative coordinate hides the banner and leaves its old position; a later call with both
    // at 0 or more shows it again.
    if (x < 0 || y < 0) {
        banner->hidden = true;
        return;
    }
    int pixelsW = GR_Window_GetWidth(), pixelsH = GR_Window_GetHeight();
    // A back buffer not made yet places the banner at the origin.
    int64_t scaledX = (int64_t)ToInt((double)BoundsWidth() * x);
    int64_t scaledY = (int64_t)ToInt((double)BoundsHeight() * y);
    // The inverse of ToPixels: with a view 568 points wide and a back buffer of 1136 pixels, x 100
    // becomes 56800 / 1136 = 50 points.
    banner->x = pixelsW > 0 ? (int)(scaledX / pixelsW) : 0;
    banner->y = pixelsH > 0 ? (int)(scaledY / pixelsH) : 0;
    banner->hidden = false;
}

void AddBannerAt(void* self, const ExtensionValue* args, ExtensionValue*)
{
    AdvertsExt* ext = Self(self);
    // Adding 0.5 before the truncation rounds to the nearest kind: 1.6 becomes 2.1 and then 2.
    int kind = ToInt(args[1].d + 0.5);
    int width = 0, height = 0;
    // Checked before the old banner is removed, so an unknown kind leaves the banner on screen as
    // it was.
    if (!AdvertsExt_BannerSize(kind, &width, &height)) {
        dbg_csol->Output("AddBanner illegal banner size type %d\n", kind);
        return;
    }
    RemoveBanner(self, nullptr, nullptr);
    ext->bannerView = AdClient_CreateBanner(width, height);
    ext->bannerView->adUnitId = args[0].text;
    ext->bannerView->delegate = &DELEGATE;
    ext->bannerView->context = ext;
    AdClient_AddToGameView(ext->bannerView);
    // MoveBanner expects x and y as its first two arguments, while here they are the third and
    // fourth. A negative position creates the banner hidden, and it is loaded all the same.
    ExtensionValue at[2] = {args[2], args[3]};
    MoveBanner(self, at, nullptr);
    AdClient_LoadBanner(ext->bannerView, MakeRequest());
}

void AddBanner(void* self, const ExtensionValue* args, ExtensionValue*)
{
    // Position 0, 0 is the view's origin and not the negative value that hides a banner.
    ExtensionValue all[4] = {args[0], args[1], ExtensionValue::Double(0), ExtensionValue::Double(0)};
    AddBannerAt(self, all, nullptr);
}

void Init(void*, const ExtensionValue* args, ExtensionValue*)
{
    // Read by the next LoadInterstitial; an interstitial that already exists keeps its own copy of
    // the former id.
    s_adverts.interstitialId = args[0].text;
    s_adverts.interstitialReady = false;
}

void GetWidth(void* self, const ExtensionValue*, ExtensionValue* result) { result->d = BannerWidth(Self(self)); }
void GetHeight(void* self, const ExtensionValue*, ExtensionValue* result) { result->d = BannerHeight(Self(self)); }

void UseTestAds(void*, const ExtensionValue* args, ExtensionValue*)
{
    s_adverts.testAds = args[0].d >= 0.5;
    s_adverts.testDeviceId = args[1].text;
}

void LoadInterstitial(void* self, const ExtensionValue*, ExtensionValue*)
{
    AdvertsExt* ext = Self(self);
    AdRequest request = MakeRequest();
    // Releasing the former interstitial drops its pending answer, so only the new one can report
    // to this object. On the first load the pointer is null, which the client accepts.
    AdClient_ReleaseInterstitial(ext->interstitial);
    ext->interstitial = AdClient_CreateInterstitial(s_adverts.interstitialId.c_str());
    ext->interstitial->delegate = &DELEGATE;
    ext->interstitial->context = ext;
    AdClient_LoadInterstitial(ext->interstitial, request);
    // Clearing the flag after the request loses no answer, because the client delivers on a later
    // turn of its run loop.
    s_adverts.interstitialReady = false;
}

void InterstitialStatus(void*, const ExtensionValue*, ExtensionValue* result)
{
    // This is the flag the objects share, so it may speak of an interstitial loaded by another
    // object.
    result->text = s_adverts.interstitialReady ? "Ready" : "Not Ready";
}

void ShowInterstitial(void* self, const ExtensionValue*, ExtensionValue*)
{
    AdClient_PresentInterstitial(Self(self)->interstitial);
    // Cleared even when the client refused to present, so the status reads "Not Ready" until
    // another load succeeds.
    s_adverts.interstitialReady = false;
}

void SendBannerLoadedEvent(void* self, const ExtensionValue* args, ExtensionValue*)
{
    // Posts the event without any answer from the client; with a nonzero argument the size is that
    // of the current banner, or 0 by 0 without one.
    SendBannerLoaded(Self(self), args[0].i);
}
void SendInterstitialLoadedEvent(void*, const ExtensionValue* args, ExtensionValue*) { SendInterstitialLoaded(args[0].i); }
void SendInterstitialClosedEvent(void*, const ExtensionValue*, ExtensionValue*) { SendInterstitialClosed(); }

// In the signature the first code is the result and the rest are the arguments: "v*ddd" is no
// result, a text and three numbers, which AddBannerAt reads as args[0].text and args[1].d to
// args[3].d. A signature and the fields its function reads have to change together.
const ExtensionMethod METHODS[] = {
    {"Adverts_Init:", "v*", Init},
    {"Adverts_AddBannerAt:Arg2:Arg3:Arg4:", "v*ddd", AddBannerAt},
    {"Adverts_AddBanner:Arg2:", "v*d", AddBanner},
    {"Adverts_RemoveBanner", "v", RemoveBanner},
    {"Adverts_MoveBanner:Arg2:", "vdd", MoveBanner},
    {"Adverts_BannerGetWidth", "d", GetWidth},
    {"Adverts_BannerGetHeight", "d", GetHeight},
    {"Adverts_UseTestAds:Arg2:", "vd*", UseTestAds},
    {"Adverts_LoadInterstitial", "v", LoadInterstitial},
    {"Adverts_InterstitialStatus", "@", InterstitialStatus},
    {"Adverts_ShowInterstitial", "v", ShowInterstitial},
    {"sendBannerLoadedEvent:", "vi", SendBannerLoadedEvent},
    {"sendInterstitialLoadedEvent:", "vi", SendInterstitialLoadedEvent},
    {"sendInterstitialClosedEvent", "v", SendInterstitialClosedEvent},
};

void* Create() { return new AdvertsExt(); }

void Destroy(void* self)
{
    AdvertsExt* ext = Self(self);
    // Both views hold this object as their callback context, so they have to go before it is
    // deleted.
    RemoveBanner(self, nullptr, nullptr);
    AdClient_ReleaseInterstitial(ext->interstitial);
    delete ext;
}

}  // namespace

const ExtensionClass AdvertsExt_Class = {"AdvertsExt", nullptr, Create, Destroy, METHODS,
                                         (int)(sizeof METHODS / sizeof METHODS[0])};

bool AdvertsExt_BannerSize(int kind, int* width, int* height)
{
    // A rejected kind leaves width and height unwritten. Kind 4 reads row 3 and gives 728 by 90.
    if (kind < 1 || kind > 5) return false;
    *width = BANNER_SIZES[kind - 1][0];
    *height = BANNER_SIZES[kind - 1][1];
    return true;
}

const AdBannerView* AdvertsExt_GetBanner(const void* self) { return ((const AdvertsExt*)self)->bannerView; }

void AdvertsExt_Reset()
{
    // Only the shared record is cleared; existing objects keep their banners and interstitials.
    s_adverts.interstitialId.clear();
    s_adverts.interstitialReady = false;
    s_adverts.testAds = false;
    s_adverts.testDeviceId.clear();
}
