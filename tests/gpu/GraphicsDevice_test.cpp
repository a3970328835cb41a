/*
 * Drives the graphics device on a 64 x 64 GL context and checks it from three sides: the GL calls
 * it makes, the fields it leaves in shared globals, and the pixels that come out. Render states
 * are stored in g_GPUStates and sent to GL by a flush, so the drawing tests set their states,
 * flush, and then hand triangles to the GL test helper. The globals outlive a test, which is why
 * the fixture resets the runner on both sides of each one. Tests that need a device that is not
 * started call GPU_ResetState themselves.
 */
#include "gpu/GraphicsDevice.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdlib>
#include <cstring>

#include "GLTestContext.h"
#include "gpu/GLFunctions.h"
#include "gpu/GPU.h"
#include "gpu/GPUApply.h"
#include "gpu/GPUState.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Matrix.h"
#include "gpu/TexturesM.h"
#include "host/Runner_Reset.h"

namespace {

const int SIZE = 64;

// Colours hold red in the lowest byte, then green, blue and alpha in the highest, so 0xFFFF0000 is
// opaque blue.
const uint32_t RED = 0xFF0000FF, GREEN = 0xFF00FF00, BLUE = 0xFFFF0000, BLACK = 0xFF000000;

// Gives each test a freshly started device in 2D mode. The reset in SetUp comes before the start,
// since it would otherwise undo it.
class GraphicsDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics(SIZE, SIZE));
        g_GPU3D.mode = false;
    }
    void TearDown() override
    {
        // A test may leave its own framebuffer bound, so the screen is bound again for whatever
        // runs next.
        Runner_ResetAll();
        HeadlessGL_BindScreen();
    }

    // Stores the value only; GL sees it at the next GR_FlushStates, which DrawRect calls for
    // itself.
    static void Set(int state, int32_t value) { GR_SetRenderState(&g_GPUStates, state, value); }

    // An axis-aligned rectangle of the room at depth z as two triangles,
    // drawn with the states flushed first, as the batcher does.
    static void DrawRect(float left, float top, float right, float bottom, float z, uint32_t colour)
    {
        // Both triangles run the same way round (top left, top right, bottom left, then top right,
        // bottom right, bottom left), so a cull mode keeps or drops the rectangle as a whole.
        const float v[] = {left, top, z, right, top, z, left, bottom, z, right, top, z, right, bottom, z, left, bottom, z};
        GR_FlushStates(&g_GPUStates);
        GLTest_DrawTriangles(v, 6, colour);
    }
};

