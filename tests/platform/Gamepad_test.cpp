/*
 * Drives the gamepad code from its inputs to what a game reads: arcade bits, keys and SDL virtual
 * controllers go in, and button, axis and connection results are checked. The fixture resets the
 * runner and builds the pad table before each test, so pad 0 is already connected and its
 * discovery event already queued. Input shows up at the next GamepadUpdateICade, which also polls
 * the controllers, so tests set values, update, then read. Codes pass through GamepadMapButton or
 * GamepadMapAxis to an index that GamepadState reads. TakeEvents turns the queued connection
 * requests into short texts and empties the queue.
 */
#include "platform/Gamepad.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "host/Runner_Reset.h"
#include "io/LoadSaveFOpen.h"

namespace {

// The gp_* codes.
enum {
    // The values count up by one from 32769, so the order here fixes the numbers: START is 32778
    // and AXISRV, the twentieth, is 32788. Moving a name changes the code under test.
    FACE1 = 32769, FACE2, FACE3, FACE4, SHOULDERL, SHOULDERR, SHOULDERLB, SHOULDERRB, SELECT, START, STICKL, STICKR,
    PADU, PADD, PADL, PADR, AXISLH, AXISLV, AXISRH, AXISRV,
};

// The connection events waiting on the request list, in order, as
// "discovered 0" or "lost 2"; the list is emptied.
std::vector<std::string> TakeEvents()
{
    std::vector<std::string> events;
    // process returns the event subtype and stores the id of the event's map in map. The loop
    // still needs each node for its next pointer, so nothing is freed until AsyncRequest_FreeAll
    // after the walk.
    for (HTTP_REQ_CONTEXT* request = AsyncRequestList; request != nullptr; request = request->next) {
        int32_t map = -1;
        int subtype = request->process(request, request->userData, &map);
        CDS_Map* entries = DS_GetMap(map);
        // This text stands when the request gave no map, so such a request still shows up in the
        // comparison instead of vanishing.
        std::string text = "subtype " + std::to_string(subtype);
        if (entries != nullptr) {
            RValue key = {};
            RValue_SetString(&key, "event_type");
            // The entry found belongs to the map, not to the key, so the key can be released and
            // reused for the second lookup. Both entries must be read before DS_MapDestroy.
            MapEntry* type = entries->Find(&key);
            RValue_Release(&key);
            RValue_SetString(&key, "pad_index");
            MapEntry* pad = entries->Find(&key);
            RValue_Release(&key);
            std::string name = type != nullptr ? type->value.pRefString->text : "?";
            // Cuts the eight characters of "gamepad ", so "gamepad discovered" for pad 0 becomes
            // "discovered 0".
            if (name.rfind("gamepad ", 0) == 0) name = name.substr(8);
            text = name + " " + std::to_string(pad != nullptr ? (int)pad->value.val : -99);
            // Subtype and size are added only when they differ from 75 and 2. A plain "lost 2"
            // therefore also proves the subtype and that the map held nothing beyond the two keys.
            if (subtype != 75) text += " subtype " + std::to_string(subtype);
            if (entries->Size() != 2) text += " size " + std::to_string(entries->Size());
            DS_MapDestroy(map);
        }
        events.push_back(text);
    }
    AsyncRequest_FreeAll();
    return events;
}

// Gives each test a freshly reset runner and pad table, and cleans up the virtual controllers the
// test attached. Pads and controllers are numbered differently: controller n sits on pad n + 1,
// because pad 0 is the arcade pad.
struct GamepadTest : ::testing::Test {
    std::vector<int> attached;  // virtual devices' instance ids
    std::vector<SDL_Joystick*> handles;

    void SetUp() override
    {
        // The reset comes first so that GamepadInit starts with no pads or requests left by an
        // earlier test.
        Runner_ResetAll();
        GamepadInit();
    }
    void TearDown() override
    {
        // The handles are the test's own opens of the devices and are closed even for a device
        // already detached. The loop after this detaches index 0 repeatedly, since the remaining
        // devices shift down each time.
        for (SDL_Joystick* handle : handles) SDL_JoystickClose(handle);
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        Runner_ResetAll();
    }

