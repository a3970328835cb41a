// Device capabilities probed at graphics start-up, the display queries (most
// have nothing to do on this platform) and the graphics entries of
// os_get_info. The display size is the back-buffer size the host's renderer
// reports. Main thread, with the GL context current.
#pragma once

#include <cstdint>

class CDS_Map;

// The probe's results, held by g_GPUCaps.
struct GraphicsCapsState {
    int32_t glMajorVersion = 1;  // 1 until probed
    int32_t glMinorVersion = 0;  // 0 until probed
    int32_t vboSupported = 1;    // 1 until probed
    uint8_t npotSupported = 0;
    uint8_t depth24Supported = 0;
    uint8_t packedDepthStencilSupported = 0;
    uint8_t stencil8Supported = 0;
    char* glslVersion = nullptr;  // owned; null until probed

    bool operator==(const GraphicsCapsState&) const = default;
};
extern GraphicsCapsState g_GPUCaps;  // this module's part of the gpu state, reset by GPU_ResetState

// The size of the host's back buffer, held by g_GPUBackBuffer:
// the host's screen outlives a game, so the reset keeps it.
struct BackBufferSize {
    int32_t width = 0, height = 0;

    bool operator==(const BackBufferSize&) const = default;
};
extern BackBufferSize g_GPUBackBuffer;  // this module's part of the gpu state, reset by GPU_ResetState

void GR_Caps();
// Frees what the probe holds (the GLSL version text).
void GR_Caps_Free();
void GR_GetDeviceInfo(CDS_Map* map);

// The host's renderer stores the back buffer's size here.
void GR_Display_SetBackBufferSize(int width, int height);
int GR_Display_GetWidth();
int GR_Display_GetHeight();
int GR_Display_GetFrequency();
int GR_Display_GetColourDepth();
void GR_Display_SetVSync(int flag);
void GR_Display_SetAA(int level);
int GR_Display_TestAll(int w, int h, int frequency, int depth);
int GR_Display_SetAll(int w, int h, int frequency, int depth);
int GR_Display_SetSize(int w, int h);
int GR_Display_SetFrequency(int frequency);
int GR_Display_SetColourDepth(int depth);
int GR_Display_MouseGetX();
int GR_Display_MouseGetY();
void GR_Display_MouseSet(int x, int y);
