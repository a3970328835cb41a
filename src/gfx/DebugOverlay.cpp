// The debug overlay: see the header.
#include "gfx/DebugOverlay.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Timing.h"
#include "data/GameHeader.h"
#include "gfx/BuiltinImages.h"
#include "gfx/Graphics_Window.h"
#include "gpu/DebugTiming.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/Matrix.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "room/Room.h"
#include "world/CObject.h"
#include "world/InputState.h"
#include "world/Run.h"

// Draws debug aids over the screen at frame end and measures the frame rate. The frame-end call
// closes the timing record, works out the rate, lets a released touch change bits in DebugOptions,
// and draws what those bits select, in pixels with y growing downwards. Drawing lies between a
// begin, which saves matrices and render states and sets its own, and an end, which puts them
// back. There is one set of save slots, so these pairs must not be nested.
DebugOverlayState g_GfxOverlay;
DebugOverlayState& DebugOverlay_State() { return g_GfxOverlay; }

DebugOverlayHookTable DebugOverlayHooks;

static const int PRINT_BUFFER = 2048;
static const uint32_t WHITE = 0xFFFFFFFFu;
static const int GRID = 10;

// The position in this list is also the slot in savedStates, so begin and end must walk it in the
// same order.
static const int SAVED_STATES[4] = {RS_CULLMODE, RS_ZTESTENABLE, RS_LIGHTING, RS_FOGENABLE};

void DebugOverlay_Reset() { g_GfxOverlay = DebugOverlayState{}; }

void DebugOverlay_Init()
{
    g_GfxOverlay.timingScale = DebugOverlayState{}.timingScale;
    DebugTiming_State().depth = DebugTiming_State().unrecordedOpen = 0;
    DebugTiming_State().frameBegun = false;
    BuiltinGlyph at = {};
    BuiltinFont_Glyph('@', &at);
    g_GfxOverlay.lineHeight = at.height + 2;
}

// Made at first need, and again only when the texture table was emptied
// under it.
int DebugOverlay_FontTexture()
{
    DebugOverlayState& overlay = g_GfxOverlay;
    // After the table was emptied and refilled, the old index can be valid for a different
    // texture, so the object behind it is compared as well.
    if (!GR_Texture_Exists(overlay.fontTexture) || GR_Texture_Get(overlay.fontTexture) != overlay.fontObject) {
        overlay.fontObject = BuiltinImage_MakeTexture(BUILTIN_IMAGE_FONT);
        overlay.fontTexture = GR_Texture_AddEntry(overlay.fontObject, 256, 128);
    }
    return overlay.fontTexture;
}

int DebugOverlay_LineHeight() { return g_GfxOverlay.lineHeight; }
float DebugOverlay_FpsReal() { return g_GfxOverlay.fpsReal; }

// ---- Screen-space drawing ----

void DebugOverlay_Begin()
{
    for (int i = 0; i < 4; i++) g_GfxOverlay.savedStates[i] = GR_GetRenderState(GR_States(), SAVED_STATES[i]);
    GR_GetMatrix(MATRIX_VIEW, g_GfxOverlay.savedMatrices[0]);
    GR_GetMatrix(MATRIX_PROJECTION, g_GfxOverlay.savedMatrices[1]);
    GR_GetMatrix(MATRIX_WORLD, g_GfxOverlay.savedMatrices[2]);
    g_GfxOverlay.savedKind = GR_Device().projectionKind;
    g_GfxOverlay.savedNear = GR_Device().projectionNear;
    g_GfxOverlay.savedFar = GR_Device().projectionFar;

    int w = GR_Display_GetWidth(), h = GR_Display_GetHeight();
    float view[16], projection[16], identity[16];
    Matrix_Identity(view);
    // Moves pixel (0, 0) to the top left corner of a projection centred on the origin: at width
    // 1280, x shifts by -640 and a further -1/1280. The test avoids a division by zero.
    view[12] = -(float)(w / 2) - (w > 0 ? 1.0f / (float)w : 0.0f);
    view[13] = -(float)(h / 2) + (h > 0 ? 1.0f / (float)h : 0.0f);
    view[14] = 16000.0f;
    GR_Device().projectionKind = 1;
    GR_Device().projectionNear = 1.0f;
    GR_Device().projectionFar = 32000.0f;
    // The negative height turns the y axis over, so that y grows downwards.
    Matrix_BuildOrtho(projection, (float)w, (float)-h, 1.0f, 32000.0f);
    Matrix_Identity(identity);
    GR_SetMatrix(MATRIX_VIEW, view);
    GR_SetMatrix(MATRIX_PROJECTION, projection);
    GR_SetMatrix(MATRIX_WORLD, identity);
    GR_SetRenderState(GR_States(), RS_CULLMODE, 0);
    // With the depth test off, later drawing covers earlier drawing, whatever its z.
    GR_SetRenderState(GR_States(), RS_ZTESTENABLE, 0);
    GR_SetRenderState(GR_States(), RS_LIGHTING, 0);
    GR_SetRenderState(GR_States(), RS_FOGENABLE, 0);
    GR_SetRenderState(GR_States(), RS_BLENDENABLE, 1);
}

