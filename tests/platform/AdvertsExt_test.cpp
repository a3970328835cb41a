/*
 * Tests the adverts extension through the calls a game makes, with a test ad client answering in
 * place of a network. A call such as Adverts_AddBanner starts a request, AdClient_RunLoop delivers
 * the answer, and the extension posts it as an event whose map the tests compare. Nothing arrives
 * until the run loop is turned, which is how the tests look at the state between request and
 * answer. Geometry depends on the view set beforehand, since games give places in pixels while
 * banners are kept in points. The last test runs a small built game, so the events travel through
 * the real runner.
 */
#include "platform/AdvertsExt.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <map>
#include <string>
#include <vector>

#include "audio/AudioEvents.h"
#include "draw/GameDrawTestSupport.h"
#include "gfx/Graphics_Window.h"
#include "GLTestContext.h"
#include "host/Screen.h"
#include "load/LoaderTestSupport.h"
#include "platform/AdClient.h"
#include "platform/ExtensionCallSupport.h"
#include "world/ExtensionTestSupport.h"

using namespace loadertest;
using audiotest::PostedEvent;
using audiotest::TakeEvents;
using exttest::Arg;

namespace {

// Sets up the extension as the one loaded class, over a view with 2 pixels to the point, which is
// why a 320 x 50 banner reads as 640 x 100 in most tests.
class AdvertsExtTest : public LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        // The class is registered before SetupClasses, which asks for it by name.
        ExtensionClass_Register(&AdvertsExt_Class);
        exttest::SetupClasses({"AdvertsExt"});
        View(320, 480, 640, 960);
        // Drops what the setup logged, so tests can compare or count lines from here on.
        Lines().clear();
    }
    void TearDown() override
    {
        InfoPlist_LoadFromString(nullptr);
        // The view size is global and would otherwise carry over into the next test.
        Screen_SetViewSize(1024, 768, 1.0f);
        LoaderTest::TearDown();
    }

    // A game view of the size in points over a back buffer of the size in pixels.
    static void View(int pointsW, int pointsH, int pixelsW, int pixelsH)
    {
        // The scale comes from the widths alone, 640 / 320 = 2; the back buffer size is stored
        // separately, so the two directions can have their own ratios.
        Screen_SetViewSize(pointsW, pointsH, (float)pixelsW / (float)pointsW);
        GR_Window().displayWidth = pixelsW;
        GR_Window().displayHeight = pixelsH;
    }

    // Calls an extension function by its name; the outcome carries the result as a number or a
    // string, depending on the function.
    static exttest::Outcome Ad(const char* prefix, const std::vector<Arg>& args = {})
    {
        return exttest::Call("AdvertsExt", prefix, args);
    }

    // Looks the banner up anew through the first extension object, giving null when there is none.
    // The pointer is borrowed, and a later add or remove may make it stale.
    static const AdBannerView* Banner() { return AdvertsExt_GetBanner((*ExtensionObjects_Get())[0].self); }

    // Takes the events posted since the last call, so calling it and ignoring the result serves to
    // discard them.
    static std::vector<std::map<std::string, std::string>> Maps()
    {
        std::vector<std::map<std::string, std::string>> maps;
        for (const PostedEvent& event : TakeEvents()) {
            // The adverts answers all arrive under this one event number, the one the game test
            // below handles as Other_70.
            EXPECT_EQ(event.subtype, 70);
            maps.push_back(event.values);
        }
        return maps;
    }
};