    // A virtual controller: every standard button and, when asked, the six
    // axes; unrecognised when it is no game controller. Its handle sets its
    // values.
    SDL_Joystick* Attach(bool axes, SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER)
    {
        // SDL accepts a virtual device only once its joystick subsystem is initialised, and this
        // poll sees to that. The device itself is noticed at the next poll, not here.
        GamepadPollControllers();  // the subsystem is up
        // The 15 buttons run from A to the right d-pad direction in SDL's controller order, so the
        // d-pad is made of buttons and the hat count is 0.
        int device = SDL_JoystickAttachVirtual(type, axes ? SDL_CONTROLLER_AXIS_MAX : 0, 15, 0);
        EXPECT_GE(device, 0) << SDL_GetError();
        SDL_Joystick* handle = SDL_JoystickOpen(device);
        handles.push_back(handle);
        return handle;
    }
    void Detach(SDL_Joystick* handle)
    {
        // A device index changes when an earlier device goes away, while the instance id stays
        // with the device. The handle is therefore matched by id to find the index that
        // SDL_JoystickDetachVirtual wants.
        SDL_JoystickID id = SDL_JoystickInstanceID(handle);
        for (int device = 0; device < SDL_NumJoysticks(); device++) {
            if (SDL_JoystickGetDeviceInstanceID(device) == id) SDL_JoystickDetachVirtual(device);
        }
    }
    static GamepadState* Pad(int index) { return Gamepad_Get(index); }
};

TEST_F(GamepadTest, StartUpMakesFivePadsAndAnnouncesTheArcadePad)
{
    ASSERT_EQ(Gamepad_Count(), 5);
    EXPECT_EQ(Pad(0)->buttonCount, 8);
    EXPECT_EQ(Pad(0)->axisCount, 2);
    EXPECT_TRUE(Pad(0)->connected);
    for (int i = 1; i < 5; i++) {
        EXPECT_EQ(Pad(i)->buttonCount, 23);
        EXPECT_EQ(Pad(i)->axisCount, 4);
        EXPECT_FALSE(Pad(i)->connected);
        // The pad has 23 button slots from the start, yet GetButtonCount gives 0 while it is not
        // connected. Loops over the raw slots must use buttonCount.
        EXPECT_EQ(Pad(i)->GetButtonCount(), 0);
        EXPECT_EQ(Pad(i)->threshold, 0.5f);
        EXPECT_EQ(Pad(i)->deadzone, 0.0f);
    }
    EXPECT_EQ(Pad(5), nullptr);
    EXPECT_EQ(Pad(-1), nullptr);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"discovered 0"});
    // Announcing again queues an event for pads that are connected now, even if they were
    // announced before; here that is pad 0 alone.
    GamepadAnnounceConnected();
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"discovered 0"});
}

// The arcade bits: directions add and take back one per press and release,
// buttons set 1 and 0; the up bit reads -1 through gp_axislv.
TEST_F(GamepadTest, ArcadeBitsMoveTheAxesAndButtons)
{
    GamepadState* pad = Pad(0);
    struct Step {
        int bit;
        bool down;
        float lh, lv;  // gp_axislh, gp_axislv after the step
    };
    // The steps build on each other, as the axis keeps its sum between rows. Up adds 1 and down
    // takes 1 away, so up then down gives 0, and releasing up leaves the -1 of down, which the
    // negated vertical axis reads as 1.
    const Step steps[] = {
        {1, true, 0, -1},  // up
        {1, false, 0, 0},
        {1, true, 0, -1},  // up and down together
        {4, true, 0, 0},
        {1, false, 0, 1},  // down alone
        {4, false, 0, 0},
        {2, true, 1, 0},   // right
        {8, true, 0, 0},   // and left
        {2, false, -1, 0},
        {8, false, 0, 0},
        {4096, true, 0, 0},  // not a bit of the pad
    };
    for (const Step& s : steps) {
        GamepadICadeInput(s.bit, s.down);
        GamepadUpdateICade();
        SCOPED_TRACE(std::to_string(s.bit) + (s.down ? " down" : " up"));
        EXPECT_EQ(pad->AxisValue(GamepadMapAxis(0, AXISLH)), s.lh);
        EXPECT_EQ(pad->AxisValue(GamepadMapAxis(0, AXISLV)), s.lv);
    }
    const struct {
        int bit, code;
    } buttons[] = {{32, FACE1}, {128, FACE2}, {16, FACE3}, {64, FACE4}, {256, SHOULDERL}, {512, SHOULDERR},
                   {1024, SHOULDERLB}, {2048, SHOULDERRB}};
    for (const auto& b : buttons) {
        int index = GamepadMapButton(0, b.code);
        GamepadICadeInput(b.bit, true);
        GamepadUpdateICade();
        EXPECT_TRUE(pad->ButtonDown(index)) << b.bit;
        EXPECT_TRUE(pad->ButtonPressed(index)) << b.bit;
        // A second update without new input makes the last state equal to the current one, which
        // ends the press while the button stays down.
        GamepadUpdateICade();
        EXPECT_FALSE(pad->ButtonPressed(index)) << "one step only: " << b.bit;
        GamepadICadeInput(b.bit, false);
        GamepadUpdateICade();
        EXPECT_TRUE(pad->ButtonReleased(index)) << b.bit;
        EXPECT_FALSE(pad->ButtonDown(index)) << b.bit;
    }
}

