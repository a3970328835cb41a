// The test-ad client: see the header.
#include "platform/AdClient.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "gfx/Graphics_Window.h"
#include "platform/ShellHooks.h"

namespace {

// Answers ad requests from a queue instead of inside the load call. A load replaces the queued
// answer of its view; AdClient_RunLoop later delivers it, setting hasAd or ready and then calling
// the view's delegate. A ready interstitial that is presented becomes s_ads.presented, and until
// it is dismissed or released AdClient_HandleEvent takes pointer input and AdClient_Overlays
// reports a rectangle over the whole back buffer. The functions share s_ads, whose lists hold the
// created views until they are released or AdClient_Reset deletes them.
enum AnswerKind { BANNER_ANSWER, INTERSTITIAL_ANSWER };

struct Answer {
    AnswerKind kind;
    // Untyped because both kinds of view share one queue; kind says which type to cast it back to.
    void* view;
};

// The client's state.
struct AdClientState {
    std::vector<AdBannerView*> banners;  // every view not released
    // AdClient_Reset deletes what is still in this list and in banners, so pointers held elsewhere
    // must not be used after it.
    std::vector<AdInterstitial*> interstitials;
    std::vector<Answer> answers;
    // Null when none is up. At most one can be, since AdClient_PresentInterstitial refuses while
    // this is set.
    AdInterstitial* presented = nullptr;
    AdRequest lastRequest;
};
AdClientState s_ads;

const char NO_AD_UNIT[] = "Request Error: No ad unit id";

// Compares addresses only, so it serves both kinds of view. A load calls it first to keep at most
// one queued answer per view, a release so that no queued answer points at a deleted view.
void DropAnswers(void* view)
{
    s_ads.answers.erase(std::remove_if(s_ads.answers.begin(), s_ads.answers.end(), [view](const Answer& a) { return a.view == view; }),
                    s_ads.answers.end());
}

// Looks the address up in the list of its kind without dereferencing it, so it can be asked about
// a view that was already deleted.
bool IsLive(const Answer& a)
{
    if (a.kind == BANNER_ANSWER) return std::find(s_ads.banners.begin(), s_ads.banners.end(), a.view) != s_ads.banners.end();
    return std::find(s_ads.interstitials.begin(), s_ads.interstitials.end(), a.view) != s_ads.interstitials.end();
}

}  // namespace

AdBannerView* AdClient_CreateBanner(int width, int height)
{
    auto* banner = new AdBannerView();
    banner->width = width;
    banner->height = height;
    s_ads.banners.push_back(banner);
    return banner;
}

void AdClient_AddToGameView(AdBannerView* banner) { banner->inGameView = true; }
void AdClient_RemoveFromGameView(AdBannerView* banner) { banner->inGameView = false; }

void AdClient_LoadBanner(AdBannerView* banner, const AdRequest& request)
{
    // The request has no influence on the answer; it is kept for AdClient_LastRequest.
    s_ads.lastRequest = request;
    DropAnswers(banner);
    s_ads.answers.push_back(Answer{BANNER_ANSWER, banner});
}

void AdClient_ReleaseBanner(AdBannerView* banner)
{
    if (banner == nullptr) return;
    DropAnswers(banner);
    // The banner leaves the list before the delete, because AdClient_Overlays and AdClient_Reset
    // dereference or delete what they find there.
    s_ads.banners.erase(std::remove(s_ads.banners.begin(), s_ads.banners.end(), banner), s_ads.banners.end());
    delete banner;
}

AdInterstitial* AdClient_CreateInterstitial(const char* adUnitId)
{
    auto* interstitial = new AdInterstitial();
    // A null id becomes an empty one, which AdClient_RunLoop answers with NO_AD_UNIT.
    interstitial->adUnitId = adUnitId != nullptr ? adUnitId : "";
    s_ads.interstitials.push_back(interstitial);
    return interstitial;
}

void AdClient_LoadInterstitial(AdInterstitial* interstitial, const AdRequest& request)
{
    s_ads.lastRequest = request;
    DropAnswers(interstitial);
    s_ads.answers.push_back(Answer{INTERSTITIAL_ANSWER, interstitial});
}

bool AdClient_PresentInterstitial(AdInterstitial* interstitial)
{
    // An interstitial can be shown once: loading it again may set ready, but nothing clears used,
    // so the next showing needs a new object.
    if (interstitial == nullptr || !interstitial->ready || interstitial->used || s_ads.presented != nullptr) return false;
    interstitial->used = true;
    interstitial->presented = true;
    // Set before willPresent runs, so a callback that tries to present another interstitial is
    // refused.
    s_ads.presented = interstitial;
    if (interstitial->delegate) interstitial->delegate->willPresent(interstitial->context);
    return true;
}

