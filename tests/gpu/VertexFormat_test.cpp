/*
 * Exercises the vertex-format builder, the byte-order swap that walks a format's units, and
 * drawing from a GL buffer object. A format is made by a begin call, a run of add calls and an end
 * call, whose result is the id used for every later lookup. The half-built format and the table of
 * finished ones are global state, so tests reset the runner on both sides and can count on ids
 * starting at VERTEX_FORMAT_ID_BASE. Only the drawing test needs a graphics context.
 */
#include "gpu/VertexFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/Error.h"
#include "core/ValueTestSupport.h"
#include "GLTestContext.h"
#include "gpu/GPU.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/VertexBatch.h"
#include "host/Runner_Reset.h"
#include "image/ImageFixtures.h"

namespace {

class VertexFormatTest : public ::testing::Test {
protected:
    // The dialog flag is read after the reset and put back after the reset in TearDown, so no
    // reset can overwrite the restored value. It is off during a test because many cases raise
    // runtime errors on purpose.
    void SetUp() override
    {
        Runner_ResetAll();
        dialogs_ = g_ShowErrorDialogs;
        g_ShowErrorDialogs = false;
    }
    void TearDown() override
    {
        Runner_ResetAll();
        g_ShowErrorDialogs = dialogs_;
    }

    // The last runtime error's message ("" when none), then forgotten.
    static std::string LastError()
    {
        // The message is copied into a string before the state is reset, so the returned text does
        // not depend on the error's own storage.
        const char* message = Error_GetLastMessage();
        std::string text = message ? message : "";
        Error_ResetState();
        return text;
    }

    // Runs a whole begin, add, end sequence and returns the new format's id. The adds are called
    // with no arguments, so F_VertexFormatAddCustom, which needs a type and a usage, cannot go
    // through here.
    static int Build(const std::vector<BuiltinFunctionProc>& adds)
    {
        BuiltinCall(F_VertexFormatBegin, {});
        for (BuiltinFunctionProc add : adds) BuiltinCall(add, {});
        BuiltinCall end(F_VertexFormatEnd, {});
        return (int)end.Real();
    }

    bool dialogs_ = false;
};

TEST_F(VertexFormatTest, ElementsGetOffsetsUsageIndicesAndAttributes)
{
    // Each offset is the sum of the sizes before it: position takes 8 bytes, colour 4, texcoord 8,
    // the second colour 4 and the normal 12, giving 0, 8, 12, 20, 24 and a stride of 36. The
    // second colour is there to show that usage indices count per usage: it gets 1, while the
    // texcoord before it starts at 0.
    int id = Build({F_VertexFormatAddPosition, F_VertexFormatAddColour, F_VertexFormatAddTexcoord,
                    F_VertexFormatAddColour, F_VertexFormatAddNormal});
    EXPECT_EQ(id, VERTEX_FORMAT_ID_BASE);
    const VertexFormat* format = VertexFormat_Lookup(id);
    ASSERT_NE(format, nullptr);
    const struct {
        int offset, type, usage, usageIndex, glType, components, normalised;
    } expected[] = {
        {0, VERTEX_FLOAT2, VERTEX_USAGE_POSITION, 0, GL_FLOAT, 2, 0},
        {8, VERTEX_COLOUR, VERTEX_USAGE_COLOUR, 0, GL_UNSIGNED_BYTE, 4, 1},
        {12, VERTEX_FLOAT2, VERTEX_USAGE_TEXCOORD, 0, GL_FLOAT, 2, 0},
        {20, VERTEX_COLOUR, VERTEX_USAGE_COLOUR, 1, GL_UNSIGNED_BYTE, 4, 1},
        {24, VERTEX_FLOAT3, VERTEX_USAGE_NORMAL, 0, GL_FLOAT, 3, 0},
    };
    ASSERT_EQ(format->elementCount, 5);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(format->elements[i].offset, expected[i].offset) << i;
        EXPECT_EQ(format->elements[i].type, expected[i].type) << i;
        EXPECT_EQ(format->elements[i].usage, expected[i].usage) << i;
        EXPECT_EQ(format->elements[i].bit, 1 << i) << i;
        EXPECT_EQ(format->attributes[i].usageIndex, expected[i].usageIndex) << i;
        EXPECT_EQ(format->attributes[i].glType, expected[i].glType) << i;
        EXPECT_EQ(format->attributes[i].components, expected[i].components) << i;
        EXPECT_EQ(format->attributes[i].normalised, expected[i].normalised) << i;
    }
    EXPECT_EQ(format->stride, 36);
    // The mask joins the bits of all elements: 1, 2, 4, 8 and 16 make 0x1F.
    EXPECT_EQ(format->mask, 0x1Fu);
    EXPECT_EQ(Build({F_VertexFormatAddPosition, F_VertexFormatAddColour, F_VertexFormatAddTexcoord}),
              VERTEX_FORMAT_ID_BASE + 1);
    EXPECT_EQ(VertexFormat_Stride(VERTEX_FORMAT_ID_BASE + 1), 20);
    // A number below the id range is taken as a stride in bytes and comes back unchanged. An id in
    // the range that names no format gives 0. Lookup does not share the first rule: a plain number
    // has no format record, so it gives null.
    EXPECT_EQ(VertexFormat_Stride(24), 24);
    EXPECT_EQ(VertexFormat_Stride(VERTEX_FORMAT_ID_BASE + 2), 0);
    EXPECT_EQ(VertexFormat_Lookup(5), nullptr);
}

