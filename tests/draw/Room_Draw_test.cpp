// Golden frames: small games from the writer run through the runner's start
// and frames on the offscreen screen, then the screen is read back. Every
// sprite is a flat 16 x 16 square and the probes lie inside flat areas, so
// the expected colours follow from the fixture alone.
#include "draw/Room_Draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "core/MemoryManager.h"
#include "draw/GameDrawTestSupport.h"
#include "gfx/Camera.h"
#include "gfx/Function_3D.h"
#include "gfx/Function_Camera.h"
#include "gfx/Graphics_Window.h"
#include "gfx/Surface.h"
#include "host/Frame.h"
#include "host/StartUp.h"
#include "load/LoaderTestSupport.h"
#include "room/Room.h"
#include "room/Room_Layers.h"
#include "vm/Code_Function.h"
#include "world/RoomStartEnd.h"
#include "world/Run.h"
#include "world/Variable_BuiltIn.h"

namespace {

const int WINDOW = 64;
const int SQUARE = 16;
// Colour words (red in the low byte) of the sprites, by sprite index.
const uint32_t RED = 0xFF0000FFu, GREEN = 0xFF00FF00u, BLUE = 0xFFFF0000u, YELLOW = 0xFF00FFFFu;
const uint32_t SPRITE_COLOURS[] = {RED, GREEN, BLUE, YELLOW};
const int SPRITE_RED = 0, SPRITE_GREEN = 1, SPRITE_BLUE = 2, SPRITE_YELLOW = 3;
// The room colour as the room stores it (0xBBGGRR) and as the screen shows it.
const uint32_t ROOM_COLOUR = 0x996633u;
const uint32_t ROOM_PIXEL = 0xFF000000u | ROOM_COLOUR;

const uint32_t LEGACY_VERSION = 1, LAYER_VERSION = 2;

class RoomDrawTest : public drawtest::GameDrawTest {
protected:
    // A game of one 64 x 64 window whose four sprites are flat squares on
    // one texture page, and one object per sprite at the given depths.
    static gamebuild::GameFile Game(uint32_t version, const std::vector<int>& depths = {10, 0, -10, 0})
    {
        gamebuild::GameFile file;
        file.header.versionWord = version;
        file.header.windowWidth = file.header.windowHeight = WINDOW;
        const int count = (int)(sizeof SPRITE_COLOURS / sizeof SPRITE_COLOURS[0]);
        std::vector<uint32_t> page(count * SQUARE * SQUARE);
        for (int y = 0; y < SQUARE; y++) {
            for (int x = 0; x < count * SQUARE; x++) page[y * count * SQUARE + x] = SPRITE_COLOURS[x / SQUARE];
        }
        file.textures.push_back({0, gamebuild::PngImage(count * SQUARE, SQUARE, 0, page)});
        for (int i = 0; i < count; i++) {
            gamebuild::FilePageEntry entry;
            entry.x = (int16_t)(i * SQUARE);
            entry.w = entry.h = entry.cropWidth = entry.cropHeight = entry.fullWidth = entry.fullHeight = SQUARE;
            file.pageEntries.push_back(entry);
            gamebuild::FileSprite sprite;
            sprite.name = "spr_" + std::to_string(i);
            sprite.width = sprite.height = SQUARE;
            sprite.bboxRight = sprite.bboxBottom = SQUARE - 1;
            sprite.countAfter = version > 1;
            sprite.frames = {i};
            file.sprites.push_back(sprite);
            gamebuild::FileObject object;
            object.name = "obj_" + std::to_string(i);
            object.spriteWord = (uint32_t)i;
            object.depth = depths[i];
            file.objects.push_back(object);
        }
        return file;
    }

    static gamebuild::FileRoom Room(int width = WINDOW, int height = WINDOW)
    {
        gamebuild::FileRoom room;
        room.name = "rm_test";
        room.width = width;
        room.height = height;
        room.colour = ROOM_COLOUR;
        return room;
    }

    // Start, then frames without an error.
    void Run(gamebuild::GameFile& file, const gamebuild::FileRoom& room, int frames = 1)
    {
        Start(file, room);
        for (int i = 0; i < frames && Run_MainLoop; i++) TickRunner();
        ASSERT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
    }


