#include "draw/Particle_Draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/GameHeader.h"
#include "GLTestContext.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_3D.h"
#include "gpu/VertexBatch.h"
#include "host/Runner_Reset.h"
#include "world/Particle_Main.h"

namespace {

// Without a graphics device the vertex batch only queues: each test reads
// back the vertices it wrote, six a particle (all normal blending, so no
// state change empties the queue).
class ParticleDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        ParticleSystems_Init();
        Particle_CreateShapeTextures();
        system_ = ParticleSystem_Create();
        type_ = ParticleType_Create();
        ParticleType_SetShape(type_, PT_SHAPE_SQUARE);
        GR_SetBlendMode(BM_NORMAL);
    }
    void TearDown() override
    {
        ParticleSystems_Init();
        Runner_ResetAll();
    }
    static const VertexPosColourUV* Vertex(int i)
    {
        return i < VertexBatch_State().count ? &((const VertexPosColourUV*)VertexBatch_State().vertices)[i] : nullptr;
    }
    // The particles' first vertices (top-left corners).
    static std::vector<VertexPosColourUV> Corners()
    {
        std::vector<VertexPosColourUV> corners;
        for (int i = 0; Vertex(i) != nullptr; i += 6) corners.push_back(*Vertex(i));
        return corners;
    }
    CParticle& P(int i) { return ParticleSystem_Get(system_)->particles[i]; }

    int system_ = -1, type_ = -1;
};

TEST_F(ParticleDrawTest, ShapeQuadPlacementColourAndTexture)
{
    ParticleType_SetScale(type_, 2, 1);
    ParticleSystem_SetPosition(system_, 10, 20);
    Particle_CreateColour(system_, type_, 0x123456, 1, 5.7f, 3.2f);
    P(0).size = 0.5f;
    P(0).alpha = 0.5f;
    GameHeader_SetLayerModel(true);  // 2D drawing keeps its depth
    GR_3D_SetDepth(7);
    ParticleSystem_Draw(system_);
    GameHeader_SetLayerModel(false);
    GR_3D_SetDepth(0);
    EXPECT_EQ(VertexBatch_State().kind, PR_TRIANGLELIST);
    EXPECT_EQ(VertexBatch_State().texture, ParticleShapeTextures[PT_SHAPE_SQUARE]);
    EXPECT_EQ(VertexBatch_State().format, 24);
    ASSERT_EQ(VertexBatch_State().count, 6);
    // X 15, Y 23 (truncated); the quad spans 64 x 0.5 x (2, 1).
    const float x[6] = {-17, 47, 47, 47, -17, -17}, y[6] = {7, 7, 39, 39, 39, 7};
    const float u[6] = {0, 1, 1, 1, 0, 0}, v[6] = {0, 0, 1, 1, 1, 0};
    for (int i = 0; i < 6; i++) {
        const VertexPosColourUV* vertex = Vertex(i);
        EXPECT_EQ(vertex->x, x[i]) << i;
        EXPECT_EQ(vertex->y, y[i]) << i;
        EXPECT_EQ(vertex->z, 7.0f);
        EXPECT_EQ(vertex->colour, 127u << 24 | 0x123456u);
        EXPECT_EQ(vertex->u, u[i]);
        EXPECT_EQ(vertex->v, v[i]);
    }
}

TEST_F(ParticleDrawTest, AngleTurnsTheQuadAndAlphaClamps)
{
    ParticleType_SetOrientation(type_, 0, 0, 0, 0, true);
    Particle_Create(system_, type_, 2, 0, 0);
    P(0).direction = 90;  // relative: the direction is the angle
    P(1).alpha = 1.5f;
    ParticleSystem_Draw(system_);
    // Corner (-32, -32) turned by 90 degrees: (dx c + dy s, -dx s + dy c).
    EXPECT_NEAR(Vertex(0)->x, -32.0f, 1e-4);
    EXPECT_NEAR(Vertex(0)->y, 32.0f, 1e-4);
    EXPECT_EQ(Vertex(6)->colour >> 24, 255u);
}

TEST_F(ParticleDrawTest, OrderSkipsAndEnds)
{
    for (int i = 0; i < 4; i++) Particle_Create(system_, type_, 1, (float)(100 * i), 0);
    auto xs = [](const std::vector<VertexPosColourUV>& corners) {
        std::vector<float> out;
        for (const VertexPosColourUV& c : corners) out.push_back(c.x + 32);
        return out;
    };
    ParticleSystem_Draw(system_);
    EXPECT_EQ(xs(Corners()), (std::vector<float>{0, 100, 200, 300}));
    VertexBatch_EndFrame();  // empties the queue unread
    ParticleSystem_SetDrawOrder(system_, false);
    ParticleSystem_Draw(system_);
    EXPECT_EQ(xs(Corners()), (std::vector<float>{300, 200, 100, 0}));

    // No life left: skipped, and the particles after it still draw. A type
    // that is gone: skipped. A shape outside the table ends the range.
    VertexBatch_EndFrame();  // empties the queue unread
    ParticleSystem_SetDrawOrder(system_, true);
    int gone = ParticleType_Create(), odd = ParticleType_Create();
    P(0).lifetime = 0;
    P(1).type = gone;
    ParticleType_Destroy(gone);
    ParticleType_SetShape(odd, 14);
    P(3).type = odd;
    ParticleSystem_Draw(system_);
    EXPECT_EQ(xs(Corners()), (std::vector<float>{200}));
}

