// The high-score file read from any bytes: the table keeps ten entries whose
// names are at most 256 bytes, and the next reset frees them all.
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzTarget.h"
#include "world/HighScore.h"

LC_FUZZ_TARGET(highscore)
{
    HighScore_Reset();
    HighScore_LoadFromMemory(data, size);
    for (int place = 1; place <= HIGHSCORE_COUNT; place++)
        if (strlen(HighScore_Name(place)) > 256) abort();
    HighScore_Reset();
    return 0;
}
