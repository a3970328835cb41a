/*
 * Drives the vertex format, vertex buffer and buffer-copy built-ins through the built-in call
 * interface, then checks bytes in the VertexBuffer records, pixels on a 64 x 64 screen and the
 * reported error texts. The usual path is format begin, adds and end, then buffer create, begin,
 * element writes and end, an optional freeze, and submit. One fixture calls the functions directly
 * with the fatal exit hooked; the other assembles a small game and lets the runner make the same
 * calls from bytecode. The built-in table, the error state and the buffer and format tables are
 * shared by the whole process, so the fixtures and some tests put them back.
 */
#include "gfx/Function_Vertex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/Error.h"
#include "core/ValueTestSupport.h"
#include "draw/GameDrawTestSupport.h"
#include "gfx/VertexBuffer.h"
#include "GLTestContext.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"
#include "host/Frame.h"
#include "host/Runner_Reset.h"
#include "io/Buffer_Manager.h"
#include "io/IBuffer.h"
#include "world/Run.h"

namespace {

const int SIZE = 64;
// The words read 0xAABBGGRR, with red in the lowest byte: RED is 0xFF0000FF and BLUE is
// 0xFFFF0000. Pixel results are compared with these words directly.
const uint32_t BLACK = 0xFF000000u, RED = 0xFF0000FFu, GREEN = 0xFF00FF00u, BLUE = 0xFFFF0000u,
               YELLOW = 0xFF00FFFFu, WHITE = 0xFFFFFFFFu;

// Records VM_Error's exits so the code under test goes on.
std::vector<int>& Exits()
{
    // The exit hook is a plain function with no pointer to the test, so the list has to be
    // reachable from outside the fixture. It outlives a test, which is why SetUp clears it.
    static std::vector<int> exits;
    return exits;
}
void OnExit(int status)
{
    Exits().push_back(status);
    // The hook returns instead of ending the process, so the abort flag is dropped here; left set,
    // it would still be standing when the test makes its next call.
    g_ErrorAborting = false;
}

// Fixture for calling the built-ins directly. It starts from a reset runner and a black screen,
// silences error dialogs, and swaps in OnExit; the previous dialog flag and hook are kept in
// members and put back by TearDown.
class VertexBuiltinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        // A failed assertion leaves SetUp at once, and the body of the test is then skipped, so no
        // test draws without a context.
        ASSERT_TRUE(GLTest_StartDrawing(SIZE, SIZE, BLACK));
        dialogs_ = g_ShowErrorDialogs;
        g_ShowErrorDialogs = false;
        Exits().clear();
        exit_ = Error_SetExitHook(OnExit);
    }
    void TearDown() override
    {
        GLTest_EndDrawing();
        Error_SetExitHook(exit_);
        g_ShowErrorDialogs = dialogs_;
    }

    // Arguments go in as reals, the way a script passes them, so buffer and format indices are
    // cast to double by the callers and the result is cast back to int.
    static double Call(BuiltinFunctionProc function, const std::vector<double>& args)
    {
        return BuiltinReals(function, args);
    }

    // The message of the error a call reports, "" for none.
    static std::string ErrorOf(BuiltinFunctionProc function, const std::vector<double>& values)
    {
        // BuiltinError takes RValues, so the plain numbers are wrapped first. Cases that need a
        // pointer argument, such as the texture table, call BuiltinError themselves.
        std::vector<RValue> args;
        for (double value : values) args.push_back(Real(value));
        return BuiltinError(function, args);
    }

    // Runs a complete begin, add, end sequence and returns the index of the new format. The order
    // of the adds is the order of the elements in a vertex, so it fixes their byte offsets.
    static int Format(const std::vector<BuiltinFunctionProc>& adds)
    {
        BuiltinCall(F_VertexFormatBegin, {});
        for (BuiltinFunctionProc add : adds) BuiltinCall(add, {});
        return (int)Call(F_VertexFormatEnd, {});
    }
    // Position (2D) and colour: 12 bytes.
    static int FlatFormat() { return Format({F_VertexFormatAddPosition, F_VertexFormatAddColour}); }
    // Colour, 3D position, texture coordinate: 24 bytes.
    static int SpaceFormat()
    {
        return Format({F_VertexFormatAddColour, F_VertexFormatAddPosition3D, F_VertexFormatAddTexcoord});
    }

    // Returns a buffer that is already begun and ready for writers. The caller must write whole
    // vertices and call F_VertexEnd before a checked submit or freeze will accept it.
    static int NewBuffer(int format)
    {
        int buffer = (int)Call(F_VertexCreateBuffer, {});
        Call(F_VertexBegin, {(double)buffer, (double)format});
        return buffer;
    }

    // Copies the written part, up to writeOffset and not up to capacity. The index must name an
    // existing buffer that is not frozen: the record is not checked for null, and freezing leaves
    // its data pointer null.
    static std::vector<uint8_t> Bytes(int buffer)
    {
        const VertexBuffer* record = VertexBuffer_Get(buffer);
        return std::vector<uint8_t>(record->data, record->data + record->writeOffset);
    }

    static uint32_t Pixel(int x, int y)
    {
        // Submitted vertices can still be waiting in the batch; without this flush the pixel would
        // be read before they reach the screen.
        VertexBatch_Flush();
        return GLTest_ScreenPixel(x, y);
    }

    // TearDown runs even when SetUp stops at its assertion, so both members need a defined value
    // before the real ones are saved.
    bool dialogs_ = false;
    ErrorExitHook exit_ = nullptr;
};

struct Point {
    float x, y;
    uint32_t colour;  // 0xBBGGRR
};

// One vertex in one of the two formats, its elements in the writers' own
// order for each (the space format's differs from its layout).
void WriteVertex(bool space, int buffer, const Point& p)
{
    double b = buffer;
    // The space writers run in the exact reverse of the layout (colour, position, texture
    // coordinate), and the flat ones also run backwards, so a writer that simply appended would
    // put its bytes in the wrong place. The coordinate 0.5, 0.5 is the middle of the texture.
    if (space) {
        BuiltinReals(F_VertexTexcoord, {b, 0.5, 0.5});
        BuiltinReals(F_VertexPosition3D, {b, p.x, p.y, 0});
        BuiltinReals(F_VertexColour, {b, (double)p.colour, 1});
    } else {
        BuiltinReals(F_VertexColour, {b, (double)p.colour, 1});
        BuiltinReals(F_VertexPosition, {b, p.x, p.y});
    }
}

// The writers take colour and alpha as separate arguments, so the top byte is cut off: RED
// 0xFF0000FF becomes 0x0000FF. WriteVertex passes alpha 1, which brings the full word back on
// screen.
const uint32_t R = RED & 0xFFFFFF, G = GREEN & 0xFFFFFF, B = BLUE & 0xFFFFFF, Y = YELLOW & 0xFFFFFF;

