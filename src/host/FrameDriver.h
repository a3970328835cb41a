// The frame driver of this platform: without a window it calls the frame
// function itself, waiting 1/fps seconds after each frame's start (fps being
// what the frame returned) by sleeping, until the game ends or stops.
#pragma once

// Runs frames until the main loop ends; the process status: 0 after the
// game ended, 1 after it stopped on an error.
int FrameDriver_Run();
