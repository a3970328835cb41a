// A game with a physics room run by the runner itself, headless.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gamebuild/CallCode.h"
#include "gamebuild/GameFile.h"

namespace {

// Binds a new fixture, shaped by the lines given (which find its id in
// global.$f), to the instance running the code.
std::string BindCode(const std::string& shape)
{
    return "call.i physics_fixture_create, 0\npop.v.v global.$f\n" + shape +
           "push.d -1\nconv.d.v\npush.v global.$f\ncall.i physics_fixture_bind, 2\npopz.v\nexit.i\n";
}

// Two objects, each with its events, and the one room: physics on at speed
// 60, gravity (0, 10), 10 pixels a metre, an instance of the first object
// at first and one of the second at second (ids 100001 and 100002).
void SetUpTwoObjectRoom(gamebuild::GameFile& file, const std::string& room, const std::string& first,
                        const std::vector<gamebuild::FileEvent>& firstEvents, float x1, float y1,
                        const std::string& second, const std::vector<gamebuild::FileEvent>& secondEvents, float x2,
                        float y2)
{
    gamebuild::FileObject a, b;
    a.name = first;
    a.events = firstEvents;
    b.name = second;
    b.events = secondEvents;
    file.objects = {a, b};
    gamebuild::FileRoom r;
    r.name = room;
    r.speed = 60;
    r.physics = true;
    r.gravityX = 0;
    r.gravityY = 10;
    r.pixelsToMetres = 0.1f;
    r.instances = {{x1, y1, 0, 100001}, {x2, y2, 1, 100002}};
    file.rooms = {r};
    file.header.roomOrder = {0};
    file.header.lastInstanceId = 100002;
}

// A ground (obj_ground, a static box 400 x 20 at y 200) and a ball
// (obj_ball, a dynamic circle of radius 8 at y 100) in a physics room; the
// ball's collision with the ground prints "hit" and ends the game.
gamebuild::GameFile FallingBallGame()
{
    gamebuild::GameFile file;
    int ground = file.AddAsm("Object_obj_ground_Create_0", BindCode(R"asm(
push.d 10
conv.d.v
push.d 200
conv.d.v
push.v global.$f
call.i physics_fixture_set_box_shape, 3
popz.v
)asm"));
    int ball = file.AddAsm("Object_obj_ball_Create_0", BindCode(R"asm(
push.d 8
conv.d.v
push.v global.$f
call.i physics_fixture_set_circle_shape, 2
popz.v
push.d 1
conv.d.v
push.v global.$f
call.i physics_fixture_set_density, 2
popz.v
)asm"));
    int hit = file.AddAsm("Object_obj_ball_Collision_0", R"asm(
push.s "hit"
conv.s.v
call.i show_debug_message, 1
popz.v
call.i game_end, 0
popz.v
exit.i
)asm");
    SetUpTwoObjectRoom(file, "rm_fall", "obj_ground", {{0, 0, ground}}, 200, 200, "obj_ball", {{0, 0, ball}, {4, 0, hit}},
                       200, 100);
    return file;
}

using gamebuild::CallCode;

// Prints the label and the built-in's result.
std::string Print(const std::string& label, const std::string& call)
{
    return "push.s \"" + label + " \"\n" + call + "call.i string, 1\nadd.v.s\ncall.i show_debug_message, 1\npopz.v\n";
}

// The code when the step counter $steps is at.
std::string At(int at, const std::string& code)
{
    std::string skip = "skip" + std::to_string(at);
    return "push.v self.$steps\npush.d " + std::to_string(at) + "\nset.d.v eq\nbf " + skip + "\n" + code + skip + ":\n";
}

// A white square sprite of the side, its origin at its centre, on a page of
// its own.
void AddSquareSprite(gamebuild::GameFile& file, const std::string& name, int16_t side)
{
    file.textures.push_back({0, gamebuild::PngImage((uint32_t)side, (uint32_t)side)});
    gamebuild::FilePageEntry entry;
    entry.w = entry.h = entry.cropWidth = entry.cropHeight = entry.fullWidth = entry.fullHeight = side;
    entry.texture = (int16_t)(file.textures.size() - 1);
    file.pageEntries.push_back(entry);
    gamebuild::FileSprite sprite;
    sprite.name = name;
    sprite.width = sprite.height = side;
    sprite.xOrigin = sprite.yOrigin = side / 2;
    sprite.frames = {(int32_t)file.pageEntries.size() - 1};
    file.sprites.push_back(sprite);
}

// The ground of the falling ball, water above it (a group of 91 particles
// and three red particles of category 7, drawn with a white 4 x 4 sprite)
// whose particles and group scripts delete while the world steps them and
// while they are drawn.
gamebuild::GameFile ParticleGame()
{
    gamebuild::GameFile file = FallingBallGame();
    AddSquareSprite(file, "spr_drop", 4);

    std::string create = CallCode("physics_particle_set_radius", {"4"}) +
                         CallCode("physics_particle_group_begin", {"0", "0", "200", "100", "0", "0", "0", "0", "16711680", "1", "1", "0"}) +
                         CallCode("physics_particle_group_box", {"40", "20"}) + CallCode("physics_particle_group_end", {}, "$g");
    for (int x : {50, 60, 70}) {
        create += CallCode("physics_particle_create", {"0", std::to_string(x), "50", "0", "0", "255", "1", "7"});
    }
    create += Print("made", "call.i physics_particle_count, 0\n") + "push.d 0\nconv.d.v\npop.v.v self.$steps\nexit.i\n";
    std::string step = "push.v self.$steps\npush.d 1\nadd.d.v\npop.v.v self.$steps\n" +
                       At(5, CallCode("physics_particle_group_delete", {"$g"}) + CallCode("physics_particle_delete", {"91"}) +
                                 CallCode("physics_particle_group_end", {}, "$h") + Print("slot", "push.v self.$h\n")) +
                       At(6, Print("after", "call.i physics_particle_count, 0\n")) +
                       At(30, Print("group", "push.v self.$h\ncall.i physics_particle_group_count, 1\n") +
                                  CallCode("game_end", {})) +
                       "exit.i\n";
    std::string probe = "push.d 50\nconv.d.v\npush.d 50\nconv.d.v\ncall.i draw_getpixel, 2\n";
    std::string draw = At(3, CallCode("physics_particle_draw", {"1", "7", "0", "0"}) + Print("pixel", probe)) +
                       At(10, CallCode("physics_particle_draw", {"1", "0", "0", "0"}) +
                                  CallCode("physics_particle_delete_region_circle", {"50", "50", "30"}) +
                                  CallCode("physics_particle_draw_ext", {"1", "0", "0", "0", "1", "1", "45", "255", "1"}) +
                                  CallCode("physics_particle_group_delete", {"$h"}) +
                                  CallCode("physics_particle_draw", {"1", "0", "0", "0"})) +
                       "exit.i\n";
    gamebuild::FileObject water;
    water.name = "obj_water";
    water.events = {{0, 0, file.AddAsm("Object_obj_water_Create_0", create)},
                    {3, 0, file.AddAsm("Object_obj_water_Step_0", step)},
                    {8, 0, file.AddAsm("Object_obj_water_Draw_0", draw)}};
    file.objects[1] = water;  // in place of the ball
    return file;
}

// Runs the game headless through the runner with the switches; its output
// and whether it ended with status 0.
std::string RunGame(gamebuild::GameFile game, const std::string& switches, bool* ended)
{
    char pattern[] = "/tmp/lcphysicsXXXXXX";
    char real[PATH_MAX];
    std::string folder = realpath(mkdtemp(pattern), real);
    EXPECT_TRUE(gamebuild::WriteFile(folder + "/game.ios", game.Build()));
    // Headless, leak checks left to the runner's own tests, and a time limit
    // should the game never end (then killed, should it not end on SIGTERM).
    std::string command = "cd '" + folder + "' && env -u DISPLAY -u WAYLAND_DISPLAY LOOMCRAFT_SAVE_DIR='" + folder +
                          "/save' ASAN_OPTIONS=detect_leaks=0 timeout -k 10 60 '" LC_RUNNER_PATH "' game.ios " + switches +
                          " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    if (pipe == nullptr) return output;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    int status = pclose(pipe);
    std::filesystem::remove_all(folder);
    *ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return output;
}

TEST(PhysicsGameTest, ABallFallsOntoTheGroundAndItsCollisionEventFires)
{
    bool ended = false;
    std::string output = RunGame(FallingBallGame(), "", &ended);
    EXPECT_TRUE(ended) << output;
    size_t first = output.find("hit\n");
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find("hit\n", first + 1), std::string::npos) << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

TEST(PhysicsGameTest, ParticlesAreMadeDrawnAndDeletedWhileTheWorldStepsAndDraws)
{
    bool ended = false;
    std::string output = RunGame(ParticleGame(), "", &ended);
    EXPECT_TRUE(ended) << output;
    for (const char* line : {"made 94\n", "pixel 255\n", "slot 0\n", "after 93\n", "group 0\n"}) {
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
    }
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

// An anchor (obj_anchor, a static box at (200, 100)) and a ball (obj_ball, a
// dynamic box at (300, 100)) joined by a distance joint of 100 pixels that the
// ball makes in its creation code; it also tries a joint with itself, which
// the library refuses. The ball swings down; once it is below y 190 it prints
// its distance from the anchor and ends the game.
gamebuild::GameFile PendulumGame()
{
    gamebuild::GameFile file;
    const std::string box = R"asm(
push.d 5
conv.d.v
push.d 5
conv.d.v
push.v global.$f
call.i physics_fixture_set_box_shape, 3
popz.v
)asm";
    int anchor = file.AddAsm("Object_obj_anchor_Create_0", BindCode(box));
    std::string joints = R"asm(
push.d 0
conv.d.v
push.d 100
conv.d.v
push.d 300
conv.d.v
push.d 100
conv.d.v
push.d 200
conv.d.v
push.d -1
conv.d.v
push.d 0
conv.d.v
call.i physics_joint_distance_create, 7
pop.v.v global.$j
push.d 0
conv.d.v
push.d 100
conv.d.v
push.d 310
conv.d.v
push.d 100
conv.d.v
push.d 290
conv.d.v
push.d -1
conv.d.v
push.d -1
conv.d.v
call.i physics_joint_distance_create, 7
popz.v
)asm";
    std::string ballCode = BindCode(box + R"asm(
push.d 1
conv.d.v
push.v global.$f
call.i physics_fixture_set_density, 2
popz.v
)asm");
    ballCode.insert(ballCode.rfind("exit.i"), joints);
    int ball = file.AddAsm("Object_obj_ball_Create_0", ballCode);
    int step = file.AddAsm("Object_obj_ball_Step_0", R"asm(
push.v builtin.$y
push.d 190
set.d.v ge
bf done
push.s "distance "
push.v builtin.$y
push.v builtin.$x
push.d 100
conv.d.v
push.d 200
conv.d.v
call.i point_distance, 4
call.i round, 1
call.i string, 1
add.v.s
call.i show_debug_message, 1
popz.v
call.i game_end, 0
popz.v
done:
exit.i
)asm");
    SetUpTwoObjectRoom(file, "rm_pendulum", "obj_anchor", {{0, 0, anchor}}, 200, 100, "obj_ball",
                       {{0, 0, ball}, {3, 0, step}}, 300, 100);
    return file;
}

TEST(PhysicsGameTest, ABallOnADistanceJointSwingsAtItsLength)
{
    // Debug mode reports the library's refusal of the joint with itself.
    const struct {
        const char* switches;
        bool reported;
    } cases[] = {{"", false}, {"-debug -noerrors", true}};
    for (const auto& c : cases) {
        bool ended = false;
        std::string output = RunGame(PendulumGame(), c.switches, &ended);
        EXPECT_TRUE(ended) << output;
        EXPECT_NE(output.find("distance 100\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("def->bodyA != def->bodyB ") != std::string::npos, c.reported) << output;
    }
}

// Counts the instance's steps in $steps.
const char COUNT_STEP[] = "push.v self.$steps\npush.d 1\nadd.d.v\npop.v.v self.$steps\n";

// Counts the frames in $steps; at the frame given prints "label" and the
// rounded y of the instance and ends the game.
std::string EndAtFrame(int frame, const std::string& label)
{
    return COUNT_STEP +
           At(frame, Print(label, "push.v builtin.$y\ncall.i round, 1\n") + CallCode("game_end", {})) + "exit.i\n";
}

// A ball whose world is asked for two billion steps a second and as many
// iterations: each frame is capped at 10,000 steps, and the game's frames go on.
TEST(PhysicsGameTest, AHugeUpdateSpeedStillEndsEachFrame)
{
    gamebuild::GameFile file = FallingBallGame();
    gamebuild::FileObject& ball = file.objects[1];
    int create = file.AddAsm("Object_obj_ball_Create_1", CallCode("physics_world_update_speed", {"2000000000"}) +
                                                             CallCode("physics_world_update_iterations", {"2000000000"}) +
                                                             "push.d 0\nconv.d.v\npop.v.v self.$steps\n" +
                                                             BindCode(R"asm(
push.d 8
conv.d.v
push.v global.$f
call.i physics_fixture_set_circle_shape, 2
popz.v
push.d 1
conv.d.v
push.v global.$f
call.i physics_fixture_set_density, 2
popz.v
)asm"));
    ball.events[0] = {0, 0, create};
    ball.events.push_back({3, 0, file.AddAsm("Object_obj_ball_Step_0", EndAtFrame(3, "ball at"))});
    bool ended = false;
    std::string output = RunGame(file, "", &ended);
    EXPECT_TRUE(ended) << output;
    EXPECT_NE(output.find("ball at 100\n"), std::string::npos) << output;
    EXPECT_NE(output.find("capped at 10000 steps a frame\n"), std::string::npos) << output;
    EXPECT_NE(output.find("iterations 2000000000 capped at 1000\n"), std::string::npos) << output;
}

// A box dropped inside a square loop whose last point repeats its first, drawn
// the way round the library's chains do not collide from inside: it lands on
// the loop's floor.
TEST(PhysicsGameTest, ABoxInsideALoopLandsOnItsFloor)
{
    gamebuild::GameFile file;
    std::string loop = CallCode("physics_fixture_create", {}, "$f") + CallCode("physics_fixture_set_chain_shape", {"$f", "1"});
    for (const char* point : {"100 100", "100 300", "300 300", "300 100", "100 100"}) {
        std::string xy = point;
        loop += CallCode("physics_fixture_add_point", {"$f", xy.substr(0, 3), xy.substr(4)});
    }
    loop += CallCode("physics_fixture_bind", {"$f", "-1"}) + "exit.i\n";
    std::string box = CallCode("physics_fixture_create", {}, "$f") +
                      CallCode("physics_fixture_set_box_shape", {"$f", "5", "5"}) +
                      CallCode("physics_fixture_set_density", {"$f", "1"}) + CallCode("physics_fixture_bind", {"$f", "-1"}) +
                      "push.d 0\nconv.d.v\npop.v.v self.$steps\nexit.i\n";
    SetUpTwoObjectRoom(file, "rm_loop", "obj_loop", {{0, 0, file.AddAsm("Object_obj_loop_Create_0", loop)}}, 0, 0,
                       "obj_box",
                       {{0, 0, file.AddAsm("Object_obj_box_Create_0", box)},
                        {3, 0, file.AddAsm("Object_obj_box_Step_0", EndAtFrame(120, "box at"))},
                        {4, 0, file.AddAsm("Object_obj_box_Collision_0", "exit.i\n")}},
                       200, 200);
    bool ended = false;
    std::string output = RunGame(file, "", &ended);
    EXPECT_TRUE(ended) << output;
    EXPECT_NE(output.find("box at 295\n"), std::string::npos) << output;
}

// A line of the label and the rounded values, printed.
std::string Say(const std::string& label, const std::vector<std::string>& values)
{
    std::string code = "push.s \"" + label + "\"\nconv.s.v\n";
    for (const std::string& value : values) {
        code += "push.s \" \"\nconv.s.v\nadd.v.v\n" + value + "call.i round, 1\ncall.i string, 1\nadd.v.v\n";
    }
    return code + "call.i show_debug_message, 1\npopz.v\n";
}

// The code once, on the instance's first run of it ($said set by the create
// event).
std::string Once(const std::string& code)
{
    return "push.v self.$said\npush.d 0\nset.d.v eq\nbf once\npush.d 1\nconv.d.v\npop.v.v self.$said\n" + code +
           "once:\nexit.i\n";
}

// Boxes and a floor placed in rooms by the editor, their bodies made from the
// objects' physics settings. rm_fall (a world, 10 pixels a metre, gravity
// (0, 10), speed 60): a static floor 320 x 16 at (160, 200) and two boxes
// 16 x 16 dropped from (100, 150) and (200, 120). rm_flat (no world): the
// floor and a box at (100, 150). The floor and each box print their first
// collision with the other; at step 150 each box prints where it is (and its
// mass in rm_fall). A keeper placed in both rooms goes rm_fall, rm_flat,
// rm_fall again, game_restart, rm_fall, and ends the game.
gamebuild::GameFile PlacedBoxesGame()
{
    gamebuild::GameFile file;
    AddSquareSprite(file, "spr_box", 16);

    const std::string unsaid = "push.d 0\nconv.d.v\npop.v.v self.$said\npush.d 0\nconv.d.v\npop.v.v self.$steps\nexit.i\n";
    int create = file.AddAsm("Object_obj_box_Create_0", unsaid);
    gamebuild::FileObject floor;
    floor.name = "obj_floor";
    floor.spriteWord = 0;
    floor.physics = true;
    floor.shape = 1;
    floor.density = 0;
    floor.restitution = 0;
    floor.points = {{-160, -8}, {160, -8}, {160, 8}, {-160, 8}};
    floor.events = {{0, 0, create}, {4, 1, file.AddAsm("Object_obj_floor_Collision_1", Once(Say("floor hit", {})))}};
    gamebuild::FileObject box = floor;
    box.name = "obj_box";
    box.density = 1;
    box.points = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
    std::string where = Say("box", {"push.v builtin.$x\n", "push.v builtin.$y\n"});
    std::string mass = Say("mass", {"push.v builtin.$phy_mass\npush.d 100\nmul.d.v\n"});
    std::string inWorld = "push.v builtin.$room\npush.d 0\nset.d.v eq\nbf flat\n" + mass + "flat:\n";
    box.events = {{0, 0, create},
                  {3, 0, file.AddAsm("Object_obj_box_Step_0", COUNT_STEP + At(150, where + inWorld) + "exit.i\n")},
                  {4, 0, file.AddAsm("Object_obj_box_Collision_0", Once(Say("box hit", {})))}};

    // round 0: to rm_flat; rm_flat: round 1, back; round 1: round 2, restart;
    // round 2: the end.
    const std::string round = "push.v global.$round\npush.d ";
    std::string keep = std::string(COUNT_STEP) + "push.v self.$steps\npush.d 160\nset.d.v eq\nbf wait\n" +
                       "push.v builtin.$room\npush.d 1\nset.d.v eq\nbf fall\n" +
                       "push.d 1\nconv.d.v\npop.v.v global.$round\n" + CallCode("room_goto", {"0"}) + "b wait\nfall:\n" +
                       round + "0\nset.d.v eq\nbf second\n" + CallCode("room_goto", {"1"}) + "b wait\nsecond:\n" + round +
                       "1\nset.d.v eq\nbf last\npush.d 2\nconv.d.v\npop.v.v global.$round\n" +
                       CallCode("game_restart", {}) + "b wait\nlast:\n" + CallCode("game_end", {}) + "wait:\nexit.i\n";
    gamebuild::FileObject keeper;
    keeper.name = "obj_keeper";
    keeper.events = {{0, 0, create}, {3, 0, file.AddAsm("Object_obj_keeper_Step_0", keep)}};
    file.objects = {floor, box, keeper};
    file.globalInit.push_back(file.AddAsm("gml_init", "push.d 0\nconv.d.v\npop.v.v global.$round\nexit.i\n"));

    gamebuild::FileRoom fall;
    fall.name = "rm_fall";
    fall.speed = 60;
    fall.physics = true;
    fall.gravityY = 10;
    fall.pixelsToMetres = 0.1f;
    fall.instances = {{160, 200, 0, 100001}, {100, 150, 1, 100002}, {200, 120, 1, 100003}, {0, 0, 2, 100004}};
    gamebuild::FileRoom flat = fall;
    flat.name = "rm_flat";
    flat.physics = false;
    flat.instances = {{160, 200, 0, 100005}, {100, 150, 1, 100006}, {0, 0, 2, 100007}};
    file.rooms = {fall, flat};
    file.header.roomOrder = {0, 1};
    file.header.lastInstanceId = 100007;
    return file;
}

size_t Count(const std::string& text, const std::string& line)
{
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) count++;
    return count;
}

// Three entries of rm_fall (the second after rm_flat, the third after a
// restart) each drop both boxes onto the floor; rm_flat's instances get no
// body and the runner says nothing about them.
TEST(PhysicsGameTest, BoxesPlacedInARoomFallCollideAndRestOnThePlacedFloor)
{
    bool ended = false;
    std::string output = RunGame(PlacedBoxesGame(), "", &ended);
    EXPECT_TRUE(ended) << output;
    const struct {
        const char* line;
        size_t count;
    } expected[] = {{"box 100 184\nmass 256\n", 3}, {"box 200 184\nmass 256\n", 3}, {"floor hit\n", 3},
                    {"box hit\n", 6},                {"box 100 150\n", 1}};
    for (const auto& e : expected) EXPECT_EQ(Count(output, e.line), e.count) << e.line << output;
    for (const char* line : {"ERROR", "physics representation", "Corrupt shape", "Image scale"}) {
        EXPECT_EQ(output.find(line), std::string::npos) << line << output;
    }
}

}  // namespace