// Two triangles, a strip square and two lines, each kind in its own buffer,
// in both formats, submitted as written and frozen: the screen shows each
// shape in its colour and nothing else.
TEST_F(VertexBuiltinTest, ListsAndStripsDrawWhatWasWritten)
{
    // The shapes keep two pixels away from the screen edge and four from each other, leaving black
    // gaps for the probes. Lines lie a quarter of a pixel below a whole y, so 40.25 falls inside
    // row 40 and rows 39 and 41 must stay black.
    const struct {
        int kind;
        std::vector<Point> points;
    } shapes[] = {
        {PR_TRIANGLELIST, {{2, 2, R}, {30, 2, R}, {2, 30, R}, {34, 2, G}, {62, 2, G}, {62, 30, G}}},
        {PR_TRIANGLESTRIP, {{2, 34, B}, {30, 34, B}, {2, 62, B}, {30, 62, B}}},
        {PR_LINELIST, {{34, 40.25f, Y}, {62, 40.25f, Y}, {34, 50.25f, Y}, {62, 50.25f, Y}}},
    };
    // Coloured probes sit just inside the edges and black ones outside. The slanted edge of the
    // red triangle is x + y = 32, so 3, 26 (sum 29) is red and 28, 28 (sum 56) is black. The green
    // edge is y = x - 32, so 61, 28 is inside and 36, 28 is outside.
    const struct {
        int x, y;
        uint32_t colour;
    } probes[] = {
        {6, 6, RED},   {3, 26, RED},    {26, 3, RED},  {58, 6, GREEN}, {61, 28, GREEN}, {28, 28, BLACK},
        {36, 28, BLACK}, {16, 48, BLUE}, {3, 61, BLUE}, {29, 35, BLUE}, {32, 48, BLACK}, {48, 40, YELLOW},
        {35, 50, YELLOW}, {48, 39, BLACK}, {48, 41, BLACK}, {48, 45, BLACK},
    };
    // White leaves the vertex colours unchanged when the texture is multiplied in, so the textured
    // and untextured passes can share one table of probes.
    int white = GLTest_Texture(2, 2, [](int, int) { return WHITE; });
    for (bool space : {false, true}) {
        for (bool frozen : {false, true}) {
            SCOPED_TRACE(std::string(space ? "space" : "flat") + (frozen ? ", frozen" : ""));
            // The shapes land in the same place in all four passes; without a clear, pixels left
            // by an earlier pass would satisfy the probes of a pass that drew nothing.
            GR_Clear(BLACK, 0, 1, 1.0f);
            int format = space ? SpaceFormat() : FlatFormat();
            for (const auto& shape : shapes) {
                int buffer = NewBuffer(format);
                for (const Point& p : shape.points) WriteVertex(space, buffer, p);
                Call(F_VertexEnd, {(double)buffer});
                EXPECT_EQ(Call(F_VertexGetNumber, {(double)buffer}), (double)shape.points.size());
                // Freezing must release the bytes in memory, so a frozen pass that still draws
                // cannot have read them from the record. The vertex count was checked before this
                // point.
                if (frozen) {
                    Call(F_VertexFreeze, {(double)buffer});
                    ASSERT_TRUE(VertexBuffer_Get(buffer)->frozen);
                    EXPECT_EQ(VertexBuffer_Get(buffer)->data, nullptr);
                }
                // The flat format has no texture coordinate and is submitted with -1, which means
                // no texture.
                Call(F_VertexSubmit, {(double)buffer, (double)shape.kind, space ? (double)white : -1.0});
            }
            for (const auto& probe : probes) {
                EXPECT_EQ(Pixel(probe.x, probe.y), probe.colour) << probe.x << ", " << probe.y;
            }
            EXPECT_STREQ(Error_GetLastMessage(), nullptr);
            // Empties both tables so that the next pass makes its formats and buffers afresh. The
            // probes above have already flushed the batch and read the pixels by now.
            VertexBuffer_FreeAll();
            VertexFormat_FreeAll();
        }
    }
}

// The texture argument: an index in use and a handed-out page entry draw
// with their texture; any other number is refused with the texture error
// and draws nothing (it is never read as an address).
TEST_F(VertexBuiltinTest, TheTextureIsLookedUpNeverDereferenced)
{
    int texture = GLTest_Texture(2, 2, [](int, int) { return GREEN; });
    TPageEntry entry = {};
    entry.texture = (int16_t)texture;
    // Handing out the entry registers it and gives the number a script would hold for it; that
    // number goes in as a pointer value below.
    int64_t handed = TPageEntry_HandOut(&entry);
    // Has the same contents as the entry above but is not handed out. Its address is readable
    // memory naming a good texture, so a submit that followed the pointer would draw green instead
    // of refusing it.
    TPageEntry never = {};
    never.texture = (int16_t)texture;
    // An index that was in use and has been freed again. Its red would show up if the freed
    // texture were still drawn from.
    int stale = GLTest_Texture(2, 2, [](int, int) { return RED; });
    GR_Texture_Free(stale);
    int format = SpaceFormat();
    int buffer = NewBuffer(format);
    // A white strip over the whole screen: the centre pixel shows the texture's own colour when
    // the submit is accepted and the cleared black when it is refused.
    for (Point p : {Point{0, 0, 0xFFFFFF}, Point{64, 0, 0xFFFFFF}, Point{0, 64, 0xFFFFFF}, Point{64, 64, 0xFFFFFF}})
        WriteVertex(true, buffer, p);
    Call(F_VertexEnd, {(double)buffer});

    // The refused values are an unregistered address, a small number passed as a pointer, a freed
    // index, an index far outside the table, and -2. The last shows that -1 is the one negative
    // number taken as no texture in these tests.
    const struct {
        RValue texture;
        uint32_t pixel;
        const char* error;
    } cases[] = {
        {Real(texture), GREEN, ""},
        {OfKind(KIND_PTR, handed), GREEN, ""},
        {OfKind(KIND_PTR, (int64_t)(intptr_t)&never), BLACK, "Illegal texture supplied."},
        {OfKind(KIND_PTR, 0x10), BLACK, "Illegal texture supplied."},
        {Real(stale), BLACK, "Illegal texture supplied."},
        {Real(123456789), BLACK, "Illegal texture supplied."},
        {Real(-2), BLACK, "Illegal texture supplied."},
    };
    for (const auto& c : cases) {
        // The fast submit leaves out other checks but must refuse the same textures with the same
        // text, so both forms run through the same table.
        for (bool fast : {false, true}) {
            GR_Clear(BLACK, 0, 1, 1.0f);
            std::string error = BuiltinError(fast ? F_VertexSubmit_Release : F_VertexSubmit,
                                             {Real(buffer), Real(PR_TRIANGLESTRIP), c.texture});
            EXPECT_EQ(error, c.error) << c.texture.v64;
            EXPECT_EQ(Pixel(32, 32), c.pixel) << c.texture.v64;
        }
    }
}

