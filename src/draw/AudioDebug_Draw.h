// The audio engine's debug views (audio/Audio_Debug.h) painted through the
// debug overlay's text and rectangles; the overlay calls them (its
// DebugOverlayHooks) when their switches are on. Game thread only, inside
// the frame.
#pragma once

// The playing sources, then the chosen sync group's streams.
void AudioDebug_DrawSources();
void AudioDebug_DrawStreams();
