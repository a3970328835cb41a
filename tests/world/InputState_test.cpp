/*
 * Drives the input layer through a fake clock and hand-set raw words, then checks what keys,
 * buttons, touches and virtual keys report after each IO_Update. Raw state and touches go in
 * first, IO_Update turns them into down, pressed and released, and the Button and Key helpers
 * spell these as three letters. The layer is global, so the fixture resets it before and after
 * each test. Later tests record and replay input through a file, save and load the virtual keys,
 * and read them from ini text.
 */
#include "world/InputState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/Platform.h"
#include "host/Runner_Reset.h"
#include "io/IBuffer.h"
#include "room/Room.h"
#include "vm/Code_Constant.h"

namespace {

// Tests advance this by hand, so the time between taps is exact and does not depend on how fast
// the test runs.
int64_t g_now;
int64_t FakeClock() { return g_now; }

std::vector<std::string>& Logged()
{
    static std::vector<std::string> lines;
    return lines;
}
void Record(const char* text) { Logged().push_back(text); }

// The process id keeps test runs going on at the same time from sharing a file.
std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string("io_main_") + std::to_string(getpid()) + name))
        .string();
}

struct InputTest : ::testing::Test {
    PlatformLogSink previousSink;

    void SetUp() override
    {
        Logged().clear();
        previousSink = Platform_SetLogSink(Record);
        Runner_ResetAll();
        // The variable keeps its value between tests, so each one starts again from the same time.
        g_now = 10000000;
        IO_SetClock(FakeClock);
        IO_Init();
        IO_Update();  // settles the previous raw and tap words
    }
    void TearDown() override
    {
        // The reset runs while Record is still the sink, so anything it logs stays out of the
        // normal log.
        Runner_ResetAll();
        Platform_SetLogSink(previousSink);
    }

    // One step with the raw word of device 0 set to word.
    void Step(int32_t word)
    {
        // Pressed and released come from comparing this word with that of the update before, so
        // passing the same word twice gives a press and then a hold.
        IO_RawButtons[0] = word;
        IO_Update();
    }
};

// down, pressed, released of a button of device 0 as "dpr" letters.
std::string Button(int button)
{
    // "dp-" is the first step of a press, "d--" a hold and "--r" the step of the release.
    std::string s;
    s += IO_ButtonCheck(button, 0) ? 'd' : '-';
    s += IO_ButtonCheckPressed(button, 0) ? 'p' : '-';
    s += IO_ButtonCheckReleased(button, 0) ? 'r' : '-';
    return s;
}

std::string Key(int key)
{
    std::string s;
    s += IO_KeyCheck(key) ? 'd' : '-';
    s += IO_KeyCheckPressed(key) ? 'p' : '-';
    s += IO_KeyCheckReleased(key) ? 'r' : '-';
    return s;
}

