// The test-ad client: see the header.
#include "host/AdClient.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "gfx/Graphics_Window.h"
#include "host/EAGLView.h"

namespace {

// Stands in for an ad network by queuing a success or failure answer for each load and delivering
// it through the view's delegate on a later AdClient_RunLoop. Creating a view registers it in a
// list that owns it until release or reset, and a load only queues, so callbacks never run inside
// the load call. At most one interstitial is presented at a time; while it is up, input is held
// back from the game and a release dismisses it. AdClient_Overlays turns the same state into
// coloured rectangles in window pixels.
enum AnswerKind { BANNER_ANSWER, INTERSTITIAL_ANSWER };

struct Answer {
    AnswerKind kind;
    void* view;
};

std::vector<AdBannerView*> g_banners;  // every view not released
std::vector<AdInterstitial*> g_interstitials;
std::vector<Answer> g_answers;
// The interstitial on screen, or null. It points into g_interstitials and owns nothing, so
// releasing that view must clear it.
AdInterstitial* g_presented;
AdRequest g_lastRequest;

const char NO_AD_UNIT[] = "Request Error: No ad unit id";

void DropAnswers(void* view)
{
    g_answers.erase(std::remove_if(g_answers.begin(), g_answers.end(), [view](const Answer& a) { return a.view == view; }),
                    g_answers.end());
}

// Compares addresses only and never reads through the view, so it can be asked about one already
// deleted.
bool IsLive(const Answer& a)
{
    if (a.kind == BANNER_ANSWER) return std::find(g_banners.begin(), g_banners.end(), a.view) != g_banners.end();
    return std::find(g_interstitials.begin(), g_interstitials.end(), a.view) != g_interstitials.end();
}

}  // namespace

AdBannerView* AdClient_CreateBanner(int width, int height)
{
    auto* banner = new AdBannerView();
    banner->width = width;
    banner->height = height;
    g_banners.push_back(banner);
    return banner;
}

void AdClient_AddToGameView(AdBannerView* banner) { banner->inGameView = true; }
void AdClient_RemoveFromGameView(AdBannerView* banner) { banner->inGameView = false; }

// Dropping the older answer first leaves one per view: two loads before the next turn give one
// callback. The ad unit id is not read until delivery.
void AdClient_LoadBanner(AdBannerView* banner, const AdRequest& request)
{
    g_lastRequest = request;
    DropAnswers(banner);
    g_answers.push_back(Answer{BANNER_ANSWER, banner});
}

void AdClient_ReleaseBanner(AdBannerView* banner)
{
    if (banner == nullptr) return;
    DropAnswers(banner);
    g_banners.erase(std::remove(g_banners.begin(), g_banners.end(), banner), g_banners.end());
    delete banner;
}

AdInterstitial* AdClient_CreateInterstitial(const char* adUnitId)
{
    auto* interstitial = new AdInterstitial();
    // A null id is stored as empty, which makes a later load answer with the failure callback.
    interstitial->adUnitId = adUnitId != nullptr ? adUnitId : "";
    g_interstitials.push_back(interstitial);
    return interstitial;
}

void AdClient_LoadInterstitial(AdInterstitial* interstitial, const AdRequest& request)
{
    g_lastRequest = request;
    DropAnswers(interstitial);
    g_answers.push_back(Answer{INTERSTITIAL_ANSWER, interstitial});
}

bool AdClient_PresentInterstitial(AdInterstitial* interstitial)
{
    // Nothing here clears used again, so each interstitial can be presented once; another needs a
    // new object.
    if (interstitial == nullptr || !interstitial->ready || interstitial->used || g_presented != nullptr) return false;
    interstitial->used = true;
    interstitial->presented = true;
    // Set before willPresent runs, so a callback that tries to present another is refused.
    g_presented = interstitial;
    if (interstitial->delegate) interstitial->delegate->willPresent(interstitial->context);
    return true;
}

void AdClient_DismissInterstitial()
{
    AdInterstitial* interstitial = g_presented;
    if (interstitial == nullptr) return;
    if (interstitial->delegate) interstitial->delegate->willDismiss(interstitial->context);
    interstitial->presented = false;
    // Cleared between the two callbacks: a present from willDismiss is still refused, while
    // didDismiss can already present the next one.
    g_presented = nullptr;
    if (interstitial->delegate) interstitial->delegate->didDismiss(interstitial->context);
}

