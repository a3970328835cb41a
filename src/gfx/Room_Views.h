// Room views, the window size a room asks for, and the GUI transform. Each
// frame room drawing brings the views up to date (legacy views follow their
// object or instance, layer-model views update their cameras), rebuilds the
// view-port records and the port scales, and sets view areas through the
// default camera; the GUI events draw in a transform that maps the GUI size
// onto the render area's rectangle in the window. Game thread only.
#pragma once

#include <cstdint>

struct CRoom;

// Held by g_GfxViews.
struct RoomViewsState {
    // The area being drawn, in room coordinates: left, top, right, bottom.
    // Elements cull against it.
    int32_t rectangle[4] = {};
    // Set while room drawing runs the GUI events: a surface target reset
    // then restores the GUI projection.
    uint8_t guiPass = 0;
    bool operator==(const RoomViewsState&) const = default;
};
extern RoomViewsState g_GfxViews;  // this module's part of the gfx state, reset by Gfx_ResetState
// The view being drawn and the GUI pass.
RoomViewsState& Room_ViewsState();
bool Room_InGUIPass();

void Room_UpdateViews();
// Through the default camera (nothing without one).
void Room_SetViewArea(float x, float y, float w, float h, float angle);
void Room_ResizeWindow();
// A room's start: layer-model rooms run camera scripts on an instance of
// their own, and the window takes the room's size. Its end frees that
// instance.
void Room_StartViews(CRoom* room);
void Room_EndViews();
// The room rectangle (left, top, right, bottom) that view v's camera sees:
// the bounds of the device corners through its inverse view x projection;
// all 0 without a current room or a camera.
void Room_ViewCameraRect(int view, int32_t rect[4]);
void Room_UpdateGUIRegion();
void Room_ResetProjection();
// The GUI view matrix (a scale, then a translation) and its inverse, with
// the scales and offsets it was made of; stores the inverse in
// Room_InverseGUIMatrix. A GUI size of 0 keeps the scale at 1.
void Room_ComputeGUIMatrix(float* view, float* inverse, float* scaleX, float* scaleY, float* offsetX,
                           float* offsetY);
