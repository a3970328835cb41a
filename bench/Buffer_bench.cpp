// Typed writes and reads of a million values through IBuffer (a grow buffer
// of alignment 1, as buffer_write and buffer_read use it), beside the twin:
// the same bytes copied value by value with memcpy into and out of a block.
// Cases: u8, u32, f64 and string (an 11-byte text and its terminator).
// BM_BufferTableCreateDelete (no twin) makes and deletes a 64-byte buffer in
// the script table, as a network data event does for each packet.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "io/Buffer_Manager.h"
#include "io/IBuffer.h"

namespace {

const int COUNT = 1000000;
const char TEXT[] = "hello world";

int TypeOf(int index)
{
    static const int types[] = {eBuffer_U8, eBuffer_U32, eBuffer_F64, eBuffer_String};
    return types[index];
}

int BytesOf(int type) { return type == eBuffer_String ? (int)sizeof TEXT : Buffer_SizeOfType(type); }

// The script values written: small integers as reals, or the text.
std::vector<RValue> Values(int type)
{
    std::vector<RValue> values((size_t)COUNT);
    for (int i = 0; i < COUNT; i++) {
        if (type == eBuffer_String) {
            values[(size_t)i] = RValue{};
            RValue_SetString(&values[(size_t)i], TEXT);
        } else {
            values[(size_t)i] = MakeReal((double)(i & 0x7F));
        }
    }
    return values;
}

void Release(std::vector<RValue>& values)
{
    for (RValue& value : values) RValue_Release(&value);
}

void BM_BufferWrite(benchmark::State& state)
{
    int type = TypeOf((int)state.range(0));
    std::vector<RValue> values = Values(type);
    Buffer_Standard buffer(COUNT * BytesOf(type), eBuffer_Grow, 1);
    for (auto _ : state) {
        buffer.Seek(eBuffer_SeekStart, 0);
        for (int i = 0; i < COUNT; i++) buffer.Write(type, &values[(size_t)i]);
        benchmark::DoNotOptimize(buffer.data);
        benchmark::ClobberMemory();
    }
    Release(values);
}

void BM_BufferRead(benchmark::State& state)
{
    int type = TypeOf((int)state.range(0));
    std::vector<RValue> values = Values(type);
    Buffer_Standard buffer(COUNT * BytesOf(type), eBuffer_Grow, 1);
    for (int i = 0; i < COUNT; i++) buffer.Write(type, &values[(size_t)i]);
    Release(values);
    RValue out = MakeReal(0);
    for (auto _ : state) {
        buffer.Seek(eBuffer_SeekStart, 0);
        double sum = 0;
        for (int i = 0; i < COUNT; i++) {
            buffer.Read(type, &out);
            sum += out.val;
        }
        benchmark::DoNotOptimize(sum);
    }
    RValue_Release(&out);
}

// The twin: each value's bytes made from its number (or text) and copied with memcpy.
void BM_MemcpyWrite(benchmark::State& state)
{
    int type = TypeOf((int)state.range(0));
    std::vector<RValue> values = Values(type);
    int bytes = BytesOf(type);
    std::vector<uint8_t> block((size_t)COUNT * bytes);
    for (auto _ : state) {
        uint8_t* at = block.data();
        for (int i = 0; i < COUNT; i++) {
            const RValue& value = values[(size_t)i];
            if (type == eBuffer_U8) {
                uint8_t v = (uint8_t)(int)value.val;
                memcpy(at, &v, 1);
            } else if (type == eBuffer_U32) {
                uint32_t v = (uint32_t)value.val;
                memcpy(at, &v, 4);
            } else if (type == eBuffer_F64) {
                memcpy(at, &value.val, 8);
            } else {
                memcpy(at, value.pRefString->text, (size_t)bytes);
            }
            at += bytes;
        }
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    Release(values);
}

void BM_MemcpyRead(benchmark::State& state)
{
    int type = TypeOf((int)state.range(0));
    int bytes = BytesOf(type);
    std::vector<uint8_t> block((size_t)COUNT * bytes, 1);
    for (auto _ : state) {
        const uint8_t* at = block.data();
        double sum = 0;
        for (int i = 0; i < COUNT; i++) {
            if (type == eBuffer_U8) {
                sum += *at;
            } else if (type == eBuffer_U32) {
                uint32_t v;
                memcpy(&v, at, 4);
                sum += v;
            } else if (type == eBuffer_F64) {
                double v;
                memcpy(&v, at, 8);
                sum += v;
            } else {
                char text[sizeof TEXT];
                memcpy(text, at, (size_t)bytes);
                benchmark::DoNotOptimize(text);
                sum += text[0];
            }
            at += bytes;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// One call over INT32_MAX bytes of a 1-byte wrap buffer: a fill (only the
// last lap survives) and an MD5 (every lap is digested). Argument: 0 fill, 1 md5.
void BM_WrapBufferLongRange(benchmark::State& state)
{
    Buffer_Standard buffer(1, eBuffer_Wrap, 1);
    RValue value = MakeReal(7);
    RValue digest = {};
    for (auto _ : state) {
        if (state.range(0) == 0) buffer.Fill(0, INT32_MAX, eBuffer_U8, &value, -1, true);
        else buffer.MD5(&digest, 0, INT32_MAX);
        benchmark::DoNotOptimize(buffer.data[0]);
    }
    RValue_Release(&digest);
}
BENCHMARK(BM_WrapBufferLongRange)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Argument: 0 u8, 1 u32, 2 f64, 3 string.
BENCHMARK(BM_BufferWrite)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyWrite)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferRead)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyRead)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_BufferTableCreateDelete(benchmark::State& state)
{
    int kept = Buffer_Create(16, eBuffer_Fixed, 1);  // the slot taken is not the first
    for (auto _ : state) {
        int index = Buffer_Create(64, eBuffer_Fixed, 1);
        benchmark::DoNotOptimize(Buffer_Get(index));
        Buffer_Delete(index);
    }
    Buffer_Delete(kept);
}
BENCHMARK(BM_BufferTableCreateDelete);

}  // namespace

BENCHMARK_MAIN();
