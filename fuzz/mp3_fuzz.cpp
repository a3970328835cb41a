// MP3 music decoding (libmpg123): any bytes must give whole 16-bit frames of
// one or two channels at a positive rate, or a refusal with its reason.
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "sound/Mp3Decode.h"

LC_FUZZ_TARGET(mp3)
{
    std::vector<uint8_t> pcm;
    int rate = 0, channels = 0;
    char error[160] = "";
    if (!Mp3_Decode(data, size, &pcm, &rate, &channels, error, sizeof error)) {
        if (error[0] == '\0') abort();
        return 0;
    }
    if (rate <= 0 || (channels != 1 && channels != 2) || pcm.size() % ((size_t)channels * 2) != 0) abort();
    return 0;
}
