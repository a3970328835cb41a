// A model file: read into a model and, when it is one of a few commands,
// replayed into its recorder (no GL: the batch only collects).
#include "fuzz/FuzzTarget.h"
#include "gfx/Model3D.h"

LC_FUZZ_TARGET(model3d)
{
    int model = GR_Model_Create();
    if (size <= (size_t)INT32_MAX && GR_Model_Load(model, data, (int)size) && GR_Model_Get(model)->count <= 16) {
        GR_Model_Draw(model, -1, 0, 0, 0);
        GR_Model_Draw(model, -1, 1, 2, 3);
    }
    ModelTable_Reset();
    return 0;
}
