// Movement commands: see the header.
#include "world/Command_Motion.h"

#include <cmath>

#include "resources/Sprite.h"
#include "room/Room.h"
#include "world/CInstance.h"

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
        if (self->hspeed < 0 && x < 0) x = x + roomWidth + width;
        if (self->hspeed > 0 && x >= roomWidth) x = x - roomWidth - width;
    }
    if (vert) {
        if (self->vspeed < 0 && y < 0) y = y + roomHeight + height;
        if (self->vspeed > 0 && y >= roomHeight) y = y - roomHeight - height;
    }
    self->SetPosition(x, y);
}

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
