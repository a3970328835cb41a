/*
 * Checks that Runner_ResetAll brings the runner's process-wide state back to its start-up values.
 * The tests share one path: disturb the state, confirm that the disturbance shows, reset, then
 * compare again. For the gpu and gfx modules the comparison is against a freshly built record of
 * defaults, through a table of small comparison functions that is run both before and after the
 * reset. State kept elsewhere has no such record, so the last test pairs a change with a check of
 * the start value. Graphics must be running before any of this, which the fixture sees to.
 */
#include "host/Runner_Reset.h"

#include <memory>
#include <string>

#include "GLTestContext.h"
#include "audio/SoundHardware.h"
#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "gfx/Camera.h"
#include "gfx/D3DPrimitive.h"
#include "gfx/DebugOverlay.h"
#include "gfx/Font_Main.h"
#include "gfx/Function_Display.h"
#include "gfx/Function_Draw.h"
#include "gfx/Function_Light.h"
#include "gfx/Function_Matrix.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Text.h"
#include "gfx/Graphics_TextureDraw.h"
#include "gfx/Graphics_Window.h"
#include "gfx/Model3D.h"
#include "gfx/Room_Views.h"
#include "gfx/Shader.h"
#include "gfx/Surface.h"
#include "gfx/VertexBuffer.h"
#include "gpu/BuiltinShaders.h"
#include "gpu/DebugTiming.h"
#include "gpu/GPUApply.h"
#include "gpu/GPUState.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Matrix.h"
#include "gpu/ShaderProgram.h"
#include "gpu/TexturesM.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"
#include "platform/InfoPlist.h"
#include "host/Screen.h"
#include "room/Room.h"
#include "vm/Debug_NetworkInterface.h"
#include "world/HighScore.h"
#include "world/Particle_Main.h"
#include "world/Run_Globals.h"

namespace {

// The gpu records' defaults, a field a module.
struct GPURecord {
    GraphicsDeviceState device;
    GraphicsCapsState caps;
    // Holds its default only until the test copies the live size over it, as the host's size
    // outlasts a reset.
    BackBufferSize backBuffer;
    // Filled by a call, where the other members rely on their own types' initialisers.
    GPUState states = GR_DefaultStates();
    GPUStateFlags flags;
    GPUApplyState apply;
    Graphics3DState d3d;
    TexturesState textures;
    TextureTableState textureIds;
    // The list and count are taken from the live record before comparing; the remaining fields
    // keep their defaults and are what the comparison really tests.
    ShaderProgramState programs;
    BuiltinShaderState shaders;
    VertexFormatState formats;
    VertexBatchRecord batch;
    DebugTimingRecord timing;
    TPageEntryState pageEntries;
};

// The gfx records' defaults, a field a module.
struct GfxState {
    GfxDrawState draw;
    GfxTextState text;
    SurfaceState surfaces;
    // Compared only after the reset, apart from the table that the other gfx records go through.
    ShaderState shaders;
    ScriptLightStateRecord lights;
    MatrixBuiltinState matrices;
    GfxWindowState window;
    CCameraManager cameras;
    RoomViewsState views;
    DisplaySwitches display;
    TextureDrawState textureDraw;
    DebugOverlayState overlay;
    FontTableState fonts;
    ModelTableRecord models;
    D3DPrimitiveState d3dPrimitive;
    VertexBufferTable vertexBuffers;
};

// Gives each test a running 64 by 64 graphics context and leaves the globals reset for whichever
// test runs next.
class RunnerResetTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the bodies can use graphics calls
    // without checking again.
    void SetUp() override { ASSERT_TRUE(GLTest_StartGraphics(64, 64)); }
    // Runs even when a body stops early at an ASSERT, so half-made state does not leak into the
    // next test.
    void TearDown() override { Runner_ResetAll(); }
};