void DebugOverlay_End()
{
    // Must come first, since the overlay's last vertices still have to be drawn under its own
    // states and matrices.
    VertexBatch_Flush();
    for (int i = 0; i < 4; i++) GR_SetRenderState(GR_States(), SAVED_STATES[i], g_GfxOverlay.savedStates[i]);
    // Blending is not among the saved states: it is left on, whatever it was before.
    GR_SetRenderState(GR_States(), RS_BLENDENABLE, 1);
    GR_Device().projectionKind = g_GfxOverlay.savedKind;
    GR_Device().projectionNear = g_GfxOverlay.savedNear;
    GR_Device().projectionFar = g_GfxOverlay.savedFar;
    // The world transform is the game's: it comes back too.
    GR_SetMatrix(MATRIX_WORLD, g_GfxOverlay.savedMatrices[2]);
    GR_SetMatrix(MATRIX_PROJECTION, g_GfxOverlay.savedMatrices[1]);
    GR_SetMatrix(MATRIX_VIEW, g_GfxOverlay.savedMatrices[0]);
}

static GLTexture* White() { return GR_Texture_Get(GR_Device().whiteTexture); }

// Position takes 12 bytes, colour 4 and texture coordinates 8, which gives the 24 passed to the
// allocations here.
static void Vertex(VertexPosColourUV* v, float x, float y, float z, uint32_t colour, float u = 0, float w = 0)
{
    *v = VertexPosColourUV{x, y, z, colour, u, w};
}

void DebugOverlay_FillRect(uint32_t colour, float x, float y, float w, float h)
{
    auto* v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLESTRIP, White(), 24, 4);
    if (v == nullptr) return;
    Vertex(v + 0, x, y + h, 0, colour);
    Vertex(v + 1, x, y, 0, colour);
    Vertex(v + 2, x + w, y + h, 0, colour);
    Vertex(v + 3, x + w, y, 0, colour);
}

// ---- Text ----

int DebugOverlay_DrawText(uint32_t colour, const char* text, int maxChars, float x, float y, float xscale,
                          float yscale)
{
    int length = (int)strlen(text);
    int n = maxChars < length ? maxChars : length;
    if (n < 1) return 0;
    auto* v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLELIST, GR_Texture_Get(DebugOverlay_FontTexture()), 24,
                                                                 6 * n);
    if (v == nullptr) return 0;
    float pen = truncf(x), top = truncf(y);
    int unused = 0;
    for (int i = 0; i < n; i++) {
        int code = (uint8_t)text[i];
        BuiltinGlyph glyph;
        if (code == '\t') {
            // Moves to the next multiple of 64 in screen x, not counted from the start of the
            // text: 10 goes to 64 and 65 to 128, but 64 stays, so a second tab in a row adds
            // nothing.
            pen = truncf((pen + 63.0f) / 64.0f) * 64.0f;
            unused++;
            continue;
        }
        if (!BuiltinFont_Glyph(code, &glyph)) {
            unused++;
            continue;
        }
        float w = (float)glyph.width * xscale;
        if (code == ' ') {
            pen += w;
            unused++;
            continue;
        }
        float h = (float)glyph.height * yscale;
        float u0 = glyph.u / 256.0f, v0 = glyph.v / 128.0f;
        float u1 = u0 + glyph.width / 256.0f, v1 = v0 + glyph.height / 128.0f;
        Vertex(v++, pen, top, 0.7f, colour, u0, v0);
        Vertex(v++, pen + w, top, 0.7f, colour, u1, v0);
        Vertex(v++, pen + w, top + h, 0.7f, colour, u1, v1);
        Vertex(v++, pen + w, top + h, 0.7f, colour, u1, v1);
        Vertex(v++, pen, top + h, 0.7f, colour, u0, v1);
        Vertex(v++, pen, top, 0.7f, colour, u0, v0);
        pen += w;
    }
    // Six vertices were reserved per character, but v moves on only for drawn glyphs, so the
    // surplus lies at the tail. For "a b", 18 are reserved and 6 given back.
    VertexBatch_GiveBack(6 * unused);
    return (int)truncf(pen - x);
}

