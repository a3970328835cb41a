/*
 * Drives the surface builtins through the script call interface and checks what they leave behind:
 * pixels on a 64 x 64 screen, pixels in surfaces, saved files, buffer bytes, return values and the
 * last error message. Each test starts from a reset runner with a black screen, fills one or more
 * surfaces with a flat colour, calls builtins on them and reads the outcome back. Surface ids, the
 * last error and the application surface id are global state, so tests clear the error before a
 * call whose message they compare.
 */
#include "gfx/Function_Surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/TempRoots.h"
#include "core/ValueTestSupport.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Window.h"
#include "GLTestContext.h"
#include "gfx/Surface.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/VertexBatch.h"
#include "host/Runner_Reset.h"
#include "image/PNG.h"
#include "io/Buffer_Manager.h"
#include "io/Function_Buffer.h"
#include "room/Room.h"

namespace {

const int SIZE = 64;
// Colour words hold red in the lowest byte and alpha in the highest, so RED is 0xFF0000FF, which a
// builtin returns as the number 4278190335.
const uint32_t BLACK = 0xFF000000, RED = 0xFF0000FF, WHITE = 0xFFFFFFFF;

class SurfaceBuiltinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the reset comes before the graphics start, and the window and draw
        // settings need the context that the start provides.
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics(SIZE, SIZE));
        GR_Window_Reset();  // the program-load window over the context's screen
        // With interpolation off, a scaled surface keeps hard edges, so the tests can compare
        // exact colours at its last inside pixel and the first pixel beyond it.
        GR_SetTextureInterpolation(0);
        GR_Clear(BLACK, 0, 1, 1.0f);
        room_.width = room_.height = SIZE;
        Current_Room = &room_;
    }
    void TearDown() override
    {
        // The global room pointer is dropped first because room_ is a member of the fixture and
        // dies with it; otherwise the reset would run with it set and it would dangle afterwards.
        Current_Room = nullptr;
        Runner_ResetAll();
        HeadlessGL_BindScreen();
    }

    // A size x size surface cleared to colour (a colour word).
    static int Filled(int size, uint32_t colour)
    {
        // Clearing works on the current target, so the surface is made the target for the clear
        // and the screen is restored before returning. Leaving it set would send a test's later
        // drawing into the surface.
        int id = (int)BuiltinReals(F_SurfaceCreate, {(double)size, (double)size});
        EXPECT_EQ(BuiltinReals(F_SurfaceSetTarget, {(double)id}), 1.0);
        GR_Clear(colour, 0, 1, 1.0f);
        EXPECT_EQ(BuiltinReals(F_SurfaceResetTarget, {}), 1.0);
        return id;
    }

    // Draw calls may still sit in the vertex batch, so it is flushed before the pixel is read;
    // without that the read could see the screen as it was before the draw.
    static uint32_t Screen(int x, int y)
    {
        VertexBatch_Flush();
        return GLTest_ScreenPixel(x, y);
    }

    // An absent message becomes an empty string, which lets a table row expect "" for a call that
    // must not report anything.
    static std::string LastError() { return Error_GetLastMessage() ? Error_GetLastMessage() : ""; }

    CRoom room_;
};

