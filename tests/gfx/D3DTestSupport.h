// The fixture of the legacy 3D tests: the graphics device brought up on a
// 64 x 64 screen, save area and bundle in temporary folders, and every
// graphics module (models and 3D staging among them) reset afterwards.
#pragma once

#include <gtest/gtest.h>

#include "core/TempRoots.h"
#include "gfx/D3DPrimitive.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_TextureDraw.h"
#include "gfx/Model3D.h"
#include "gfx/Shader.h"
#include "gfx/Surface.h"
#include "gfx/VertexBuffer.h"
#include "GLTestContext.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"
#include "host/Runner_Reset.h"

class D3DGraphicsTest : public ::testing::Test {
protected:
    static const int SIZE = 64;

    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics(SIZE, SIZE));
    }
    void TearDown() override
    {
        VertexBatch_Flush();
        Runner_ResetAll();
        HeadlessGL_BindScreen();
    }

    TempRoots roots_;
};
