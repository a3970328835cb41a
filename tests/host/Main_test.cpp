// The runner as a command: the binary run on small written game files, its
// console output and exit status checked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <json-c/json.h>
#include <zip.h>

#include "gamebuild/Demo.h"
#include "gamebuild/GameFile.h"
#include "host/PlatformPaths.h"
#include "platform/DialogWindow.h"
#include "platform/NetAvailability.h"
#include "RunnerProcess.h"
#include "TestHttpServer.h"

namespace {

struct RunResult {
    int status = -1;
    std::string output;  // standard output and error, interleaved
    std::vector<std::string> lines;

    std::string LastLine() const { return lines.empty() ? std::string() : lines.back(); }
    int CountWith(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : lines) count += line.find(text) != std::string::npos;
        return count;
    }
};

class MainTest : public ::testing::Test {
protected:
    std::string folder;

    void SetUp() override
    {
        char pattern[] = "/tmp/lcmainXXXXXX";
        char real[PATH_MAX];
        folder = realpath(mkdtemp(pattern), real);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs the runner in the temporary folder with the save area under it,
    // offscreen; with a wrapper (a virtual display) in front of it, as that
    // runs it.
    RunResult Run(const std::vector<std::string>& arguments, const std::string& saveDir = "",
                  const std::vector<std::string>& wrapper = {})
    {
        // Long enough for a window's tests on a loaded machine; a runner
        // that never ends still ends the test.
        RunnerRun run = RunRunner(folder, arguments, {{"LOOMCRAFT_SAVE_DIR", saveDir.empty() ? folder + "/save" : saveDir}},
                                  900, wrapper);
        RunResult result;
        result.status = run.status;
        result.output = run.output;
        std::istringstream lines(result.output);
        for (std::string line; std::getline(lines, line);) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            if (!line.empty()) result.lines.push_back(line);
        }
        return result;
    }

    std::string Path(const std::string& name) const { return folder + "/" + name; }

    // The runner in a window on a virtual display, watched while it runs:
    // every fifth of a second the display's windows ("window: " lines with
    // title and size, from xwininfo) and a copy of its screen (shots/N).
    RunResult RunWatched(const std::vector<std::string>& arguments)
    {
        std::filesystem::create_directories(Path("fb"));
        std::filesystem::create_directories(Path("shots"));
        const std::string watch = "\"$@\" & runner=$!; n=0; while kill -0 $runner 2>/dev/null; do "
                                  "xwininfo -root -tree | grep '(\"' | sed 's/^ */window: /'; "
                                  "cp fb/Xvfb_screen0 shots/$n 2>/dev/null; n=$((n+1)); sleep 0.2; done; wait $runner";
        return Run(arguments, "",
                   {"xvfb-run", "-a", "-s", "-noreset -screen 0 1024x768x24 -fbdir " + Path("fb"), "sh", "-c", watch, "sh"});
    }

    // The runner in a window on a 1024 x 768 virtual display whose screen
    // is the file fb/Xvfb_screen0, driven by a shell script that gets the
    // runner's command as its arguments (folder shots/ made for its copies).
    RunResult RunScripted(const std::vector<std::string>& arguments, const std::string& script)
    {
        std::filesystem::remove_all(Path("shots"));
        std::filesystem::create_directories(Path("fb"));
        std::filesystem::create_directories(Path("shots"));
        return Run(arguments, "",
                   {"xvfb-run", "-a", "-s", "-noreset -screen 0 1024x768x24 -fbdir " + Path("fb"), "sh", "-c", script,
                    "sh"});
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        ASSERT_TRUE(gamebuild::WriteFile(Path(name), bytes));
    }
};

// A game of one room whose creation code runs body, then says so.
gamebuild::GameFile RoomGame(const std::string& body = "")
{
    gamebuild::GameFile file;
    int code = file.AddAsm("RoomCC_rm_main_Create", body + R"asm(
push.s "room created"
conv.s.v
call.i show_debug_message, 1
popz.v
exit.i
)asm");
    gamebuild::FileRoom room;
    room.name = "rm_main";
    room.code = code;
    file.rooms = {room};
    file.header.roomOrder = {0};
    return file;
}

// One object with its events and one room (rm_main, at the speed given)
// holding one instance of it (id 100001).
void PlaceOneObject(gamebuild::GameFile& file, const std::string& name, const std::vector<gamebuild::FileEvent>& events,
                    int speed)
{
    gamebuild::FileObject object;
    object.name = name;
    object.events = events;
    file.objects = {object};
    gamebuild::FileRoom room;
    room.name = "rm_main";
    room.speed = speed;
    room.instances = {{0, 0, 0, 100001}};
    file.rooms = {room};
    file.header.roomOrder = {0};
    file.header.lastInstanceId = 100001;
}

// Step code that counts the instance's steps in $steps (which its create
// event set to 0) and jumps to skip unless the count compares (eq, ge) to n.
std::string CountStepsUnless(const char* compare, int n, const char* skip)
{
    return "push.v self.$steps\npush.d 1\nadd.d.v\npop.v.v self.$steps\npush.v self.$steps\npush.d " +
           std::to_string(n) + "\nset.d.v " + compare + "\nbf " + skip + "\n";
}

const char USAGE_START[] = "usage: loomcraft GAME_FILE [-noerrors] [-headless]";

TEST_F(MainTest, NoGameOrSwitchesFirstPrintTheUsageLine)
{
    Write("game.ios", RoomGame().Build());
    const std::vector<std::string> cases[] = {{}, {"-headless", "game.ios"}, {"-noerrors"}, {""}};
    for (const std::vector<std::string>& arguments : cases) {
        RunResult run = Run(arguments);
        EXPECT_EQ(run.status, 1) << run.output;
        ASSERT_EQ(run.lines.size(), 1u) << run.output;
        EXPECT_EQ(run.LastLine().rfind(USAGE_START, 0), 0u) << run.output;
        EXPECT_NE(run.LastLine().find("exit status 0 when the game ends, 1 when"), std::string::npos);
        EXPECT_EQ(run.CountWith("room created"), 0);
    }
    RunResult help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind(USAGE_START, 0), 0u) << help.output;
    EXPECT_NE(help.output.find("accepted for compatibility only"), std::string::npos);
}