// Sizes and places in points from sizes in kinds and places in pixels; the
// size read back in pixels.
TEST_F(AdvertsExtTest, BannerGeometryScalesBetweenPixelsAndPoints)
{
    // The kind is rounded to the nearest whole number, so 1.4 means 1 and 4.49 means 4. In the
    // first row x is 320 pixels over a 640 pixel wide view of 320 points, giving 160 points, and
    // the 50 point height reads back as 100 pixels.
    struct Case {
        int pointsW, pointsH, pixelsW, pixelsH;
        double kind, x, y;
        int viewX, viewY, viewW, viewH;
        double width, height;  // Adverts_BannerGetWidth / Height
    } cases[] = {
        {320, 480, 640, 960, 1, 320, 0, 160, 0, 320, 50, 640, 100},
        {320, 480, 640, 960, 1.4, 0, 0, 0, 0, 320, 50, 640, 100},
        {1024, 768, 1024, 768, 2, 100, 50, 100, 50, 300, 250, 300, 250},
        // y: 768 * 999 / 1536 = 499.5, an integer division.
        {1024, 768, 2048, 1536, 3, 1000, 999, 500, 499, 468, 60, 936, 120},
        {768, 1024, 1536, 2048, 4.49, 3, 3, 1, 1, 728, 90, 1456, 180},
        {320, 480, 320, 480, 5, 10, 20, 10, 20, 120, 600, 120, 600},
        // A width that does not divide: 728 * 700 / 300 = 1698.67, truncated.
        {300, 400, 700, 1000, 4, 700, 1000, 300, 400, 728, 90, 1698, 225},
    };
    for (const Case& c : cases) {
        // The view has to be in place before the banner is added, because the place is converted
        // during the call.
        View(c.pointsW, c.pointsH, c.pixelsW, c.pixelsH);
        Ad("Adverts_AddBannerAt", {"unit", c.kind, c.x, c.y});
        const AdBannerView* banner = Banner();
        ASSERT_NE(banner, nullptr) << c.kind;
        EXPECT_EQ(banner->x, c.viewX) << c.kind;
        EXPECT_EQ(banner->y, c.viewY) << c.kind;
        EXPECT_EQ(banner->width, c.viewW) << c.kind;
        EXPECT_EQ(banner->height, c.viewH) << c.kind;
        EXPECT_FALSE(banner->hidden);
        EXPECT_TRUE(banner->inGameView);
        // Height has its own ratio: in the last row 90 * 1000 / 400 = 225 pixels, while the width
        // uses 700 / 300.
        EXPECT_EQ(Ad("Adverts_BannerGetWidth").number, c.width) << c.kind;
        EXPECT_EQ(Ad("Adverts_BannerGetHeight").number, c.height) << c.kind;
    }
    // Adding without a place puts the banner at the top left.
    Ad("Adverts_AddBanner", {"unit", 2});
    EXPECT_EQ(Banner()->x, 0);
    EXPECT_EQ(Banner()->y, 0);
    // The size is in points and set by the kind, so the last row's view, still active here, does
    // not change it.
    EXPECT_EQ(Banner()->width, 300);
}

TEST_F(AdvertsExtTest, IllegalKindsLeaveTheBannerAsItWas)
{
    Ad("Adverts_AddBannerAt", {"unit", 1, 0, 0});
    const AdBannerView* before = Banner();
    // 5.6 rounds to 6 and 0.4 to 0, both just outside the kinds 1 to 5; 1e300 does not fit an int
    // at all.
    for (double kind : {5.6, 0.4, -3.0, 1e300}) {
        Ad("Adverts_AddBanner", {"unit", kind});
        // Comparing pointers shows that the old banner was kept, not replaced by an equal one.
        EXPECT_EQ(Banner(), before) << kind;
    }
    // The line shows the kind after rounding, 6 for 5.6.
    EXPECT_TRUE(Logged("AddBanner illegal banner size type 6"));
    EXPECT_TRUE(Logged("AddBanner illegal banner size type 0"));
    EXPECT_EQ(Banner()->width, 320);
}

TEST_F(AdvertsExtTest, MovesHideAndShowAndRemovalLeavesNoBanner)
{
    // Without a banner nothing happens and the size reads 0.
    Ad("Adverts_MoveBanner", {10, 10});
    EXPECT_EQ(Ad("Adverts_BannerGetWidth").number, 0);
    Ad("Adverts_AddBanner", {"unit", 1});
    // 100 and 200 pixels at 2 pixels to the point become 50 and 100.
    Ad("Adverts_MoveBanner", {100, 200});
    // An x of -1 hides the banner instead of placing it, so the earlier place of 50, 100 is still
    // there.
    Ad("Adverts_MoveBanner", {-1, 0});
    EXPECT_TRUE(Banner()->hidden);
    EXPECT_EQ(Banner()->x, 50);
    EXPECT_EQ(Banner()->y, 100);
    // Zero is an ordinary place: the move shows the banner again and puts it at the top left.
    Ad("Adverts_MoveBanner", {0, 0});
    EXPECT_FALSE(Banner()->hidden);
    EXPECT_EQ(Banner()->x, 0);
    EXPECT_EQ(Banner()->y, 0);
    Ad("Adverts_RemoveBanner");
    EXPECT_EQ(Banner(), nullptr);
    // Removing when there is no banner is allowed and does nothing.
    Ad("Adverts_RemoveBanner");
    EXPECT_EQ(Ad("Adverts_BannerGetHeight").number, 0);
    // The answer of a removed banner never arrives.
    AdClient_RunLoop();
    // The banner was removed before the run loop was turned for the first time, so its request was
    // still open and had to be dropped.
    EXPECT_TRUE(Maps().empty());
}