// The keyboard feeds the arcade pad; a repeated press changes nothing.
TEST_F(GamepadTest, KeysFeedTheArcadePad)
{
    GamepadState* pad = Pad(0);
    EXPECT_TRUE(GamepadKeyInput(SDLK_UP, true));
    // The repeat is still reported as a key of the pad, but must not reach the axis: directions
    // add one per press, so a second add would need two releases to undo.
    EXPECT_TRUE(GamepadKeyInput(SDLK_UP, true));  // a repeat
    EXPECT_TRUE(GamepadKeyInput(SDLK_z, true));
    EXPECT_FALSE(GamepadKeyInput(SDLK_q, true));
    GamepadUpdateICade();
    EXPECT_EQ(pad->AxisValue(GamepadMapAxis(0, AXISLV)), -1.0f);
    EXPECT_TRUE(pad->ButtonDown(GamepadMapButton(0, FACE1)));
    GamepadKeyInput(SDLK_UP, false);
    // The extra release is the mirror case: taking one away twice would leave the axis off centre
    // at the check below.
    GamepadKeyInput(SDLK_UP, false);
    GamepadKeyInput(SDLK_z, false);
    GamepadUpdateICade();
    EXPECT_EQ(pad->AxisValue(GamepadMapAxis(0, AXISLV)), 0.0f);
    EXPECT_TRUE(pad->ButtonReleased(GamepadMapButton(0, FACE1)));
}

// Checks the code tables for the arcade pad, an extended, a standard and an unset controller, and
// a pad that does not exist. A code the pad lacks gives -1, and numbers outside the gp_* range,
// such as 5 or 0x1003, come back unchanged.
TEST_F(GamepadTest, CodesMapToEachPadsIndices)
{
    Gamepad_SetControllerKind(0, 2);  // pad 1 extended
    Gamepad_SetControllerKind(1, 1);  // pad 2 standard
    struct Case {
        int pad, code, button, axis;
    };
    // Pad 0's vertical axis maps to 0x8001, axis 1 with the negate flag. That number is also
    // 32769, the value of FACE1, so an index already mapped must not be mapped again: it would be
    // taken for a face button.
    const Case cases[] = {
        {0, FACE1, 0, -1},       {0, SHOULDERRB, 7, -1},   {0, SELECT, -1, -1},   {0, AXISLH, -1, 0},
        {0, AXISLV, -1, 0x8001}, {0, AXISRH, -1, -1},      {0, 5, 5, 5},          {0, 0x1003, 0x1003, 0x1003},
        {1, FACE1, 11, -1},      {1, FACE4, 14, -1},       {1, SHOULDERL, 15, -1}, {1, SHOULDERR, 16, -1},
        {1, SHOULDERLB, 21, -1}, {1, SHOULDERRB, 22, -1},  {1, START, 6, -1},     {1, SELECT, -1, -1},
        {1, STICKL, -1, -1},     {1, PADU, 17, -1},        {1, PADR, 20, -1},     {1, AXISLH, -1, 0},
        {1, AXISRV, -1, 3},      {2, SHOULDERLB, -1, -1},  {2, FACE2, 12, -1},    {2, AXISLH, -1, -1},
        {3, FACE1, -1, -1},      {3, 7, 7, 7},             {5, FACE1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pad) + " code " + std::to_string(c.code));
        EXPECT_EQ(GamepadMapButton(c.pad, c.code), c.button);
        EXPECT_EQ(GamepadMapAxis(c.pad, c.code), c.axis);
    }
}

