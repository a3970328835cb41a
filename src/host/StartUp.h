// Start-up wiring: installs the hooks through which the lower layers reach
// the higher ones (file roots, error context, resource finders, platform
// constants, the game-file loader's hooks). The runner's entry point calls
// it first; so does every test program.
#pragma once

void StartUp_InstallHooks();
