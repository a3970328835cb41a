// A game with a physics room run by the runner itself, headless.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

TEST(PhysicsGameTest, ABallFallsOntoTheGroundAndItsCollisionEventFires)
{
    char pattern[] = "/tmp/lcphysicsXXXXXX";
    char real[PATH_MAX];
    std::string folder = realpath(mkdtemp(pattern), real);
    ASSERT_TRUE(gamebuild::WriteFile(folder + "/fall.ios", FallingBallGame().Build()));
    // Headless, leak checks left to the runner's own tests, and a time limit
    // should the ball never land.
    std::string command = "cd '" + folder + "' && env -u DISPLAY -u WAYLAND_DISPLAY LOOMCRAFT_SAVE_DIR='" + folder +
                          "/save' ASAN_OPTIONS=detect_leaks=0 timeout 60 '" LC_RUNNER_PATH "' fall.ios 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    int status = pclose(pipe);
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    size_t first = output.find("hit\n");
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find("hit\n", first + 1), std::string::npos) << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

}  // namespace