// A format of position then colour, written colour first: each element at
// its own offset, the vertex complete with the second call; the colour
// writers' words and the fast writers' call-order bytes.
TEST_F(VertexBuiltinTest, ElementsLandAtTheirOffsetsInAnyOrder)
{
    int format = FlatFormat();
    int buffer = NewBuffer(format);
    // The colour is 0xBBGGRR, so 0x445566 is stored as 66 55 44. Alpha 0.5 gives 0.5 x 255 =
    // 127.5, cut to 127.
    Call(F_VertexColour, {(double)buffer, 0x445566, 0.5});
    const VertexBuffer* record = VertexBuffer_Get(buffer);
    EXPECT_EQ(record->vertexCount, 0);
    // The mask holds the elements already written for the current vertex. It is non-zero while the
    // vertex is unfinished, and the write that completes the vertex raises the count and sets the
    // mask back to zero.
    EXPECT_NE(record->writtenMask, 0u);
    Call(F_VertexPosition, {(double)buffer, 1.5, -2});
    EXPECT_EQ(record->vertexCount, 1);
    EXPECT_EQ(record->writtenMask, 0u);
    float xy[2] = {1.5f, -2.0f};
    std::vector<uint8_t> expected(12);
    memcpy(expected.data(), xy, 8);
    const uint8_t colour[4] = {0x66, 0x55, 0x44, 127};
    // The colour was written first but belongs after the two position floats, at byte 8 of the 12.
    memcpy(expected.data() + 8, colour, 4);
    EXPECT_EQ(Bytes(buffer), expected);

    // Alpha is cut and clamped; ARGB has its red and blue exchanged.
    const struct {
        BuiltinFunctionProc writer;
        std::vector<double> args;
        std::vector<uint8_t> bytes;
    } words[] = {
        {F_VertexColour, {0x010203, 2}, {3, 2, 1, 255}},
        {F_VertexColour, {0xFF010203, -1}, {3, 2, 1, 0}},
        {F_VertexColour, {0x010203, 0.999}, {3, 2, 1, 254}},
        {F_VertexARGB, {0x11223344}, {0x22, 0x33, 0x44, 0x11}},
    };
    // Alpha 0.999 gives 254.745 and is cut to 254, 2 is clamped to 255 and -1 to 0. The top byte
    // of 0xFF010203 has no effect on the stored alpha. For the ARGB word 0x11223344 the stored
    // order is red 22, green 33, blue 44, alpha 11.
    for (const auto& w : words) {
        // Beginning again on the same buffer restarts it at byte 0, so what is read back holds
        // this case's vertex alone.
        Call(F_VertexBegin, {(double)buffer, (double)format});
        std::vector<double> args = {(double)buffer};
        args.insert(args.end(), w.args.begin(), w.args.end());
        Call(w.writer, args);
        Call(F_VertexPosition, {(double)buffer, 0, 0});
        std::vector<uint8_t> bytes = Bytes(buffer);
        // Comparing from byte 8 to the end also checks the length: bytes left over from the
        // previous case would make the two vectors differ in size.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()), w.bytes);
    }

    // Every writer of the fast form, in order, into a format of all types.
    int all = Format({F_VertexFormatAddPosition, F_VertexFormatAddPosition3D, F_VertexFormatAddColour,
                      F_VertexFormatAddColour, F_VertexFormatAddTexcoord, F_VertexFormatAddNormal});
    // This format has six elements and 48 bytes: 8 + 12 + 4 + 4 + 8 + 12. The fast writers append
    // in call order and count calls, so the sixth call completes the vertex.
    Call(F_VertexBegin, {(double)buffer, (double)all});
    double b = buffer;
    Call(F_VertexPosition_Release, {b, 1, 2});
    Call(F_VertexPosition3D_Release, {b, 3, 4, 5});
    Call(F_VertexColour_Release, {b, 0x0A0B0C, 1});
    Call(F_VertexARGB_Release, {b, 0x11223344});
    Call(F_VertexTexcoord_Release, {b, 6, 7});
    // Five of the six elements have been written, so the vertex is not counted yet; the normal
    // that follows completes it.
    EXPECT_EQ(record->vertexCount, 0);
    Call(F_VertexNormal_Release, {b, 8, 9, 10});
    EXPECT_EQ(record->vertexCount, 1);
    Call(F_VertexFloat1_Release, {b, 11});
    Call(F_VertexFloat2_Release, {b, 12, 13});
    Call(F_VertexFloat3_Release, {b, 14, 15, 16});
    Call(F_VertexFloat4_Release, {b, 17, 18, 19, 20});
    // Each argument is cut to its low byte: 0x101 is stored as 1 and 0xFF04 as 4.
    Call(F_VertexUByte4_Release, {b, 0x101, 2, 3, 0xFF04});
    std::vector<uint8_t> fast;
    // Appends the raw four bytes of each float, which is how the writers are expected to store
    // them.
    auto floats = [&fast](std::initializer_list<float> values) {
        for (float f : values) {
            uint8_t at[4];
            memcpy(at, &f, 4);
            fast.insert(fast.end(), at, at + 4);
        }
    };
    floats({1, 2, 3, 4, 5});
    // The colour 0x0A0B0C with alpha 1 becomes 0C 0B 0A FF, followed by the ARGB word with its red
    // and blue exchanged.
    fast.insert(fast.end(), {0x0C, 0x0B, 0x0A, 0xFF, 0x22, 0x33, 0x44, 0x11});
    floats({6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    fast.insert(fast.end(), {1, 2, 3, 4});
    EXPECT_EQ(Bytes(buffer), fast);
    EXPECT_EQ(record->vertexCount, 1);
    // The five calls after the finished vertex are counted towards the next one, which needs six,
    // so the vertex count stays at 1.
    EXPECT_EQ(record->elementCounter, 5u);
}

// Buffers grow by half their capacity plus one vertex, whichever writer
// form writes; creation sizes and what the queries report.
TEST_F(VertexBuiltinTest, BuffersGrowAsTheyAreWritten)
{
    int format = Format({F_VertexFormatAddPosition3D, F_VertexFormatAddColour, F_VertexFormatAddTexcoord});
    // A buffer made without a size starts with 32768 bytes, and one made with 1000 keeps that
    // size.
    EXPECT_EQ(Call(F_VertexGetBufferSize, {(double)Call(F_VertexCreateBuffer, {})}), 32768);
    EXPECT_EQ(Call(F_VertexGetBufferSize, {(double)Call(F_VertexCreateBufferExt, {1000})}), 1000);
    for (bool fast : {false, true}) {
        int small = (int)Call(F_VertexCreateBufferExt, {10});
        // A requested size of 10 is raised to 256 bytes. Starting this small makes the hundred
        // vertices below force several growths.
        EXPECT_EQ(Call(F_VertexGetBufferSize, {(double)small}), 256);
        Call(F_VertexBegin, {(double)small, (double)format});
        const VertexBuffer* record = VertexBuffer_Get(small);
        // A vertex here is 12 + 4 + 8 = 24 bytes, so the loop writes 2400 in total, and x holds
        // the vertex number for the check further down.
        for (int i = 0; i < 100; i++) {
            double b = small;
            Call(fast ? F_VertexPosition3D_Release : F_VertexPosition3D, {b, (double)i, 0, 0});
            Call(fast ? F_VertexColour_Release : F_VertexColour, {b, 0xFFFFFF, 1});
            Call(fast ? F_VertexTexcoord_Release : F_VertexTexcoord, {b, 0, 0});
        }
        EXPECT_EQ(record->vertexCount, 100);
        EXPECT_EQ(record->writeOffset, 2400u);
        // 256 -> 408 -> 636 -> 978 -> 1491 -> 2260 -> 3414.
        EXPECT_EQ(record->capacity, 3414u);
        float x;
        // Vertex 99 starts at byte 2376, beyond the 2260 bytes of the capacity before the last, so
        // its x shows that writing carried on at the right place after the final growth.
        memcpy(&x, record->data + 99 * 24, 4);
        EXPECT_EQ(x, 99.0f);
    }
    EXPECT_STREQ(Error_GetLastMessage(), nullptr);
    EXPECT_EQ(Call(F_VertexGetBufferSize, {99}), -1);
    EXPECT_EQ(Error_GetLastMessage(), std::string("Vertex Buffer index is out of range"));
    // An unknown index here is a fatal error: the hook has recorded one exit with status 1, and
    // the call could still return -1 because the hook came back.
    EXPECT_EQ(Exits(), std::vector<int>{1});
}

// Every fatal text, each from the state that causes it.
TEST_F(VertexBuiltinTest, MisuseStopsWithItsError)
{
    int format = FlatFormat();
    int open = NewBuffer(format);  // vertex_begin called, nothing written
    // The five buffers stand for the states a call can meet: begun with nothing written, not begun
    // at all, frozen with one vertex, begun with half a vertex, and begun and ended while empty.
    int fresh = (int)Call(F_VertexCreateBuffer, {});
    int frozen = NewBuffer(format);
    WriteVertex(false, frozen, {0, 0, 0});
    Call(F_VertexEnd, {(double)frozen});
    Call(F_VertexFreeze, {(double)frozen});
    ASSERT_TRUE(VertexBuffer_Get(frozen)->frozen);
    int half = NewBuffer(format);
    Call(F_VertexPosition, {(double)half, 1, 1});
    int ended = NewBuffer(format);
    Call(F_VertexEnd, {(double)ended});
    // Setting up the states must not itself report an error, or the cases below would not start
    // from what their names say.
    ASSERT_STREQ(Error_GetLastMessage(), nullptr);
    const double o = open, f = frozen, h = half, n = fresh, e = ended;

    // The buffers are shared by all cases, so a refused call must leave their state as it was.
    // vertex_float2 goes by type alone and finds the written 2D position, hence "already written",
    // while vertex_texcoord finds no match in the same format. Kind 6 is refused for the frozen
    // buffer but accepted for the ended one that is not frozen.
    const struct {
        BuiltinFunctionProc function;
        std::vector<double> args;
        const char* error;
    } cases[] = {
        {F_VertexCreateBuffer, {1}, "vertex_create_buffer: Illegal argument count"},
        {F_VertexDeleteBuffer, {}, "vertex_delete_buffer: Illegal argument count"},
        {F_VertexDeleteBuffer, {77}, "vertex_delete_buffer: Invalid vertex buffer specified"},
        {F_VertexDeleteBuffer, {-1}, "vertex_delete_buffer: Invalid vertex buffer specified"},
        {F_VertexBegin, {o}, "vertex_begin: Illegal argument count"},
        {F_VertexBegin, {77, (double)format}, "vertex_begin: Illegal vertex buffer specified."},
        {F_VertexBegin, {f, (double)format}, "vertex_begin: Illegal vertex buffer specified."},
        {F_VertexBegin, {o, 5}, "vertex_create_buffer: Illegal vertex format specified"},
        {F_VertexEnd, {o, o}, "vertex_end: Illegal argument count"},
        {F_VertexEnd, {f}, "vertex_end: Illegal vertex buffer specified."},
        {F_VertexEnd, {h}, "vertex_end: Must finish writing vertex before end."},
        {F_VertexPosition, {o, 1}, "VERTEX BUILDER: Illegal argument count"},
        {F_VertexPosition, {77, 1, 1}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {F_VertexPosition, {f, 1, 1}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {F_VertexPosition, {n, 1, 1}, "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
        {F_VertexPosition, {e, 1, 1}, "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
        {F_VertexPosition, {h, 1, 1}, "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"},
        {F_VertexTexcoord, {o, 1, 1}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
        {F_VertexFloat2, {h, 1, 1}, "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"},
        {F_VertexFloat3, {o, 1, 1, 1}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
        {F_VertexSubmit, {o, 4}, "vertex_submit: Illegal argument count"},
        {F_VertexSubmit, {77, 4, -1}, "vertex_submit: Illegal vertex buffer specified."},
        {F_VertexSubmit, {o, 4, -1}, "vertex_submit: Must finish with vertex_end() before submitting."},
        {F_VertexSubmit, {n, 4, -1}, "vertex_submit: Must finish with vertex_end() before submitting."},
        {F_VertexSubmit, {f, 0, -1}, "vertex_submit: Primitive type error."},
        {F_VertexSubmit, {f, 7, -1}, "vertex_submit: Primitive type error."},
        {F_VertexSubmit, {f, 6, -1}, "vertex_submit: Primitive type error."},
        {F_VertexSubmit, {e, 6, -1}, ""},
        {F_VertexFreeze, {}, "vertex_freeze: Illegal argument count"},
        {F_VertexFreeze, {77}, "vertex_freeze: Illegal vertex buffer specified."},
        {F_VertexFreeze, {f}, "vertex_freeze: Illegal vertex buffer specified."},
        {F_VertexFreeze, {o}, "vertex_freeze: must end the vertex builder first"},
        {F_VertexGetNumber, {o, o}, "vertex_get_number: Illegal argument count"},
        {F_VertexGetNumber, {77}, "vertex_get_number: specified vertex buffer doesn't exists"},
        {F_VertexGetNumber, {f}, ""},
    };
    for (const auto& c : cases) {
        std::string args;
        for (double a : c.args) args += std::to_string(a) + " ";
        // Texts are compared whole, including the line breaks at the end of some; an empty text
        // means the call must succeed.
        EXPECT_EQ(ErrorOf(c.function, c.args), c.error) << args;
    }
    // The texts above were collected by BuiltinError without one of them reaching the exit hook,
    // unlike the unknown index in the growth test.
    EXPECT_TRUE(Exits().empty());
}

// A deleted format leaves its buffers without a format: they draw and
// freeze nothing, and a wider format made in its slot never reads past
// their bytes.
TEST_F(VertexBuiltinTest, ADeletedFormatLeavesNothingToRead)
{
    int format = FlatFormat();
    int loose = NewBuffer(format);
    int frozen = NewBuffer(format);
    for (int buffer : {loose, frozen}) {
        for (Point p : {Point{0, 0, R}, Point{64, 0, R}, Point{0, 64, R}}) WriteVertex(false, buffer, p);
        Call(F_VertexEnd, {(double)buffer});
    }
    Call(F_VertexFreeze, {(double)frozen});
    int building = NewBuffer(format);
    WriteVertex(false, building, {0, 0, R});
    // Takes the format away from three buffers in different states: ended, frozen, and still being
    // built with one vertex in it.
    BuiltinCall(F_VertexFormatDelete, {Real(format)});
    // With its format gone the ended buffer is treated as if it had not been ended, and the
    // half-built one below as if it had not been begun.
    EXPECT_EQ(ErrorOf(F_VertexSubmit, {(double)loose, 4, -1}),
              "vertex_submit: Must finish with vertex_end() before submitting.");
    EXPECT_EQ(ErrorOf(F_VertexPosition, {(double)building, 1, 1}),
              "VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    // The slot again, with a format three times as wide.
    int wide = Format({F_VertexFormatAddPosition3D, F_VertexFormatAddColour, F_VertexFormatAddNormal,
                       F_VertexFormatAddTexcoord});
    // The test depends on the slot being reused, since the old buffers could then pick up the new
    // format through the old index. Three vertices of 12 bytes make 36, just one vertex of the new
    // format; reading three would take 108 bytes.
    ASSERT_EQ(wide, format);
    for (BuiltinFunctionProc submit : {F_VertexSubmit, F_VertexSubmit_Release}) {
        for (int buffer : {loose, frozen}) {
            // The submits may report errors, so the error state is reset to let the next pass
            // start without one.
            Error_ResetState();
            BuiltinCall(submit, {Real(buffer), Real(PR_TRIANGLELIST), Real(-1)});
            // The triangle that was written covers 8, 8 in red, so a black pixel shows that
            // nothing was drawn from either buffer.
            EXPECT_EQ(Pixel(8, 8), BLACK);
        }
    }
    // Fast writes into the building buffer stay inside its block.
    for (int i = 0; i < 3000; i++) BuiltinReals(F_VertexFloat4_Release, {(double)building, 1, 2, 3, 4});
    const VertexBuffer* record = VertexBuffer_Get(building);
    EXPECT_LE(record->writeOffset, record->capacity);
    // The usable vertex count comes from the bytes present divided by the vertex size, rounded
    // down, and not from a stored count.
    EXPECT_EQ(VertexBuffer_Vertices(record, 36), (int)(record->writeOffset / 36));
}

// The fast forms check only what keeps them inside memory: unknown, frozen
// and unbegun buffers are left alone; a vertex of the wrong types counts but
// never draws more than its bytes hold.
TEST_F(VertexBuiltinTest, TheFastFormsStayInsideTheBuffer)
{
    int format = Format({F_VertexFormatAddPosition3D, F_VertexFormatAddColour});
    int frozen = NewBuffer(format);
    Call(F_VertexPosition3D, {(double)frozen, 0, 0, 0});
    Call(F_VertexColour, {(double)frozen, 0, 1});
    Call(F_VertexEnd, {(double)frozen});
    Call(F_VertexFreeze, {(double)frozen});
    int unbegun = (int)Call(F_VertexCreateBuffer, {});
    // Two indices with no buffer, one frozen buffer and one that was not begun: the fast write,
    // freeze and submit must pass over each without an error.
    for (double buffer : {77.0, -1.0, (double)frozen, (double)unbegun}) {
        Call(F_VertexFloat4_Release, {buffer, 1, 2, 3, 4});
        Call(F_VertexFreeze_Release, {buffer});
        Call(F_VertexSubmit_Release, {buffer, 4, -1});
    }
    EXPECT_EQ(VertexBuffer_Get(unbegun)->writeOffset, 0u);
    EXPECT_FALSE(VertexBuffer_Get(unbegun)->frozen);
    // Three vertices of two colours each: 24 bytes for 3 vertices of 16.
    int odd = NewBuffer(format);
    for (int i = 0; i < 6; i++) Call(F_VertexColour_Release, {(double)odd, 0xFFFFFF, 1});
    Call(F_VertexEnd, {(double)odd});
    const VertexBuffer* record = VertexBuffer_Get(odd);
    // The fast writers count calls and do not look at types: six calls at two elements a vertex
    // make three vertices, although the bytes are too few for that.
    EXPECT_EQ(record->vertexCount, 3);
    // 24 / 16 gives one whole vertex, and the submit below must draw that number and not the
    // counted three.
    EXPECT_EQ(VertexBuffer_Vertices(record, 16), 1);
    // Empties the batch first, so that its count after the submit comes from this submit alone.
    VertexBatch_Flush();
    Call(F_VertexSubmit_Release, {(double)odd, PR_POINTLIST, -1});
    EXPECT_EQ(VertexBatch_State().count, 1);
    Call(F_VertexFreeze_Release, {(double)odd});
    EXPECT_TRUE(record->frozen);
    EXPECT_STREQ(Error_GetLastMessage(), nullptr);
}

// A fixed byte buffer of size bytes counting 0, 1, 2, ..., all written.
int ByteBuffer(int size)
{
    int index = Buffer_Create(size, eBuffer_Fixed, 1);
    std::vector<uint8_t> bytes((size_t)size);
    // The value wraps after 255; the sizes used here stay at 100 or less, so every byte in a
    // buffer is different and a wrong offset shows.
    for (int i = 0; i < size; i++) bytes[(size_t)i] = (uint8_t)i;
    IBuffer::WriteBytes(Buffer_Get(index), bytes.data(), 1, size);
    return index;
}

// Gives the bytes ByteBuffer would hold from a given offset, so an expected copy can be written as
// its offset and length.
std::vector<uint8_t> Counting(int from, int count)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; i++) bytes.push_back((uint8_t)(from + i));
    return bytes;
}

// From a byte buffer: its used bytes whole, or the vertices asked for from
// an offset, which must all be there; the vertices drawn are the ones copied.
TEST_F(VertexBuiltinTest, VertexBuffersAreMadeFromByteBuffers)
{
    int format = SpaceFormat();  // 24 bytes
    int bytes = ByteBuffer(100);
    int whole = (int)Call(F_VertexCreateBufferFromBuffer, {(double)bytes, (double)format});
    const VertexBuffer* record = VertexBuffer_Get(whole);
    ASSERT_NE(record, nullptr);
    // 100 bytes hold four vertices of 24 with 4 bytes left over. The left-over bytes are copied
    // too, so writeOffset is 100, but they do not count as a vertex.
    EXPECT_EQ(record->vertexCount, 4);
    EXPECT_EQ(record->writeOffset, 100u);
    EXPECT_EQ(record->capacity, 256u);
    EXPECT_EQ(record->committedFormat, format);
    // The format is already committed and nothing is being built, so such a buffer can be
    // submitted without vertex_begin or vertex_end, as the last part of this test does.
    EXPECT_EQ(record->buildingFormat, 0);
    EXPECT_EQ(Bytes(whole), Counting(0, 100));

    int part = (int)Call(F_VertexCreateBufferFromBufferExt, {(double)bytes, (double)format, 24, 3});
    record = VertexBuffer_Get(part);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->vertexCount, 3);
    // Here the capacity is exactly 3 x 24 = 72, whereas the whole-buffer form above ended up with
    // 256.
    EXPECT_EQ(record->capacity, 72u);
    EXPECT_EQ(Bytes(part), Counting(24, 72));
    // Asking for zero vertices is valid and makes an empty buffer, while a negative count is
    // refused below.
    int empty = (int)Call(F_VertexCreateBufferFromBufferExt, {(double)bytes, (double)format, 0, 0});
    ASSERT_NE(VertexBuffer_Get(empty), nullptr);
    EXPECT_EQ(VertexBuffer_Get(empty)->vertexCount, 0);
    EXPECT_STREQ(Error_GetLastMessage(), nullptr);

    // The slot the next buffer would take. It must still be empty after each refused call.
    const int next = empty + 1;
    // Four vertices from byte 40 would end at 136 and six from the start at 144, both past 100.
    // For 1 << 30 vertices the byte count 24 x 2^30 is a multiple of 2^32, so 32-bit arithmetic
    // would wrap it to 0 and a plain size check would let it through.
    const struct {
        BuiltinFunctionProc function;
        std::vector<double> args;
        const char* error;
    } cases[] = {
        {F_VertexCreateBufferFromBuffer, {(double)bytes}, "vertex_create_buffer_from_buffer: Illegal argument count"},
        {F_VertexCreateBufferFromBuffer, {99, (double)format}, "vertex_create_buffer_from_buffer: specified buffer doesn't exists"},
        {F_VertexCreateBufferFromBuffer, {(double)bytes, 7}, "vertex_create_buffer_from_buffer: specified vertex format doesn't exist"},
        {F_VertexCreateBufferFromBufferExt, {(double)bytes, (double)format, 0}, "vertex_create_buffer_from_buffer_ext: Illegal argument count"},
        {F_VertexCreateBufferFromBufferExt, {99, (double)format, 0, 1}, "vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists"},
        {F_VertexCreateBufferFromBufferExt, {(double)bytes, 7, 0, 1}, "vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist"},
        // A negative count, more vertices than the bytes from the offset hold
        // (4 x 24 from 40 of 100), and one whose byte count passes the int range.
        {F_VertexCreateBufferFromBufferExt, {(double)bytes, (double)format, 0, -1}, "vertex_create_buffer_from_buffer_ext: Specified number of verts invalid."},
        {F_VertexCreateBufferFromBufferExt, {(double)bytes, (double)format, 40, 4}, "vertex_create_buffer_from_buffer_ext: Specified number of verts invalid."},
        {F_VertexCreateBufferFromBufferExt, {(double)bytes, (double)format, 0, 6}, "vertex_create_buffer_from_buffer_ext: Specified number of verts invalid."},
        {F_VertexCreateBufferFromBufferExt, {(double)bytes, (double)format, 0, 1 << 30}, "vertex_create_buffer_from_buffer_ext: Specified number of verts invalid."},
    };
    for (const auto& c : cases) {
        double result = 0;
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Real(a));
        EXPECT_EQ(BuiltinError(c.function, args, &result), c.error) << c.args.size();
        EXPECT_EQ(result, -1);
        EXPECT_EQ(VertexBuffer_Get(next), nullptr);  // nothing made, nothing left behind
    }

    // Vertex bytes written into a byte buffer draw like the vertices.
    std::vector<uint8_t> strip;
    // Lays out the flat format by hand: two floats, then the colour word, 12 bytes a vertex and 48
    // for the strip.
    for (Point p : {Point{0, 0, R}, Point{64, 0, R}, Point{0, 64, R}, Point{64, 64, R}}) {
        float xy[2] = {p.x, p.y};
        uint8_t at[12];
        memcpy(at, xy, 8);
        // The alpha goes in the top byte, so that on a little-endian machine the word lies in
        // memory as red, green, blue, alpha, the order the colour writers produce.
        uint32_t colour = 0xFF000000u | p.colour;
        memcpy(at + 8, &colour, 4);
        strip.insert(strip.end(), at, at + 12);
    }
    int flat = FlatFormat();
    int source = Buffer_Create(48, eBuffer_Fixed, 1);
    IBuffer::WriteBytes(Buffer_Get(source), strip.data(), 1, 48);
    int made = (int)Call(F_VertexCreateBufferFromBuffer, {(double)source, (double)flat});
    Call(F_VertexSubmit, {(double)made, PR_TRIANGLESTRIP, -1});
    // 40, 40 lies beyond the diagonal x + y = 64, in the second triangle, so the fourth vertex
    // must have been copied as well.
    EXPECT_EQ(Pixel(40, 40), RED);
}

// A wrap buffer runs round: the vertices taken from near its end continue
// at its start.
TEST_F(VertexBuiltinTest, AWrapBufferRunsRoundIntoAVertexBuffer)
{
    int format = SpaceFormat();  // 24 bytes
    int wrap = Buffer_Create(100, eBuffer_Wrap, 1);
    std::vector<uint8_t> counting = Counting(0, 100);
    IBuffer::WriteBytes(Buffer_Get(wrap), counting.data(), 1, 100);
    // Two vertices need 48 bytes from offset 80: the 20 up to the end of the buffer, then the
    // first 28 from its start. A fixed buffer refuses a range that runs past its end, as the
    // previous test shows.
    int made = (int)Call(F_VertexCreateBufferFromBufferExt, {(double)wrap, (double)format, 80, 2});
    ASSERT_NE(VertexBuffer_Get(made), nullptr);
    std::vector<uint8_t> expected = Counting(80, 20);
    std::vector<uint8_t> start = Counting(0, 28);
    expected.insert(expected.end(), start.begin(), start.end());
    EXPECT_EQ(Bytes(made), expected);
    EXPECT_STREQ(Error_GetLastMessage(), nullptr);
}

// The buffer family's copies out of a vertex buffer: the whole, a range cut
// to the vertices there are, into an existing buffer at an offset; each
// error reported, not fatal, with nothing made.
TEST_F(VertexBuiltinTest, ByteBuffersAreMadeFromVertexBuffers)
{
    int format = FlatFormat();  // 12 bytes
    int vb = NewBuffer(format);
    // Position and colour both depend on the vertex number, so no two vertices have equal bytes
    // and a copy from the wrong start would be noticed.
    for (int i = 0; i < 4; i++) WriteVertex(false, vb, Point{(float)i, (float)(10 * i), (uint32_t)i});
    Call(F_VertexEnd, {(double)vb});
    std::vector<uint8_t> all = Bytes(vb);
    ASSERT_EQ(all.size(), 48u);
    // A missing buffer gives an empty vector, so the comparison fails cleanly instead of reading
    // through null.
    auto Contents = [](int index) {
        IBuffer* buffer = Buffer_Get(index);
        return buffer ? std::vector<uint8_t>(buffer->data, buffer->data + buffer->size) : std::vector<uint8_t>();
    };
    auto Slice = [&](int from, int count) { return std::vector<uint8_t>(all.begin() + from, all.begin() + from + count); };

    int whole = (int)Call(F_BufferCreateFromVertexBuffer, {(double)vb, eBuffer_Fixed, 1});
    EXPECT_EQ(Contents(whole), all);
    EXPECT_EQ(Buffer_Get(whole)->position, 0);
    // Starts at vertex 2 and asks for 99; two are left, so the result is bytes 24 to 47.
    int tail = (int)Call(F_BufferCreateFromVertexBufferExt, {(double)vb, eBuffer_Grow, 4, 2, 99});
    EXPECT_EQ(Contents(tail), Slice(24, 24));
    int target = Buffer_Create(16, eBuffer_Grow, 1);
    // Copies vertices 1 and 2, bytes 12 to 35, to byte 4 of the target. That needs 4 + 24 = 28
    // bytes, so the 16-byte grow buffer must become larger, and its first four bytes stay zero.
    Call(F_BufferCopyFromVertexBuffer, {(double)vb, 1, 2, (double)target, 4});
    std::vector<uint8_t> into(4, 0);
    std::vector<uint8_t> copied = Slice(12, 24);
    into.insert(into.end(), copied.begin(), copied.end());
    EXPECT_EQ(Contents(target), into);
    int fixed = Buffer_Create(8, eBuffer_Fixed, 1);
    Call(F_BufferCopyFromVertexBuffer, {(double)vb, 0, 4, (double)fixed, 0});
    EXPECT_EQ(Contents(fixed), Slice(0, 8));  // a fixed buffer takes what fits
    EXPECT_STREQ(Error_GetLastMessage(), nullptr);

    // One buffer has had nothing written to it and the other has lost its bytes by freezing; each
    // has an error text of its own in all three functions' messages or in those tried below.
    int empty = (int)Call(F_VertexCreateBuffer, {});
    int frozen = NewBuffer(format);
    WriteVertex(false, frozen, Point{0, 0, R});
    Call(F_VertexEnd, {(double)frozen});
    Call(F_VertexFreeze, {(double)frozen});
    const double v = vb, b = target;
    // The source has vertices 0 to 3, so a start of -1, 4 or 7 is out of range. A count of 0 or -5
    // is an error, whereas one that is too large was cut to fit above. Alignments 0 and 2048 are
    // both refused.
    const struct {
        BuiltinFunctionProc function;
        std::vector<double> args;
        const char* error;
    } cases[] = {
        {F_BufferCreateFromVertexBuffer, {99, 0, 1}, "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
        {F_BufferCreateFromVertexBuffer, {(double)frozen, 0, 1}, "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer."},
        {F_BufferCreateFromVertexBuffer, {(double)empty, 0, 1}, "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
        {F_BufferCreateFromVertexBuffer, {v, 0, 0}, "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {F_BufferCreateFromVertexBuffer, {v, 0, 2048}, "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {F_BufferCreateFromVertexBufferExt, {-1, 0, 1, 0, 1}, "buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist."},
        {F_BufferCreateFromVertexBufferExt, {(double)frozen, 0, 1, 0, 1}, "buffer_create_from_vertex_buffer_ext: Can't create buffer from frozen vertex buffer."},
        {F_BufferCreateFromVertexBufferExt, {v, 0, 1, 0, 0}, "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
        {F_BufferCreateFromVertexBufferExt, {v, 0, 1, 4, 1}, "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {F_BufferCreateFromVertexBufferExt, {v, 0, 1, -1, 1}, "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {F_BufferCopyFromVertexBuffer, {99, 0, 1, b, 0}, "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index"},
        {F_BufferCopyFromVertexBuffer, {(double)frozen, 0, 1, b, 0}, "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer."},
        {F_BufferCopyFromVertexBuffer, {(double)empty, 0, 1, b, 0}, "buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer."},
        {F_BufferCopyFromVertexBuffer, {v, 0, -5, b, 0}, "buffer_copy_from_vertex_buffer: Specified number of verts invalid."},
        {F_BufferCopyFromVertexBuffer, {v, 7, 1, b, 0}, "buffer_copy_from_vertex_buffer: Specified start vertex out of range."},
        {F_BufferCopyFromVertexBuffer, {v, 0, 1, 99, 0}, "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
    };
    // A snapshot taken before the failing calls, to show afterwards that a refused copy did not
    // change its destination.
    std::vector<uint8_t> before = Contents(target);
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Real(a));
        double result = 0;
        EXPECT_EQ(BuiltinError(c.function, args, &result), c.error) << c.args[0];
        // The copy form writes into an existing buffer and makes none, so the -1 result is checked
        // for the two create forms.
        if (c.function != F_BufferCopyFromVertexBuffer) {
            EXPECT_EQ(result, -1) << c.error;
        }
        // The fixed buffer was the last one made on purpose, so a buffer left behind by a refused
        // call would be expected in the slot after it.
        EXPECT_EQ(Buffer_Get(fixed + 1), nullptr) << c.error;  // nothing made
    }
    EXPECT_EQ(Contents(target), before);
    EXPECT_TRUE(Exits().empty());  // none of them stops the game
}

// Release mode swaps exactly the 13 two-form built-ins.
TEST_F(VertexBuiltinTest, ReleaseModeRepointsTheThirteen)
{
    // The table may already hold these names, so the functions are registered a second time after
    // its present end, and the old count is kept to cut them off again.
    int first = g_BuiltinFunctionCount;
    InitVertexFunctions();
    const RegisteredEntry expected[] = {
        {"vertex_create_buffer", 0, 0},       {"vertex_create_buffer_ext", 1, 0},
        {"vertex_delete_buffer", 1, 0},       {"vertex_begin", 2, 0},
        {"vertex_end", 1, 0},                 {"vertex_position", 3, 0},
        {"vertex_position_3d", 4, 0},         {"vertex_colour", 3, 0},
        {"vertex_argb", 2, 0},                {"vertex_texcoord", 3, 0},
        {"vertex_normal", 4, 0},              {"vertex_float1", 2, 0},
        {"vertex_float2", 3, 0},              {"vertex_float3", 4, 0},
        {"vertex_float4", 5, 0},              {"vertex_ubyte4", 5, 0},
        {"vertex_submit", 3, 0},              {"vertex_freeze", 1, 0},
        {"vertex_get_number", 1, 0},          {"vertex_get_buffer_size", 1, 0},
        {"vertex_create_buffer_from_buffer", 2, 0}, {"vertex_create_buffer_from_buffer_ext", 4, 0},
    };
    ExpectRegistered(first, expected, (int)(sizeof expected / sizeof expected[0]));
    // The newly added entries still point at the checking forms; they are kept in registration
    // order for comparison once the pointers have been swapped.
    std::vector<BuiltinFunctionProc> validating;
    for (int i = first; i < g_BuiltinFunctionCount; i++) validating.push_back(g_BuiltinFunctions[i].function);
    const BuiltinFunctionProc fast[] = {
        F_VertexPosition_Release, F_VertexPosition3D_Release, F_VertexColour_Release, F_VertexARGB_Release,
        F_VertexTexcoord_Release, F_VertexNormal_Release,     F_VertexFloat1_Release, F_VertexFloat2_Release,
        F_VertexFloat3_Release,   F_VertexFloat4_Release,     F_VertexUByte4_Release, F_VertexSubmit_Release,
        F_VertexFreeze_Release,
    };
    // The first registration of a name is the one called and replaced.
    Vertex_SetReleaseMode(0);
    // Entries 5 to 17, vertex_position to vertex_freeze, are the thirteen with a fast form, and
    // entry i matches fast[i - 5]. The create, delete, begin and end functions before them and the
    // queries and byte-buffer forms after them must keep their pointers.
    for (int i = 0; i < 22; i++) {
        BuiltinFunctionProc now = Builtin_Find(expected[i].name);
        if (i >= 5 && i < 18) {
            EXPECT_EQ(now, fast[i - 5]) << expected[i].name;
        } else {
            EXPECT_EQ(now, validating[(size_t)i]) << expected[i].name;
        }
    }
    // The argument 0 put the fast forms in and 1 brings the checking forms back, so the whole list
    // must match again.
    Vertex_SetReleaseMode(1);
    for (int i = 0; i < 22; i++) EXPECT_EQ(Builtin_Find(expected[i].name), validating[(size_t)i]);
    // Cuts off the second registration, leaving the table as long as the test found it.
    g_BuiltinFunctionCount = first;
}

// ---- A game run by the runner ----

class VertexGameTest : public drawtest::GameDrawTest {
protected:
    void TearDown() override
    {
        // The swapped function pointers live in the shared built-in table; without this a test
        // that switched to the fast forms would pass them on to the next one.
        Vertex_SetReleaseMode(1);
        GameDrawTest::TearDown();
    }

    // f(a, b, ...) with real arguments given as assembler operands (a
    // number, or a variable reference such as global.$vb); the result kept
    // in target, or dropped.
    static std::string CallOf(const std::string& function, const std::vector<std::string>& args,
                              const std::string& target = "")
    {
        std::string text;
        // Arguments are pushed last to first, so the first ends up on top of the stack. The
        // decrement inside the condition also makes an empty list skip the loop, where counting
        // down from size - 1 would wrap around.
        for (size_t i = args.size(); i-- > 0;) {
            const std::string& arg = args[i];
            // A dollar sign marks a variable reference, pushed as it is; a number is pushed as a
            // double and converted to a variable value. For example, vertex_end on global.$vb
            // gives push.v global.$vb, then call.i vertex_end, 1, then popz.v.
            text += arg.find('$') != std::string::npos ? "push.v " + arg + "\n" : "push.d " + arg + "\nconv.d.v\n";
        }
        text += "call.i " + function + ", " + std::to_string(args.size()) + "\n";
        // The call leaves its result on the stack, so it must be stored or dropped; otherwise the
        // stack would gain a value with each call.
        text += target.empty() ? "popz.v\n" : "pop.v.v " + target + "\n";
        return text;
    }

    // A 64 x 64 room of colour 0x996633 whose one instance builds a strip
    // over the left half of the room in red at its creation (frozen when
    // asked) and submits it with the texture operand in its draw event.
    void RunGame(bool freeze, const std::string& texture, bool throughBytes = false)
    {
        gamebuild::GameFile file;
        file.header.versionWord = 2;
        file.header.windowWidth = file.header.windowHeight = 64;
        std::string create = CallOf("vertex_format_begin", {}) + CallOf("vertex_format_add_position", {}) +
                             CallOf("vertex_format_add_colour", {}) +
                             CallOf("vertex_format_end", {}, "global.$fmt") +
                             CallOf("vertex_create_buffer", {}, "global.$vb") +
                             CallOf("vertex_begin", {"global.$vb", "global.$fmt"});
        // The corners come in strip order, left then right, top then bottom, and cover x from 0 to
        // 32 over the full height of 64.
        for (const char* corner : {"0 0", "32 0", "0 64", "32 64"}) {
            std::string xy = corner;
            std::string x = xy.substr(0, xy.find(' ')), y = xy.substr(xy.find(' ') + 1);
            create += CallOf("vertex_position", {"global.$vb", x, y});
            // 255 is pure red in the 0xBBGGRR order. This write follows the position and completes
            // the vertex.
            create += CallOf("vertex_colour", {"global.$vb", "255", "1"});
        }
        create += CallOf("vertex_end", {"global.$vb"});
        if (throughBytes) {
            create += CallOf("buffer_create_from_vertex_buffer", {"global.$vb", "0", "1"}, "global.$bytes");
            // Deleting the original before the new buffer is made means that the drawing can only
            // come from the copied bytes. The new index goes into the same variable, so the freeze
            // and the draw code need no second form.
            create += CallOf("vertex_delete_buffer", {"global.$vb"});
            create += CallOf("vertex_create_buffer_from_buffer", {"global.$bytes", "global.$fmt"}, "global.$vb");
        }
        // The freeze has to follow vertex_end, since a buffer that is still being built is
        // refused.
        if (freeze) create += CallOf("vertex_freeze", {"global.$vb"});
        std::string draw = CallOf("vertex_submit", {"global.$vb", "5", texture});
        int createCode = file.AddAsm("Object_obj_mesh_Create_0", create + "exit.i\n");
        int drawCode = file.AddAsm("Object_obj_mesh_Draw_0", draw + "exit.i\n");
        // These assertions leave RunGame when the assembler rejects the text, so no game is
        // started with a missing code entry.
        ASSERT_GE(createCode, 0);
        ASSERT_GE(drawCode, 0);
        gamebuild::FileObject object;
        object.name = "obj_mesh";
        object.spriteWord = (uint32_t)-1;
        object.events = {{0, 0, createCode}, {8, 0, drawCode}};
        file.objects.push_back(object);
        gamebuild::FileRoom room;
        room.name = "rm_mesh";
        room.width = room.height = 64;
        room.colour = 0x996633;
        room.instances = {{8, 8, 0, 100001}};
        Start(file, room);
        // Runs at most two ticks and ends early once Run_MainLoop is cleared, so a game stopped by
        // an error is not ticked again.
        for (int i = 0; i < 2 && Run_MainLoop; i++) TickRunner();
    }
};

// Runs the same game with the checking and the fast built-ins, frozen and not frozen. The pixels
// must not depend on either choice.
TEST_F(VertexGameTest, AGameBuildsAndSubmitsAVertexBuffer)
{
    const uint32_t room = 0xFF996633u;
    for (bool release : {false, true}) {
        for (bool freeze : {false, true}) {
            SCOPED_TRACE(std::string(release ? "fast" : "validating") + (freeze ? ", frozen" : ""));
            // Must come before the game runs, and is repeated in each pass because the TearDown at
            // the end of the loop switches back to the checking forms.
            if (release) Vertex_SetReleaseMode(0);
            RunGame(freeze, "-1");
            EXPECT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
            EXPECT_EQ(Pixel(4, 4), RED);
            // The last pixel inside the strip at its lower right; 33, 30 below is just past its
            // edge at x = 32 and must show the room colour.
            EXPECT_EQ(Pixel(31, 63), RED);
            EXPECT_EQ(Pixel(33, 30), room);
            // Called by hand so that each pass has a fresh runner. After the last pass SetUp has
            // run once more, which pairs with the TearDown the framework calls itself.
            TearDown();
            SetUp();
        }
    }
}

// The strip copied out into a byte buffer and made again from its bytes
// draws the same.
TEST_F(VertexGameTest, AVertexBufferCopiedThroughBytesDrawsTheSame)
{
    // Uses the checking forms without freezing, so the remade buffer is drawn from its bytes in
    // memory.
    RunGame(false, "-1", true);
    EXPECT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
    EXPECT_EQ(Pixel(4, 4), RED);
    EXPECT_EQ(Pixel(31, 63), RED);
    EXPECT_EQ(Pixel(33, 30), 0xFF996633u);
}

// A script-made number as the texture stops the game with the texture
// error; nothing is drawn from it.
TEST_F(VertexGameTest, AMadeUpTextureStopsTheGame)
{
    // The number is 0x12345678, neither a texture in use nor an entry that was handed out, so the
    // submit has to refuse it.
    RunGame(true, "305419896");
    // Exactly one line is expected: the error in the draw event stops the game, so the text must
    // not appear again from a second tick.
    EXPECT_EQ(LinesWith("Illegal texture supplied."), 1);
    EXPECT_EQ(Pixel(4, 4), 0xFF996633u);
}

}  // namespace
