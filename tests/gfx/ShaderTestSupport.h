// Game shaders in tests: a vertex shader that passes position, colour and
// texture coordinate through the five matrices, and the SHDR chunk of a
// written game file run through its handler as the loader does.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "data/ChunkReader.h"
#include "gfx/Shader.h"

namespace shadertest {

inline const char* const VERTEX = R"(attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 lc_Matrices[5];
varying vec2 v_uv;
varying vec4 v_colour;
void main()
{
    gl_Position = lc_Matrices[4] * vec4(in_Position, 1.0);
    v_uv = in_TextureCoord;
    v_colour = in_Colour;
}
)";

// The chunk at file offset `at` of the image.
inline bool RunChunk(const std::vector<uint8_t>& image, uint32_t at)
{
    FormChunk chunk = {};
    memcpy(&chunk.tag, &image[at], 4);
    memcpy(&chunk.size, &image[at + 4], 4);
    chunk.data = image.data() + at + 8;
    chunk.base = image.data();
    chunk.baseSize = (uint32_t)image.size();
    return Shader_LoadChunk(&chunk);
}

}  // namespace shadertest
