/*
 * Drives the game loader from start to finish and checks its status, log lines, recorded exits and
 * the data it leaves behind. A test describes a game in a GameFile; Load builds it, writes it into
 * the temporary bundle and runs the start-up on it, so side files such as options.ini or the debug
 * file must be in place before that call. Loader state is process-wide, which is why tests that
 * load several games cycle TearDown and SetUp between them. The damage cases patch the built
 * bytes, because the chunk offsets they need come from building.
 */
#include "load/Runner_Form.h"

#include <cstring>
#include <string>

#include "core/IniFile.h"
#include "core/MemoryManager.h"
#include "data/Background.h"
#include "data/GameOptions.h"
#include "data/Language.h"
#include "data/Path.h"
#include "data/Sprite.h"
#include "data/TPAG.h"
#include "gfx/Font_Main.h"
#include "load/LoaderTestSupport.h"
#include "room/Room.h"
#include "vm/TNObjectBase.h"
#include "vm/VariableAccess.h"
#include "vm/VM_Exec.h"
#include "world/CObject.h"
#include "world/ExtensionTestSupport.h"
#include "world/TimeLine.h"

using namespace loadertest;
using gamebuild::GameFile;

namespace {

class RunnerForm : public LoaderTest {};

TEST_F(RunnerForm, WriterFileLoadsWithTheLogLinesInOrder)
{
    GameFile file;
    int code = file.AddAsm("Script_main", "push.d 2\nconv.d.v\ncall.i sqrt, 1\npop.v.v global.$result\nexit.i");
    file.AddScript("main", code);
    // The same entry serves as the script "main" and as global initialisation, so its code has run
    // by the time Load returns.
    file.globalInit.push_back(code);
    ASSERT_EQ(Load(file), 0);
    EXPECT_TRUE(Exits().empty());
    // These are prefixes: the text that follows them in a line, such as a path or a size, is not
    // compared.
    const char* expected[] = {
        "RunnerLoadGame: " ,
        "IFF wad found",
        "Get Resolution",
        "Get Header Information",
        "InitLCLFunctions",
        "Code_Load()",
        "VARI_Load()",
        "ID_STRG",
        "Init Graphics",
        "Do The Work",
        "LoadGameData()",
        "initialise everything!",
        "Process Chunk: GEN8   ",
        "Process Chunk: TXTR   ",
        "PrepareGame()",
        "Extension_Prepare() ",
        "Code_Constant_Prepare() ",
        "Script_Prepare() ",
        "TimeLine_Prepare() ",
        "Object_Prepare() ",
        "Room_Prepare() ",
        "Sound_Prepare() ",
        "InitGraphics() ",
        "Finished PrepareGame() ",
    };
    // The position moves forward only, so the prefixes must turn up in this order while other
    // lines may stand between them. A prefix that is not found uses up the rest of the log, and
    // the ones after it then fail too; the first failure is the one to read.
    size_t from = 0;
    for (const char* prefix : expected) {
        bool found = false;
        for (; from < Lines().size(); from++) {
            if (Lines()[from].compare(0, strlen(prefix), prefix) == 0) {
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << "missing or out of order: " << prefix;
        // Steps past the matched line so that one line cannot satisfy two prefixes.
        from++;
    }
    // The global initialisation ran sqrt(2) through the linked call and
    // variable ids.
    int slot = Code_Variable_FindGlobalSlot("result");
    ASSERT_GE(slot, 0);
    RValue stored = {};
    ASSERT_TRUE(GlobalObject_GetVariableById(slot + 100000, (int)0x80000000, &stored));
    ASSERT_EQ(stored.kind, KIND_REAL);
    EXPECT_DOUBLE_EQ(stored.val, 1.4142135623730951);
}

TEST_F(RunnerForm, ChunkLoopLogsEveryChunkWithItsSizeAndSkipsEmptyOnes)
{
    GameFile file;
    // DAFL is listed without contents, which gives it size 0. OPTN must directly follow GEN8,
    // because the expected GEN8 size is computed as the distance between the two chunk offsets
    // less the 8 bytes of chunk header.
    file.order = {"GEN8", "OPTN", "DAFL", "CODE", "VARI", "FUNC", "STRG"};
    ASSERT_EQ(Load(file), 0);
    EXPECT_TRUE(Logged("Process Chunk: DAFL   0"));
    std::string gen8 = LineStarting("Process Chunk: GEN8   ");
    EXPECT_EQ(gen8, "Process Chunk: GEN8   " +
                        std::to_string(file.chunkOffsets["OPTN"] - file.chunkOffsets["GEN8"] - 8));
}

TEST_F(RunnerForm, UnknownChunkIsLoggedTheOthersStillLoadAndTheLoadFails)
{
    GameFile file;
    file.order = {"GEN8", "XYZW", "OPTN", "CODE", "VARI", "FUNC", "STRG"};
    // The log shows the tag as a little-endian number: X, Y, Z, W are the bytes 58 59 5A 57, which
    // read as 0x575A5958 and are printed in decimal.
    file.rawChunks["XYZW"] = {1, 2, 3, 4};
    // The constant is a marker: its count shows whether the chunk behind the unknown one was read.
    file.options.constants = {{"Later", "1"}};
    EXPECT_EQ(Load(file), 1);
    EXPECT_TRUE(Logged("unknown Chunk XYZW:" + std::to_string(0x575A5958)));
    EXPECT_TRUE(Logged("Failed to load the game"));
    EXPECT_FALSE(Logged("PrepareGame()"));
    // OPTN after the unknown chunk was still read.
    EXPECT_EQ(GameOptions_ConstantCount, 1);
}

// A game that every chunk loader reads: global initialisation that calls a
// script, an extension function and a built-in by name and stores globals, a
// texture page with a sprite, background and font on it, a path, a timeline,
// an object, a room, options and a language.
GameFile EveryLoaderGame(int bytecodeVersion)
{
    // The single asset of each kind has index 0, and the cross references (sprite frame,
    // background and font page entry, room order) use that 0. The code entry "seven" is shared by
    // the script, the timeline moment and the object event, so a wrong link in one of them still
    // leaves the others to compare with.
    GameFile file;
    file.bytecodeVersion = bytecodeVersion;
    int seven = file.AddAsm("Script_seven", "push.d 7\nconv.d.v\nret.v");
    file.AddScript("seven", seven);
    int init = file.AddAsm("GlobalScript_init",
                           "call.i seven, 0\npop.v.v global.$fromScript\n"
                           "push.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall.i calc_add, 2\npop.v.v global.$fromExtension\n"
                           "push.d 16\nconv.d.v\ncall.i sqrt, 1\npop.v.v global.$root\nexit.i");
    file.globalInit.push_back(init);
    file.extensions = {extensiontest::ClassPackage("Calc", {{"calc_add", 1}})};
    file.options.constants = {{"VersionMajor", "3"}};
    file.languages = {"en"};
    file.languageEntries = {{"hello", "", {"Hello"}}};
    file.textures.push_back({0, gamebuild::PngImage(4, 4)});
    file.pageEntries.push_back({});
    gamebuild::FileSprite sprite;
    sprite.name = "spr_a";
    sprite.frames = {0};
    file.sprites.push_back(sprite);
    gamebuild::FileBackground background;
    background.name = "bg_a";
    background.pageEntry = 0;
    file.backgrounds.push_back(background);
    gamebuild::FileFont font;
    font.name = "fnt_a";
    font.pageEntry = 0;
    file.fonts.push_back(font);
    gamebuild::FilePath path;
    path.name = "path_a";
    path.points = {{0, 0, 100}, {10, 0, 100}};
    file.paths.push_back(path);
    gamebuild::FileTimeLine timeline;
    timeline.name = "tl_a";
    timeline.moments = {{5, seven}};
    file.timelines.push_back(timeline);
    gamebuild::FileObject object;
    object.name = "obj_a";
    object.events = {{0, 0, seven}};
    file.objects.push_back(object);
    gamebuild::FileRoom room;
    room.name = "room_a";
    gamebuild::FileRoomInstance instance;
    room.instances = {instance};
    file.rooms.push_back(room);
    file.header.roomOrder = {0};
    file.order = {"GEN8", "OPTN", "LANG", "SPRT", "BGND", "FONT", "EXTN", "PATH", "SCPT", "TMLN", "OBJT",
                  "ROOM", "GLOB", "TPAG", "CODE", "VARI", "FUNC", "STRG", "TXTR"};
    return file;
}

// What the loaders made of EveryLoaderGame, as one text.
std::string LoadedState()
{
    std::string state;
    // Looks up the global slot first and falls back to Variable_Find, so it works whichever of the
    // two knows the name. Failures become text ("none" or the kind number), so they show up as a
    // readable difference in the compared string.
    auto global = [&](const char* name) {
        RValue value = {};
        int slot = Code_Variable_FindGlobalSlot(name);
        int id = slot >= 0 ? slot + 100000 : Variable_Find(name);
        if (id < 0 || !GlobalObject_GetVariableById(id, (int)0x80000000, &value)) return std::string("none");
        return value.kind == KIND_REAL ? std::to_string(value.val) : std::string("kind ") + std::to_string(value.kind);
    };
    state += "script " + global("fromScript") + ", extension " + global("fromExtension") + ", root " + global("root");
    // The sprite and its page entry are checked for null here, so a load that lost them yields
    // "texture none" instead of a crash.
    CSprite* sprite = Sprite_Get(0);
    TPageEntry* entry = sprite ? sprite->GetPageEntry(0) : nullptr;
    state += std::string("; sprite ") + Sprite_GetName(0) + " texture " + (entry ? std::to_string(entry->texture) : "none");
    state += std::string("; background ") + Background_GetName(0) + ", font " + Font_GetName(0);
    state += std::string("; path ") + Path_GetName(0) + ", timeline " + TimeLine_GetName(0);
    state += std::string("; object ") + Object_GetName(0) + ", room " + std::to_string(Room_Find("room_a"));
    state += "; constants " + std::to_string(GameOptions_ConstantCount) + ", languages " +
             std::to_string(Language_Count) + ", texts " + std::to_string(Language_EntryCount);
    return state;
}

// Only the header must come first: every other order loads the same game.
TEST_F(RunnerForm, EveryChunkOrderAfterTheHeaderLoadsTheSameGame)
{
    extensiontest::RecordedClassCalls calls;
    for (int version : {13, 16}) {
        // The extension's answer has to be set before the load, because global initialisation
        // calls calc_add while loading. The 3 is this prepared answer and is expected back in
        // fromExtension.
        extensiontest::NextAnswer().real = 3;
        GameFile file = EveryLoaderGame(version);
        // A copy is needed since file.order is overwritten in the loop below, while the shuffles
        // must start from the writer's order.
        std::vector<std::string> writerOrder = file.order;
        ASSERT_EQ(Load(file), 0) << version;
        // The first load supplies the text the reordered loads are compared with. It is itself
        // checked against literals, so a mistake made equally in all orders cannot pass. The
        // texture number is taken from the page entry because it is assigned while loading.
        std::string expected = LoadedState();
        EXPECT_EQ(expected, "script 7.000000, extension 3.000000, root 4.000000; sprite spr_a texture " +
                                std::to_string(TPageEntry_Get(0)->texture) +
                                "; background bg_a, font fnt_a; path path_a, timeline tl_a; object obj_a, room 0; "
                                "constants 1, languages 1, texts 1");
        EXPECT_GE(TPageEntry_Get(0)->texture, 0);
        // The links before what they link to, then shuffles.
        std::vector<std::vector<std::string>> orders = {
            {"GEN8", "TXTR", "FUNC", "VARI", "STRG", "GLOB", "CODE", "ROOM", "OBJT", "TMLN", "SCPT", "PATH", "EXTN",
             "FONT", "BGND", "SPRT", "LANG", "TPAG", "OPTN"},
        };
        // Six fixed seeds and the hand-written order make seven reloads per bytecode version. A
        // failure prints the order, so it can be repeated.
        for (uint32_t seed = 1; seed <= 6; seed++) orders.push_back(gamebuild::ShuffledOrder(writerOrder, seed));
        for (const std::vector<std::string>& order : orders) {
            std::string shown;
            for (const std::string& tag : order) shown += tag + " ";
            TearDown();
            SetUp();
            extensiontest::NextAnswer().real = 3;
            file.order = order;
            // Load builds the file again, so chunk offsets and references follow the new order.
            ASSERT_EQ(Load(file), 0) << version << ": " << shown << "\n" << LineStarting("Damaged game file");
            EXPECT_EQ(LoadedState(), expected) << version << ": " << shown;
        }
        TearDown();
        SetUp();
    }
}

TEST_F(RunnerForm, MissingGameFileShowsTheMessageAndExitsWithOne)
{
    Runner_SetGameFile(PathOf("absent.ios").c_str());
    EXPECT_EQ(RunnerStartUp_LoadGame(), 1);
    // Because the exit hook records and returns, the start-up runs on after asking to exit;
    // exactly one entry shows that it does not ask twice.
    ASSERT_EQ(Exits().size(), 1u);
    EXPECT_EQ(Exits()[0], 1);
    EXPECT_NE(LineStarting("Loomcraft: Unable to find game!!: "), "");
    EXPECT_NE(LineStarting("FAILED to load File "), "");
}

TEST_F(RunnerForm, NoGamePathExitsWithOneWithoutAMessage)
{
    // SetUp has reset the runner and no game file is set here, so this is the case of no path at
    // all, as opposed to a path that leads nowhere.
    EXPECT_EQ(RunnerStartUp_LoadGame(), 1);
    ASSERT_EQ(Exits().size(), 1u);
    EXPECT_EQ(LineStarting("Loomcraft:"), "");
}

TEST_F(RunnerForm, OptionsIniBesideTheGameIsRead)
{
    // The file goes into the bundle folder, where LoadBytes also writes game.ios. The debugIP
    // entry is split at its colon into address and port, and a valid port switches the debugger
    // on.
    roots_.Put("bundle/options.ini",
               "[iOS]\niosSplashTime=0\nFacebook=12345\nOrientPortrait=0\nTrace=0\ndebugIP=10.0.0.2:6510\n");
    GameFile file;
    ASSERT_EQ(Load(file), 0);
    EXPECT_NE(LineStarting("Checking if INIFile "), "");
    EXPECT_TRUE(Logged("Found TNFacebookAppId: 12345"));
    EXPECT_TRUE(Logged("debugIP=10.0.0.2 Port=6510"));
    EXPECT_EQ(RunnerIni.splashTime, 0);
    EXPECT_TRUE(RunnerIni.orientations[0]);
    EXPECT_FALSE(RunnerIni.orientations[1]);
    EXPECT_TRUE(RunnerIni.debuggerEnable);
}

// Only an entry whose part after the last ":" is a port asks for the debugger.
TEST_F(RunnerForm, TheIDEPortOfDebugIPIsRangeChecked)
{
    // 65535 is the highest port accepted. 4294973806 is 2^32 + 6510 and would pass as 6510 if it
    // were cut to 32 bits. The address is kept even when the port is refused, and splitting at the
    // last colon leaves "fe80::2" whole.
    struct Case {
        const char* entry;
        const char* address;
        int port;  // 0: no debugger asked for
    } cases[] = {{"10.0.0.2:6510", "10.0.0.2", 6510}, {"10.0.0.2:65535", "10.0.0.2", 65535},
                 {"10.0.0.2:65536", "10.0.0.2", 0},   {"10.0.0.2:4294973806", "10.0.0.2", 0},
                 {"10.0.0.2:-6510", "10.0.0.2", 0},   {"10.0.0.2:0", "10.0.0.2", 0},
                 {"10.0.0.2:65x", "10.0.0.2", 0},     {"10.0.0.2:", "10.0.0.2", 0},
                 {"fe80::2:6510", "fe80::2", 6510}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        IniFile ini;
        ini.OpenFromString((std::string("[iOS]\ndebugIP=") + c.entry + "\n").c_str());
        // Cleared for each case, or a refused port would show the 6510 left by an earlier one and
        // the test could not tell them apart.
        RunnerIni.idePort = 0;
        RunnerIni.debuggerEnable = false;
        Runner_ReadIniOptions(&ini);
        ASSERT_NE(RunnerIni.ideAddress, nullptr);
        EXPECT_STREQ(RunnerIni.ideAddress, c.address);
        EXPECT_EQ(RunnerIni.idePort, c.port);
        EXPECT_EQ(RunnerIni.debuggerEnable, c.port != 0);
    }
}

// The game's folder is that of the game file; without a game path there is
// none.
TEST_F(RunnerForm, TheGamesFolderIsTheGameFilesFolder)
{
    // An empty path counts as no path: the start-up ends with status 1 and no folder is set.
    Runner_SetGameFile("");
    EXPECT_EQ(RunnerStartUp_LoadGame(), 1);
    EXPECT_EQ(Exits(), std::vector<int>{1});
    EXPECT_EQ(Runner_GetGameDirectory(), nullptr);
    // LoadBytes clears the captured lines but not the exits, so the recorded one is dropped here.
    Exits().clear();
    GameFile file;
    ASSERT_EQ(Load(file), 0);
    ASSERT_NE(Runner_GetGameDirectory(), nullptr);
    // PathOf only joins strings, so PathOf("") is the bundle folder exactly as the fixture spells
    // it, including how it ends.
    EXPECT_EQ(std::string(Runner_GetGameDirectory()), PathOf(""));
}

TEST_F(RunnerForm, WithoutOptionsIniTheDefaultsStay)
{
    GameFile file;
    ASSERT_EQ(Load(file), 0);
    EXPECT_NE(LineStarting("!!!!No INI File "), "");
    EXPECT_EQ(RunnerIni.splashTime, 500000);
}

TEST_F(RunnerForm, DebugFileGivesLineTablesAndSourceTexts)
{
    GameFile file;
    int code = file.AddAsm("Script_a", "exit.i");
    file.SetDebug(code, {{0, 7}}, "return 1;");
    // The debug file takes its name from game.ios and must exist before Load. It holds one code
    // entry and one instance name, hence the two counts of 1.
    Put("game.tndebug", file.BuildDebug({"inst_1"}));
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(DebugInfo_Count, 1);
    EXPECT_EQ(DebugInfo_InstanceCount, 1);
    // The test owns the constructed code object and deletes it at the end; its source text and
    // line table come from the debug data under the same code index.
    CCode* made = CCode::Construct(code, 0);
    ASSERT_NE(made->sourceText, nullptr);
    EXPECT_STREQ(made->sourceText, "return 1;");
    ASSERT_NE(made->lineTable, nullptr);
    EXPECT_EQ(made->lineTable->length, 8);
    delete made;
}

TEST_F(RunnerForm, DebugFileWhoseFormSizeDoesNotMatchIsNotUsed)
{
    GameFile file;
    int code = file.AddAsm("Script_a", "exit.i");
    file.SetDebug(code, {{0, 7}}, "return 1;");
    std::vector<uint8_t> debug = file.BuildDebug();
    // One extra byte makes the file longer than its form size says. The debug data is then dropped
    // as a whole, while the game itself still loads with status 0.
    debug.push_back(0);
    Put("game.tndebug", debug);
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(DebugInfo_Count, 0);
    EXPECT_EQ(DebugInfo_LineOffsets, nullptr);
}

// Each preparation step that can fail stops the preparation with its own
// text; the steps after it do not
// run.
TEST_F(RunnerForm, FailedPreparationShowsItsStepsMessage)
{
    // Each case pairs an arrangement with the message of the step it makes fail and the log line
    // of a later step. The absence of that line shows that preparation stopped.
    struct Case {
        const char* name;
        void (*arrange)(GameFile& file);
        const char* message;
        const char* nextStep;
    } cases[] = {
        {"constant name", [](GameFile& f) { f.options.constants = {{"9bad", "1"}}; },
         "Loomcraft: Failed to define the constants.", "Script_Prepare() "},
        {"script without code",
         [](GameFile& f) {
             // The script points at code entry 0, but the order below leaves out the CODE chunk,
             // so there is no such entry to bind.
             f.AddScript("orphan", 0);
             f.order = {"GEN8", "OPTN", "SCPT", "STRG"};
         },
         "Loomcraft: Failed to compile the scripts.", "TimeLine_Prepare() "},
    };
    for (const Case& c : cases) {
        GameFile file;
        c.arrange(file);
        EXPECT_EQ(Load(file), 1) << c.name;
        EXPECT_TRUE(Logged(c.message)) << c.name;
        EXPECT_EQ(LinesWith("Loomcraft: Failed"), 1) << c.name;
        EXPECT_FALSE(Logged(c.nextStep)) << c.name;
        EXPECT_FALSE(Logged("Finished PrepareGame() ")) << c.name;
        TearDown();
        SetUp();
    }
}

// Damaged files: one line naming the chunk, then the load fails.
struct Damage {
    // One way to spoil a built file. The patch gets the GameFile as well because its chunkOffsets
    // locate the chunks; the expected text is a prefix, since offsets and counts may follow it.
    const char* name;
    void (*apply)(std::vector<uint8_t>& bytes, GameFile& file);
    const char* expected;  // the start of the damage line
};

// Writes without a bounds check, so the offset must leave four bytes inside the vector. memcpy is
// used because the offset need not be aligned.
void PutU32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) { memcpy(&bytes[at], &value, 4); }
uint32_t Chunk(GameFile& file, const char* tag) { return file.chunkOffsets[tag]; }

// Chunk offsets point at the tag: the size is at +4 and the contents start at +8. In a table chunk
// +8 is the entry count and +12 the first entry's offset. The oversized chunk's 0x7FFFFFF0 is the
// 2147483632 of its message.
const Damage kDamages[] = {
    {"truncated file", [](std::vector<uint8_t>& b, GameFile&) { b.resize(b.size() - 6); },
     "Damaged game file: the form size does not match"},
    {"chunk larger than the file",
     [](std::vector<uint8_t>& b, GameFile& f) { PutU32(b, Chunk(f, "OPTN") + 4, 0x7FFFFFF0); },
     "Damaged game file: OPTN chunk: 2147483632 bytes at offset"},
    {"string table count too large",
     [](std::vector<uint8_t>& b, GameFile& f) { PutU32(b, Chunk(f, "STRG") + 8, 0x40000000); },
     "Damaged game file: STRG chunk: string table count"},
    {"string without terminator",
     [](std::vector<uint8_t>& b, GameFile& f) {
         // A string entry starts with its length, so writing a huge length there pushes the
         // expected terminator far beyond the file.
         uint32_t entry;
         memcpy(&entry, &b[Chunk(f, "STRG") + 12], 4);
         PutU32(b, entry, 0x10000000);
     },
     "Damaged game file: STRG chunk: string text"},
    {"script name outside the file",
     [](std::vector<uint8_t>& b, GameFile& f) { PutU32(b, Chunk(f, "SCPT") + 16, 0xFFFFFFF0); },
     "Damaged game file: SCPT chunk"},
    {"variable chain leaves the code",
     [](std::vector<uint8_t>& b, GameFile& f) { PutU32(b, Chunk(f, "VARI") + 8 + 12 + 16, 8); },
     "Damaged game file: VARI chunk: reference 0 of g"},
    {"function chain loops",
     [](std::vector<uint8_t>& b, GameFile& f) {
         // Reads where the first reference to sqrt sits. With the count raised to 2 and the
         // distance in its operand set to 0, the second reference would be the first one again,
         // which is what must be noticed.
         uint32_t first;
         memcpy(&first, &b[Chunk(f, "FUNC") + 8 + 4 + 8], 4);
         PutU32(b, Chunk(f, "FUNC") + 8 + 4 + 4, 2);  // two references, operand distance 0
         PutU32(b, first + 4, 0);
     },
     "Damaged game file: FUNC chunk: reference 1 of sqrt"},
    {"header shorter than its version promises",
     [](std::vector<uint8_t>& b, GameFile& f) { PutU32(b, Chunk(f, "GEN8") + 8 + 128, 0x01000000); },
     "Damaged game file: GEN8 chunk: room order count"},
    {"texture image outside the file",
     [](std::vector<uint8_t>& b, GameFile& f) {
         // The record's second word is the image offset; 100 past the file's size lies outside
         // whatever the file's length.
         uint32_t record;
         memcpy(&record, &b[Chunk(f, "TXTR") + 12], 4);
         PutU32(b, record + 4, (uint32_t)b.size() + 100);
     },
     "Damaged game file: TXTR chunk: texture page 0: its image at offset"},
};

class RunnerFormDamage : public LoaderTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(RunnerFormDamage, IsReportedOnceAndTheLoadFails)
{
    GameFile file;
    // The game contains something for each patch to hit: a string, a script, a call to sqrt, the
    // global g and a texture page. The names sqrt and g appear in the expected messages.
    int code = file.AddAsm("Script_s",
                           "push.s \"text\"\npopz.v\npush.d 4\nconv.d.v\ncall.i sqrt, 1\npop.v.v global.$g\nexit.i");
    file.AddScript("s", code);
    file.textures.push_back({0, gamebuild::PngImage(4, 4)});
    file.pageEntries.push_back({});
    std::vector<uint8_t> bytes = file.Build();
    GetParam().apply(bytes, file);
    EXPECT_EQ(LoadBytes(bytes), 1);
    int damaged = 0;
    for (const std::string& line : Lines()) damaged += line.compare(0, 18, "Damaged game file:") == 0;
    // Exactly one line is wanted: a loader that carried on after the first damage could report
    // others that merely follow from it. The 18 compared characters are the length of "Damaged
    // game file:".
    EXPECT_EQ(damaged, 1);
    EXPECT_NE(LineStarting(GetParam().expected), "") << LineStarting("Damaged game file:");
    EXPECT_TRUE(Logged("Failed to load the game"));
}

INSTANTIATE_TEST_SUITE_P(Files, RunnerFormDamage, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "truncated file" becomes "truncated_file". The names must stay
                             // distinct after this. The cast keeps isalnum away from negative char
                             // values, for which it is undefined.
                             std::string name = info.param.name;
                             for (char& c : name) c = isalnum((unsigned char)c) ? c : '_';
                             return name;
                         });

}  // namespace
