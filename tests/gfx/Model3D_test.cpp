/*
 * Exercises recorded 3D models: commands are stored in a numbered model, saved to and loaded from
 * a text format, and turned into vertex buffers when drawn. Loading replaces a model's commands
 * only if the whole text is valid. Drawing builds one recorder for each texture and reuses it, so
 * later commands do not reach a recorder that already exists, while a changed draw colour rebuilds
 * the vertices that had no colour of their own. The tests compare commands bit by bit and count GL
 * calls to see when buffers are really rebuilt.
 */
#include "gfx/Model3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "gfx/D3DTestSupport.h"
#include "GLTestContext.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsRecorder.h"

namespace {

const char* const FILE_NAME = "model3d_test/model.d3d";

class Model3DTest : public D3DGraphicsTest {
protected:
    // The length leaves out the string's terminating zero, so the loader has to stop at the size
    // it is given. The result is 1 on success and 0 on refusal.
    static int Load(int model, const std::string& text)
    {
        return GR_Model_Load(model, (const uint8_t*)text.data(), (int)text.size());
    }

    static std::string SavedText()
    {
        int length = 0;
        char* data = (char*)LoadSave_ReadSaveFile(FILE_NAME, &length);
        // A marker text keeps a file that was not written apart from one that is empty.
        if (data == nullptr) return "<missing>";
        // The string is built from the length reported by the read, so it does not depend on a
        // terminator; the block is then released here because the caller receives a copy.
        std::string text(data, (size_t)length);
        MEMORY_FREE(data);
        return text;
    }