TEST_F(GraphicsDeviceTest, StartUpCallOrder)
{
    // Undoes the fixture's start-up, so that the recorder sees GR_D3D_Init do the whole of it
    // again.
    GPU_ResetState();
    GLCallRecorder calls;
    ASSERT_EQ(GR_D3D_Init(nullptr, 40, 30, 1 << 3), 1);
    std::vector<std::string> names = calls.Names();
    // Only these first twelve calls are held to an exact order. What follows is found by name, so
    // extra calls between the later steps do not fail the test.
    const std::vector<std::string> opening = {"DepthRangef", "Enable",    "Disable",   "Disable",     "Disable",
                                              "Disable",     "DepthFunc", "GetString", "GetString",   "GetIntegerv",
                                              "GetString",   "GetString"};
    // Must stop the test here: with fewer names the iterator range below would run past the end.
    ASSERT_GE(names.size(), opening.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + (long)opening.size()), opening);
    const std::vector<double> disabled[] = {{GL_BLEND}, {GL_CULL_FACE}, {GL_STENCIL_TEST}, {GL_DITHER}};
    // Calls 2 to 5 are the four Disable entries of the opening, after DepthRangef at 0 and Enable
    // at 1.
    for (int i = 0; i < 4; i++) EXPECT_EQ(calls.Calls()[2 + i].args, disabled[i]);
    EXPECT_EQ(calls.Calls()[1].args, (std::vector<double>{GL_SCISSOR_TEST}));
    EXPECT_EQ(calls.Calls()[6].args, (std::vector<double>{GL_LEQUAL}));

    // Then the complete flush, the clear of all three buffers, and the
    // viewport and scissor over the display.
    auto at = [&](const std::string& name, size_t from) {
        // Each search starts where the last one ended, which is what checks the order. A name not
        // found gives names.size(), and searches from there give the same, so the single ASSERT_LT
        // on the viewport catches a gap anywhere in the chain.
        for (size_t i = from; i < names.size(); i++) {
            if (names[i] == name) return i;
        }
        return names.size();
    };
    size_t clearColour = at("ClearColor", opening.size());
    size_t clear = at("Clear", clearColour);
    size_t viewport = at("Viewport", clear);
    ASSERT_LT(viewport, names.size());
    // glClear obeys the stencil write mask, so the flush has to set the mask before the clear.
    EXPECT_LT(at("StencilMask", opening.size()), clearColour);
    EXPECT_EQ(calls.Calls()[clear].args, (std::vector<double>{GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                                                              GL_STENCIL_BUFFER_BIT}));
    // The viewport covers the 64 x 64 display, not the 40 x 30 passed to GR_D3D_Init; that size is
    // kept as the screen size.
    EXPECT_EQ(calls.Calls()[viewport].args, (std::vector<double>{0, 0, SIZE, SIZE}));
    EXPECT_EQ(calls.Calls()[viewport + 1].name, "Scissor");
    EXPECT_EQ(g_GPUDevice.graphicsUp, 1);
    EXPECT_EQ(g_GPUDevice.interpolationOption, 1);
    EXPECT_EQ(GR_GetSamplerState(&g_GPUStates, 0, SS_MAGFILTER), 0);
    EXPECT_EQ(g_GPUDevice.screenWidth, 40);
    EXPECT_EQ(g_GPUDevice.screenHeight, 30);
    float world[16], identity[16];
    GR_GetMatrix(MATRIX_WORLD, world);
    Matrix_Identity(identity);
    EXPECT_EQ(memcmp(world, identity, sizeof world), 0);
}

TEST_F(GraphicsDeviceTest, ScreenSizeIsClampedToTheDisplay)
{
    // 500 is cut to the display's 64, while 20 fits and stays. The view rectangle's height follows
    // the new size.
    GR_SetScreenSize(500, 20);
    int w, h;
    GR_GetScreenSize(&w, &h);
    EXPECT_EQ(w, SIZE);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(g_GPUDevice.viewRect[3], 20.0f);
}

TEST_F(GraphicsDeviceTest, ViewBounds)
{
    // The bounds are the upright box around the turned view. At 90 degrees the 640 x 480 view
    // turns about its centre (320, 240) and its sides swap: x runs over 320 - 240 to 320 + 240, so
    // 80 to 560, and y over 240 - 320 to 240 + 320, so -80 to 560. Fractions widen the box: a
    // right edge of 110.5 gives 111.
    struct Case {
        float x, y, w, h, angle;
        int32_t bounds[4];
    } cases[] = {
        {0, 0, 640, 480, 0, {0, 0, 640, 480}},
        {0, 0, 640, 480, 90, {80, -80, 560, 560}},
        {10.5f, 20, 100, 50, 0, {9, 19, 111, 70}},
    };
    for (const Case& c : cases) {
        GR_SetViewProjection(c.x, c.y, c.w, c.h, c.angle);
        for (int i = 0; i < 4; i++) EXPECT_EQ(g_GPUDevice.viewBounds[i], c.bounds[i]) << c.angle << " " << i;
    }
    EXPECT_EQ(g_GPUDevice.projectionKind, 1);
    EXPECT_EQ(g_GPUDevice.projectionFar, 32000.0f);
}

