// Typed fields of the saved-game stream: each value passes through the
// buffer's typed write and read as a real (s32 and u32 truncated toward zero
// on reading, f32 narrowed, flags 1 or 0). A reader remembers its first
// failure (a field past the data) and then reads zeros, so a record is read
// whole and checked once. Game thread only.
#pragma once

#include <cstdint>

#include "core/MemoryManager.h"
#include "io/IBuffer.h"

struct SaveWriter {
    IBuffer* buffer;

    void Put(int type, double number)
    {
        RValue value = {{0}, 0, KIND_REAL};
        value.val = number;
        buffer->Write(type, &value);
    }
    void S32(int32_t number) { Put(eBuffer_S32, number); }
    void U32(uint32_t number) { Put(eBuffer_U32, number); }
    void F32(float number) { Put(eBuffer_F32, number); }
    void Flag(bool set) { Put(eBuffer_S32, set ? 1 : 0); }
    void Text(const char* text) { IBuffer::WriteString(buffer, text != nullptr ? text : "\x04"); }
};

struct SaveReader {
    IBuffer* buffer;
    bool ok = true;

    double Get(int type)
    {
        if (!ok) return 0;
        RValue value = {{0}, 0, KIND_UNDEFINED};
        if (buffer->Read(type, &value) != 0 || RValue_Kind(&value) != KIND_REAL) {
            RValue_Release(&value);
            ok = false;
            return 0;
        }
        return value.val;
    }
    int32_t S32()
    {
        double number = Get(eBuffer_S32);
        return number >= -2147483648.0 && number <= 2147483647.0 ? (int32_t)number : 0;
    }
    uint32_t U32()
    {
        double number = Get(eBuffer_U32);
        return number >= 0 && number <= 4294967295.0 ? (uint32_t)number : 0;
    }
    float F32() { return (float)Get(eBuffer_F32); }
    bool Flag() { return Get(eBuffer_S32) != 0; }
    // A memory-manager copy; null when the text was saved as none or the
    // read failed.
    char* Text()
    {
        if (!ok) return nullptr;
        char* text = IBuffer::ReadString(buffer);
        if (text == nullptr) {
            ok = false;
        } else if (text[0] == '\x04' && text[1] == 0) {
            MEMORY_FREE(text);
            text = nullptr;
        }
        return text;
    }
    // A count of records of at least minBytes each that the bytes left can
    // hold; a larger or negative count fails the read.
    int32_t Count(int minBytes)
    {
        int32_t count = S32();
        int bytesLeft = buffer->size - buffer->position;
        if (count < 0 || (minBytes > 0 && count > bytesLeft / minBytes)) ok = false;
        return ok ? count : 0;
    }
};
