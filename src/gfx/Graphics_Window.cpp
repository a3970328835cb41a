// The window and display state: see the header.
#include "gfx/Graphics_Window.h"

#include <cmath>
#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/GameHeader.h"
#include "gfx/Camera.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TexturesM.h"
#include "room/Room.h"
#include "world/InputState.h"

// Holds the window, display and view-port state and converts points between window pixels, ports
// and the room. View-port records are stored first; the conversions then remove the letterbox
// bars, scale window pixels to port units and go through either the record's view rectangle or, in
// the layer model, its camera's matrices. The mouse queries feed device positions through those
// conversions. The remaining functions keep sizes, colour and caption, or give fixed answers and
// do nothing.
GfxWindowState g_GfxWindow;
GfxWindowState& GR_Window() { return g_GfxWindow; }

void GR_Window_Reset()
{
    // The caption is owned by the state, so it must be freed before the assignment overwrites its
    // pointer. The view-port records and their count are reset with it.
    MEMORY_FREE(g_GfxWindow.windowCaption);
    g_GfxWindow = GfxWindowState{};
}

// ---- View-port records ----

void GR_Window_ClearViewPorts()
{
    for (ViewPort& port : g_GfxWindow.viewPorts) port = ViewPort{};
    g_GfxWindow.activeViewPortCount = 0;
}

void GR_Window_SetViewPort(int index, int surfaceId, int cameraId, float portX, float portY, float portWidth,
                           float portHeight, float viewX, float viewY, float viewWidth, float viewHeight, float angle)
{
    if (index < 0 || index >= VIEWPORT_COUNT) return;
    ViewPort* record = &g_GfxWindow.viewPorts[index];
    // Counted only when the slot was inactive, so setting the same index twice adds one. This must
    // come before the record is overwritten as active.
    if (!record->active) g_GfxWindow.activeViewPortCount++;
    *record = ViewPort{1, viewX, viewY, viewWidth, viewHeight, portX, portY, portWidth, portHeight, angle, surfaceId,
                       cameraId};
}

void GR_Window_ClearViewPort(int index)
{
    if (index < 0 || index >= VIEWPORT_COUNT) return;
    // Clearing an inactive slot leaves the count alone, which keeps it equal to the number of
    // active records.
    if (g_GfxWindow.viewPorts[index].active) g_GfxWindow.activeViewPortCount--;
    // Only the flag changes; the old rectangle stays in the record, so readers have to check
    // active first.
    g_GfxWindow.viewPorts[index].active = 0;
}

// ---- Geometry ----

int32_t GR_Window_Truncate(double value)
{
    // Converting NaN or an out-of-range double to an integer is undefined, so those cases are
    // settled before the cast. The cast itself drops the fraction: -1.7 becomes -1.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return (int32_t)value;
}

static int32_t Truncate(double value) { return GR_Window_Truncate(value); }

// To the nearest integer, ties to even; saturated, NaN 0.
static int32_t Round(double value) { return Truncate(std::nearbyint(value)); }

// a / b, or 1 when b is 0: a size of 0 does not divide.
static float Ratio(float a, float b) { return b != 0.0f ? a / b : 1.0f; }

// Whether the render area keeps its aspect ratio on the display: a surface
// without a size has no ratio to keep.
static bool Letterboxed()
{
    const GfxWindowState& window = g_GfxWindow;
    // The size tests also protect the divisions in TallerDisplay and GR_Window_GetAppSurfaceRect,
    // which run only after this returned true.
    return GR_Device().keepAspect && window.appSurfaceInUse && window.appSurfaceWidth > 0 &&
           window.appSurfaceHeight > 0;
}

// True when the display is relatively taller than the render area (the bars
// are above and below).
static bool TallerDisplay()
{
    const GfxWindowState& window = g_GfxWindow;
    float aspect = (float)window.appSurfaceWidth / (float)window.appSurfaceHeight;
    // Compares the height the area would have at full display width. A 1600 x 900 surface on an
    // 800 x 600 display needs 450 of 600, so bars go above and below.
    return (float)window.displayWidth / aspect < (float)window.displayHeight;
}