TEST_F(GraphicsDeviceTest, LocalViewBoundsSeeTheViewThroughTheInverseWorld)
{
    GR_SetViewProjection(0, 0, 640, 480, 0);
    float world[16];
    Matrix_Identity(world);
    // Elements 12 and 13 hold the translation. Moving the world by (100, -50) moves the view by
    // (-100, 50) in local terms, so 0..640 by 0..480 becomes -100..540 by 50..530.
    world[12] = 100;
    world[13] = -50;
    GR_SetMatrix(MATRIX_WORLD, world);
    // GR_SetMatrix alone does not make the bounds stale; the update works only when this flag is
    // set, and clears it afterwards.
    GR_MarkTransformChanged();
    GR_UpdateLocalViewBounds();
    EXPECT_EQ(g_GPUDevice.transformChanged, 0);
    const int32_t shifted[4] = {-100, 50, 540, 530};
    for (int i = 0; i < 4; i++) EXPECT_EQ(g_GPUDevice.localViewBounds[i], shifted[i]) << i;
    // Nothing is recomputed until the transform changes again.
    Matrix_BuildRotationZ(world, 90);
    GR_SetMatrix(MATRIX_WORLD, world);
    GR_UpdateLocalViewBounds();
    // Still the value from the translation, although the world matrix is now a rotation.
    EXPECT_EQ(g_GPUDevice.localViewBounds[0], -100);
    GR_MarkTransformChanged();
    GR_UpdateLocalViewBounds();
    // The inverse of the quarter turn takes (x, y) to (-y, x), so y 0..480 becomes x -480..0 and x
    // 0..640 becomes y 0..640. The tolerance of 1 is for rounding in the rotation before the
    // bounds become whole numbers.
    const int32_t turned[4] = {-480, 0, 0, 640};
    for (int i = 0; i < 4; i++) EXPECT_NEAR(g_GPUDevice.localViewBounds[i], turned[i], 1) << i;
}

TEST_F(GraphicsDeviceTest, MatricesDeriveWorldViewAndProjection)
{
    float world[16], view[16], projection[16], expected[16], wv[16], actual[16];
    Matrix_BuildRotationZ(world, 30);
    Matrix_BuildRotationX(view, 10);
    Matrix_BuildOrtho(projection, 100, 50, 1, 10);
    GR_SetMatrix(MATRIX_WORLD, world);
    GR_SetMatrix(MATRIX_VIEW, view);
    GR_SetMatrix(MATRIX_PROJECTION, projection);
    GR_SetMatrix(MATRIX_WORLD_VIEW, projection);  // derived: not set from outside
    // The order is world, then view, then projection. The comparison is by bytes, so the device
    // must also group the products this way: float products grouped differently can differ in the
    // last bits.
    Matrix_Multiply(wv, world, view);
    GR_GetMatrix(MATRIX_WORLD_VIEW, actual);
    EXPECT_EQ(memcmp(actual, wv, sizeof wv), 0);
    Matrix_Multiply(expected, wv, projection);
    GR_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, actual);
    EXPECT_EQ(memcmp(actual, expected, sizeof expected), 0);
}

TEST_F(GraphicsDeviceTest, AProjectionInATargetResendsTheCullModeReversed)
{
    Set(RS_CULLMODE, 2);
    // Sends the cull mode before recording starts, so the one FrontFace counted below comes from
    // the projection call and not from a state still waiting.
    GR_FlushStates(&g_GPUStates);
    GLCallRecorder calls;
    g_GPUApply.yFlipSign = -1;
    GR_SetViewProjection(0, 0, SIZE, SIZE, 0);
    // Without this count the loop below would pass even if no FrontFace had been sent.
    ASSERT_EQ(calls.Count("FrontFace"), 1);
    for (const GLCall& call : calls.Calls()) {
        if (call.name == "FrontFace") EXPECT_EQ(call.args[0], GL_CCW);
    }
}