TEST_F(InputTest, OutOfRangeKeysButtonsAndDevicesReadFalseAndIgnoreWrites)
{
    // Both writes are dropped, so the key stays 0; 255 is the highest one accepted.
    IO_SetCurrentKey(300);
    IO_SetCurrentKey(-1);
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    IO_SetCurrentKey(255);
    EXPECT_EQ(IO_GetCurrentKey(), 255);
    // Buttons run from 1 to 3 and devices from 0 to 9. IO_SetButton takes the device first, while
    // IO_ButtonCheck takes the button first.
    IO_SetButton(0, 0);
    IO_SetButton(0, 4);
    IO_SetButton(10, 2);
    EXPECT_EQ(IO_GetButton(0), 0);
    IO_SetButton(3, 2);
    IO_SetLastButton(3, 3);
    EXPECT_EQ(IO_GetButton(3), 2);
    EXPECT_EQ(IO_GetLastButton(3), 3);
    EXPECT_EQ(IO_GetButton(-1), 0);
    EXPECT_EQ(IO_GetLastButton(10), 0);
    // Unlike the current key, the last key has no range check and keeps a negative value.
    IO_SetLastKey(-77);
    EXPECT_EQ(IO_GetLastKey(), -77);

    // A key outside the table maps to itself, and the write to 256 below changes nothing.
    EXPECT_EQ(IO_GetKeyMap(-5), -5);
    EXPECT_EQ(IO_GetKeyMap(300), 300);
    EXPECT_EQ(IO_GetKeyMap(65), 65);
    IO_SetKeyMap(65, 66);
    IO_SetKeyMap(256, 1);
    EXPECT_EQ(IO_GetKeyMap(65), 66);
    EXPECT_EQ(IO_GetKeyMap(256), 256);
    IO_ResetKeyMap();
    EXPECT_EQ(IO_GetKeyMap(65), 65);

    for (int key : {-1, 256, 100000}) {
        EXPECT_FALSE(IO_KeyCheck(key) || IO_KeyCheckPressed(key) || IO_KeyCheckReleased(key)) << key;
        IO_KeyClear(key);
    }
    // Bit 0 is button 1 and bit 1 is button 2, so the word 3 holds both down.
    IO_RawButtons[9] = 3;
    IO_Update();
    EXPECT_TRUE(IO_ButtonCheck(1, 9) && IO_ButtonCheck(2, 9));
    EXPECT_FALSE(IO_ButtonCheck(3, 9));
    const int badButtons[][2] = {{0, 0}, {4, 0}, {1, -1}, {1, 10}};
    for (const auto& bad : badButtons) {
        EXPECT_FALSE(IO_ButtonCheck(bad[0], bad[1]) || IO_ButtonCheckPressed(bad[0], bad[1]) ||
                     IO_ButtonCheckReleased(bad[0], bad[1]));
        IO_ButtonClear(bad[0], bad[1]);
    }
    EXPECT_FALSE(IO_WheelUp(-1) || IO_WheelDown(10));
    // Clearing one button leaves the others of the same device held.
    IO_ButtonClear(1, 9);
    EXPECT_FALSE(IO_ButtonCheck(1, 9) || IO_ButtonCheckPressed(1, 9));
    EXPECT_TRUE(IO_ButtonCheck(2, 9));
}

// The reset brings every value back, those of every device and those the
// platform writes included; the key map becomes the identity.
TEST_F(InputTest, ResetBringsBackEveryStartValue)
{
    IO_RawButtons[9] = 3;
    IO_RawKeys[65] = 1;
    IO_Update();
    IO_SetKeyMap(65, 66);
    IO_SetButton(3, 2);
    IO_SetLastKey(12);
    IO_TouchInput[5].state = 1;
    IO_DeviceMouseX[4] = IO_DeviceMouseY[4] = 9;
    IO_MouseX = IO_MouseY = 7;
    IO_DoubleClickEnabled = 0;
    IO_ClickOnTap = 0;
    // Proves that the state was really set, since otherwise the checks after the reset could pass
    // without it.
    ASSERT_TRUE(IO_ButtonCheck(1, 9) && IO_KeyCheck(65));
    IO_Reset();
    EXPECT_FALSE(IO_ButtonCheck(1, 9) || IO_ButtonCheckPressed(1, 9) || IO_KeyCheck(65) || IO_KeyCheckPressed(65));
    EXPECT_EQ(IO_GetKeyMap(65), 65);
    EXPECT_EQ(IO_GetButton(3), 0);
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_EQ(IO_RawButtons[9], 0);
    EXPECT_EQ(IO_RawKeys[65], 0);
    EXPECT_EQ(IO_TouchInput[5].state, 0);
    EXPECT_EQ(IO_DeviceMouseX[4] + IO_DeviceMouseY[4] + IO_MouseX + IO_MouseY, 0);
    EXPECT_EQ(IO_DoubleClickEnabled, 1);
    EXPECT_EQ(IO_ClickOnTap, 1);
    EXPECT_EQ(IO_VirtualKeyCount, 0);
    EXPECT_FALSE(IO_IsRecording() || IO_IsPlayingBack());
}

