#include "draw/CPhysicsDebugRender.h"

#include <gtest/gtest.h>

#include <string>

#include "GLTestContext.h"
#include "physics/PhysicsTestSupport.h"

namespace {

using physicstest::PhysicsTest;

const int SIZE = 64;
const uint32_t BLACK = 0xFF000000;

// A library colour as the renderer makes it: each byte trunc(c × 256),
// low 8 bits; opaque.
uint32_t Expected(float r, float g, float b)
{
    auto byte = [](float c) { return (uint32_t)(int)(c * 256.0f) & 0xFF; };
    return 0xFF000000u | byte(b) << 16 | byte(g) << 8 | byte(r);
}

// 64 x 64 pixels cleared black, scale 0.1 (10 pixels a metre).
class PhysicsDebugDrawTest : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        LoadObjects({{}});
        MakeWorld(60, 0.1f);
        ASSERT_TRUE(GLTest_StartDrawing(SIZE, SIZE, BLACK));
    }

    void TearDown() override
    {
        VertexBatch_Flush();
        PhysicsTest::TearDown();
        HeadlessGL_BindScreen();
    }

    static uint32_t Pixel(int x, int y)
    {
        VertexBatch_Flush();
        return GLTest_ScreenPixel(x, y);
    }

    // Whether any pixel of the box (inclusive) is not black.
    static bool AnyLit(int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y <= y1; y++) {
            for (int x = x0; x <= x1; x++) {
                if (Pixel(x, y) != BLACK) return true;
            }
        }
        return false;
    }

    void Clear() { GR_Clear(BLACK, 0, 1, 1.0f); }
};

TEST_F(PhysicsDebugDrawTest, ShapesFillTheirPixelsAndOtherFlagsDrawNothingOfThem)
{
    CInstance* box = Add(0, 32, 32);
    BindBox(box, 10, 10, 0);  // static: the library draws it in (0.5, 0.9, 0.5)
    const uint32_t fill = Expected(0.5f, 0.9f, 0.5f);
    const struct {
        double flags;
        bool drawn;
    } cases[] = {{1, true}, {1 | 2, true}, {16, false}, {32, false}, {2, false}};
    for (const auto& c : cases) {
        Clear();
        Call("physics_world_draw_debug", {c.flags});
        for (int y = 0; y < SIZE; y++) {
            for (int x = 0; x < SIZE; x++) {
                bool inside = x > 22 && x < 42 && y > 22 && y < 42;
                bool outside = x < 21 || x > 43 || y < 21 || y > 43;
                if (inside) ASSERT_EQ(Pixel(x, y), c.drawn ? fill : BLACK) << c.flags << ": " << x << "," << y;
                if (outside) ASSERT_EQ(Pixel(x, y), BLACK) << c.flags << ": " << x << "," << y;
            }
        }
        // The draw colour stays the last shape's.
        if (c.drawn) EXPECT_EQ(GR_GetColour() & 0xFFFFFF, fill & 0xFFFFFF);
    }
    // The renderer lives only through the call: the library world keeps none.
    Clear();
    world->world->DebugDraw();
    EXPECT_FALSE(AnyLit(0, 0, SIZE - 1, SIZE - 1));
}

