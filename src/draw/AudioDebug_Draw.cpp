// The audio debug views through the overlay: see the header.
#include "draw/AudioDebug_Draw.h"

#include <climits>

#include "audio/Audio_Debug.h"
#include "gfx/DebugOverlay.h"

static int TextWidth(const char* text) { return DebugOverlay_TextWidth(text, INT_MAX); }

static void Print(int x, int y, uint32_t outline, uint32_t colour, const char* text)
{
    DebugOverlay_Printf(outline, colour, x, y, "%s", text);
}

static void FillRect(int x, int y, int width, int height, uint32_t colour)
{
    DebugOverlay_FillRect(colour, (float)x, (float)y, (float)width, (float)height);
}

// The line height is the overlay's at the time of drawing.
static AudioDebugPainter OverlayPainter()
{
    return AudioDebugPainter{TextWidth, DebugOverlay_LineHeight(), Print, FillRect};
}

void AudioDebug_DrawSources()
{
    AudioDebugPainter painter = OverlayPainter();
    Audio_DebugDrawSources(&painter);
}

void AudioDebug_DrawStreams()
{
    AudioDebugPainter painter = OverlayPainter();
    Audio_DebugDrawStreams(&painter);
}
