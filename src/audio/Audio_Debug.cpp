// The audio displays of the debug overlay: see the header.
#include "audio/Audio_Debug.h"

#include <cstdio>

#include "audio/AudioState.h"
#include "audio/Audio.h"
#include "audio/AudioBackend.h"
#include "audio/COggAudio.h"
#include "audio/CSoundAsset.h"
#include "audio/OggSyncThread.h"

// Switches and draws two audio displays: the engine's playing sources and one chosen sync group.
// The setters write a flag word owned by the overlay and replace all of it, so turning one display
// on turns the other off. The chosen group is kept in g_Audio.ogg, where Audio_DebugDrawStreams
// looks it up. Both drawing functions ask the audio back end for current values on each call and
// send the result through the painter they are given.
static uint32_t* g_debugWord;

void Audio_SetDebugWord(uint32_t* word) { g_debugWord = word; }

static void SetDebugWord(uint32_t value)
{
    if (g_debugWord != nullptr) *g_debugWord = value;
}

void Audio_SetDebug(int flag) { SetDebugWord(flag != 0 ? DEBUG_OPTION_AUDIO_SOURCES : 0); }

void Audio_SetSyncGroupDebug(int group)
{
    SetDebugWord(group == -1 ? 0 : DEBUG_OPTION_AUDIO_SYNC_GROUP);
    // The group is stored even when no flag word has been handed in, so Audio_GetDebugGroup still
    // reports it.
    g_Audio.ogg.SetDebugGroup(group);
}

int Audio_GetDebugGroup() { return g_Audio.ogg.debugGroup; }

const uint32_t OUTLINE = 0x0FF00000u;
const uint32_t WHITE = 0xFFFFFFFFu;
const uint32_t MARK = 0xFF0000FFu;

// The format must take exactly one int. Text past 31 characters is cut off; the formats used here,
// a decimal and eight hex digits, fit.
static void Print(const AudioDebugPainter* painter, int x, int y, uint32_t colour, const char* format, int value)
{
    char text[32];
    snprintf(text, sizeof text, format, value);
    painter->print(x, y, OUTLINE, colour, text);
}

void Audio_DebugDrawSources(const AudioDebugPainter* painter)
{
    // Column widths are measured in the letter M. With widths of 30, 50 and 80 the columns start
    // at 10, 90, 170, 200, 230 and 280, and the queue boxes at 360.
    int w3 = painter->textWidth("MMM");
    int w5 = painter->textWidth("MMMMM");
    int w8 = painter->textWidth("MMMMMMMM");
    int y = 100;
    for (int i = 0; i < g_Audio.engine.sourceCount; i++) {
        uint32_t source = g_Audio.engine.sourceNames[i];
        // Starting from stopped means a source whose query writes nothing gets no row.
        int state = AUDIO_SOURCE_STOPPED;
        AudioBackend_GetSourcei(source, AUDIO_SOURCE_STATE, &state);
        if (state != AUDIO_SOURCE_PLAYING) continue;
        int queued = 0, processed = 0, buffer = 0, offset = 0;
        float gain = 0;
        AudioBackend_GetSourcei(source, AUDIO_BUFFERS_QUEUED, &queued);
        AudioBackend_GetSourcei(source, AUDIO_BUFFERS_PROCESSED, &processed);
        AudioBackend_GetSourcei(source, AUDIO_BUFFER, &buffer);
        AudioBackend_GetSourcef(source, AUDIO_GAIN, &gain);
        AudioBackend_GetSourcei(source, AUDIO_SAMPLE_OFFSET, &offset);
        int size = 0, bits = 0, channels = 0;
        AudioBackend_GetBufferi((uint32_t)buffer, AUDIO_BUFFER_SIZE, &size);
        AudioBackend_GetBufferi((uint32_t)buffer, AUDIO_BUFFER_BITS, &bits);
        AudioBackend_GetBufferi((uint32_t)buffer, AUDIO_BUFFER_CHANNELS, &channels);
        Print(painter, 10, y, WHITE, "%d", (int)source);
        Print(painter, 10 + w8, y, WHITE, "%d", buffer);
        Print(painter, 10 + 2 * w8, y, WHITE, "%d", processed);
        Print(painter, 10 + 2 * w8 + w3, y, WHITE, "%d", queued);
        // The gain is shown as a whole number scaled by 65536, so 0.5 reads 32768 and full gain
        // 65536.
        Print(painter, 10 + 2 * w8 + 2 * w3, y, WHITE, "%d", (int)(gain * 65536.0f));
        Print(painter, 10 + 2 * w8 + 2 * w3 + w5, y, WHITE, "%08x", offset);
        int x = 10 + 3 * w8 + 2 * w3 + w5;
        for (int j = 0; j < queued; j++) {
            // Every queued buffer gets a box 100 wide with a gap of 5, whatever its length, so a
            // position inside it is a percentage.
            painter->fillRect(x, y, 100, painter->lineHeight, WHITE);
            Print(painter, x + 40, y, MARK, "%d", j);
            if (j == 0 && size > 0) {
                // Bytes played as a percentage of the buffer: stereo 16-bit at sample 11025 of an
                // 88200-byte buffer gives 2 * 2 * 11025 * 100 / 88200 = 50. The product is taken
                // in 64 bits so that a long buffer cannot overflow it, and the size test above
                // keeps the division from zero.
                int64_t at = (int64_t)channels * (bits / 8) * offset * 100 / size;
                painter->fillRect(x + (int)at, y, 1, painter->lineHeight, MARK);
            }
            x += 105;
        }
        y += painter->lineHeight;
    }
}

