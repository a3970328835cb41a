// Sprites made in code for the sprite tests: frames from bitmaps (as the
// run-time adds make them) and masks drawn from text rows.
#pragma once

#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "data/Sprite.h"
#include "image/CBitmap32.h"

namespace spritetest {

// A w x h frame whose pixels are fully transparent except the rectangle
// (left, top)-(right, bottom), which gets alpha.
inline CBitmap32* Frame(int w, int h, int left = 0, int top = 0, int right = -1, int bottom = -1,
                        uint32_t alpha = 0xFF)
{
    auto* bitmap = new CBitmap32(w, h, 0xFFFFFFu);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            bool inside = x >= left && x <= right && y >= top && y <= bottom;
            bitmap->data.pixels[y * w + x] = 0x00FFFFFFu | (inside ? alpha << 24 : 0u);
        }
    }
    return bitmap;
}

// A bitmap sprite of w x h over the given frames (the sprite owns them).
inline void GiveFrames(CSprite* sprite, int w, int h, const std::vector<CBitmap32*>& frames)
{
    sprite->width = w;
    sprite->height = h;
    sprite->frameCount = sprite->bitmapCount = (int)frames.size();
    sprite->bitmaps = (CBitmap32**)MEMORY_ALLOC(sizeof(CBitmap32*) * (frames.empty() ? 1 : frames.size()));
    for (size_t i = 0; i < frames.size(); i++) sprite->bitmaps[i] = frames[i];
}

// Masks from rows of text, one string per row ('#' solid), all of the
// sprite's size; the sprite gets them as its mask records.
inline void GiveMasks(CSprite* sprite, const std::vector<std::vector<std::string>>& masks)
{
    sprite->FreeMasks();
    sprite->maskCount = (int)masks.size();
    sprite->masks = (SpriteMask*)MEMORY_ALLOC(sizeof(SpriteMask) * masks.size());
    for (size_t m = 0; m < masks.size(); m++) {
        int32_t bytes = sprite->width * sprite->height;
        sprite->masks[m].size = bytes;
        sprite->masks[m].pixels = (uint8_t*)MEMORY_ALLOC((size_t)bytes);
        for (int y = 0; y < sprite->height && y < (int)masks[m].size(); y++) {
            for (int x = 0; x < sprite->width && x < (int)masks[m][y].size(); x++) {
                sprite->masks[m].pixels[y * sprite->width + x] = masks[m][y][x] == '#';
            }
        }
    }
    sprite->masksPresent = 1;
}

// The mask as text rows ('#' solid, '.' empty).
inline std::vector<std::string> Rows(const CSprite* sprite, int mask)
{
    std::vector<std::string> rows;
    const SpriteMask& record = sprite->masks[mask];
    for (int y = 0; y < sprite->height; y++) {
        std::string row;
        for (int x = 0; x < sprite->width; x++) row += record.pixels[y * sprite->width + x] ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

}  // namespace spritetest
