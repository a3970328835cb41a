// The reset of the gpu subsystem's state. Each module keeps its part of the
// state in its own record (g_GPUDevice in GraphicsDevice, g_GPUBatch in
// VertexBatch, ...), each field with its default, the state that start-up
// leaves before the graphics start; the records are named only inside gpu.
// What lives as long as the GL context (the GL function table, the shader
// programs with the built-in slots, the host's back-buffer size) and the
// hooks installed at start-up are kept. Main thread only.
#pragma once

// Frees the textures, the texture table, the vertex formats, the handed-out
// page entries and the probe's text, then puts every record back to its
// defaults; the programs forget their use and the matrices they were sent.
void GPU_ResetState();
