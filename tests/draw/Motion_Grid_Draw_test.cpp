#include "draw/Motion_Grid_Draw.h"

#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "gfx/Graphics_Draw.h"
#include "world/Motion_Grid.h"

namespace {

const uint32_t BLACK = 0xFF000000, RED = 0xFF0000FF, GREEN = 0xFF008000;

// A grid of two 10 x 20 cells at (4, 6), the second blocked: each cell a
// filled rectangle of its colour, nothing around them.
TEST(MotionGridDrawTest, EachCellFillsItsRectangleInItsColour)
{
    ASSERT_TRUE(GLTest_StartDrawing(32, 32, BLACK));
    int index = Motion_GridCreate(4, 6, 2, 1, 10, 20);
    Motion_GridAddCell(index, 1, 0);
    Motion_GridDraw(index);
    Motion_GridDraw(index + 1);  // no such grid
    VertexBatch_Flush();
    const struct {
        int x, y;
        uint32_t colour;
    } probes[] = {
        {5, 7, GREEN},  {12, 24, GREEN}, {16, 7, RED},   {22, 24, RED},
        {2, 10, BLACK}, {26, 10, BLACK}, {10, 4, BLACK}, {18, 28, BLACK},
    };
    for (const auto& p : probes) EXPECT_EQ(GLTest_ScreenPixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    Motion_GridDestroyAll();
    GLTest_EndDrawing();
}

}  // namespace