TEST_F(VertexFormatTest, BuilderMistakesAreRuntimeErrors)
{
    // The rows are steps of one session and must stay in this order. "begin" opens a format that
    // stays open through the failing rows until "end" closes it, so moving a row changes which
    // message is right. The custom rows probe the upper limits: type 7 and usage 15 are refused, 6
    // and 14 are accepted.
    const struct {
        const char* what;
        BuiltinFunctionProc function;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {"end first", F_VertexFormatEnd, {}, "vertex_format_end(): Can't end format, you haven't started one yet."},
        {"add first", F_VertexFormatAddNormal, {}, "vertex_format_add_normal(): haven't started a new format."},
        {"custom first", F_VertexFormatAddCustom, {Real(1), Real(1)},
         "vertex_format_add_custom(): haven't started a new format."},
        {"begin", F_VertexFormatBegin, {}, ""},
        {"begin again", F_VertexFormatBegin, {},
         "vertex_format_begin(): Can't start a new format, still creating another one."},
        {"begin argument", F_VertexFormatBegin, {Real(1)}, "vertex_format_begin(): Illegal argument count"},
        {"add argument", F_VertexFormatAddPosition3D, {Real(1)},
         "vertex_format_add_position_3d(): Illegal argument count"},
        {"texcoord name", F_VertexFormatAddTexcoord, {Real(1)},
         "vertex_format_add_textcoord(): Illegal argument count"},
        {"custom type", F_VertexFormatAddCustom, {Real(7), Real(1)}, "vertex_format_add_custom(): illegal types"},
        {"custom usage", F_VertexFormatAddCustom, {Real(1), Real(15)}, "vertex_format_add_custom(): illegal usage"},
        {"custom", F_VertexFormatAddCustom, {Real(6), Real(14)}, ""},
        {"end argument", F_VertexFormatEnd, {Real(1)}, "vertex_format_end(): Illegal argument count"},
        {"end", F_VertexFormatEnd, {}, ""},
        {"end twice", F_VertexFormatEnd, {}, "vertex_format_end(): Can't end format, you haven't started one yet."},
        {"delete count", F_VertexFormatDelete, {}, "vertex_delete_buffer: Illegal argument count"},
        {"delete type", F_VertexFormatDelete, {Str("x")}, "vertex_delete_buffer: Illegal argument type"},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args = c.args;
        RValue result = Real(0);
        c.function(&result, nullptr, nullptr, (int)args.size(), args.data());
        EXPECT_EQ(LastError(), c.message) << c.what;
        for (RValue& arg : args) RValue_Release(&arg);
        // The result starts at 0, so a -1 proves that the builtin wrote it. Successful begin and
        // add calls give -1 as well; only a successful end returns an id.
        if (std::string(c.what) != "end") EXPECT_EQ(result.val, -1) << c.what;
    }
    const VertexFormat* format = VertexFormat_Lookup(VERTEX_FORMAT_ID_BASE);
    ASSERT_NE(format, nullptr);
    // One element of 4 bytes means that the refused adds left nothing behind, and that the end
    // call with a surplus argument did not close the format.
    EXPECT_EQ(format->elementCount, 1);
    EXPECT_EQ(format->stride, 4);
}

TEST_F(VertexFormatTest, The33rdElementIsRefusedAndDeletedIdsAreReused)
{
    BuiltinCall(F_VertexFormatBegin, {});
    for (int i = 0; i < 32; i++) BuiltinCall(F_VertexFormatAddColour, {});
    EXPECT_EQ(LastError(), "");
    BuiltinCall(F_VertexFormatAddColour, {});
    EXPECT_EQ(LastError(), "vertex_format_add_colour(): Too many elements");
    // The refused add leaves the format open with its 32 elements, so it can still be finished.
    BuiltinCall first(F_VertexFormatEnd, {});
    EXPECT_EQ(VertexFormat_Lookup((int)first.Real())->elementCount, 32);
    int second = Build({F_VertexFormatAddPosition});
    EXPECT_EQ(second, VERTEX_FORMAT_ID_BASE + 1);
    BuiltinCall(F_VertexFormatDelete, {Real(VERTEX_FORMAT_ID_BASE)});
    BuiltinCall(F_VertexFormatDelete, {Real(VERTEX_FORMAT_ID_BASE + 9)});  // names nothing
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(VertexFormat_Lookup(VERTEX_FORMAT_ID_BASE), nullptr);
    // The lowest freed id is handed out first. The next build gets base + 2 because base + 1 still
    // belongs to the second format.
    EXPECT_EQ(Build({F_VertexFormatAddNormal}), VERTEX_FORMAT_ID_BASE);
    EXPECT_EQ(Build({F_VertexFormatAddNormal}), VERTEX_FORMAT_ID_BASE + 2);
}