    // The commands as comparable words: kind, then each slot's bits.
    static std::vector<std::vector<uint32_t>> Commands(int model)
    {
        std::vector<std::vector<uint32_t>> commands;
        const Model3D* m = GR_Model_Get(model);
        // An index without a model yields an empty list instead of a null access.
        for (int i = 0; m && i < m->count; i++) {
            std::vector<uint32_t> words = {(uint32_t)m->commands[i]->kind};
            // Each slot holds a float or an integer in the same storage. Reading the integer side
            // compares exact bits whichever one was stored.
            for (const ModelValue& value : m->commands[i]->values) words.push_back((uint32_t)value.i);
            commands.push_back(words);
        }
        return commands;
    }
};

TEST_F(Model3DTest, ClosedCylinderSurvivesSaveAndLoad)
{
    int model = GR_Model_Create();
    // The fractions 0.5 and 10.25 fit into the four decimals of the file format and are exact as
    // floats, so the reloaded commands can be compared bit by bit.
    GR_Model_Cylinder(model, 1, 24, 0.5f, -1, 0, 10.25f, 20, 30, 2, 1);
    ASSERT_EQ(GR_Model_Save(model, FILE_NAME), 1);
    int copy = GR_Model_Create();
    std::string text = SavedText();
    ASSERT_EQ(Load(copy, text), 1);
    EXPECT_EQ(Commands(copy), Commands(model));

    // Drawn, both give a closed cylinder of 24 steps: fans of 26 around a
    // strip of 50, 12 x 24 triangle vertices.
    GR_Model_Draw(model, -1, 0, 0, 0);
    GR_Model_Draw(copy, -1, 0, 0, 0);
    const GraphicsRecorder* a = GR_Model_Get(model)->firstRecorder;
    const GraphicsRecorder* b = GR_Model_Get(copy)->firstRecorder;
    ASSERT_TRUE(a && b);
    // Each fan of 26 vertices makes 24 triangles and the strip of 50 makes 48. That is 96
    // triangles with 3 vertices each, 288 in all.
    ASSERT_EQ(b->triangles.count, 12 * 24);
    ASSERT_EQ(a->triangles.count, b->triangles.count);
    EXPECT_EQ(memcmp(a->triangles.vertices, b->triangles.vertices, sizeof(VertexPosNormalColourUV) * 288), 0);
}

TEST_F(Model3DTest, FileFormatWritesEveryValueInItsFixedForm)
{
    int model = GR_Model_Create();
    GR_Model_VertexColour(model, 1, 2, 3, 16711680, 0.5f);
    GR_Model_PrimitiveEnd(model);
    ASSERT_EQ(GR_Model_Save(model, FILE_NAME), 1);
    // The text starts with the version 100 and the number of commands. Each command line has its
    // kind and ten values, each after a space and padded to ten characters with four decimals;
    // unused slots are written as zero. The colour is wider than ten characters, and only the
    // space keeps it apart from its neighbour.
    EXPECT_EQ(SavedText(),
              "100\n2\n"
              "3     1.0000     2.0000     3.0000 16711680.0000     0.5000     0.0000     0.0000     0.0000     0.0000"
              "     0.0000\n"
              "1     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000"
              "     0.0000\n");
    int copy = GR_Model_Create();
    ASSERT_EQ(Load(copy, SavedText()), 1);
    // The colour is written like a float but must return to its slot as an integer, or drawing
    // would read float bits as a colour.
    EXPECT_EQ(GR_Model_Get(copy)->commands[0]->values[3].i, 16711680);
}

TEST_F(Model3DTest, LinesEndAtCarriageReturnsAndMissingValuesCarryOver)
{
    int model = GR_Model_Create();
    ASSERT_EQ(Load(model, "100\r\n1\r\n2 1 2 3 0 0 0 0 0 0 0\r\n"), 1);
    ASSERT_EQ(GR_Model_Get(model)->count, 1);
    const ModelCommand* c = GR_Model_Get(model)->commands[0];
    EXPECT_EQ(c->kind, 2);
    EXPECT_EQ(c->values[0].f, 1.0f);
    EXPECT_EQ(c->values[2].f, 3.0f);

    // Empty lines do not count; a short line keeps the values before it.
    ASSERT_EQ(Load(model, "\n\n100\n\n2\n2 1 2 3\n\n2 4"), 1);
    ASSERT_EQ(GR_Model_Get(model)->count, 2);
    // The command is fetched again because the load replaced the list that the earlier pointer
    // came from.
    c = GR_Model_Get(model)->commands[1];
    EXPECT_EQ(c->values[0].f, 4.0f);
    EXPECT_EQ(c->values[1].f, 2.0f);
    EXPECT_EQ(c->values[2].f, 3.0f);
}

TEST_F(Model3DTest, DamagedFilesAreRefusedAndChangeNothing)
{
    const char* damaged[] = {
        "",
        "101\n0\n",
        "100\n",
        "100\n2\n2 1 2 3\n",              // fewer lines than announced
        "100\nabc\n",
        "100\n-1\n",
        "100\n1 2\n2 1 2 3\n",
        "100\n99999999999\n2 1 2 3\n",
        "100\n1\n2 1 two 3\n",
        "100\n1\n2.5 1 2 3\n",
        "100\n1\n3 1 2 3 1e20 1\n",       // a colour no integer holds
        "100\n1\n11 0 0 0 1 1 1 1 1 1 nan\n",
        "100\n1\n2 1 2 3 4 5 6 7 8 9 10 11\n",
    };
    int model = GR_Model_Create();
    // The model holds a command beforehand, so a loader that cleared it or stored part of a bad
    // file would be noticed.
    GR_Model_Vertex(model, 7, 8, 9);
    std::vector<std::vector<uint32_t>> before = Commands(model);
    for (const char* text : damaged) {
        EXPECT_EQ(Load(model, text), 0) << text;
        EXPECT_EQ(Commands(model), before) << text;
    }
    // The slot five past a newly created model does not exist, so there is nothing to load into.
    EXPECT_EQ(GR_Model_Load(GR_Model_Create() + 5, (const uint8_t*)"100\n0\n", 6), 0);
}

TEST_F(Model3DTest, EachTextureGetsItsOwnRecorder)
{
    int texture = GR_Texture_Create(8, 8, false, false, GR_TEXTURE_FORMAT_32BIT);
    int model = GR_Model_Create();
    GR_Model_Block(model, 0, 0, 0, 1, 1, 1, 1, 1);
    GR_Model_Draw(model, -1, 0, 0, 0);
    GR_Model_Draw(model, texture, 0, 0, 0);
    // The third draw finds the recorder made by the first, so there are two recorders after three
    // draws.
    GR_Model_Draw(model, -1, 0, 0, 0);
    const Model3D* m = GR_Model_Get(model);
    ASSERT_EQ(m->recorderCount, 2);
    EXPECT_EQ(m->firstRecorder->texture, -1);
    EXPECT_EQ(m->lastRecorder->textureObject, GR_Texture_Get(texture));

    // Commands added later show only with a texture not drawn yet.
    GR_Model_Block(model, 2, 0, 0, 3, 1, 1, 1, 1);
    GR_Model_Draw(model, -1, 0, 0, 0);
    // One block is 12 triangles, 36 vertices. The count would be 72 if the second block had been
    // added to the existing recorder.
    EXPECT_EQ(m->firstRecorder->triangles.count, 36);
    GR_Model_Clear(model);
    EXPECT_EQ(m->recorderCount, 0);
    EXPECT_EQ(m->count, 0);
}

TEST_F(Model3DTest, RecolouringRebuildsOnceAndKeepsExplicitColours)
{
    int model = GR_Model_Create();
    GR_Model_PrimitiveBegin(model, PR_TRIANGLELIST);
    GR_Model_Vertex(model, 0, 0, 0);
    GR_Model_VertexColour(model, 1, 0, 0, 0x00FF00, 1);
    GR_Model_Vertex(model, 0, 1, 0);
    GR_Model_PrimitiveEnd(model);
    GR_SetColour(0x0000FF);
    // Recording starts before the first draw so that the first buffer upload is counted.
    GLCallRecorder calls;
    GR_Model_Draw(model, -1, 0, 0, 0);
    GR_Model_Draw(model, -1, 0, 0, 0);
    EXPECT_EQ(calls.Count("BufferData"), 1);
    // The new colour outdates the vertices without a colour of their own. The next draw deletes
    // the old buffer and uploads a new one; the draw after that, with the colour unchanged,
    // uploads nothing.
    GR_SetColour(0xFF0000);
    GR_Model_Draw(model, -1, 0, 0, 0);
    GR_Model_Draw(model, -1, 0, 0, 0);
    EXPECT_EQ(calls.Count("BufferData"), 2);
    EXPECT_EQ(calls.Count("DeleteBuffers"), 1);
    const VertexPosNormalColourUV* v = GR_Model_Get(model)->firstRecorder->triangles.vertices;
    EXPECT_EQ(v[0].colour, 0xFFFF0000u);
    // The explicit 0x00FF00 is stored with full alpha and its lowest bit set, and the change of
    // draw colour leaves it as it was.
    EXPECT_EQ(v[1].colour, 0xFF00FF01u);

    // A model of explicitly coloured vertices only is never recoloured.
    int coloured = GR_Model_Create();
    GR_Model_PrimitiveBegin(coloured, PR_POINTLIST);
    GR_Model_VertexColour(coloured, 0, 0, 0, 0x00FF00, 1);
    GR_Model_PrimitiveEnd(coloured);
    GR_Model_Draw(coloured, -1, 0, 0, 0);
    GR_SetColour(0x0000FF);
    GR_Model_Draw(coloured, -1, 0, 0, 0);
    EXPECT_FALSE(GR_Model_Get(coloured)->firstRecorder->hasDefaultColour);
    EXPECT_EQ(GR_Model_Get(coloured)->firstRecorder->points.vertices[0].colour, 0xFF00FF01u);
}

TEST_F(Model3DTest, DestroyedSlotsAreTakenAgainAndIgnored)
{
    // The two declarations are evaluated from left to right, so the slot numbers 0 and 1 are
    // certain.
    int first = GR_Model_Create(), second = GR_Model_Create();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    GR_Model_Destroy(first);
    // Calls on the freed slot must do nothing; they neither fail nor bring the model back.
    GR_Model_Vertex(first, 1, 2, 3);
    GR_Model_Draw(first, -1, 0, 0, 0);
    EXPECT_EQ(GR_Model_Get(first), nullptr);
    // The lowest free slot is used again, so this is 0 and not 2.
    EXPECT_EQ(GR_Model_Create(), 0);
    GR_Model_Vertex(-1, 0, 0, 0);
    GR_Model_Vertex(99, 0, 0, 0);
    EXPECT_EQ(GR_Model_Save(99, FILE_NAME), 0);
}

}  // namespace