    // The camera and GPU families, which the runner's start-up registers
    // beside the drawing family's table.
    static void RegisterCameraAndGPU()
    {
        int found;
        if (!Code_Function_Find("camera_create", &found)) InitCameraFunctions();
        if (!Code_Function_Find("gpu_push_state", &found)) Init3DFunctions(true);
    }

    // show_debug_message(text).
    static std::string Say(const std::string& text)
    {
        return "push.s \"" + text + "\"\nconv.s.v\ncall.i show_debug_message, 1\npopz.v\n";
    }

    // Lines of the console that are among the given texts, in their order.
    static std::vector<std::string> Said(const std::vector<std::string>& texts)
    {
        std::vector<std::string> said;
        for (const std::string& line : loadertest::Lines()) {
            for (const std::string& text : texts) {
                if (line == text) said.push_back(line);
            }
        }
        return said;
    }

    // The next case of a table starts from nothing.
    void Restart()
    {
        TearDown();
        SetUp();
    }

    struct Probe {
        int x, y;
        uint32_t colour;
    };

    static void ExpectPixels(const std::vector<Probe>& probes)
    {
        for (const Probe& probe : probes) {
            EXPECT_EQ(Pixel(probe.x, probe.y), probe.colour) << "at " << probe.x << ", " << probe.y;
        }
    }

    // A layer of a kind (1 background, 2 instances, 3 assets without tiles).
    static gamebuild::FileLayer Layer(int id, int kind, int depth)
    {
        gamebuild::FileLayer layer;
        layer.name = "layer_" + std::to_string(id);
        layer.id = id;
        layer.kind = kind;
        layer.depth = depth;
        layer.hasTileList = false;
        return layer;
    }

    // Assembled code of one event.
    static int Code(gamebuild::GameFile& file, const std::string& name, const std::string& text)
    {
        int index = file.AddAsm(name, text);
        EXPECT_GE(index, 0) << name;
        return index;
    }