// A present request made by End_Frame(1) lasts until the next Start_Frame drops it. With the
// device not started, both calls return 0 and no request is stored.
TEST_F(GraphicsDeviceTest, FramesAndThePresentRequest)
{
    EXPECT_EQ(Start_Frame(), 1);
    EXPECT_EQ(g_GPUDevice.inFrame, 1);
    EXPECT_EQ(End_Frame(0), 1);
    EXPECT_EQ(g_GPUDevice.inFrame, 0);
    EXPECT_EQ(g_GPUDevice.presentRequested, 0);
    Start_Frame();
    End_Frame(1);
    EXPECT_EQ(g_GPUDevice.presentRequested, 1);
    Start_Frame();
    EXPECT_EQ(g_GPUDevice.presentRequested, 0);
    GPU_ResetState();
    EXPECT_EQ(Start_Frame(), 0);
    EXPECT_EQ(End_Frame(1), 0);
    EXPECT_EQ(g_GPUDevice.presentRequested, 0);
}

TEST_F(GraphicsDeviceTest, NothingHappensBeforeStartUp)
{
    GPU_ResetState();
    GLCallRecorder calls;
    float m[16];
    Matrix_Identity(m);
    GR_SetMatrix(MATRIX_WORLD, m);
    GR_SetViewport(0, 0, 10, 10);
    GR_Clear(RED, 0, 1, 1.0f);
    EXPECT_TRUE(calls.Calls().empty());
    // The identity has 1 in element 0, so a 0 here shows that the matrix was refused and not
    // merely kept from GL.
    EXPECT_EQ(g_GPUDevice.matrices[MATRIX_WORLD][0], 0.0f);
}

TEST_F(GraphicsDeviceTest, ClearSetsColourAndKeepsTheStates)
{
    GLCallRecorder calls;
    // The third argument selects the buffers, and 0 selects none, so not one GL call is made.
    // Elsewhere here 1 clears colour alone and 3 adds depth and stencil.
    GR_Clear(RED, 0, 0, 1.0f);
    EXPECT_TRUE(calls.Calls().empty());
    // Four different bytes, so that swapped channels or a lost alpha would show in the pixel.
    GR_Clear(0x80402010, 0, 1, 1.0f);
    EXPECT_EQ(calls.Count("Clear"), 1);
    EXPECT_EQ(GLTest_ScreenPixel(5, 5), 0x80402010u);
    EXPECT_EQ(GLTest_ScreenPixel(SIZE - 1, SIZE - 1), 0x80402010u);
    EXPECT_EQ(g_GPUStates.depth, 0);
    EXPECT_EQ(GR_GetRenderState(&g_GPUStates, RS_BLENDENABLE), 1);
}

// The clear keeps what it touches on its own, not on the game's state stack:
// with all 32 entries in use the game's top entry and blend mode stay.
TEST_F(GraphicsDeviceTest, ClearLeavesTheGamesStateStackAlone)
{
    // Fills the stack to its limit, leaving no entry that the clear could borrow.
    for (int i = 0; i < GR_STATE_STACK_SIZE; i++) GR_PushState(&g_GPUStates);
    GR_SetBlendMode(BM_ADD);
    GR_Clear(0xFF000020, 0, 1, 1.0f);
    EXPECT_EQ(g_GPUStates.depth, GR_STATE_STACK_SIZE);
    // Shows that additive blending outlived the clear: 0x20 + 0x64 = 0x84 in red, while alpha
    // stays at 255.
    DrawRect(0, 0, SIZE, SIZE, 0, 0xFF000064);
    EXPECT_EQ(GLTest_ScreenPixel(10, 10), 0xFF000084u);
    while (g_GPUStates.depth > 0) GR_PopState(&g_GPUStates);
}

