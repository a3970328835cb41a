/*
 * Checks how a block of vector data becomes the items, timeline, box and masks of a CSprite, and
 * how damaged blocks are refused. Most tests change one property of the block from ShapeBlock,
 * build it into bytes and pass it to LoadVectorData. Whether the block came from a file of its own
 * or from the SPRT chunk is told by vectorFromChunk, which decides if the entry's box, origin and
 * precise flag survive. The gradient tests cover the colour rule alone and then the textures made
 * from it, and the last test sends a block through the whole loader.
 */
#include "data/Sprite_Vector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "data/Sprite.h"
#include "gamebuild/VectorBlock.h"
#include "gpu/Graphics_Texture.h"
#include "host/Runner_Reset.h"
#include "load/LoaderTestSupport.h"

using namespace gamebuild;
using loadertest::LoaderTest;

namespace {

// Alpha is the top byte, and red is the lowest byte, below green and blue.
const uint32_t RED = 0xFF0000FFu, BLUE = 0xFFFF0000u;

// A mesh that fills a 2 x 2 square with one fringe edge and a line of one
// triangle with one fringe edge, so every array of the header is used.
VectorMeshData FullMesh()
{
    VectorMeshData mesh = VectorRectangleMesh(0, 0, 40, 40, 0);
    mesh.lineColour = 0;
    // Edges are pairs and triangles are triples of point indices, so two numbers make one edge and
    // three make one line triangle. The counts of a loaded mesh are in edges and triangles, not in
    // indices.
    mesh.edges = {0, 1};
    mesh.fillFringeEdges = {0, 1};
    // The fill has four points and four fringe vectors; the line part has three of each. The
    // fringe edges index these arrays, so shortening one can make its edges invalid.
    mesh.fillFringeVectors = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    mesh.linePoints = {{0, 0}, {40, 0}, {0, 40}};
    mesh.lineTriangles = {0, 1, 2};
    mesh.lineFringeEdges = {1, 2};
    mesh.lineFringeVectors = {{0, -1}, {1, 0}, {0, 1}};
    return mesh;
}

// One shape (red fill, blue line) shown by one object in each of two frames;
// bounds 1.5 .. 30.75 by -2.25 .. 20.5 pixels.
VectorBlock ShapeBlock()
{
    // The test of damaged blocks patches this block at fixed byte offsets. Another item, style,
    // line colour or mesh array entry here moves those offsets.
    VectorBlock block;
    VectorItemData item;
    item.id = 7;
    VectorSubShapeData shape;
    VectorStyleData solid;
    solid.colour = RED;
    shape.styles = {solid};
    shape.lineColours = {BLUE};
    shape.meshes = {FullMesh()};
    item.subShapes = {shape};
    block.items = {item};
    block.minX = 1.5f;
    block.maxX = 30.75f;
    block.minY = -2.25f;
    block.maxY = 20.5f;
    VectorObjectData object;
    object.depth = 2;
    // Only the first multiplier is set, so the loaded object must show 128 there and 256 in the
    // next place.
    object.multiply[0] = 128;
    object.add[0] = 10;
    object.add[1] = 20;
    object.add[2] = 30;
    object.add[3] = 40;
    object.matrix.tx = 100;
    VectorFrameData frame;
    frame.maxX = 5;
    frame.maxY = 6;
    frame.objects = {object};
    block.frames = {frame, frame};
    return block;
}

class VectorLoadTest : public ::testing::Test {
protected:
    // One sprite serves all rounds of a test, so a test that loads in a loop clears it or frees
    // its vector data before the next round.
    CSprite sprite_;
    const char* why_ = nullptr;

    void SetUp() override { Runner_ResetAll(); }