    // action_draw_sprite(sprite, x, y, 0).
    static std::string DrawSprite(int sprite, int x, int y)
    {
        return "push.d 0\nconv.d.v\npush.d " + std::to_string(y) + "\nconv.d.v\npush.d " + std::to_string(x) +
               "\nconv.d.v\npush.d " + std::to_string(sprite) +
               "\nconv.d.v\ncall.i action_draw_sprite, 4\npopz.v\n";
    }
};

const uint32_t VERSIONS[] = {LEGACY_VERSION, LAYER_VERSION};

// A background per sprite, on the sprite's page entry.
void AddBackgrounds(gamebuild::GameFile& file)
{
    for (int i = 0; i < (int)(sizeof SPRITE_COLOURS / sizeof SPRITE_COLOURS[0]); i++) {
        gamebuild::FileBackground background;
        background.name = "bg_" + std::to_string(i);
        background.pageEntry = i;
        file.backgrounds.push_back(background);
    }
}

gamebuild::FileRoomTile RoomTile(int background, int x, int y, int depth)
{
    gamebuild::FileRoomTile tile;
    tile.background = background;
    tile.x = x;
    tile.y = y;
    tile.depth = depth;
    return tile;
}

// Green (depth 0) at (16, 16) between a red tile behind it (depth 10) and a
// blue tile of its own depth, which comes after it; the tiles are listed in
// the other order.
TEST_F(RoomDrawTest, LegacyTilesMergeWithInstancesByDepth)
{
    gamebuild::GameFile file = Game(LEGACY_VERSION);
    AddBackgrounds(file);
    gamebuild::FileRoom room = Room();
    room.instances = {{16, 16, SPRITE_GREEN, 100001}};
    room.tiles = {RoomTile(SPRITE_BLUE, 24, 24, 0), RoomTile(SPRITE_RED, 8, 8, 10)};
    room.tiles[1].id = 10000002;
    Run(file, room);
    ExpectPixels({{10, 10, RED}, {20, 20, GREEN}, {28, 28, BLUE}, {36, 36, BLUE}, {50, 10, ROOM_PIXEL}});
}

// A tilemap layer behind the instances: cells 1 and 3 show tiles 1 (green)
// and 3 (yellow) of a set cut from the page, cell 0 between them is empty;
// an asset layer's tile in front shows a rectangle of the blue sprite.
TEST_F(RoomDrawTest, TileLayersDrawTheirTiles)
{
    gamebuild::GameFile file = Game(LAYER_VERSION);
    gamebuild::FilePageEntry page;
    page.w = page.cropWidth = page.fullWidth = 4 * SQUARE;
    page.h = page.cropHeight = page.fullHeight = SQUARE;
    file.pageEntries.push_back(page);
    gamebuild::FileBackground set;
    set.name = "ts";
    set.pageEntry = (int)file.pageEntries.size() - 1;
    set.tileWidth = set.tileHeight = SQUARE;
    set.columns = 4;
    set.framesPerTile = 1;
    set.tileCount = 4;
    set.tileIds = {0, 1, 2, 3};
    file.backgrounds = {set};
    gamebuild::FileRoom room = Room();
    room.flags = 2u << 16;
    room.instances = {{8, 8, SPRITE_RED, 100001}};
    gamebuild::FileLayer tiles = Layer(1, 4, 100);
    tiles.tileset = 0;
    tiles.width = 3;
    tiles.height = 1;
    tiles.cells = {1, 0, 3};
    gamebuild::FileLayer instances = Layer(2, 2, 0);
    instances.instances = {100001};
    gamebuild::FileLayer assets = Layer(3, 3, -10);
    assets.hasTileList = true;
    assets.tiles = {RoomTile(SPRITE_BLUE, 0, 40, 0)};
    assets.tiles[0].width = 8;
    room.layerList = {tiles, instances, assets};
    Run(file, room);
    ExpectPixels({{4, 4, GREEN}, {12, 12, RED}, {28, 4, ROOM_PIXEL}, {40, 8, YELLOW}, {50, 20, ROOM_PIXEL},
                  {4, 48, BLUE}, {10, 48, ROOM_PIXEL}});
}

TEST_F(RoomDrawTest, AnEmptyRoomIsItsColour)
{
    for (uint32_t version : VERSIONS) {
        SCOPED_TRACE(version);
        gamebuild::GameFile file = Game(version);
        Run(file, Room());
        ExpectPixels({{0, 0, ROOM_PIXEL}, {32, 32, ROOM_PIXEL}, {63, 63, ROOM_PIXEL}});
        Restart();
    }
}

// Red (depth 10) at (8, 8), green (0) at (16, 16), blue (-10) at (24, 24),
// placed in another order than their depths: the lower depth is in front.
TEST_F(RoomDrawTest, InstancesOverlapByDepth)
{
    const std::vector<Probe> probes = {
        {10, 10, RED}, {20, 20, GREEN}, {28, 28, BLUE}, {36, 36, BLUE}, {12, 30, ROOM_PIXEL}, {50, 50, ROOM_PIXEL},
    };
    for (uint32_t version : VERSIONS) {
        SCOPED_TRACE(version);
        gamebuild::GameFile file = Game(version);
        gamebuild::FileRoom room = Room();
        room.instances = {{24, 24, SPRITE_BLUE, 100001}, {8, 8, SPRITE_RED, 100002}, {16, 16, SPRITE_GREEN, 100003}};
        Run(file, room);
        ExpectPixels(probes);
        Restart();
    }
}

// The layers of a room from the deepest: a background layer without a
// sprite fills the target, an asset layer's sprite, an instance layer in
// front of both, and a sprite layer in front of the instance.
TEST_F(RoomDrawTest, LayersDrawFromTheDeepest)
{
    gamebuild::GameFile file = Game(LAYER_VERSION);
    gamebuild::FileRoom room = Room();
    room.flags = 2u << 16;
    room.instances = {{16, 16, SPRITE_GREEN, 100001}};
    gamebuild::FileLayer fill = Layer(1, 1, 300);
    fill.background.colour = 0xFF000000u | 0x102030u;
    gamebuild::FileLayer back = Layer(2, 3, 200);
    back.sprites = {{"", SPRITE_RED, 8, 8}};
    gamebuild::FileLayer instances = Layer(3, 2, 100);
    instances.instances = {100001};
    gamebuild::FileLayer front = Layer(4, 3, 0);
    front.sprites = {{"", SPRITE_BLUE, 24, 24}};
    // Listed out of depth order: the room keeps its layers by depth.
    room.layerList = {front, fill, instances, back};
    Run(file, room);
    ExpectPixels({{10, 10, RED}, {20, 20, GREEN}, {28, 28, BLUE}, {50, 50, 0xFF102030u}, {4, 60, 0xFF102030u}});
}

// View 0 shows the room from (20, 10): a square at (30, 20) lands at
// (10, 10) on the screen.
TEST_F(RoomDrawTest, AViewOffsetMovesTheRoom)
{
    for (uint32_t version : VERSIONS) {
        SCOPED_TRACE(version);
        gamebuild::GameFile file = Game(version);
        gamebuild::FileRoom room = Room(128, 128);
        room.views.resize(1);
        room.views[0] = {true, 20, 10, WINDOW, WINDOW, 0, 0, WINDOW, WINDOW};
        room.flags |= 1;  // views enabled
        room.instances = {{30, 20, SPRITE_RED, 100001}};
        Run(file, room);
        ExpectPixels({{12, 12, RED}, {24, 24, RED}, {8, 8, ROOM_PIXEL}, {27, 27, ROOM_PIXEL}, {40, 40, ROOM_PIXEL}});
        Restart();
    }
}

// A room of 32 x 16 in a 64 x 64 window: the application surface has the
// room's size and is stretched over the window (scales 2 and 4), or kept at
// its aspect ratio with bars above and below (a 64 x 32 picture at y 16);
// the stretched case runs first, so the bars are cleared over its red.
TEST_F(RoomDrawTest, TheApplicationSurfaceIsStretchedOrLetterboxed)
{
    struct Case {
        bool keepAspect;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {false, {{8, 4, ROOM_PIXEL}, {24, 60, ROOM_PIXEL}, {40, 4, RED}, {60, 60, RED}}},
        {true, {{8, 20, ROOM_PIXEL}, {24, 44, ROOM_PIXEL}, {40, 20, RED}, {60, 44, RED}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keepAspect);
        gamebuild::GameFile file = Game(LAYER_VERSION);
        if (c.keepAspect) file.header.infoFlags |= 1u << 4;
        gamebuild::FileRoom room = Room(32, 16);
        room.instances = {{16, 0, SPRITE_RED, 100001}};
        Run(file, room);
        EXPECT_EQ(Surface_GetWidth(Surface_State().appSurfaceId), 32);
        EXPECT_EQ(Surface_GetHeight(Surface_State().appSurfaceId), 16);
        ExpectPixels(c.probes);
        // The room clears the display: the bars are the window colour.
        if (c.keepAspect) ExpectPixels({{40, 8, GR_Window().windowColour}, {40, 56, GR_Window().windowColour}});
        Restart();
    }
}

// The GUI events draw in window coordinates over the room seen through an
// offset view; an instance's own draw event replaces its sprite.
TEST_F(RoomDrawTest, TheGUIIsDrawnOverTheView)
{
    for (uint32_t version : VERSIONS) {
        SCOPED_TRACE(version);
        gamebuild::GameFile file = Game(version);
        int gui = Code(file, "Object_obj_gui_Draw_64", DrawSprite(SPRITE_BLUE, 0, 0) + "exit.i\n");
        int own = Code(file, "Object_obj_own_Draw_0", DrawSprite(SPRITE_YELLOW, 40, 40) + "exit.i\n");
        gamebuild::FileObject guiObject;
        guiObject.name = "obj_gui";
        guiObject.events = {{8, 64, gui}};
        gamebuild::FileObject ownObject;
        ownObject.name = "obj_own";
        ownObject.spriteWord = SPRITE_GREEN;
        ownObject.events = {{8, 0, own}};
        file.objects.push_back(guiObject);
        file.objects.push_back(ownObject);
        gamebuild::FileRoom room = Room(128, 128);
        room.views.resize(1);
        room.views[0] = {true, 8, 8, WINDOW, WINDOW, 0, 0, WINDOW, WINDOW};
        room.flags |= 1;
        // Red at room (12, 12), screen (4, 4), partly under the GUI square at
        // (0, 0); the other object draws yellow at room (40, 40), screen
        // (32, 32), not its green square at room (60, 60).
        room.instances = {{12, 12, SPRITE_RED, 100001}, {0, 0, 4, 100002}, {60, 60, 5, 100003}};
        Run(file, room);
        ExpectPixels({{8, 8, BLUE}, {18, 18, RED}, {40, 40, YELLOW}, {56, 56, ROOM_PIXEL}});
        Restart();
    }
}

// The draw events of one frame in their order. With views enabled but none
// visible nothing of the room is drawn, yet the window's events run.
TEST_F(RoomDrawTest, TheDrawEventsRunInTheirOrder)
{
    struct Event {
        int subtype;
        const char* name;
    };
    const Event events[] = {{76, "pre"},  {72, "begin"},     {0, "draw"},  {73, "end"},
                            {77, "post"}, {74, "gui begin"}, {64, "gui"}, {75, "gui end"}};
    std::vector<std::string> names;
    for (const Event& event : events) names.push_back(event.name);
    struct Case {
        bool viewsWithoutVisible;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, names},
        {true, {"pre", "post", "gui begin", "gui", "gui end"}},
    };
    for (uint32_t version : VERSIONS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(version) + (c.viewsWithoutVisible ? " views" : ""));
            gamebuild::GameFile file = Game(version);
            gamebuild::FileObject teller;
            teller.name = "obj_teller";
            for (const Event& event : events) {
                std::string code = "Object_obj_teller_Draw_" + std::to_string(event.subtype);
                teller.events.push_back({8, event.subtype, Code(file, code, Say(event.name) + "exit.i\n")});
            }
            file.objects.push_back(teller);
            gamebuild::FileRoom room = Room();
            room.instances = {{0, 0, 4, 100001}};
            if (c.viewsWithoutVisible) room.flags |= 1;
            Run(file, room);
            EXPECT_EQ(Said(names), c.expected);
            Restart();
        }
    }
}

