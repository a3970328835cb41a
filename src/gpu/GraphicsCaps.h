// Device capabilities probed at graphics start-up, the display queries (most
// have nothing to do on this platform) and the graphics entries of
// os_get_info. The display size is the back-buffer size the host's renderer
// reports. Main thread, with the GL context current.
#pragma once

#include <cstdint>

class CDS_Map;

extern int32_t GR_GLMajorVersion;        // 1 until probed
extern int32_t GR_GLMinorVersion;        // 0 until probed
extern int32_t GR_VBOSupported;          // 1 until probed
extern uint8_t GR_NPOTSupported;
extern uint8_t GR_Depth24Supported;
extern uint8_t GR_PackedDepthStencilSupported;
extern uint8_t GR_Stencil8Supported;
extern char* GR_GLSLVersion;             // owned; null until probed

void GR_Caps();
// Forgets the probe: the values above back to their initial ones.
void GR_Caps_Reset();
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
