// The sound chunks of both sound systems: a game data file whose SOND and
// AUDO chunks are loaded as the game file's, by the audio engine (every sound
// prepared, WAV images through freealut, Ogg data decoded whole through
// Tremor, and its length read) and then by the older sound system (every
// sound restored and played) on the loopback device. A damaged file must end
// in its refusal line or in silent sounds, never in a read outside the file.
#include "audio/Audio.h"
#include "audio/AudioDevice.h"
#include "audio/Audio_Sound.h"
#include "audio/CSoundAsset.h"
#include "audio/SoundHardware.h"
#include "audio/Sound_Main.h"
#include "core/MemoryManager.h"
#include "core/Platform.h"
#include "data/ChunkReader.h"
#include "data/GameOptions.h"
#include "fuzz/FuzzTarget.h"

static void Quiet(const char*) {}

LC_FUZZ_TARGET(sound_chunks)
{
    static bool opened = AudioDevice_OpenLoopback(22050, 1);
    PlatformLogSink sink = Platform_SetLogSink(Quiet);
    uint32_t flags = GameOptions.flags;
    // Chunk tables are read in place and must be word aligned, as in a loaded file.
    uint8_t* image = (uint8_t*)MemoryManager_Alloc(size ? size : 1, __FILE__, __LINE__, false);
    if (size) memcpy(image, data, size);
    // True when every sound chunk loaded.
    auto load = [&](bool (*sond)(const FormChunk*), bool (*audo)(const FormChunk*)) {
        Form_Damaged = false;
        uint32_t offset = 8;
        while (size >= 8 && offset <= size - 8) {
            FormChunk chunk;
            memcpy(&chunk.tag, image + offset, 4);
            memcpy(&chunk.size, image + offset + 4, 4);
            if (chunk.size > size - offset - 8) break;
            chunk.data = image + offset + 8;
            chunk.base = image;
            chunk.baseSize = (uint32_t)size;
            if (chunk.tag == FormTag("SOND") && !sond(&chunk)) return false;
            if (chunk.tag == FormTag("AUDO") && !audo(&chunk)) return false;
            offset += 8 + chunk.size;
        }
        return true;
    };
    GameOptions.flags |= OPTION_NEW_AUDIO;
    if (load(Audio_Load, Audio_LoadWAVs) && opened) {
        Audio_Prepare();
        for (int i = 0; i < Audio_GetSoundCount(); i++) Audio_GetSoundLength(i);
    }
    GameOptions.flags &= ~OPTION_NEW_AUDIO;
    Sound_InitHardware();
    if (load(Sound_Init, Wave_Init) && opened) {
        Sound_Prepare();
        for (int i = 0; i < Sound_Count(); i++) {
            if (CSound* sound = Sound_Get(i)) Sound_Play(nullptr, sound->GetSampleId(), false);
        }
    }
    Sound_FreeAll();
    Sound_ShutdownHardware();
    Audio_Shutdown();
    MemoryManager_Free(image);
    Form_Damaged = false;
    GameOptions.flags = flags;
    Platform_SetLogSink(sink);
    return 0;
}