// "-intel": the clear is a quad in the clear colour over the target, unblended,
// writing the clear's depth when asked; the states, the matrices and the
// game's state stack are as they were.
TEST_F(GraphicsDeviceTest, IntelClearDrawsAQuadOverTheTarget)
{
    GR_Clear(BLACK, 0, 3, 1.0f);
    Set(RS_ZTESTENABLE, 1);
    Set(RS_ZFUNC, 2);  // less
    Set(RS_ZWRITEENABLE, 1);
    // Leaves a near depth everywhere. Unless the clear replaces it, the far rectangle drawn later
    // fails the "less" test.
    DrawRect(0, 0, SIZE, SIZE, -100, GREEN);
    // With additive blending on, a quad drawn with the game's blend state would mix with the green
    // instead of giving the exact clear colour.
    GR_SetBlendMode(BM_ADD);
    float matrices[MATRICES_MAX][16];
    memcpy(matrices, g_GPUDevice.matrices, sizeof matrices);
    int depth = g_GPUStates.depth;

    g_GPUDevice.intelClear = true;
    GLCallRecorder calls;
    GR_Clear(0x80402010, 0, 3, 1.0f);
    EXPECT_EQ(calls.Count("Clear"), 0);
    EXPECT_EQ(calls.Count("DrawArrays"), 1);
    for (auto [x, y] : {std::pair{0, 0}, {SIZE - 1, 0}, {SIZE / 2, SIZE / 2}, {SIZE - 1, SIZE - 1}}) {
        EXPECT_EQ(GLTest_ScreenPixel(x, y), 0x80402010u) << x << "," << y;
    }
    EXPECT_EQ(memcmp(matrices, g_GPUDevice.matrices, sizeof matrices), 0);
    EXPECT_EQ(g_GPUStates.depth, depth);
    EXPECT_EQ(GR_GetRenderState(&g_GPUStates, RS_BLENDENABLE), 1);
    EXPECT_EQ(GR_GetRenderState(&g_GPUStates, RS_ZTESTENABLE), 1);
    EXPECT_EQ(GR_GetRenderState(&g_GPUStates, RS_ZFUNC), 2);
    // The depth went back to the clear's: a far rectangle passes "less" again.
    Set(RS_BLENDENABLE, 0);
    DrawRect(0, 0, SIZE, SIZE, 100, RED);
    EXPECT_EQ(GLTest_ScreenPixel(30, 30), RED);
    // A colour-only clear leaves the depth alone.
    GR_Clear(BLACK, 0, 1, 1.0f);
    // The rectangle at 100 has written its depth, so one at 200 fails "less" and the cleared black
    // stays.
    DrawRect(0, 0, SIZE, SIZE, 200, RED);
    EXPECT_EQ(GLTest_ScreenPixel(30, 30), BLACK);
    g_GPUDevice.intelClear = false;
}

TEST_F(GraphicsDeviceTest, ViewportAndScissorHoldTheQuadrant)
{
    // Cleared while the viewport is still the whole screen, so the other three quadrants are known
    // to be black.
    GR_Clear(BLACK, 0, 1, 1.0f);
    // The top-right quadrant of the screen shows the whole 100 x 100 view.
    GR_SetViewport(SIZE / 2, 0, SIZE / 2, SIZE / 2);
    // 100 units now cover 32 pixels. The green rectangle overshoots the view on all sides to show
    // any spill, and the red one fills 50 units, 16 pixels: x 32 to 47, y 0 to 15.
    GR_SetViewProjection(0, 0, 100, 100, 0);
    Set(RS_BLENDENABLE, 0);
    DrawRect(-50, -50, 150, 150, 0, GREEN);
    // Only the top-left quarter of the view is red: the quadrant's own top-left.
    DrawRect(0, 0, 50, 50, 0, RED);
    EXPECT_EQ(GLTest_ScreenPixel(SIZE / 2 + 2, 2), RED);
    EXPECT_EQ(GLTest_ScreenPixel(SIZE / 2 + 20, 20), GREEN);
    EXPECT_EQ(GLTest_ScreenPixel(SIZE - 2, 2), GREEN);
    for (auto [x, y] : {std::pair{2, 2}, {SIZE - 2, SIZE - 2}, {2, SIZE - 2}, {SIZE / 2 + 2, SIZE / 2 + 2}}) {
        EXPECT_EQ(GLTest_ScreenPixel(x, y), BLACK) << x << "," << y;
    }
    // The clear is held by the scissor too.
    GR_Clear(BLUE, 0, 1, 1.0f);
    // glClear ignores the viewport, so the scissor is what keeps the blue inside the quadrant.
    EXPECT_EQ(GLTest_ScreenPixel(SIZE - 2, 2), BLUE);
    EXPECT_EQ(GLTest_ScreenPixel(2, 2), BLACK);
}

