// One frame of N textured 8x8 quads drawn into a 512x512 offscreen target
// and finished (glFinish), from one texture page or from 8 pages taken in
// turn: through our vertex batch (format 24, six vertices a quad written by
// one VertexBatch_Alloc each, sent as four vertices and six indices), and as the twin through SDL2's renderer on the same
// GL driver (one SDL_RenderGeometry of four vertices and six indices a quad,
// batching on, into a target texture). Both blend and sample nearest. Each
// side makes its own GL context, so ./benchmark runs the two in separate
// processes (--benchmark_filter=BM_Batcher or BM_SDL2). Arguments: N, pages.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gpu/GLFunctions.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "host/HeadlessGL.h"

#ifdef LC_HAVE_SDL2
#include <SDL2/SDL.h>
#endif

namespace {

const int TARGET = 512;
const int QUAD = 8;
const int PAGES = 8;
const int PAGE_SIZE = 64;

struct Placement {
    float x, y;
    uint32_t colour;
};

// The same quads on both sides: positions from a fixed generator.
const std::vector<Placement>& Placements(int count)
{
    static std::vector<Placement> placements;
    if ((int)placements.size() != count) {
        placements.resize((size_t)count);
        uint32_t state = 12345;
        for (Placement& p : placements) {
            state = state * 1664525u + 1013904223u;
            p.x = (float)(state >> 8 & 0xFFFF) / 65536.0f * (TARGET - QUAD);
            state = state * 1664525u + 1013904223u;
            p.y = (float)(state >> 8 & 0xFFFF) / 65536.0f * (TARGET - QUAD);
            p.colour = 0xFF000000u | (state & 0x00FFFFFFu);
        }
    }
    return placements;
}

// Page k: a flat colour with an opaque border.
std::vector<uint32_t> PagePixels(int k)
{
    std::vector<uint32_t> pixels((size_t)PAGE_SIZE * PAGE_SIZE, 0x80000000u | (uint32_t)(k * 0x1F3D5B));
    for (int i = 0; i < PAGE_SIZE; i++) pixels[(size_t)i] = pixels[(size_t)i * PAGE_SIZE] = 0xFFFFFFFFu;
    return pixels;
}

GLTexture* g_pages[PAGES];

bool OurSetUp()
{
    static int state = 0;
    if (state != 0) return state > 0;
    state = -1;
    if (!HeadlessGL_Create(TARGET, TARGET)) return false;
    TexturesM_Init();
    SetCurrentFramebuffer(HeadlessGL_ScreenFramebuffer());
    if (GR_D3D_Init(nullptr, TARGET, TARGET, 0) != 1) return false;
    for (int k = 0; k < PAGES; k++) {
        std::vector<uint32_t> pixels = PagePixels(k);
        g_pages[k] = GR_Texture_Get(GR_Texture_CreateFromPixels(PAGE_SIZE, PAGE_SIZE, (const uint8_t*)pixels.data(),
                                                                PAGE_SIZE * PAGE_SIZE * 4));
        BindTexture(0, g_pages[k]);  // realised before timing
    }
    state = 1;
    return true;
}

void OurFrame(const std::vector<Placement>& placements, int pages)
{
    GR_Clear(0xFF000000u, 0, 1, 1.0f);
    for (size_t i = 0; i < placements.size(); i++) {
        const Placement& p = placements[i];
        auto* v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLELIST, g_pages[i % (size_t)pages], 24, 6);
        float x1 = p.x + QUAD, y1 = p.y + QUAD;
        v[0] = {p.x, p.y, 0, p.colour, 0, 0};
        v[1] = {x1, p.y, 0, p.colour, 1, 0};
        v[2] = {x1, y1, 0, p.colour, 1, 1};
        v[3] = v[2];
        v[4] = {p.x, y1, 0, p.colour, 0, 1};
        v[5] = v[0];
    }
    VertexBatch_Flush();
    GL.Finish();
}

