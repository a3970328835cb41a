#include "draw/Font_Draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Colour.h"
#include "data/Sprite.h"
#include "gfx/FontTestSupport.h"
#include "gfx/Font_Class.h"
#include "gfx/Graphics_TextureDraw.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TPageEntry.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"

using namespace fonttest;

namespace {

std::u16string Text(const char16_t* text) { return std::u16string(text); }
const uint16_t* Units(const std::u16string& text) { return (const uint16_t*)text.c_str(); }

// The batch's kind and texture when last read.
int g_batchKind = -1;
const GLTexture* g_batchTexture;

// The vertices queued in the batch, which is then flushed.
std::vector<VertexPosColourUV> Flushed()
{
    std::vector<VertexPosColourUV> vertices;
    const VertexBatchRecord& batch = VertexBatch_State();
    g_batchKind = batch.kind;
    g_batchTexture = batch.texture;
    if (batch.kind >= 0 && batch.format == 24) {
        const VertexPosColourUV* queued = (const VertexPosColourUV*)batch.vertices;
        vertices.assign(queued, queued + batch.count);
    }
    VertexBatch_Flush();
    return vertices;
}

// The corner colours (top-left, top-right, bottom-right, bottom-left) of the
// quad whose six vertices start at first.
std::vector<uint32_t> Corners(const std::vector<VertexPosColourUV>& v, size_t first)
{
    return {v[first].colour, v[first + 1].colour, v[first + 2].colour, v[first + 4].colour};
}

class TextTest : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        texture_ = GR_Texture_Create(256, 128, false, false, GR_TEXTURE_FORMAT_32BIT);
        // 'A' at (10, 20) 6 x 9, 'B' at (20, 20) 8 x 9, on a page entry
        // whose source starts at (0, 0); the built-in font widens by 0.5.
        const uint8_t table[] = {10, 20, 6, 9, 20, 20, 8, 9};
        font_ = Font_ConstructDefault(table, 'A', 'B', texture_);
    }
    void TearDown() override
    {
        delete font_;
        FontTest::TearDown();
    }

    int texture_ = -1;
    CFontLC* font_ = nullptr;
};