void AdClient_ReleaseInterstitial(AdInterstitial* interstitial)
{
    if (interstitial == nullptr) return;
    DropAnswers(interstitial);
    // Releasing the presented interstitial takes it off the screen without any dismiss callbacks.
    if (g_presented == interstitial) g_presented = nullptr;
    g_interstitials.erase(std::remove(g_interstitials.begin(), g_interstitials.end(), interstitial),
                          g_interstitials.end());
    delete interstitial;
}

void AdClient_RunLoop()
{
    // A callback may queue, drop or release: take the answers due now and
    // look each one up again before it is delivered.
    std::vector<Answer> due;
    // Loads made inside callbacks go into the emptied queue and wait for the next turn, so a
    // delegate that reloads on failure cannot keep this loop running.
    due.swap(g_answers);
    while (!due.empty()) {
        Answer answer = due.front();
        due.erase(due.begin());
        if (answer.kind == BANNER_ANSWER) {
            auto* banner = (AdBannerView*)answer.view;
            bool ok = !banner->adUnitId.empty();
            banner->hasAd = ok;
            const AdClientDelegate* delegate = banner->delegate;
            void* context = banner->context;
            if (delegate == nullptr) continue;
            if (ok) delegate->bannerReceived(context);
            else delegate->bannerFailed(context, NO_AD_UNIT);
        } else {
            auto* interstitial = (AdInterstitial*)answer.view;
            bool ok = !interstitial->adUnitId.empty();
            interstitial->ready = ok;
            const AdClientDelegate* delegate = interstitial->delegate;
            void* context = interstitial->context;
            if (delegate == nullptr) continue;
            if (ok) delegate->interstitialReceived(context);
            else delegate->interstitialFailed(context, NO_AD_UNIT);
        }
        // The callback may have released views still due this turn.
        due.erase(std::remove_if(due.begin(), due.end(), [](const Answer& a) { return !IsLive(a); }), due.end());
    }
}

// True means the event was consumed. Other events, such as keys, return false even under an
// interstitial.
bool AdClient_HandleEvent(const SDL_Event& event)
{
    if (g_presented == nullptr) return false;
    if (event.type == SDL_MOUSEBUTTONUP || event.type == SDL_FINGERUP) {
        AdClient_DismissInterstitial();
        return true;
    }
    // Presses and motion under the interstitial do not reach the game.
    return event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEMOTION || event.type == SDL_FINGERDOWN ||
           event.type == SDL_FINGERMOTION;
}

const AdRequest& AdClient_LastRequest() { return g_lastRequest; }

int AdClient_Overlays(AdOverlay* out, int max)
{
    int pixelsW = GR_Window_GetWidth(), pixelsH = GR_Window_GetHeight();
    int pointsW = 0, pointsH = 0;
    EAGLView_GetSize(&pointsW, &pointsH);
    if (pointsW <= 0 || pointsH <= 0) return 0;
    int count = 0;
    for (const AdBannerView* banner : g_banners) {
        if (count >= max) break;
        if (!banner->inGameView || banner->hidden || !banner->hasAd) continue;
        // Scales points to pixels, multiplying in 64 bits before dividing to keep precision: width
        // 320 in a view 640 points and 1280 pixels wide gives 640.
        out[count++] = AdOverlay{(int)((int64_t)banner->x * pixelsW / pointsW), (int)((int64_t)banner->y * pixelsH / pointsH),
                                 (int)((int64_t)banner->width * pixelsW / pointsW),
                                 (int)((int64_t)banner->height * pixelsH / pointsH), AD_TEST_BANNER_COLOUR};
    }
    // Added last, after the banners, and only if they left room in out.
    if (g_presented != nullptr && count < max) {
        out[count++] = AdOverlay{0, 0, pixelsW, pixelsH, AD_TEST_INTERSTITIAL_COLOUR};
    }
    return count;
}

// Deletes every view without calling delegates, so pointers callers still hold become invalid.
void AdClient_Reset()
{
    for (AdBannerView* banner : g_banners) delete banner;
    for (AdInterstitial* interstitial : g_interstitials) delete interstitial;
    g_banners.clear();
    g_interstitials.clear();
    g_answers.clear();
    g_presented = nullptr;
    g_lastRequest = AdRequest();
}