TEST_F(GraphicsDeviceTest, BlendModes)
{
    // In the first case alpha is 128, so red is 255 * 128 / 255 = 0x80 and blue keeps 255 * 127 /
    // 255 = 0x7F. In the last, full red in the source removes the background's red and leaves its
    // green and blue alone.
    struct Case {
        int mode;
        uint32_t background, source, expected;
    } cases[] = {
        {BM_NORMAL, 0xFFFF0000, 0x800000FF, 0xFF7F0080},  // 128/255 of red over blue
        {BM_ADD, 0xFF0000C8, 0xFF000064, 0xFF0000FF},     // 100 + 200 saturates
        {BM_ADD, 0xFF000020, 0x80002040, 0xFF001040},     // half of the source added
        {BM_SUBTRACT, 0xFF808080, 0xFF0000FF, 0xFF808000},
    };
    for (const Case& c : cases) {
        GR_Clear(c.background, 0, 1, 1.0f);
        GR_SetBlendMode(c.mode);
        DrawRect(0, 0, SIZE, SIZE, 0, c.source);
        uint32_t pixel = GLTest_ScreenPixel(10, 10);
        // Compares the three colour channels and leaves alpha out; a difference of 1 is allowed
        // for rounding in the blend.
        for (int shift = 0; shift < 24; shift += 8) {
            int got = (int)(pixel >> shift & 0xFF), want = (int)(c.expected >> shift & 0xFF);
            EXPECT_LE(std::abs(got - want), 1) << "mode " << c.mode << " channel " << shift / 8;
        }
    }
    // Blending off writes the source as it is.
    Set(RS_BLENDENABLE, 0);
    DrawRect(0, 0, SIZE, SIZE, 0, 0x40102030);
    EXPECT_EQ(GLTest_ScreenPixel(10, 10), 0x40102030u);
}

TEST_F(GraphicsDeviceTest, DepthTestAndDepthWrites)
{
    // A smaller z is nearer. zwrite applies to the near green rectangle only, since writes are
    // switched on again for the red one; the clear to 1.0 gives every case the same starting
    // depth.
    struct Case {
        int zfunc, zwrite;
        uint32_t expected;
    } cases[] = {
        {2, 1, GREEN},  // less: the far red rectangle loses
        {8, 1, RED},    // always
        {2, 0, RED},    // the near one wrote no depth
        {5, 1, BLACK},  // greater: both lose against the cleared depth
    };
    for (const Case& c : cases) {
        GR_Clear(BLACK, 0, 3, 1.0f);
        Set(RS_ZTESTENABLE, 1);
        Set(RS_ZFUNC, c.zfunc);
        Set(RS_ZWRITEENABLE, c.zwrite);
        DrawRect(0, 0, SIZE, SIZE, -100, GREEN);
        Set(RS_ZWRITEENABLE, 1);
        DrawRect(0, 0, SIZE, SIZE, 100, RED);
        EXPECT_EQ(GLTest_ScreenPixel(30, 30), c.expected) << c.zfunc << " " << c.zwrite;
    }
}

