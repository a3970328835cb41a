/*
 * Checks how the strings a GL device reports become capability flags, console lines and device
 * info entries. Some tests replace GL.GetString in the global function table with a fake whose
 * answers come from three global strings, then run GR_Caps and read g_GPUCaps and the captured
 * console text. Others ask the real context. The fixture saves the function table and puts it
 * back, so a fake does not reach later tests. The display functions at the end need no context.
 */
#include "gpu/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/CDS_Map.h"
#include "GLTestContext.h"
#include "gpu/GLFunctions.h"
#include "gpu/GPU.h"
#include "host/Runner_Reset.h"
#include "image/ImageFixtures.h"

namespace {

// GL_VERSION, the GLSL text and the extensions a faked device answers.
const char* g_version;
// Null stands for a device that gives no GLSL version.
const char* g_glsl;
const char* g_extensions;

// The function table holds plain function pointers, which cannot carry data of their own, so the
// answers come from the globals above. Names not listed get null.
const GLubyte* FakeGetString(GLenum name)
{
    switch (name) {
    case GL_VERSION: return (const GLubyte*)g_version;
    case GL_VENDOR: return (const GLubyte*)"Vendor";
    case GL_SHADING_LANGUAGE_VERSION: return (const GLubyte*)g_glsl;
    case GL_EXTENSIONS: return (const GLubyte*)g_extensions;
    default: return nullptr;
    }
}

class GraphicsCapsTest : public ::testing::Test {
protected:
    GLFunctionTable saved;

    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_Context());
        // Copied once the context is there, so that the real functions are what TearDown puts
        // back.
        saved = GL;
    }
    void TearDown() override
    {
        // The real functions return before the reset, which could otherwise run against the fake.
        GL = saved;
        Runner_ResetAll();
    }
};

TEST_F(GraphicsCapsTest, VersionStringsDecideTheFeatures)
{
    // A version and extension string with the flags and console lines they must give. ES 2.0 and
    // later have non-power-of-two textures and 8-bit stencil without an extension; ES 1.1 gets its
    // stencil only from GL_OES_stencil8. A string that is not in the ES form counts as version
    // 1.0, so "Some GL 4.6" gives neither 4.6 nor the features its extensions name.
    struct Case {
        const char* version;
        const char* extensions;
        int major, minor, npot, stencil8, depth24, packed;
        const char* lines;  // after the version, vendor and GLSL lines
    } cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", "GL_OES_depth24 GL_OES_packed_depth_stencil", 3, 2, 1, 1, 1, 1,
         "OpenGL: VBOs supported\nOpenGL: Non-power-of-two textures supported\nOpenGL: 24bit depth supported\n"
         "OpenGL: packed 24bit depth/8bit stencil supported\nOpenGL: seperate 8bit stencil supported\n"},
        {"OpenGL ES 2.0 Device", "", 2, 0, 1, 1, 0, 0,
         "OpenGL: VBOs supported\nOpenGL: Non-power-of-two textures supported\n"
         "OpenGL: seperate 8bit stencil supported\n"},
        {"OpenGL ES-CM 1.1 Device", "GL_OES_depth24", 1, 1, 0, 0, 1, 0,
         "OpenGL: VBOs supported\nOpenGL: 24bit depth supported\n"},
        {"OpenGL ES-CM 1.1 Device", "GL_OES_stencil8", 1, 1, 0, 1, 0, 0,
         "OpenGL: VBOs supported\nOpenGL: seperate 8bit stencil supported\n"},
        {"Some GL 4.6", "GL_OES_depth24 GL_OES_stencil8", 1, 0, 0, 0, 0, 0, ""},
    };
    GL.GetString = FakeGetString;
    g_glsl = "GLSL 1.00";
    for (const Case& c : cases) {
        // Clears the flags of the previous row, which could otherwise pass for results of this
        // one.
        GPU_ResetState();
        g_version = c.version;
        g_extensions = c.extensions;
        DebugConsoleCapture console;
        GR_Caps();
        EXPECT_EQ(console.text, std::string("OpenGL: version string ") + c.version +
                                    "\nOpenGL: vendor string Vendor\nOpenGL GLSL: version string GLSL 1.00\n" +
                                    c.lines)
            << c.version;
        EXPECT_EQ(g_GPUCaps.glMajorVersion, c.major) << c.version;
        EXPECT_EQ(g_GPUCaps.glMinorVersion, c.minor) << c.version;
        // Set in every row, even the last one, where no VBO line is printed.
        EXPECT_EQ(g_GPUCaps.vboSupported, 1) << c.version;
        EXPECT_EQ(g_GPUCaps.npotSupported, c.npot) << c.version;
        EXPECT_EQ(g_GPUCaps.stencil8Supported, c.stencil8) << c.version;
        EXPECT_EQ(g_GPUCaps.depth24Supported, c.depth24) << c.version;
        EXPECT_EQ(g_GPUCaps.packedDepthStencilSupported, c.packed) << c.version;
        EXPECT_STREQ(g_GPUCaps.glslVersion, "GLSL 1.00");
    }
}