// Every file that cannot be played ends the run with one line saying why,
// last on the console, and status 1; nothing of the game runs.
TEST_F(MainTest, FilesThatAreNoGameSayWhyLastAndEndWithStatusOne)
{
    std::vector<uint8_t> game = RoomGame().Build();
    Write("text.ios", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'});
    Write("empty.ios", {});
    std::vector<uint8_t> noForm = game;
    memcpy(noForm.data(), "XXXX", 4);
    Write("noform.ios", noForm);
    Write("short.ios", std::vector<uint8_t>(game.begin(), game.begin() + 40));
    std::vector<uint8_t> headerRuns = game;
    const uint32_t huge = 0xFFFFFF;
    memcpy(headerRuns.data() + 12, &huge, 4);  // the first chunk's size
    Write("header.ios", headerRuns);
    gamebuild::GameFile unknown = RoomGame();
    unknown.order.push_back("ZZZZ");
    unknown.rawChunks["ZZZZ"] = {1, 2, 3, 4};
    Write("unknown.ios", unknown.Build());
    mkdir(Path("folder.ios").c_str(), 0755);
    // A built-in the runner does not have.
    Write("family.ios", RoomGame("push.d 1\nconv.d.v\ncall.i xboxlive_user_count, 1\npopz.v\n").Build());

    struct Case {
        const char* file;
        std::string last;
    } cases[] = {
        {"missing.ios", "Loomcraft: Unable to find game!!: missing.ios (no such file)"},
        {"sub/missing.ios", "Loomcraft: Unable to find game!!: sub/missing.ios (no such file)"},
        {"folder.ios", "Loomcraft: Unable to find game!!: folder.ios (a folder, not a game file)"},
        {"text.ios", "Loomcraft: Not a game file: " + Path("text.ios") + " (it does not begin with \"FORM\")"},
        {"empty.ios", "Loomcraft: Not a game file: " + Path("empty.ios") + " (the file is empty)"},
        {"noform.ios", "Loomcraft: Not a game file: " + Path("noform.ios") + " (it does not begin with \"FORM\")"},
        {"short.ios",
         "Loomcraft: Damaged game file " + Path("short.ios") + ": the form size does not match the file's 40 bytes"},
        {"header.ios", "Loomcraft: Damaged game file " + Path("header.ios") +
                           ": GEN8 chunk: 16777215 bytes at offset 8 run past the end of the file"},
        {"unknown.ios", "Loomcraft: Unknown chunk ZZZZ in the game file " + Path("unknown.ios")},
        {"family.ios", "Unable to find function xboxlive_user_count"},
    };
    for (const Case& c : cases) {
        RunResult run = Run({c.file, "-headless"});
        EXPECT_EQ(run.status, 1) << c.file << "\n" << run.output;
        EXPECT_EQ(run.LastLine().rfind(c.last, 0), 0u) << c.file << "\n" << run.output;
        EXPECT_EQ(run.CountWith(c.last), 1) << c.file;
        EXPECT_EQ(run.CountWith("room created"), 0) << c.file;
    }
}

// Names are the user's: blanks and capitals reach the file as written.
TEST_F(MainTest, AGameFileNamedWithBlanksCapitalsAndQuotesLoadsAndRuns)
{
    // Quotes in a name stay in it: they never cut it into switches.
    for (const char* name : {"My Game.ios", "sub dir/Game File.IOS", "a\" -noerrors \"b.ios", "Say \"Hi\".ios"}) {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        Write(name, RoomGame().Build());
        RunResult run = Run({name, "-headless"});
        EXPECT_EQ(run.status, 0) << name << "\n" << run.output;
        EXPECT_EQ(run.CountWith("room created"), 1) << name << "\n" << run.output;
    }
}

// The error dialog has no window here: the report is on the console once,
// and the game stops with status 1 unless -noerrors lets it go on.
TEST_F(MainTest, ARuntimeErrorIsReportedOnce)
{
    Write("game.ios", RoomGame("push.d -1\nconv.d.v\ncall.i sqrt, 1\npopz.v\n").Build());
    RunResult stopped = Run({"game.ios"});
    EXPECT_EQ(stopped.status, 1) << stopped.output;
    EXPECT_EQ(stopped.CountWith("Cannot apply sqrt to negative number."), 1) << stopped.output;
    EXPECT_EQ(stopped.CountWith("room created"), 1);

    RunResult goesOn = Run({"game.ios", "-noerrors", "-headless"});
    EXPECT_EQ(goesOn.status, 0) << goesOn.output;
    EXPECT_EQ(goesOn.CountWith("Cannot apply sqrt to negative number."), 1) << goesOn.output;
    EXPECT_EQ(goesOn.CountWith("room created"), 1);
}

// Creation code that writes data.sav into the save folder.
const char SAVE_A_FILE[] = R"asm(
push.s "data.sav"
conv.s.v
call.i ds_map_create, 0
call.i ds_map_secure_save, 2
popz.v
)asm";

// Each game saves into its own folder, named from its header's name and id,
// so games that use the same file name keep their files apart.
TEST_F(MainTest, EachGameSavesIntoItsOwnFolder)
{
    const std::string save = SAVE_A_FILE;
    struct Game {
        const char* file;
        const char* name;
        uint32_t id;
        const char* folder;
    } games[] = {
        {"one.ios", "Puzzle", 7, "Puzzle-7"},
        {"two.ios", "Puzzle", 8, "Puzzle-8"},
        {"three.ios", "../My Game", 7, "_._My_Game-7"},
    };
    for (const Game& game : games) {
        gamebuild::GameFile file = RoomGame(save);
        file.header.name = game.name;
        file.header.gameId = game.id;
        Write(game.file, file.Build());
        RunResult run = Run({game.file, "-headless"});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(std::filesystem::is_regular_file(Path("save/") + game.folder + "/data.sav")) << game.folder;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("save")), {}), 3);
}

