// MP3 decoding: see the header.
#include "sound/Mp3Decode.h"

#include <mpg123.h>

#include <climits>
#include <cstdio>
#include <vector>

// The decoded PCM is refused past this size (a sound buffer's length is an int).
static const size_t MAX_PCM_BYTES = (size_t)INT_MAX / 2;

// Feeds the whole input once, then reads until the decoder runs dry, appending to pcm. On failure
// pcm may hold partial output.
static bool Decode(mpg123_handle* handle, const uint8_t* data, size_t length, std::vector<uint8_t>* pcm,
                   long* rate, int* channels, char* error, size_t errorSize)
{
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    if (mpg123_open_feed(handle) != MPG123_OK || mpg123_feed(handle, data, length) != MPG123_OK) {
        snprintf(error, errorSize, "%s", mpg123_strerror(handle));
        return false;
    }
    *rate = 0;
    *channels = 0;
    uint8_t chunk[16384];
    for (;;) {
        size_t done = 0;
        int status = mpg123_read(handle, chunk, sizeof chunk, &done);
        // The format is announced before its samples, so rate and channels are set here and the
        // loop reads again.
        if (status == MPG123_NEW_FORMAT) {
            int encoding;
            mpg123_getformat(handle, rate, channels, &encoding);
            // One format for the whole stream: 16-bit signed at the first rate.
            mpg123_format_none(handle);
            mpg123_format(handle, *rate, *channels, MPG123_ENC_SIGNED_16);
            continue;
        }
        // Bytes are kept before the status is judged, since a read that ends the stream can still
        // deliver some.
        if (done > 0) {
            if (pcm->size() + done > MAX_PCM_BYTES) {
                snprintf(error, errorSize, "decoded data too large");
                return false;
            }
            pcm->insert(pcm->end(), chunk, chunk + done);
        }
        if (status == MPG123_OK) continue;
        // Nothing more is ever fed, so a request for more input means the end, as does a finished
        // stream.
        if (status == MPG123_DONE || status == MPG123_NEED_MORE) break;
        snprintf(error, errorSize, "%s", mpg123_strerror(handle));
        return false;
    }
    if (pcm->empty() || *rate <= 0 || (*channels != 1 && *channels != 2)) {
        snprintf(error, errorSize, "no audio in the file");
        return false;
    }
    return true;
}

bool Mp3_Decode(const uint8_t* data, size_t length, std::vector<uint8_t>* pcm, int* rate, int* channels, char* error,
                size_t errorSize)
{
    pcm->clear();
    int status = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &status);
    if (handle == nullptr) {
        snprintf(error, errorSize, "%s", mpg123_plain_strerror(status));
        return false;
    }
    long decodedRate;
    bool decoded = Decode(handle, data, length, pcm, &decodedRate, channels, error, errorSize);
    // Error text taken from the handle is already copied into error, so the handle can go on both
    // paths.
    mpg123_delete(handle);
    if (!decoded) return false;
    *rate = (int)decodedRate;
    // Drops a trailing partial frame: stereo frames take 4 bytes, so 4098 bytes become 4096.
    // Decode has ensured 1 or 2 channels, so the divisor is never zero.
    pcm->resize(pcm->size() - pcm->size() % ((size_t)*channels * 2));
    return true;
}