// Adds unscaled glyph widths and ignores tab stops, so it agrees with DebugOverlay_DrawText only
// at scale 1 and without tabs.
int DebugOverlay_TextWidth(const char* text, int maxChars)
{
    int width = 0;
    for (int i = 0; i < maxChars && text[i] != 0; i++) {
        BuiltinGlyph glyph;
        if (BuiltinFont_Glyph((uint8_t)text[i], &glyph)) width += glyph.width;
    }
    return width;
}

// The printers format into one buffer of PRINT_BUFFER bytes.
#define FORMAT_TEXT(text, format)                 \
    char text[PRINT_BUFFER];                      \
    do {                                          \
        va_list args;                             \
        va_start(args, format);                   \
        vsnprintf(text, sizeof text, format, args); \
        va_end(args);                             \
    } while (0)

// The outline is four copies moved one pixel diagonally, drawn first so that the text lies on top.
// The 2 added to the width allows for the outline on both sides.
int DebugOverlay_Printf(uint32_t outline, uint32_t colour, int x, int y, const char* format, ...)
{
    FORMAT_TEXT(text, format);
    const int offsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& o : offsets) {
        DebugOverlay_DrawText(outline, text, PRINT_BUFFER, (float)(x + o[0]), (float)(y + o[1]), 1, 1);
    }
    return DebugOverlay_DrawText(colour, text, PRINT_BUFFER, (float)x, (float)y, 1, 1) + 2;
}

void DebugOverlay_PrintAt(uint32_t colour, int x, int y, const char* format, ...)
{
    FORMAT_TEXT(text, format);
    DebugOverlay_DrawText(colour, text, PRINT_BUFFER, (float)x, (float)y, 1, 1);
}

void DebugOverlay_PrintCentred(uint32_t colour, int y, int areaWidth, const char* format, ...)
{
    FORMAT_TEXT(text, format);
    // The 1 rounds up, because drawing cuts x to a whole pixel: 101 pixels of text in 800 would
    // start at 349.5 and now start at 350.
    float x = (float)(areaWidth + 1 - DebugOverlay_TextWidth(text, PRINT_BUFFER)) * 0.5f;
    DebugOverlay_DrawText(colour, text, PRINT_BUFFER, x, (float)y, 1, 1);
}

// ---- Touches ----

bool DebugOverlay_SetSequence(int which, const char* text)
{
    if (which != DEBUG_SEQUENCE_OPEN && which != DEBUG_SEQUENCE_ENABLE) return false;
    if (text == nullptr) {
        g_GfxOverlay.sequences[which] = DebugOverlayState{}.sequences[which];
        return true;
    }
    // Parsed into a local copy, so a malformed text leaves the current sequence untouched.
    DebugOverlaySteps parsed = {};
    const char* at = text;
    while (true) {
        // A step is column:row or column:row:tolerance, each from 0 to 9; a tolerance left out is
        // 0.
        long values[3] = {0, 0, 0};
        int count = 0;
        while (count < 3) {
            char* end;
            values[count] = strtol(at, &end, 10);
            if (end == at || values[count] < 0 || values[count] >= GRID) return false;
            count++;
            at = end;
            if (*at != ':') break;
            at++;
        }
        if (count < 2 || parsed.count == DEBUG_SEQUENCE_MAX) return false;
        // Packed one byte each from the bottom: 3:4:1 becomes 0x010403, which
        // DebugOverlay_MatchSequence takes apart again.
        parsed.steps[parsed.count++] = (uint32_t)(values[0] | values[1] << 8 | values[2] << 16);
        while (*at == ' ') at++;
        if (*at == 0) break;
        if (*at != ',') return false;
        at++;
    }
    g_GfxOverlay.sequences[which] = parsed;
    // Both sequences share this one progress counter, so replacing either starts the matching
    // over.
    g_GfxOverlay.sequenceStep = 0;
    return true;
}

