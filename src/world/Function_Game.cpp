// The Game family: its registration table, and the room, game and shape-test
// members. Room and game requests only record the pending room change; the
// frame loop carries it out after the step. Shape tests compare in 32-bit
// floats with boundaries inside and corners taken as given.
#include "world/Function_Game.h"

#include <cmath>
#include <initializer_list>

#include "core/RValue.h"
#include "core/Timing.h"
#include "room/Room.h"
#include "vm/Code_Function.h"
#include "world/Command.h"
#include "world/Game_Save.h"
#include "world/Run.h"

namespace {

// Barycentric weights of p in the triangle: the edge from the second corner
// to the third is outside.
bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3)
{
    float ex = x2 - x1, ey = y2 - y1, fx = x3 - x1, fy = y3 - y1, gx = px - x1, gy = py - y1;
    float d00 = ex * ex + ey * ey, d01 = ex * fx + ey * fy, d11 = fx * fx + fy * fy;
    float d20 = gx * ex + gy * ey, d21 = gx * fx + gy * fy;
    float denominator = d00 * d11 - d01 * d01;
    if (denominator == 0) return false;  // degenerate: contains nothing
    float inv = 1.0f / denominator;
    float u = (d20 * d11 - d01 * d21) * inv;
    float v = (d00 * d21 - d20 * d01) * inv;
    return u >= 0 && v >= 0 && u + v < 1;
}

bool InRect(float px, float py, float x1, float y1, float x2, float y2)
{
    return px >= x1 && px <= x2 && py >= y1 && py <= y2;
}

}  // namespace

int Shape_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2)
{
    float sl = fminf(sx1, sx2), sr = fmaxf(sx1, sx2), st = fminf(sy1, sy2), sb = fmaxf(sy1, sy2);
    float dl = fminf(dx1, dx2), dr = fmaxf(dx1, dx2), dt = fminf(dy1, dy2), db = fmaxf(dy1, dy2);
    const float source[4][2] = {{sl, st}, {sr, st}, {sr, sb}, {sl, sb}};
    const float target[4][2] = {{dl, dt}, {dr, dt}, {dr, db}, {dl, db}};
    int inside = 0;
    for (const auto& corner : source) inside += InRect(corner[0], corner[1], dl, dt, dr, db);
    if (inside == 4) return 1;
    if (inside > 0) return 2;
    for (const auto& corner : target) {
        if (InRect(corner[0], corner[1], sl, st, sr, sb)) return 2;
    }
    // A vertical edge of one crossing a horizontal edge of the other.
    for (float x : {dl, dr}) {
        for (float y : {st, sb}) {
            if (x >= sl && x <= sr && y >= dt && y <= db) return 2;
        }
    }
    for (float x : {sl, sr}) {
        for (float y : {dt, db}) {
            if (x >= dl && x <= dr && y >= st && y <= sb) return 2;
        }
    }
    return 0;
}

int Shape_RectangleInTriangle(float x1, float y1, float x2, float y2, float tx1, float ty1, float tx2, float ty2,
                              float tx3, float ty3)
{
    const float corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    int inside = 0;
    for (const auto& c : corners) inside += PointInTriangle(c[0], c[1], tx1, ty1, tx2, ty2, tx3, ty3);
    return inside == 4 ? 1 : inside > 0 ? 2 : 0;
}

int Shape_RectangleInCircle(float x1, float y1, float x2, float y2, float cx, float cy, float r)
{
    float nx = fminf(fmaxf(cx, x1), x2), ny = fminf(fmaxf(cy, y1), y2);
    float r2 = r * r;
    if ((nx - cx) * (nx - cx) + (ny - cy) * (ny - cy) > r2) return 0;
    const float corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    for (const auto& c : corners) {
        if ((c[0] - cx) * (c[0] - cx) + (c[1] - cy) * (c[1] - cy) > r2) return 2;
    }
    return 1;
}