// A game's worth of state in every gpu record, then the reset: each record
// is back at its defaults, except what lives as long as the GL context (the
// programs, the built-in slots naming them, the host's back-buffer size).
TEST_F(RunnerResetTest, EveryGPURecordGoesBackToItsDefaults)
{
    // The surface has to exist before it can become the target, and the ASSERT stops the test if
    // it does not, since the later draws go to it.
    int surface = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_SetBlendMode(BM_ADD);
    GR_SetTextureRepeat(1);
    GR_3D_SetMode(1);
    GR_3D_SetFog(1, 0x00FF00, 10, 20);
    GR_Light_Enable(2, true);
    float turned[16];
    Matrix_BuildRotationZ(turned, 30.0f);
    GR_SetMatrix(MATRIX_WORLD, turned);
    // Pushed before the colour changes, so the stack holds one saved entry and the reset has to
    // empty it.
    GR_PushState(GR_States());
    GR_SetColour(0x0000FF);
    // Leaves vertices waiting in the batch, so the reset meets a batch that still has work in it.
    GR_Draw_Rectangle(false, 0, 0, 8, 8);
    // The format is begun and given a position but not ended, so the reset finds a definition
    // still open.
    BuiltinCall(F_VertexFormatBegin, {});
    BuiltinCall(F_VertexFormatAddPosition, {});
    // Declared at the level of the test body, so the entry is still alive when the reset runs
    // below.
    TPageEntry entry = {};
    TPageEntry_HandOut(&entry);
    DebugTiming_FrameBegin();
    Start_Frame();
    // Draws compile the built-in program they use the first time: all of
    // them now, so that the reset's flush of the rectangle compiles none.
    BuiltinShaders_Build();

    // make_unique value-initialises the record, so a plain field without an initialiser is zero
    // and not garbage. The copies that follow must come after BuiltinShaders_Build: taken earlier,
    // they would lack the programs and slots that it adds, and the comparison after the reset
    // would fail.
    auto expected = std::make_unique<GPURecord>();
    expected->programs.list = g_GPUPrograms.list;
    expected->programs.count = g_GPUPrograms.count;
    memcpy(expected->shaders.slots, g_GPUShaders.slots, sizeof expected->shaders.slots);
    expected->backBuffer = g_GPUBackBuffer;
    struct Part {
        const char* name;
        // A plain function pointer, which only a lambda without captures converts to; that is why
        // the expected record is passed in.
        bool (*same)(const GPURecord&);
    } parts[] = {
        {"device", [](const GPURecord& e) { return GR_Device() == e.device; }},
        {"caps", [](const GPURecord& e) { return g_GPUCaps == e.caps; }},
        {"backBuffer", [](const GPURecord& e) { return g_GPUBackBuffer == e.backBuffer; }},
        {"states", [](const GPURecord& e) { return *GR_States() == e.states; }},
        {"flags", [](const GPURecord& e) { return GR_StateFlags() == e.flags; }},
        {"apply", [](const GPURecord& e) { return GR_Apply() == e.apply; }},
        {"d3d", [](const GPURecord& e) { return GR_3D() == e.d3d; }},
        {"textures", [](const GPURecord& e) { return TexturesM_State() == e.textures; }},
        {"textureIds", [](const GPURecord& e) { return g_GPUTextureIds == e.textureIds; }},
        {"programs", [](const GPURecord& e) { return g_GPUPrograms == e.programs; }},
        {"shaders", [](const GPURecord& e) { return g_GPUShaders == e.shaders; }},
        {"formats", [](const GPURecord& e) { return g_GPUFormats == e.formats; }},
        {"batch", [](const GPURecord& e) { return VertexBatch_State() == e.batch; }},
        {"timing", [](const GPURecord& e) { return DebugTiming_State() == e.timing; }},
        {"pageEntries", [](const GPURecord& e) { return g_GPUPageEntries == e.pageEntries; }},
    };
    // Of the 15 parts, backBuffer was just copied from the live value and so cannot count as
    // dirty. That leaves 14, of which at least 12 must differ; otherwise the check after the reset
    // would prove little.
    int dirty = 0;
    for (const Part& part : parts) dirty += part.same(*expected) ? 0 : 1;
    EXPECT_GE(dirty, 12);  // the fixture reaches nearly every record

    Runner_ResetAll();
    for (const Part& part : parts) EXPECT_TRUE(part.same(*expected)) << part.name;
    // The expected record points to the same program objects as the live one, so the comparison
    // above cannot show a change inside them. The count has to be looked at program by program.
    for (int i = 0; i < g_GPUPrograms.count; i++) EXPECT_EQ(g_GPUPrograms.list[i]->matricesSent, 0u) << i;
}

