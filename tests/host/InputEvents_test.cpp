// The window's events pushed into SDL's queue, handled by the event pump,
// and the input state the next step sees.
#include "host/InputEvents.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Platform.h"
#include "host/EventPump.h"
#include "host/Frame.h"
#include "host/FramePacer.h"
#include "platform/PlatformServices.h"
#include "host/RunLoop.h"
#include "host/Runner_Reset.h"
#include "host/Screen.h"
#include "load/LoaderTestSupport.h"
#include "world/InputState.h"
#include "world/RoomStartEnd.h"
#include "world/Run.h"
#include "world/Variable_BuiltIn.h"

namespace {

// The time the input code sees. It moves when a test or Frame() moves it, so whether two taps make
// a double tap depends on the test and not on the speed of the machine.
int64_t g_now;
int64_t FakeClock() { return g_now; }

// Drives input the way a window would: events go into SDL's queue, and Frame() turns them into the
// IO_ state that the assertions read. The helpers that build events are static, so lambdas without
// captures can call them too.
struct InputEventsTest : ::testing::Test {
    // The event subsystem is enough for pushing and reading events, so no window is opened.
    static void SetUpTestSuite() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    void SetUp() override
    {
        // The queue belongs to the process, so events left by an earlier test would otherwise be
        // handled in this one's first frame.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Comes before the clock, the view size and IO_Init, so it cannot undo what they set.
        Runner_ResetAll();
        g_now = 50000000;
        IO_SetClock(FakeClock);
        // Fingers arrive as fractions of the view: 1000 points makes them
        // thousandths.
        Screen_SetViewSize(1000, 1000, 1.0f);
        IO_Init();
        IO_Update();
    }
    void TearDown() override { Runner_ResetAll(); }

    // One frame: the events handled, the view's poll, then the step's input update.
    void Frame()
    {
        g_now += 16667;
        // The order carries the data: the pump updates devices and finger slots, the poll writes a
        // touch record for each held slot, and IO_Update consumes those records.
        EventPump_Pump();
        EAGLView_UpdateTouches();
        IO_Update();
    }

    // SDL copies the event into its queue, so a caller may change its own and push it again. SDL
    // returns 1 when the event was added and 0 when a filter dropped it.
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    // Coordinates are given in points and divided by the view size of 1000, so x 10.7 travels as
    // 0.0107. The fingers share one touch device and differ by finger id.
    static void Finger(uint32_t type, int64_t finger, double x, double y)
    {
        SDL_Event event = {};
        event.type = type;
        event.tfinger.touchId = 1;
        event.tfinger.fingerId = finger;
        event.tfinger.x = (float)(x / 1000.0);
        event.tfinger.y = (float)(y / 1000.0);
        Push(event);
    }
    static void Down(int64_t finger, double x, double y) { Finger(SDL_FINGERDOWN, finger, x, y); }
    static void Move(int64_t finger, double x, double y) { Finger(SDL_FINGERMOTION, finger, x, y); }
    // The lift carries position 0, 0, which the tests do not look at.
    static void Up(int64_t finger) { Finger(SDL_FINGERUP, finger, 0, 0); }