// The chosen sync group: its counts, its queued blocks with the play
// cursor, and a line per stem. Stream lengths come from the sounds and the
// position from what was queued, both read on this thread.
void Audio_DebugDrawStreams(const AudioDebugPainter* painter)
{
    const uint32_t BLACK = 0xFF000000u;
    int index = g_Audio.ogg.debugGroup;
    if (index == -1) return;
    char text[512];
    OggSyncThread* group = g_Audio.ogg.GetSyncGroup(index);
    // A chosen index with no group behind it still shows how many groups there are.
    if (group == nullptr) {
        snprintf(text, sizeof text, "Audio Sync Count %d", g_Audio.ogg.syncCount);
        painter->print(10, 100, BLACK, WHITE, text);
        return;
    }
    int line = painter->lineHeight;
    snprintf(text, sizeof text, "Audio Sync Count %d Debug %d, %d channels, %d fails", g_Audio.ogg.syncCount, index,
             group->added, group->restarts.load());
    painter->print(10, 100, BLACK, WHITE, text);
    int queued = 0, offset = 0, state = AUDIO_SOURCE_INITIAL;
    AudioBackend_GetSourcei(group->source, AUDIO_BUFFERS_QUEUED, &queued);
    AudioBackend_GetSourcei(group->source, AUDIO_SAMPLE_OFFSET, &offset);
    AudioBackend_GetSourcei(group->source, AUDIO_SOURCE_STATE, &state);
    // The lock is held just to read the pointer, so that the group is not held up while text is
    // formatted and drawn.
    group->lock->Lock();
    CSoundAsset* first = group->added > 0 ? group->channels[0].pendingSound : nullptr;
    group->lock->Unlock();
    // An empty group, or a sound whose information is still unread, counts as one channel.
    int channels = first && first->channels > 0 ? first->channels : 1;
    int y = 100 + 2 * line;
    for (int j = 0; j < queued; j++) {
        int x = 10 + 105 * j;
        painter->fillRect(x, y, 100, line, WHITE);
        // The offset counts samples per channel, so it is multiplied by the channels and by two
        // bytes per sample before it is set against the block size.
        if (j == 0) painter->fillRect(10 + channels * (offset * 100 * 2) / OGG_BUFFER_BYTES, y, 1, line, MARK);
    }
    snprintf(text, sizeof text, "%d buffers queued", queued);
    painter->print(10, y, BLACK, WHITE, text);
    y += 2 * line;
    for (int i = 0; i < group->added; i++, y += line) {
        group->lock->Lock();
        CSoundAsset* sound = group->channels[i].pendingSound;
        group->lock->Unlock();
        int soundChannels = 1, rate = 44100;
        long long total = 0;
        uint32_t colour = MARK;
        if (sound) {
            // A sample rate below 1 means the stream's information has not been read yet, so it is
            // read here before the fields are used.
            if (sound->sampleRate < 1) g_Audio.ogg.ReadSoundInfo(sound);
            soundChannels = sound->channels;
            rate = sound->sampleRate;
            total = sound->totalSamples;
            colour = sound->gain > 0.01f ? 0xFF00FF00u : MARK;
        }
        // These states override the colour chosen from the gain. All stems share the group's one
        // source, so every line changes together.
        if (state == AUDIO_SOURCE_INITIAL) colour = 0xFF00FFFFu;
        if (state == AUDIO_SOURCE_PAUSED) colour = 0xFFFF0000u;
        if (state == AUDIO_SOURCE_STOPPED) colour = 0xFFFF00FFu;
        // The queued position keeps counting over repeats and is shown wrapped to the sound:
        // 250000 with a total of 100000 reads 50000. A total of 0 shows it unwrapped.
        long long position = group->queuedPosition;
        snprintf(text, sizeof text, "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", i,
                 sound && sound->fileName ? sound->fileName : "NULL", state == AUDIO_SOURCE_INITIAL ? 0 : total,
                 soundChannels, rate, total, total > 0 ? position % total : position);
        painter->print(10, y, BLACK, colour, text);
    }
}