// The client answers on the next turn of the run loop, never in the call.
TEST_F(AdvertsExtTest, BannerAnswersBecomeSocialEvents)
{
    Ad("Adverts_AddBanner", {"unit", 1});
    EXPECT_TRUE(Maps().empty());
    AdClient_RunLoop();
    // The event gives the size in pixels, 320 * 2 and 50 * 2, and map values are strings.
    std::vector<std::map<std::string, std::string>> expected = {
        {{"type", "banner_load"}, {"loaded", "1"}, {"width", "640"}, {"height", "100"}}};
    EXPECT_EQ(Maps(), expected);
    EXPECT_TRUE(Logged("banner ad received"));
    // A request without an ad-unit id fails.
    Ad("Adverts_AddBanner", {"", 1});
    AdClient_RunLoop();
    // A failed load carries no width or height, so a handler has to look at loaded first.
    expected = {{{"type", "banner_load"}, {"loaded", "0"}}};
    EXPECT_EQ(Maps(), expected);
    EXPECT_TRUE(Logged("banner ad failed to receive"));
    // Replacing a banner before its answer: only the new one answers.
    Ad("Adverts_AddBanner", {"one", 1});
    Ad("Adverts_AddBanner", {"two", 2});
    AdClient_RunLoop();
    // Kind 2 is 300 x 250 points, so 600 x 500 pixels; a single map shows that the first request
    // stayed silent.
    expected = {{{"type", "banner_load"}, {"loaded", "1"}, {"width", "600"}, {"height", "500"}}};
    EXPECT_EQ(Maps(), expected);
    // The event senders post the same maps.
    Ad("sendInterstitialLoadedEvent", {1});
    Ad("sendInterstitialClosedEvent");
    Ad("sendBannerLoadedEvent", {0});
    expected = {{{"type", "interstitial_load"}, {"loaded", "1"}},
                {{"type", "interstitial_closed"}},
                {{"type", "banner_load"}, {"loaded", "0"}}};
    // These arrive without a turn of the run loop, since the senders post directly and involve no
    // ad client.
    EXPECT_EQ(Maps(), expected);
}

TEST_F(AdvertsExtTest, InterstitialsLoadShowOnceAndClose)
{
    // No ad-unit id kept yet: the load fails.
    Ad("Adverts_LoadInterstitial");
    AdClient_RunLoop();
    std::vector<std::map<std::string, std::string>> expected = {{{"type", "interstitial_load"}, {"loaded", "0"}}};
    EXPECT_EQ(Maps(), expected);
    EXPECT_EQ(LineStarting("Interstitial Ad failed to receive: "), "Interstitial Ad failed to receive: Request Error: No ad unit id");
    EXPECT_EQ(Ad("Adverts_InterstitialStatus").string, "Not Ready");

    // Init is what stores the ad-unit id that later loads use.
    Ad("Adverts_Init", {"inter-unit"});
    Ad("Adverts_LoadInterstitial");
    // Starting a load is not enough; the status changes when the answer arrives.
    EXPECT_EQ(Ad("Adverts_InterstitialStatus").string, "Not Ready");
    AdClient_RunLoop();
    expected = {{{"type", "interstitial_load"}, {"loaded", "1"}}};
    EXPECT_EQ(Maps(), expected);
    EXPECT_EQ(Ad("Adverts_InterstitialStatus").string, "Ready");
    // Init clears the flag.
    Ad("Adverts_Init", {"inter-unit"});
    EXPECT_EQ(Ad("Adverts_InterstitialStatus").string, "Not Ready");
    Ad("Adverts_LoadInterstitial");
    AdClient_RunLoop();
    // Discards the load event and then the log, because the checks at the end compare both in
    // full.
    Maps();
    Lines().clear();
    Ad("Adverts_ShowInterstitial");
    // Showing uses up the loaded ad at once, even while it is still on the screen.
    EXPECT_EQ(Ad("Adverts_InterstitialStatus").string, "Not Ready");
    AdOverlay overlays[4];
    ASSERT_EQ(AdClient_Overlays(overlays, 4), 1);
    EXPECT_EQ(overlays[0].colour, AD_TEST_INTERSTITIAL_COLOUR);
    // The overlay is measured in pixels and spans the whole 640 pixel width of the view.
    EXPECT_EQ(overlays[0].width, 640);
    // Shown once per load.
    AdClient_DismissInterstitial();
    // A second show without a new load presents nothing, so no overlay appears and the log below
    // has a single "will present" line.
    Ad("Adverts_ShowInterstitial");
    EXPECT_EQ(AdClient_Overlays(overlays, 4), 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Interstitial will present screen", "Interstitial will dismiss screen",
                                                 "Interstitial did dismiss screen"}));
    expected = {{{"type", "interstitial_closed"}}};
    EXPECT_EQ(Maps(), expected);
}