// Reads through the threshold and the deadzone, and the index flags.
TEST_F(GamepadTest, ReadsFollowThresholdDeadzoneAndFlags)
{
    GamepadState pad(4, 2);
    pad.connected = 1;
    // What is left beyond the deadzone is stretched back to the full range: 0.5 with a deadzone of
    // 0.25 gives 0.25 / 0.75, about 0.333, and a full tilt still gives 1.
    const float third = (0.5f - 0.25f) / 0.75f;
    struct Case {
        float threshold, deadzone;
        float axis0, button1;
        int index;
        bool down;
        float buttonValue, axisValue;
    };
    // 0x1000 swaps the kind read, 0x2000 takes the negative direction and 0x8000 negates an axis.
    // Row seven shows them at work: 0x3000 on -0.7 reads 0.7, past the threshold of 0.5, so it is
    // down. The threshold decides ButtonDown alone; ButtonValue keeps 0.6 under a threshold of
    // 0.7. Index -1, the mapping's answer for a missing code, has all flags set and must read as
    // nothing.
    const Case cases[] = {
        {0.5f, 0.25f, 0.5f, 0, 0, false, 0, third},           // the deadzone rescales
        {0.5f, 0.25f, 0.5f, 0, 0x8000, false, 0, -third},     // negated
        {0.5f, 0.25f, 0.2f, 0, 0, false, 0, 0},               // inside the deadzone
        {0.5f, 0.25f, -1.0f, 0, 0, false, 0, -1},
        {0.5f, 0.2f, -0.1f, 0, 0x1000, false, -0.1f, 0},      // above minus the deadzone
        {0.5f, 0.2f, -0.1f, 0, 0x3000, false, 0, 0},          // negative direction: not past it
        {0.5f, 0.2f, -0.7f, 0, 0x3000, true, 0.7f, 0},
        {0.5f, 0.0f, 0.6f, 0, 0x1000, true, 0.6f, 0},         // an axis as a button
        {0.7f, 0.0f, 0.6f, 0, 0x1000, false, 0.6f, 0},
        {0.5f, 0.0f, 0, 0.5f, 1, true, 0.5f, 0},              // a button at the threshold
        {0.5f, 0.0f, 0, 0.49f, 1, false, 0.49f, 0},
        {0.5f, 0.0f, 0, 0.8f, 0x4001, true, 0.8f, 0},         // 0x4000 means nothing
        {0.5f, 0.0f, 0, 0.8f, 0x1001, false, 0, 0.8f},        // a button as an axis
        {0.5f, 0.0f, 0.9f, 0.9f, 9, false, 0, 0},             // beyond both counts
        {0.5f, 0.0f, 0.9f, 0.9f, 0x1009, false, 0, 0},
        {0.5f, 0.0f, 0.9f, 0.9f, -1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " deadzone " + std::to_string(c.deadzone));
        pad.threshold = c.threshold;
        pad.deadzone = c.deadzone;
        const float buttons[4] = {0, c.button1, 0, 0};
        const float axes[2] = {c.axis0, 0};
        pad.Update(buttons, axes);
        EXPECT_EQ(pad.ButtonDown(c.index), c.down);
        EXPECT_FLOAT_EQ(pad.ButtonValue(c.index), c.buttonValue);
        EXPECT_FLOAT_EQ(pad.AxisValue(c.index), c.axisValue);
    }
}