TEST_F(InputTest, ClearResetsTheKeyboardAndOnlyDeviceZero)
{
    IO_RawButtons[0] = 1;
    IO_RawButtons[1] = 1;
    IO_Update();
    IO_SetButton(0, 1);
    IO_SetButton(1, 1);
    IO_SetLastChar(65);
    IO_SetLastKey(65);
    IO_SetCurrentKey(65);
    IO_SetKeyboardString("abc");
    IO_Clear();
    EXPECT_EQ(IO_GetLastChar(), 0);
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_GetButton(0), 0);
    // The argument here is button 1 of device 0, while the 1 in IO_GetButton below is the device.
    EXPECT_EQ(Button(1), "---");
    EXPECT_EQ(IO_GetButton(1), 1);
    EXPECT_TRUE(IO_ButtonCheck(1, 1));
}

TEST_F(InputTest, KeyboardStringKeepsLowSixteenBitsOfUpTo1024CodePoints)
{
    IO_SetKeyboardString("h\xC3\xA9llo \xE2\x82\xAC");
    EXPECT_STREQ(IO_GetKeyboardString(), "h\xC3\xA9llo \xE2\x82\xAC");
    // The low 16 bits, 0xF600, encode as the three bytes EF 98 80.
    IO_SetKeyboardString("\xF0\x9F\x98\x80");  // U+1F600 keeps 0xF600
    EXPECT_STREQ(IO_GetKeyboardString(), "\xEF\x98\x80");
    IO_SetKeyboardString(std::string(2000, 'x').c_str());
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1024, 'x'));
    // The limit counts code points: the first 1024 are one byte each and the euro sign lies beyond
    // them, so the result is 1024 bytes long.
    IO_SetKeyboardString(std::string(1500, '\x7F').append("\xE2\x82\xAC").c_str());
    EXPECT_EQ(strlen(IO_GetKeyboardString()), 1024u);
    IO_SetKeyboardString(nullptr);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
}

TEST_F(InputTest, TouchesAreButtonOneAndAQuickSecondTapIsButtonTwo)
{
    Step(1);
    EXPECT_EQ(Button(1), "dp-");
    Step(1);
    EXPECT_EQ(Button(1), "d--");
    Step(0);
    EXPECT_EQ(Button(1), "--r");
    // Still inside the double tap window, so the next tap turns into button 2 and button 1 stays
    // up.
    g_now += 200000;
    Step(1);  // the platform keeps 0x80000002 until the touch ends
    EXPECT_EQ(IO_RawButtons[0], (int32_t)0x80000002u);
    EXPECT_EQ(Button(1), "---");
    EXPECT_EQ(Button(2), "dp-");
    Step(IO_RawButtons[0]);
    EXPECT_EQ(Button(2), "d--");
    EXPECT_EQ(Button(1), "---");
    Step(0);
    EXPECT_EQ(Button(2), "--r");
    // A third tap is measured from the first one, which started the click.
    g_now += 50000;
    Step(1);
    EXPECT_EQ(Button(2), "dp-");
    Step(0);
    // Now 550000 after the first tap, which is outside the window. The tap is button 1 again and
    // starts a new measurement, so one 299999 later is a double tap.
    g_now += 300000;
    Step(1);
    EXPECT_EQ(Button(1), "dp-");
    Step(0);
    g_now += 299999;
    Step(1);
    EXPECT_EQ(Button(2), "dp-");
}

TEST_F(InputTest, WithDoubleTapsOffEveryTapIsButtonOne)
{
    IO_DoubleClickEnabled = 0;
    for (int tap = 0; tap < 3; tap++) {
        // Taps this close together would become button 2 if double taps were on.
        g_now += 1000;
        Step(1);
        EXPECT_EQ(Button(1), "dp-");
        EXPECT_EQ(Button(2), "---");
        Step(0);
    }
}