static void F_RoomGoto(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_RoomGoto(TNGetInt32(args, 0));
}
static void F_RoomGotoPrevious(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_RoomGotoPrevious();
}
static void F_RoomGotoNext(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_RoomGotoNext();
}
static void F_RoomPrevious(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int room = TNGetInt32(args, 0);
    RValue_SetReal(result, Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1);
}
static void F_RoomNext(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int room = TNGetInt32(args, 0);
    RValue_SetReal(result, Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1);
}
static void F_RoomRestart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_RoomRestart();
}
static void F_GameEnd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) { Run_RequestGameEnd(); }
static void F_GameRestart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Run_RequestRestart();
}
static void F_GameLoad(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Game_Load(TNGetString(args, 0));
}
static void F_GameSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* name = TNGetString(args, 0);
    if (name != nullptr) Game_Save(name);
}
static void F_GameSaveBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Game_SaveBuffer(TNGetInt32(args, 0));
}
static void F_GameLoadBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Game_LoadFromBuffer(TNGetInt32(args, 0));
}
// Transitions do not exist on this platform.
static void F_TransitionDefine(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, -1);
}
static void F_Sleep(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Timing_Sleep((int64_t)TNGetInt32(args, 0) * 1000);
}
static void F_PointInRectangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, InRect(TNGetFloat(args, 0), TNGetFloat(args, 1), TNGetFloat(args, 2), TNGetFloat(args, 3),
                           TNGetFloat(args, 4), TNGetFloat(args, 5)));
}
static void F_PointInTriangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float v[8];
    for (int i = 0; i < 8; i++) v[i] = TNGetFloat(args, i);
    RValue_SetReal(result, PointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
}
static void F_PointInCircle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float px = TNGetFloat(args, 0), py = TNGetFloat(args, 1), cx = TNGetFloat(args, 2), cy = TNGetFloat(args, 3);
    float dx = px - cx, dy = py - cy;
    RValue_SetReal(result, sqrtf(dx * dx + dy * dy) <= TNGetFloat(args, 4));
}
static void F_RectangleInRectangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float v[8];
    for (int i = 0; i < 8; i++) v[i] = TNGetFloat(args, i);
    RValue_SetReal(result, Shape_RectangleInRectangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
}
static void F_RectangleInTriangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float v[10];
    for (int i = 0; i < 10; i++) v[i] = TNGetFloat(args, i);
    RValue_SetReal(result, Shape_RectangleInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]));
}
static void F_RectangleInCircle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float v[7];
    for (int i = 0; i < 7; i++) v[i] = TNGetFloat(args, i);
    RValue_SetReal(result, Shape_RectangleInCircle(v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
}

namespace {

struct GameFunctionEntry {
    const char* name;
    BuiltinFunctionProc function;
    int argumentCount;
    int flag;
};

// The order is data: the game file's function table is resolved against it.
// The motion, planning, collision and instance members come first.
const GameFunctionEntry GAME_FUNCTIONS[] = {
    {"room_goto", F_RoomGoto, 1, 0},
    {"room_goto_previous", F_RoomGotoPrevious, 0, 0},
    {"room_goto_next", F_RoomGotoNext, 0, 0},
    {"room_previous", F_RoomPrevious, 1, 0},
    {"room_next", F_RoomNext, 1, 0},
    {"room_restart", F_RoomRestart, 0, 0},
    {"game_end", F_GameEnd, 0, 0},
    {"game_restart", F_GameRestart, 0, 0},
    {"game_load", F_GameLoad, 1, 0},
    {"game_save", F_GameSave, 1, 0},
    {"game_save_buffer", F_GameSaveBuffer, 1, 0},
    {"game_load_buffer", F_GameLoadBuffer, 1, 0},
    {"transition_define", F_TransitionDefine, 2, 1},
    {"transition_exists", F_TransitionDefine, 1, 1},
    {"sleep", F_Sleep, 1, 0},
    {"point_in_rectangle", F_PointInRectangle, 6, 1},
    {"point_in_triangle", F_PointInTriangle, 8, 1},
    {"point_in_circle", F_PointInCircle, 5, 1},
    {"rectangle_in_rectangle", F_RectangleInRectangle, 8, 1},
    {"rectangle_in_triangle", F_RectangleInTriangle, 10, 1},
    {"rectangle_in_circle", F_RectangleInCircle, 7, 1},
};

}  // namespace

void InitGameFunctions()
{
    for (const GameFunctionEntry& entry : GAME_FUNCTIONS) {
        Code_Function_Add(entry.name, entry.function, entry.argumentCount, entry.flag);
    }
}