// Feeds one touch to a sequence and returns true only for the touch that completes it. A touch on
// a wrong cell starts over and is not itself tried as the first step.
bool DebugOverlay_MatchSequence(int which, int x, int y)
{
    int w = GR_Window_GetRenderWidth(), h = GR_Window_GetRenderHeight();
    if (w < 1 || h < 1) return false;
    int gx = (int)((float)x / (float)w * GRID), gy = (int)((float)y / (float)h * GRID);
    // Negative positions are tested directly, since the cast cuts towards zero and -5 would land
    // in cell 0. A touch off the grid leaves the progress as it is.
    if (x < 0 || y < 0 || gx > GRID - 1 || gy > GRID - 1) return false;
    const DebugOverlaySteps& sequence = g_GfxOverlay.sequences[which];
    if (g_GfxOverlay.sequenceStep >= sequence.count) g_GfxOverlay.sequenceStep = 0;
    uint32_t step = sequence.steps[g_GfxOverlay.sequenceStep];
    int column = (int)(step & 0xFF), row = (int)(step >> 8 & 0xFF), tolerance = (int)(step >> 16 & 0xFF);
    if (abs(gx - column) > tolerance || abs(gy - row) > tolerance) {
        g_GfxOverlay.sequenceStep = 0;
        return false;
    }
    if (++g_GfxOverlay.sequenceStep < sequence.count) return false;
    g_GfxOverlay.sequenceStep = 0;
    return true;
}

void DebugOverlay_HandleTouch()
{
    int displayWidth = GR_Display_GetWidth(), displayHeight = GR_Display_GetHeight();
    int a = displayWidth, b = displayHeight;
    if (Current_Room != nullptr) {
        const CRoomView* view = Current_Room->views[0];
        if (Current_Room->viewsEnabled && view != nullptr && view->visible) {
            a = view->wport;
            b = view->hport;
        } else {
            a = Current_Room->width;
            b = Current_Room->height;
        }
    }
    if (displayWidth < 1 || displayHeight < 1) return;
    // Scales from display pixels to the size chosen above, the first view's port or else the room:
    // 640 on a 1280 display with a 640 port gives 320.
    int mx = IO_MouseX * a / displayWidth, my = IO_MouseY * b / displayHeight;
    if (!IO_ButtonCheckReleased(1, 0)) return;
    int r = GR_Window_GetRenderWidth();
    if ((DebugOptions & DEBUG_OVERLAY_MENU) == 0) {
        if (DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, mx, my)) DebugOptions |= DEBUG_OVERLAY_MENU;
        return;
    }
    if (mx > r - 80 && mx < r - 16 && my >= 81 && my <= 95) {
        // Closing takes the switches away too, so their sequence has to be entered again. Bars and
        // audio displays that are on stay on.
        DebugOptions &= ~(DEBUG_OVERLAY_MENU | DEBUG_OVERLAY_SWITCHES);
        return;
    }
    if ((DebugOptions & DEBUG_OVERLAY_SWITCHES) == 0) {
        if (DebugOverlay_MatchSequence(DEBUG_SEQUENCE_ENABLE, mx, my)) DebugOptions |= DEBUG_OVERLAY_SWITCHES;
    } else if (mx >= 11 && mx <= 73) {
        // These two areas lie over the labels DrawMenu prints at y 10 and 30, so both places must
        // be changed together.
        if (my >= 11 && my <= 25) {
            DebugOptions ^= DEBUG_OVERLAY_BARS;
        } else if (my >= 31 && my <= 45) {
            DebugOptions ^= DEBUG_OVERLAY_AUDIO_SOURCES;
        }
    }
}

// ---- Frame end ----