TEST_F(TextTest, GlyphQuadsGoToTheBatchInTriangleOrder)
{
    GR_3D().depth2D = 3.0f;
    Font_DrawText(font_, Units(Text(u"AB")), 0x123456, 100, 50, 0.5f);
    std::vector<VertexPosColourUV> v = Flushed();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(g_batchTexture, GR_Texture_Get(texture_));
    EXPECT_EQ(g_batchKind, PR_TRIANGLELIST);
    // Top-left, top-right, bottom-right, bottom-right, bottom-left, top-left.
    const float corners[6][2] = {{99.5f, 49.5f}, {106.5f, 49.5f}, {106.5f, 59.5f},
                                 {106.5f, 59.5f}, {99.5f, 59.5f},  {99.5f, 49.5f}};
    const float uv[6][2] = {{9.5f / 256, 19.5f / 128}, {16.5f / 256, 19.5f / 128}, {16.5f / 256, 29.5f / 128},
                            {16.5f / 256, 29.5f / 128}, {9.5f / 256, 29.5f / 128},  {9.5f / 256, 19.5f / 128}};
    for (int i = 0; i < 6; i++) {
        EXPECT_FLOAT_EQ(v[(size_t)i].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(v[(size_t)i].y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(v[(size_t)i].u, uv[i][0]) << i;
        EXPECT_FLOAT_EQ(v[(size_t)i].v, uv[i][1]) << i;
        EXPECT_EQ(v[(size_t)i].z, 3.0f);
        EXPECT_EQ(v[(size_t)i].colour, 0x7F123456u);
    }
    // The pen moved by 'A''s shift of 6.
    EXPECT_FLOAT_EQ(v[6].x, 105.5f);

    // The font's own scales; without expansion and without a page entry the
    // texture coordinates are the glyph's own.
    VertexBatch_Reset();
    font_->xscale = 2;
    font_->yscale = 3;
    font_->expansion = 0;
    font_->pageEntry = nullptr;
    font_->texture = texture_;
    Font_DrawText(font_, Units(Text(u"AB")), 0, 0, 0, 1);
    v = Flushed();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[2].x, 12);
    EXPECT_FLOAT_EQ(v[2].y, 27);
    EXPECT_FLOAT_EQ(v[0].u, 10.0f / 256);
    EXPECT_FLOAT_EQ(v[2].u, 16.0f / 256);
    EXPECT_FLOAT_EQ(v[2].v, 29.0f / 128);
    EXPECT_FLOAT_EQ(v[6].x, 12);

    // Neither a page entry nor a texture: nothing is drawn.
    VertexBatch_Reset();
    font_->texture = -1;
    Font_DrawText(font_, Units(Text(u"AB")), 0, 0, 0, 1);
    EXPECT_TRUE(Flushed().empty());
    font_->texture = texture_;
}

TEST_F(TextTest, AlphaBytesAreClampedAndTruncated)
{
    struct Case {
        float alpha;
        uint32_t byte;
    } cases[] = {{1.2f, 255}, {-0.1f, 0}, {0.5f, 127}, {1.0f, 255}, {0.0f, 0}};
    for (const Case& c : cases) {
        VertexBatch_Reset();
        Font_DrawText(font_, Units(Text(u"A")), 0x0000FF, 0, 0, c.alpha);
        std::vector<VertexPosColourUV> v = Flushed();
        ASSERT_EQ(v.size(), 6u);
        EXPECT_EQ(v[0].colour, c.byte << 24 | 0xFF) << c.alpha;
    }
}

TEST_F(TextTest, CornerIdsMarkEachCornerWhateverTheColour)
{
    TextureDraw_State().cornerIdEnabled = true;
    for (uint32_t colour : {0xFFFFFFu, 0x000000u}) {
        VertexBatch_Reset();
        Font_DrawText(font_, Units(Text(u"A")), colour, 0, 0, 1);
        std::vector<VertexPosColourUV> v = Flushed();
        ASSERT_EQ(v.size(), 6u);
        const uint32_t marks[6] = {0, 0x1, 0x10000, 0x10000, 0x10001, 0};
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(v[(size_t)i].colour & 0x10001u, marks[i]) << i;
            EXPECT_EQ(v[(size_t)i].colour & ~0x10001u, (0xFF000000u | colour) & ~0x10001u) << i;
        }
    }
}

TEST_F(TextTest, MissingCharactersCloseUp)
{
    Font_DrawText(font_, Units(Text(u"AZB")), 0, 0, 0, 1);
    std::vector<VertexPosColourUV> v = Flushed();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[6].x, 6 - 0.5f);
    EXPECT_EQ(Font_TextWidth(font_, Units(Text(u"AZB"))), 14);
    EXPECT_EQ(Font_TextWidth(font_, Units(Text(u""))), 0);
    EXPECT_EQ(Font_TextWidth(nullptr, Units(Text(u"A"))), 0);
}

TEST_F(TextTest, TransformedTextTurnsAboveAThousandthOfADegree)
{
    font_->expansion = 0;
    struct Case {
        float angle;
        bool level;
    } cases[] = {{0.0005f, true}, {-0.0005f, true}, {0.001f, false}, {90, false}};
    for (const Case& c : cases) {
        VertexBatch_Reset();
        Font_DrawTextTransformed(font_, Units(Text(u"AB")), 0, 10, 20, 2, 1, c.angle, 1);
        std::vector<VertexPosColourUV> v = Flushed();
        ASSERT_EQ(v.size(), 12u);
        // The font's own scale (1) is not applied: 'A' is 12 wide.
        EXPECT_EQ(v[1].y == v[0].y, c.level) << c.angle;
        if (c.level) {
            EXPECT_FLOAT_EQ(v[6].x, 22);
        }
    }
    // At 90 degrees the line runs up the screen: 'A''s top-right corner is
    // 12 above its top-left, and 'B' starts there. The expansion moves the
    // top corners up and left, the bottom ones down and right.
    VertexBatch_Reset();
    font_->expansion = 0.5f;
    Font_DrawTextTransformed(font_, Units(Text(u"AB")), 0, 10, 20, 2, 1, 90, 1);
    std::vector<VertexPosColourUV> v = Flushed();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_NEAR(v[0].x, 9.5f, 1e-4);
    EXPECT_NEAR(v[0].y, 19.5f, 1e-4);
    EXPECT_NEAR(v[1].x, 9.5f, 1e-4);
    EXPECT_NEAR(v[1].y, 7.5f, 1e-4);
    EXPECT_NEAR(v[2].x, 19.5f, 1e-4) << "bottom-right: 9 along the turned down direction, widened";
    EXPECT_NEAR(v[2].y, 8.5f, 1e-4);
    EXPECT_NEAR(v[4].x, 19.5f, 1e-4);
    EXPECT_NEAR(v[4].y, 20.5f, 1e-4);
    EXPECT_NEAR(v[6].x, 9.5f, 1e-4);
    EXPECT_NEAR(v[6].y, 7.5f, 1e-4);
}