TEST_F(VertexFormatTest, SwappingReversesEachUnitWithinTheBuffer)
{
    // Two float units a vertex, stride 8.
    int id = Build({F_VertexFormatAddPosition});
    const VertexFormat* format = VertexFormat_Lookup(id);
    // Every byte holds its own index, so the result shows directly where each one went.
    std::vector<uint8_t> bytes(12);
    for (int i = 0; i < 12; i++) bytes[(size_t)i] = (uint8_t)i;
    // Without wrap the count is cut to what fits from offset 4: one vertex.
    std::vector<uint8_t> plain = bytes;
    // Two vertices would need 16 bytes, but only 12 - 4 = 8 remain. Bytes 4 to 7 and 8 to 11 are
    // each reversed, and the four before the offset stay as they were.
    VertexFormat_SwapEndian(format, plain.data(), 2, 4, 12, false);
    EXPECT_EQ(plain, (std::vector<uint8_t>{0, 1, 2, 3, 7, 6, 5, 4, 11, 10, 9, 8}));
    // With wrap at offset 8: the count is cut to 1 and the vertex's second
    // unit is the buffer's first four bytes.
    std::vector<uint8_t> wrapped = bytes;
    VertexFormat_SwapEndian(format, wrapped.data(), 2, 8, 12, true);
    EXPECT_EQ(wrapped, (std::vector<uint8_t>{3, 2, 1, 0, 4, 5, 6, 7, 11, 10, 9, 8}));
    // A negative size with wrap does nothing; without wrap it is no limit.
    std::vector<uint8_t> untouched = bytes;
    VertexFormat_SwapEndian(format, untouched.data(), 1, 0, -1, true);
    EXPECT_EQ(untouched, bytes);
    // The one vertex covers bytes 0 to 7, so the last four keep their order.
    VertexFormat_SwapEndian(format, untouched.data(), 1, 0, -1, false);
    EXPECT_EQ(untouched, (std::vector<uint8_t>{3, 2, 1, 0, 7, 6, 5, 4, 8, 9, 10, 11}));
}

TEST_F(VertexFormatTest, AFrozenBufferDrawsFromItsBufferObject)
{
    ASSERT_TRUE(GLTest_StartGraphics(64, 64));
    GR_Clear(0xFF000000, 0, 1, 1.0f);
    VertexBufferGL buffer = {};
    // 16 is below the format ids and therefore serves as the stride itself, matching the vertices
    // uploaded below.
    ASSERT_EQ(VertexBuffer_CreateGL(&buffer, 16, 4, 0), 1);
    EXPECT_TRUE(VertexBuffer_HasGL(&buffer));
    EXPECT_EQ(buffer.stride, 16);
    const uint32_t red = 0xFF0000FF;
    // The strip fills the square from 0 to 16 on both axes, so pixel (8, 8) lies inside it and
    // (24, 8) still shows the clear colour.
    const VertexPosColour strip[4] = {{0, 0, 0, red}, {16, 0, 0, red}, {0, 16, 0, red}, {16, 16, 0, red}};
    VertexBuffer_Upload(&buffer, strip, sizeof strip);
    GLCallRecorder calls;
    // A submit of no vertices must not reach GL at all; the same call with four makes exactly one
    // draw.
    VertexBuffer_SubmitGL(PR_TRIANGLESTRIP, 0, 16, nullptr, &buffer);
    EXPECT_EQ(calls.Count("DrawArrays"), 0);
    VertexBuffer_SubmitGL(PR_TRIANGLESTRIP, 4, 16, nullptr, &buffer);
    EXPECT_EQ(calls.Count("DrawArrays"), 1);
    EXPECT_EQ(GLTest_ScreenPixel(8, 8), red);
    EXPECT_EQ(GLTest_ScreenPixel(24, 8), 0xFF000000u);
    VertexBuffer_FreeGL(&buffer);
    EXPECT_FALSE(VertexBuffer_HasGL(&buffer));
    DebugConsoleCapture console;
    VertexBufferGL bad = {};
    // No format was built in this test, so the id is unknown. Creation then falls back to a stride
    // of 1 and reports the id in hex, which the capture above must already be in place to catch.
    VertexBuffer_CreateGL(&bad, VERTEX_FORMAT_ID_BASE + 3, 4, 2);
    EXPECT_EQ(bad.stride, 1);
    EXPECT_EQ(console.text, "Invalid vertex format: 0x1000003\n");
    VertexBuffer_FreeGL(&bad);
    HeadlessGL_BindScreen();
    GPU_ResetState();
}

}  // namespace