// A view whose surface exists draws into that surface, the whole surface
// its viewport, and not onto the screen; a second view draws on the screen.
TEST_F(RoomDrawTest, AViewWithASurfaceDrawsIntoIt)
{
    for (uint32_t version : VERSIONS) {
        SCOPED_TRACE(version);
        gamebuild::GameFile file = Game(version);
        gamebuild::FileRoom room = Room();
        room.views.resize(2);
        room.views[0] = {true, 0, 0, WINDOW, WINDOW, 0, 0, WINDOW / 2, WINDOW / 2};
        room.views[1] = {true, 32, 0, WINDOW / 2, WINDOW, WINDOW / 2, 0, WINDOW / 2, WINDOW};
        room.flags |= 1;
        room.instances = {{8, 8, SPRITE_RED, 100001}, {40, 40, SPRITE_GREEN, 100002}};
        Start(file, room);
        int surface = Surface_Create(16, 16, -1);
        ASSERT_GE(surface, 0);
        Current_Room->views[0]->surfaceId = surface;
        TickRunner();
        // The whole room (64 x 64) seen through the 16 x 16 surface: a
        // quarter scale, red at (2..6, 2..6).
        EXPECT_EQ(GLTest_SurfacePixel(surface, 4, 4), RED);
        EXPECT_EQ(GLTest_SurfacePixel(surface, 12, 12), GREEN);
        EXPECT_EQ(GLTest_SurfacePixel(surface, 1, 14), ROOM_PIXEL);
        // View 1 shows room x 32..64 at screen x 32..64; nothing of view 0
        // reached the screen's left half.
        ExpectPixels({{48, 48, GREEN}, {40, 8, ROOM_PIXEL}});
        EXPECT_NE(Pixel(12, 12), RED);
        EXPECT_EQ(Surface_StackDepth(), 0);
        Restart();
    }
}