    // Loads as if from a file of its own: vectorFromChunk is cleared on each call, so a test of a
    // chunk block has to call LoadVectorData itself. The reason starts as an empty text so that it
    // can be printed or searched even if nothing sets it.
    bool Load(const std::vector<uint8_t>& bytes, int xorigin = 0, int yorigin = 0)
    {
        sprite_.vectorFromChunk = 0;
        why_ = "";
        return sprite_.LoadVectorData(bytes.data(), (uint32_t)bytes.size(), xorigin, yorigin, &why_);
    }

    void TearDown() override
    {
        // The sprite is a member of the fixture and outlives this function, so it gives back what
        // it holds before the runner is reset.
        sprite_.Clear();
        Runner_ResetAll();
    }
};

TEST_F(VectorLoadTest, HeaderFormsDecideTheMeshHeaderAndTheRestFollows)
{
    struct Case {
        const char* name;
        bool versionWord;
        uint32_t version;
        size_t jpegBytes;
        bool fillFringe, lineFringe;
    };
    // The version decides how many counts a mesh header has. Version 4 has no fringe counts, 5
    // adds those of the fill and 6 also those of the line; a higher number is read as 6. A first
    // word without bit 31 is a plain JPEG table length and means version 4.
    const Case cases[] = {
        {"plain length word: version 4, 8-word meshes", false, 4, 0, false, false},
        {"plain length with JPEG tables", false, 4, 6, false, false},
        {"bit 31 with no JPEG tables, version 4", true, 4, 0, false, false},
        {"version 5: fill fringe counts", true, 5, 0, true, false},
        {"version 6: every count", true, 6, 0, true, true},
        {"version 9 reads as 6", true, 9, 0, true, true},
        {"bit 31 with JPEG tables", true, 6, 5, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorBlock block = ShapeBlock();
        block.versionWord = c.versionWord;
        block.version = c.version;
        // The filler bytes have to be skipped by their length. If they were not, the item count
        // would be read out of them.
        block.jpegTables.assign(c.jpegBytes, 0xAB);
        std::vector<uint8_t> bytes = block.Build();
        // This form keeps bit 31 with a length of 0, which shows that the bit alone announces the
        // version word.
        if (c.versionWord && c.jpegBytes == 0) {
            uint32_t first;
            memcpy(&first, bytes.data(), 4);
            ASSERT_EQ(first, 0x80000000u);
        }
        ASSERT_TRUE(Load(bytes)) << why_;
        ASSERT_EQ(sprite_.vectorItemCount, 1);
        const VectorItem& item = sprite_.vectorItems[0];
        EXPECT_EQ(item.type, VECTOR_ITEM_SHAPE);
        EXPECT_EQ(item.id, 7);
        ASSERT_EQ(item.subShapeCount, 1);
        const VectorSubShape& shape = item.subShapes[0];
        ASSERT_EQ(shape.fillStyleCount, 1);
        EXPECT_EQ(shape.fillStyles[0].type, VECTOR_STYLE_SOLID);
        EXPECT_EQ(shape.fillStyles[0].colour, RED);
        ASSERT_EQ(shape.lineColourCount, 1);
        EXPECT_EQ(shape.lineColours[0], BLUE);
        ASSERT_EQ(shape.meshCount, 1);
        const VectorMesh& mesh = shape.meshes[0];
        EXPECT_EQ(mesh.fillPointCount, 4);
        EXPECT_EQ(mesh.edgeCount, 1);
        EXPECT_EQ(mesh.fillTriangleCount, 2);
        // The last index of the second triangle. It is right only if all six indices were read at
        // their proper size.
        EXPECT_EQ(mesh.fillTriangles[5], 3);
        EXPECT_EQ(mesh.linePointCount, 3);
        EXPECT_EQ(mesh.lineTriangleCount, 1);
        EXPECT_FLOAT_EQ(mesh.fillPoints[2].x, 40.0f);
        // Fringe data that the version does not announce has to load as a count of 0, not as
        // leftover values.
        EXPECT_EQ(mesh.fillFringeEdgeCount, c.fillFringe ? 1 : 0);
        EXPECT_EQ(mesh.fillFringeVectorCount, c.fillFringe ? 4 : 0);
        EXPECT_EQ(mesh.lineFringeEdgeCount, c.lineFringe ? 1 : 0);
        EXPECT_EQ(mesh.lineFringeVectorCount, c.lineFringe ? 3 : 0);
        if (c.lineFringe) EXPECT_FLOAT_EQ(mesh.lineFringeVectors[1].x, 1.0f);
        EXPECT_TRUE(mesh.fillValid);
        EXPECT_TRUE(mesh.lineValid);
        // The timeline after the items lands where it was written.
        ASSERT_NE(sprite_.vectorTimeline, nullptr);
        const VectorTimeline& timeline = *sprite_.vectorTimeline;
        EXPECT_FLOAT_EQ(timeline.minX, 1.5f);
        EXPECT_FLOAT_EQ(timeline.maxY, 20.5f);
        ASSERT_EQ(timeline.frameCount, 2);
        ASSERT_EQ(timeline.frames[1].objectCount, 1);
        const VectorDisplayObject& object = timeline.frames[1].objects[0];
        EXPECT_EQ(object.depth, 2);
        EXPECT_EQ(object.multiply[0], 128);
        EXPECT_EQ(object.multiply[1], 256);
        // The fringe takes over the added terms 20, 30 and 40 but has 0 in place of the first, 10.
        const int32_t fringeAdd[4] = {0, 20, 30, 40};
        for (int k = 0; k < 4; k++) EXPECT_EQ(object.fringeAdd[k], fringeAdd[k]) << k;
        EXPECT_FLOAT_EQ(object.matrix[12], 100.0f);
        EXPECT_FLOAT_EQ(object.matrix[0], 1.0f);
        EXPECT_FLOAT_EQ(object.matrix[15], 1.0f);
        EXPECT_EQ(sprite_.frameCount, 2);
        // Released here because the next round loads into the same sprite.
        sprite_.FreeVectorData();
    }
}

TEST_F(VectorLoadTest, MatrixIsHeldForRowVectors)
{
    float m[16];
    // The arguments run a, c, tx, b, d, ty. For a row vector, a and b go to places 0 and 1, c and
    // d to 4 and 5, and the translation to 12 and 13. The point 1, 10 then gives 2 + 30 + 4 = 36
    // and 5 + 60 + 7 = 72; a transposed matrix would fail.
    VectorMatrix_From2x3(m, 2, 3, 4, 5, 6, 7);
    // x' = a x + c y + tx, y' = b x + d y + ty for the point (1, 10).
    float x = 1 * m[0] + 10 * m[4] + m[12], y = 1 * m[1] + 10 * m[5] + m[13];
    EXPECT_FLOAT_EQ(x, 2 + 30 + 4);
    EXPECT_FLOAT_EQ(y, 5 + 60 + 7);
    EXPECT_FLOAT_EQ(m[10], 1.0f);
}

TEST_F(VectorLoadTest, BoxOriginRadiusAndPreciseOfABlockFromAFile)
{
    // The radius reaches from the origin to the farthest corner of the box. From 0, 0 to 30, 20 it
    // is 36.06, kept as 36 and not rounded up as ComputeBoundingRadius does. From 10, 5 the sides
    // are 20 and 15, which give exactly 25. Masks change the size to 3 x 2 but leave the radius at
    // 36.
    struct Case {
        const char* name;
        bool masks;
        int xorigin, yorigin;
        int width, height, radius;
    };
    // Box (1, -2) .. (30, 20) from the bounds truncated toward zero.
    const Case cases[] = {
        {"no masks: size from the bounds' maxima", false, 0, 0, 30, 20, 36},
        {"no masks, origin inside", false, 10, 5, 30, 20, 25},
        {"masks give the size", true, 0, 0, 3, 2, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorBlock block = ShapeBlock();
        if (c.masks) {
            block.maskWidth = 3;
            block.maskHeight = 2;
            block.masks = {VectorMaskRuns({1, 1, 0, 0, 1, 0})};
        }
        // Both fields start with the opposite of the expected result, so the test fails if the
        // load leaves them untouched.
        sprite_.precise = !c.masks;  // decided by the block
        sprite_.bboxMode = BBOX_MANUAL;
        ASSERT_TRUE(Load(block.Build(), c.xorigin, c.yorigin)) << why_;
        EXPECT_EQ(sprite_.width, c.width);
        EXPECT_EQ(sprite_.height, c.height);
        EXPECT_EQ(sprite_.precise, c.masks);
        EXPECT_EQ(sprite_.masksPresent, c.masks);
        EXPECT_EQ(sprite_.bboxMode, BBOX_AUTOMATIC);
        EXPECT_EQ(sprite_.bboxLeft, 1);
        EXPECT_EQ(sprite_.bboxTop, -2);
        EXPECT_EQ(sprite_.bboxRight, 30);
        EXPECT_EQ(sprite_.bboxBottom, 20);
        EXPECT_EQ(sprite_.xOrigin, c.xorigin);
        EXPECT_EQ(sprite_.yOrigin, c.yorigin);
        EXPECT_EQ(sprite_.boundingRadius, c.radius);
        EXPECT_EQ(sprite_.transparent, 1);
        if (c.masks) {
            ASSERT_EQ(sprite_.maskCount, 1);
            const uint8_t expected[6] = {1, 1, 0, 0, 1, 0};
            EXPECT_EQ(memcmp(sprite_.masks[0].pixels, expected, 6), 0);
        }
        sprite_.Clear();
    }
}

TEST_F(VectorLoadTest, RunsFillMasksRowMajorAndStopAtTheirEnd)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> runs;
        std::vector<uint8_t> expected;  // 4 x 2
    };
    // In a run byte, bit 7 tells solid from empty and the low seven bits hold the length less one:
    // 0x87 is 8 solid pixels and 0x02 is 3 empty ones. Rows do not break a run. In the third case
    // 0x85 sets 6 pixels, 0xFF offers 128 of which 2 fit, and the final 0x7F has no place left.
    const Case cases[] = {
        {"one run of 8 solid", {0x87}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"runs across the row end", {0x02, 0x82, 0x01}, {0, 0, 0, 1, 1, 1, 0, 0}},
        {"runs past the end are dropped", {0x85, 0xFF, 0x7F}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"short data leaves the rest empty", {0x81}, {1, 1, 0, 0, 0, 0, 0, 0}},
        {"no data: an empty mask", {}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorBlock block = ShapeBlock();
        block.maskWidth = 4;
        block.maskHeight = 2;
        // The second mask must start at its own runs, even when the first has too many or too few.
        // Its last pixel is checked below for that.
        block.masks = {c.runs, {0x87}};
        ASSERT_TRUE(Load(block.Build())) << why_;
        ASSERT_EQ(sprite_.maskCount, 2);
        EXPECT_EQ(sprite_.masks[0].size, 8);
        EXPECT_EQ(std::vector<uint8_t>(sprite_.masks[0].pixels, sprite_.masks[0].pixels + 8), c.expected);
        EXPECT_EQ(sprite_.masks[1].pixels[7], 1);
        sprite_.Clear();
    }
}

// A block in the SPRT chunk keeps the entry's box and origin unless the
// entry is precise, and makes masks only for a precise entry.
TEST_F(VectorLoadTest, ChunkBlockKeepsTheEntrysBoxUnlessPrecise)
{
    for (bool precise : {false, true}) {
        SCOPED_TRACE(precise ? "precise" : "not precise");
        VectorBlock block = ShapeBlock();
        block.maskWidth = 4;
        block.maskHeight = 2;
        block.masks = {{0x87}};
        std::vector<uint8_t> bytes = block.Build();
        sprite_.Clear();
        // Set directly, without the fixture's Load, which would clear it.
        sprite_.vectorFromChunk = 1;
        sprite_.precise = precise;
        sprite_.preload = 0;
        sprite_.bboxMode = BBOX_MANUAL;
        // These values differ from the bounds of the block, 1 and 30, so it shows whether the
        // entry's box or the block's was kept.
        sprite_.bboxLeft = 5;
        sprite_.bboxRight = 6;
        sprite_.xOrigin = 3;
        const char* why = "";
        ASSERT_TRUE(sprite_.LoadVectorData(bytes.data(), (uint32_t)bytes.size(), 3, 4, &why)) << why;
        EXPECT_EQ(sprite_.precise, precise);
        EXPECT_EQ(sprite_.masksPresent, precise);
        EXPECT_EQ(sprite_.preload, 0);
        EXPECT_EQ(sprite_.bboxMode, BBOX_MANUAL);
        EXPECT_EQ(sprite_.bboxLeft, precise ? 1 : 5);
        EXPECT_EQ(sprite_.bboxRight, precise ? 30 : 6);
        // The origin passed to the call is applied only to a precise entry. Otherwise the sprite
        // keeps its own, here 0.
        EXPECT_EQ(sprite_.yOrigin, precise ? 4 : 0);
        // The size comes from the masks in both cases, even when none are made from them because
        // the entry is not precise.
        EXPECT_EQ(sprite_.width, 4);
        EXPECT_EQ(sprite_.height, 2);
    }
}

TEST_F(VectorLoadTest, BitmapStylesResolveEarlierBitmapItemsByIdOnly)
{
    VectorBlock block;
    VectorItemData bitmap;
    bitmap.type = 2;
    bitmap.id = 40;
    bitmap.imageKind = 6;
    bitmap.width = bitmap.height = 1;
    bitmap.data = {1, 2, 3, 4};
    VectorItemData shape;
    shape.id = 41;
    VectorSubShapeData sub;
    // Three ids, three outcomes: 40 is a bitmap read before the shape, 41 is the shape itself, and
    // 42 is a bitmap that comes after it. Styles are resolved while their shape is read, so only
    // the first is found.
    for (int32_t id : {40, 41, 42}) {
        VectorStyleData style;
        style.type = 3;
        style.bitmapId = id;
        style.mode = 1;
        sub.styles.push_back(style);
    }
    VectorStyleData unknown;
    unknown.type = 9;
    sub.styles.push_back(unknown);
    shape.subShapes = {sub};
    VectorItemData later = bitmap;
    later.id = 42;
    block.items = {bitmap, shape, later};
    ASSERT_TRUE(Load(block.Build())) << why_;
    const VectorSubShape& loaded = sprite_.vectorItems[1].subShapes[0];
    ASSERT_EQ(loaded.fillStyleCount, 4);
    // The result is the position in the item list, 0, and not the id 40.
    EXPECT_EQ(loaded.fillStyles[0].bitmapItem, 0);
    EXPECT_EQ(loaded.fillStyles[0].mode, 1);
    EXPECT_EQ(loaded.fillStyles[1].bitmapItem, -1) << "a shape's id is not a bitmap";
    EXPECT_EQ(loaded.fillStyles[2].bitmapItem, -1) << "read after the style";
    EXPECT_EQ(loaded.fillStyles[3].type, VECTOR_STYLE_NONE);
    // Bitmap items became textures of their size.
    EXPECT_GE(sprite_.vectorItems[0].texture, 0);
    EXPECT_EQ(sprite_.vectorItems[0].width, 1);
    EXPECT_GE(sprite_.vectorItems[2].texture, 0);
}

TEST(VectorGradient, ColourAtBlendsTheEntriesAroundTheRatio)
{
    struct Case {
        const char* name;
        std::vector<VectorGradientEntry> entries;
        int ratio;
        uint32_t expected;
    };
    // The ratio is scaled to t in 0 to 256 between its two neighbours: 128 x 256 / 255 gives 128.
    // Red then becomes 255 x 128 >> 8 = 127, or 0x7F, and so does blue. Two entries of equal ratio
    // leave no distance to divide by, so t is taken as 0 and the earlier one gives the colour.
    const Case cases[] = {
        {"red to blue at 128: t 128", {{0, RED}, {255, BLUE}}, 128, 0xFF7F007Fu},
        {"at the first entry", {{0, RED}, {255, BLUE}}, 0, RED},
        {"at the last entry", {{0, RED}, {255, BLUE}}, 255, BLUE},
        {"below the first entry: its colour", {{100, RED}, {200, BLUE}}, 50, RED},
        {"above the last entry: its colour", {{0, RED}, {100, BLUE}}, 200, BLUE},
        {"ratio clamped to 255", {{0, RED}, {255, BLUE}}, 360, BLUE},
        {"negative ratio clamped to 0", {{0, BLUE}, {255, RED}}, -5, BLUE},
        {"equal ratios: t 0", {{0, RED}, {50, BLUE}, {50, 0xFF00FF00u}}, 50, BLUE},
        // Green: ((c1 x t) & ~0xFF + c0 x (256 - t)) >> 8 = 127 with t = 128, not 128.
        {"green keeps its own rounding", {{0, 0x000001FFu}, {255, 0x0000FF00u}}, 128, 0x00007F7Fu},
        // Red and blue shift each product: 127 + 127; alpha shifts the sum: 255.
        {"opaque ends stay opaque", {{0, 0xFFFF00FFu}, {255, 0xFFFF00FFu}}, 128, 0xFFFE00FEu},
        {"no entries: 0", {}, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorFillStyle style = {};
        style.entryCount = (int32_t)c.entries.size();
        // The style only borrows the entries of the case. The cast is needed because the field is
        // not const, so this style must not be passed to anything that frees or changes its
        // entries.
        style.entries = const_cast<VectorGradientEntry*>(c.entries.data());
        EXPECT_EQ(VectorGradient_ColourAt(&style, c.ratio), c.expected);
    }
}

TEST_F(VectorLoadTest, GradientTexturesAreMadeAtLoad)
{
    VectorBlock block;
    VectorItemData shape;
    VectorSubShapeData sub;
    for (uint32_t kind : {0u, 1u, 2u}) {
        VectorStyleData style;
        style.type = 2;
        style.gradientKind = kind;
        style.entries = {{0, RED}, {255, BLUE}};
        sub.styles.push_back(style);
    }
    shape.subShapes = {sub};
    block.items = {shape};
    ASSERT_TRUE(Load(block.Build())) << why_;
    const VectorFillStyle* styles = sprite_.vectorItems[0].subShapes[0].fillStyles;
    // The ids are copied because FreeVectorData releases the styles, while the check at the end
    // still needs them.
    int linear = styles[0].texture, radial = styles[1].texture;
    ASSERT_GE(linear, 0);
    ASSERT_GE(radial, 0);
    EXPECT_EQ(styles[2].texture, -1) << "unknown gradient kind";
    int w = 0, h = 0;
    ASSERT_TRUE(GR_Texture_GetSize(linear, &w, &h));
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 1);
    const uint32_t* pixels = GR_Texture_GetPixels(linear);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], RED);
    // Column i holds the colour at ratio i, so this is the blend of the gradient test above.
    EXPECT_EQ(pixels[128], 0xFF7F007Fu);
    EXPECT_EQ(pixels[255], BLUE);
    ASSERT_TRUE(GR_Texture_GetSize(radial, &w, &h));
    EXPECT_EQ(w, 64);
    pixels = GR_Texture_GetPixels(radial);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[31 * 64 + 31], RED) << "the centre";
    // A corner is the square root of 2 times the radius away from the centre: 1.414 x 255 = 360.6,
    // which asks for ratio 360 and is held at 255.
    EXPECT_EQ(pixels[0], BLUE) << "a corner asks for 360, clamped";
    // Freeing gives the textures back.
    sprite_.FreeVectorData();
    EXPECT_FALSE(GR_Texture_Exists(linear));
    EXPECT_FALSE(GR_Texture_Exists(radial));
}

