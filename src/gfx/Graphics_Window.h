// The window and display state. The window is the host's full-screen view:
// it cannot be moved, resized or given a cursor, so most window operations
// keep a value or do nothing. What matters is the geometry between window
// pixels (where touches and the mouse arrive), the render area (the
// application surface, or the display while it is off, drawn with or
// without its aspect ratio kept) and the ports of the views drawn in the
// current frame, whose records room drawing rebuilds every frame. Sizes are
// pixels; a size or scale of 0 never divides (the ratio counts as 1).
// Game thread only.
#pragma once

#include <cstdint>

const int VIEWPORT_COUNT = 32;

struct ViewPort {
    uint8_t active;
    float viewX, viewY, viewWidth, viewHeight;
    float portX, portY, portWidth, portHeight;  // port units
    float angle;  // degrees
    int32_t surfaceId;  // -1: the display
    int32_t cameraId;   // -1: none
    bool operator==(const ViewPort&) const = default;
};

// The geometry, colour and caption of the window and the view-port records,
// held by g_GfxWindow.
struct GfxWindowState {
    int32_t displayWidth = 1024, displayHeight = 768;  // back-buffer size
    int32_t windowWidth = 640, windowHeight = 480;     // extent of touch and mouse positions
    int32_t renderWidth = 640, renderHeight = 480;     // the render area
    int32_t appSurfaceWidth = -1, appSurfaceHeight = -1;
    float portScaleX = 1.0f, portScaleY = 1.0f;  // render-area pixels per port unit
    uint8_t appSurfaceInUse = 1;
    uint32_t windowColour = 0xFF000000u;
    char* windowCaption = nullptr;  // owned; null before the first set
    ViewPort viewPorts[VIEWPORT_COUNT] = {};
    int32_t activeViewPortCount = 0;
    bool operator==(const GfxWindowState&) const = default;
};
extern GfxWindowState g_GfxWindow;  // this module's part of the gfx state, reset by Gfx_ResetState
// The window record, for the drawing and the host.
GfxWindowState& GR_Window();

// A coordinate as an int, truncated toward zero; saturated, NaN 0.
int32_t GR_Window_Truncate(double value);

// Frees the caption and puts the record back to its defaults.
void GR_Window_Reset();
// The game's window size at start-up: the display record's size and the
// render area.
void Window_SetSize(int width, int height);

void GR_Window_ClearViewPorts();
// Indices outside 0..31 are ignored.
void GR_Window_SetViewPort(int index, int surfaceId, int cameraId, float portX, float portY, float portWidth,
                           float portHeight, float viewX, float viewY, float viewWidth, float viewHeight,
                           float angle);
void GR_Window_ClearViewPort(int index);

// Where the render area lies on the display: left, top, right, bottom
// (right and bottom exclusive).
void GR_Window_GetAppSurfaceRect(int* left, int* top, int* right, int* bottom);
// Window (bars already removed) to room through one drawn view; writes
// nothing when the record is inactive or its port has no size.
void GR_Window_PortToRoom(int index, int windowX, int windowY, int* outX, int* outY);
// Window to room through the drawn views under the point.
void GR_Window_WindowToRoom(int windowX, int windowY, int* outX, int* outY);
void GR_Window_RoomToPort(int index, int* outX, int* outY, float roomX, float roomY);

// Device 0 through one view; for an unusable record the window position
// less the bars.
int GR_Window_ViewMouseX(int index);
int GR_Window_ViewMouseY(int index);
// A device (0..9) through the drawn views; 0 for other devices.
int GR_Window_ViewsMouseX(int device);
int GR_Window_ViewsMouseY(int device);
// Device 0 through the drawn views, both coordinates (the mouse the event
// dispatchers see).
void GR_Window_ViewsMouse(int32_t* x, int32_t* y);
int GR_Window_MouseX();
int GR_Window_MouseY();

int GR_Window_GetRenderWidth();
int GR_Window_GetRenderHeight();
int GR_Window_GetWidth();
int GR_Window_GetHeight();
void GR_Window_SetColour(uint32_t colour);
uint32_t GR_Window_GetColour();
// An absent text gives an empty caption; the platform's window, when it
// has one, takes it as its title through the hook (set by the start-up).
void GR_Window_SetCaption(const char* text);
extern void (*GR_Window_PlatformCaptionHook)(const char* text);
const char* GR_Window_GetCaption();
int GR_Window_GetFullscreen();
int GR_Window_GetX();
int GR_Window_GetY();
int GR_Window_GetVisibleRects();
int GR_Window_GetCursor();
void GR_Window_SetFullscreen(int fullscreen);
void GR_Window_SetMousePosition(int x, int y);
void GR_Window_Center();
void GR_Window_SetPosition(int x, int y);
void GR_Window_SetSize(int w, int h);
void GR_Window_SetCursor(int cursor);
void GR_Window_SetRectangle(int x, int y, int w, int h);
void GR_Window_SetMinWidth(int value);
void GR_Window_SetMaxWidth(int value);
void GR_Window_SetMinHeight(int value);
void GR_Window_SetMaxHeight(int value);

// draw_texture_flush: every texture's GL objects dropped (made again on
// next use), in list order.
void GR_Texture_FlushAll();