// A save area that cannot be made is named once, at the game's first write,
// with the reason; the game still runs.
TEST_F(MainTest, AnUnwritableSaveAreaIsNamedOnceWithItsReason)
{
    Write("game.ios", RoomGame(std::string(SAVE_A_FILE) + SAVE_A_FILE).Build());
    Write("blocker", {'x'});
    RunResult run = Run({"game.ios", "-headless"}, Path("blocker/saves"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.CountWith("The save area " + Path("blocker/saves/Game-1") + " cannot be written: Not a directory"),
              1)
        << run.output;
    EXPECT_EQ(run.CountWith("room created"), 1);
}

// The save folder is made by the first write: a run that writes nothing
// leaves none behind.
TEST_F(MainTest, ARunThatWritesNothingMakesNoSaveFolder)
{
    Write("game.ios", RoomGame().Build());
    RunResult run = Run({"game.ios", "-headless"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::filesystem::exists(Path("save"))) << run.output;
    Write("writes.ios", RoomGame(SAVE_A_FILE).Build());
    run = Run({"writes.ios", "-headless"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(Path("save/Game-1/data.sav"))) << run.output;
}

// Prints text + string(call(index)) for a built-in of one argument.
std::string PrintCall(const std::string& text, const char* call, int index)
{
    return "push.s \"" + text + "\"\npush.d " + std::to_string(index) + "\nconv.d.v\ncall.i " + call +
           ", 1\ncall.i string, 1\nadd.v.s\ncall.i show_debug_message, 1\npopz.v\n";
}

// A game of the older sound system: a looping sample, a one-shot through
// the sound action, MP3 music beside the game file, a fade; after five steps
// the loop stops and the game ends.
gamebuild::GameFile LegacySoundGame()
{
    gamebuild::GameFile file;
    int create = file.AddAsm("Object_obj_player_Create_0", R"asm(
push.d 0
conv.d.v
pop.v.v self.$steps
push.d 0
conv.d.v
call.i sound_loop, 1
popz.v
push.d 0
conv.d.v
push.d 1
conv.d.v
call.i action_sound, 2
popz.v
push.d 2
conv.d.v
call.i sound_play, 1
popz.v
push.d 200
conv.d.v
push.d 0.5
conv.d.v
push.d 0
conv.d.v
call.i sound_fade, 3
popz.v
)asm" + PrintCall("loop playing ", "sound_isplaying", 0) +
                                               PrintCall("music playing ", "sound_isplaying", 2) + "exit.i\n");
    int step = file.AddAsm("Object_obj_player_Step_0", CountStepsUnless("ge", 5, "done") + R"asm(
push.d 0
conv.d.v
call.i sound_stop, 1
popz.v
)asm" + PrintCall("beep playing ", "action_if_sound", 1) +
                                             PrintCall("loop playing ", "sound_isplaying", 0) + R"asm(
call.i game_end, 0
popz.v
done:
exit.i
)asm");
    PlaceOneObject(file, "obj_player", {{0, 0, create}, {3, 0, step}}, 30);
    std::vector<int16_t> tone(22050);
    for (size_t i = 0; i < tone.size(); i++) tone[i] = (int16_t)((int)(i % 100) * 100 - 5000);
    const char* names[] = {"snd_loop", "snd_beep", "snd_music"};
    for (int i = 0; i < 3; i++) {
        gamebuild::FileSound sound;
        sound.name = names[i];
        sound.kind = i == 2 ? 1 : 0;
        sound.extension = i == 2 ? ".mp3" : ".wav";
        sound.fileName = i == 2 ? "Tone.mp3" : std::string(names[i]) + ".wav";
        sound.audio = i == 2 ? -1 : i;
        sound.group = 1;  // preloaded
        file.sounds.push_back(sound);
    }
    // The beep lasts ten seconds, so it still plays at the fifth step of a slow, loaded run.
    std::vector<int16_t> beep;
    for (int i = 0; i < 10; i++) beep.insert(beep.end(), tone.begin(), tone.end());
    file.audio = {gamebuild::WavImage(22050, 1, tone), gamebuild::WavImage(22050, 1, beep)};
    return file;
}

TEST_F(MainTest, AGameThatPlaysSoundsInItsEventsRuns)
{
    Write("game.ios", LegacySoundGame().Build());
    const char* source = getenv("LC_TEST_SOURCE_DIR");
    std::filesystem::copy_file(std::string(source ? source : ".") + "/tests/audio/fixtures/tone.mp3",
                               Path("tone.mp3"));
    RunResult run = Run({"game.ios"});
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line : {"loop playing 1", "music playing 1", "beep playing 1", "loop playing 0"}) {
        EXPECT_EQ(run.CountWith(line), 1) << line << "\n" << run.output;
    }
    EXPECT_EQ(run.CountWith("ERROR"), 0) << run.output;

    // Without sound the same calls answer as silent ones.
    RunResult silent = Run({"game.ios", "-noaudio"});
    EXPECT_EQ(silent.status, 0) << silent.output;
    EXPECT_EQ(silent.CountWith("loop playing 0"), 2) << silent.output;
    EXPECT_EQ(silent.CountWith("music playing 0"), 1) << silent.output;
}

TEST(SaveFolderName, KeepsPlainBytesAndAddsTheId)
{
    struct Case {
        const char* name;
        uint32_t id;
        const char* folder;
    } cases[] = {
        {"Puzzle", 7, "Puzzle-7"},   {"my game", 1, "my_game-1"}, {"..", 2, "_.-2"},
        {"a/b\\c", 3, "a_b_c-3"},    {"", 4, "game-4"},          {nullptr, 5, "game-5"},
        {"caf\xC3\xA9", 6, "caf__-6"}, {"v1.2", 4294967295u, "v1.2-4294967295"},
    };
    for (const Case& c : cases) EXPECT_EQ(Platform_SaveFolderName(c.name, c.id), c.folder) << c.folder;
    EXPECT_EQ(Platform_SaveFolderName(std::string(100, 'x').c_str(), 1), std::string(64, 'x') + "-1");
}

// A screen of the virtual display as its -fbdir file holds it (XWD: a
// big-endian header of 32-bit fields, the colour map, then the rows), as
// 0xRRGGBB words; empty when the file is not a 32-bit image.
struct Screen {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

Screen ReadScreen(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto field = [&](int i) {
        const uint8_t* p = &bytes[(size_t)i * 4];
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    };
    Screen screen;
    if (bytes.size() < 100 || field(11) != 32) return screen;
    size_t start = field(0) + (size_t)field(19) * 12, stride = field(12);
    int width = (int)field(4), height = (int)field(5);
    if (start + stride * (size_t)height > bytes.size()) return screen;
    screen.width = width;
    screen.height = height;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const uint8_t* p = &bytes[start + stride * (size_t)y + (size_t)x * 4];
            screen.pixels.push_back(field(7) == 0 ? (uint32_t)p[2] << 16 | p[1] << 8 | p[0]
                                                  : (uint32_t)p[1] << 16 | p[2] << 8 | p[3]);
        }
    }
    return screen;
}

bool VirtualDisplayTools()
{
    return system("command -v xvfb-run >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1") == 0;
}

// A shell test for the scripts that drive a window: it holds once the
// virtual screen (fb/Xvfb_screen0) shows a dialog with at least that many
// fields, each part seen as a band of rows that hold a run of its colour.
// A script waits for it before it types, whatever the machine's load.
const char DIALOG_CHECK[] = R"py(
import re, struct, sys
fields = int(sys.argv[1])
data = open('fb/Xvfb_screen0', 'rb').read()
if len(data) < 100: sys.exit(1)
word = lambda i: struct.unpack('>I', data[4 * i:4 * i + 4])[0]
if word(11) != 32: sys.exit(1)
start, stride, width, height = word(0) + word(19) * 12, word(12), word(4), word(5)
def bands(rgb):
    colour = bytes([rgb & 255, rgb >> 8 & 255, rgb >> 16 & 255]) if word(7) == 0 else bytes([rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255])
    run = re.compile(b'(?:' + re.escape(colour) + b'.){40}' if word(7) == 0 else b'(?:.' + re.escape(colour) + b'){40}', re.S)
    count, inside = 0, False
    for y in range(height):
        row = data[start + stride * y:start + stride * y + 4 * width]
        found = run.search(row) is not None
        count += found and not inside
        inside = found
    return count
sys.exit(0 if bands(int(sys.argv[2], 16)) >= 1 and bands(int(sys.argv[3], 16)) >= fields else 1)
)py";

// The shell command for DIALOG_CHECK (written to dialog.py in the folder);
// fields may be a shell word.
std::string DialogShown(const std::string& fields)
{
    char colours[32];
    snprintf(colours, sizeof colours, " %06x %06x", DIALOG_TITLE_COLOUR, DIALOG_FIELD_COLOUR);
    return "python3 dialog.py " + fields + colours;
}