TEST_F(VectorLoadTest, IndicesPastTheirArraysLeaveThatPartUndrawn)
{
    struct Case {
        const char* name;
        void (*damage)(VectorMeshData& mesh);
        bool fillValid, lineValid;
    };
    // The fill has points 0 to 3 and the line points 0 to 2, so 4 and 3 are the first invalid
    // indices. A bad index does not refuse the block; it only clears the flag of its own part.
    // Indices keep their low 16 bits before the check, so 0x10002 counts as 2 and is valid.
    const Case cases[] = {
        {"fill triangle past the points", [](VectorMeshData& m) { m.fillTriangles[4] = 4; }, false, true},
        {"fill fringe edge past the vectors",
         [](VectorMeshData& m) {
             // One vector is left, so index 1 of the edge is the first one past the array.
             m.fillFringeVectors.resize(1);
             m.fillFringeEdges = {0, 1};
         },
         false, true},
        {"line triangle past the points", [](VectorMeshData& m) { m.lineTriangles[0] = 3; }, true, false},
        {"line fringe edge past the points", [](VectorMeshData& m) { m.lineFringeEdges[1] = 9; }, true, false},
        {"index kept as its low 16 bits", [](VectorMeshData& m) { m.fillTriangles[0] = 0x10002; }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorBlock block = ShapeBlock();
        c.damage(block.items[0].subShapes[0].meshes[0]);
        ASSERT_TRUE(Load(block.Build())) << why_;
        const VectorMesh& mesh = sprite_.vectorItems[0].subShapes[0].meshes[0];
        EXPECT_EQ(mesh.fillValid, c.fillValid);
        EXPECT_EQ(mesh.lineValid, c.lineValid);
        sprite_.FreeVectorData();
    }
}

// Counts, lengths and sizes that the block cannot hold are refused with
// the place named, and nothing is kept.
TEST_F(VectorLoadTest, DamagedBlocksAreRefusedAndKeepNothing)
{
    // Masks are added so that their count and size can be damaged too. They come after the frames,
    // which leaves the offsets below unchanged.
    VectorBlock good = ShapeBlock();
    good.maskWidth = 4;
    good.maskHeight = 2;
    good.masks = {{0x87}};
    std::vector<uint8_t> bytes = good.Build();
    // Word offsets of the ShapeBlock layout, version 6 without JPEG tables.
    const uint32_t ITEMS = 8, SUBSHAPES = 36, STYLES = 40, MESH = 64, TIMELINE = 284;
    struct Case {
        const char* name;
        uint32_t at;
        uint32_t value;
        const char* expected;
    };
    // Several values are chosen so that a size computed in 32 bits would wrap: 0x40000000 styles
    // of 4 bytes make 2^32, which would look like 0 and pass. The first case announces 0x1000 =
    // 4096 bytes of JPEG tables, which start at byte 8 after the length and version words.
    const Case cases[] = {
        {"JPEG table length past the block", 0, 0x80001000u, "JPEG tables at byte 8 run past the block"},
        {"item count past the block", ITEMS, 0x10000000u, "items at byte 8 run past the block"},
        {"sub-shape count past the block", SUBSHAPES, 0xFFFFFFFFu, "sub-shapes at byte 36"},
        {"style count past the block", STYLES, 0x40000000u, "a sub-shape's styles"},
        {"mesh point count past the block", MESH + 12, 0x20000000u, "mesh arrays at byte"},
        {"frame count past the block", TIMELINE + 4, 0x01000000u, "the timeline's frames"},
        {"mask count past the block", TIMELINE + 24, 1000, "masks at byte"},
        {"masks far larger than their runs", TIMELINE + 28, 0x7FFFFFFF, "masks of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy, so the faults do not add up.
        std::vector<uint8_t> damaged = bytes;
        memcpy(&damaged[c.at], &c.value, 4);
        EXPECT_FALSE(Load(damaged));
        EXPECT_NE(std::string(why_).find(c.expected), std::string::npos) << why_;
        // The items are read before the timeline and the masks. When a later part is refused, what
        // was already built has to be released again, or the sprite would be left half loaded.
        EXPECT_EQ(sprite_.vectorItems, nullptr);
        EXPECT_EQ(sprite_.vectorTimeline, nullptr);
    }
    // Every cut of a block that ends with a whole word fails cleanly.
    VectorBlock plain = ShapeBlock();
    // This block has no masks, so its last bytes are a word that the loader has to read. Even the
    // longest cut, one byte short, must therefore fail, and the full length is checked afterwards
    // to show that the block itself is good.
    std::vector<uint8_t> whole = plain.Build();
    for (size_t length = 0; length < whole.size(); length++) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + (long)length);
        EXPECT_FALSE(Load(cut)) << length;
    }
    EXPECT_TRUE(Load(whole)) << why_;
    EXPECT_FALSE(sprite_.LoadVectorData(nullptr, 0, 0, 0, &why_));
}