TEST_F(GraphicsDeviceTest, StencilMasksALaterDraw)
{
    GR_Clear(BLACK, 0, 3, 1.0f);
    Set(RS_BLENDENABLE, 0);
    Set(RS_STENCILENABLE, 1);
    // Function 8 passes everywhere, so with "replace" the left half gets stencil 1 while the right
    // half keeps the 0 of the clear. Colour writes are off, so the screen stays black.
    Set(RS_STENCILFUNC, 8);
    Set(RS_STENCILREF, 1);
    Set(RS_STENCILPASS, 3);  // replace
    GR_SetColourWriteEnable(0, 0, 0, 0);
    DrawRect(0, 0, SIZE / 2, SIZE, 0, GREEN);
    EXPECT_EQ(GLTest_ScreenPixel(5, 5), BLACK);
    GR_SetColourWriteEnable(1, 1, 1, 1);
    // Value 1 keeps the stencil as it is, so the next draw only reads the mask: red passes where
    // the stencil equals 1 and is rejected on the right.
    Set(RS_STENCILPASS, 1);
    Set(RS_STENCILFUNC, 3);  // equal
    DrawRect(0, 0, SIZE, SIZE, 0, RED);
    EXPECT_EQ(GLTest_ScreenPixel(5, 5), RED);
    EXPECT_EQ(GLTest_ScreenPixel(SIZE - 5, 5), BLACK);
    // A clear sets the stencil value given.
    GR_Clear(BLACK, 1, 3, 1.0f);
    // The right half refused red while its stencil was 0; now it holds 1 as well and takes the
    // blue.
    DrawRect(0, 0, SIZE, SIZE, 0, BLUE);
    EXPECT_EQ(GLTest_ScreenPixel(SIZE - 5, 5), BLUE);
}

// Whether the room triangle is drawn with cull mode 2, on the screen and in a
// target framebuffer (Y-flip sign -1): both must agree.
TEST_F(GraphicsDeviceTest, CullWindingIsTheSameOnScreenAndInATarget)
{
    // Both arrays name the same three corners and differ only in their order, so a difference in
    // the result comes from the winding.
    const float clockwise[] = {0, 0, 0, SIZE, 0, 0, 0, SIZE, 0};  // clockwise as seen on the screen
    const float anticlockwise[] = {0, 0, 0, 0, SIZE, 0, SIZE, 0, 0};

    GLuint framebuffer, colour;
    GL.GenFramebuffers(1, &framebuffer);
    GL.GenRenderbuffers(1, &colour);
    GL.BindRenderbuffer(GL_RENDERBUFFER, colour);
    GL.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, SIZE, SIZE);
    GL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(GL.CheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);

    for (int target = 0; target < 2; target++) {
        if (target) {
            GL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            // The framebuffer is bound directly through GL, so the sign is set by hand. It must be
            // in place before GR_SetViewProjection, which uses it for the projection and the front
            // face.
            g_GPUApply.yFlipSign = -1;
        } else {
            HeadlessGL_BindScreen();
            g_GPUApply.yFlipSign = 1;
        }
        GR_SetViewport(0, 0, SIZE, SIZE);
        GR_SetViewProjection(0, 0, SIZE, SIZE, 0);
        Set(RS_CULLMODE, 2);
        Set(RS_BLENDENABLE, 0);
        struct Case {
            const float* triangle;
            uint32_t expected;
        } cases[] = {{clockwise, GREEN}, {anticlockwise, BLACK}};
        for (const Case& c : cases) {
            GR_Clear(BLACK, 0, 1, 1.0f);
            GR_FlushStates(&g_GPUStates);
            GLTest_DrawTriangles(c.triangle, 3, GREEN);
            // The room's point (4, 4): row 4 from the top on the screen, row 4
            // from the bottom of GL's rows in a target (stored top row first).
            uint32_t pixel = target ? GLTest_ReadPixel(4, 4) : GLTest_ScreenPixel(4, 4);
            EXPECT_EQ(pixel, c.expected) << (target ? "target" : "screen");
        }
    }
    // The loop ends with this framebuffer bound. GL then falls back to framebuffer 0, and TearDown
    // binds the screen again.
    GL.DeleteFramebuffers(1, &framebuffer);
    GL.DeleteRenderbuffers(1, &colour);
}

}  // namespace