TEST_F(AdvertsExtTest, TestAdsNameTheirDeviceInEachRequest)
{
    Ad("Adverts_UseTestAds", {1, "device-7"});
    Ad("Adverts_AddBanner", {"unit", 1});
    // The request can be inspected as soon as it is made, before any answer.
    EXPECT_EQ(AdClient_LastRequest().testDevices, (std::vector<std::string>{"device-7"}));
    // The switch turns on from one half upwards: 0.49 is off and removes the device set earlier,
    // 0.5 further down is on.
    Ad("Adverts_UseTestAds", {0.49, "device-8"});
    Ad("Adverts_Init", {"inter-unit"});
    Ad("Adverts_LoadInterstitial");
    EXPECT_TRUE(AdClient_LastRequest().testDevices.empty());
    Ad("Adverts_UseTestAds", {0.5, "device-9"});
    // The new device applies to the next request without another Init.
    Ad("Adverts_LoadInterstitial");
    EXPECT_EQ(AdClient_LastRequest().testDevices, (std::vector<std::string>{"device-9"}));
    // The device name goes into the request but must not appear in the log.
    EXPECT_EQ(LinesWith("device-"), 0);
}

// A click dismisses the interstitial and does not reach the game.
TEST_F(AdvertsExtTest, AClickClosesThePresentedInterstitial)
{
    SDL_Event click = {};
    click.type = SDL_MOUSEBUTTONUP;
    // With no interstitial on the screen the event is left for the game.
    EXPECT_FALSE(AdClient_HandleEvent(click));
    Ad("Adverts_Init", {"inter-unit"});
    Ad("Adverts_LoadInterstitial");
    AdClient_RunLoop();
    Ad("Adverts_ShowInterstitial");
    Maps();
    SDL_Event press = {};
    press.type = SDL_MOUSEBUTTONDOWN;
    // Both the press and the release that follows are swallowed, so the game does not see half a
    // click. The next release passes through again.
    EXPECT_TRUE(AdClient_HandleEvent(press));
    EXPECT_TRUE(AdClient_HandleEvent(click));
    EXPECT_FALSE(AdClient_HandleEvent(click));
    std::vector<std::map<std::string, std::string>> expected = {{{"type", "interstitial_closed"}}};
    // The click as a whole reports one close, not one for the press and one for the release.
    EXPECT_EQ(Maps(), expected);
}

// The banner on real GL: 640 x 640 points over 64 x 64 pixels, a kind-1
// banner (320 x 50 points: 32 x 5 pixels) placed at pixel (16, 40).
TEST_F(AdvertsExtTest, TheTestBannerIsDrawnAtItsPlace)
{
    ASSERT_TRUE(GLTest_StartGraphics(64, 64));
    // Ten points to the pixel, so that a banner of a real size fits on a very small screen.
    View(640, 640, 64, 64);
    Ad("Adverts_AddBannerAt", {"unit", 1, 16, 40});
    HeadlessGL_BindScreen();
    Screen_Clear();
    Screen_DrawOverlays();
    // Nothing shows before the ad arrives.
    EXPECT_EQ(GLTest_ScreenPixel(20, 42), 0u);
    AdClient_RunLoop();
    Screen_DrawOverlays();
    // The banner covers x 16 to 47 and y 40 to 44, the ends being 16 + 32 - 1 and 40 + 5 - 1. The
    // probes sit on both sides of each edge, so a shift by one pixel or an upside-down y would
    // show.
    struct Probe {
        int x, y;
        bool inside;
    } probes[] = {{16, 40, true}, {47, 44, true}, {30, 42, true}, {15, 40, false}, {48, 44, false},
                  {16, 39, false}, {47, 45, false}, {0, 0, false}};
    for (const Probe& p : probes) {
        EXPECT_EQ(GLTest_ScreenPixel(p.x, p.y), p.inside ? AD_TEST_BANNER_COLOUR : 0u) << p.x << "," << p.y;
    }
    // Hidden, it is not drawn.
    Ad("Adverts_MoveBanner", {-1, -1});
    // Wipes the banner drawn earlier; without it the old pixels would still be there and the check
    // would fail.
    Screen_Clear();
    Screen_DrawOverlays();
    EXPECT_EQ(GLTest_ScreenPixel(20, 42), 0u);
    GLTest_EndDrawing();
}

}  // namespace