TEST_F(GraphicsCapsTest, AMissingGLSLVersionBecomesZero)
{
    GL.GetString = FakeGetString;
    g_version = "OpenGL ES 2.0";
    g_glsl = nullptr;
    // A null extension string has to be accepted as well.
    g_extensions = nullptr;
    DebugConsoleCapture console;
    GR_Caps();
    EXPECT_NE(console.text.find("Error finding GLSL version, using 0\n"), std::string::npos);
    EXPECT_STREQ(g_GPUCaps.glslVersion, "0");
    // Follows from version 2.0 alone, as there are no extensions to read.
    EXPECT_EQ(g_GPUCaps.stencil8Supported, 1);
}

TEST_F(GraphicsCapsTest, TheRealDeviceCountsAsES2OrLater)
{
    GR_Caps();
    EXPECT_GE(g_GPUCaps.glMajorVersion, 2);
    EXPECT_EQ(g_GPUCaps.npotSupported, 1);
    EXPECT_EQ(g_GPUCaps.packedDepthStencilSupported, 1);
}

// Gives the map entry as text so that strings and numbers can be compared alike: a number is cut
// to an int first, and a key that is not there gives "absent".
static std::string MapText(CDS_Map* map, const char* key)
{
    RValue name = {};
    RValue_SetString(&name, key);
    MapEntry* entry = map->Find(&name);
    // The key is needed only for the lookup, so it is freed before the early return below.
    RValue_Free(&name);
    if (entry == nullptr) return "absent";
    if (RValue_Kind(&entry->value) == KIND_STRING) return entry->value.pRefString->text;
    return std::to_string((int)entry->value.val);
}

TEST_F(GraphicsCapsTest, DeviceInfoAddsTheGLEntries)
{
    CDS_Map map;
    GR_GetDeviceInfo(&map);
    // A null map must be accepted and leave the entries of the first call as they are.
    GR_GetDeviceInfo(nullptr);
    EXPECT_EQ(map.Size(), 6);
    // Compared with what the device itself answers, since the text differs between machines.
    EXPECT_EQ(MapText(&map, "GL_VERSION"), (const char*)GL.GetString(GL_VERSION));
    EXPECT_EQ(MapText(&map, "GL_RENDERER"), (const char*)GL.GetString(GL_RENDERER));
    GLint size = 0;
    GL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    EXPECT_EQ(MapText(&map, "GL_MAX_TEXTURE_SIZE"), std::to_string(size));
    EXPECT_NE(MapText(&map, "GL_SHADING_LANGUAGE_VERSION"), "absent");
}

TEST(GraphicsDisplayTest, FixedAnswers)
{
    EXPECT_EQ(GR_Display_GetFrequency(), 60);
    EXPECT_EQ(GR_Display_GetColourDepth(), 32);
    // The arguments make no difference to the answer: four times -1 gives 1, just as 1, 2, 3, 4
    // does in the test call below.
    EXPECT_EQ(GR_Display_SetAll(-1, -1, -1, -1), 1);
    EXPECT_EQ(GR_Display_TestAll(1, 2, 3, 4), 1);
    EXPECT_EQ(GR_Display_MouseGetX(), 0);
}

}  // namespace
