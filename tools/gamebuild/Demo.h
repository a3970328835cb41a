// The demo game that `./run` plays without a game file.
#pragma once

#include "gamebuild/GameFile.h"

namespace gamebuild {

// What the demo draws, for tests that look at its picture: the walkers'
// square (side and colour word, red in the low byte), the room colour
// (0xBBGGRR), the ground bar's colour and rows, and the column of the crate
// that falls onto the ground in the second room.
const int DEMO_WALKER_SIZE = 32;
const uint32_t DEMO_WALKER_COLOUR = 0xFF2080FFu;
const uint32_t DEMO_ROOM_COLOUR = 0x402010u;
const uint32_t DEMO_GROUND_COLOUR = 0x339933u;
const int DEMO_GROUND_TOP = 440, DEMO_GROUND_BOTTOM = 460;
const int DEMO_CRATE_X = 400;

GameFile DemoGame();

}  // namespace gamebuild