void AdClient_DismissInterstitial()
{
    AdInterstitial* interstitial = s_ads.presented;
    if (interstitial == nullptr) return;
    // willDismiss runs while the interstitial still counts as presented. didDismiss runs after
    // s_ads.presented is cleared, so that callback can already present another one.
    if (interstitial->delegate) interstitial->delegate->willDismiss(interstitial->context);
    interstitial->presented = false;
    s_ads.presented = nullptr;
    if (interstitial->delegate) interstitial->delegate->didDismiss(interstitial->context);
}

void AdClient_ReleaseInterstitial(AdInterstitial* interstitial)
{
    if (interstitial == nullptr) return;
    DropAnswers(interstitial);
    // Releasing the interstitial that is up takes it off the screen without willDismiss or
    // didDismiss.
    if (s_ads.presented == interstitial) s_ads.presented = nullptr;
    s_ads.interstitials.erase(std::remove(s_ads.interstitials.begin(), s_ads.interstitials.end(), interstitial),
                          s_ads.interstitials.end());
    delete interstitial;
}

void AdClient_RunLoop()
{
    // A callback may queue, drop or release: take the answers due now and
    // look each one up again before it is delivered.
    std::vector<Answer> due;
    // Answers queued by a callback land in the emptied list and wait for the next call, so a
    // delegate that loads again on each answer cannot keep this loop running.
    due.swap(s_ads.answers);
    while (!due.empty()) {
        Answer answer = due.front();
        due.erase(due.begin());
        if (answer.kind == BANNER_ANSWER) {
            auto* banner = (AdBannerView*)answer.view;
            bool ok = !banner->adUnitId.empty();
            // Set with or without a delegate, so a banner nobody listens to is still drawn. A
            // reload that fails clears it and takes the banner off the overlays.
            banner->hasAd = ok;
            const AdClientDelegate* delegate = banner->delegate;
            void* context = banner->context;
            // No callback ran, so no view can have been released and the purge at the end of the
            // loop body can be skipped.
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

bool AdClient_HandleEvent(const SDL_Event& event)
{
    if (s_ads.presented == nullptr) return false;
    // Dismissal waits for the release, so a click begun under the interstitial is taken whole and
    // the game sees neither its press nor its release.
    if (event.type == SDL_MOUSEBUTTONUP || event.type == SDL_FINGERUP) {
        AdClient_DismissInterstitial();
        return true;
    }
    // Presses and motion under the interstitial do not reach the game.
    return event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEMOTION || event.type == SDL_FINGERDOWN ||
           event.type == SDL_FINGERMOTION;
}

const AdRequest& AdClient_LastRequest() { return s_ads.lastRequest; }

int AdClient_Overlays(AdOverlay* out, int max)
{
    int pixelsW = GR_Window_GetWidth(), pixelsH = GR_Window_GetHeight();
    int pointsW = 0, pointsH = 0;
    Shell_GetViewSize(&pointsW, &pointsH);
    // Without a view size there is no scale from points to pixels, and the divisions below would
    // divide by zero.
    if (pointsW <= 0 || pointsH <= 0) return 0;
    int count = 0;
    for (const AdBannerView* banner : s_ads.banners) {
        if (count >= max) break;
        if (!banner->inGameView || banner->hidden || !banner->hasAd) continue;
        // The products are 64-bit so that they cannot overflow an int before the division. With a
        // view 480 points wide and a back buffer of 960 pixels, x 80 becomes 160 and width 320
        // becomes 640.
        out[count++] = AdOverlay{(int)((int64_t)banner->x * pixelsW / pointsW), (int)((int64_t)banner->y * pixelsH / pointsH),
                                 (int)((int64_t)banner->width * pixelsW / pointsW),
                                 (int)((int64_t)banner->height * pixelsH / pointsH), AD_TEST_BANNER_COLOUR};
    }
    // The interstitial comes after the banners, so a caller that draws in order puts it on top. It
    // is left out when the banners already filled out.
    if (s_ads.presented != nullptr && count < max) {
        out[count++] = AdOverlay{0, 0, pixelsW, pixelsH, AD_TEST_INTERSTITIAL_COLOUR};
    }
    return count;
}

void AdClient_Reset()
{
    // Views are deleted without telling their delegates. The answers and s_ads.presented have to
    // be cleared too, as they point at the same objects.
    for (AdBannerView* banner : s_ads.banners) delete banner;
    for (AdInterstitial* interstitial : s_ads.interstitials) delete interstitial;
    s_ads.banners.clear();
    s_ads.interstitials.clear();
    s_ads.answers.clear();
    s_ads.presented = nullptr;
    s_ads.lastRequest = AdRequest();
}
