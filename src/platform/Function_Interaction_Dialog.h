// The Interaction family: the built-ins through which older games talk to
// the player. Its one ordered registration table is here, with the dialog
// built-ins and the platform's other bodies: the splash settings and the media back ends (which
// show nothing here), the dialog built-ins over the dialog layer
// (platform/Dialog.h), and the message, menu and file stubs. The keyboard,
// mouse, joystick, GPIO and high-score bodies are the world's
// (world/Function_Interaction.h), draw_highscore the drawing's
// (draw/Function_Interaction_Draw.h). Game thread only.
#pragma once

#include <cstdint>

#include "core/Builtin.h"

// What the splash_* setters and show_image, show_video and show_text store.
// Only fullscreen and main are read elsewhere (the video action).
struct SplashSettings {
    char* caption;  // memory-manager copy, null when none
    uint8_t fullscreen, border;
    int32_t width, height;
    uint8_t adapt, top;
    int32_t colour;
    uint8_t main;
    double scale;
    uint8_t cursor, interrupt, stopKey, stopMouse;
};
extern SplashSettings Splash_Settings;
void SplashSettings_Reset();

// The media back ends: they show nothing and report success (1).
int Platform_ShowVideo(const char* fileName, bool loop);
int Platform_ShowImage(const char* fileName, int delay);
int Platform_ShowText(const char* fileName, int delay);

// action_if_question: the text form with '#' made line breaks asked with an
// empty caption; 1 for yes.
BUILTIN(F_ActionIfQuestion);

// Sets the window caption that dialogs show ("Made with Loomcraft:
// Brimel"), then registers the family's 108 built-ins in their order.
void InitInteractionFunctions();