// draw_getpixel in a draw event reads the application surface being drawn,
// the right way up: red at (12, 12), the room's colour at (12, 50).
TEST_F(RoomDrawTest, DrawGetPixelInADrawEventReadsTheApplicationSurface)
{
    auto probe = [](int x, int y) {
        return "push.d " + std::to_string(y) + "\nconv.d.v\npush.d " + std::to_string(x) +
               "\nconv.d.v\ncall.i draw_getpixel, 2\ncall.i string, 1\ncall.i show_debug_message, 1\npopz.v\n";
    };
    for (uint32_t version : VERSIONS) {
        SCOPED_TRACE(version);
        gamebuild::GameFile file = Game(version);
        gamebuild::FileObject prober;
        prober.name = "obj_probe";
        prober.depth = -100;
        prober.events = {{8, 0, Code(file, "Object_obj_probe_Draw_0", probe(12, 12) + probe(12, 50) + "exit.i\n")}};
        file.objects.push_back(prober);
        gamebuild::FileRoom room = Room();
        room.instances = {{8, 8, SPRITE_RED, 100001}, {0, 0, 4, 100002}};
        Run(file, room);
        EXPECT_EQ(Said({"255", std::to_string(ROOM_COLOUR)}),
                  (std::vector<std::string>{"255", std::to_string(ROOM_COLOUR)}));
        Restart();
    }
}

