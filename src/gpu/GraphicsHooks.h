// Steps of graphics start-up, frames and state application that belong to
// the texture, surface and overlay modules. Each is called when set and
// skipped while null; those modules set their entries as they are wired in.
#pragma once

struct GraphicsHookTable {
    // Texture layer: make a stage the active unit and re-apply the sampler
    // copies to the texture bound there; bind no texture on a stage; bind the
    // default texture on the active stage; the default texture and the
    // emptying of the texture table at start-up; the 1x1 white texture.
    void (*setTextureStage)(int stage);
    void (*unbindTexture)(int stage);
    void (*resetTextureBinding)();
    void (*createDefaultTexture)();
    void (*emptyTextureTable)();
    int (*createWhiteTexture)();
    // Surfaces: free them all (display reset).
    void (*freeSurfaces)();
    // Debug overlay timing bars: set-up, frame start, drawing at frame end.
    void (*timingBarsInit)();
    void (*timingBarsFrameStart)();
    void (*timingBarsDraw)();
    // The game's shaders: the matrices (world, view, projection, then the
    // two products) to the game shader in force; the game shader set aside
    // while the device draws with its own programs, and put back.
    void (*sendShaderMatrices)(const float* matrices);
    void (*setShaderAside)();
    void (*putShaderBack)();
};

extern GraphicsHookTable GraphicsHooks;