    // Just the key code and the state are filled in. The repeat field stays 0, so a key-down does
    // not pass for an auto-repeat.
    static void Key(int32_t key, bool down)
    {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        Push(event);
    }
    // The which field stays 0 and not SDL_TOUCH_MOUSEID, so the event passes as one from a real
    // mouse.
    static void MouseButton(uint8_t button, bool down, int x, int y)
    {
        SDL_Event event = {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        Push(event);
    }
    static void Window(uint8_t what)
    {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        Push(event);
    }
};

// Packs three answers into one word: d for held, p for pressed and r for released in this frame,
// with a dash for no. "dp-" is a button that just went down, "d--" one still held, "--r" one just
// let go, and "-pr" one that went down and up between two frames.
std::string Button(int button, int device)
{
    std::string s;
    s += IO_ButtonCheck(button, device) ? 'd' : '-';
    s += IO_ButtonCheckPressed(button, device) ? 'p' : '-';
    s += IO_ButtonCheckReleased(button, device) ? 'r' : '-';
    return s;
}

// Gives the same three letters as Button(), for a key code.
std::string KeyState(int key)
{
    std::string s;
    s += IO_KeyCheck(key) ? 'd' : '-';
    s += IO_KeyCheckPressed(key) ? 'p' : '-';
    s += IO_KeyCheckReleased(key) ? 'r' : '-';
    return s;
}

TEST_F(InputEventsTest, EachFingerHoldsTheFirstFreeDeviceUntilAFrameSeesItLifted)
{
    Down(11, 10.7, 20.2);
    Frame();
    // The fraction is cut off: 10.7 becomes 10.
    EXPECT_EQ(IO_MouseX, 10);
    EXPECT_EQ(IO_MouseY, 20);
    EXPECT_EQ(Button(1, 0), "dp-");
    EXPECT_EQ(IO_TouchInput[0].device, 0);
    Down(22, 300, 400);
    Frame();
    EXPECT_EQ(IO_DeviceMouseX[1], 300);
    // IO_MouseX follows device 0, so a second finger on device 1 leaves it alone.
    EXPECT_EQ(IO_MouseX, 10);
    EXPECT_EQ(Button(1, 0), "d--");
    EXPECT_EQ(Button(1, 1), "dp-");
    // The move and the lift fall in the same frame but belong to different fingers; each must
    // reach its own device.
    Move(22, 310, 410);
    Up(11);
    Frame();
    EXPECT_EQ(IO_DeviceMouseY[1], 410);
    EXPECT_EQ(Button(1, 0), "--r");
    EXPECT_EQ(Button(1, 1), "d--");
    // Device 0 is free again; a new finger takes it (late enough to be no double tap).
    g_now += 1000000;
    Down(33, 1, 2);
    Frame();
    EXPECT_EQ(Button(1, 0), "dp-");
    EXPECT_EQ(IO_MouseY, 2);
}

// Calls the poll by hand and leaves out IO_Update, which would consume the touch records before
// they could be read.
TEST_F(InputEventsTest, TouchRecordsMarkTheFirstFrameAndScaleToPixels)
{
    Screen_SetViewSize(1000, 1000, 2.0f);
    Down(5, 10.7, 20.2);
    EventPump_Pump();
    // Points are cut to whole numbers before scaling: 10.7 becomes 10 and then 20. Scaling first
    // would give 21.4 and so 21. The pump alone sets this position, before the poll.
    EXPECT_EQ(IO_DeviceMouseX[0], 20);
    EXPECT_EQ(IO_DeviceMouseY[0], 40);
    EAGLView_UpdateTouches();
    EXPECT_EQ(IO_TouchInput[0].state, (int32_t)0x80000003u);
    EXPECT_EQ(IO_TouchInput[0].x, 20);
    EAGLView_UpdateTouches();
    // The lowest bit marks the first frame of a touch and is gone at the second poll. The top bit
    // stays and marks a record in use.
    EXPECT_EQ(IO_TouchInput[0].state, (int32_t)0x80000002u);
}

// The second touch begins two frames after the first and comes out as button 2, although its
// finger id is different. Its release must go to button 2 as well.
TEST_F(InputEventsTest, TwoQuickTapsGiveButtonOneThenButtonTwo)
{
    Down(1, 5, 5);
    Frame();
    EXPECT_EQ(Button(1, 0), "dp-");
    Up(1);
    Frame();
    EXPECT_EQ(Button(1, 0), "--r");
    Down(2, 5, 5);
    Frame();
    EXPECT_EQ(Button(2, 0), "dp-");
    Up(2);
    Frame();
    EXPECT_EQ(Button(2, 0), "--r");
}

TEST_F(InputEventsTest, FingersOnAVirtualKeyDriveItsKey)
{
    // The next statement overwrites the whole record, so it hands the index from the allocation
    // back in. The area runs from 100 to 150 both ways and 37 is the key it drives: the finger at
    // 120, 130 is inside, at 10, 10 outside.
    IO_VirtualKey* entry = IO_VirtualKeyAlloc();
    *entry = {1, entry->index, 100, 100, 150, 150, 50, 50, 0, 0, 37, 0};
    Down(7, 120, 130);
    Frame();
    // A virtual key reports its press one frame before it counts as held, where a keyboard key
    // shows both at once.
    EXPECT_EQ(KeyState(37), "-p-");
    Frame();
    EXPECT_EQ(KeyState(37), "d--");
    Move(7, 10, 10);  // slides off the key
    Frame();
    EXPECT_EQ(KeyState(37), "--r");
    Up(7);
    Frame();
    Frame();
    EXPECT_EQ(KeyState(37), "---");
}

// Each finger's x is its own number, which shows who got what. Fingers 1 to 10 take devices 0 to
// 9, fingers 11 to 64 get a slot but no device, and 65 to 70 get neither.
TEST_F(InputEventsTest, FingersBeyondTenDevicesAndSixtyFourSlots)
{
    for (int finger = 1; finger <= 70; finger++) Down(finger, finger, 0);
    Frame();
    for (int device = 0; device < IO_DEVICE_COUNT; device++) EXPECT_EQ(Button(1, device), "dp-") << device;
    EXPECT_EQ(IO_DeviceMouseX[9], 10);
    // Frame() consumed the records; the next poll writes one per held slot.
    EAGLView_UpdateTouches();
    int live = 0;
    // Counts the records whose top bit is set. The mask is cast because state is a signed 32-bit
    // value.
    for (const IO_Touch& touch : IO_TouchInput) live += (touch.state & (int32_t)0x80000000u) != 0;
    EXPECT_EQ(live, 64);
    EXPECT_EQ(IO_TouchInput[63].x, 64);
    EXPECT_EQ(IO_TouchInput[63].device, -1);
}

TEST_F(InputEventsTest, TheMouseIsDeviceZeroAndAFingerTakesTheNextWhileItsButtonIsHeld)
{
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 200;
    motion.motion.y = 300;
    Push(motion);
    MouseButton(SDL_BUTTON_LEFT, true, 200, 300);
    Frame();
    EXPECT_EQ(IO_MouseX, 200);
    EXPECT_EQ(IO_MouseY, 300);
    EXPECT_EQ(Button(1, 0), "dp-");
    Down(1, 50, 60);
    MouseButton(SDL_BUTTON_RIGHT, true, 210, 300);
    Frame();
    // The mouse occupies device 0 through its held left button, so the finger gets device 1.
    EXPECT_EQ(Button(1, 1), "dp-");
    EXPECT_EQ(Button(2, 0), "dp-");
    // No second motion event was sent; the new position came with the button event.
    EXPECT_EQ(IO_MouseX, 210);
    MouseButton(SDL_BUTTON_LEFT, false, 210, 300);
    MouseButton(SDL_BUTTON_RIGHT, false, 210, 300);
    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    Push(wheel);
    Frame();
    EXPECT_EQ(Button(1, 0), "--r");
    EXPECT_EQ(Button(2, 0), "--r");
    EXPECT_TRUE(IO_WheelUp(0));
    Frame();
    // A wheel step lasts for one frame. SDL sends nothing to end it, so the frame update has to
    // clear it.
    EXPECT_FALSE(IO_WheelUp(0));
    // Mouse events SDL makes from fingers are left to the fingers.
    motion.motion.which = SDL_TOUCH_MOUSEID;
    // SDL can repeat a finger's movement as mouse motion. Taking it would handle one touch twice,
    // so x must stay at 210 and not become 5.
    motion.motion.x = 5;
    Push(motion);
    Frame();
    EXPECT_EQ(IO_MouseX, 210);
}

// Takes each key through press, hold and release. Letters and digits use the codes of their
// upper-case characters, so SDLK_a, which is 97, becomes 65. F1 is 112, yet F11 and F12 are 128
// and 129 and not 122 and 123. The keypad is tried at 0 and 9 because SDL places its 0 after the
// 9, while the game codes start with it.
TEST_F(InputEventsTest, KeysReachTheKeyStateInGameKeyCodes)
{
    struct Case {
        int32_t sdl;
        int code;
    };
    const Case cases[] = {{SDLK_LEFT, 37}, {SDLK_a, 65}, {SDLK_7, 55}, {SDLK_F1, 112},    {SDLK_F11, 128},
                          {SDLK_F12, 129}, {SDLK_KP_0, 96}, {SDLK_KP_9, 105}, {SDLK_RETURN, 13}, {SDLK_ESCAPE, 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Key(c.sdl, true);
        Frame();
        EXPECT_EQ(KeyState(c.code), "dp-");
        EXPECT_EQ(IO_GetLastKey(), c.code);
        EXPECT_EQ(IO_GetCurrentKey(), c.code);
        Frame();
        EXPECT_EQ(KeyState(c.code), "d--");
        Key(c.sdl, false);
        Frame();
        EXPECT_EQ(KeyState(c.code), "--r");
        EXPECT_EQ(IO_GetCurrentKey(), 0);
    }
}

// Left shift is 160 and right ctrl 163; 16 and 17 are their generic keys, which must be pressed
// along with them.
TEST_F(InputEventsTest, ASideModifierAlsoHoldsItsGenericKeyWhileEitherSideIsDown)
{
    Key(SDLK_LSHIFT, true);
    Key(SDLK_RCTRL, true);
    Frame();
    EXPECT_EQ(KeyState(160), "dp-");
    EXPECT_EQ(KeyState(16), "dp-");
    EXPECT_EQ(KeyState(163), "dp-");
    EXPECT_EQ(KeyState(17), "dp-");
    Key(SDLK_RSHIFT, true);
    Key(SDLK_LSHIFT, false);
    Frame();
    // Right shift went down before left shift came up, so the generic key was held without a break
    // and shows neither a press nor a release.
    EXPECT_EQ(KeyState(16), "d--");
    Key(SDLK_RSHIFT, false);
    Frame();
    EXPECT_EQ(KeyState(16), "--r");
}

// With 65 mapped to 37, the A key shows up as 37 and leaves no trace at 65.
TEST_F(InputEventsTest, TheKeyMapAppliesToKeyboardKeys)
{
    IO_SetKeyMap(65, 37);
    Key(SDLK_a, true);
    Frame();
    EXPECT_EQ(KeyState(37), "dp-");
    EXPECT_EQ(KeyState(65), "---");
}

TEST_F(InputEventsTest, TypedTextFillsTheKeyboardStringAndBackspaceTakesOneOff)
{
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    // Three characters in four bytes, since the accented letter takes two in UTF-8.
    strcpy(text.text.text, "h\xC3\xA9!");
    Push(text);
    Frame();
    EXPECT_STREQ(IO_GetKeyboardString(), "h\xC3\xA9!");
    EXPECT_EQ(IO_GetLastChar(), '!');
    // Two presses with a release between them. The first takes off the exclamation mark, the
    // second the accented letter with both its bytes, so no half character is left behind.
    Key(SDLK_BACKSPACE, true);
    Key(SDLK_BACKSPACE, false);
    Key(SDLK_BACKSPACE, true);
    Frame();
    EXPECT_STREQ(IO_GetKeyboardString(), "h");
}

TEST_F(InputEventsTest, LosingFocusStopsFramesWithOnePauseEventAndRegainingItRestarts)
{
    FramePacer_Start();
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    EventPump_Pump();
    EXPECT_FALSE(FramePacer_IsRunning());
    PlatformServices_Step();
    EXPECT_TRUE(PlatformServices_IsPaused());
    // The two focus losses must make one pause event. The first step reports it and this one ends
    // it; a second event would keep IsPaused true here.
    PlatformServices_Step();
    EXPECT_FALSE(PlatformServices_IsPaused());
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    EventPump_Pump();
    EXPECT_TRUE(FramePacer_IsRunning());
    PlatformServices_Step();
    EXPECT_FALSE(PlatformServices_IsPaused());
    // Closing the window ends the run loop and also stops the pacer, which the regained focus had
    // started again.
    Window(SDL_WINDOWEVENT_CLOSE);
    EventPump_Pump();
    EXPECT_TRUE(RunLoop_Terminated());
    EXPECT_FALSE(FramePacer_IsRunning());
}

// Down and up between two frames: the frame sees the key or button pressed
// and released (and not held); a held one let go and taken again is
// released and pressed and still held.
TEST_F(InputEventsTest, APressAndReleaseBetweenTwoFramesIsSeenByTheNextFrame)
{
    struct Case {
        const char* name;
        // Plain function pointers are enough, since the lambdas in the table capture nothing.
        void (*events)();
        std::string (*state)();
        const char* seen;
    } cases[] = {
        {"key tap", [] { Key(SDLK_a, true); Key(SDLK_a, false); }, [] { return KeyState('A'); }, "-pr"},
        {"generic shift tap", [] { Key(SDLK_LSHIFT, true); Key(SDLK_LSHIFT, false); },
         [] { return KeyState(16); }, "-pr"},
        {"left click", [] { MouseButton(SDL_BUTTON_LEFT, true, 5, 5); MouseButton(SDL_BUTTON_LEFT, false, 5, 5); },
         [] { return Button(1, 0); }, "-pr"},
        {"right click", [] { MouseButton(SDL_BUTTON_RIGHT, true, 5, 5); MouseButton(SDL_BUTTON_RIGHT, false, 5, 5); },
         [] { return Button(2, 0); }, "-pr"},
        {"finger tap", [] { Down(7, 5, 5); Up(7); }, [] { return Button(1, 0); }, "-pr"},
    };
    for (const Case& c : cases) {
        g_now += 1000000;  // no double tap
        c.events();
        Frame();
        EXPECT_EQ(c.state(), c.seen) << c.name;
        // A second frame without events shows that the press and release are reported once and do
        // not linger.
        Frame();
        EXPECT_EQ(c.state(), "---") << c.name;
    }
    // Five quick clicks are five presses.
    int presses = 0;
    // Reads the pressed state once per frame, so a click that is lost or taken for a double tap
    // makes the sum smaller than 5.
    for (int i = 0; i < 5; i++) {
        g_now += 1000000;
        MouseButton(SDL_BUTTON_LEFT, true, 5, 5);
        MouseButton(SDL_BUTTON_LEFT, false, 5, 5);
        Frame();
        presses += IO_ButtonCheckPressed(1, 0);
    }
    EXPECT_EQ(presses, 5);
    // Held, let go and taken again before the frame.
    Key(SDLK_b, true);
    Frame();
    EXPECT_EQ(KeyState('B'), "dp-");
    Key(SDLK_b, false);
    Key(SDLK_b, true);
    // The release and the new press are handled in one batch. The key ends up held, so the frame
    // reports all three letters and B remains the current key.
    Frame();
    EXPECT_EQ(KeyState('B'), "dpr");
    EXPECT_EQ(IO_GetCurrentKey(), 'B');
    Key(SDLK_b, false);
    Frame();
    EXPECT_EQ(KeyState('B'), "--r");
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    EXPECT_EQ(IO_GetLastKey(), 'B');
}

// A second quick tap already lifted when the frame comes is still the
// second button.
TEST_F(InputEventsTest, AQuickSecondTapLiftedBeforeTheFrameIsButtonTwo)
{
    Down(1, 5, 5);
    Up(1);
    Frame();
    EXPECT_EQ(Button(1, 0), "-pr");
    // Comes just one frame after the first tap, with no extra time added to the clock, so it still
    // counts as the second half of a double tap.
    Down(2, 5, 5);
    Up(2);
    Frame();
    EXPECT_EQ(Button(1, 0), "---");
    EXPECT_EQ(Button(2, 0), "-pr");
    Frame();
    EXPECT_EQ(Button(2, 0), "---");
}

TEST_F(InputEventsTest, PausingAndResumingOnFocusAreLoggedOnceEach)
{
    // Static, so the lambda can reach it without a capture. It keeps its content after the test,
    // so it is emptied before use.
    static std::vector<std::string> lines;
    lines.clear();
    PlatformLogSink sink = Platform_SetLogSink([](const char* text) { lines.push_back(text); });
    FramePacer_Start();
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    EventPump_Pump();
    // Put back before the comparison, so the test's own sink is gone whatever the result.
    Platform_SetLogSink(sink);
    std::vector<std::string> expected = {"Focus lost: frames paused until the window has focus again",
                                         "Focus regained: frames resumed"};
    EXPECT_EQ(lines, expected);
}

// After 0 is set the interval reads 1, while 3 is taken as given.
TEST_F(InputEventsTest, AnimationFrameIntervalIgnoresValuesBelowOne)
{
    FramePacer_SetFrameInterval(0);
    EXPECT_EQ(FramePacer_FrameInterval(), 1);
    FramePacer_SetFrameInterval(3);
    EXPECT_EQ(FramePacer_FrameInterval(), 3);
}

// A game that says mouse_button and mouse_lastbutton in every step, run by
// the runner while the window's mouse events arrive between its frames.
class MouseGameTest : public loadertest::LoaderTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
    void SetUp() override
    {
        LoaderTest::SetUp();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Screen_SetViewSize(1000, 1000, 1.0f);
    }
    void TearDown() override
    {
        // The game ends before the loader fixture is taken down, the reverse of the order in which
        // they were set up.
        EndGame();
        LoaderTest::TearDown();
    }

    // Loads and starts the game with one instance of the object in its room.
    void Play(gamebuild::GameFile& file, const gamebuild::FileObject& object)
    {
        // The list is replaced, not added to, so the object gets index 0, the one the room's
        // instance refers to.
        file.objects = {object};
        gamebuild::FileRoom room;
        room.name = "rm";
        room.instances = {{0, 0, 0, 100001}};
        file.rooms = {room};
        file.header.roomOrder = {0};
        // Matches the id of the room's single instance.
        file.header.lastInstanceId = 100001;
        // The games played here may name built-in variables, so these are set up before the code
        // is loaded.
        BuiltinVariables_Init();
        ASSERT_EQ(Load(file), 0);
        Run_Start();
    }
};

TEST_F(MouseGameTest, MouseButtonIsTheButtonHeldAndLastButtonTheLastPressed)
{
    gamebuild::GameFile file;
    // Joins the two values into one line and logs it in each step, for example "buttons 1 2" while
    // left is held and right was pressed last.
    int step = file.AddAsm("Object_obj_mouse_Step_0", R"asm(
push.s "buttons "
push.v builtin.$mouse_button
call.i string, 1
add.v.s
push.s " "
add.s.v
push.v builtin.$mouse_lastbutton
call.i string, 1
add.v.v
call.i show_debug_message, 1
popz.v
exit.i
)asm");
    gamebuild::FileObject mouse;
    mouse.name = "obj_mouse";
    mouse.events = {{3, 0, step}};
    ASSERT_NO_FATAL_FAILURE(Play(file, mouse));
    // Each row is one event and one step, and the state carries over. With left held, pressing
    // right changes just the last button, giving 1 2. Letting left go makes right the held one, 2
    // 2, and letting right go gives 0 but keeps the last, 0 2. The game counts right as 2 and
    // middle as 3, where SDL has them the other way round.
    struct Case {
        uint8_t button;
        bool down;
        const char* said;
    } cases[] = {
        {SDL_BUTTON_LEFT, true, "buttons 1 1"},    {SDL_BUTTON_LEFT, true, "buttons 1 1"},
        {SDL_BUTTON_RIGHT, true, "buttons 1 2"},   {SDL_BUTTON_LEFT, false, "buttons 2 2"},
        {SDL_BUTTON_RIGHT, false, "buttons 0 2"},  {SDL_BUTTON_MIDDLE, true, "buttons 3 3"},
        {SDL_BUTTON_MIDDLE, false, "buttons 0 3"},
    };
    for (const Case& c : cases) {
        SDL_Event event = {};
        event.type = c.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = c.button;
        event.button.state = c.down ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        EventPump_Pump();
        // Emptied before the step, so the count below covers this step's output alone.
        loadertest::Lines().clear();
        TickRunner();
        EXPECT_EQ(LinesWith(c.said), 1) << c.said;
    }
}

// Key and mouse events of a game, each pressed and released between two of
// its frames: every one reaches its press and release events.
TEST_F(MouseGameTest, TapsBetweenFramesReachThePressAndReleaseEvents)
{
    gamebuild::GameFile file;
    // Adds an event body that logs a fixed text, and returns its code index for the event list
    // below.
    auto say = [&](const char* name, const char* text) {
        return file.AddAsm(name, std::string("push.s \"") + text +
                                     "\"\nconv.s.v\ncall.i show_debug_message, 1\npopz.v\nexit.i\n");
    };
    gamebuild::FileObject object;
    object.name = "obj_input";
    // Types 9 and 10 take the key code as their second number. Type 6 uses it to tell mouse events
    // apart: 53 for left pressed, 56 for left released.
    object.events = {{9, 'A', say("Object_obj_input_KeyPress_65", "press A")},
                     {10, 'A', say("Object_obj_input_KeyRelease_65", "release A")},
                     {6, 53, say("Object_obj_input_Mouse_53", "left pressed")},
                     {6, 56, say("Object_obj_input_Mouse_56", "left released")}};
    ASSERT_NO_FATAL_FAILURE(Play(file, object));
    IO_DoubleClickEnabled = 0;  // quick clicks, not a double tap
    for (int i = 0; i < 5; i++) {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = SDLK_a;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        // SDL_Event is a union, so the key fields share memory with the button fields. Clearing it
        // keeps key data out of the mouse event.
        event = {};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = SDL_PRESSED;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        event.type = SDL_MOUSEBUTTONUP;
        event.button.state = SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        // One pump handles all four events, so both the press and the release of each pair lie
        // before a single game step.
        EventPump_Pump();
        TickRunner();
    }
    // One line per round and event: a lost tap would give fewer than 5, and one reported again in
    // a later frame would give more.
    EXPECT_EQ(LinesWith("press A"), 5);
    EXPECT_EQ(LinesWith("release A"), 5);
    EXPECT_EQ(LinesWith("left pressed"), 5);
    EXPECT_EQ(LinesWith("left released"), 5);
}

}  // namespace
