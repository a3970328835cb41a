/*
 * Checks how textures are sized, realised in GL, bound, flushed, updated and freed, and how render
 * targets are stacked. A texture made from pixels or from a file is held in memory until its first
 * bind or draw realises it, while a render target is realised when it is made. The tests judge
 * this by the pixels drawn, the GL calls recorded and the console text. Texture, sampler and
 * capability state is global, so the fixture starts graphics before each test and resets the
 * runner afterwards.
 */
#include "gpu/TexturesM.h"

#include <vector>

#include "GLTestContext.h"
#include "gpu/GLFunctions.h"
#include "gpu/GPUApply.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "host/Runner_Reset.h"
#include "image/ImageFixtures.h"

namespace {

class TexturesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(GLTest_StartGraphics(64, 64)); }
    void TearDown() override { Runner_ResetAll(); }
};

std::vector<uint32_t> Pattern(int width, int height)
{
    std::vector<uint32_t> pixels((size_t)width * height);
    for (int y = 0; y < height; y++) {
        // The colour tells the position: red is x * 16 and green y * 16, so (2, 1) is 0xFF001020.
        // Both coordinates must stay below 16 to fit their byte.
        for (int x = 0; x < width; x++) pixels[(size_t)y * width + x] = 0xFF000000u | (uint32_t)(x * 16) | (uint32_t)(y * 16) << 8;
    }
    return pixels;
}

TEST_F(TexturesTest, StoresArePowersOfTwoExceptRenderTargetsOnNonPowerOfTwoDevices)
{
    // A fixed limit keeps the expected sizes independent of the device.
    SetMaxTextureSize(4096);
    struct Case {
        int width, height;
        uint32_t flags;
        // A storeWidth of 0 marks a size that must be refused.
        int storeWidth, storeHeight;
    } cases[] = {
        {100, 60, 0, 128, 64},
        {3000, 10, 0, 4096, 16},  // whole, not cut to 2048
        {3000, 10, NEW_TEXTURE_RENDER_TARGET, 3000, 10},
        {4096, 3, 0, 4096, 4},
        {5000, 3, 0, 0, 0},  // past the device's largest side: refused
        {3, 5000, NEW_TEXTURE_RENDER_TARGET, 0, 0},
        {1, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " flags " << c.flags);
        DebugConsoleCapture console;
        GLTexture* texture = NewTexture(c.width, c.height, 1, c.flags, TEXTURE_FORMAT_RGBA8);
        if (c.storeWidth == 0) {
            EXPECT_EQ(texture, nullptr);
            EXPECT_NE(console.text.find("the largest side is 4096"), std::string::npos) << console.text;
            continue;
        }
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(TextureWidth(texture), c.storeWidth);
        EXPECT_EQ(TextureHeight(texture), c.storeHeight);
        // The only flag used in the table is the render target one, so flags also tells whether
        // the texture is realised at once and has a framebuffer.
        EXPECT_EQ(c.flags != 0, TextureIsRealised(texture));
        EXPECT_EQ(c.flags != 0, texture->framebuffer != TEXTURE_NO_NAME);
        FreeTexture(texture);
    }
}

TEST_F(TexturesTest, PixelsArePaddedWithTransparentBlackAndDrawnExactly)
{
    std::vector<uint32_t> image = Pattern(5, 3);
    TextureInfo info;
    DebugConsoleCapture console;
    GLTexture* texture = CreateTextureFromPixels(image.data(), 5, 3, &info);
    ASSERT_NE(texture, nullptr);
    // The info gives the size of the store, not of the 5 x 3 image.
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.height, 4);
    EXPECT_EQ(console.text, "Check TextureID\nfinished(2)!!\n");
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 8; x++) {
            // The row length changes from 5 to 8, so image pixel (2, 1) moves from index 7 to
            // index 10. A plain block copy would shear the picture.
            uint32_t expected = x < 5 && y < 3 ? image[(size_t)y * 5 + x] : 0u;
            EXPECT_EQ(texture->pixelStore[y * 8 + x], expected) << x << "," << y;
        }
    }
    // Cleared so that the next check sees only what the first draw, which realises the texture,
    // writes.
    console.text.clear();
    // The whole store drawn 1:1 at (10, 20): each texel on one pixel.
    GLTest_DrawTexture(texture, 10, 20, 8, 4);
    EXPECT_EQ(console.text, "Texture #1 8,4\nTexture #2 8,4\n");
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 8; x++) {
            uint32_t expected = x < 5 && y < 3 ? image[(size_t)y * 5 + x] : 0u;
            EXPECT_EQ(GLTest_ScreenPixel(10 + x, 20 + y), expected) << x << "," << y;
        }
    }
}