// The same for gfx: a game's worth of state in every record, then the reset.
TEST_F(RunnerResetTest, EveryGfxRecordGoesBackToItsDefaults)
{
    int surface = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_SetColour(0x00FF00);
    GR_SetAlpha(0.5f);
    // Differs from the default of 24, so both the precision and the circle table must be restored.
    GR_Draw_SetCirclePrecision(8);
    GR_Text_SetFont(3);
    GR_Text_SetHAlign(1);
    GR_Text_SelectFont();
    // Pushed with no matching pop, so the stack is not empty when the reset comes.
    BuiltinCall(F_MatrixStackPush, {});
    BuiltinCall(F_LightDefineAmbient, {Real(0x102030)});
    BuiltinCall(F_FrustumBuild, {});
    GR_Window_SetCaption("caption");
    GR_Window_SetColour(0x123456);
    GR_Window_SetViewPort(3, -1, 0, 0, 0, 8, 8, 0, 0, 8, 8, 0);
    Window_SetSize(32, 24);
    Camera_SetActive(Camera_Manager(), Camera_Create(Camera_Manager())->id);
    Camera_CreateScriptInstance(Camera_Manager());
    Room_UpdateGUIRegion();
    BuiltinCall(F_DrawEnableSwfAA, {Real(1)});
    BuiltinCall(F_ShaderEnableCornerId, {Real(1)});
    ASSERT_GE(DebugOverlay_FontTexture(), 0);
    ASSERT_TRUE(DebugOverlay_SetSequence(DEBUG_SEQUENCE_OPEN, "1:1"));
    DebugOverlay_Init();
    DebugOverlay_Begin();
    DebugOverlay_End();
    Font_Init();
    Font_AddSprite(0, 32, true, 1);
    ASSERT_GE(GR_Model_Create(), 0);
    ASSERT_GE(VertexBuffer_Create(64), 0);
    // Begun and not ended, with one vertex where a triangle needs three, so the reset has to drop
    // an unfinished primitive.
    GR_3D_PrimitiveBegin(PR_TRIANGLELIST, -1);
    GR_3D_Vertex(1, 2, 3);

    // Unlike the gpu test, nothing is copied in from the live state: these records must return to
    // their defaults in full.
    auto expected = std::make_unique<GfxState>();
    struct Part {
        const char* name;
        bool (*same)(const GfxState&);
    } parts[] = {
        {"draw",
         [](const GfxState& e) {
             // Only three fields are compared here; the primitive and the circle table are checked
             // separately after the reset.
             return g_GfxDraw.colour == e.draw.colour && g_GfxDraw.alpha == e.draw.alpha &&
                    g_GfxDraw.precision == e.draw.precision;
         }},
        {"text", [](const GfxState& e) { return g_GfxText == e.text; }},
        {"surfaces", [](const GfxState& e) { return Surface_State() == e.surfaces; }},
        {"lights", [](const GfxState& e) { return g_GfxLights == e.lights; }},
        {"matrices", [](const GfxState& e) { return g_GfxMatrices == e.matrices; }},
        {"window", [](const GfxState& e) { return GR_Window() == e.window; }},
        {"cameras", [](const GfxState& e) { return *Camera_Manager() == e.cameras; }},
        {"views", [](const GfxState& e) { return Room_ViewsState() == e.views; }},
        {"display", [](const GfxState& e) { return Display_Switches() == e.display; }},
        {"textureDraw", [](const GfxState& e) { return TextureDraw_State() == e.textureDraw; }},
        {"overlay", [](const GfxState& e) { return DebugOverlay_State() == e.overlay; }},
        {"fonts", [](const GfxState& e) { return g_GfxFonts == e.fonts; }},
        {"models", [](const GfxState& e) { return g_GfxModels == e.models; }},
        {"d3dPrimitive",
         [](const GfxState& e) {
             // Compared field by field, with the texture judged by its index alone.
             const D3DPrimitiveState &now = g_GfxD3DPrimitive, &then = e.d3dPrimitive;
             return now.count == then.count && now.kind == then.kind && now.texture.index == then.texture.index &&
                    now.limit == then.limit && now.target == then.target;
         }},
        {"vertexBuffers", [](const GfxState& e) { return g_GfxVertexBuffers == e.vertexBuffers; }},
    };
    // Stricter than the gpu test: every part in the table must differ beforehand. A record added
    // to the table therefore needs a call above that changes it.
    for (const Part& part : parts) EXPECT_FALSE(part.same(*expected)) << part.name << " not reached";

    Runner_ResetAll();
    for (const Part& part : parts) EXPECT_TRUE(part.same(*expected)) << part.name;
    EXPECT_TRUE(Shader_State() == expected->shaders);
    EXPECT_EQ(g_GfxDraw.primitive.count, 0);
    EXPECT_EQ(g_GfxDraw.primitive.kind, 0);
    // The circle table is the default precision's.
    EXPECT_FLOAT_EQ(g_GfxDraw.cos[0], 1.0f);
    // Tells the two tables apart, which the cosine of entry 0 cannot, being 1 at any precision.
    // With 24 even steps entry 6 lies at 90 degrees and its sine is 1; with the 8 steps set
    // earlier it would lie at 270 degrees and be -1.
    EXPECT_NEAR(g_GfxDraw.sin[6], 1.0f, 1e-6);  // a quarter of 24
}