// A live touch at (x, y) in window pixels for the next update.
void Touch(int slot, int x, int y) { IO_TouchInput[slot] = {(int32_t)0x80000002u, x, y, 0, 0}; }

TEST_F(InputTest, VirtualKeyTouchPressesThenHoldsThenReleasesItsKey)
{
    // The values assigned below are flags, index, left, top, right, bottom, the two sizes, u, v,
    // key and button. The index is read before the entry is overwritten, so it keeps its own
    // number.
    IO_VirtualKey* entry = IO_VirtualKeyAlloc();
    *entry = {1, entry->index, 10, 20, 60, 70, 50, 50, 0, 0, 37, 0};
    Touch(0, 10, 20);
    IO_Update();
    // The step of the press does not report the key as down yet; a button from a raw word shows
    // "dp-" at once.
    EXPECT_EQ(Key(37), "-p-");
    EXPECT_EQ(IO_TouchInput[0].state, 0);  // each touch is used once
    // The last pixel inside: left and top edges belong to the key, right and bottom edges do not.
    Touch(0, 59, 69);
    IO_Update();
    EXPECT_EQ(Key(37), "d--");
    // The touch moves to another slot and the hold goes on, so a key is not bound to the slot that
    // pressed it.
    Touch(3, 30, 30);
    IO_Update();
    EXPECT_EQ(Key(37), "d--");
    Touch(0, 60, 30);  // right edge is outside
    IO_Update();
    EXPECT_EQ(Key(37), "--r");
    IO_Update();
    EXPECT_EQ(Key(37), "---");
}

TEST_F(InputTest, VirtualKeyWithoutKeyDrivesAButtonOfDeviceZero)
{
    IO_VirtualKey* entry = IO_VirtualKeyAlloc();
    *entry = {1, entry->index, 0, 0, 100, 100, 100, 100, 0, 0, 0, 2};
    Touch(0, 5, 5);
    IO_Update();
    EXPECT_EQ(Button(2), "-p-");
    Touch(0, 5, 5);
    IO_Update();
    EXPECT_EQ(Button(2), "d--");
    // The touch was used up by the update before, so this one finds none and releases the button.
    IO_Update();
    EXPECT_EQ(Button(2), "--r");
}

TEST_F(InputTest, EveryOneOf128VirtualKeysRegistersTouchesThroughTheGuiMatrix)
{
    // GUI = window / 2: each key is a 1 x 1 GUI cell, laid out in a row.
    Room_InverseGUIMatrix[0] = 0.5f;
    Room_InverseGUIMatrix[5] = 0.5f;
    for (int i = 0; i < IO_VIRTUAL_KEY_MAX; i++) {
        IO_VirtualKey* entry = IO_VirtualKeyAlloc();
        ASSERT_EQ(entry, &IO_VirtualKeys[i]);
        *entry = {1, entry->index, i, 0, i + 1, 1, 1, 1, 0, 0, 0, 0};
        // Codes repeat after 64 entries: positions 0 and 64 both give key 100.
        entry->key = 100 + (i & 63);
        entry->button = 0;
    }
    EXPECT_EQ(IO_VirtualKeyAlloc(), nullptr);
    // Both ends of the table and both sides of the multiples of 32.
    for (int position : {0, 31, 32, 63, 64, 100, 127}) {
        // The odd window pixel falls in the middle of a cell: position 31 gives x = 63, which is
        // 31.5 in GUI units.
        Touch(0, 2 * position + 1, 1);
        IO_Update();
        EXPECT_EQ(Key(100 + (position & 63)), "-p-") << position;
        // Without a touch the key is let go, so the next position starts from a fresh press.
        IO_Update();
    }
    IO_VirtualKeyDelete(127);
    // Deletes outside the table do nothing. Entry 127 is then the only free one, so the next
    // allocation must return it.
    IO_VirtualKeyDelete(128);
    IO_VirtualKeyDelete(-1);
    EXPECT_EQ(IO_VirtualKeyAlloc(), &IO_VirtualKeys[127]);
    IO_VirtualKeysClear();
    EXPECT_EQ(IO_VirtualKeyAlloc(), &IO_VirtualKeys[0]);
}

