// CStream: a growable byte buffer with one read/write position. Numbers are
// little-endian. Reads never pass the buffer's end and a position outside the
// buffer reads nothing; writes grow the buffer (to twice its size or to what
// the write needs). A borrowed stream is a view into another stream's buffer:
// it never frees or reallocates those bytes, and a write that must grow it
// first gives it a buffer of its own. A view must not outlive its source.
#pragma once

#include <cstdint>

class CStream {
public:
    uint8_t borrowed;
    int32_t size;      // buffer length (capacity)
    int32_t position;  // read/write position; may be set outside the buffer
    uint8_t* data;     // memory-manager block, or null

    explicit CStream(int initialSize = 0);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Frees a stream made with new (its buffer unless borrowed); null is fine.
    static void Free(CStream* stream);

    void SetPosition(int32_t value) { position = value; }
    int32_t GetPosition() const { return position; }
    int32_t GetSize() const { return size; }
    uint8_t* GetData() const { return data; }
    // origin 0 start, 1 current, 2 end (size); other origins change nothing.
    int32_t Seek(int32_t offset, int origin);

    int32_t WriteBytes(const void* source, int32_t length);
    int32_t Read(void* destination, int32_t length);
    // borrow set: this stream becomes a view of the length bytes at the
    // source's position (as many as the source holds); clear: they are
    // copied in. Length 0 copies the whole source buffer. The source's
    // position moves past what was taken.
    int32_t CopyFrom(CStream* source, int32_t length, bool borrow);
    // Loads the file (save area, else bundle) without its first skip bytes;
    // a missing file leaves the stream empty. The position is not changed.
    void LoadFromFile(const char* name, int32_t skip);

    uint32_t ReadU32();
    uint64_t ReadU64();
    double ReadDouble();
    void WriteU32(uint32_t value);
    void WriteU64(uint64_t value);
    void WriteDouble(double value);
    // u32 byte count, then the bytes without a terminator.
    void WriteString(const char* text);
    // A new zero-terminated text (the caller frees it); null for a stored
    // count of 0, an empty text when nothing at all is left.
    void ReadString(char** text);

    // Upper-case hex of the bytes before the position; null when there are none.
    void ToHex(char** text);
    void FromHex(const char* text);

    // Inflates a zlib block stored as a u32 length and the compressed bytes at
    // the source's position; a new stream at position 0, or null on damaged
    // or truncated data.
    static CStream* ZDecompress(CStream* source);
    // 0, or a negative zlib code: -3 damaged or truncated data, -4 out of
    // memory, -1 when the output cannot grow.
    static int Inflate(CStream* input, CStream* output);

    // Unscrambles a stored script text in place (the whole buffer, same
    // length). The scrambling is its own inverse: the game-file tools store
    // texts by applying it with the same seed and variants.
    static void DecodeScriptText(CStream* stream, uint32_t seed, int variantA, int variantB);

private:
    bool Reserve(int32_t count);
    int32_t BytesLeft() const;
};