TEST_F(SurfaceBuiltinTest, SurfacesDrawInEveryForm)
{
    int id = Filled(8, WHITE);
    const double S = id, G = 0x00FF00;
    // The in pixel must have the expected colour and the out pixel must still be black; outX of -1
    // skips the second check, as the tiled forms cover the whole screen. The pixels sit on the far
    // edges: "ext" scales 8 x 8 by 2 and 3 from (10, 10), so it covers x 10 to 25 and y 10 to 33,
    // and (26, 10) is the first column outside. Drawing white with the blend G gives pure green,
    // 0xFF00FF00.
    struct Case {
        const char* name;
        BuiltinFunctionProc function;
        std::vector<double> args;
        int inX, inY, outX, outY;
        uint32_t colour;
    } cases[] = {
        {"plain", F_DrawSurface, {S, 10, 10}, 17, 17, 18, 10, WHITE},
        {"ext", F_DrawSurfaceExt, {S, 10, 10, 2, 3, 0, G, 1}, 25, 33, 26, 10, 0xFF00FF00},
        {"stretched", F_DrawSurfaceStretched, {S, 10, 10, 40, 4}, 49, 13, 49, 14, WHITE},
        {"stretched_ext", F_DrawSurfaceStretchedExt, {S, 10, 10, 40, 4, G, 1}, 49, 13, 50, 13, 0xFF00FF00},
        {"part", F_DrawSurfacePart, {S, 0, 0, 4, 4, 20, 20}, 23, 23, 24, 23, WHITE},
        {"part_ext", F_DrawSurfacePartExt, {S, 0, 0, 4, 4, 20, 20, 2, 2, G, 1}, 27, 27, 28, 27, 0xFF00FF00},
        {"general", F_DrawSurfaceGeneral, {S, 0, 0, 4, 4, 20, 20, 1, 1, 0, G, G, G, G, 1}, 23, 23, 24, 24, 0xFF00FF00},
        {"tiled", F_DrawSurfaceTiled, {S, 3, 3}, 63, 63, -1, -1, WHITE},
        {"tiled_ext", F_DrawSurfaceTiledExt, {S, 3, 3, 1, 1, G, 1}, 0, 40, -1, -1, 0xFF00FF00},
    };
    for (const Case& c : cases) {
        // Each case starts from black, or an out pixel could show what an earlier case drew.
        GR_Clear(BLACK, 0, 1, 1.0f);
        BuiltinReals(c.function, c.args);
        EXPECT_EQ(Screen(c.inX, c.inY), c.colour) << c.name;
        if (c.outX >= 0) EXPECT_EQ(Screen(c.outX, c.outY), BLACK) << c.name;
    }
    // The plain forms draw at the draw alpha.
    GR_Clear(BLACK, 0, 1, 1.0f);
    GR_SetAlpha(0.5f);
    BuiltinReals(F_DrawSurfaceStretched, {S, 0, 0, 10, 10});
    // White at alpha 0.5 over black is 127.5, so rounding either way is accepted.
    EXPECT_NEAR((int)(Screen(5, 5) & 0xFF), 127, 1);
    GR_Draw_Reset();
}

