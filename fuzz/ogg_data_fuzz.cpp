// Ogg Vorbis data as the audio engine reads it from memory: a whole decode
// (its size checked before allocating), the stream information of a sound,
// and the streaming decode of buffer after buffer, once and looping. Damaged
// data must end in a refusal or silence, never in a read outside the bytes,
// and a looping decode must end its piece even when the stream yields nothing.
#include "audio/AudioState.h"
#include "audio/COggAudio.h"
#include "audio/CSoundAsset.h"
#include "core/MemoryManager.h"
#include "core/Platform.h"
#include "fuzz/FuzzTarget.h"
#include "sound/OggDecode.h"

static void Quiet(const char*) {}
static void NoLog(void*, const char*, ...) {}

LC_FUZZ_TARGET(ogg_data)
{
    PlatformLogSink sink = Platform_SetLogSink(Quiet);
    uint8_t* bytes = (uint8_t*)MemoryManager_Alloc(size ? size : 1, __FILE__, __LINE__, false);
    if (size) memcpy(bytes, data, size);
    int16_t* samples;
    uint32_t decoded;
    int rate, channels;
    if (Ogg_DecodeAll(bytes, (uint32_t)size, &samples, &decoded, &rate, &channels)) MEMORY_FREE(samples);
    CSoundAsset sound;
    sound.compressed = 1;
    sound.compressedData = bytes;
    sound.compressedLength = (int32_t)size;
    g_Audio.ogg.ReadSoundInfo(&sound);
    // Once, looping, and looping after a seek into the stream.
    for (int pass = 0; pass < 3; pass++) {
        bool loop = pass != 0;
        SOggChannel channel;
        channel.Init(0, -1);
        if (channel.Open(&sound, NoLog, nullptr) != 0) continue;
        channel.state = OGG_PLAYING_ONCE;
        if (pass == 2) ov_time_seek(&channel.decoder, 300);
        // Looping streams go on for ever: a few buffers tell.
        for (int piece = 0; piece < 64; piece++) {
            if (Ogg_DecodePiece(&channel, loop, NoLog, nullptr) < 1) break;
            channel.currentHalf ^= 1;
        }
        channel.Close();
    }
    MemoryManager_Free(bytes);
    Platform_SetLogSink(sink);
    return 0;
}
