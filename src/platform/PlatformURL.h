// Opening a URL on the desktop: the URL goes to the desktop's opener
// (xdg-open) as one argument of its own, never through a shell, so no text
// in it can change what runs. Only http, https and mailto URLs are opened;
// any other scheme (file: among them) is logged and refused. Without a
// desktop (no DISPLAY or WAYLAND_DISPLAY) the URL is only logged. Game thread.
#pragma once

#include <cstdint>

// False when the URL was refused.
bool Platform_OpenURL(const char* url);

// What hands an accepted URL to the desktop (the real one logs it when
// there is no desktop); tests install a recorder.
typedef void (*URLOpener)(const char* url);
// Returns the opener it replaces; null puts the real one back.
URLOpener PlatformURL_SetOpener(URLOpener opener);
// The clock of the desktop opener's rate (at most 3 URLs a second; the rest
// are logged and dropped): Timing_GetTime unless replaced (tests); setting
// it forgets the URLs opened so far.
void PlatformURL_SetClock(int64_t (*now)());
// Whether the URL's scheme is one that is opened.
bool PlatformURL_SchemeAllowed(const char* url);

// The real opener and clock back, the URLs opened so far forgotten (the
// reset-all).
void PlatformURL_Reset();
