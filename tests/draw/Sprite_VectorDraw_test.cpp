#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "data/Sprite.h"
#include "data/Sprite_Vector.h"
#include "draw/Sprite_Draw.h"
#include "draw/Sprite_VectorDraw.h"
#include "gamebuild/VectorBlock.h"
#include "gfx/Function_Display.h"
#include "GLTestContext.h"
#include "gpu/GLFunctions.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/VertexBatch.h"
#include "host/Runner_Reset.h"

using namespace gamebuild;

namespace {

const uint32_t RED = 0xFF0000FFu, GREEN = 0xFF00FF00u, BLUE = 0xFFFF0000u, WHITE = 0xFFFFFFFFu,
               BLACK = 0xFF000000u;
const float PX = 20.0f;  // twentieths of a pixel

// A shape item of one solid rectangle (pixels).
VectorItemData Rectangle(uint32_t colour, float x, float y, float w, float h)
{
    VectorItemData item;
    VectorSubShapeData shape;
    VectorStyleData style;
    style.colour = colour;
    shape.styles = {style};
    shape.meshes = {VectorRectangleMesh(x * PX, y * PX, w * PX, h * PX, 0)};
    item.subShapes = {shape};
    return item;
}

// An object showing an item. A multiply of 258 makes 255 x 255 >> 8 = 254
// come out as 255 again (258 x 254 >> 8), so colours land as written.
VectorObjectData Show(int32_t item, int32_t depth, int32_t clipDepth = 0)
{
    VectorObjectData object;
    object.item = item;
    object.depth = depth;
    object.clipDepth = clipDepth;
    for (int32_t& m : object.multiply) m = 258;
    return object;
}

VectorBlock OneFrame(std::vector<VectorItemData> items, std::vector<VectorObjectData> objects, float size = 40)
{
    VectorBlock block;
    block.items = std::move(items);
    block.maxX = block.maxY = size;
    VectorFrameData frame;
    frame.objects = std::move(objects);
    block.frames = {frame};
    return block;
}

class VectorDrawTest : public ::testing::Test {
protected:
    CSprite sprite_;

    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartDrawing(64, 64, BLACK));
        GLint stencilBits = 0;
        GL.GetIntegerv(GL_STENCIL_BITS, &stencilBits);
        ASSERT_GE(stencilBits, 8) << "masks need a stencil buffer";
        GR_Clear(BLACK, 0, 3, 1.0f);
    }

    void TearDown() override
    {
        sprite_.Clear();
        GLTest_EndDrawing();
    }

    void Load(const VectorBlock& block)
    {
        std::vector<uint8_t> bytes = block.Build();
        const char* why = "";
        sprite_.Clear();
        sprite_.vectorFromChunk = 0;
        ASSERT_TRUE(sprite_.LoadVectorData(bytes.data(), (uint32_t)bytes.size(), 0, 0, &why)) << why;
        sprite_.kind = SPRITE_VECTOR;
    }

    void Draw(float x, float y, float xscale = 1, float yscale = 1, float angle = 0, float xorigin = 0,
              float yorigin = 0, int frame = 0)
    {
        Sprite_DrawVector(&sprite_, frame, 0xFFFFFF, xorigin, yorigin, x, y, xscale, yscale, angle, 1.0f);
        VertexBatch_Flush();
    }

    // The pixels at the probes, each against what the fixture puts there.
    static void ExpectPixels(const std::vector<std::pair<std::pair<int, int>, uint32_t>>& probes)
    {
        for (const auto& probe : probes) {
            EXPECT_EQ(GLTest_ScreenPixel(probe.first.first, probe.first.second), probe.second)
                << "at " << probe.first.first << ", " << probe.first.second;
        }
    }
};

