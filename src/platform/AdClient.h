// The advertising client of this platform: there is no ad network, so every
// request is answered with a test ad that the runner draws itself, a flat
// banner over the game view or a flat full-screen interstitial. The client
// answers a request on the next turn of the run loop (AdClient_RunLoop, at
// the start of each frame), never inside the call that made it; a request
// without an ad-unit id fails as a real client's would. A presented
// interstitial is modal: the next click or touch dismisses it. Views are
// owned by whoever created them; releasing one drops its pending answers.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;

// The callbacks of a banner's or an interstitial's delegate; context is the
// delegate.
struct AdClientDelegate {
    void (*bannerReceived)(void* context);
    void (*bannerFailed)(void* context, const char* error);
    void (*interstitialReceived)(void* context);
    void (*interstitialFailed)(void* context, const char* error);
    void (*willPresent)(void* context);
    void (*willDismiss)(void* context);
    void (*didDismiss)(void* context);
    void (*willLeave)(void* context);
};

struct AdRequest {
    std::vector<std::string> testDevices;
};

struct AdBannerView {
    int x = 0, y = 0;           // frame origin in game-view points
    int width = 0, height = 0;  // points
    bool hidden = false;
    bool inGameView = false;    // a subview of the game view
    bool hasAd = false;         // an ad was received
    std::string adUnitId;
    const AdClientDelegate* delegate = nullptr;
    void* context = nullptr;
};

struct AdInterstitial {
    std::string adUnitId;
    const AdClientDelegate* delegate = nullptr;
    void* context = nullptr;
    bool ready = false;
    bool presented = false;
    bool used = false;  // presented once already
};

AdBannerView* AdClient_CreateBanner(int width, int height);
void AdClient_AddToGameView(AdBannerView* banner);
void AdClient_RemoveFromGameView(AdBannerView* banner);
void AdClient_LoadBanner(AdBannerView* banner, const AdRequest& request);
void AdClient_ReleaseBanner(AdBannerView* banner);

AdInterstitial* AdClient_CreateInterstitial(const char* adUnitId);
void AdClient_LoadInterstitial(AdInterstitial* interstitial, const AdRequest& request);
// Shows a loaded interstitial that was not shown yet; false otherwise.
bool AdClient_PresentInterstitial(AdInterstitial* interstitial);
void AdClient_DismissInterstitial();
void AdClient_ReleaseInterstitial(AdInterstitial* interstitial);

// Delivers the answers queued before this turn.
void AdClient_RunLoop();
// A click or touch while an interstitial is up dismisses it and is not
// passed on: true when the event was taken.
bool AdClient_HandleEvent(const SDL_Event& event);

// The last request's test devices (tests).
const AdRequest& AdClient_LastRequest();

// What the screen shows over the game: rectangles in back-buffer pixels
// (row 0 at the top) with their colour words (red in the low byte).
const uint32_t AD_TEST_BANNER_COLOUR = 0xFFE0A040u;
const uint32_t AD_TEST_INTERSTITIAL_COLOUR = 0xFF402010u;
struct AdOverlay {
    int x, y, width, height;
    uint32_t colour;
};
int AdClient_Overlays(AdOverlay* out, int max);

// Forgets every view and answer (tests; a new run).
void AdClient_Reset();
