// The advertising extension class "AdvertsExt": one banner at a time over the
// game view and full-screen interstitials, through the ad client
// (platform/AdClient.h, test ads on this platform). Scripts call its methods by
// name through the extension bridge; the client's answers come back as
// social asynchronous events (subtype 70) whose maps carry a "type".
// Positions the game passes and reads are back-buffer pixels; the banner
// lives in game-view points. The interstitial's ad-unit id, the ready flag
// and the test-ads settings are shared by every object. Main thread only.
#pragma once

struct AdBannerView;
struct ExtensionClass;

extern const ExtensionClass AdvertsExt_Class;

// The banner sizes of kinds 1 to 5 in points; false for other kinds.
bool AdvertsExt_BannerSize(int kind, int* width, int* height);

// The banner of an object of the class (null when it has none).
const AdBannerView* AdvertsExt_GetBanner(const void* self);

// The shared state back to its start (tests; a new run).
void AdvertsExt_Reset();
