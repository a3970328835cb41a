// Drawing through the vertex batch in tests: textured quads in format 24.
#pragma once

#include <gtest/gtest.h>

#include "gpu/VertexBatch.h"

namespace batchtest {

// Two triangles over (x, y, w, h) with the whole texture, in one colour.
inline void Quad(GLTexture* texture, float x, float y, float w, float h, uint32_t colour)
{
    auto* v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLELIST, texture, 24, 6);
    ASSERT_NE(v, nullptr);
    const VertexPosColourUV corners[4] = {{x, y, 0, colour, 0, 0},
                                          {x + w, y, 0, colour, 1, 0},
                                          {x + w, y + h, 0, colour, 1, 1},
                                          {x, y + h, 0, colour, 0, 1}};
    const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; i++) v[i] = corners[order[i]];
}

}  // namespace batchtest
