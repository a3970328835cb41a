// The demo game that `./run` plays without a game file.
#pragma once

#include "gamebuild/GameFile.h"

namespace gamebuild {

GameFile DemoGame();

}  // namespace gamebuild
