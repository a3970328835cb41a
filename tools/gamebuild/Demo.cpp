// The demo game: two rooms of walkers, orange squares that say where they
// start and step right by themselves (a room with a physics world moves no
// instance by its speed); the first to reach x 100 says so and moves the game
// on to the next room, and in the last room ends the game. A keeper instance
// is persistent: it follows the game from room to room, counts the rooms it
// has seen, plays a short beep (a WAV the writer makes) in each room and
// draws the room's title and a green ground bar. The second room has a
// physics world: an orange crate placed above the ground bar falls onto it
// (an unseen static body along the bar) and says so. The game runs at 30
// frames a second for 100 frames, a little over three seconds.
#include "gamebuild/Demo.h"

#include <cmath>

namespace gamebuild {

GameFile DemoGame()
{
    GameFile file;
    file.header.name = "demo";
    file.header.displayName = "Loomcraft demo";
    file.header.windowWidth = 640;
    file.header.windowHeight = 480;
    file.header.gameSpeed = 30;
    int create = file.AddAsm("Object_obj_walker_Create_0", R"asm(
push.s "walker "
push.v builtin.$id
call.i string, 1
add.v.s
push.s " starts at x "
add.s.v
push.v builtin.$x
call.i string, 1
add.v.v
push.s " in room "
add.s.v
push.v builtin.$room
call.i string, 1
add.v.v
call.i show_debug_message, 1
popz.v
exit.i
)asm");
    int step = file.AddAsm("Object_obj_walker_Step_0", R"asm(
push.v builtin.$x
push.d 100
set.d.v ge
bf done
push.s "walker "
push.v builtin.$id
call.i string, 1
add.v.s
push.s " reached x "
add.s.v
push.v builtin.$x
call.i string, 1
add.v.v
call.i show_debug_message, 1
popz.v
push.v builtin.$room
push.v builtin.$room_last
set.v.v eq
bt last
call.i room_goto_next, 0
popz.v
b done
last:
push.s "the last room is done: game_end"
conv.s.v
call.i show_debug_message, 1
popz.v
call.i game_end, 0
popz.v
done:
push.v builtin.$x
push.d 2
add.d.v
pop.v.v builtin.$x
exit.i
)asm");
    int roomStart = file.AddAsm("Object_obj_keeper_Other_4", R"asm(
push.v self.$rooms
push.d 1
add.d.v
pop.v.v self.$rooms
push.s "keeper has seen "
push.v self.$rooms
call.i string, 1
add.v.s
push.s " room(s)"
add.s.v
call.i show_debug_message, 1
popz.v
push.d 0
conv.d.v
push.d 10
conv.d.v
push.d 0
conv.d.v
call.i audio_play_sound, 3
popz.v
exit.i
)asm");
    // Create events that start a counter or flag of the instance at 0.
    auto startAtZero = [&file](const std::string& name, const std::string& variable) {
        return file.AddAsm(name, "push.d 0\nconv.d.v\npop.v.v self.$" + variable + "\nexit.i\n");
    };
    int keeperCreate = startAtZero("Object_obj_keeper_Create_0", "rooms");
    int crateCreate = startAtZero("Object_obj_crate_Create_0", "landed");
    int keeperDraw = file.AddAsm("Object_obj_keeper_Draw_0", R"asm(
push.d 16777215
conv.d.v
call.i draw_set_colour, 1
popz.v
push.s "Loomcraft demo: room "
push.v builtin.$room
push.d 1
add.d.v
call.i string, 1
add.v.s
push.d 16
conv.d.v
push.d 16
conv.d.v
call.i draw_text, 3
popz.v
push.d 3381555
conv.d.v
call.i draw_set_colour, 1
popz.v
push.d 0
conv.d.v
push.d 460
conv.d.v
push.d 639
conv.d.v
push.d 440
conv.d.v
push.d 0
conv.d.v
call.i draw_rectangle, 5
popz.v
exit.i
)asm");
    int crateLands = file.AddAsm("Object_obj_crate_Collision_3", R"asm(
push.v self.$landed
push.d 0
set.d.v eq
bf done
push.d 1
conv.d.v
pop.v.v self.$landed
push.s "crate "
push.v builtin.$id
call.i string, 1
add.v.s
push.s " lands on the ground"
add.s.v
call.i show_debug_message, 1
popz.v
done:
exit.i
)asm");
    // One 32 x 32 orange square on one texture page.
    file.textures.push_back({0, PngImage(DEMO_WALKER_SIZE, DEMO_WALKER_SIZE, DEMO_WALKER_COLOUR)});
    FilePageEntry entry;
    entry.w = entry.h = entry.cropWidth = entry.cropHeight = entry.fullWidth = entry.fullHeight = DEMO_WALKER_SIZE;
    file.pageEntries.push_back(entry);
    FileSprite sprite;
    sprite.name = "spr_walker";
    sprite.width = sprite.height = DEMO_WALKER_SIZE;
    sprite.bboxRight = sprite.bboxBottom = DEMO_WALKER_SIZE - 1;
    sprite.countAfter = true;
    sprite.frames = {0};
    file.sprites = {sprite};
    FileObject walker;
    walker.name = "obj_walker";
    walker.spriteWord = 0;
    walker.events = {{0, 0, create}, {3, 0, step}};
    FileObject keeper;
    keeper.name = "obj_keeper";
    keeper.persistent = true;
    keeper.events = {{0, 0, keeperCreate}, {7, 4, roomStart}, {8, 0, keeperDraw}};
    // Physics shapes in pixels from the sprite's origin (its top left).
    const float side = (float)DEMO_WALKER_SIZE, groundHeight = (float)(DEMO_GROUND_BOTTOM - DEMO_GROUND_TOP);
    FileObject crate;
    crate.name = "obj_crate";
    crate.spriteWord = 0;
    crate.physics = true;
    crate.shape = 1;
    crate.density = 1;
    crate.restitution = 0;
    crate.points = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    crate.events = {{0, 0, crateCreate}, {4, 3, crateLands}};
    FileObject ground = crate;
    ground.name = "obj_ground";
    ground.visible = false;  // the keeper draws the bar
    ground.density = 0;
    ground.points = {{0, 0}, {640, 0}, {640, groundHeight}, {0, groundHeight}};
    ground.events = {};
    file.objects = {walker, keeper, crate, ground};
    FileRoom first;
    first.name = "rm_first";
    first.speed = 30;
    first.colour = DEMO_ROOM_COLOUR;
    first.instances = {{0, 100, 0, 100001}, {40, 200, 0, 100002}, {0, 0, 1, 100003}};
    FileRoom second;
    second.name = "rm_second";
    second.speed = 30;
    second.colour = DEMO_ROOM_COLOUR;
    second.physics = true;
    second.instances = {{-40, 150, 0, 100004}, {DEMO_CRATE_X, 280, 2, 100005}, {0, DEMO_GROUND_TOP, 3, 100006}};
    file.rooms = {first, second};
    file.header.roomOrder = {0, 1};
    file.header.lastInstanceId = 100006;
    // A beep of 0.15 s at 660 Hz that fades out, for the audio engine.
    file.options.flags |= 1u << 2;
    const int rate = 22050;
    std::vector<int16_t> beep(rate * 15 / 100);
    for (size_t i = 0; i < beep.size(); i++) {
        double fade = 1.0 - (double)i / (double)beep.size();
        beep[i] = (int16_t)(8000.0 * fade * std::sin(2.0 * M_PI * 660.0 * (double)i / rate));
    }
    FileSound sound;
    sound.name = "snd_beep";
    sound.audio = 0;
    file.sounds = {sound};
    file.audio = {WavImage(rate, 1, beep)};
    return file;
}

}  // namespace gamebuild
