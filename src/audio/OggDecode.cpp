// Whole Ogg decodes: see the header.
#include "audio/OggDecode.h"

#include <AL/al.h>
#include <tremor/ivorbisfile.h>

#include <cstring>

#include "core/MemoryManager.h"

namespace {

// A read cursor over bytes the caller owns. Read and Seek keep position at or below length, which
// is what lets Read subtract the two without wrapping.
struct MemoryFile {
    const uint8_t* data;
    uint32_t length;
    uint32_t position;
};

// Works like fread and hands out whole items only: with 10 bytes left and a size of 4 it copies 2
// items and leaves 2 bytes. Dividing what is left by size avoids the overflow that count * size
// could have.
size_t Read(void* out, size_t size, size_t count, void* source)
{
    MemoryFile* file = (MemoryFile*)source;
    if (size == 0) return 0;
    size_t left = file->length - file->position;
    size_t items = count < left / size ? count : left / size;
    if (items == 0) return 0;
    memcpy(out, file->data + file->position, items * size);
    file->position += (uint32_t)(items * size);
    return items;
}

// Refuses a target outside 0 to length and then leaves the position alone. With length 100, an
// offset of -10 from the end gives 90, and an offset of 1 from the end gives -1.
int Seek(void* source, ogg_int64_t offset, int whence)
{
    MemoryFile* file = (MemoryFile*)source;
    ogg_int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : file->length;
    if (offset < -from || offset > (ogg_int64_t)file->length - from) return -1;
    file->position = (uint32_t)(from + offset);
    return 0;
}

long Tell(void* source) { return (long)((MemoryFile*)source)->position; }

}  // namespace

// Decoded data above this many bytes is refused (an OpenAL buffer size is an int).
static const uint64_t MAX_DECODED = 0x7FFFFFFF;

bool Ogg_DecodeAll(const uint8_t* data, uint32_t length, int16_t** samples, uint32_t* bytes, int* rate,
                   int* channels)
{
    *samples = nullptr;
    *bytes = 0;
    // The decoder keeps a pointer to this local until ov_clear, so both must stay within this
    // call. The close callback is null because the bytes belong to the caller.
    MemoryFile file = {data, length, 0};
    OggVorbis_File vf;
    ov_callbacks callbacks = {Read, Seek, nullptr, Tell};
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) return false;
    vorbis_info* info = ov_info(&vf, -1);
    if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate < 1) {
        ov_clear(&vf);
        return false;
    }
    *rate = (int)info->rate;
    *channels = info->channels;
    uint64_t capacity = 0, used = 0;
    uint8_t* out = nullptr;
    char chunk[4096];
    int section = 0;
    bool failed = false;
    while (true) {
        long got = ov_read(&vf, chunk, sizeof chunk, &section);
        if (got == 0) break;
        if (got < 0) {
            // A hole in the stream is skipped; anything else ends the decode.
            if (got == OV_HOLE) continue;
            // An error after some output ends the decode but keeps what was decoded; with no
            // output it is a failure.
            failed = used == 0;
            break;
        }
        if (used + (uint64_t)got > MAX_DECODED) {
            failed = true;
            break;
        }
        if (used + (uint64_t)got > capacity) {
            // One step is enough, since a piece is at most 4096 bytes: 65536, then 131072 and so
            // on. The cap still holds the piece because the check above has bounded the sum.
            capacity = capacity ? capacity * 2 : 65536;
            if (capacity > MAX_DECODED) capacity = MAX_DECODED;
            out = (uint8_t*)MemoryManager_Realloc(out, (size_t)capacity, __FILE__, __LINE__);
        }
        memcpy(out + used, chunk, (size_t)got);
        used += (uint64_t)got;
    }
    ov_clear(&vf);
    // On failure samples stays null and bytes 0, though rate and channels may already be set.
    if (failed || used == 0) {
        MEMORY_FREE(out);
        return false;
    }
    *samples = (int16_t*)out;
    *bytes = (uint32_t)used;
    return true;
}

uint32_t DecompressOgg(const uint8_t* data, uint32_t length)
{
    int16_t* samples;
    uint32_t bytes;
    int rate, channels;
    if (!Ogg_DecodeAll(data, length, &samples, &bytes, &rate, &channels)) return 0;
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() == AL_NO_ERROR && buffer != 0) {
        alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples, (ALsizei)bytes, rate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            buffer = 0;
        }
    } else {
        buffer = 0;
    }
    // alBufferData has copied the samples, so they are freed whether or not a buffer was made.
    MEMORY_FREE(samples);
    return buffer;
}
