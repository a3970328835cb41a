// In-memory Ogg data and whole decodes: see the header.
#include "sound/OggDecode.h"

#include <cstring>

#include "core/Console.h"
#include "core/MemoryManager.h"

namespace {

size_t Read(void* out, size_t size, size_t count, void* from)
{
    OggMemorySource* source = (OggMemorySource*)from;
    if (size == 0 || source->position >= source->length) return 0;
    size_t left = source->length - source->position;
    size_t bytes = size * count < left ? size * count : left;
    memcpy(out, source->data + source->position, bytes);
    source->position += (uint32_t)bytes;
    return bytes / size;
}

int Close(void*) { return 0; }

long Tell(void* source) { return (long)((OggMemorySource*)source)->position; }

}  // namespace

int Ogg_MemorySeek(void* from, ogg_int64_t offset, int whence)
{
    OggMemorySource* source = (OggMemorySource*)from;
    ogg_int64_t base;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = source->position; break;
    case SEEK_END: base = source->length; break;
    default: return -1;
    }
    if (offset < -base) return -1;
    ogg_int64_t target = base + offset;
    if (target > (ogg_int64_t)source->length) {
        source->position = source->length;
        return -1;
    }
    source->position = (uint32_t)target;
    return 0;
}

int Ogg_OpenMemory(OggVorbis_File* decoder, OggMemorySource* source)
{
    source->position = 0;
    ov_callbacks callbacks = {Read, Ogg_MemorySeek, Close, Tell};
    return ov_open_callbacks(source, decoder, nullptr, 0, callbacks);
}

// Decoded data above this many bytes is refused (an OpenAL buffer size is an int).
static const int64_t MAX_DECODED = 0x7FFFFFFF;

bool Ogg_DecodeAll(const uint8_t* data, uint32_t length, int16_t** samples, uint32_t* bytes, int* rate,
                   int* channels)
{
    *samples = nullptr;
    *bytes = 0;
    OggMemorySource source = {data, length, 0};
    OggVorbis_File decoder;
    if (Ogg_OpenMemory(&decoder, &source) != 0) return false;
    vorbis_info* info = ov_info(&decoder, -1);
    // The expected size, before anything is allocated: a stream without
    // length information (OV_EINVAL) or too long for one buffer is refused.
    ogg_int64_t total = ov_pcm_total(&decoder, -1);
    int frame = info && info->channels == 1 ? 2 : 4;
    if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate < 1 || total <= 0 ||
        total > MAX_DECODED / frame) {
        ov_clear(&decoder);
        return false;
    }
    *rate = (int)info->rate;
    *channels = info->channels;
    int64_t expected = total * frame;
    // The claimed length is only a claim: the block starts at what the data
    // plausibly holds and grows (up to the claim) while samples come.
    int64_t capacity = (int64_t)length * 32 + 65536;
    if (capacity > expected) capacity = expected;
    uint8_t* out = (uint8_t*)MEMORY_ALLOC((size_t)capacity);
    if (out == nullptr) {
        ov_clear(&decoder);
        return false;
    }
    int64_t used = 0;
    int section = 0;
    while (used < expected) {
        if (used == capacity) {
            int64_t grown = capacity * 2 < expected ? capacity * 2 : expected;
            // What does not fit is cut off, as a short stream is.
            if (!MEMORY_GROW(out, (size_t)grown)) break;
            capacity = grown;
        }
        long got = ov_read(&decoder, (char*)out + used, (int)(capacity - used < 4096 ? capacity - used : 4096),
                           &section);
        if (got == OV_HOLE) continue;
        if (got <= 0) {
            if (got < 0) dbg_csol->Output("ov_read error: %d\n", (int)got);
            break;
        }
        used += got;
    }
    ov_clear(&decoder);
    if (used != expected) {
        dbg_csol->Output("Ogg unexpected decompressed size: %d (expected: %d)\n", (int)used, (int)expected);
    }
    if (used == 0) {
        MEMORY_FREE(out);
        return false;
    }
    *samples = (int16_t*)out;
    *bytes = (uint32_t)used;
    return true;
}
