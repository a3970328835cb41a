// The audio displays of the debug overlay: see the header.
#include "audio/Audio_Debug.h"

#include <AL/al.h>

#include <cstdio>

#include "audio/Audio.h"
#include "audio/COggAudio.h"
#include "world/Run.h"

void Audio_SetDebug(int flag) { DebugOptions = flag != 0 ? DEBUG_OPTION_AUDIO_SOURCES : 0; }

void Audio_SetSyncGroupDebug(int group)
{
    DebugOptions = group == -1 ? 0 : DEBUG_OPTION_AUDIO_SYNC_GROUP;
    OggAudio.SetDebugGroup(group);
}

int Audio_GetDebugGroup() { return OggAudio.debugGroup; }

const uint32_t OUTLINE = 0x0FF00000u;
const uint32_t WHITE = 0xFFFFFFFFu;
const uint32_t MARK = 0xFF0000FFu;

static void Print(const AudioDebugPainter* painter, int x, int y, uint32_t colour, const char* format, int value)
{
    char text[32];
    snprintf(text, sizeof text, format, value);
    painter->print(x, y, OUTLINE, colour, text);
}

void Audio_DebugDrawSources(const AudioDebugPainter* painter)
{
    int w3 = painter->textWidth("MMM");
    int w5 = painter->textWidth("MMMMM");
    int w8 = painter->textWidth("MMMMMMMM");
    int y = 100;
    for (int i = 0; i < Audio_SourceCount; i++) {
        ALuint source = Audio_SourceNames[i];
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) continue;
        ALint queued = 0, processed = 0, buffer = 0, offset = 0;
        ALfloat gain = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        alGetSourcei(source, AL_BUFFER, &buffer);
        alGetSourcef(source, AL_GAIN, &gain);
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        ALint size = 0, bits = 0, channels = 0;
        alGetBufferi((ALuint)buffer, AL_SIZE, &size);
        alGetBufferi((ALuint)buffer, AL_BITS, &bits);
        alGetBufferi((ALuint)buffer, AL_CHANNELS, &channels);
        Print(painter, 10, y, WHITE, "%d", (int)source);
        Print(painter, 10 + w8, y, WHITE, "%d", buffer);
        Print(painter, 10 + 2 * w8, y, WHITE, "%d", processed);
        Print(painter, 10 + 2 * w8 + w3, y, WHITE, "%d", queued);
        Print(painter, 10 + 2 * w8 + 2 * w3, y, WHITE, "%d", (int)(gain * 65536.0f));
        Print(painter, 10 + 2 * w8 + 2 * w3 + w5, y, WHITE, "%08x", offset);
        int x = 10 + 3 * w8 + 2 * w3 + w5;
        for (int j = 0; j < queued; j++) {
            painter->fillRect(x, y, 100, painter->lineHeight, WHITE);
            Print(painter, x + 40, y, MARK, "%d", j);
            if (j == 0 && size > 0) {
                int64_t at = (int64_t)channels * (bits / 8) * offset * 100 / size;
                painter->fillRect(x + (int)at, y, 1, painter->lineHeight, MARK);
            }
            x += 105;
        }
        y += painter->lineHeight;
    }
}

void Audio_DebugDrawStreams(const AudioDebugPainter*) {}
