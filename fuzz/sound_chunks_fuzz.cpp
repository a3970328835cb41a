// The audio engine's sound chunks: a game data file whose SOND and AUDO
// chunks are loaded as the game file's, then every sound prepared (WAV
// images through freealut, Ogg data decoded whole through Tremor) on the
// loopback device and its length read. A damaged file must end in its
// refusal line or in silent sounds, never in a read outside the file.
#include "audio/Audio.h"
#include "audio/AudioDevice.h"
#include "audio/Audio_Sound.h"
#include "audio/CSoundAsset.h"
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
    GameOptions.flags |= OPTION_NEW_AUDIO;
    Form_Damaged = false;
    // Chunk tables are read in place and must be word aligned, as in a loaded file.
    uint8_t* image = (uint8_t*)MemoryManager_Alloc(size ? size : 1, __FILE__, __LINE__, false);
    if (size) memcpy(image, data, size);
    bool loaded = true;
    uint32_t offset = 8;
    while (loaded && size >= 8 && offset <= size - 8) {
        FormChunk chunk;
        memcpy(&chunk.tag, image + offset, 4);
        memcpy(&chunk.size, image + offset + 4, 4);
        if (chunk.size > size - offset - 8) break;
        chunk.data = image + offset + 8;
        chunk.base = image;
        chunk.baseSize = (uint32_t)size;
        if (chunk.tag == FormTag("SOND")) loaded = Audio_Load(&chunk);
        if (chunk.tag == FormTag("AUDO")) loaded = Audio_LoadWAVs(&chunk);
        offset += 8 + chunk.size;
    }
    if (loaded && opened) {
        Audio_Prepare();
        for (int i = 0; i < Audio_GetSoundCount(); i++) Audio_GetSoundLength(i);
    }
    Audio_Shutdown();
    MemoryManager_Free(image);
    Form_Damaged = false;
    GameOptions.flags = flags;
    Platform_SetLogSink(sink);
    return 0;
}