// Update keeps the previous values beside the new ones, and pressed and released compare the two.
// The same holds for an axis read as a button: -0.9 through 0x3000 crosses the default threshold
// of 0.5 once, then stays down without a new press.
TEST_F(GamepadTest, PressedAndReleasedAreEdgesOfOneUpdate)
{
    GamepadState pad(2, 1);
    const float press[2] = {1, 0}, none[2] = {0, 0};
    const float tilted[1] = {-0.9f}, still[1] = {0};
    pad.Update(press, tilted);
    EXPECT_TRUE(pad.ButtonPressed(0));
    EXPECT_TRUE(pad.ButtonPressed(0x3000));  // the axis pushed the negative way
    EXPECT_FALSE(pad.ButtonReleased(0));
    pad.Update(press, tilted);
    EXPECT_FALSE(pad.ButtonPressed(0));
    EXPECT_TRUE(pad.ButtonDown(0));
    EXPECT_FALSE(pad.ButtonPressed(0x3000));
    pad.Update(none, still);
    EXPECT_TRUE(pad.ButtonReleased(0));
    EXPECT_TRUE(pad.ButtonReleased(0x3000));
    pad.Update(none, still);
    EXPECT_FALSE(pad.ButtonReleased(0));
    // Vibration is clamped to the range 0 to 1 on each side.
    pad.SetVibration(-1, 2);
    EXPECT_EQ(pad.vibrationLeft, 0);
    EXPECT_EQ(pad.vibrationRight, 1);
}

// The description buffer holds 511 characters and the terminator, so 600 are cut to 511. A null
// text leaves the old description in place.
TEST_F(GamepadTest, DescriptionsAreCopiedAndCut)
{
    GamepadState* pad = Pad(1);
    GamepadSetDescription(pad, "first");
    EXPECT_STREQ(pad->description, "first");
    GamepadSetDescription(pad, nullptr);
    EXPECT_STREQ(pad->description, "first");
    std::string longText(600, 'x');
    GamepadSetDescription(pad, longText.c_str());
    EXPECT_EQ(std::string(pad->description), longText.substr(0, 511));
}