TEST_F(InputTest, OutOfRangeVirtualKeyTargetsAreIgnored)
{
    // Each pair is key and button: key too high, key negative, neither set, button too high. The
    // entries share one rectangle, so a single touch lies in all four.
    const int32_t targets[][2] = {{256, 0}, {-3, 0}, {0, 0}, {0, 4}};
    for (const auto& target : targets) {
        IO_VirtualKey* entry = IO_VirtualKeyAlloc();
        *entry = {1, entry->index, 0, 0, 10, 10, 10, 10, 0, 0, target[0], target[1]};
    }
    Touch(0, 1, 1);
    IO_Update();
    for (int button = 1; button <= 3; button++) EXPECT_EQ(Button(button), "---");
    for (int key = 0; key < 256; key++) EXPECT_EQ(Key(key), "---") << key;
}

// ---- Record and playback ----

struct RecordedStep {
    std::string key65, button1, keyboardString;
    int32_t mouseX, lastKey;
};

// Taken after each update, both live and in playback, so the two runs can be compared field by
// field.
RecordedStep Snapshot()
{
    return {Key(65), Button(1), IO_GetKeyboardString(), IO_MouseX, IO_GetLastKey()};
}

TEST_F(InputTest, PlaybackReproducesARecordedRunStepByStep)
{
    std::string path = TempPath("record.bin");
    IO_SetRecordOptions(true, false, path.c_str());
    // The options take effect here: IO_Init opens the file they name.
    IO_Init();
    ASSERT_TRUE(IO_IsRecording());
    IO_VirtualKey* entry = IO_VirtualKeyAlloc();
    *entry = {1, entry->index, 0, 0, 10, 10, 10, 10, 0, 0, 65, 0};
    std::vector<RecordedStep> live;
    // Button 1 is pressed at step 0, let go at step 2 and pressed again at step 4. The touches at
    // steps 1 to 3 work key 65 alongside it.
    const int32_t words[] = {1, 1, 0, 0, 1, 0};
    for (int step = 0; step < 6; step++) {
        IO_MouseX = 100 + step;
        IO_SetLastKey(step);
        IO_SetKeyboardString(std::string(step, 'k').c_str());
        if (step >= 1 && step <= 3) Touch(0, 1, 1);
        // Step 4 comes 4000000 after the first press, so it is not taken for a double tap.
        g_now += 1000000;
        Step(words[step]);
        live.push_back(Snapshot());
    }
    // The file must be closed before its size is checked and before playback opens it.
    IO_CloseRecordFile();
    EXPECT_EQ(std::filesystem::file_size(path), 6u * IO_RECORD_SIZE);

    IO_SetRecordOptions(true, true, path.c_str());  // playback wins
    IO_Init();
    ASSERT_TRUE(IO_IsPlayingBack());
    EXPECT_FALSE(IO_IsRecording());
    // No recorded step has this value, so a match below can only come from the file.
    IO_MouseX = -1;
    for (int step = 0; step < 6; step++) {
        IO_RawButtons[0] = 0;  // live input is not read
        Touch(0, 1, 1);
        IO_Update();
        RecordedStep got = Snapshot();
        EXPECT_EQ(got.key65, live[step].key65) << step;
        EXPECT_EQ(got.button1, live[step].button1) << step;
        EXPECT_EQ(got.keyboardString, live[step].keyboardString) << step;
        EXPECT_EQ(got.mouseX, live[step].mouseX) << step;
        EXPECT_EQ(got.lastKey, live[step].lastKey) << step;
    }
    // Makes sure the live run held a real hold and a real press, so that the comparison was not
    // between idle steps.
    EXPECT_EQ(live[2].key65, "d--");
    EXPECT_EQ(live[4].button1, "dp-");
    // At the end of the file the held state of the last record stays.
    IO_Update();
    EXPECT_EQ(Button(1), "---");
    // A file that ends on a whole record leaves playback on and logs nothing, unlike one cut
    // inside a record.
    EXPECT_TRUE(IO_IsPlayingBack());
    EXPECT_TRUE(Logged().empty());
    std::filesystem::remove(path);
}

