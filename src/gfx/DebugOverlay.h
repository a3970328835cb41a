// The debug overlay drawn over every frame: timing bars of the frame's
// phases (markers opened and closed in nesting order, at most 1024 a frame)
// with the frame rate and the counts of texture binds and batch draws, and a
// hidden menu with switches for the bars and the audio views. The menu opens
// after a touch sequence on a 10 x 10 grid over the render area and its
// switches after a second one; both are settings whose defaults are built
// in. The same code measures the real frame rate (fps_real). Text is drawn
// with the overlay font (built-in image 15) in display pixels, y down. The
// flag word is DebugOptions (world/Run.h): bit 0 menu open, bit 1 bars, bit 3
// switches enabled, bits 4 and 5 the audio views. Game thread only, inside
// the frame.
#pragma once

#include <cstdint>

struct GLTexture;

const uint32_t DEBUG_OVERLAY_MENU = 1;
const uint32_t DEBUG_OVERLAY_BARS = 2;
const uint32_t DEBUG_OVERLAY_SWITCHES = 8;
const uint32_t DEBUG_OVERLAY_AUDIO_SOURCES = 16;
const uint32_t DEBUG_OVERLAY_AUDIO_STREAMS = 32;

// What the overlay draws of other subsystems (the audio views) and where
// its banner comes from; installed by the start-up.
struct DebugOverlayHookTable {
    void (*drawAudioSources)();
    void (*drawAudioStreams)();
    const char* banner;  // the runner's name and version
};
extern DebugOverlayHookTable DebugOverlayHooks;

const int DEBUG_SEQUENCE_MAX = 32;

// A touch sequence, cell column | row << 8 | tolerance << 16 a step.
struct DebugOverlaySteps {
    uint32_t steps[DEBUG_SEQUENCE_MAX];
    int count;
    bool operator==(const DebugOverlaySteps&) const = default;
};

// Held by g_GfxOverlay; the sequences default to the built-in
// ones.
struct DebugOverlayState {
    int64_t presentTime = 0;  // microseconds the host spent presenting the last frame
    float timingScale = 66666.664f;
    float fpsReal = 0.0f;
    int fontTexture = -1;  // texture id, owned by the table
    GLTexture* fontObject = nullptr;
    int lineHeight = 0;
    DebugOverlaySteps sequences[2] = {
        {{0x10000, 0x10009, 0x10909, 0x10900, 0x10000, 0x10909, 0x10505}, 7},
        {{0x10005, 0x10905, 0x10500, 0x10509, 0x10000, 0x10009, 0x10900, 0x10909}, 8},
    };
    int sequenceStep = 0;  // shared by both sequences
    // Saved by DebugOverlay_Begin.
    int32_t savedStates[4] = {};
    float savedMatrices[3][16] = {};
    uint8_t savedKind = 0;
    float savedNear = 0.0f, savedFar = 0.0f;
    bool operator==(const DebugOverlayState&) const = default;
};
extern DebugOverlayState g_GfxOverlay;  // this module's part of the gfx state, reset by Gfx_ResetState
// The overlay's record (the present time the host measures among it).
DebugOverlayState& DebugOverlay_State();

// Graphics start-up (the device's timing-bars hook): the timing state and
// the line height.
void DebugOverlay_Init();
int DebugOverlay_LineHeight();
// The overlay font's texture id (256 x 128), shared with the built-in font
// of text drawing.
int DebugOverlay_FontTexture();
float DebugOverlay_FpsReal();

// Frame end: the frame rate, the touches, then whatever the flags show.
void DebugOverlay_Draw();
// Into and out of the overlay's screen-space drawing set-up.
void DebugOverlay_Begin();
void DebugOverlay_End();

// Text in the overlay font; colours are vertex colour words. Printf returns
// the text's width + 2.
int DebugOverlay_Printf(uint32_t outline, uint32_t colour, int x, int y, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void DebugOverlay_PrintAt(uint32_t colour, int x, int y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DebugOverlay_PrintCentred(uint32_t colour, int y, int areaWidth, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// At most maxChars characters; returns the pen's advance.
int DebugOverlay_DrawText(uint32_t colour, const char* text, int maxChars, float x, float y, float xscale,
                          float yscale);
int DebugOverlay_TextWidth(const char* text, int maxChars);
void DebugOverlay_FillRect(uint32_t colour, float x, float y, float w, float h);

// The touch sequences: steps "column:row:tolerance" (tolerance optional, 0)
// separated by commas, on the 10 x 10 grid. False (the sequence kept) for a
// text that is not such a list of 1 to 32 steps; null restores the built-in
// sequence.
enum DebugOverlaySequence { DEBUG_SEQUENCE_OPEN = 0, DEBUG_SEQUENCE_ENABLE = 1 };
bool DebugOverlay_SetSequence(int which, const char* text);
// Feeds one counted touch at overlay position (x, y) to the sequence; true
// when it completed it.
bool DebugOverlay_MatchSequence(int which, int x, int y);
void DebugOverlay_HandleTouch();

// The record back to its defaults; the font texture goes with the texture
// table.
void DebugOverlay_Reset();
