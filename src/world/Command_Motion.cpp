// Movement commands: see the header.
#include "world/Command_Motion.h"

#include <cmath>
#include <cstdint>

#include "core/Random.h"
#include "data/Sprite.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/Command_Collision.h"

// A snap of 0 or less leaves its axis alone. Halves go to the even multiple: with hsnap 16, x 40
// is 2.5 cells and becomes 32, while x 56 is 3.5 cells and becomes 64.
void Command_MoveSnap(CInstance* self, float hsnap, float vsnap)
{
    float x = self->x, y = self->y;
    if (hsnap > 0) x = std::rint(x / hsnap) * hsnap;
    if (vsnap > 0) y = std::rint(y / vsnap) * vsnap;
    self->SetPosition(x, y);
}

void Command_MoveWrap(CInstance* self, bool hor, bool vert)
{
    if (Current_Room == nullptr) return;
    float width = 0, height = 0;
    if (CSprite* sprite = Sprite_Get(self->spriteIndex)) {
        width = (float)sprite->width * self->imageXscale;
        height = (float)sprite->height * self->imageYscale;
    }
    float roomWidth = (float)Current_Room->width, roomHeight = (float)Current_Room->height;
    float x = self->x, y = self->y;
    if (hor) {
        // The sign of the speed picks the edge, so an instance just placed beyond one edge is not
        // sent back on the next call. In a room 640 wide with a sprite 32 wide, x -4 moving left
        // becomes 668 and x 644 moving right becomes -28.
        if (self->hspeed < 0 && x < 0) x = x + roomWidth + width;
        if (self->hspeed > 0 && x >= roomWidth) x = x - roomWidth - width;
    }
    if (vert) {
        if (self->vspeed < 0 && y < 0) y = y + roomHeight + height;
        if (self->vspeed > 0 && y >= roomHeight) y = y - roomHeight - height;
    }
    self->SetPosition(x, y);
}

// The offset serves as a temporary speed that gives the heading, and SetSpeed, which has to come
// last, brings it to the wanted length: offset (30, 40) at speed 5 ends as (3, 4).
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed)
{
    self->SetHSpeed(x - self->x);
    self->SetVSpeed(y - self->y);
    self->SetSpeed(speed);
}

bool Command_IsSnapped(double coordinate, double snap)
{
    if (snap <= 0) return true;
    return std::fabs(coordinate - std::rint(coordinate / snap) * snap) < 0.001;
}

// ---- Moves that test places ----

static const float PI_F = 3.1415927f;
static const double PI = 3.14159265358979323846;
static const int DEFAULT_STEPS = 1000;
// 35 turns of 10 degrees end at 350, so a sweep covers each 10-degree heading except the one it
// starts from.
static const int BOUNCE_ANGLES = 35;

static bool PlaceOpen(CInstance* self, bool all, float x, float y)
{
    return all ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y);
}

// round(maxdist) steps above 0, else the default.
static int StepCount(float maxdist)
{
    // The negated test sends NaN to the default as well. A maxdist above 0 can still round to no
    // steps: 0.4 gives 0.
    if (!(maxdist > 0)) return DEFAULT_STEPS;
    double steps = std::rint((double)maxdist);
    // Converting a double beyond the int range is undefined, hence the cap.
    return steps >= (double)INT32_MAX ? INT32_MAX : (int)steps;
}

// Tests the next place before moving there, so the instance ends on the last open place. If it
// already touches something it stays put.
void Command_MoveContact(CInstance* self, bool all, float direction, float maxdist)
{
    int steps = StepCount(maxdist);
    float radians = direction * PI_F / 180.0f;
    float c = std::cos(radians), s = std::sin(radians);
    if (!PlaceOpen(self, all, self->x, self->y)) return;
    for (int i = 0; i < steps; i++) {
        // y grows downwards, so the sine is subtracted: direction 90 moves up.
        float x = self->x + c, y = self->y - s;
        if (!PlaceOpen(self, all, x, y)) return;
        self->SetPosition(x, y);
    }
}

// The reverse of the contact move: the current place is tested first, so an open one means no
// move. When the steps run out, the instance stays at the last place reached even if that is
// closed.
void Command_MoveOutside(CInstance* self, bool all, float direction, float maxdist)
{
    int steps = StepCount(maxdist);
    double radians = (double)direction * PI / 180.0;
    float c = (float)std::cos(radians), s = (float)std::sin(radians);
    for (int i = 0; i < steps && !PlaceOpen(self, all, self->x, self->y); i++) {
        self->SetPosition(self->x + c, self->y - s);
    }
}