void BM_Batcher(benchmark::State& state)
{
    if (!OurSetUp()) {
        state.SkipWithError("no GL context");
        return;
    }
    int count = (int)state.range(0), pages = (int)state.range(1);
    const std::vector<Placement>& placements = Placements(count);
    // The driver compiles its code for a new state combination on first use
    // (up to a second on llvmpipe): one untimed frame first, on both sides.
    OurFrame(placements, pages);
    for (auto _ : state) OurFrame(placements, pages);
    state.counters["quads"] = count;
}

#ifdef LC_HAVE_SDL2
struct SDLSide {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* target;
    SDL_Texture* pages[PAGES];
    void (*finish)();
};

SDLSide* SDLSetUp()
{
    static SDLSide side;
    static int state = 0;
    if (state != 0) return state > 0 ? &side : nullptr;
    state = -1;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        // Without a display the offscreen driver (EGL) serves.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    side.window = SDL_CreateWindow("bench", 0, 0, TARGET, TARGET, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (side.window == nullptr) return nullptr;
    side.renderer = SDL_CreateRenderer(side.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (side.renderer == nullptr) return nullptr;
    SDL_RendererInfo info;
    SDL_GetRendererInfo(side.renderer, &info);
    fprintf(stderr, "SDL2 %s renderer on the %s video driver\n", info.name, SDL_GetCurrentVideoDriver());
    side.target = SDL_CreateTexture(side.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, TARGET, TARGET);
    for (int k = 0; k < PAGES; k++) {
        std::vector<uint32_t> pixels = PagePixels(k);
        side.pages[k] =
            SDL_CreateTexture(side.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, PAGE_SIZE, PAGE_SIZE);
        SDL_UpdateTexture(side.pages[k], nullptr, pixels.data(), PAGE_SIZE * 4);
        SDL_SetTextureBlendMode(side.pages[k], SDL_BLENDMODE_BLEND);
    }
    side.finish = (void (*)())SDL_GL_GetProcAddress("glFinish");
    if (side.target == nullptr || side.finish == nullptr) return nullptr;
    state = 1;
    return &side;
}

void SDLFrame(SDLSide* side, const std::vector<Placement>& placements, int pages)
{
    const int indices[6] = {0, 1, 2, 2, 3, 0};
    SDL_SetRenderTarget(side->renderer, side->target);
    SDL_SetRenderDrawColor(side->renderer, 0, 0, 0, 255);
    SDL_RenderClear(side->renderer);
    for (size_t i = 0; i < placements.size(); i++) {
        const Placement& p = placements[i];
        SDL_Color colour = {(Uint8)(p.colour & 0xFF), (Uint8)(p.colour >> 8 & 0xFF), (Uint8)(p.colour >> 16 & 0xFF), 255};
        float x1 = p.x + QUAD, y1 = p.y + QUAD;
        const SDL_Vertex v[4] = {{{p.x, p.y}, colour, {0, 0}},
                                 {{x1, p.y}, colour, {1, 0}},
                                 {{x1, y1}, colour, {1, 1}},
                                 {{p.x, y1}, colour, {0, 1}}};
        SDL_RenderGeometry(side->renderer, side->pages[i % (size_t)pages], v, 4, indices, 6);
    }
    SDL_RenderFlush(side->renderer);
    side->finish();
}

void BM_SDL2(benchmark::State& state)
{
    SDLSide* side = SDLSetUp();
    if (side == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    int count = (int)state.range(0), pages = (int)state.range(1);
    const std::vector<Placement>& placements = Placements(count);
    SDLFrame(side, placements, pages);  // untimed, as on our side
    for (auto _ : state) SDLFrame(side, placements, pages);
    state.counters["quads"] = count;
}

BENCHMARK(BM_SDL2)->ArgsProduct({{10000, 100000}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

BENCHMARK(BM_Batcher)->ArgsProduct({{10000, 100000}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