void GR_Window_GetAppSurfaceRect(int* left, int* top, int* right, int* bottom)
{
    *left = *top = 0;
    *right = g_GfxWindow.displayWidth;
    *bottom = g_GfxWindow.displayHeight;
    if (!Letterboxed()) return;
    float w = (float)g_GfxWindow.displayWidth, h = (float)g_GfxWindow.displayHeight;
    if (TallerDisplay()) {
        // For that 800 x 600 display, high is 450, top is 75 and bottom is 525.
        float high = w * ((float)g_GfxWindow.appSurfaceHeight / (float)g_GfxWindow.appSurfaceWidth);
        *top = Truncate((h - high) * 0.5f);
        *bottom = Truncate(high + (float)*top);
    } else {
        // A 400 x 400 surface on a 1000 x 500 display is 500 wide, giving left 250 and right 750.
        float wide = (float)g_GfxWindow.appSurfaceWidth / (float)g_GfxWindow.appSurfaceHeight * h;
        *left = Truncate((w - wide) * 0.5f);
        *right = Truncate(wide + (float)*left);
    }
}

static void Bars(int* xBar, int* yBar)
{
    *xBar = *yBar = 0;
    if (!Letterboxed()) return;
    int left, top, right, bottom;
    // Only the left and top bars are kept; the opposite ones are taken to be equal, which is why
    // ToPort subtracts the bar twice.
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    *xBar = left;
    *yBar = top;
}

// Window pixels (bars removed) to port units.
static float ToPort(int window, int windowSize, int bar, int surfaceSize, float scale)
{
    // Surface pixels per window pixel. A window of 800 with bars of 100 and a surface of 300 gives
    // 0.5, so window position 200 becomes 100, or 200 with a port scale of 0.5.
    float perWindow = Ratio((float)surfaceSize, (float)(windowSize - 2 * bar));
    return (float)window * Ratio(perWindow, scale);
}

static float ToPortX(int windowX, int xBar)
{
    const GfxWindowState& window = g_GfxWindow;
    return ToPort(windowX, window.windowWidth, xBar, window.appSurfaceWidth, window.portScaleX);
}

static float ToPortY(int windowY, int yBar)
{
    const GfxWindowState& window = g_GfxWindow;
    return ToPort(windowY, window.windowHeight, yBar, window.appSurfaceHeight, window.portScaleY);
}

void GR_Window_PortToRoom(int index, int windowX, int windowY, int* outX, int* outY)
{
    if (index < 0 || index >= VIEWPORT_COUNT) return;
    const ViewPort& port = g_GfxWindow.viewPorts[index];
    // Returns without touching the outputs, so callers must preset them. The size test also rules
    // out division by zero below.
    if (!port.active || port.portWidth == 0.0f || port.portHeight == 0.0f) return;
    int xBar, yBar;
    Bars(&xBar, &yBar);
    // Both terms are truncated before subtracting: 10.2 and 3.9 give 7, not 6.
    int x = Truncate(ToPortX(windowX, xBar)) - Truncate(port.portX);
    int y = Truncate(ToPortY(windowY, yBar)) - Truncate(port.portY);
    *outX = x;
    *outY = y;
    if (GameData_LayerModel()) {
        const CCamera* camera = Camera_Find(&g_GfxCameras, port.cameraId);
        // Without a camera the port-relative position already stored remains the answer.
        if (camera == nullptr) return;
        // Maps the port to -1..1 on both axes: a quarter of the way across gives -0.5.
        float nx = ((float)x / port.portWidth) * 2 - 1, ny = ((float)y / port.portHeight) * 2 - 1;
        // The point is taken with z 0 and w 1, so the matrix's third-row terms drop out and the
        // translation is added whole.
        const float* m = camera->inverseViewProjection;
        *outX = Truncate(nx * m[0] + ny * m[4] + m[12]);
        *outY = Truncate(nx * m[1] + ny * m[5] + m[13]);
        return;
    }
    float rx = port.viewWidth * (float)x / port.portWidth, ry = port.viewHeight * (float)y / port.portHeight;
    // The record's angle is in degrees, unlike the radians of the texture writers.
    if (std::fabs(port.angle) < 0.01f) {
        *outX = Round(rx + port.viewX);
        *outY = Round(ry + port.viewY);
        return;
    }
    // The sign is opposite to that in GR_Window_RoomToPort, since this direction undoes the view's
    // turn.
    double radians = -port.angle * M_PI / 180.0;
    double s = std::sin(radians), c = std::cos(radians);
    // The turn is made about the centre of the view, so the centre itself stays put.
    double hw = port.viewWidth / 2, hh = port.viewHeight / 2;
    *outX = Round((hw + port.viewX) + (rx - hw) * c + (ry - hh) * s);
    *outY = Round((port.viewY + hh) - (rx - hw) * s + (ry - hh) * c);
}

