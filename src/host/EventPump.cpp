// The event pump: see the header.
#include "host/EventPump.h"

#include <SDL2/SDL.h>

#include "platform/AdClient.h"
#include "host/GameWindow.h"
#include "host/InputEvents.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "platform/DialogWindow.h"

// Routes each SDL event to one destination: quitting ends the run loop, input passes through the
// dialog and the ad client until one claims it, and window events drive focus, closing and size.
void EventPump_Handle(const SDL_Event& event)
{
    if (event.type == SDL_QUIT) {
        RunLoop_Terminate();
        return;
    }
    if (event.type != SDL_WINDOWEVENT) {
        // A dialog on screen takes the input before the game.
        if (DialogWindow_HandleEvent(event)) return;
        if (AdClient_HandleEvent(event)) return;
        InputEvents_Handle(event);
        return;
    }
    // Window events bypass the dialog and ad client, so focus changes and closing still work while
    // a dialog is open.
    switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST: RunLoop_ResignActive(); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: RunLoop_BecomeActive(); break;
    case SDL_WINDOWEVENT_CLOSE: RunLoop_Terminate(); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (GameWindow_Exists()) Screen_FollowWindow();
        break;
    default: break;
    }
}

void EventPump_Pump()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) EventPump_Handle(event);
}