TEST_F(TexturesTest, BadSizesAreRefusedWithoutTouchingGL)
{
    struct Case {
        int width, height;
        uint32_t flags;
    } cases[] = {
        {0, 10, 0}, {10, 0, 0}, {-1, 5, 0}, {8193, 1, 0}, {0, 0, NEW_TEXTURE_RENDER_TARGET},
        {-4, 4, NEW_TEXTURE_RENDER_TARGET}, {4, 100000, NEW_TEXTURE_RENDER_TARGET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        DebugConsoleCapture console;
        GLCallRecorder calls;
        EXPECT_EQ(NewTexture(c.width, c.height, 1, c.flags, TEXTURE_FORMAT_RGBA8), nullptr);
        // Sizes are judged before GL is called at all, so a refusal leaves no GL object to clean
        // up.
        EXPECT_TRUE(calls.Calls().empty());
        EXPECT_NE(console.text.find("NewTexture(): refused"), std::string::npos);
    }
    // With the limit lowered to 64, a width of 65 is one too many even for a render target.
    SetMaxTextureSize(64);
    EXPECT_EQ(NewTexture(65, 8, 1, NEW_TEXTURE_RENDER_TARGET, TEXTURE_FORMAT_RGBA8), nullptr);
    // The functions that work with indices report failure as -1, where NewTexture gives null.
    EXPECT_EQ(GR_Texture_Create(0, 8, true, false, GR_TEXTURE_FORMAT_32BIT), -1);
    EXPECT_EQ(GR_Texture_Create(8, -8, false, false, GR_TEXTURE_FORMAT_32BIT), -1);
    uint32_t pixel = 0xFFFFFFFFu;
    EXPECT_EQ(CreateTextureFromPixels(&pixel, 0, 1, nullptr), nullptr);
}

TEST_F(TexturesTest, AStageIsBoundOnlyWhenItChanges)
{
    uint32_t pixel = 0xFF0000FFu;
    GLTexture* a = CreateTextureFromPixels(&pixel, 1, 1, nullptr);
    GLTexture* b = CreateTextureFromPixels(&pixel, 1, 1, nullptr);
    BindTexture(0, b);  // realised on first use
    BindTexture(0, a);
    // Both textures have been bound once by now, so the binds made while realising them are not
    // counted below.
    GLCallRecorder calls;
    int swaps = g_GPUTextures.swaps;
    BindTexture(0, a);
    EXPECT_EQ(calls.Count("BindTexture"), 0);
    BindTexture(0, b);
    BindTexture(0, b);
    EXPECT_EQ(calls.Count("BindTexture"), 1);
    EXPECT_EQ(g_GPUTextures.swaps, swaps + 1);
    // Another stage needs its unit made active as well, and b is bound again there although stage
    // 0 already has it.
    BindTexture(3, b);
    EXPECT_EQ(calls.Count("ActiveTexture"), 1);
    EXPECT_EQ(BoundTexture(3), b);
    BindTexture(8, a);  // no such stage
    // One bind for stage 0 and one for stage 3: the call for stage 8 added none.
    EXPECT_EQ(calls.Count("BindTexture"), 2);
    FreeTexture(b);
    // Freeing a texture also empties the stage it was on, so no stage keeps a pointer to freed
    // memory.
    EXPECT_EQ(BoundTexture(0), nullptr);
}

TEST_F(TexturesTest, TheFrameEndLeavesTheActiveUnitKnown)
{
    uint32_t pixel = 0xFF0000FFu;
    GLTexture* a = CreateTextureFromPixels(&pixel, 1, 1, nullptr);
    GLTexture* b = CreateTextureFromPixels(&pixel, 1, 1, nullptr);
    Start_Frame();
    BindTexture(0, a);
    // The first frame uses two units, so the active unit is no longer the first one when it ends.
    BindTexture(1, a);
    End_Frame(0);
    Start_Frame();
    // This bind has to reach unit 1 whatever unit the frame end left active. If the remembered
    // unit were out of date, b would land on another one.
    BindTexture(1, b);
    GLint unit = 0, name = 0;
    // GL itself is asked, since the remembered state could be wrong without showing it.
    GL.GetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    GL.GetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    EXPECT_EQ(unit, GL_TEXTURE1);
    EXPECT_EQ((GLuint)name, b->glName);
    End_Frame(0);
}

TEST_F(TexturesTest, NonPowerOfTwoTexturesAreSampledWithClamping)
{
    // Sides of 3 and 5 are kept because this is a render target. A plain texture would get a 4 x 8
    // store.
    GLTexture* odd = NewTexture(3, 5, 1, NEW_TEXTURE_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    ASSERT_NE(odd, nullptr);
    EXPECT_TRUE(odd->flags & TEXTURE_NPOT);
    struct Case {
        int u, v;
    } cases[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "u " << c.u << " v " << c.v);
        BindTexture(0, odd);
        // Both address settings are tried on each axis, and any wrap mode sent must still be
        // clamping.
        g_GPUApply.samplerAddressU[0] = c.u;
        g_GPUApply.samplerAddressV[0] = c.v;
        GLCallRecorder calls;
        ApplySamplerToBoundTexture();
        for (const GLCall& call : calls.Calls()) {
            if (call.args[1] == GL_TEXTURE_WRAP_S || call.args[1] == GL_TEXTURE_WRAP_T) {
                EXPECT_EQ(call.args[2], GL_CLAMP_TO_EDGE);
            }
        }
    }
}

TEST_F(TexturesTest, FlushedTexturesComeBackFromTheirData)
{
    std::vector<uint32_t> image = Pattern(4, 4);
    GLTexture* plain = CreateTextureFromPixels(image.data(), 4, 4, nullptr);
    GLTest_DrawTexture(plain, 0, 0, 4, 4);
    // Flushing drops the GL side only. The pixels stay in memory, so the next draw can realise the
    // texture again.
    FlushTexture(plain);
    EXPECT_FALSE(TextureIsRealised(plain));
    // The first drawing is painted over, so the pixels checked below must come from the second.
    GR_Clear(0xFF00FF00u, 0, 1, 1.0f);
    GLTest_DrawTexture(plain, 0, 0, 4, 4);
    EXPECT_TRUE(TextureIsRealised(plain));
    for (int i = 0; i < 16; i++) EXPECT_EQ(GLTest_ScreenPixel(i % 4, i / 4), image[i]);

    GLTexture* target = NewTexture(8, 8, 1, NEW_TEXTURE_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    ASSERT_TRUE(PushFramebuffer());
    ASSERT_TRUE(SetRenderTarget(0, target));
    GR_Clear(0xFF0000FFu, 0, 1, 1.0f);
    EXPECT_EQ(GLTest_ReadPixel(1, 1), 0xFF0000FFu);
    ASSERT_TRUE(PopFramebuffer());
    // A render target has no copy in memory, so its red is lost and it comes back cleared to 0,
    // with a framebuffer again.
    FlushTexture(target);
    RealiseTexture(target, true);
    ASSERT_NE(target->framebuffer, TEXTURE_NO_NAME);
    ASSERT_TRUE(PushFramebuffer());
    ASSERT_TRUE(SetRenderTarget(0, target));
    EXPECT_EQ(GLTest_ReadPixel(1, 1), 0u);
    ASSERT_TRUE(PopFramebuffer());
}

TEST_F(TexturesTest, TheFramebufferStackHoldsOneHundredLevels)
{
    GLTexture* target = NewTexture(4, 4, 1, NEW_TEXTURE_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    EXPECT_EQ(g_GPUApply.yFlipSign, 1);
    int pushes = 0;
    while (PushFramebuffer()) pushes++;
    // The screen takes the first of the hundred levels, which leaves room for 99 pushes. The next
    // push returns false and changes nothing.
    EXPECT_EQ(pushes, 99);
    EXPECT_EQ(g_GPUTextures.framebuffers.level, 99);
    ASSERT_TRUE(SetRenderTarget(0, target));
    // The sign is 1 for the screen and -1 while a texture is the target. Popping back to the
    // screen must restore it.
    EXPECT_EQ(g_GPUApply.yFlipSign, -1);
    EXPECT_EQ(g_GPUTextures.framebuffers.current, target->framebuffer);
    int pops = 0;
    while (PopFramebuffer()) pops++;
    EXPECT_EQ(pops, 99);
    EXPECT_FALSE(PopFramebuffer());
    EXPECT_EQ(g_GPUApply.yFlipSign, 1);
    EXPECT_EQ(g_GPUTextures.framebuffers.current, HeadlessGL_ScreenFramebuffer());
    // The tracked framebuffer and GL's own binding have to agree.
    GLint bound = 0;
    GL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((uint32_t)bound, HeadlessGL_ScreenFramebuffer());
    // Targets other than 0, and a texture with no framebuffer, are refused.
    uint32_t pixel = 0;
    GLTexture* plain = CreateTextureFromPixels(&pixel, 1, 1, nullptr);
    EXPECT_FALSE(SetRenderTarget(1, target));
    EXPECT_FALSE(SetRenderTarget(0, plain));
    EXPECT_FALSE(SetRenderTarget(0, nullptr));
    // The refused calls must not have flipped the sign.
    EXPECT_EQ(g_GPUApply.yFlipSign, 1);
}

TEST_F(TexturesTest, AnIncompleteFramebufferIsReportedAndNotUsed)
{
    GLCallRecorder calls;
    // Each completeness check now fails, so the error path runs whatever the driver supports.
    GL.CheckFramebufferStatus = [](GLenum) -> GLenum { return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT; };
    DebugConsoleCapture console;
    EXPECT_EQ(NewTexture(8, 8, 1, NEW_TEXTURE_RENDER_TARGET, TEXTURE_FORMAT_RGBA8), nullptr);
    EXPECT_EQ(GR_Texture_Create(8, 8, true, false, GR_TEXTURE_FORMAT_32BIT), -1);
    // The status is printed twice, in hexadecimal and in decimal: 0x8cd6 is 36054.
    EXPECT_NE(console.text.find("CreateTexture(): Ooops frame buffer Kaput(1) 0x8cd6 (36054)\n"), std::string::npos);
    // Two attempts were made, and each must delete the framebuffer it created. Nothing is cleared,
    // as neither target was usable.
    EXPECT_EQ(calls.Count("DeleteFramebuffers"), 2);
    EXPECT_EQ(calls.Count("Clear"), 0);
}

TEST_F(TexturesTest, SeparateStencilBuffersAreNamedOnTheConsole)
{
    // Set before the target is made, since these caps decide whether depth and stencil share a
    // buffer. With the packed format off, the stencil gets one of its own.
    g_GPUCaps.packedDepthStencilSupported = 0;
    g_GPUCaps.stencil8Supported = 1;
    DebugConsoleCapture console;
    GLTexture* target = NewTexture(8, 8, 1, NEW_TEXTURE_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    std::string expected = "StencilID: ";
    // Only the start is compared, because the number after it is a name chosen by GL.
    ASSERT_EQ(console.text.compare(0, expected.size(), expected), 0) << console.text;
    FreeTexture(target);
}

TEST_F(TexturesTest, EncodedPagesKeepTheirSizeAndDrawExactly)
{
    PNGFixture png;
    png.width = 6;
    png.height = 2;
    for (int y = 0; y < 2; y++) {
        Bytes row;
        // Red is 40 * x and green 100 * y, at most 200 and 100, so each pixel differs and fits its
        // bytes.
        for (int x = 0; x < 6; x++) row.insert(row.end(), {(uint8_t)(40 * x), (uint8_t)(100 * y), 7, 255});
        png.rows.push_back(row);
    }
    Bytes file = png.Encode();
    TextureInfo info;
    GLTexture* texture = CreateTextureFromData(file.data(), (int)file.size(), &info, 0, 0, false);
    // Unlike raw pixels, an encoded page is not padded: 6 stays 6 rather than becoming 8.
    EXPECT_EQ(info.width, 6);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(texture->flags & TEXTURE_KEEP_FULL_SIZE, TEXTURE_KEEP_FULL_SIZE);
    DebugConsoleCapture console;
    // A part of the page, as a page entry names it: columns 2..4.
    GLTest_DrawTexture(texture, 30, 30, 3, 2, 2.0f / 6, 0.0f, 5.0f / 6, 1.0f);
    EXPECT_EQ(console.text, "Texture #3 6,2\n");
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 3; x++) {
            // Screen column x shows page column x + 2, so the first red value is 80. The wanted
            // word has red in its lowest byte.
            uint32_t expected = (uint32_t)(40 * (x + 2)) | (uint32_t)(100 * y) << 8 | 7u << 16 | 0xFF000000u;
            EXPECT_EQ(GLTest_ScreenPixel(30 + x, 30 + y), expected);
        }
    }
    // Data that is no image: 1 x 1, never realised.
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    GLTexture* none = CreateTextureFromData(junk, 8, &info, 0, 0, false);
    EXPECT_EQ(info.width, 1);
    console.text.clear();
    // The data is only decoded at the bind, so this is where the failure is reported.
    BindTexture(1, none);
    EXPECT_FALSE(TextureIsRealised(none));
    EXPECT_EQ(console.text, "FAILED\n");
    // A damaged PNG stays unrealised and is tried again at the next bind.
    Bytes broken(file.begin(), file.begin() + 40);
    // Forty bytes cover the PNG signature (8) and the header chunk (25) but not the image data, so
    // it is decoding that fails.
    GLTexture* damaged = CreateTextureFromData(broken.data(), (int)broken.size(), &info, 0, 0, false);
    console.text.clear();
    BindTexture(2, damaged);
    EXPECT_FALSE(TextureIsRealised(damaged));
    EXPECT_NE(console.text.find("LoadTextureFromPNG :: a PNG error occured"), std::string::npos);
}

TEST_F(TexturesTest, SubImageUpdatesAreClippedToTheStore)
{
    std::vector<uint32_t> image(16, 0xFF000000u);
    GLTexture* texture = CreateTextureFromPixels(image.data(), 4, 4, nullptr);
    EXPECT_EQ(GR_Texture_UpdateSubImage(texture, 0, 0, 2, 2), 1);  // not realised: sent whole later
    RealiseTexture(texture, true);
    // Changed in memory after realising, so GL shows the new last texel only if an update reaches
    // it.
    texture->pixelStore[3 * 4 + 3] = 0xFFFFFFFFu;
    struct Case {
        // The first block is cut to 2 x 2 at (2, 2) and the last to the whole store. The second
        // ends before column 0 and the third starts at the width of 4, so nothing is left to send,
        // yet the call still returns 1.
        int x, y, w, h, sent;
    } cases[] = {{2, 2, 10, 10, 1}, {-5, -5, 2, 2, 0}, {4, 0, 1, 1, 0}, {-1, -1, 5, 5, 1}};
    for (const Case& c : cases) {
        GLCallRecorder calls;
        EXPECT_EQ(GR_Texture_UpdateSubImage(texture, c.x, c.y, c.w, c.h), 1);
        EXPECT_EQ(calls.Count("TexSubImage2D"), c.sent);
    }
    GLTest_DrawTexture(texture, 0, 0, 4, 4);
    EXPECT_EQ(GLTest_ScreenPixel(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(GR_Texture_UpdateSubImage(nullptr, 0, 0, 1, 1), 0);
}

TEST(TextureSizes, NextPowerOfTwoStopsAtTheMaximum)
{
    // This test runs without the fixture, so it saves the global display record and puts it back
    // itself.
    DisplayRecord saved = g_GPUTextures.display;
    SetMaxTextureSize(1024);
    struct Case {
        // Sizes round up to a power of two, so 65 gives 128, but stop at the maximum, so 1025
        // gives 1024. Even 0 gives 1.
        int n, size;
    } cases[] = {{0, 1}, {1, 1}, {3, 4}, {64, 64}, {65, 128}, {1024, 1024}, {1025, 1024}, {100000, 1024}};
    for (const Case& c : cases) EXPECT_EQ(NextPowerOfTwoTextureSize(c.n), c.size) << c.n;
    // With no maximum set the result is 0, which overrides the smallest size of 1.
    SetMaxTextureSize(0);
    EXPECT_EQ(NextPowerOfTwoTextureSize(5), 0);
    g_GPUTextures.display = saved;
}

}  // namespace
