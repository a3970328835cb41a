/*
 * Runs the 3D built-ins directly as C++ functions on a graphics fixture, without looking them up
 * by name. Results are checked in the device state, in the recorded draw calls, in transformed
 * points and in the stored commands of a model. The model test also goes through a file, so the
 * order of writing, deleting and loading decides which copy is read.
 */
#include "gfx/Function_D3D.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/LoadSave.h"
#include "core/ValueTestSupport.h"
#include "gfx/D3DTestSupport.h"
#include "gfx/Model3D.h"
#include "GLTestContext.h"
#include "gfx/BatchTestSupport.h"
#include "gpu/GPUState.h"
#include "gpu/Graphics_3D.h"
#include "image/ImageFixtures.h"

namespace {

const char* const MODEL_FILE = "function_d3d_test.mod";

class D3DBuiltinTest : public D3DGraphicsTest {
protected:
    static double Run(BuiltinFunctionProc function, std::initializer_list<RValue> args)
    {
        return BuiltinReal(function, args);
    }
};

TEST_F(D3DBuiltinTest, FogLimitsAreNarrowedTo16Bits)
{
    // The limits lose their fraction and keep the low 16 bits: 0.7 becomes 0, and 70000.9 becomes
    // 70000 - 65536 = 4464.
    Run(F_D3DSetFog, {Real(1), Real(16777215), Real(0.7), Real(70000.9)});
    EXPECT_EQ(GR_StateFlags().fogOn, 1);
    EXPECT_EQ(GR_StateFlags().fogStart, 0.0f);
    EXPECT_EQ(GR_StateFlags().fogEnd, 4464.0f);
    EXPECT_EQ(GR_StateFlags().fogColour, 0xFFFFFFFFu);
}

TEST_F(D3DBuiltinTest, StateAndStackResults)
{
    EXPECT_EQ(Run(F_D3DStart, {}), 1);
    EXPECT_EQ(GR_3D().mode, 1);
    EXPECT_EQ(Run(F_D3DEnd, {}), 1);
    // Popping an empty stack is reported with 0 and not as an error.
    EXPECT_EQ(Run(F_D3DTransformStackPop, {}), 0);
    EXPECT_EQ(Run(F_D3DTransformStackEmpty, {}), 1);
    Run(F_D3DTransformSetTranslation, {Real(10), Real(20), Real(30)});
    EXPECT_EQ(Run(F_D3DTransformStackPush, {}), 1);
    // Overwrites the current transform, so the offset seen below, (1, 2, 3) to (11, 22, 33), can
    // only come from the pop.
    Run(F_D3DTransformSetIdentity, {});
    EXPECT_EQ(Run(F_D3DTransformStackPop, {}), 1);
    BuiltinCall vertex(F_D3DTransformVertex, {Real(1), Real(2), Real(3)});
    EXPECT_EQ(FirstRowReals(vertex.result), (std::vector<double>{11, 22, 33}));
}

TEST_F(D3DBuiltinTest, ShapesTakeTheTextureAfterTheCorners)
{
    // x1 .. z2, texture, hrepeat, vrepeat, closed, steps.
    GLCallRecorder calls;
    Run(F_D3DDrawCylinder,
        {Real(0), Real(0), Real(0), Real(8), Real(8), Real(8), Real(-1), Real(1), Real(1), Real(1), Real(5)});
    // With 5 steps a rim has 6 points, the first one repeated. That fits 6 + 1 = 7 vertices for
    // each end and 2 x 6 = 12 for the side.
    EXPECT_EQ(batchtest::DrawnCounts(calls), (std::vector<int>{7, 12, 7}));
}

TEST_F(D3DBuiltinTest, ModelsSaveAndLoadThroughTheSaveArea)
{
    int model = (int)Run(F_D3DModelCreate, {});
    Run(F_D3DModelCylinder, {Real(model), Real(1), Real(2), Real(3), Real(4), Real(5), Real(6), Real(7), Real(8),
                             Real(1), Real(24)});
    Run(F_D3DModelVertexColour, {Real(model), Real(1), Real(2), Real(3), Real(16711680), Real(0.5)});
    Run(F_D3DModelSave, {Real(model), Str(MODEL_FILE)});
    // Loading into a second model makes sure that the values compared come from the file.
    int copy = (int)Run(F_D3DModelCreate, {});
    EXPECT_EQ(Run(F_D3DModelLoad, {Real(copy), Str(MODEL_FILE)}), 1);
    const Model3D* loaded = GR_Model_Get(copy);
    ASSERT_EQ(loaded->count, 2);
    EXPECT_EQ(loaded->commands[0]->kind, MODEL_CYLINDER);
    // The values start after the model id, so index 6 is the seventh, 7. Whole numbers such as the
    // steps are read through the integer member.
    EXPECT_EQ(loaded->commands[0]->values[6].f, 7.0f);
    EXPECT_EQ(loaded->commands[0]->values[8].i, 1);
    EXPECT_EQ(loaded->commands[0]->values[9].i, 24);
    EXPECT_EQ(loaded->commands[1]->values[3].i, 16711680);

    // A file that is not a model loads nothing.
    ASSERT_EQ(LoadSave_WriteFile(MODEL_FILE, "101\n0\n", 6), 1);
    EXPECT_EQ(Run(F_D3DModelLoad, {Real(copy), Str(MODEL_FILE)}), 0);
    // The failed load leaves the two commands in place.
    EXPECT_EQ(GR_Model_Get(copy)->count, 2);

    // A name in both the save area and the bundle is read from the save area.
    std::ofstream(roots_.bundle + MODEL_FILE) << "100\n0\n";
    // Still 0, because the rejected file in the save area hides the valid one in the bundle.
    EXPECT_EQ(Run(F_D3DModelLoad, {Real(copy), Str(MODEL_FILE)}), 0);
    LoadSave_DeleteFile(MODEL_FILE);
    EXPECT_EQ(Run(F_D3DModelLoad, {Real(copy), Str(MODEL_FILE)}), 1);
    // The bundle's model has no commands, and loading it replaced the two from before.
    EXPECT_EQ(GR_Model_Get(copy)->count, 0);

    DebugConsoleCapture console;
    EXPECT_EQ(Run(F_D3DModelLoad, {Real(copy), Str("no_such_model.mod")}), 0);
    EXPECT_EQ(console.text, "d3d_model_load - unable to find file no_such_model.mod\n");
}

}  // namespace