// The background fill keeps its cull mode on its own, not on the game's GPU
// state stack: with the game's 32 entries in use and additive blending set
// in the draw-begin event, the fill and the red sprite drawn after it still
// add to what is below them.
TEST_F(RoomDrawTest, TheBackgroundFillLeavesTheGamesStateStackAlone)
{
    gamebuild::GameFile file = Game(LAYER_VERSION);
    std::string code;
    for (int i = 0; i < 32; i++) code += "call.i gpu_push_state, 0\npopz.v\n";
    code += "push.d 1\nconv.d.v\ncall.i gpu_set_blendmode, 1\npopz.v\nexit.i\n";
    gamebuild::FileObject pusher;
    pusher.name = "obj_pusher";
    pusher.events = {{8, 72, Code(file, "Object_obj_pusher_Draw_72", code)}};
    file.objects.push_back(pusher);
    gamebuild::FileRoom room = Room();
    room.flags = 2u << 16;
    room.instances = {{0, 0, 4, 100001}};
    gamebuild::FileLayer fill = Layer(1, 1, 300);
    fill.background.colour = 0xFF000000u | 0x102030u;
    gamebuild::FileLayer sprites = Layer(2, 3, 200);
    sprites.sprites = {{"", SPRITE_RED, 8, 8}};
    gamebuild::FileLayer instances = Layer(3, 2, 100);
    instances.instances = {100001};
    room.layerList = {fill, sprites, instances};
    RegisterCameraAndGPU();
    Run(file, room);
    // The fill itself is added to the room's colour; the sprite adds its red
    // to that (normal blending would leave the red square alone).
    const uint32_t added[3] = {0x33 + 0x30, 0x66 + 0x20, 0x99 + 0x10};
    uint32_t filled = Pixel(40, 40), sprite = Pixel(12, 12);
    EXPECT_EQ(sprite & 0xFF, 0xFFu);
    for (int channel = 0; channel < 3; channel++) {
        int shift = channel * 8;
        EXPECT_NEAR((double)(filled >> shift & 0xFF), (double)added[channel], 1.0) << channel;
        if (channel > 0) EXPECT_NEAR((double)(sprite >> shift & 0xFF), (double)added[channel], 1.0) << channel;
    }
}