// Controllers take pads 1 to 4 in the order they arrive, announce
// themselves, and read through the layout; a lost one is announced and its
// values zeroed, and the later ones move up.
TEST_F(GamepadTest, VirtualControllersConnectReadAndDisconnect)
{
    // Drops the "discovered 0" queued at start-up, so the lists below hold controller events
    // alone.
    TakeEvents();
    SDL_Joystick* extended = Attach(true);
    SDL_Joystick* standard = Attach(false);
    SDL_Joystick* other = Attach(true, SDL_JOYSTICK_TYPE_UNKNOWN);
    GamepadUpdateICade();
    // The extra parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"discovered 1", "discovered 2", "discovered 3"}));
    EXPECT_STREQ(Pad(1)->description, "iOS Extended Controller");
    EXPECT_STREQ(Pad(2)->description, "iOS Standard Controller");
    EXPECT_STREQ(Pad(3)->description, "Unrecognised Controller");
    EXPECT_EQ(Pad(1)->GetButtonCount(), 23);
    EXPECT_EQ(Pad(1)->GetAxisCount(), 4);
    // The standard layout ends before indices 21 and 22, the two triggers, which is why SHOULDERLB
    // maps to -1 on pad 2 further down.
    EXPECT_EQ(Pad(2)->GetButtonCount(), 21);
    EXPECT_EQ(Pad(2)->GetAxisCount(), 0);
    EXPECT_EQ(Gamepad_ControllerKind(0), 2);
    EXPECT_EQ(Gamepad_ControllerKind(1), 1);
    EXPECT_EQ(Gamepad_ControllerKind(2), 0);
    EXPECT_FALSE(Pad(4)->connected);

    // The virtual setters only store values; they reach the pad when the next update polls SDL.
    SDL_JoystickSetVirtualButton(extended, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(extended, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualAxis(extended, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
    SDL_JoystickSetVirtualAxis(extended, SDL_CONTROLLER_AXIS_RIGHTX, 16384);
    SDL_JoystickSetVirtualAxis(extended, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SDL_JoystickSetVirtualButton(standard, SDL_CONTROLLER_BUTTON_Y, 1);
    GamepadUpdateICade();
    GamepadState* one = Pad(1);
    EXPECT_TRUE(one->ButtonPressed(GamepadMapButton(1, FACE1)));
    EXPECT_TRUE(one->ButtonDown(GamepadMapButton(1, PADL)));
    EXPECT_FALSE(one->ButtonDown(GamepadMapButton(1, PADR)));
    EXPECT_EQ(one->ButtonValue(GamepadMapButton(1, SHOULDERLB)), 1.0f);  // the left trigger
    EXPECT_EQ(one->AxisValue(GamepadMapAxis(1, AXISLV)), -1.0f);
    // 16384 is not exactly half of 32767, hence the tolerance.
    EXPECT_NEAR(one->AxisValue(GamepadMapAxis(1, AXISRH)), 0.5f, 0.001f);
    EXPECT_EQ(one->buttons[0], 1.0f);  // A as a value and as a flag
    EXPECT_EQ(one->buttons[11], 1.0f);
    EXPECT_TRUE(Pad(2)->ButtonDown(GamepadMapButton(2, FACE4)));
    EXPECT_EQ(GamepadMapButton(2, SHOULDERLB), -1);
    // Deadzone and threshold on a controller's axis.
    one->deadzone = 0.25f;
    SDL_JoystickSetVirtualAxis(extended, SDL_CONTROLLER_AXIS_RIGHTX, 0);
    // 6553 of 32767 is just under 0.2, inside the deadzone of 0.25, so the axis reads 0.
    SDL_JoystickSetVirtualAxis(extended, SDL_CONTROLLER_AXIS_LEFTX, 6553);  // 0.2
    GamepadUpdateICade();
    EXPECT_EQ(one->AxisValue(GamepadMapAxis(1, AXISLH)), 0.0f);
    EXPECT_TRUE(one->ButtonReleased(0x1002));  // the right stick let go

    // The pause button: gp_start pressed for one poll.
    SDL_JoystickSetVirtualButton(extended, SDL_CONTROLLER_BUTTON_START, 1);
    GamepadUpdateICade();
    EXPECT_TRUE(one->ButtonPressed(GamepadMapButton(1, START)));
    // The virtual button is still held at 1, yet gp_start is up again after one more poll. A game
    // must catch the press in that single step.
    GamepadUpdateICade();
    EXPECT_FALSE(one->ButtonDown(GamepadMapButton(1, START)));

    Detach(extended);
    GamepadUpdateICade();
    // The first went away: the others move up one pad, which stay connected
    // (their descriptions kept, their kinds and sizes those of the new
    // controllers), and the last pad they left is lost.
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"lost 3"});
    EXPECT_STREQ(Pad(1)->description, "iOS Extended Controller");
    // Controller kinds shift down with the controllers, and Y, still held on the standard one, is
    // now read through pad 1.
    EXPECT_EQ(Gamepad_ControllerKind(0), 1);
    EXPECT_EQ(Pad(1)->GetButtonCount(), 21);
    EXPECT_EQ(Pad(1)->GetAxisCount(), 0);
    EXPECT_TRUE(Pad(1)->ButtonDown(GamepadMapButton(1, FACE4)));
    EXPECT_EQ(Gamepad_ControllerKind(1), 0);
    // Kind 0 stands both for an unrecognised controller, as in the line before, and for no
    // controller at all, as here. Only connected tells the two apart.
    EXPECT_EQ(Gamepad_ControllerKind(2), 0);
    EXPECT_STREQ(Pad(3)->description, "");
    EXPECT_FALSE(Pad(3)->connected);
    Detach(standard);
    Detach(other);
    GamepadUpdateICade();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"lost 1", "lost 2"}));
    for (int i = 1; i < 5; i++) {
        EXPECT_FALSE(Pad(i)->connected);
        // Runs to buttonCount because GetButtonCount is 0 on a disconnected pad and would check
        // nothing.
        for (int b = 0; b < Pad(i)->buttonCount; b++) EXPECT_EQ(Pad(i)->buttons[b], 0.0f);
    }
}

}  // namespace