TEST_F(SurfaceBuiltinTest, PixelsSavesAndCopies)
{
    TempRoots roots;
    int red = Filled(4, RED);
    // The extended getter returns the whole word with alpha, the plain one drops the alpha byte:
    // 0xFF0000FF becomes 255.
    EXPECT_EQ(BuiltinReals(F_SurfaceGetPixelExt, {(double)red, 1, 1}), 4278190335.0);
    EXPECT_EQ(BuiltinReals(F_SurfaceGetPixel, {(double)red, 1, 1}), 255.0);
    EXPECT_EQ(BuiltinReals(F_SurfaceGetPixel, {(double)red, 9, 1}), 0.0);  // outside

    // Saved as read, alpha included.
    int clear = Filled(4, 0x800000FF);
    BuiltinCall save(F_SurfaceSave, {Real(clear), Str("surf/a.png")});
    EXPECT_EQ(save.Real(), 1.0);
    int length = 0, width = 0, height = 0;
    // The file buffer belongs to the caller and is released with MemoryManager_Free, while the
    // decoded pixels are released by PNG_FreeDecoded without a pointer, so they must be read
    // before that call.
    uint8_t* file = (uint8_t*)LoadSave_ReadSaveFile("surf/a.png", &length);
    ASSERT_NE(file, nullptr);
    uint8_t* pixels = PNG_Decode(file, length, &width, &height, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 4);
    // The word 0x800000FF comes back as bytes in the order red, green, blue, alpha: 0xFF first and
    // 0x80 fourth.
    EXPECT_EQ(pixels[0], 0xFF);
    EXPECT_EQ(pixels[3], 0x80);
    PNG_FreeDecoded();
    MemoryManager_Free(file);
    BuiltinCall part(F_SurfaceSavePart, {Real(red), Str("b.png"), Real(1), Real(1), Real(2), Real(3)});
    EXPECT_EQ(part.Real(), 1.0);
    // A path that climbs out of its folder is answered with 0 instead of 1.
    BuiltinCall outside(F_SurfaceSave, {Real(red), Str("../../c.png")});
    EXPECT_EQ(outside.Real(), 0.0);

    // The copy lands at (x, y) of the destination and nowhere else.
    int destination = Filled(8, BLACK);
    // The 4 x 4 source placed at (2, 2) covers 2 to 5 on both axes, so (3, 3) turns red and (7, 7)
    // stays black.
    BuiltinReals(F_SurfaceCopy, {(double)destination, 2, 2, (double)red});
    EXPECT_EQ(BuiltinReals(F_SurfaceGetPixelExt, {(double)destination, 3, 3}), 4278190335.0);
    EXPECT_EQ(BuiltinReals(F_SurfaceGetPixelExt, {(double)destination, 7, 7}), (double)BLACK);
    // The part copy moves a single pixel to (6, 0), which leaves its neighbour (7, 0) as a check
    // on the width.
    BuiltinReals(F_SurfaceCopyPart, {(double)destination, 6, 0, (double)red, 0, 0, 1, 1});
    EXPECT_EQ(BuiltinReals(F_SurfaceGetPixelExt, {(double)destination, 6, 0}), 4278190335.0);
    EXPECT_EQ(BuiltinReals(F_SurfaceGetPixelExt, {(double)destination, 7, 0}), (double)BLACK);
    // A missing source is reported and copies nothing.
    Error_ResetState();
    BuiltinReals(F_SurfaceCopy, {(double)destination, 0, 0, 99});
    EXPECT_EQ(LastError(), "Trying to use non-existing surface.");
    EXPECT_EQ(BuiltinReals(F_SurfaceGetPixelExt, {(double)destination, 0, 0}), (double)BLACK);
}

// The buffer copies read the surface's pixels, rows a gap apart, and touch
// nothing when the rows would not fit.
TEST_F(SurfaceBuiltinTest, BufferCopiesMoveTheWholeSurface)
{
    const double red = Filled(2, RED);
    const std::vector<uint8_t> R = {0xFF, 0, 0, 0xFF}, G = {0, 0xFF, 0, 0xFF}, Z = {0, 0, 0, 0};
    // Copies the buffer's current contents out, so the comparison works on a snapshot.
    auto bytes = [](int buffer) {
        IBuffer* b = Buffer_Get(buffer);
        return std::vector<uint8_t>(b->data, b->data + b->size);
    };
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    int gapped = Buffer_Create(24, 0, 1);
    // A row is 2 pixels of 4 bytes, and the gap of 4 puts the second row at byte 12. It ends at
    // byte 20, so the last 4 of the 24 bytes keep their zeros.
    BuiltinReals(F_BUFFER_Get_Surface, {(double)gapped, red, 0, 0, 4});
    EXPECT_EQ(bytes(gapped), join({R, R, Z, R, R, Z}));
    int tight = Buffer_Create(24, 0, 1);
    BuiltinReals(F_BUFFER_Get_Surface, {(double)tight, red, 0, 5, 4});  // 5 + 12 + 8 > 24
    EXPECT_EQ(bytes(tight), std::vector<uint8_t>(24, 0));

    // Writing into a surface does nothing on this platform: the call is
    // answered and the surface keeps its pixels.
    IBuffer* green = Buffer_Get(tight);
    // Green pixels fill bytes 8 to 23, exactly the two rows the next call names at offset 8 with
    // no gap. The data fits, so the unchanged red pixel is not caused by a short buffer.
    for (int i = 0; i < 4; i++) memcpy(green->data + 8 + 4 * i, G.data(), 4);
    EXPECT_EQ(BuiltinReals(F_BUFFER_Set_Surface, {(double)tight, red, 0, 8, 0}), 0.0);
    EXPECT_EQ(BuiltinReals(F_SurfaceGetPixelExt, {red, 1, 1}), 4278190335.0);
    Buffer_Reset();
}

