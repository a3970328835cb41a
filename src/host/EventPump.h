// The event pump: the window system's events (SDL), taken between frames.
// The window's own events go to the run loop (focus, closing) and the screen
// (size); input goes to an open dialog or the ad client first, then to the
// game's input (host/InputEvents.h). Main thread only.
#pragma once

union SDL_Event;

void EventPump_Handle(const SDL_Event& event);
// Every event waiting in SDL's queue, in order.
void EventPump_Pump();