TEST_F(InputTest, PlaybackEndKeepsHeldKeysAndButtons)
{
    std::string path = TempPath("held.bin");
    IO_SetRecordOptions(true, false, path.c_str());
    IO_Init();
    Step(1);
    Step(1);
    IO_CloseRecordFile();
    IO_SetRecordOptions(false, true, path.c_str());
    IO_Init();
    // The first two updates use up the two records; the other two run past the end and must keep
    // the button down without a new press.
    IO_Update();
    IO_Update();
    IO_Update();
    IO_Update();
    EXPECT_EQ(Button(1), "d--");
    std::filesystem::remove(path);
}

TEST_F(InputTest, APlaybackFileCutShortStopsPlaybackWithAMessage)
{
    std::string path = TempPath("cut.bin");
    IO_SetRecordOptions(true, false, path.c_str());
    IO_Init();
    IO_SetKeyboardString("first");
    Step(1);
    IO_SetKeyboardString("second");
    Step(1);
    IO_CloseRecordFile();
    // One whole record and 100 bytes of the second stay, so the first update succeeds and the
    // second finds too little.
    std::filesystem::resize_file(path, IO_RECORD_SIZE + 100);

    IO_SetRecordOptions(false, true, path.c_str());
    IO_Init();
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "first");
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "first");  // nothing of the cut record is applied
    EXPECT_FALSE(IO_IsPlayingBack());
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_EQ(Logged()[0], "Playback file " + path +
                               " is damaged (last record cut short: 100 of 3034 bytes); playback stopped");
    // Live input again.
    g_now += 1000000;
    // The replayed record left button 1 down, so it has to go up before a word of 1 counts as a
    // press.
    Step(0);
    Step(1);
    EXPECT_EQ(Button(1), "dp-");
    std::filesystem::remove(path);
}

TEST_F(InputTest, APlaybackKeyboardStringWithoutTerminatorIsCutAt1024)
{
    std::string path = TempPath("unterminated.bin");
    std::vector<uint8_t> record(IO_RECORD_SIZE, 0);
    // The string starts at byte 2 with two bytes per character, low byte first. 1025 letters also
    // fill the place where the terminator belongs.
    for (int i = 0; i < 1025; i++) record[2 + 2 * i] = 'z';
    std::ofstream(path, std::ios::binary).write((const char*)record.data(), (std::streamsize)record.size());
    IO_SetRecordOptions(false, true, path.c_str());
    IO_Init();
    IO_Update();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1024, 'z'));
    std::filesystem::remove(path);
}

TEST_F(InputTest, AFileThatDoesNotOpenRecordsAndReplaysNothing)
{
    // The directory does not exist, so the open fails and live input goes on as usual.
    IO_SetRecordOptions(false, true, TempPath("missing/none.bin").c_str());
    IO_Init();
    EXPECT_FALSE(IO_IsPlayingBack());
    Step(1);
    EXPECT_EQ(Button(1), "dp-");
    IO_SetRecordOptions(true, false, nullptr);
    IO_Init();
    EXPECT_FALSE(IO_IsRecording());
}

// ---- Saved games ----