// The demo through the windowed path, seen from outside: the window takes
// the game's display name and size, and its picture shows the walkers'
// squares moving right in both rooms, the title text and the ground bar.
TEST_F(MainTest, TheDemoWindowShowsItsNameSizeAndMovingSprites)
{
    if (!VirtualDisplayTools()) GTEST_SKIP() << "xvfb-run or xwininfo is not installed";
    Write("demo.ios", gamebuild::DemoGame().Build());
    RunResult run = RunWatched({"demo.ios"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.CountWith("Window 640 x 480 through SDL's x11 driver"), 1) << run.output;
    EXPECT_EQ(run.CountWith("the last room is done: game_end"), 1) << run.output;
    EXPECT_EQ(run.CountWith("drawing offscreen"), 0);
    EXPECT_GE(run.CountWith("\"Loomcraft demo\": (\"loomcraft\" \"loomcraft\")  640x480+"), 1) << run.output;

    const uint32_t walker = (gamebuild::DEMO_WALKER_COLOUR & 0xFF) << 16 | (gamebuild::DEMO_WALKER_COLOUR & 0xFF00) |
                            (gamebuild::DEMO_WALKER_COLOUR >> 16 & 0xFF);
    const uint32_t ground = (gamebuild::DEMO_GROUND_COLOUR & 0xFF) << 16 | (gamebuild::DEMO_GROUND_COLOUR & 0xFF00) |
                            (gamebuild::DEMO_GROUND_COLOUR >> 16 & 0xFF);
    std::set<int> walkerLefts;
    int withText = 0, withGround = 0;
    for (const auto& shot : std::filesystem::directory_iterator(Path("shots"))) {
        Screen screen = ReadScreen(shot.path());
        int left = INT_MAX, white = 0;
        bool groundSeen = false;
        for (int y = 0; y < screen.height; y++) {
            for (int x = 0; x < screen.width; x++) {
                uint32_t pixel = screen.At(x, y);
                if (pixel == walker && x < left) left = x;
                if (pixel == 0xFFFFFF && y < 40) white++;
                if (pixel == ground && y >= gamebuild::DEMO_GROUND_TOP && y < gamebuild::DEMO_GROUND_BOTTOM)
                    groundSeen = true;
            }
        }
        if (left != INT_MAX) walkerLefts.insert(left);
        withText += white > 20;
        withGround += groundSeen;
    }
    EXPECT_GE(walkerLefts.size(), 2u) << "the walkers were not seen moving";
    EXPECT_GE(withText, 1) << "no title text";
    EXPECT_GE(withGround, 1) << "no ground bar";
}

// The window's title follows window_set_caption, after the display name.
TEST_F(MainTest, TheWindowTitleIsTheDisplayNameThenTheCaption)
{
    if (!VirtualDisplayTools()) GTEST_SKIP() << "xvfb-run or xwininfo is not installed";
    gamebuild::GameFile file;
    file.header.displayName = "Shown Name";
    int step = file.AddAsm("Object_obj_clock_Step_0", CountStepsUnless("eq", 20, "later") + R"asm(
push.s "Caption Set"
conv.s.v
call.i window_set_caption, 1
popz.v
later:
push.v self.$steps
push.d 40
set.d.v ge
bf done
call.i game_end, 0
popz.v
done:
exit.i
)asm");
    int create = file.AddAsm("Object_obj_clock_Create_0", "push.d 0\nconv.d.v\npop.v.v self.$steps\nexit.i\n");
    PlaceOneObject(file, "obj_clock", {{0, 0, create}, {3, 0, step}}, 20);
    file.header.gameSpeed = 20;
    Write("game.ios", file.Build());
    RunResult run = RunWatched({"game.ios"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_GE(run.CountWith("window: 0x"), 1) << run.output;
    int shown = -1, caption = -1;
    for (int i = 0; i < (int)run.lines.size(); i++) {
        if (run.lines[i].find("\"Shown Name\"") != std::string::npos && shown < 0) shown = i;
        if (run.lines[i].find("\"Caption Set\"") != std::string::npos && caption < 0) caption = i;
    }
    EXPECT_GE(shown, 0) << run.output;
    EXPECT_GT(caption, shown) << run.output;
}

// In a window a runtime error's report is drawn over the game as a dialog
// until its OK is pressed (here Return, typed into the window as a user
// would); the run then ends with the report last: nothing of the game or
// the runner follows it, whether the error is raised in the room's creation
// code or in a step event.
TEST_F(MainTest, InAWindowARuntimeErrorsReportIsTheLastLine)
{
    if (!VirtualDisplayTools()) GTEST_SKIP() << "xvfb-run or xwininfo is not installed";
    if (system("command -v xdotool >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool or python3 is not installed";
    std::ofstream(Path("dialog.py")) << DIALOG_CHECK;
    const std::string fails = "push.d -1\nconv.d.v\ncall.i sqrt, 1\npopz.v\n";
    struct Case {
        const char* what;
        std::string roomCode, step;
        const char* at;
        int roomCreated, stepRan;  // lines before the report
    };
    const Case cases[] = {
        {"room creation code", fails, "", "at RoomCC_rm_main_Create", 0, 0},
        {"step event", "", fails, "at Object_obj_ticker_Step_0", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gamebuild::GameFile file = RoomGame(c.roomCode);
        int step = file.AddAsm("Object_obj_ticker_Step_0", R"asm(
push.s "step ran"
conv.s.v
call.i show_debug_message, 1
popz.v
)asm" + c.step + "exit.i\n");
        gamebuild::FileObject object;
        object.name = "obj_ticker";
        object.events = {{3, 0, step}};
        file.objects = {object, object};  // the second's step would print after the error
        file.rooms[0].instances = {{0, 0, 0, 100001}, {1, 0, 0, 100002}};
        file.header.lastInstanceId = 100002;
        Write("game.ios", file.Build());
        // Once the report's dialog is on the screen (the report reaches the
        // console when it is answered), a copy of the screen and Return into
        // the window, again every fifth of a second until the runner has
        // gone (at most 120 s).
        const std::string script =
            "\"$@\" >out 2>&1 & runner=$!; n=0; while kill -0 $runner 2>/dev/null && [ $n -lt 600 ]; do "
            "if " + DialogShown("0") + "; then cp fb/Xvfb_screen0 shots/$n; "
            "xdotool search --class loomcraft windowfocus --sync key Return >/dev/null 2>&1; fi; "
            "n=$((n+1)); sleep 0.2; done; kill $runner 2>/dev/null; wait $runner; status=$?; cat out; exit $status";
        RunResult run = RunScripted({"game.ios"}, script);
        EXPECT_EQ(run.status, 1) << run.output;
        // The dialog was seen: its title bar and its button.
        int seen = 0;
        for (const auto& shot : std::filesystem::directory_iterator(Path("shots"))) {
            Screen screen = ReadScreen(shot.path());
            int title = 0, button = 0;
            for (uint32_t pixel : screen.pixels) {
                title += pixel == DIALOG_TITLE_COLOUR;
                button += pixel == DIALOG_BUTTON_COLOUR;
            }
            seen += title > 100 && button > 100;
        }
        EXPECT_GE(seen, 1) << "no dialog on the screen";
        EXPECT_GE(run.CountWith("through SDL's x11 driver"), 1) << run.output;
        EXPECT_EQ(run.CountWith("Cannot apply sqrt to negative number."), 1) << run.output;
        EXPECT_EQ(run.CountWith("ERROR!!! :: "), 1) << run.output;
        EXPECT_EQ(run.CountWith("room created"), c.roomCreated) << run.output;
        EXPECT_EQ(run.CountWith("step ran"), c.stepRan) << run.output;
        EXPECT_EQ(run.CountWith(c.at), 1) << run.output;
        EXPECT_EQ(run.LastLine(), std::string(92, '#')) << run.output;
    }
}

// In a window a game file that cannot be played is named with the cause in
// a dialog, the same line as the console's, which stays the last line once
// the dialog's OK is pressed: a missing file (before the game's graphics are
// up) and a damaged one (after).
TEST_F(MainTest, InAWindowAFileThatCannotBePlayedIsNamedInADialogAndLast)
{
    if (!VirtualDisplayTools()) GTEST_SKIP() << "xvfb-run or xwininfo is not installed";
    if (system("command -v xdotool >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool or python3 is not installed";
    std::ofstream(Path("dialog.py")) << DIALOG_CHECK;
    std::vector<uint8_t> game = RoomGame().Build();
    Write("short.ios", std::vector<uint8_t>(game.begin(), game.begin() + 40));
    struct Case {
        const char* file;
        std::string last;
    } cases[] = {
        {"missing.ios", "Loomcraft: Unable to find game!!: missing.ios (no such file)"},
        {"short.ios",
         "Loomcraft: Damaged game file " + Path("short.ios") + ": the form size does not match the file's 40 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string script =
            "\"$@\" >out 2>&1 & runner=$!; n=0; while kill -0 $runner 2>/dev/null && [ $n -lt 600 ]; do "
            "if grep -q '^Loomcraft: ' out && " + DialogShown("0") + "; then cp fb/Xvfb_screen0 shots/$n; "
            "xdotool search --class loomcraft windowfocus --sync key Return >/dev/null 2>&1; fi; "
            "n=$((n+1)); sleep 0.2; done; kill $runner 2>/dev/null; wait $runner; status=$?; cat out; exit $status";
        RunResult run = RunScripted({c.file}, script);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_FALSE(std::filesystem::is_empty(Path("shots"))) << "no dialog on the screen\n" << run.output;
        EXPECT_EQ(run.CountWith("Loomcraft: "), 1) << run.output;
        EXPECT_EQ(run.LastLine(), c.last) << run.output;
    }
}

// A player answers the game's dialogs in its window: the question with
// Return (yes), the input query by typing a name, the asynchronous login
// by typing a user name, Tab and a password; the game prints each answer.
// The password is never on the console.
TEST_F(MainTest, APlayerAnswersTheGamesDialogsInItsWindow)
{
    if (!VirtualDisplayTools()) GTEST_SKIP() << "xvfb-run or xwininfo is not installed";
    if (system("command -v xdotool >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool or python3 is not installed";
    std::ofstream(Path("dialog.py")) << DIALOG_CHECK;
    auto say = [](const std::string& label, const std::string& value) {
        return "push.s \"" + label + " \"\n" + value + "call.i string, 1\nadd.v.s\ncall.i show_debug_message, 1\npopz.v\n";
    };
    auto field = [](const char* key) {
        return std::string("push.s \"") + key + "\"\nconv.s.v\npush.v builtin.$async_load\ncall.i ds_map_find_value, 2\n";
    };
    gamebuild::GameFile file;
    int create = file.AddAsm("Object_obj_Create_0",
                             "push.s \"asking\"\nconv.s.v\ncall.i show_debug_message, 1\npopz.v\n" +
                                 say("answer", "push.s \"Continue?\"\nconv.s.v\ncall.i show_question, 1\n") +
                                 say("name", "push.s \"Ann\"\nconv.s.v\npush.s \"Your name\"\nconv.s.v\n"
                                             "call.i get_string, 2\n") +
                                 "push.s \"\"\nconv.s.v\npush.s \"guest\"\nconv.s.v\ncall.i get_login_async, 2\n"
                                 "popz.v\nexit.i\n");
    int answered = file.AddAsm("Object_obj_Other_63", say("login", field("username")) +
                                                          say("password", field("password")) +
                                                          say("status", field("status")) +
                                                          "call.i game_end, 0\npopz.v\nexit.i\n");
    PlaceOneObject(file, "obj", {{0, 0, create}, {7, 63, answered}}, 30);
    Write("ask.ios", file.Build());
    // Each step waits for the game's line and for its dialog on the screen
    // (the question has no field, the input one, the login two: a dialog
    // still shown from the step before does not pass), keeps a copy of the
    // screen and types into the window.
    const std::string script =
        ": >out; timeout -s KILL 180 \"$@\" >out 2>&1 & runner=$!; "
        "step() { until grep -q \"$1\" out && " + DialogShown("$2") + " || ! kill -0 $runner 2>/dev/null; do sleep 0.1; done; "
        "cp fb/Xvfb_screen0 shots/$2; shift 2; xdotool search --class loomcraft windowfocus --sync \"$@\"; }; "
        "step asking 0 key Return; "
        "step 'answer ' 1 key BackSpace BackSpace BackSpace; "
        "xdotool type --delay 50 Bob; xdotool key Return; "
        "step 'name ' 2 key BackSpace BackSpace BackSpace BackSpace BackSpace; "
        "xdotool type --delay 50 al; xdotool key Tab; xdotool type --delay 50 'p#ss'; xdotool key Return; "
        "wait $runner; status=$?; cat out; exit $status";
    RunResult run = RunScripted({"ask.ios"}, script);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.CountWith("answer 1"), 1) << run.output;
    EXPECT_EQ(run.CountWith("name Bob"), 1) << run.output;
    EXPECT_EQ(run.CountWith("login al"), 1) << run.output;
    EXPECT_EQ(run.CountWith("password p#ss"), 1) << run.output;
    EXPECT_EQ(run.CountWith("status 3"), 1) << run.output;
    EXPECT_EQ(run.CountWith("p#ss"), 1) << run.output;  // only the game's own line
    for (const char* shot : {"0", "1", "2"}) {
        Screen screen = ReadScreen(Path("shots/") + shot);
        int title = 0, field = 0;
        for (uint32_t pixel : screen.pixels) {
            title += pixel == DIALOG_TITLE_COLOUR;
            field += pixel == DIALOG_FIELD_COLOUR;
        }
        EXPECT_GT(title, 100) << "shot " << shot;
        if (shot[0] != '0') {
            EXPECT_GT(field, 100) << "shot " << shot;
        }
    }
}

// SIGTERM ends a game in a window as it ends one headless: the frame loop
// leaves, the shutdown runs and the status says which signal it was. The
// signal comes once the game's frames run; a runner that ignored it would be
// killed.
TEST_F(MainTest, SigtermEndsAGameInAWindow)
{
    if (!VirtualDisplayTools()) GTEST_SKIP() << "xvfb-run or xwininfo is not installed";
    gamebuild::GameFile file;
    int step = file.AddAsm("Object_obj_forever_Step_0", CountStepsUnless("eq", 10, "done") + R"asm(
push.s "frames run"
conv.s.v
call.i show_debug_message, 1
popz.v
done:
exit.i
)asm");
    int create = file.AddAsm("Object_obj_forever_Create_0", "push.d 0\nconv.d.v\npop.v.v self.$steps\nexit.i\n");
    PlaceOneObject(file, "obj_forever", {{0, 0, create}, {3, 0, step}}, 30);
    Write("game.ios", file.Build());
    // The runner's output goes to a file the script watches; a runner that
    // ignores the signal is killed after 60 s. timeout runs in the
    // foreground so the signal reaches the runner once, not again through
    // timeout's process group (a second signal ends the runner at once).
    // The status tells the signal's end (128 + 15) from the kill's (137).
    const std::string script = ": >out; timeout --foreground -s KILL 120 \"$@\" >out 2>&1 & runner=$!; "
                               "until grep -q 'frames run' out || ! kill -0 $runner 2>/dev/null; do sleep 0.1; done; "
                               "kill -TERM $runner; wait $runner; status=$?; cat out; exit $status";
    RunResult run = Run({"game.ios"}, "", {"xvfb-run", "-a", "-s", "-noreset -screen 0 640x480x24", "sh", "-c", script, "sh"});
    EXPECT_EQ(run.status, 128 + 15) << run.output;
    EXPECT_GE(run.CountWith("through SDL's x11 driver"), 1) << run.output;
    EXPECT_EQ(run.CountWith("frames run"), 1) << run.output;
    EXPECT_EQ(run.LastLine(), "Ended by signal 15") << run.output;
}

// Without any OpenGL ES driver a windowed run ends at once with one line
// saying so, last, and status 1; nothing of the game runs.
TEST_F(MainTest, WithoutADriverTheRunEndsWithOneLine)
{
    if (!VirtualDisplayTools()) GTEST_SKIP() << "xvfb-run or xwininfo is not installed";
    Write("game.ios", RoomGame().Build());
    RunResult run = Run({"game.ios"}, "",
                        {"env", "LIBGL_DRIVERS_PATH=" + Path("no-drivers"), "xvfb-run", "-a", "-s", "-noreset -screen 0 640x480x24"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.LastLine().rfind("No OpenGL ES driver: no window (", 0), 0u) << run.output;
    EXPECT_EQ(run.CountWith("No OpenGL ES driver"), 1);
    EXPECT_EQ(run.CountWith("room created"), 0);
    EXPECT_EQ(run.CountWith("X Error"), 0);
}

// ./run starts the game in the caller's folder: a relative name is the
// caller's file, and a missing one is reported as typed. A checkout of the
// command alone, with a stand-in runner that reports its folder and
// arguments, and its build stamp current so nothing is built.
TEST_F(MainTest, TheRunCommandTakesAGameFromTheCallersFolder)
{
    const char* source = getenv("LC_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::filesystem::create_directories(Path("checkout/build/release"));
    std::filesystem::create_directories(Path("checkout/build/.deps"));
    std::filesystem::create_directories(Path("checkout/tools"));
    std::filesystem::copy_file(std::string(source) + "/run", Path("checkout/run"));
    std::ofstream(Path("checkout/tools/install-deps")) << "#!/bin/sh\n";
    std::ofstream(Path("checkout/build/release/loomcraft")) << "#!/bin/sh\necho \"runner in $PWD with $*\"\n";
    std::filesystem::permissions(Path("checkout/build/release/loomcraft"), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    std::filesystem::create_directories(Path("caller"));
    std::ofstream(Path("caller/game.ios")) << "x";
    // The stamps after the files they stand for.
    ASSERT_EQ(system(("sleep 1; touch " + Path("checkout/build/.deps/run") + " " +
                      Path("checkout/build/release/.run-built"))
                         .c_str()),
              0);
    struct Case {
        const char* game;
        std::string said;
    } cases[] = {
        {"game.ios", "runner in " + Path("caller") + " with game.ios -headless"},
        {"missing.ios", "runner in " + Path("caller") + " with missing.ios -headless"},
    };
    for (const Case& c : cases) {
        std::string command = "cd " + Path("caller") + " && ../checkout/run " + c.game + " -headless";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[4096] = {};
        std::string output;
        while (fgets(line, sizeof line, pipe) != nullptr) output += line;
        EXPECT_EQ(pclose(pipe), 0) << output;
        EXPECT_EQ(output, c.said + "\n");
    }
}

// Without a display the same game draws offscreen and ends by itself.
TEST_F(MainTest, WithoutADisplayTheDemoRunsOffscreen)
{
    Write("demo.ios", gamebuild::DemoGame().Build());
    RunResult run = Run({"demo.ios"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.CountWith("Window "), 0) << run.output;
    EXPECT_EQ(run.CountWith("the last room is done: game_end"), 1) << run.output;
}

// The development download: only with the developer's switch naming the
// host; the package's assets/game.ios then runs in place of the missing
// game file.
TEST_F(MainTest, AMissingGameIsDownloadedOnlyFromTheHostTheSwitchNames)
{
    RunResult plain = Run({"missing.ios"});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.CountWith("Download"), 0) << plain.output;

    std::filesystem::create_directory(Path("served"));
    std::vector<uint8_t> game = RoomGame().Build();
    int error = 0;
    zip_t* archive = zip_open(Path("served/GameAssetsIOS.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    ASSERT_GE(zip_file_add(archive, "assets/game.ios", zip_source_buffer(archive, game.data(), game.size(), 0), 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
    TestHttpServer server(Path("served"));
    ASSERT_GT(server.port, 0);
    // Bounded: a server that went away would leave the runner retrying.
    RunResult run = Run({"missing.ios", "-headless", "-devhost", "127.0.0.1:" + std::to_string(server.port)}, "",
                        {"timeout", "120"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.CountWith("Download: Downloaded: Expanding..."), 1) << run.output;
    EXPECT_EQ(run.CountWith("room created"), 1) << run.output;
    EXPECT_TRUE(std::filesystem::exists(Path("save/development-0/game/assets/game.ios")));

    // A download that ends in an error is never unpacked; the start-up tries
    // again (until the time-out here ends it: long enough for a loaded machine
    // to reach the first try).
    std::filesystem::remove(Path("served/GameAssetsIOS.zip"));
    std::filesystem::remove_all(Path("save/development-0/game"));
    RunResult failed = Run({"missing.ios", "-devhost", "127.0.0.1:" + std::to_string(server.port)}, "",
                           {"timeout", "10"});
    EXPECT_EQ(failed.status, 124) << failed.output;
    EXPECT_GE(failed.CountWith("Download: Error, will retry..."), 1) << failed.output;
    EXPECT_EQ(failed.CountWith("Expanding"), 0) << failed.output;
    EXPECT_EQ(failed.CountWith("InitRunner"), 0) << failed.output;
}

// A game writes a text file through the file built-ins and reads it back:
// the file lands in the game's save folder with CR LF line ends.
TEST_F(MainTest, AGameWritesAndReadsAFile)
{
    const std::string body = R"asm(
push.s "notes/a.txt"
conv.s.v
call.i file_text_open_write, 1
pop.v.v global.$f
push.s "hello"
conv.s.v
push.v global.$f
call.i file_text_write_string, 2
popz.v
push.v global.$f
call.i file_text_writeln, 1
popz.v
push.d 2.5
conv.d.v
push.v global.$f
call.i file_text_write_real, 2
popz.v
push.v global.$f
call.i file_text_close, 1
popz.v
push.s "notes/a.txt"
conv.s.v
call.i file_text_open_read, 1
pop.v.v global.$r
push.s "read "
push.v global.$r
call.i file_text_read_string, 1
add.v.s
call.i show_debug_message, 1
popz.v
push.v global.$r
call.i file_text_readln, 1
popz.v
push.s "real "
push.v global.$r
call.i file_text_read_real, 1
call.i string, 1
add.v.s
call.i show_debug_message, 1
popz.v
push.v global.$r
call.i file_text_close, 1
popz.v
)asm";
    Write("game.ios", RoomGame(body).Build());
    RunResult run = Run({"game.ios", "-headless"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.CountWith("read hello"), 1) << run.output;
    EXPECT_EQ(run.CountWith("real 2.50"), 1) << run.output;
    EXPECT_EQ(run.CountWith("room created"), 1);
    std::ifstream in(Path("save/Game-1/notes/a.txt"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "hello\r\n2.5 ");
}

// A game asks a loopback server for a reply in its create event; the reply
// comes back as its HTTP event, which prints the map and ends the game. A
// request nobody answers arrives as a failure.
TEST_F(MainTest, AGameMakesARequestAndReceivesItsEvent)
{
    std::filesystem::create_directory(Path("served"));
    std::ofstream(Path("served/hello.txt")) << "hello from the server";
    TestHttpServer server(Path("served"));
    ASSERT_GT(server.port, 0);
    auto field = [](const char* key) {
        return std::string("push.s \"") + key + "\"\nconv.s.v\npush.v builtin.$async_load\ncall.i ds_map_find_value, 2\n";
    };
    const std::string event = "push.s \"http \"\n" + field("status") + "call.i string, 1\nadd.v.s\npush.s \" \"\nadd.s.v\n" +
                              field("http_status") + "call.i string, 1\nadd.v.v\npush.s \" \"\nadd.s.v\n" + field("id") +
                              "call.i string, 1\nadd.v.v\npush.s \" \"\nadd.s.v\n" + field("result") + R"asm(add.v.v
call.i show_debug_message, 1
popz.v
call.i game_end, 0
popz.v
exit.i
)asm";
    for (const std::string& url : {"http://127.0.0.1:" + std::to_string(server.port) + "/hello.txt",
                                   std::string("http://127.0.0.1:1/")}) {
        gamebuild::GameFile file;
        int create = file.AddAsm("Object_obj_Create_0", "push.s \"asked \"\npush.s \"" + url + R"asm("
conv.s.v
call.i http_get, 1
call.i string, 1
add.v.s
call.i show_debug_message, 1
popz.v
exit.i
)asm");
        int reply = file.AddAsm("Object_obj_Other_62", event);
        PlaceOneObject(file, "obj", {{0, 0, create}, {7, 62, reply}}, 60);
        Write("http.ios", file.Build());
        RunResult run = Run({"http.ios"}, "", {"timeout", "60"});
        EXPECT_EQ(run.status, 0) << run.output;
        // Request id 0 went to the arcade pad's connection event at start-up.
        EXPECT_EQ(run.CountWith("asked 1"), 1) << run.output;
        if (url.find(":1/") == std::string::npos) {
            EXPECT_EQ(run.CountWith("http 0 200 1 hello from the server"), 1) << run.output;
        } else {
            EXPECT_EQ(run.CountWith("http -1 0 1 "), 1) << run.output;
            EXPECT_EQ(run.CountWith("Download Error : "), 1) << run.output;
        }
    }
}


// A game buys a product from the catalogue beside it: it activates the
// store, buys once the store has loaded, reads the purchase back and ends;
// the events come from the store's own thread through the steps.
TEST_F(MainTest, AGameBuysAProductFromTheCatalogueBesideIt)
{
    // The store answers a machine with no route out as offline.
    if (!NetAvailability_IsInternetAvailable()) GTEST_SKIP() << "no route to the internet here";
    auto find = [](const char* map, const char* key, const char* into) {
        return std::string("push.s \"") + key + "\"\nconv.s.v\n" + map + "call.i ds_map_find_value, 2\npop.v.v self.$" +
               into + "\n";
    };
    auto say = [](const char* label, const char* variable) {
        return std::string("push.s \"") + label + "\"\npush.v self.$" + variable +
               "\ncall.i string, 1\nadd.v.s\ncall.i show_debug_message, 1\npopz.v\n";
    };
    const std::string create = R"asm(call.i ds_list_create, 0
pop.v.v self.$list
call.i ds_map_create, 0
pop.v.v self.$m
push.s "coins"
conv.s.v
push.s "id"
conv.s.v
push.v self.$m
call.i ds_map_add, 3
popz.v
push.v self.$m
push.v self.$list
call.i ds_list_add, 2
popz.v
push.v self.$list
call.i iap_activate, 1
popz.v
push.d 0
conv.d.v
pop.v.v self.$steps
exit.i
)asm";
    const std::string event = find("pushbltn.v $iap_data\n", "type", "t") + say("iap event ", "t") + R"asm(push.v self.$t
push.d 0
set.d.v eq
bf notstatus
)asm" + find("pushbltn.v $iap_data\n", "status", "s") + say("store status ", "s") + R"asm(push.v self.$s
push.d 0
set.d.v eq
bf notstatus
push.s "no payload"
conv.s.v
push.s "coins"
conv.s.v
call.i iap_acquire, 2
pop.v.v self.$slot
notstatus:
push.v self.$t
push.d 2
set.d.v eq
bf done
call.i ds_map_create, 0
pop.v.v self.$d
)asm" + find("pushbltn.v $iap_data\n", "index", "i") + R"asm(push.v self.$d
push.v self.$i
call.i iap_purchase_details, 2
popz.v
)asm" + find("push.v self.$d\n", "product", "p") + find("push.v self.$d\n", "status", "ps") + say("bought ", "p") +
                              say("purchase status ", "ps") + say("slot ", "slot") + R"asm(call.i game_end, 0
popz.v
done:
exit.i
)asm";
    gamebuild::GameFile file;
    int createCode = file.AddAsm("Object_obj_shop_Create_0", create);
    int eventCode = file.AddAsm("Object_obj_shop_Other_66", event);
    int stepCode = file.AddAsm("Object_obj_shop_Step_0", CountStepsUnless("eq", 600, "go") + R"asm(push.s "timed out"
conv.s.v
call.i show_debug_message, 1
popz.v
call.i game_end, 0
popz.v
go:
exit.i
)asm");
    PlaceOneObject(file, "obj_shop", {{0, 0, createCode}, {3, 0, stepCode}, {7, 66, eventCode}}, 60);
    Write("shop.ios", file.Build());
    std::ofstream(Path("store_catalogue.json"))
        << R"({ "products": [ { "id": "coins", "title": "Coins", "description": "A bag", "price": "$0.99" } ] })";
    RunResult run = Run({"shop.ios"}, "", {"timeout", "60"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.CountWith("timed out"), 0) << run.output;
    const std::vector<std::string> said = {"iap event 1", "iap event 0", "store status 0", "iap event 2",
                                           "bought coins", "purchase status 0", "slot 0"};
    size_t at = 0;
    for (const std::string& line : run.lines) {
        if (at < said.size() && line == said[at]) at++;
    }
    EXPECT_EQ(at, said.size()) << run.output;
    EXPECT_EQ(run.CountWith("ERROR"), 0) << run.output;
    EXPECT_EQ(run.CountWith("Sanitizer"), 0) << run.output;
}

}  // namespace

// The 3D family follows the version word of the general settings: older
// games see the legacy names, newer ones the GPU-state, matrix-stack and
// light names, both the matrix built-ins.
TEST_F(MainTest, The3DBuiltinsAGameSeesFollowItsVersionWord)
{
    struct Case {
        uint32_t versionWord;
        const char* builtin;
        int argumentCount;
        bool found;
    } cases[] = {
        {1, "gpu_get_blendenable", 0, false}, {2, "gpu_get_blendenable", 0, true},
        {0, "matrix_stack_top", 0, false},    {2, "matrix_stack_top", 0, true},
        {1, "d3d_set_lighting", 1, true},     {2, "d3d_set_lighting", 1, false},
        {1, "matrix_build_identity", 0, true}, {2, "matrix_build_identity", 0, true},
        {0xFFFFFFFF, "draw_flush", 0, true},
    };
    for (const Case& c : cases) {
        std::string body;
        for (int i = 0; i < c.argumentCount; i++) body += "push.d 1\nconv.d.v\n";
        body += std::string("call.i ") + c.builtin + ", " + std::to_string(c.argumentCount) + "\npopz.v\n";
        gamebuild::GameFile file = RoomGame(body);
        file.header.versionWord = c.versionWord;
        Write("game.ios", file.Build());
        RunResult run = Run({"game.ios", "-headless"});
        std::string trace = std::string(c.builtin) + " with version word " + std::to_string(c.versionWord);
        EXPECT_EQ(run.status, c.found ? 0 : 1) << trace << "\n" << run.output;
        EXPECT_EQ(run.CountWith("room created"), c.found ? 1 : 0) << trace;
        if (!c.found) {
            EXPECT_EQ(run.LastLine().rfind(std::string("Unable to find function ") + c.builtin, 0), 0u) << trace;
        }
    }
}

// A game logs in and, once its player is in (result 1002), posts an
// achievement and a score and asks for its achievements and the board; the
// posts reach the social service a few steps later. Run twice: the second
// run's answers hold what the first posted.
TEST_F(MainTest, ScoresAndAchievementsPersistAcrossRuns)
{
    gamebuild::GameFile file;
    int create = file.AddAsm("Object_obj_social_Create_0", R"asm(
push.d 0
conv.d.v
pop.v.v self.$steps
call.i achievement_login, 0
popz.v
exit.i
)asm");
    int social = file.AddAsm("Object_obj_social_Other_70", R"asm(
push.s "social "
push.v builtin.$async_load
call.i json_encode, 1
add.v.s
call.i show_debug_message, 1
popz.v
push.s "id"
conv.s.v
push.v builtin.$async_load
call.i ds_map_find_value, 2
push.d 1002
set.d.v eq
bf done
push.d 50
conv.d.v
push.s "ach"
conv.s.v
call.i achievement_post, 2
popz.v
push.d 700
conv.d.v
push.s "board"
conv.s.v
call.i achievement_post_score, 2
popz.v
call.i achievement_load_progress, 0
popz.v
push.d 0
conv.d.v
push.d 10
conv.d.v
push.d 1
conv.d.v
push.s "board"
conv.s.v
call.i achievement_load_leaderboard, 4
popz.v
done:
exit.i
)asm");
    int step = file.AddAsm("Object_obj_social_Step_0", CountStepsUnless("eq", 12, "later") + R"asm(
call.i game_end, 0
popz.v
later:
exit.i
)asm");
    PlaceOneObject(file, "obj_social", {{0, 0, create}, {7, 70, social}, {3, 0, step}}, 60);
    Write("game.ios", file.Build());

    // The results of a run by id, each as its JSON text.
    auto results = [](const RunResult& run) {
        std::map<int, std::string> byId;
        for (const std::string& line : run.lines) {
            if (line.rfind("social ", 0) != 0) continue;
            json_object* map = json_tokener_parse(line.c_str() + 7);
            json_object* id = nullptr;
            if (map != nullptr && json_object_object_get_ex(map, "id", &id)) byId[json_object_get_int(id)] = line;
            json_object_put(map);
        }
        return byId;
    };
    auto field = [](const std::string& line, const char* key) {
        json_object* map = json_tokener_parse(line.c_str() + 7);
        json_object* value = nullptr;
        std::string text = "<none>";
        if (map != nullptr && json_object_object_get_ex(map, key, &value)) {
            char number[64];
            snprintf(number, sizeof number, "%g", json_object_get_double(value));
            text = json_object_is_type(value, json_type_string) ? json_object_get_string(value) : number;
        }
        json_object_put(map);
        return text;
    };

    RunResult first = Run({"game.ios"});
    ASSERT_EQ(first.status, 0) << first.output;
    std::map<int, std::string> answers = results(first);
    ASSERT_EQ(answers.count(1002), 1u) << first.output;
    EXPECT_NE(field(answers[1002], "playerid").rfind("L:", 0), std::string::npos) << answers[1002];
    EXPECT_EQ(field(answers[1005], "numentries"), "0") << first.output;
    EXPECT_EQ(field(answers[1004], "numentries"), "-1") << first.output;

    RunResult second = Run({"game.ios"});
    ASSERT_EQ(second.status, 0) << second.output;
    answers = results(second);
    EXPECT_EQ(field(answers[1005], "numentries"), "1") << second.output;
    EXPECT_EQ(field(answers[1005], "Ach0"), "ach");
    EXPECT_EQ(field(answers[1005], "AchComp0"), "50");
    EXPECT_EQ(field(answers[1004], "numentries"), "1") << second.output;
    EXPECT_EQ(field(answers[1004], "Score0"), "700");
    EXPECT_EQ(field(answers[1004], "Rank0"), "1");
    EXPECT_EQ(field(answers[1004], "leaderboardid"), "board");
}