// Whether a record takes part in the window-to-room search.
static bool Candidate(int index)
{
    // Current_Room must not be null here; the caller tests it before the first call.
    const ViewPort& port = g_GfxWindow.viewPorts[index];
    const CRoomView* view = Current_Room->views[index];
    return port.active && view != nullptr && view->visible && port.surfaceId == -1;
}

void GR_Window_WindowToRoom(int windowX, int windowY, int* outX, int* outY)
{
    int xBar, yBar;
    Bars(&xBar, &yBar);
    // Bars are removed once here, because GR_Window_PortToRoom expects positions without them.
    // With no room this is the final result.
    int px = windowX - xBar, py = windowY - yBar;
    *outX = px;
    *outY = py;
    CRoom* room = Current_Room;
    if (room == nullptr) return;
    bool any = false;
    for (int i = 0; i < ROOM_VIEW_COUNT && !any; i++) any = Candidate(i);
    // Without a candidate the room is stretched over the window between the bars. A room 1200 wide
    // on 600 remaining pixels turns 300 into 600.
    if (!any) {
        *outX = Truncate((float)px * Ratio((float)room->width, (float)(g_GfxWindow.windowWidth - 2 * xBar)));
        *outY = Truncate((float)py * Ratio((float)room->height, (float)(g_GfxWindow.windowHeight - 2 * yBar)));
        return;
    }
    bool layerModel = GameData_LayerModel();
    // Searched from the highest index down, so where views overlap the higher index wins.
    for (int i = ROOM_VIEW_COUNT - 1; i >= 0; i--) {
        if (!Candidate(i)) continue;
        const ViewPort& port = g_GfxWindow.viewPorts[i];
        // Overwrites the previous attempt. If the point lies in no candidate, the last conversion
        // that succeeded is what the caller gets.
        GR_Window_PortToRoom(i, px, py, outX, outY);
        bool inside;
        // The layer model tests the point against the port's rectangle, the other path tests the
        // converted room point against the view's. Left and top edges count as inside, right and
        // bottom do not, so adjoining rectangles do not both claim a point.
        if (layerModel) {
            int tx = Truncate(ToPortX(px, xBar));
            int ty = Truncate(ToPortY(py, yBar));
            inside = port.portX <= (float)tx && (float)tx < port.portX + port.portWidth && port.portY <= (float)ty &&
                     (float)ty < port.portY + port.portHeight;
        } else {
            inside = port.viewX <= (float)*outX && (float)*outX < port.viewX + port.viewWidth &&
                     port.viewY <= (float)*outY && (float)*outY < port.viewY + port.viewHeight;
        }
        if (inside) return;
    }
}