TEST_F(TextTest, GradientsSpreadTheCornerColoursOverTheLine)
{
    const uint8_t table[] = {0, 0, 10, 8, 10, 0, 10, 8};
    CFontLC* even = Font_ConstructDefault(table, 'A', 'B', texture_);
    const uint32_t c1 = 0x0000FF, c2 = 0x00FF00, c3 = 0xFF0000, c4 = 0xFFFFFF;
    const uint32_t colours[4] = {c1, c2, c3, c4};
    Font_DrawTextColour(even, Units(Text(u"AB")), colours, 5, 6, 0.25f);
    std::vector<VertexPosColourUV> v = Flushed();
    ASSERT_EQ(v.size(), 12u);
    // Page-entry glyphs round the alpha: 0.25 gives 64.
    auto withAlpha = [](uint32_t alpha, std::vector<uint32_t> corners) {
        for (uint32_t& corner : corners) corner |= alpha << 24;
        return corners;
    };
    uint32_t halfTop = Colour_Merge(c1, c2, 0.5f), halfBottom = Colour_Merge(c4, c3, 0.5f);
    EXPECT_EQ(Corners(v, 0), withAlpha(64, {c1, halfTop, halfBottom, c4}));
    EXPECT_EQ(Corners(v, 6), withAlpha(64, {halfTop, c2, c3, halfBottom}));
    EXPECT_EQ(g_batchTexture, GR_Texture_Get(texture_));
    // 'B' (10, 0, 10 x 8 on the page) at the pen (15, 6).
    EXPECT_EQ(v[6].x, 15);
    EXPECT_EQ(v[6].y, 6);
    EXPECT_EQ(v[8].x, 25);
    EXPECT_EQ(v[8].y, 14);
    EXPECT_FLOAT_EQ(v[6].u, 10.0f / 256);
    EXPECT_FLOAT_EQ(v[8].u, 20.0f / 256);

    // Rotated, on the font's own texture: the pen moves along the turned
    // line and the glyph turns with it (90 degrees: its top edge runs up).
    even->pageEntry = nullptr;
    even->texture = texture_;
    Font_DrawTextTransformedColour(even, Units(Text(u"AB")), colours, 5, 6, 1, 1, 90, 1);
    v = Flushed();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(g_batchTexture, GR_Texture_Get(texture_));
    EXPECT_NEAR(v[6].x, 5, 1e-4);
    EXPECT_NEAR(v[6].y, -4, 1e-4);
    EXPECT_NEAR(v[7].x, 5, 1e-4);
    EXPECT_NEAR(v[7].y, -14, 1e-4);
    EXPECT_EQ(Corners(v, 0), withAlpha(255, {c1, halfTop, halfBottom, c4}));

    // Glyphs without width: no division by zero, the left colours throughout.
    const uint8_t flat[] = {0, 0, 0, 8, 0, 0, 0, 8};
    CFontLC* zero = Font_ConstructDefault(flat, 'A', 'B', texture_);
    Font_DrawTextColour(zero, Units(Text(u"AB")), colours, 0, 0, 1);
    v = Flushed();
    ASSERT_EQ(v.size(), 12u);
    for (size_t first : {0u, 6u}) EXPECT_EQ(Corners(v, first), withAlpha(255, {c1, c1, c4, c4}));
    delete even;
    delete zero;
}