// The extended SPRT entry of kind 1 reads its block after the word that is
// not read; a damaged block is a load error naming the sprite.
class VectorChunkTest : public LoaderTest {};

TEST_F(VectorChunkTest, SpriteEntryOfKindOneLoadsItsBlock)
{
    GameFile file;
    FileSprite s;
    s.name = "spr_vector";
    s.extended = true;
    s.kind = 1;
    s.precise = true;
    s.xOrigin = 2;
    // The body starts with the unread word, and the block follows it.
    s.body = VectorSpriteBody(ShapeBlock().Build());
    FileSprite after;
    after.name = "spr_after";
    file.sprites = {s, after};
    ASSERT_EQ(Load(file), 0) << LineStarting("Damaged");
    CSprite* sprite = Sprite_Get(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->kind, SPRITE_VECTOR);
    EXPECT_EQ(sprite->frameCount, 2);
    EXPECT_EQ(sprite->vectorItemCount, 1);
    // The entry is precise, so its box comes from the block's bounds: 30.75 is cut to 30. The
    // origin 2 is the entry's own and is passed on.
    EXPECT_EQ(sprite->bboxRight, 30);
    EXPECT_EQ(sprite->xOrigin, 2);
    EXPECT_EQ(sprite->GetTexture(0), -1);
    EXPECT_STREQ(Sprite_GetName(1), "spr_after");
    // The box of the automatic mode is the timeline's.
    sprite->bboxRight = 0;
    // The right edge was spoiled just before, so 30 can only come from computing the box again.
    // There are no bitmap frames to scan, and the bounds kept in the timeline are used instead.
    sprite->ComputeBoundingBox();
    EXPECT_EQ(sprite->bboxRight, 30);
    EXPECT_EQ(sprite->bboxTop, -2);

    std::vector<uint8_t> bytes = file.Build();
    // The block starts 4 bytes after offset 72, behind the unread word, and its item count is at
    // byte 8 of the block. The message counts from the start of the block, so it says byte 8 and
    // not 84.
    DamageFirstEntry(bytes, file, "SPRT", 72 + 4 + 8, 0x10000000);
    EXPECT_EQ(LoadBytes(bytes), 1);
    EXPECT_NE(LineStarting("Damaged game file: SPRT chunk: sprite spr_vector: vector data: items at byte 8"), "")
        << LineStarting("Damaged");
}

}  // namespace
