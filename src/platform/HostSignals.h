// SIGINT and SIGTERM end the game the way its own end does, headless or in a
// window: the handler only notes the signal; the frame loop sees it, leaves,
// and the run's one shutdown follows (audio threads joined, device closed).
// A second signal while that runs ends the process at once.
#pragma once

// Installs the handlers (and keeps SDL from installing its own, which would
// turn the signal into a window close).
void HostSignals_Install();
// The signal that asked the run to end, 0 while none did.
int HostSignals_Pending();