// A camera whose begin script destroys it is not applied after it is gone;
// the room is still drawn and the next frames go on without a camera.
TEST_F(RoomDrawTest, ACameraDestroyedByItsBeginScriptIsNotApplied)
{
    gamebuild::GameFile file = Game(LAYER_VERSION);
    int script = file.AddScript("scr_kill", Code(file, "Script_scr_kill",
                                                 "call.i camera_get_active, 0\ncall.i camera_destroy, 1\n"
                                                 "popz.v\nexit.i\n"));
    gamebuild::FileRoom room = Room();
    room.views.resize(1);
    room.views[0] = {true, 0, 0, WINDOW, WINDOW, 0, 0, WINDOW, WINDOW};
    room.flags |= 1;
    room.instances = {{8, 8, SPRITE_RED, 100001}};
    RegisterCameraAndGPU();
    ASSERT_NO_FATAL_FAILURE(Start(file, room));
    int id = Current_Room->views[0]->cameraId;
    CCamera* camera = Camera_Find(Camera_Manager(), id);
    ASSERT_NE(camera, nullptr);
    camera->beginScript = script;
    TickRunner();
    TickRunner();
    EXPECT_EQ(Camera_Find(Camera_Manager(), id), nullptr);
    EXPECT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
}

// Layer scripts and draw events that destroy what the layer walks are about
// to read: the layer being drawn, the next element or the next layer. The
// walks go on with what is left, in the draw pass and in the draw-event
// passes alike, and the layers left are drawn.
TEST_F(RoomDrawTest, DestroyingLayersAndElementsWhileTheyAreWalked)
{
    // Layer 1 (depth 300): the instance whose event destroys; then the red
    // sprite "next". Layer 2 (depth 200): blue sprite. Layer 3 (depth 100):
    // green sprite, drawn whatever happens.
    const std::string destroyOwnLayer = "push.d 1\nconv.d.v\ncall.i layer_destroy, 1\npopz.v\n";
    const std::string destroyNextLayer = "push.d 2\nconv.d.v\ncall.i layer_destroy, 1\npopz.v\n";
    const std::string destroyNextElement =
        "push.s \"next\"\nconv.s.v\npush.d 1\nconv.d.v\ncall.i layer_sprite_get_id, 2\n"
        "call.i layer_sprite_destroy, 1\npopz.v\n";
    struct Case {
        const char* name;
        int subtype;         // the event that destroys; -1: layer 1's begin script
        std::string code;
        bool redLeft, blueLeft;
    };
    const Case cases[] = {
        {"own layer in draw", 0, destroyOwnLayer, false, true},
        {"next layer in draw", 0, destroyNextLayer, true, false},
        {"next element in draw", 0, destroyNextElement, false, true},
        {"own layer in draw begin", 72, destroyOwnLayer, false, true},
        {"next layer in draw end", 73, destroyNextLayer, true, false},
        {"own layer in its begin script", -1, destroyOwnLayer, false, true},
        {"next layer in a begin script", -1, destroyNextLayer, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gamebuild::GameFile file = Game(LAYER_VERSION);
        gamebuild::FileObject killer;
        killer.name = "obj_killer";
        int script = -1;
        if (c.subtype >= 0) {
            int code = Code(file, "Object_obj_killer_Draw_" + std::to_string(c.subtype), c.code + "exit.i\n");
            killer.events = {{8, c.subtype, code}};
        } else {
            script = file.AddScript("scr_kill", Code(file, "Script_scr_kill", c.code + "exit.i\n"));
        }
        file.objects.push_back(killer);
        gamebuild::FileRoom room = Room();
        room.flags = 2u << 16;
        room.instances = {{0, 0, 4, 100001}};
        gamebuild::FileLayer first = Layer(1, 2, 300);
        first.instances = {100001};
        gamebuild::FileLayer second = Layer(2, 3, 200);
        second.sprites = {{"", SPRITE_BLUE, 24, 24}};
        gamebuild::FileLayer third = Layer(3, 3, 100);
        third.sprites = {{"", SPRITE_GREEN, 40, 40}};
        room.layerList = {first, second, third};
        Start(file, room);
        // The red sprite goes behind the instance on the instance's layer.
        CLayer* layer = Layers_FindLayer(Current_Room, 1);
        ASSERT_NE(layer, nullptr);
        CLayerSpriteElement* red = Layers_NewSpriteElement();
        red->spriteIndex = SPRITE_RED;
        red->x = red->y = 8;
        Layers_AddElement(Current_Room, layer, red, true);
        red->name = (char*)MemoryManager_Alloc(5, __FILE__, __LINE__, true);
        memcpy(red->name, "next", 5);
        if (script >= 0) layer->beginScript = script;
        TickRunner();
        TickRunner();
        EXPECT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
        ExpectPixels({{12, 12, c.redLeft ? RED : ROOM_PIXEL},
                      {28, 28, c.blueLeft ? BLUE : ROOM_PIXEL},
                      {44, 44, GREEN}});
        Restart();
    }
}

// A target left set when the frame ends is reported; the application
// surface and the GUI are not drawn in that frame, and every target the
// frame left is unwound so that the next frame is whole again.
TEST_F(RoomDrawTest, AnUnbalancedSurfaceStackIsReported)
{
    gamebuild::GameFile file = Game(LAYER_VERSION);
    int gui = Code(file, "Object_obj_gui_Draw_64", Say("gui") + "exit.i\n");
    gamebuild::FileObject guiObject;
    guiObject.name = "obj_gui";
    guiObject.events = {{8, 64, gui}};
    file.objects.push_back(guiObject);
    gamebuild::FileRoom room = Room();
    room.instances = {{0, 0, 4, 100001}, {24, 24, SPRITE_RED, 100002}};
    Start(file, room);
    int surface = Surface_Create(8, 8, -1);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    TickRunner();
    EXPECT_EQ(LinesWith("Unbalanced surface stack. You MUST use surface_reset_target() for each set."), 1);
    EXPECT_TRUE(Said({"gui"}).empty());
    EXPECT_EQ(Surface_StackDepth(), 0);
    TickRunner();
    TickRunner();
    EXPECT_EQ(LinesWith("Unbalanced surface stack. You MUST use surface_reset_target() for each set."), 1);
    EXPECT_EQ(Said({"gui"}).size(), 2u);
    ExpectPixels({{28, 28, RED}, {50, 50, ROOM_PIXEL}});
}

// mp_grid_draw in a draw event fills each cell of the grid on the screen,
// free cells green and blocked ones red.
TEST_F(RoomDrawTest, MotionGridsDrawTheirCells)
{
    const int LEFT = 8, TOP = 8, CELL = 16, COLUMNS = 3, ROWS = 2;
    const std::vector<std::pair<int, int>> blocked = {{1, 0}, {2, 1}};
    auto number = [](int value) { return "push.d " + std::to_string(value) + "\nconv.d.v\n"; };
    std::string create = number(CELL) + number(CELL) + number(ROWS) + number(COLUMNS) + number(TOP) + number(LEFT) +
                         "call.i mp_grid_create, 6\npop.v.v global.$grid\n";
    for (const auto& [h, v] : blocked)
        create += number(v) + number(h) + "push.v global.$grid\ncall.i mp_grid_add_cell, 3\npopz.v\n";
    for (uint32_t version : VERSIONS) {
        SCOPED_TRACE(version);
        gamebuild::GameFile file = Game(version);
        gamebuild::FileObject drawer;
        drawer.name = "obj_grid";
        drawer.events = {{0, 0, Code(file, "Object_obj_grid_Create_0", create + "exit.i\n")},
                         {8, 0, Code(file, "Object_obj_grid_Draw_0",
                                     "push.v global.$grid\ncall.i mp_grid_draw, 1\npopz.v\nexit.i\n")}};
        file.objects.push_back(drawer);
        gamebuild::FileRoom room = Room();
        room.instances = {{0, 0, 4, 100001}};
        Run(file, room);
        std::vector<Probe> probes;
        for (int h = 0; h < COLUMNS; h++) {
            for (int v = 0; v < ROWS; v++) {
                bool isBlocked = std::find(blocked.begin(), blocked.end(), std::make_pair(h, v)) != blocked.end();
                // Inside the cell, clear of the pixel its neighbour's edge covers.
                probes.push_back({LEFT + h * CELL + CELL / 2, TOP + v * CELL + CELL / 2,
                                  isBlocked ? 0xFF0000FFu : 0xFF008000u});
            }
        }
        probes.push_back({LEFT + COLUMNS * CELL + 4, TOP + ROWS * CELL + 4, ROOM_PIXEL});
        probes.push_back({LEFT / 2, TOP / 2, ROOM_PIXEL});
        ExpectPixels(probes);
        Restart();
    }
}

}  // namespace