namespace {

// A game run by the runner: both instances add the banner when created; the
// banner's event reaches each, and the first to see it removes the banner
// and destroys itself while the event walk is on its way to the second.
class AdvertsGameTest : public drawtest::GameDrawTest {
protected:
    void TearDown() override
    {
        InfoPlist_LoadFromString(nullptr);
        GameDrawTest::TearDown();
    }
};

TEST_F(AdvertsGameTest, AHandlerRemovesTheBannerAndItsInstanceDuringTheEventWalk)
{
    // The runner learns from the options file which extension classes to create, so it must be
    // written before Start.
    std::string options = "[iOS]\nTNNumExtensionClasses=1\nTNExtensionClass0=AdvertsExt\n";
    Put("options.ini", std::vector<uint8_t>(options.begin(), options.end()));
    gamebuild::GameFile file;
    gamebuild::FileExtension package =
        extensiontest::ClassPackage("AdvertsExt", {{"ad_add", 1}, {"ad_remove", 2}, {"ad_width", 3}});
    package.files[0].functions[0].externalName = "Adverts_AddBanner";
    package.files[0].functions[0].argumentTypes = {1, 2};
    package.files[0].functions[1].externalName = "Adverts_RemoveBanner";
    package.files[0].functions[2].externalName = "Adverts_BannerGetWidth";
    file.extensions = {package};
    // Arguments are pushed last one first, so this is ad_add("unit", 1), a banner of kind 1.
    int create = file.AddAsm("Object_obj_ad_Create_0",
                             "push.d 1\nconv.d.v\npush.s \"unit\"\nconv.s.v\ncall.i ad_add, 2\npopz.v\nexit.i");
    // Prints the event's type and the banner's current width, then removes the banner and destroys
    // the instance. The width is read before the removal, so it tells whether a banner was still
    // there when this handler ran.
    int event = file.AddAsm("Object_obj_ad_Other_70",
                            "push.s \"type\"\nconv.s.v\npush.v builtin.$async_load\ncall.i ds_map_find_value, 2\n"
                            "push.s \" \"\nadd.s.v\ncall.i ad_width, 0\ncall.i string, 1\nadd.v.v\n"
                            "call.i show_debug_message, 1\npopz.v\n"
                            "call.i ad_remove, 0\npopz.v\ncall.i instance_destroy, 0\npopz.v\nexit.i");
    gamebuild::FileObject object;
    object.name = "obj_ad";
    // Event 0 is Create; 7 with subtype 70 is the one the adverts events are posted to.
    object.events = {{0, 0, create}, {7, 70, event}};
    file.objects = {object};
    gamebuild::FileRoom room;
    room.name = "rm_ad";
    // Two instances of the same object, so one event has two handlers to visit.
    room.instances = {{0, 0, 0, 100001}, {0, 0, 0, 100002}};
    ASSERT_NO_FATAL_FAILURE(Start(file, room));
    ASSERT_NE(ExtensionObjects_Get(), nullptr);
    // Several frames give the request time to be answered and its event to be handed out.
    for (int frame = 0; frame < 4; frame++) TickRunner();
    std::vector<std::string> said;
    for (const std::string& line : Lines()) {
        if (line.rfind("banner_load ", 0) == 0) said.push_back(line);
    }
    // Two lines prove that the second handler still ran after the first had destroyed its own
    // instance.
    ASSERT_EQ(said.size(), 2u);
    // The first handler saw a banner with a real width; the second read 0 because the first had
    // already removed it.
    EXPECT_NE(said[0], "banner_load 0");
    EXPECT_EQ(said[1], "banner_load 0");
    EXPECT_EQ(AdvertsExt_GetBanner((*ExtensionObjects_Get())[0].self), nullptr);
    // Both instances asked for a banner, but the second request replaced the first before its
    // answer, so one ad arrived.
    EXPECT_EQ(LinesWith("banner ad received"), 1);
}

}  // namespace
