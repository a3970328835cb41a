// The writer's test skeleton read from its sprite block, and a fixture that
// reads it with graphics up, for the skeleton state and drawing tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/ConsoleCapture.h"
#include "data/GameHeader.h"
#include "gamebuild/SkeletonFixture.h"
#include "GLTestContext.h"
#include "gpu/VertexBatch.h"
#include "host/Runner_Reset.h"
#include "room/Room.h"
#include "skeleton/SkeletonAnimation_Class.h"

namespace skeletontest {

const uint32_t BLACK = 0xFF000000u;
const double FPS = 30;
using gamebuild::SKELETON_BLUE;
using gamebuild::SKELETON_RED;

// A skeleton sprite's data read from the writer's block of the test skeleton.
struct BlockSkeleton {
    std::vector<uint8_t> body = gamebuild::SkeletonSpriteBody(gamebuild::TestSkeleton());
    CSkeletonSprite sprite;

    bool Read()
    {
        const uint8_t* words = body.data() + 4;
        auto word = [words](int i) {
            return (uint32_t)words[4 * i] | (uint32_t)words[4 * i + 1] << 8 | (uint32_t)words[4 * i + 2] << 16 |
                   (uint32_t)words[4 * i + 3] << 24;
        };
        return sprite.CreateFromMemory(body.data() + 24, body.size() - 24, word(0), word(1), word(2), word(3),
                                       word(4));
    }
};

// Graphics up on a 64 x 64 black screen, 30 frames a second (no room, no
// layer model), y down as every drawing entry point sets it, and the block
// read.
class SkeletonBlockTest : public ::testing::Test {
protected:
    BlockSkeleton block_;
    DebugConsoleCapture console_;

    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartDrawing(64, 64, BLACK));
        GameHeader_SetLayerModel(false);
        Current_Room = nullptr;  // 30 frames a second
        spBone_setYDown(1);  // as every drawing entry point sets it
        ASSERT_TRUE(block_.Read());
    }

    void TearDown() override
    {
        block_.sprite.Destroy();
        GLTest_EndDrawing();
    }

    CSkeletonSprite* Sprite() { return &block_.sprite; }

    static float TrackTime(CSkeletonInstance& state)
    {
        const spTrackEntry* entry = spAnimationState_getCurrent(state.state, 0);
        return entry ? entry->time : -1.0f;
    }

    static uint32_t PixelAt(int x, int y)
    {
        VertexBatch_Flush();
        return GLTest_ScreenPixel(x, y);
    }
};

}  // namespace skeletontest