TEST_F(InputTest, VirtualKeysSaveAndLoadRoundTrip)
{
    IO_VirtualKey* entry = IO_VirtualKeyAlloc();
    *entry = {3, entry->index, -5, 6, 7, 8, 12, 2, 100, 200, 37, 0};
    // Written past the allocator to leave a gap, which shows that an entry keeps its place in the
    // table.
    IO_VirtualKeys[90] = {1, 90, 1, 2, 3, 4, 2, 2, 0, 0, 0, 3};
    Buffer_Standard buffer(64, eBuffer_Grow, 1);
    IO_VirtualKeysSave(&buffer);
    // Mark and count take 8 bytes. Each entry has two 16 bit and ten 32 bit values, 44 bytes, and
    // free entries are written too.
    EXPECT_EQ(buffer.usedSize, 8 + 128 * 44);
    IO_VirtualKeysClear();
    // Spoils the field so that the -5 below must come from the buffer.
    IO_VirtualKeys[0].x = 999;
    buffer.Seek(0, 0);
    ASSERT_TRUE(IO_VirtualKeysLoad(&buffer));
    EXPECT_EQ(memcmp(&IO_VirtualKeys[0], entry, sizeof *entry), 0);
    EXPECT_EQ(IO_VirtualKeys[0].x, -5);
    EXPECT_EQ(IO_VirtualKeys[0].u, 100);
    EXPECT_EQ(IO_VirtualKeys[90].button, 3);
    EXPECT_EQ(IO_VirtualKeys[90].flags, 1);
}

TEST_F(InputTest, VirtualKeysLoadRejectsDamagedBlocksAndBoundsTheCount)
{
    // The refused cases must run first, because the first accepted one replaces this value with
    // 1000.
    IO_VirtualKeys[0].x = 42;
    struct Case {
        const char* what;
        int32_t mark, count, entries;
        bool loaded;
    } cases[] = {
        {"wrong mark", 850, 1, 1, false},
        {"block ends early", 851, 3, 2, false},
        {"count above the table", 851, 130, 130, true},
        {"negative count", 851, -7, 0, true},
    };
    for (const Case& c : cases) {
        Buffer_Standard buffer(64, eBuffer_Grow, 1);
        // Entries in the saved form: flags and index are s16, the rest s32.
        IBuffer::WriteS32(&buffer, c.mark);
        IBuffer::WriteS32(&buffer, c.count);
        for (int i = 0; i < c.entries; i++) {
            RValue value = {};
            for (int16_t half : {(int16_t)1, (int16_t)i}) {
                RValue_SetReal(&value, half);
                buffer.Write(eBuffer_S16, &value);
            }
            // The first of the ten values is x, so each entry can be told by its number: entry 127
            // gets 1127.
            for (int w = 0; w < 10; w++) IBuffer::WriteS32(&buffer, w == 0 ? 1000 + i : 0);
        }
        IBuffer::WriteS32(&buffer, 12345);  // what follows the block
        buffer.Seek(0, 0);
        EXPECT_EQ(IO_VirtualKeysLoad(&buffer), c.loaded) << c.what;
        if (!c.loaded) {
            // Even when two whole entries came before the early end, none of them reaches the
            // table.
            EXPECT_EQ(IO_VirtualKeys[0].x, 42) << c.what;
            continue;
        }
        int32_t next = 0;
        // With a count of 130 the last two entries are read but not stored, so whatever follows
        // the block is still found in the right place. A negative count reads no entries.
        EXPECT_TRUE(IBuffer::ReadS32(&buffer, &next));
        EXPECT_EQ(next, 12345) << c.what;
    }
    EXPECT_EQ(IO_VirtualKeys[0].x, 1000);
    EXPECT_EQ(IO_VirtualKeys[127].x, 1127);
}

// ---- options.ini ----