TEST_F(SurfaceBuiltinTest, SizesQueriesAndRefusals)
{
    int id = Filled(8, BLACK);
    // The message is compared in full, and the last row must stay last: it resizes the surface to
    // 16 x 4, which the size queries and the application surface checks below rely on.
    struct Case {
        std::vector<double> args;
        double result;
        const char* message;
    } resizes[] = {
        {{(double)id, 0, 8}, 0, "Invalid surface dimensions"},
        {{(double)id, 8, 0}, 0, "Invalid surface dimensions"},
        {{(double)id, 8193, 8}, 0, "Invalid surface dimensions"},
        {{99, 8192, 8192}, 0, "Surface does not exist"},  // the size passes
        {{(double)id, 16, 4}, 1, ""},
    };
    for (const Case& c : resizes) {
        Error_ResetState();
        EXPECT_EQ(BuiltinReals(F_SurfaceResize, c.args), c.result) << c.args[1];
        EXPECT_EQ(LastError(), c.message);
    }
    EXPECT_EQ(BuiltinReals(F_SurfaceGetWidth, {(double)id}), 16.0);
    EXPECT_EQ(BuiltinReals(F_SurfaceGetHeight, {(double)id}), 4.0);
    EXPECT_EQ(BuiltinReals(F_SurfaceGetWidth, {99}), -1.0);
    EXPECT_EQ(BuiltinReals(F_SurfaceGetTexture, {99}), -1.0);
    // The call object is used here because the kind of the result matters: a live surface yields a
    // pointer value, a missing one the plain number -1.
    BuiltinCall texture(F_SurfaceGetTexture, {Real(id)});
    EXPECT_EQ(texture.Kind(), (uint32_t)KIND_PTR);
    EXPECT_EQ((intptr_t)texture.result.ptr, Surface_GetTexture(id));

    // The application surface's resize waits for room drawing.
    g_GfxSurfaces.appSurfaceId = id;
    EXPECT_EQ(BuiltinReals(F_SurfaceResize, {(double)id, 32, 24}), 1.0);
    EXPECT_EQ(g_GfxSurfaces.appSettings.resizePending, 1);
    EXPECT_EQ(g_GfxSurfaces.appSettings.resizeWidth, 32);
    EXPECT_EQ(g_GfxSurfaces.appSettings.resizeHeight, 24);
    EXPECT_EQ(Surface_Get(id)->width, 16);
    BuiltinReals(F_SurfaceFree, {(double)id});  // refused for the application surface
    EXPECT_EQ(BuiltinReals(F_SurfaceExists, {(double)id}), 1.0);
    g_GfxSurfaces.appSurfaceId = SURFACE_APP_NONE;
    BuiltinReals(F_SurfaceFree, {(double)id});
    EXPECT_EQ(BuiltinReals(F_SurfaceExists, {(double)id}), 0.0);

    // Filled restored the target after its clear, so no target is left to reset and the answer is
    // 0.
    EXPECT_EQ(BuiltinReals(F_SurfaceResetTarget, {}), 0.0);
    EXPECT_EQ(BuiltinReals(F_SurfaceCreateExt, {8, 8, 0}), -1.0);
    EXPECT_EQ(LastError(), "surface_create_ext() not supported");
    Error_ResetState();
    BuiltinReals(F_DrawSurfacePart, {99, 0, 0, 1, 1, 0, 0});
    EXPECT_EQ(LastError(), "Trying to use non-existing surface.");
    // Both draws expect the same message, so without this reset the second check could pass on the
    // first call's error.
    Error_ResetState();
    BuiltinReals(F_DrawSurface, {99, 0, 0});
    EXPECT_EQ(LastError(), "Trying to use non-existing surface.");
}

}  // namespace