// Sprite fonts draw the sprite's frames from the sprite table (a frame's
// quad starts at its trimmed image); a space only moves the pen.
TEST_F(TextTest, SpriteFontsDrawFramesAndSkipSpaces)
{
    // Frame 0 is trimmed to 2..7 (5 wide), frame 1 to 1..9, frame 2 is whole.
    PutSprites({{3, 10, 16, {{2, 7}, {1, 9}}}}, texture_);
    GR_Device().cullingOff = true;
    CFontLC* font = Font_ConstructSprite(0, "A B", true, 1);
    font->xscale = 2;
    Font_DrawText(font, Units(Text(u"A BZ")), 0x112233, 100, 50, 0.5f);
    std::vector<VertexPosColourUV> v = Flushed();
    ASSERT_EQ(v.size(), 12u) << "the space only moves the pen";
    // 'A': frame 0 at the pen less its offset (2, scaled), its image 2 in;
    // 'B': frame 2 after the shifts of 'A' (6) and ' ' (9); 'Z' has none.
    EXPECT_EQ(v[0].x, 96 + 2 * 2);
    EXPECT_EQ(v[0].y, 50);
    EXPECT_EQ(v[1].x - v[0].x, 2 * 5);
    EXPECT_EQ(v[2].y - v[1].y, 16);
    EXPECT_EQ(v[0].colour, GR_PackColour(0x112233, 0.5f));
    EXPECT_EQ(v[6].x, 100 + 2 * (6 + 9));
    EXPECT_EQ(v[7].x - v[6].x, 2 * 10);

    // Turned: frames sit at the pen plus the unturned offset, turned with it.
    Font_DrawTextTransformed(font, Units(Text(u"AB")), 0xFFFFFF, 0, 0, 1, 1, 90, 1);
    v = Flushed();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_NEAR(v[0].x, -2, 1e-4);
    EXPECT_NEAR(v[0].y, -2, 1e-4);
    EXPECT_NEAR(v[6].x, 0, 1e-4);
    EXPECT_NEAR(v[6].y, -6, 1e-4);
    EXPECT_NEAR(v[7].y, -16, 1e-4);

    // Gradient: the whole frame with the corner colours; the space counts
    // towards the line's width.
    const uint32_t colours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    Font_DrawTextColour(font, Units(Text(u"A B")), colours, 0, 0, 1);
    v = Flushed();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[7].x - v[6].x, v[1].x - v[0].x + v[1].x - v[0].x) << "'B' whole, 'A' trimmed to half";
    const std::vector<uint32_t> corners = {GR_PackColour(Colour_Merge(colours[0], colours[1], 15.0f / 26), 1),
                                           GR_PackColour(colours[1], 1), GR_PackColour(colours[2], 1),
                                           GR_PackColour(Colour_Merge(colours[3], colours[2], 15.0f / 26), 1)};
    EXPECT_EQ(Corners(v, 6), corners);

    // A sprite that no longer exists draws nothing.
    Sprite_FreeAll();
    Font_DrawText(font, Units(Text(u"AB")), 0, 0, 0, 1);
    EXPECT_TRUE(Flushed().empty());
    GR_Device().cullingOff = false;
    delete font;
}

TEST_F(TextTest, FreeTypeGlyphsAreRenderedWhenFirstDrawn)
{
    BdfFont bdf;
    bdf.glyphs = {Solid('A', 8, 2, 2, 0, 3, 1), Solid('W', 10, 10, 1, 0, 0, 0)};
    CFontLC* font = Open(bdf);
    Font_DrawText(font, Units(Text(u"A")), 0, 0, 0, 1);
    std::vector<VertexPosColourUV> v = Flushed();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(g_batchTexture, GR_Texture_Get(font->texture));
    EXPECT_FLOAT_EQ(v[0].u, 494.0f / 512);
    EXPECT_FLOAT_EQ(v[2].u, 496.0f / 512);
    delete font;
}

}  // namespace
