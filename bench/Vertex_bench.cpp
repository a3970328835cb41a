// 100,000 small flat triangles drawn into a 512x512 offscreen target:
// submitted from a frozen vertex buffer (vertex_submit, one draw from its GL
// buffer object), from the same buffer not frozen (its vertices copied into
// the batch), and as the twin through the draw_primitive built-ins
// (draw_primitive_begin, draw_vertex_colour three times a triangle,
// draw_primitive_end, at most 999 vertices a primitive). The built-ins are
// called directly, as the interpreter calls them, with the same triangles on
// every side. Each case is timed three ways (argument 0, 1, 2): the runner's
// own work (glDrawArrays does nothing while timed), the submit up to the
// draws handed to GL (the batch flushed: the software rasteriser shades and
// bins the vertices inside glDrawArrays), and the whole frame up to
// glFinish. The driver's part is the same on every side.
#include <benchmark/benchmark.h>

#include <chrono>

#include <vector>

#include "BenchSupport.h"
#include "core/Builtin.h"
#include "gfx/Function_Draw.h"
#include "gfx/Function_Vertex.h"
#include "gpu/GLFunctions.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"
#include "host/HeadlessGL.h"

namespace {

const int TARGET = 512;
const int TRIANGLES = 100000;
const int PER_PRIMITIVE = 999;

struct Corner {
    float x, y;
    double colour;
};

// Three corners a triangle, each triangle about 2 pixels, from a fixed
// generator.
const std::vector<Corner>& Corners()
{
    static std::vector<Corner> corners;
    if (corners.empty()) {
        uint32_t state = 12345;
        for (int t = 0; t < TRIANGLES; t++) {
            state = state * 1664525u + 1013904223u;
            float x = (float)(state >> 8 & 0xFFFF) / 65536.0f * (TARGET - 4);
            state = state * 1664525u + 1013904223u;
            float y = (float)(state >> 8 & 0xFFFF) / 65536.0f * (TARGET - 4);
            double colour = (double)(state & 0xFFFFFF);
            corners.push_back({x, y, colour});
            corners.push_back({x + 2, y, colour});
            corners.push_back({x, y + 2, colour});
        }
    }
    return corners;
}

double Call(BuiltinFunctionProc function, std::vector<RValue> args)
{
    RValue result = MakeReal(0);
    function(&result, nullptr, nullptr, (int)args.size(), args.data());
    return result.val;
}

int g_frozen = -1, g_loose = -1;

// The graphics device and the two vertex buffers, once.
bool SetUp()
{
    static int state = 0;
    if (state != 0) return state > 0;
    state = -1;
    if (!HeadlessGL_Create(TARGET, TARGET)) return false;
    TexturesM_Init();
    SetCurrentFramebuffer(HeadlessGL_ScreenFramebuffer());
    if (GR_D3D_Init(nullptr, TARGET, TARGET, 0) != 1) return false;
    Call(F_VertexFormatBegin, {});
    Call(F_VertexFormatAddPosition, {});
    Call(F_VertexFormatAddColour, {});
    double format = Call(F_VertexFormatEnd, {});
    for (int* buffer : {&g_frozen, &g_loose}) {
        *buffer = (int)Call(F_VertexCreateBuffer, {});
        RValue b = MakeReal(*buffer);
        Call(F_VertexBegin, {b, MakeReal(format)});
        for (const Corner& c : Corners()) {
            Call(F_VertexPosition, {b, MakeReal(c.x), MakeReal(c.y)});
            Call(F_VertexColour, {b, MakeReal(c.colour), MakeReal(1)});
        }
        Call(F_VertexEnd, {b});
    }
    Call(F_VertexFreeze, {MakeReal(g_frozen)});
    state = 1;
    return true;
}

void Submit(int buffer)
{
    Call(F_VertexSubmit, {MakeReal(buffer), MakeReal(PR_TRIANGLELIST), MakeReal(-1)});
    VertexBatch_Flush();
}

void DrawPrimitives()
{
    const std::vector<Corner>& corners = Corners();
    RValue args[4] = {MakeReal(0), MakeReal(0), MakeReal(0), MakeReal(1)};
    RValue kind = MakeReal(PR_TRIANGLELIST);
    RValue result = MakeReal(0);
    for (size_t first = 0; first < corners.size(); first += PER_PRIMITIVE) {
        F_DrawPrimitiveBegin(&result, nullptr, nullptr, 1, &kind);
        size_t end = first + PER_PRIMITIVE < corners.size() ? first + PER_PRIMITIVE : corners.size();
        for (size_t i = first; i < end; i++) {
            args[0].val = corners[i].x;
            args[1].val = corners[i].y;
            args[2].val = corners[i].colour;
            F_DrawVertexColour(&result, nullptr, nullptr, 4, args);
        }
        F_DrawPrimitiveEnd(&result, nullptr, nullptr, 0, nullptr);
    }
    VertexBatch_Flush();
}

void NoDraw(GLenum, GLint, GLsizei) {}

// One frame per iteration: clear, draw, finish; only the draw is timed, or
// with argument 2 the draw and the finish.
template <class Draw>
void Frames(benchmark::State& state, Draw draw)
{
    if (!SetUp()) {
        state.SkipWithError("no GL context");
        return;
    }
    int mode = (int)state.range(0);
    // The driver compiles its code for a new state on first use: one untimed frame.
    GR_Clear(0xFF000000u, 0, 1, 1.0f);
    draw();
    GL.Finish();
    auto drawArrays = GL.DrawArrays;
    for (auto _ : state) {
        GR_Clear(0xFF000000u, 0, 1, 1.0f);
        GL.Finish();
        if (mode == 0) GL.DrawArrays = NoDraw;
        auto start = std::chrono::steady_clock::now();
        draw();
        if (mode == 2) GL.Finish();
        auto end = std::chrono::steady_clock::now();
        GL.DrawArrays = drawArrays;
        GL.Finish();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["triangles"] = TRIANGLES;
}

void BM_VertexSubmitFrozen(benchmark::State& state) { Frames(state, [] { Submit(g_frozen); }); }
void BM_VertexSubmitCopied(benchmark::State& state) { Frames(state, [] { Submit(g_loose); }); }
void BM_DrawPrimitive(benchmark::State& state) { Frames(state, DrawPrimitives); }

}  // namespace

BENCHMARK(BM_VertexSubmitFrozen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_VertexSubmitCopied)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DrawPrimitive)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
