// MP3 decoding into an OpenAL buffer: see the header.
#include "audio/Mp3Decode.h"

#include <AL/al.h>
#include <mpg123.h>

#include <climits>
#include <cstdio>
#include <vector>

// The decoded PCM is refused past this size (a buffer's length is an ALsizei).
static const size_t MAX_PCM_BYTES = (size_t)INT_MAX / 2;

// Feeds the whole input at once, then reads 16-bit PCM piece by piece onto the end of pcm. Any
// failure fills error and returns false, even when some pieces have already decoded; the handle
// stays the caller's to delete.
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
        if (status == MPG123_NEW_FORMAT) {
            int encoding;
            mpg123_getformat(handle, rate, channels, &encoding);
            // One format for the whole stream: 16-bit signed at the first rate.
            mpg123_format_none(handle);
            mpg123_format(handle, *rate, *channels, MPG123_ENC_SIGNED_16);
            continue;
        }
        if (done > 0) {
            // Checked before the insert, so pcm never passes the limit. At 44100 Hz stereo, 176400
            // bytes a second, that is about 101 minutes.
            if (pcm->size() + done > MAX_PCM_BYTES) {
                snprintf(error, errorSize, "decoded data too large");
                return false;
            }
            pcm->insert(pcm->end(), chunk, chunk + done);
        }
        if (status == MPG123_OK) continue;
        // No more data is ever fed, so a request for more means the input is used up and counts as
        // the end.
        if (status == MPG123_DONE || status == MPG123_NEED_MORE) break;
        snprintf(error, errorSize, "%s", mpg123_strerror(handle));
        return false;
    }
    // The caller's choice of buffer format knows only mono and stereo, so other channel counts
    // stop here.
    if (pcm->empty() || *rate <= 0 || (*channels != 1 && *channels != 2)) {
        snprintf(error, errorSize, "no audio in the file");
        return false;
    }
    return true;
}

uint32_t Mp3_DecodeToBuffer(const uint8_t* data, size_t length, char* error, size_t errorSize)
{
    int status = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &status);
    if (handle == nullptr) {
        snprintf(error, errorSize, "%s", mpg123_plain_strerror(status));
        return 0;
    }
    std::vector<uint8_t> pcm;
    // Left unset when the feed cannot be opened, so both are read only after Decode returns true.
    long rate;
    int channels;
    bool decoded = Decode(handle, data, length, &pcm, &rate, &channels, error, errorSize);
    mpg123_delete(handle);
    if (!decoded) return 0;
    // Cuts a trailing partial frame: in stereo a frame is 4 bytes, so 10 bytes of PCM become 8.
    size_t frame = (size_t)channels * 2;
    size_t bytes = pcm.size() - pcm.size() % frame;
    // Clears an older error, so the check below sees only what these calls raise.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(), (ALsizei)bytes,
                 (ALsizei)rate);
    ALenum alError = alGetError();
    if (alError != AL_NO_ERROR) {
        // The name exists if only the upload failed; it is given back so that a failure leaves no
        // buffer behind.
        if (buffer != 0) alDeleteBuffers(1, &buffer);
        snprintf(error, errorSize, "OpenAL error %d", (int)alError);
        return 0;
    }
    return buffer;
}