static void DrawTimingBars()
{
    if (DebugPaused) return;
    float r = (float)GR_Window_GetRenderWidth(), s = g_GfxOverlay.timingScale;
    int64_t now = Timing_GetTime();
    const DebugTimingRecord& timing = DebugTiming_State();
    // One bar for the present time and one for each marker, six vertices each; the calls to bar
    // below must fill exactly this number.
    auto* v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLELIST, White(), 24, 6 * (1 + timing.count));
    if (v != nullptr) {
        auto bar = [&](float left, float right, uint32_t colour) {
            Vertex(v++, left, 10, 0.5f, colour);
            Vertex(v++, right, 10, 0.5f, colour);
            Vertex(v++, right, 20, 0.5f, colour);
            Vertex(v++, right, 20, 0.5f, colour);
            Vertex(v++, left, 20, 0.5f, colour);
            Vertex(v++, left, 10, 0.5f, colour);
        };
        bar(0, r * ((float)g_GfxOverlay.presentTime / s), WHITE);
        for (int i = 0; i < timing.count; i++) {
            const TimingMarker& m = timing.markers[i];
            // An end before the start means the marker is still running, so it is drawn up to now.
            int64_t end = m.end < m.start ? now : m.end;
            // timingScale is the time that fills the whole width: at 20000, a marker from 5000 to
            // 10000 covers 320 to 640 of 1280 pixels.
            bar(r * ((float)(m.start - timing.frameStart) / s), r * ((float)(end - timing.frameStart) / s), m.colour);
        }
    }
    auto* line = (VertexPosColourUV*)VertexBatch_Alloc(PR_LINELIST, White(), 24, 10);
    if (line == nullptr) return;
    int q = (int)r / 4;
    for (int i = 0; i < 5; i++) {
        Vertex(line++, (float)(q * i), 8, 0.4f, WHITE);
        Vertex(line++, (float)(q * i), 20, 0.4f, WHITE);
    }
}

static void DrawMenu()
{
    int r = GR_Window_GetRenderWidth();
    // Black with alpha 0xC0, about 75 percent, so the game still shows through.
    DebugOverlay_FillRect(0xC0000000u, 0, 0, (float)r, 100);
    DebugOverlay_PrintCentred(WHITE, 40, r, "%s%c", DebugOverlayHooks.banner ? DebugOverlayHooks.banner : "",
                              Object_MarkerFlag != 0 ? '*' : ' ');
    if (GameHeader.data != nullptr) {
        DebugOverlay_PrintCentred(WHITE, 54, r, "Game : %s", GameHeader.gameName ? GameHeader.gameName : "");
    }
    DebugOverlay_PrintAt(WHITE, r - 80, 80, "CLOSE");
    if (DebugOptions & DEBUG_OVERLAY_SWITCHES) {
        DebugOverlay_PrintAt(WHITE, 10, 10, (DebugOptions & DEBUG_OVERLAY_BARS) ? "FPS : ON" : "FPS : OFF");
        DebugOverlay_PrintAt(WHITE, 10, 30, (DebugOptions & DEBUG_OVERLAY_AUDIO_SOURCES) ? "AUDIO : ON" : "AUDIO : OFF");
    }
}

void DebugOverlay_Draw()
{
    DebugTiming_CloseFrame();
    const TimingMarker& total = DebugTiming_State().markers[0];
    int64_t span = (total.end - total.start) + GR_Device().frameEndTime;
    // Times are in microseconds: a span of 16667 gives 59.999, which is printed as 59. A span of 0
    // or less keeps the last rate.
    if (span > 0) g_GfxOverlay.fpsReal = 1000000.0f / (float)span;
    // Runs even when nothing is shown, since the opening sequence has to be noticed, and before
    // the test below so that a change shows in the same frame.
    DebugOverlay_HandleTouch();
    // Nothing to show: the drawing set-up is left alone too.
    if (DebugOptions & (DEBUG_OVERLAY_MENU | DEBUG_OVERLAY_BARS | DEBUG_OVERLAY_AUDIO_SOURCES | DEBUG_OVERLAY_AUDIO_STREAMS)) {
        DebugOverlay_Begin();
        if (DebugOptions & DEBUG_OVERLAY_BARS) {
            DrawTimingBars();
            DebugOverlay_Printf(0xFF000000u, WHITE, 0, 0, "%dfps\t\t(%d)(%d)", (int)g_GfxOverlay.fpsReal,
                                TexturesM_State().swaps, VertexBatch_State().drawCounter);
        }
        if (DebugOptions & DEBUG_OVERLAY_MENU) DrawMenu();
        if ((DebugOptions & DEBUG_OVERLAY_AUDIO_SOURCES) && DebugOverlayHooks.drawAudioSources) DebugOverlayHooks.drawAudioSources();
        if ((DebugOptions & DEBUG_OVERLAY_AUDIO_STREAMS) && DebugOverlayHooks.drawAudioStreams) DebugOverlayHooks.drawAudioStreams();
        DebugOverlay_End();
    }
    DebugTiming_State().frameBegun = false;
}