TEST_F(ParticleDrawTest, NormalBlendingIsBackAfterEveryRange)
{
    int additive = ParticleType_Create();
    ParticleType_SetBlend(additive, true);
    Particle_Create(system_, type_, 1, 0, 0);
    Particle_Create(system_, additive, 1, 0, 0);
    GR_SetBlendMode(BM_ADD);
    ParticleSystem_Draw(system_);
    EXPECT_EQ(GR_GetRenderState(GR_States(), RS_DESTBLEND), BF_INV_SRC_ALPHA);
}

TEST_F(ParticleDrawTest, DepthsOfAutomaticallyDrawnSystems)
{
    ParticleSystem_SetAutoDraw(system_, false);
    EXPECT_EQ(ParticleSystem_MaxDepth(), -1e9f);
    ParticleSystem_SetAutoDraw(system_, true);
    int second = ParticleSystem_Create(), third = ParticleSystem_Create(), hidden = ParticleSystem_Create();
    ParticleSystem_SetDepth(system_, 10.0f);
    ParticleSystem_SetDepth(second, 10.005f);
    ParticleSystem_SetDepth(third, -5.0f);
    ParticleSystem_SetDepth(hidden, 50.0f);
    ParticleSystem_SetAutoDraw(hidden, false);
    EXPECT_EQ(ParticleSystem_MaxDepth(), 10.005f);
    EXPECT_EQ(ParticleSystem_NextDepth(10.005f), 10.0f);
    EXPECT_EQ(ParticleSystem_NextDepth(10.0f), -5.0f);
    EXPECT_EQ(ParticleSystem_NextDepth(-5.0f), -1e9f);
    for (int s : {system_, second, third, hidden}) Particle_Create(s, type_, 1, (float)s, 0);
    ParticleSystem_DrawAtDepth(10.0f);
    std::vector<VertexPosColourUV> corners = Corners();
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_EQ(corners[0].x + 32, (float)system_);
    EXPECT_EQ(corners[1].x + 32, (float)second);
    // The element drawer skips a system that does not draw automatically.
    VertexBatch_EndFrame();  // empties the queue unread
    ParticleSystem_DrawElement(hidden);
    EXPECT_EQ(Corners().size(), 0u);
    ParticleSystem_Draw(hidden);
    EXPECT_EQ(Corners().size(), 1u);
}

}  // namespace

namespace {

// On OpenGL ES: particles drawn through the batch and read back.
class ParticlePixelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics(64, 64));
        GR_Clear(0xFF000000, 0, 1, 1.0f);
        ParticleSystems_Init();
        Particle_CreateShapeTextures();
        system_ = ParticleSystem_Create();
    }
    void TearDown() override
    {
        VertexBatch_Flush();
        Runner_ResetAll();
        HeadlessGL_BindScreen();
    }
    // A square particle of half size over the middle of the screen.
    int Square(int colour, bool additive)
    {
        int type = ParticleType_Create();
        ParticleType_SetShape(type, PT_SHAPE_SQUARE);
        ParticleType_SetSize(type, 0.5f, 0.5f, 0, 0);
        ParticleType_SetBlend(type, additive);
        Particle_CreateColour(system_, type, colour, 1, 32, 32);
        return type;
    }
    static uint32_t Middle()
    {
        VertexBatch_Flush();
        return GLTest_ScreenPixel(32, 32) & 0xFFFFFF;
    }
    int system_ = -1;
};

const int RED = 0x0000FF, GREEN = 0x00FF00, BLUE = 0xFF0000;  // script colours

TEST_F(ParticlePixelTest, AdditiveParticlesAddTheirColour)
{
    Square(RED, false);
    Square(GREEN, true);
    ParticleSystem_Draw(system_);
    EXPECT_EQ(Middle(), 0x00FFFFu);  // red + green
    GR_Clear(0xFF000000, 0, 1, 1.0f);
    ParticleSystem_ClearParticles(system_);
    Square(RED, false);
    Square(GREEN, false);
    ParticleSystem_Draw(system_);
    EXPECT_EQ(Middle(), 0x00FF00u);  // green over red
}

TEST_F(ParticlePixelTest, DrawOrderPutsTheNewestOrTheOldestOnTop)
{
    Square(RED, false);
    Square(BLUE, false);
    ParticleSystem_Draw(system_);
    EXPECT_EQ(Middle(), 0xFF0000u);
    ParticleSystem_SetDrawOrder(system_, false);
    ParticleSystem_Draw(system_);
    EXPECT_EQ(Middle(), 0x0000FFu);
    // Outside the square the screen stays black.
    EXPECT_EQ(GLTest_ScreenPixel(2, 2) & 0xFFFFFF, 0u);
}

}  // namespace