TEST_F(InputTest, OptionsIniButtonsTakeKeysAndButtonsFromTheirTexts)
{
    // The VK_ and MB_ names are looked up among the constants, so these must be registered before
    // the ini text is read.
    Code_Constant_RegisterBuiltins();
    // Names are case sensitive: "vk_left" is no constant and gives its first letter, 118. An
    // unknown VK_ name gives 0 and not the letter V. Quotes keep a leading space or tab, and that
    // gives 0 as well. Key and button are read independently, so the last case sets both.
    struct Case {
        const char* key;
        const char* button;
        int32_t wantKey, wantButton;
    } cases[] = {
        {"A", nullptr, 65, 0},
        {"VK_LEFT", nullptr, 37, 0},
        {"vk_left", nullptr, 118, 0},
        {"VK_NOSUCHKEY", nullptr, 0, 0},
        {"\" A\"", nullptr, 0, 0},
        {"\"\tA\"", nullptr, 0, 0},
        {"MB_LEFT", nullptr, 0, 0},
        {"", nullptr, 0, 0},
        {nullptr, "MB_RIGHT", 0, 2},
        {nullptr, "mb_right", 0, 0},
        {nullptr, "MB_NOSUCH", 0, 0},
        {"Q", "MB_MIDDLE", 81, 3},
    };
    int count = (int)(sizeof cases / sizeof cases[0]);
    std::string text = "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=" + std::to_string(count) + "\nTEXTURE=pad.png\n";
    for (int i = 0; i < count; i++) {
        text += "[IO_BUTTON_" + std::to_string(i) + "]\nX=" + std::to_string(i) + "\nY=2\nW=30\nH=40\nU=5\nV=6\n";
        // A null leaves the line out, while an empty text writes KEY= with no value.
        if (cases[i].key) text += std::string("KEY=") + cases[i].key + "\n";
        if (cases[i].button) text += std::string("BUTTON=") + cases[i].button + "\n";
    }
    text += "[IPAD_OPTIONS]\nCLICK_ON_TAP=0\n";
    IniFile ini;
    ini.OpenFromString(text.c_str());
    IO_ReadVirtualButtons(&ini);
    for (int i = 0; i < count; i++) {
        const IO_VirtualKey& entry = IO_VirtualKeys[i];
        EXPECT_EQ(entry.key, cases[i].wantKey) << i;
        EXPECT_EQ(entry.button, cases[i].wantButton) << i;
        EXPECT_EQ(entry.flags, 1);
        EXPECT_EQ(entry.x, i);
        // The ini gives a size and the entry stores edges: right is X + W, bottom is 2 + 40.
        EXPECT_EQ(entry.right, i + 30);
        EXPECT_EQ(entry.bottom, 42);
        EXPECT_EQ(entry.u, 5);
        EXPECT_EQ(entry.v, 6);
    }
    EXPECT_EQ(IO_VirtualKeys[count].flags, 0);
    EXPECT_EQ(IO_ClickOnTap, 0);
    Code_Constant_Free();
}

TEST_F(InputTest, OptionsIniButtonCountIsBoundedByTheTable)
{
    IO_VirtualKeys[5].flags = 1;  // taken: that button goes to the next free entry
    IniFile ini;
    // Only as many buttons as the table has room for are read, so section 200 with its key A is
    // not reached.
    ini.OpenFromString("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2147483647\n[IO_BUTTON_200]\nKEY=A\n"
                       "[IPAD_OPTIONS]\nCLICK_ON_TAP=7\n");
    IO_ReadVirtualButtons(&ini);
    // Buttons without a section of their own still take an entry, so the 127 free ones fill up
    // around entry 5.
    for (int i = 0; i < IO_VIRTUAL_KEY_MAX; i++) EXPECT_EQ(IO_VirtualKeys[i].flags, 1) << i;
    for (int i = 0; i < IO_VIRTUAL_KEY_MAX; i++) EXPECT_NE(IO_VirtualKeys[i].key, 65) << i;
    EXPECT_EQ(IO_ClickOnTap, 7);

    IO_VirtualKeysClear();
    IniFile negative;
    negative.OpenFromString("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=-4\n");
    IO_ReadVirtualButtons(&negative);
    EXPECT_EQ(IO_VirtualKeyAlloc(), &IO_VirtualKeys[0]);
    // This text has no IPAD_OPTIONS section, and the missing value replaces the earlier 7 with 0.
    EXPECT_EQ(IO_ClickOnTap, 0);
}

}  // namespace