// State that lives outside the records, one case a module: each is changed
// through its own calls, and the reset brings it back to start-up's.
TEST_F(RunnerResetTest, EveryModuleOutsideTheRecordsGoesBackToStartUp)
{
    // Both functions are captureless and work on globals, so a new module needs only one more row.
    struct Case {
        const char* name;
        void (*change)();
        bool (*atStart)();
    } cases[] = {
        {"the default camera", [] { DefaultCameraId = 4; }, [] { return DefaultCameraId == -1; }},
        {"high-score captions", [] { HighScore_SetCaption(HIGHSCORE_CAPTION_NOBODY, "C"); },
         [] { return std::string(HighScore_GetCaption(HIGHSCORE_CAPTION_NOBODY)) == "<nobody>"; }},
        {"score, lives and health",
         [] {
             // None of the three is its start value of 0, -1 and 100. The check joins them with
             // &&, so it holds only once all three are back.
             Run_Score = 7;
             Run_Lives = 3;
             Run_Health = 5;
         },
         [] { return Run_Score == 0 && Run_Lives == -1 && Run_Health == 100; }},
        {"particle types", [] { ParticleType_Create(); }, [] { return ParticleType_Exists(0) == 0; }},
        {"tile ids", [] { Room_SetLastTileId(77); }, [] { return Room_LastTileId == 0; }},
        {"the older sound system's volume", [] { Sound_SetGlobalVolume(0.25f); },
         [] { return Sound_GetGlobalVolume() == 1.0f; }},
        {"the debugger's server", [] { Debug_StartServer(0, 0, 1, nullptr); },
         [] { return g_DebugServer == nullptr; }},
        {"the view's size", [] { Screen_SetViewSize(10, 20, 2.0f); },
         [] {
             // Start at 0 so that a call which wrote nothing would fail the check.
             int width = 0, height = 0;
             Screen_GetViewSize(&width, &height);
             return width == 1024 && height == 768;
         }},
        {"the game's property list", [] { InfoPlist_LoadFromString("[Info]\nOwn=mine\n"); },
         [] {
             // The lookup also falls back to the options file, so the key must be missing from
             // both for this to hold.
             std::string value;
             return !InfoPlist_GetValue("Own", &value);
         }},
    };
    for (const Case& c : cases) {
        c.change();
        // Guards against an empty pass: if the change had no effect, the check after the reset
        // would succeed without testing anything. EXPECT lets the remaining cases run after a
        // failure.
        EXPECT_FALSE(c.atStart()) << c.name << ": the change did not take";
        Runner_ResetAll();
        EXPECT_TRUE(c.atStart()) << c.name;
    }
}

}  // namespace