void GR_Window_RoomToPort(int index, int* outX, int* outY, float roomX, float roomY)
{
    *outX = Round(roomX);
    *outY = Round(roomY);
    if (index < 0 || index >= VIEWPORT_COUNT) return;
    const ViewPort& port = g_GfxWindow.viewPorts[index];
    // The rounded room point stored above is the result for an unusable record, and likewise when
    // the camera is missing.
    if (!port.active || port.viewWidth == 0.0f || port.viewHeight == 0.0f) return;
    if (GameData_LayerModel()) {
        const CCamera* camera = Camera_Find(&g_GfxCameras, port.cameraId);
        if (camera == nullptr) return;
        const float* m = camera->viewProjection;
        float cx = roomX * m[0] + roomY * m[4] + m[12];
        float cy = roomX * m[1] + roomY * m[5] + m[13];
        // The divisor for the projection. After dividing, -1..1 is mapped onto the port, so 0
        // falls at its centre and -1 on its left or top edge.
        float cw = roomX * m[3] + roomY * m[7] + m[15];
        // A projection without depth (singular) maps nowhere: the room point
        // stays.
        if (cw == 0.0f) return;
        *outX = Truncate(port.portX + port.portWidth * ((cx / cw) * 0.5f + 0.5f));
        *outY = Truncate(port.portY + port.portHeight * ((cy / cw) * 0.5f + 0.5f));
        return;
    }
    // Scales the distance from the view's corner to port units: 50 into a view 200 wide is 100
    // into a port 400 wide.
    float rx = port.portWidth * (roomX - port.viewX) / port.viewWidth;
    float ry = port.portHeight * (roomY - port.viewY) / port.viewHeight;
    if (std::fabs(port.angle) < 0.01f) {
        *outX = Round(rx + port.portX);
        *outY = Round(ry + port.portY);
        return;
    }
    double radians = port.angle * M_PI / 180.0;
    double s = std::sin(radians), c = std::cos(radians);
    // Here the turn is about the centre of the port, after scaling.
    double hw = port.portWidth / 2, hh = port.portHeight / 2;
    *outX = Round((hw + port.portX) + (rx - hw) * c + (ry - hh) * s);
    *outY = Round((port.portY + hh) - (rx - hw) * s + (ry - hh) * c);
}

// ---- The mouse ----

static void ViewMouse(int index, int* x, int* y)
{
    int xBar, yBar;
    Bars(&xBar, &yBar);
    *x = IO_DeviceMouseX[0] - xBar;
    *y = IO_DeviceMouseY[0] - yBar;
    // The positions are passed by value, so the outputs may share their variables. For an unusable
    // view the bar-free window position stays as the result.
    GR_Window_PortToRoom(index, *x, *y, x, y);
}

int GR_Window_ViewMouseX(int index)
{
    int x, y;
    ViewMouse(index, &x, &y);
    return x;
}

int GR_Window_ViewMouseY(int index)
{
    int x, y;
    ViewMouse(index, &x, &y);
    return y;
}

static bool ViewsMouse(int device, int* x, int* y)
{
    // On a bad device x and y are left unset, so the getters read them only after a true result.
    if (device < 0 || device >= IO_DEVICE_COUNT) return false;
    *x = IO_DeviceMouseX[device];
    *y = IO_DeviceMouseY[device];
    // Passes the raw position, since GR_Window_WindowToRoom takes off the bars itself. Without a
    // room the raw position is returned.
    if (Current_Room != nullptr) GR_Window_WindowToRoom(*x, *y, x, y);
    return true;
}

int GR_Window_ViewsMouseX(int device)
{
    int x, y;
    return ViewsMouse(device, &x, &y) ? x : 0;
}

int GR_Window_ViewsMouseY(int device)
{
    int x, y;
    return ViewsMouse(device, &x, &y) ? y : 0;
}

void GR_Window_ViewsMouse(int32_t* x, int32_t* y) { ViewsMouse(0, x, y); }