TEST_F(PhysicsDebugDrawTest, LibraryColoursTakeEachByteTimes256)
{
    const b2Vec2 square[] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};  // pixels 10 to 20
    const struct {
        b2Color colour;
        uint32_t pixel;
    } cases[] = {
        {b2Color(1, 0.5f, 0), 0xFF008000},  // 1 x 256 wraps to 0
        {b2Color(0.25f, 1, 0.999f), 0xFFFF0040},
        {b2Color(0.5f, 0.9f, 0.5f), Expected(0.5f, 0.9f, 0.5f)},
    };
    CPhysicsDebugRender render(world);
    for (const auto& c : cases) {
        render.DrawSolidPolygon(square, 4, c.colour);
        EXPECT_EQ(Pixel(15, 15), c.pixel);
    }
    // Fewer than 3 vertices: nothing, not even the colour.
    Clear();
    GR_SetColour(0x123456);
    render.DrawSolidPolygon(square, 2, b2Color(0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(AnyLit(8, 8, 22, 22));
    EXPECT_EQ(GR_GetColour() & 0xFFFFFF, 0x123456u);
}

TEST_F(PhysicsDebugDrawTest, CentresOfMassAndJointsHaveTheirFlags)
{
    CInstance* body = Add(0, 32, 32);
    BindBox(body, 2, 2, 1);
    CInstance* left = Add(0, 10, 55);
    CInstance* right = Add(0, 54, 55);
    BindBox(left, 1, 1, 0);
    BindBox(right, 1, 1, 0);
    world->CreateDistanceJoint(left->physicsObject, right->physicsObject, 10, 55, 54, 55, false);
    // The body's axes, 0.4 m (4 pixels) long: x red, y blue.
    Call("physics_world_draw_debug", {4});
    EXPECT_EQ(Pixel(34, 32), 0xFF0000FFu);
    EXPECT_EQ(Pixel(32, 34), 0xFFFF0000u);
    EXPECT_FALSE(AnyLit(20, 50, 44, 60));
    Clear();
    Call("physics_world_draw_debug", {2});
    EXPECT_TRUE(AnyLit(30, 54, 34, 56));  // the joint's line between the anchors
    EXPECT_FALSE(AnyLit(28, 28, 36, 36));
}

TEST_F(PhysicsDebugDrawTest, AnInstanceDrawsItsCirclesPolygonsAndJointMarks)
{
    CInstance* wheel = Add(0, 32, 32);
    int circle = (int)Call("physics_fixture_create", {});
    Call("physics_fixture_set_circle_shape", {(double)circle, 10});
    Call("physics_fixture_set_density", {(double)circle, 1});
    int edge = (int)Call("physics_fixture_create", {});
    Call("physics_fixture_set_edge_shape", {(double)edge, -20, 15, 20, 15});
    ASSERT_EQ(Call("physics_fixture_bind", {(double)circle, -1}, wheel), 0);
    ASSERT_EQ(Call("physics_fixture_bind", {(double)edge, -1}, wheel), 1);
    CInstance* box = Add(0, 10, 10);
    BindBox(box, 2, 2, 0);
    world->CreateRevoluteJoint(wheel->physicsObject, box->physicsObject, 20, 20, 0, 0, false, 0, 0, false, false);
    GR_SetColour(0x00FF00);
    Error_ResetState();
    Call("physics_draw_debug", {}, wheel);
    EXPECT_EQ(Error_GetLastMessage(), nullptr);
    // The circle's outline around the body's position, not its inside.
    EXPECT_TRUE(AnyLit(41, 31, 42, 33));
    EXPECT_TRUE(AnyLit(31, 21, 33, 23));
    EXPECT_FALSE(AnyLit(28, 28, 36, 36));
    // The edge is not drawn.
    EXPECT_FALSE(AnyLit(14, 46, 50, 48));
    // The revolute joint's cross at its anchor, in the draw colour.
    for (int xy : {18, 19, 20, 21}) {
        EXPECT_EQ(Pixel(xy, xy), 0xFF00FF00u) << xy;
        EXPECT_EQ(Pixel(xy, 39 - xy), 0xFF00FF00u) << xy;
    }
    // A box's outline of four lines: the box at (10, 10) has no joint mark
    // of its own beyond the same cross.
    Clear();
    Call("physics_draw_debug", {}, box);
    EXPECT_EQ(Pixel(12, 10), 0xFF00FF00u);
    EXPECT_EQ(Pixel(10, 10), BLACK);
    EXPECT_EQ(Pixel(20, 20), 0xFF00FF00u);
    // Without a physics body nothing is drawn; without a world, the message.
    Clear();
    CInstance* bare = Add(0, 32, 32);
    Call("physics_draw_debug", {}, bare);
    EXPECT_FALSE(AnyLit(0, 0, SIZE - 1, SIZE - 1));
    EXPECT_EQ(Error_GetLastMessage(), nullptr);
    delete room->physicsWorld;
    room->physicsWorld = nullptr;
    Call("physics_draw_debug", {}, bare);
    EXPECT_EQ(LastError(), "The current room does not have a physics world representation");
}

}  // namespace
