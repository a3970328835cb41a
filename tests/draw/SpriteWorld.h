// The fixture of the sprite and background drawing tests: a 32 x 32 sprite
// of two frames on page entries and a 40 x 20 background on a page entry, in
// the running 640 x 480 room; quads are read from the vertex batch.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/MemoryManager.h"
#include "data/Background.h"
#include "data/Sprite.h"
#include "gfx/D3DPrimitive.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_TextureDraw.h"
#include "gfx/Model3D.h"
#include "gfx/QuadTestSupport.h"
#include "gfx/Shader.h"
#include "gfx/Surface.h"
#include "gfx/VertexBuffer.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"
#include "world/MotionTestSupport.h"
#include "world/Run_Globals.h"

namespace drawtest {

using namespace quadtest;

// A 32 x 32 sprite of two frames on page entries, and a 40 x 20 background
// on a page entry, in the running 640 x 480 room.
class SpriteWorld : public motiontest::ActionTest {
protected:
    void SetUp() override
    {
        motiontest::ActionTest::SetUp();
        GR_Device().cullingOff = true;
        // The frames side by side on one page, the background on another.
        int page = GR_Texture_Create(64, 32, false, false, GR_TEXTURE_FORMAT_32BIT);
        frames_[0] = PageEntry(page, 0, 0, 32, 32);
        frames_[1] = PageEntry(page, 32, 0, 32, 32);
        page_ = PageEntry(GR_Texture_Create(64, 32, false, false, GR_TEXTURE_FORMAT_32BIT), 0, 0, 40, 20);
        sprite_ = Sprite_AddNamed("spr");
        CSprite* sprite = Sprite_Get(sprite_);
        sprite->width = sprite->height = 32;
        sprite->frameCount = 2;
        sprite->pageEntries = (TPageEntry**)MEMORY_ALLOC(sizeof(TPageEntry*) * 2);
        sprite->pageEntries[0] = &frames_[0];
        sprite->pageEntries[1] = &frames_[1];
        background_ = Background_AddEmpty();
        CBackground* record = Background_Get(background_);
        record->width = 40;
        record->height = 20;
        record->pageEntry = &page_;
    }

    void TearDown() override
    {
        motiontest::ActionTest::TearDown();
    }

    // Where each queued quad was drawn (its top-left), and which frame.
    struct Drawn {
        int frame;
        float x, y;
        uint32_t colour;
    };
    static std::vector<Drawn> Quads()
    {
        std::vector<Drawn> drawn;
        for (const VertexPosColourUV& v : QueuedQuads()) drawn.push_back({(int)(v.u * 2 + 0.5f), v.x, v.y, v.colour});
        return drawn;
    }

    TPageEntry frames_[2] = {};
    TPageEntry page_ = {};
    int sprite_ = -1;
    int background_ = -1;
};

}  // namespace drawtest