// Raw window position of device 0, with bars and scaling left in.
int GR_Window_MouseX() { return IO_DeviceMouseX[0]; }
int GR_Window_MouseY() { return IO_DeviceMouseY[0]; }

// ---- Sizes, colour, caption and the fixed answers ----

void Window_SetSize(int width, int height)
{
    // Sets the texture state's current and initial display sizes as well as the render size;
    // displayWidth and displayHeight, which the bars are computed from, are not touched.
    TexturesM_State().display.width = TexturesM_State().display.initialWidth = width;
    TexturesM_State().display.height = TexturesM_State().display.initialHeight = height;
    g_GfxWindow.renderWidth = width;
    g_GfxWindow.renderHeight = height;
}

int GR_Window_GetRenderWidth() { return g_GfxWindow.renderWidth; }
int GR_Window_GetRenderHeight() { return g_GfxWindow.renderHeight; }
int GR_Window_GetWidth() { return g_GfxWindow.displayWidth; }
int GR_Window_GetHeight() { return g_GfxWindow.displayHeight; }
// Stored with full alpha and returned without it: 0x123456 is kept as 0xFF123456 and read back as
// 0x123456.
void GR_Window_SetColour(uint32_t colour) { g_GfxWindow.windowColour = colour | 0xFF000000u; }
uint32_t GR_Window_GetColour() { return g_GfxWindow.windowColour & 0xFFFFFFu; }

// The platform hooks of a windowing platform; the size limits are empty here.
void (*GR_Window_PlatformCaptionHook)(const char* text);
static void PlatformSetSizeLimit(int) {}

void GR_Window_SetCaption(const char* text)
{
    MEMORY_FREE(g_GfxWindow.windowCaption);
    // A null text is stored as an empty caption. The state owns this string and frees it at the
    // next change or reset.
    g_GfxWindow.windowCaption = VM_StrDup(text != nullptr ? text : "");
    // The hook is optional and receives the stored string, not the caller's pointer.
    if (GR_Window_PlatformCaptionHook != nullptr) GR_Window_PlatformCaptionHook(g_GfxWindow.windowCaption);
}

// Hands out the owned pointer, which stays valid only until the caption is next set or the window
// state is reset.
const char* GR_Window_GetCaption() { return g_GfxWindow.windowCaption; }
int GR_Window_GetFullscreen() { return 1; }
int GR_Window_GetX() { return 0; }
int GR_Window_GetY() { return 0; }
int GR_Window_GetVisibleRects() { return 0; }
int GR_Window_GetCursor() { return 0; }
// These setters do nothing, so the getters above keep their constant answers whatever is
// requested.
void GR_Window_SetFullscreen(int) {}
void GR_Window_SetMousePosition(int, int) {}
void GR_Window_Center() {}
void GR_Window_SetPosition(int, int) {}
void GR_Window_SetSize(int, int) {}
void GR_Window_SetCursor(int) {}

void GR_Window_SetRectangle(int x, int y, int w, int h)
{
    GR_Window_SetPosition(x, y);
    GR_Window_SetSize(w, h);
}

// The four limits end in the empty PlatformSetSizeLimit and store nothing.
void GR_Window_SetMinWidth(int value) { PlatformSetSizeLimit(value); }
void GR_Window_SetMaxWidth(int value) { PlatformSetSizeLimit(value); }
void GR_Window_SetMinHeight(int value) { PlatformSetSizeLimit(value); }
void GR_Window_SetMaxHeight(int value) { PlatformSetSizeLimit(value); }

void GR_Texture_FlushAll()
{
    // Render targets that drawing is in, or returns to, keep their objects.
    for (GLTexture* texture = TexturesM_State().list; texture != nullptr; texture = texture->next) {
        // The loop reads next after the flush, so flushing must leave the texture record itself in
        // the list.
        if (!FramebufferInStack(texture->framebuffer)) FlushTexture(texture);
    }
}