TEST_F(VectorDrawTest, SolidRectangleLandsAtItsPlaceScaleAndAngle)
{
    struct Case {
        const char* name;
        float x, y, xscale, yscale, angle, xorigin, yorigin;
        int left, top, right, bottom;  // the 10 x 10 square's pixels, inclusive
    };
    const Case cases[] = {
        {"plain", 20, 12, 1, 1, 0, 0, 0, 20, 12, 29, 21},
        {"scaled about the origin", 20, 12, 2, 1.5f, 0, 5, 0, 10, 12, 29, 26},
        // Counter-clockwise on a screen whose y points down: +x goes up.
        {"turned 90 degrees", 30, 40, 1, 1, 90, 0, 0, 30, 30, 39, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GR_Clear(BLACK, 0, 3, 1.0f);
        Load(OneFrame({Rectangle(RED, 0, 0, 10, 10)}, {Show(0, 1)}));
        Draw(c.x, c.y, c.xscale, c.yscale, c.angle, c.xorigin, c.yorigin);
        int midX = (c.left + c.right) / 2, midY = (c.top + c.bottom) / 2;
        ExpectPixels({{{c.left, c.top}, RED},
                      {{c.right, c.bottom}, RED},
                      {{midX, midY}, RED},
                      {{c.left - 1, midY}, BLACK},
                      {{c.right + 1, midY}, BLACK},
                      {{midX, c.top - 1}, BLACK},
                      {{midX, c.bottom + 1}, BLACK}});
    }
}

// A right triangle fills below its diagonal only; a line part draws in its
// line colour after the fill of the same mesh.
TEST_F(VectorDrawTest, TrianglesAndLinesOfAMesh)
{
    VectorItemData item = VectorSolidShape(0, RED, {{0, 0}, {20 * PX, 0}, {0, 20 * PX}}, {0, 1, 2});
    VectorSubShapeData& shape = item.subShapes[0];
    shape.lineColours = {GREEN};
    VectorMeshData& mesh = shape.meshes[0];
    // A 2-pixel line along the top edge.
    mesh.lineColour = 0;
    mesh.linePoints = {{0, 0}, {20 * PX, 0}, {20 * PX, 2 * PX}, {0, 2 * PX}};
    mesh.lineTriangles = {0, 1, 2, 0, 2, 3};
    VectorItemData lineOnly = item;
    lineOnly.subShapes[0].meshes[0].fillStyle = -1;
    struct Case {
        const char* name;
        VectorItemData item;
        std::vector<std::pair<std::pair<int, int>, uint32_t>> probes;
    };
    const Case cases[] = {
        {"fill and line", item, {{{13, 20}, RED}, {{20, 13}, RED}, {{27, 27}, BLACK}, {{15, 10}, GREEN}, {{25, 11}, GREEN}}},
        {"line only", lineOnly, {{{13, 20}, BLACK}, {{15, 10}, GREEN}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GR_Clear(BLACK, 0, 3, 1.0f);
        Load(OneFrame({c.item}, {Show(0, 1)}));
        Draw(10, 10);
        ExpectPixels(c.probes);
    }
}

TEST_F(VectorDrawTest, ColourTransformAndTintGiveEachChannel)
{
    struct Case {
        const char* name;
        uint32_t fill;
        int32_t multiply[4], add[4];
        uint32_t tint;
        uint32_t expected;
    };
    const Case cases[] = {
        {"as written", WHITE, {258, 258, 258, 258}, {0, 0, 0, 0}, 0xFFFFFF, WHITE},
        // 128 x 254 >> 8 = 127; 64 + 255 clamps to 255.
        {"multiply and add", WHITE, {128, 258, 258, 258}, {0, 0, 64, 0}, 0xFFFFFF, 0xFFFFFF7Fu},
        {"a negative add clamps at 0", WHITE, {258, 258, 258, 258}, {-300, 0, 0, 0}, 0xFFFFFF, 0xFFFFFF00u},
        {"the draw colour tints", WHITE, {258, 258, 258, 258}, {0, 0, 0, 0}, 0x00FF00, GREEN},
        // A plain multiply of 256 with an alpha add of 1: 254 per channel, opaque.
        {"multiply 256", RED, {256, 256, 256, 256}, {0, 0, 0, 1}, 0xFFFFFF, 0xFF0000FEu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GR_Clear(BLACK, 0, 3, 1.0f);
        VectorObjectData object = Show(0, 1);
        std::copy(c.multiply, c.multiply + 4, object.multiply);
        std::copy(c.add, c.add + 4, object.add);
        Load(OneFrame({Rectangle(c.fill, 0, 0, 10, 10)}, {object}));
        Sprite_DrawVector(&sprite_, 0, c.tint, 0, 0, 10, 10, 1, 1, 0, 1.0f);
        VertexBatch_Flush();
        EXPECT_EQ(GLTest_ScreenPixel(15, 15), c.expected);
    }
}

TEST_F(VectorDrawTest, GradientFillSamplesItsTexture)
{
    // Every point maps to u = 64 / 32768 + 0.5, texel 128 of the linear
    // gradient: red to blue at ratio 128 is (127, 0, 127).
    VectorItemData item = Rectangle(WHITE, 0, 0, 10, 10);
    VectorStyleData& style = item.subShapes[0].styles[0];
    style.type = 2;
    style.gradientKind = 0;
    style.entries = {{0, RED}, {255, BLUE}};
    style.matrix = {0, 0, 64, 0, 0, 64};
    Load(OneFrame({item}, {Show(0, 1)}));
    Draw(20, 20);
    ExpectPixels({{{21, 21}, 0xFF7F007Fu}, {{28, 28}, 0xFF7F007Fu}, {{31, 25}, BLACK}});

    // Across x: a = 32768 / 200 takes the square's 200 twentieths over the
    // whole gradient, so the centre of pixel column i samples texel
    // (i + 0.5) x 25.6; c = 0 keeps rows alike. The object's red multiply of
    // 128 halves the texture's red.
    style.matrix = {32768.0f / 200.0f, 0, -16384, 0, 0, 0};
    VectorObjectData object = Show(0, 1);
    object.multiply[0] = 128;
    Load(OneFrame({item}, {object}));
    GR_Clear(BLACK, 0, 3, 1.0f);
    Draw(20, 20);
    const VectorFillStyle& loaded = sprite_.vectorItems[0].subShapes[0].fillStyles[0];
    for (int column : {0, 4, 9}) {
        SCOPED_TRACE(column);
        uint32_t texel = VectorGradient_ColourAt(&loaded, (int)((column + 0.5f) * 25.6f));
        // Vertex red (128 x 255) >> 8 = 127 scales the texel's red.
        uint32_t red = ((texel & 0xFF) * 127 + 127) / 255;
        uint32_t expected = (texel & 0xFFFFFF00u) | red;
        for (int row : {21, 28}) EXPECT_EQ(GLTest_ScreenPixel(20 + column, row), expected);
    }
}

TEST_F(VectorDrawTest, BitmapFillMapsTheItemThroughItsMatrixAndMode)
{
    // A 2 x 2 bitmap red, green / blue, white; the matrix puts one texel on
    // each 5-pixel quarter of a 10 x 10 square (0.01 texels a twentieth), or
    // two texels on each quarter (0.02), which then repeat or clamp.
    struct Case {
        const char* name;
        float scale;
        uint32_t mode;
        std::vector<std::pair<std::pair<int, int>, uint32_t>> probes;
    };
    const Case cases[] = {
        {"one texel a quarter", 0.01f, 1, {{{21, 21}, RED}, {{28, 21}, GREEN}, {{21, 28}, BLUE}, {{28, 28}, WHITE}}},
        {"repeats in mode 0", 0.02f, 0, {{{21, 21}, RED}, {{26, 21}, RED}, {{26, 26}, RED}}},
        {"repeats in mode 2", 0.02f, 2, {{{26, 21}, RED}}},
        {"clamps in mode 1", 0.02f, 1, {{{21, 21}, RED}, {{26, 21}, GREEN}, {{26, 26}, WHITE}}},
        {"clamps in mode 3", 0.02f, 3, {{{26, 21}, GREEN}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GR_Clear(BLACK, 0, 3, 1.0f);
        VectorItemData bitmap;
        bitmap.type = 2;
        bitmap.id = 5;
        bitmap.imageKind = 6;
        bitmap.width = bitmap.height = 2;
        for (uint32_t colour : {RED, GREEN, BLUE, WHITE}) {
            for (int b = 0; b < 4; b++) bitmap.data.push_back((uint8_t)(colour >> (8 * b)));
        }
        VectorItemData item = Rectangle(WHITE, 0, 0, 10, 10);
        VectorStyleData& style = item.subShapes[0].styles[0];
        style.type = 3;
        style.bitmapId = 5;
        style.mode = c.mode;
        style.matrix = {c.scale, 0, 0, 0, c.scale, 0};
        Load(OneFrame({bitmap, item}, {Show(1, 1)}));
        Draw(20, 20);
        ExpectPixels(c.probes);
    }
}

// A mask of clip depth 5 over the left half clips the bands of depth 3, 4
// and 5; the band of depth 6 is whole. The mask itself is not seen, and the
// stencil is back at 0 afterwards: a second draw gives the same picture.
TEST_F(VectorDrawTest, MaskClipsTheObjectsUpToItsClipDepth)
{
    std::vector<VectorItemData> items = {Rectangle(WHITE, 0, 0, 10, 30), Rectangle(RED, 0, 0, 20, 5),
                                         Rectangle(GREEN, 0, 5, 20, 5), Rectangle(BLUE, 0, 10, 20, 5),
                                         Rectangle(WHITE, 0, 15, 20, 5)};
    Load(OneFrame(items, {Show(0, 1, 5), Show(1, 3), Show(2, 4), Show(3, 5), Show(4, 6)}));
    const int32_t stencilBefore = GR_GetRenderState(GR_States(), RS_STENCILENABLE);
    const int32_t colourWriteBefore = GR_GetRenderState(GR_States(), RS_COLORWRITEENABLE);
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass == 0 ? "first draw" : "second draw");
        GR_Clear(BLACK, 0, 1, 1.0f);  // colour only: the stencil stays as the draw left it
        Draw(10, 10);
        ExpectPixels({{{12, 12}, RED},
                      {{12, 17}, GREEN},
                      {{12, 22}, BLUE},
                      {{12, 27}, WHITE},
                      {{25, 12}, BLACK},
                      {{25, 17}, BLACK},
                      {{25, 22}, BLACK},
                      {{25, 27}, WHITE},
                      {{12, 35}, BLACK}});
    }
    EXPECT_EQ(GR_GetRenderState(GR_States(), RS_STENCILENABLE), stencilBefore);
    EXPECT_EQ(GR_GetRenderState(GR_States(), RS_COLORWRITEENABLE), colourWriteBefore);
    // An object after the mask's depth, drawn alone, is not clipped.
    Load(OneFrame(items, {Show(0, 1, 2), Show(1, 3)}));
    GR_Clear(BLACK, 0, 1, 1.0f);
    Draw(10, 10);
    ExpectPixels({{{12, 12}, RED}, {{25, 12}, RED}});
}

TEST_F(VectorDrawTest, VisibleFlagZeroDrawsNothingEvenAsAMask)
{
    struct Case {
        const char* name;
        std::vector<VectorObjectData> objects;
        uint32_t expected;
    };
    VectorObjectData hidden = Show(0, 1);
    hidden.visible = 0;
    VectorObjectData hiddenMask = Show(0, 1, 5);
    hiddenMask.visible = 0;
    const Case cases[] = {
        {"hidden object", {hidden}, BLACK},
        {"hidden mask clips everything away", {hiddenMask, Show(0, 3)}, BLACK},
        {"shown", {Show(0, 1)}, RED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GR_Clear(BLACK, 0, 3, 1.0f);
        Load(OneFrame({Rectangle(RED, 0, 0, 10, 10)}, c.objects));
        Draw(10, 10);
        EXPECT_EQ(GLTest_ScreenPixel(15, 15), c.expected);
    }
}

// A square with fringe edges on its four sides and vectors pointing out at
// its corners: with the switch on, triangles fade out past the edges.
TEST_F(VectorDrawTest, FringeOnlyWithTheAntiAliasingSwitch)
{
    VectorItemData item = Rectangle(RED, 0, 0, 10, 10);
    VectorMeshData& mesh = item.subShapes[0].meshes[0];
    mesh.fillFringeEdges = {0, 1, 1, 2, 2, 3, 3, 0};
    // About one pixel per unit at scale 1: four pixels out.
    mesh.fillFringeVectors = {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}};
    Load(OneFrame({item}, {Show(0, 1)}));
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        Display_Switches().vectorAntialias = on;
        GR_Clear(BLACK, 0, 3, 1.0f);
        Sprite_DrawVector(&sprite_, 0, 0xFFFFFF, 0, 0, 20, 20, 1, 1, 0, 1.0f);
        EXPECT_EQ(VertexBatch_State().count, on ? 6 + 4 * 6 : 6);
        VertexBatch_Flush();
        EXPECT_EQ(GLTest_ScreenPixel(25, 25), RED);
        uint32_t outside = GLTest_ScreenPixel(18, 25);
        if (on) {
            // Part way along the fade: some red, not all of it.
            EXPECT_GT(outside & 0xFF, 0u);
            EXPECT_LT(outside & 0xFF, 0xFFu);
        } else {
            EXPECT_EQ(outside, BLACK);
        }
    }
    // Level 0: the fringe has no width and covers nothing.
    Display_Switches().vectorAntialias = 1;
    Display_Switches().vectorAntialiasLevel = 0;
    GR_Clear(BLACK, 0, 3, 1.0f);
    Draw(20, 20);
    EXPECT_EQ(GLTest_ScreenPixel(18, 25), BLACK);
}

// Vertices queued by one draw, read from the batch before it is drawn.
std::vector<VertexPosColourUV> Queued()
{
    std::vector<VertexPosColourUV> out;
    if (VertexBatch_State().stride != (int)sizeof(VertexPosColourUV)) return out;
    auto* v = (const VertexPosColourUV*)VertexBatch_State().vertices;
    out.assign(v, v + VertexBatch_State().count);
    return out;
}

TEST_F(VectorDrawTest, EntryPointsPickFramesAndTiles)
{
    // Two frames of a 50 x 50 square: red, then green.
    VectorBlock block = OneFrame({Rectangle(RED, 0, 0, 50, 50), Rectangle(GREEN, 0, 0, 50, 50)}, {Show(0, 1)}, 50);
    VectorFrameData second;
    second.objects = {Show(1, 1)};
    block.frames.push_back(second);
    Load(block);
    ASSERT_EQ(sprite_.frameCount, 2);
    ASSERT_EQ(sprite_.width, 50);
    GR_Device().cullingOff = true;

    // Frame -1 is the last one.
    Sprite_Draw(&sprite_, -1, 0xFFFFFF, 0, 0, 0.1f, 0.1f, 0, 1);
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(2, 2), GREEN);
    Sprite_DrawStretched(&sprite_, 0, 0xFFFFFF, 10, 10, 5, 5, 1);
    VertexBatch_Flush();
    ExpectPixels({{{12, 12}, RED}, {{16, 12}, BLACK}});

    // htiled only, origin (0, 0), tile 50, area 0..200, x = 30: five columns.
    VertexBatch_Reset();
    Sprite_DrawTiled(&sprite_, 0, true, false, 0xFFFFFF, 30, 100, 1, 1, 0, 0, 200, 100, 1);
    std::vector<VertexPosColourUV> vertices = Queued();
    ASSERT_EQ(vertices.size(), 5u * 6u);
    for (int column = 0; column < 5; column++) {
        float left = vertices[(size_t)column * 6].x, top = vertices[(size_t)column * 6].y;
        for (size_t i = 1; i < 6; i++) {
            left = std::min(left, vertices[(size_t)column * 6 + i].x);
            top = std::min(top, vertices[(size_t)column * 6 + i].y);
        }
        EXPECT_FLOAT_EQ(left, -20.0f + 50.0f * (float)column);
        EXPECT_FLOAT_EQ(top, 100.0f);
    }
    VertexBatch_Reset();
    Sprite_DrawTiled(&sprite_, 0, true, false, 0xFFFFFF, 30, 100, 0, 1, 0, 0, 200, 100, 1);
    EXPECT_EQ(VertexBatch_State().count, 0) << "a scale of 0 draws nothing";
    GR_Device().cullingOff = false;
}

TEST_F(VectorDrawTest, IndicesOutsideTheirArraysDrawNothingOfThatPart)
{
    struct Case {
        const char* name;
        void (*damage)(VectorBlock& block);
    };
    const Case cases[] = {
        {"triangle index past the points", [](VectorBlock& b) { b.items[0].subShapes[0].meshes[0].fillTriangles[2] = 9; }},
        {"fill style past the styles", [](VectorBlock& b) { b.items[0].subShapes[0].meshes[0].fillStyle = 3; }},
        {"line colour past the colours",
         [](VectorBlock& b) {
             VectorMeshData& mesh = b.items[0].subShapes[0].meshes[0];
             mesh.fillStyle = -1;
             mesh.lineColour = 0;
             mesh.linePoints = mesh.fillPoints;
             mesh.lineTriangles = mesh.fillTriangles;
         }},
        {"item past the items", [](VectorBlock& b) { b.frames[0].objects[0].item = 4; }},
        {"negative item", [](VectorBlock& b) { b.frames[0].objects[0].item = -1; }},
        {"bitmap style without its item", [](VectorBlock& b) { b.items[0].subShapes[0].styles[0].type = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorBlock block = OneFrame({Rectangle(RED, 0, 0, 10, 10)}, {Show(0, 1)});
        c.damage(block);
        Load(block);
        VertexBatch_Reset();
        Sprite_DrawVector(&sprite_, 0, 0xFFFFFF, 0, 0, 10, 10, 1, 1, 0, 1.0f);
        EXPECT_EQ(VertexBatch_State().count, 0);
    }
}

}  // namespace