// The first angle from base in steps of turn (-10 or +10) whose probe is
// open; every closed probe notes a collision. The last angle tried when none is.
static double FirstOpenAngle(CInstance* self, bool all, double base, double turn, float x0, float y0, float speed,
                             bool* open, bool* collided)
{
    double angle = base;
    *open = false;
    for (int i = 1; i <= BOUNCE_ANGLES; i++) {
        angle = base + turn * i;
        double radians = angle * PI / 180.0;
        float x = (float)(x0 + speed * std::cos(radians)), y = (float)(y0 - speed * std::sin(radians));
        if (PlaceOpen(self, all, x, y)) {
            *open = true;
            return angle;
        }
        *collided = true;
    }
    return angle;
}

void Command_MoveBounce(CInstance* self, bool advanced, bool all)
{
    bool collided = false;
    if (!PlaceOpen(self, all, self->x, self->y)) {
        self->SetPosition(self->xprevious, self->yprevious);
        collided = true;
    }
    if (!advanced) {
        bool h = PlaceOpen(self, all, self->x + self->hspeed, self->y);
        bool v = PlaceOpen(self, all, self->x, self->y + self->vspeed);
        bool d = PlaceOpen(self, all, self->x + self->hspeed, self->y + self->vspeed);
        // An axis flips when its own probe is closed, or when the other axis alone is open but the
        // diagonal is not. With both axes open and the diagonal closed, a corner hit, both flip.
        bool flipH = !h || (v && !d), flipV = !v || (h && !d);
        if (h && v && d) return;
        if (flipH) self->SetHSpeed(-self->hspeed);
        if (flipV) self->SetVSpeed(-self->vspeed);
        return;
    }
    double base = std::rint((double)self->direction / 10.0) * 10.0;
    float x0 = self->x, y0 = self->y, speed = self->speed;
    bool open;
    double a = FirstOpenAngle(self, all, base, -10, x0, y0, speed, &open, &collided);
    double b = FirstOpenAngle(self, all, base, 10, x0, y0, speed, &open, &collided);
    // collided gathers the step back and the closed probes of both sweeps, so the direction stays
    // when the starting place and both first probes were open.
    if (open && !collided) return;
    // Mirrors the heading about the middle of the closed arc. Heading 320 onto a flat floor, with
    // a = 180 and b = 360 as first open angles, gives 180 + 360 + 180 - 320 = 400, the same
    // heading as 40.
    self->SetDirection((float)(a + b + 180.0 - base));
}

// A draw in 0 .. span - 1 (Random_Int). A span of 0 gives 0 rather than the
// raw draw that Random_Int returns for it, which would land far outside the
// room; the draw is still made so the sequence stays the same.
static int64_t RandomOffset(int64_t span)
{
    if (span > INT32_MAX) span = INT32_MAX;
    if (span < INT32_MIN + 1) span = INT32_MIN + 1;
    uint32_t draw = Random_Int((int32_t)span);
    return span == 0 ? 0 : (int64_t)draw;
}

// Division in C++ truncates towards zero, which would snap negative places upwards. For a divisor
// above 0 this rounds down: -5 by 16 gives -1, so the place becomes -16. Callers pass a snap of 1
// or more.
static int64_t FloorDiv(int64_t value, int64_t divisor)
{
    int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

void Command_MoveRandom(CInstance* self, int hsnap, int vsnap, int tries)
{
    if (Current_Room == nullptr) return;
    int64_t left = 0, top = 0, right = Current_Room->width, bottom = Current_Room->height;
    if (Sprite_Exists(self->spriteIndex) || Sprite_Exists(self->maskIndex)) {
        int32_t bl, bt, br, bb;
        Instance_GetBoundingBox(self, &bl, &bt, &br, &bb);
        // The limits are for the position, not the box, so the box's offsets are taken out. With x
        // 100, box 84 to 115 and a room 640 wide, left is 16 and right 625; the largest draw, 624,
        // puts the box's right side at 639.
        left = (int64_t)std::rint(self->x - (float)bl);
        right = (int64_t)std::rint((float)Current_Room->width + self->x - (float)br);
        top = (int64_t)std::rint(self->y - (float)bt);
        bottom = (int64_t)std::rint((float)Current_Room->height + self->y - (float)bb);
    }
    for (int i = 0; i < tries; i++) {
        int64_t x = left + RandomOffset(right - left);
        int64_t y = top + RandomOffset(bottom - top);
        if (hsnap >= 1) x = hsnap * FloorDiv(x, hsnap);
        if (vsnap >= 1) y = vsnap * FloorDiv(y, vsnap);
        if (Command_PlaceFree(self, (float)x, (float)y)) {
            self->SetPosition((float)x, (float)y);
            return;
        }
    }
}
