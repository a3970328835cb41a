// The audio displays of the debug overlay: the table of the engine's playing
// OpenAL sources with their buffer queues, and the chosen sync group. The
// overlay owns the flag word, handed in at start-up: bit 4 (16) shows the
// sources, bit 5 (32) the sync group. Drawing goes through a painter that the
// overlay's drawing (draw/AudioDebug_Draw) hands in, so this module needs
// nothing of the graphics core. Game thread
// only.
#pragma once

#include <cstdint>

struct AudioDebugPainter {
    int (*textWidth)(const char* text);  // in the debug font, no length limit
    int lineHeight;
    void (*print)(int x, int y, uint32_t outline, uint32_t colour, const char* text);
    void (*fillRect)(int x, int y, int width, int height, uint32_t colour);
};

const uint32_t DEBUG_OPTION_AUDIO_SOURCES = 16;
const uint32_t DEBUG_OPTION_AUDIO_SYNC_GROUP = 32;

// The overlay's flag word (none: the debug calls set nothing).
void Audio_SetDebugWord(uint32_t* word);
// audio_debug: the whole flag word becomes 16 (on) or 0.
void Audio_SetDebug(int flag);
// audio_sync_group_debug: the flag word becomes 32, or 0 for group -1; the
// group is the one the stream display shows.
void Audio_SetSyncGroupDebug(int group);
int Audio_GetDebugGroup();
// One row per playing source of the engine, from y 100.
void Audio_DebugDrawSources(const AudioDebugPainter* painter);
// The chosen sync group's counts, queued blocks and stems.
void Audio_DebugDrawStreams(const AudioDebugPainter* painter);
