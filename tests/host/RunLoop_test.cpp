// The run loop's launch, its settings and the audio interruption hook.
#include "host/RunLoop.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <string>

#include "audio/AudioTestSupport.h"
#include "audio/CAudioVoice.h"
#include "core/IniFile.h"
#include "gfx/Function_Display.h"
#include "gpu/GraphicsCaps.h"
#include "host/FramePacer.h"
#include "platform/InfoPlist.h"
#include "host/Runner_Reset.h"
#include "host/Screen.h"
#include "load/Runner_Form.h"

namespace {

struct RunLoopTest : ::testing::Test {
    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override { Runner_ResetAll(); }
    void Options(const char* text)
    {
        delete RunnerIni.ini;
        RunnerIni.ini = new IniFile();
        RunnerIni.ini->OpenFromString(text);
    }
};

TEST_F(RunLoopTest, SettingsFallBackToTheOptionsFileWhenMissingOrEmpty)
{
    // The ini reader takes one pair of quotes off by itself: "" is an empty
    // value, and '"abc"' reaches the lookup as "abc".
    InfoPlist_LoadFromString("[Info]\nEmpty=\"\"\nOwn=mine\n");
    std::string value = "unchanged";
    // No options file: the settings' own value, even an empty one.
    EXPECT_TRUE(InfoPlist_GetValue("Empty", &value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(InfoPlist_GetValue("Missing", &value));
    Options("[iOS]\nEmpty='\"abc\"'\nMissing='\"'\nOwn=theirs\nPlain=x\n");
    struct Case {
        const char* key;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        {"Empty", true, "abc"},   // quotes taken off
        {"Missing", true, "\""},  // a lone quote stays
        {"Own", true, "mine"},    // the settings win
        {"Plain", true, "x"},
        {"Nowhere", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        value.clear();
        EXPECT_EQ(InfoPlist_GetValue(c.key, &value), c.found);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(RunLoopTest, LaunchReadsTheAllowedOrientationsAndStartsFramesOffscreen)
{
    struct Case {
        const char* settings;
        int mask;
    };
    const Case cases[] = {
        {"[Info]\nUISupportedInterfaceOrientations = UIInterfaceOrientationLandscapeLeft, "
         "UIInterfaceOrientationLandscapeRight\n",
         3},
        {"[Info]\nUISupportedInterfaceOrientations=UIInterfaceOrientationPortrait,Other\n", 4},
        {"[Info]\nUISupportedInterfaceOrientations=Other\n", 15},  // none listed: all four
        {"", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        InfoPlist_LoadFromString(c.settings);
        FramePacer_Reset();
        Screen_Reset();
        ASSERT_TRUE(RunLoop_Launch(false));
        EXPECT_EQ(AllowedOrientations, c.mask);
        EXPECT_TRUE(FramePacer_IsRunning());
        EXPECT_EQ(Renderer_FrameRate, 60);
    }
}

// The context current when the interruption began is current again when
// it ends; none is current in between.
TEST_F(RunLoopTest, AnAudioInterruptionRestoresTheContextItFound)
{
    // The runner's OpenAL is loaded, as by the start-up, before any device.
    ASSERT_TRUE(AudioDevice_LoadLibrary());
    ALCcontext* previous = alcGetCurrentContext();
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    ASSERT_TRUE(alcMakeContextCurrent(context));
    RunLoop_AudioInterruption(1);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    RunLoop_AudioInterruption(0);
    EXPECT_EQ(alcGetCurrentContext(), context);
    alcMakeContextCurrent(previous);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

// A lost sound device is the audio interruption: the frame's poll begins
// it once, however often it polls again; the engine's voices pause, the
// engine is suspended and no context is current until it ends.
struct LostDeviceTest : audiotest::AudioTest {
    void TearDown() override
    {
        AudioDevice_SetConnectedQuery(nullptr);
        audiotest::AudioTest::TearDown();
    }
};

TEST_F(LostDeviceTest, TheFramesPollBeginsOneInterruption)
{
    LoadWavs({audiotest::Saw(4 * audiotest::RATE)});
    RunLoop_InitAudioSession();
    int32_t play = Audio_PlaySimpleSound(0, 1, 1);
    ASSERT_GE(play, 0);
    Audio_Update();
    std::vector<float> before = Render(1000);
    EXPECT_NE(before[999], 0.0f);

    audiotest::ConsoleCapture console;
    Audio_Update();
    EXPECT_EQ(console.text, "");  // still connected: nothing happens
    AudioDevice_SetConnectedQuery([] { return false; });
    for (int frame = 0; frame < 3; frame++) Audio_Update();
    EXPECT_EQ(console.text,
              "The sound device was lost\n"
              "Session interrupted > --- Begin Interruption ---\n"
              "Suspending Audio...\n"
              "Audio Suspended\n");
    EXPECT_TRUE(Audio_IsSuspended());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    for (float sample : Render(1000)) ASSERT_EQ(sample, 0.0f);  // paused

    // The end of an interruption (which a lost device never sends) brings
    // the context and the sound back.
    RunLoop_AudioInterruption(0);
    EXPECT_FALSE(Audio_IsSuspended());
    EXPECT_TRUE(AudioDevice_HasContext());
    EXPECT_EQ(Audio_IsPlaying(play), 1);
    Audio_Update();
    EXPECT_NE(Render(1000)[999], 0.0f);
}

TEST(DisplayOrientation, FollowsTheShapeOfTheView)
{
    int width = GR_Display_GetWidth(), height = GR_Display_GetHeight();
    struct Case {
        int width, height, value;
    } cases[] = {{1024, 768, 0}, {768, 1024, 1}, {0, 0, -1}};
    for (const Case& c : cases) {
        GR_Display_SetBackBufferSize(c.width, c.height);
        EXPECT_EQ(Display_GetOrientationHook(), c.value) << c.width << "x" << c.height;
    }
    GR_Display_SetBackBufferSize(width, height);
}

}  // namespace
