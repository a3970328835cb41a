// Reading textured quads back from the vertex batch in tests: the vertices
// queued since the batch was last drawn or emptied, six to a quad.
#pragma once

#include <vector>

#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"

namespace quadtest {

inline int QueuedCount() { return VertexBatch_State().count; }

inline const VertexPosColourUV* Queued() { return (const VertexPosColourUV*)VertexBatch_State().vertices; }

// The first vertex of each queued quad: top-left for the standard order.
inline std::vector<VertexPosColourUV> QueuedQuads()
{
    std::vector<VertexPosColourUV> quads;
    for (int i = 0; i + 6 <= VertexBatch_State().count; i += 6) quads.push_back(Queued()[i]);
    return quads;
}

// A page entry of w x h at (x, y) on a page texture, untrimmed.
inline TPageEntry PageEntry(int texture, int x, int y, int w, int h)
{
    TPageEntry entry = {};
    entry.x = (int16_t)x;
    entry.y = (int16_t)y;
    entry.w = entry.cropWidth = entry.fullWidth = (int16_t)w;
    entry.h = entry.cropHeight = entry.fullHeight = (int16_t)h;
    entry.texture = (int16_t)texture;
    return entry;
}

}  // namespace quadtest
