// Drawing through the vertex batch in tests: textured quads in format 24, and
// the draws that reached GL.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "GLTestContext.h"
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

// The draws logged (glDrawArrays and glDrawElements) and the vertices each
// draws: glDrawArrays' count, glDrawElements' index count.
inline bool IsDraw(const GLCall& call) { return call.name == "DrawArrays" || call.name == "DrawElements"; }
inline int DrawnCount(const GLCall& call) { return (int)call.args[call.name == "DrawArrays" ? 2 : 1]; }
inline int Draws(const GLCallRecorder& calls) { return calls.Count("DrawArrays") + calls.Count("DrawElements"); }
inline std::vector<int> DrawnCounts(const GLCallRecorder& calls)
{
    std::vector<int> counts;
    for (const GLCall& call : calls.Calls()) {
        if (IsDraw(call)) counts.push_back(DrawnCount(call));
    }
    return counts;
}

}  // namespace batchtest
