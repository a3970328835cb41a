// Steps of graphics start-up, frames and drawing that belong to the layers
// above the device: surfaces, the debug overlay and the game's shaders. Each
// is called when set and skipped while null; the start-up sets them.
#pragma once

struct GraphicsHookTable {
    // Surfaces: free them all (display reset).
    void (*freeSurfaces)();
    // Debug overlay timing bars: set-up, drawing at frame end.
    void (*timingBarsInit)();
    void (*timingBarsDraw)();
    // The game's shaders: the matrices (world, view, projection, then the
    // two products) to the game shader in force; the game shader set aside
    // while the device draws with its own programs, and put back.
    void (*sendShaderMatrices)(const float* matrices);
    void (*setShaderAside)();
    void (*putShaderBack)();
};

extern GraphicsHookTable GraphicsHooks;
