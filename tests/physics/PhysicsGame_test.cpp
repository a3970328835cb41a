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
    gamebuild::FileObject groundObject;
    groundObject.name = "obj_ground";
    groundObject.events = {{0, 0, ground}};
    gamebuild::FileObject ballObject;
    ballObject.name = "obj_ball";
    ballObject.events = {{0, 0, ball}, {4, 0, hit}};
    file.objects = {groundObject, ballObject};
    gamebuild::FileRoom room;
    room.name = "rm_fall";
    room.speed = 60;
    room.physics = true;
    room.gravityX = 0;
    room.gravityY = 10;
    room.pixelsToMetres = 0.1f;
    room.instances = {{200, 200, 0, 100001}, {200, 100, 1, 100002}};
    file.rooms = {room};
    file.header.roomOrder = {0};
    file.header.lastInstanceId = 100002;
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

// The ground of the falling ball, water above it (a group of 91 particles
// and three red particles of category 7, drawn with a white 4 x 4 sprite)
// whose particles and group scripts delete while the world steps them and
// while they are drawn.
gamebuild::GameFile ParticleGame()
{
    gamebuild::GameFile file = FallingBallGame();
    file.textures.push_back({0, gamebuild::PngImage(4, 4)});
    gamebuild::FilePageEntry entry;
    entry.w = entry.h = entry.cropWidth = entry.cropHeight = entry.fullWidth = entry.fullHeight = 4;
    file.pageEntries.push_back(entry);
    gamebuild::FileSprite sprite;
    sprite.name = "spr_drop";
    sprite.width = sprite.height = 4;
    sprite.xOrigin = sprite.yOrigin = 2;
    sprite.frames = {0};
    file.sprites.push_back(sprite);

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

// Runs the game headless; its output, and whether it ended with status 0.
bool RunGame(const gamebuild::GameFile& game, std::string* output)
{
    char pattern[] = "/tmp/lcphysicsXXXXXX";
    char real[PATH_MAX];
    std::string folder = realpath(mkdtemp(pattern), real);
    if (!gamebuild::WriteFile(folder + "/game.ios", const_cast<gamebuild::GameFile&>(game).Build())) return false;
    // Headless, leak checks left to the runner's own tests, and a time limit
    // should the game never end.
    std::string command = "cd '" + folder + "' && env -u DISPLAY -u WAYLAND_DISPLAY LOOMCRAFT_SAVE_DIR='" + folder +
                          "/save' ASAN_OPTIONS=detect_leaks=0 timeout 60 '" LC_RUNNER_PATH "' game.ios 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output->append(buffer, got);
    int status = pclose(pipe);
    std::filesystem::remove_all(folder);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PhysicsGameTest, ABallFallsOntoTheGroundAndItsCollisionEventFires)
{
    std::string output;
    EXPECT_TRUE(RunGame(FallingBallGame(), &output)) << output;
    size_t first = output.find("hit\n");
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find("hit\n", first + 1), std::string::npos) << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

TEST(PhysicsGameTest, ParticlesAreMadeDrawnAndDeletedWhileTheWorldStepsAndDraws)
{
    std::string output;
    EXPECT_TRUE(RunGame(ParticleGame(), &output)) << output;
    for (const char* line : {"made 94\n", "pixel 255\n", "slot 0\n", "after 93\n", "group 0\n"}) {
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
    }
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

}  // namespace
