// MP3 music decoding (libmpg123) into an OpenAL buffer on the loopback
// device: any bytes must give a buffer or a refusal with its reason.
#include <cstdlib>

#include <AL/al.h>

#include "audio/AudioDevice.h"
#include "audio/Mp3Decode.h"
#include "fuzz/FuzzTarget.h"

LC_FUZZ_TARGET(mp3)
{
    static bool opened = AudioDevice_OpenLoopback(22050, 1);
    (void)opened;
    char error[160] = "";
    uint32_t buffer = Mp3_DecodeToBuffer(data, size, error, sizeof error);
    if (buffer == 0 && error[0] == '\0') abort();
    if (buffer != 0) alDeleteBuffers(1, &buffer);
    return 0;
}
