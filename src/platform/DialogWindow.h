// The dialogs of a game in a window (platform/Dialog.h): each visible view is
// drawn over the game in the overlay font (gfx/DebugOverlay.h) as a box
// with a title bar, its text, its fields and its buttons, and takes the
// window's mouse and keyboard while it is up (text input from SDL; Return
// presses OK or Yes, Escape gives up, Tab moves between the login's fields;
// a login's password shows as '*'). A blocking dialog holds the frame: its
// wait pumps the window's events, draws the dialog over the last picture
// and presents it, about 60 times a second; closing the window or a signal
// gives it up. An asynchronous dialog is drawn at the end of each frame.
// Main thread only.
#pragma once

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"

extern const DialogBackend DialogBackend_Window;

struct DialogRect {
    int x, y, w, h;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// Where a view's parts are on a screen of that size (pixels, y down).
struct DialogLayout {
    int scale;  // of the overlay font
    DialogRect box, titleBar;
    int titleX, titleY;
    std::vector<std::string> lines;  // the text, split at its line breaks and wrapped to the box
    int textX, textY, lineHeight;
    int fieldCount;
    DialogRect fields[2];
    int buttonCount;
    DialogRect buttons[2];
    const char* labels[2];
};
void DialogWindow_Layout(DialogKind kind, int screenWidth, int screenHeight, DialogLayout* layout);
// How much of a text the overlay font at that scale fits into a width: the
// length of the longest head, and the start of the longest tail (a field
// keeps the end of its text in sight).
size_t DialogWindow_FitHead(const std::string& text, int scale, int maxWidth);
size_t DialogWindow_FitTail(const std::string& text, int scale, int maxWidth);

// Colours of the parts, 0xRRGGBB.
const unsigned DIALOG_TITLE_COLOUR = 0x204080;
const unsigned DIALOG_BODY_COLOUR = 0xE0E0E0;
const unsigned DIALOG_FIELD_COLOUR = 0xFFFFFF;
const unsigned DIALOG_BUTTON_COLOUR = 0xA0A0A0;

// Makes the textures the dialogs draw with, which are otherwise made (and
// named on the console) by their first drawing: a message shown before any
// frame was drawn then stays the console's last line.
void DialogWindow_MakeTextures();
// Every visible view over the screen when the window's back end is the
// dialogs', with the batch drawn; presented at once when asked (a blocking
// dialog's wait).
void DialogWindow_Draw(bool present);
// The event for the dialogs on screen: true when they took it.
bool DialogWindow_HandleEvent(const SDL_Event& event);
// The view whose field takes typed text and its field (0 or 1).
int DialogWindow_FocusedField();
