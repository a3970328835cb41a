// The legacy 3D built-ins: see the header.
#include "gfx/Function_D3D.h"

#include <cmath>
#include <cstdlib>
#include <tuple>

#include "core/Builtin.h"
#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "gfx/D3DPrimitive.h"
#include "gfx/Model3D.h"
#include "gpu/GPUState.h"
#include "gpu/Graphics_3D.h"

namespace {

// Adapts script calls to the 3D back ends. A built-in pulls its arguments out of the RValue array
// through the small readers at the top, puts them into the order the back end expects, and hands
// them to a GR_3D_ or GR_Model_ function. No state is kept here: modes, matrices, the open
// primitive and the models all sit behind those calls. Built-ins with an answer store it as a real
// or, for a transformed vertex, as an array; the others leave the result slot untouched. Arguments
// are read in script order wherever there are several.
float F(RValue* args, int index) { return TNGetFloat(args, index); }
// Whole numbers come through here: model indices, primitive kinds, step counts and vertex colours.
// The fog colour takes a wider route of its own.
int I(RValue* args, int index) { return TNGetInt32(args, index); }
// Collapses the switch to exactly 1 or 0, because the back ends take switches as int.
int B(RValue* args, int index) { return TNGetBool(args, index) ? 1 : 0; }

// Scripts see numbers as reals; a 32-bit int converts to one without loss.
void Result(RValue* result, int value) { RValue_SetReal(result, value); }

// A shape's arguments, read in their order (braced lists evaluate left to
// right, so a wrong kind is reported for the first bad argument).
struct Shape {
    float c[6];  // x1, y1, z1, x2, y2, z2
    // 64 bits wide because the value may be a pointer or a plain integer; storing it in an int
    // would cut a pointer in half.
    int64_t texture;
    float hrepeat, vrepeat;
};

// Consumes arguments 0 to 8, so whatever a shape adds of its own starts at 9.
Shape DrawnShape(RValue* a)
{
    return Shape{{F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5)}, TNGetPtrOrInt(a, 6), F(a, 7), F(a, 8)};
}

// A model's shape after its index; the texture comes with the draw.
Shape ModelShape(RValue* a)
{
    // The leading index pushes the corners up by one and the absent texture takes that place back,
    // so the repeats stand at 7 and 8 in both layouts, and extras again start at 9. The -1 only
    // fills the field: none of the model shapes that call this read it.
    return Shape{{F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6)}, -1, F(a, 7), F(a, 8)};
}

}  // namespace

// State.

void F_D3DStart(RValue* result, CInstance*, CInstance*, int, RValue*) { Result(result, GR_3D_SetMode(1)); }
void F_D3DEnd(RValue* result, CInstance*, CInstance*, int, RValue*) { Result(result, GR_3D_SetMode(0)); }
void F_D3DSetPerspective(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_3D_SetPerspective(B(args, 0)); }
void F_D3DSetHidden(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_3D_SetHidden(B(args, 0)); }
// Passes a float on unchanged, where the setters around it pass a switch.
void F_D3DSetDepth(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_3D_SetDepth(F(args, 0)); }
void F_D3DSetShading(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_3D_SetShading(B(args, 0)); }
void F_D3DSetCulling(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_3D_SetCulling(B(args, 0)); }
void F_D3DSetZWriteEnable(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_3D_SetZWriteEnable(B(args, 0)); }

// Start and end reach the back end as 16-bit integers.
void F_D3DSetFog(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    int on = B(args, 0);
    // Rounded to the nearest whole number in 64 bits, then cut to the low 32. The detour keeps
    // colours above the signed 32-bit range intact: 4294967295 arrives as 0xFFFFFFFF.
    auto colour = (uint32_t)(int64_t)std::llround(TNGetReal(args, 1));
    // Only values from -32768 to 32767 survive the narrowing; beyond that they wrap, so 40000
    // becomes -25536.
    int16_t start = (int16_t)I(args, 2), end = (int16_t)I(args, 3);
    GR_3D_SetFog(on, colour, start, end);
}

// Primitives.

void F_D3DPrimitiveBegin(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_3D_PrimitiveBegin(I(args, 0), -1); }

void F_D3DPrimitiveBeginTexture(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // Read into a local first: C++ leaves the order of call arguments open, and the kind must be
    // checked before the texture.
    int kind = I(args, 0);
    GR_3D_PrimitiveBegin(kind, TNGetPtrOrInt(args, 1));
}

void F_D3DPrimitiveEnd(RValue*, CInstance*, CInstance*, int, RValue*) { GR_3D_PrimitiveEnd(); }

void F_D3DVertex(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    // std::apply unpacks the tuple into the call. The braces fix the left-to-right reading that a
    // plain argument list would not give. The tuple must hold as many values as the back-end
    // function has parameters, or the line does not compile.
    std::apply(GR_3D_Vertex, std::tuple{F(a, 0), F(a, 1), F(a, 2)});
}

void F_D3DVertexColour(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    // The colour at 3 is the one integer among floats. Reading it with F would lose low bits,
    // since a float holds only 24 significant bits: 16777217 would turn into 16777216.
    std::apply(GR_3D_VertexColour, std::tuple{F(a, 0), F(a, 1), F(a, 2), I(a, 3), F(a, 4)});
}

void F_D3DVertexTexture(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_3D_VertexTexture, std::tuple{F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)});
}

void F_D3DVertexTextureColour(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    // The two texture coordinates at 3 and 4 push the colour to 5 and its trailing float to 6.
    std::apply(GR_3D_VertexTextureColour, std::tuple{F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), I(a, 5), F(a, 6)});
}

void F_D3DVertexNormal(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_3D_VertexNormal, std::tuple{F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5)});
}

void F_D3DVertexNormalColour(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    // The normal takes 3 to 5, so the colour moves to 6 and its trailing float to 7.
    std::apply(GR_3D_VertexNormalColour,
               std::tuple{F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), I(a, 6), F(a, 7)});
}

void F_D3DVertexNormalTexture(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_3D_VertexNormalTexture,
               std::tuple{F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7)});
}

void F_D3DVertexNormalTextureColour(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    // The longest layout: position at 0 to 2, normal at 3 to 5, texture coordinates at 6 and 7,
    // colour at 8 and its trailing float at 9. The shorter vertex built-ins drop groups from this
    // and close the gap.
    std::apply(GR_3D_VertexNormalTextureColour,
               std::tuple{F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), I(a, 8), F(a, 9)});
}

// Shapes: the corners, the texture, the repeats, then closed and steps.

void F_D3DDrawBlock(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    // The script gives the texture seventh but the back end wants it first, so the arguments go
    // through a Shape instead of being passed straight on.
    Shape s = DrawnShape(a);
    GR_3D_DrawBlock(s.texture, s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.hrepeat, s.vrepeat);
}

void F_D3DDrawCylinder(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    Shape s = DrawnShape(a);
    // Read after the Shape, and closed before steps, so that errors still follow the script's
    // argument order even though the back end takes both ahead of the corners.
    int closed = B(a, 9), steps = I(a, 10);
    GR_3D_DrawCylinder(s.texture, closed, steps, s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.hrepeat, s.vrepeat);
}

void F_D3DDrawCone(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    Shape s = DrawnShape(a);
    int closed = B(a, 9), steps = I(a, 10);
    GR_3D_DrawCone(s.texture, closed, steps, s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.hrepeat, s.vrepeat);
}

void F_D3DDrawEllipsoid(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    Shape s = DrawnShape(a);
    // An ellipsoid has no closed switch, so its steps stand at 9, not 10 as for the cylinder and
    // cone.
    int steps = I(a, 9);
    GR_3D_DrawEllipsoid(s.texture, steps, s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.hrepeat, s.vrepeat);
}

void F_D3DDrawWall(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    Shape s = DrawnShape(a);
    GR_3D_DrawWall(s.texture, s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.hrepeat, s.vrepeat);
}

void F_D3DDrawFloor(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    Shape s = DrawnShape(a);
    GR_3D_DrawFloor(s.texture, s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.hrepeat, s.vrepeat);
}

// Projections.

void F_D3DSetProjection(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_3D_SetProjection,
               std::tuple{F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), F(a, 8)});
}

void F_D3DSetProjectionExt(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    // Thirteen floats, 0 to 12, against nine for the plain projection. The tuple's order is the
    // back end's parameter order, and since all are floats the compiler would not notice two of
    // them swapped.
    std::apply(GR_3D_SetProjectionExt, std::tuple{F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6),
                                                  F(a, 7), F(a, 8), F(a, 9), F(a, 10), F(a, 11), F(a, 12)});
}

void F_D3DSetProjectionOrtho(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_3D_SetProjectionOrtho, std::tuple{F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)});
}

void F_D3DSetProjectionPerspective(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_3D_SetProjectionPerspective, std::tuple{F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)});
}

// Transforms.

void F_D3DTransformSetIdentity(RValue*, CInstance*, CInstance*, int, RValue*) { GR_3D_TransformSetIdentity(); }

void F_D3DTransformSetTranslation(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_3D_TransformSetTranslation, std::tuple{F(a, 0), F(a, 1), F(a, 2)});
}

void F_D3DTransformSetScaling(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_3D_TransformSetScaling, std::tuple{F(a, 0), F(a, 1), F(a, 2)});
}

void F_D3DTransformSetRotationX(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformSetRotationX(F(a, 0));
}
void F_D3DTransformSetRotationY(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformSetRotationY(F(a, 0));
}
void F_D3DTransformSetRotationZ(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformSetRotationZ(F(a, 0));
}

void F_D3DTransformSetRotationAxis(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    // Four floats, where a rotation about a fixed axis takes a single one.
    std::apply(GR_3D_TransformSetRotationAxis, std::tuple{F(a, 0), F(a, 1), F(a, 2), F(a, 3)});
}

void F_D3DTransformAddTranslation(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    // The Add group reads its arguments at the same positions as the Set group and differs only in
    // the back-end function called, so a change of layout belongs in both.
    std::apply(GR_3D_TransformAddTranslation, std::tuple{F(a, 0), F(a, 1), F(a, 2)});
}

void F_D3DTransformAddScaling(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_3D_TransformAddScaling, std::tuple{F(a, 0), F(a, 1), F(a, 2)});
}

void F_D3DTransformAddRotationX(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformAddRotationX(F(a, 0));
}
void F_D3DTransformAddRotationY(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformAddRotationY(F(a, 0));
}
void F_D3DTransformAddRotationZ(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformAddRotationZ(F(a, 0));
}

void F_D3DTransformAddRotationAxis(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_3D_TransformAddRotationAxis, std::tuple{F(a, 0), F(a, 1), F(a, 2), F(a, 3)});
}

// Gives no answer, unlike the other stack built-ins, which pass the back end's int on to the
// script.
void F_D3DTransformStackClear(RValue*, CInstance*, CInstance*, int, RValue*) { GR_3D_TransformStackClear(); }

void F_D3DTransformStackEmpty(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Result(result, GR_3D_TransformStackEmpty());
}

void F_D3DTransformStackPush(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Result(result, GR_3D_TransformStackPush());
}

void F_D3DTransformStackPop(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Result(result, GR_3D_TransformStackPop());
}

void F_D3DTransformStackTop(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Result(result, GR_3D_TransformStackTop());
}

void F_D3DTransformStackDiscard(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Result(result, GR_3D_TransformStackDiscard());
}

void F_D3DTransformVertex(RValue* result, CInstance*, CInstance*, int, RValue* a)
{
    float x = F(a, 0), y = F(a, 1), z = F(a, 2);
    // The three locals are both input and output: the call overwrites them in place, so the
    // untransformed point is gone afterwards.
    GR_3D_TransformVertex(&x, &y, &z);
    // Widened to double because script arrays hold reals.
    const double values[3] = {x, y, z};
    RValue_SetRealArray(result, 3, values);
}

// Models: the model index first.

void F_D3DModelCreate(RValue* result, CInstance*, CInstance*, int, RValue*) { Result(result, GR_Model_Create()); }
void F_D3DModelDestroy(RValue*, CInstance*, CInstance*, int, RValue* a) { GR_Model_Destroy(I(a, 0)); }
void F_D3DModelClear(RValue*, CInstance*, CInstance*, int, RValue* a) { GR_Model_Clear(I(a, 0)); }

// The save area's file, else the bundle's; 1 only when it was a model.
void F_D3DModelLoad(RValue* result, CInstance*, CInstance*, int, RValue* a)
{
    int index = I(a, 0);
    const char* name = TNGetString(a, 1);
    int length = 0;
    // A null name skips the lookup and joins the not-found path below. On success length holds the
    // size of the buffer, which this function then has to free.
    void* data = name ? LoadSave_ReadSaveOrBundleFile(name, &length) : nullptr;
    if (data == nullptr) {
        dbg_csol->Output("d3d_model_load - unable to find file %s\n", name ? name : "");
        // Leaves without writing the result, so the script gets whatever the slot held on entry.
        return;
    }
    Result(result, GR_Model_Load(index, (const uint8_t*)data, length));
    // Freed whether or not the bytes were a model, so the loader must not keep pointers into this
    // buffer.
    MEMORY_FREE(data);
}

void F_D3DModelSave(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    int index = I(a, 0);
    const char* name = TNGetString(a, 1);
    // Without a name nothing is saved and nothing is reported; the result slot is not written in
    // either case.
    if (name) GR_Model_Save(index, name);
}

void F_D3DModelDraw(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    int index = I(a, 0);
    float x = F(a, 1), y = F(a, 2), z = F(a, 3);
    // The script puts the texture last and the back end takes it second. Index and position are
    // already in locals here, so the texture is still the last argument read.
    GR_Model_Draw(index, TNGetPtrOrInt(a, 4), x, y, z);
}

void F_D3DModelPrimitiveBegin(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    int index = I(a, 0);
    // The index sits in a local so that it is read before the kind. There is no texture variant,
    // as a model gets its texture when drawn.
    GR_Model_PrimitiveBegin(index, I(a, 1));
}

void F_D3DModelPrimitiveEnd(RValue*, CInstance*, CInstance*, int, RValue* a) { GR_Model_PrimitiveEnd(I(a, 0)); }

void F_D3DModelVertex(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    // Same layout as the immediate vertex built-in, moved up by one to make room for the model
    // index. This holds for the whole model vertex group.
    std::apply(GR_Model_Vertex, std::tuple{I(a, 0), F(a, 1), F(a, 2), F(a, 3)});
}

void F_D3DModelVertexColour(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_Model_VertexColour, std::tuple{I(a, 0), F(a, 1), F(a, 2), F(a, 3), I(a, 4), F(a, 5)});
}

void F_D3DModelVertexTexture(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_Model_VertexTexture, std::tuple{I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5)});
}

void F_D3DModelVertexTextureColour(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    // The colour is at 6 here, one above its place in the immediate version.
    std::apply(GR_Model_VertexTextureColour,
               std::tuple{I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), I(a, 6), F(a, 7)});
}

void F_D3DModelVertexNormal(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_Model_VertexNormal, std::tuple{I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6)});
}

void F_D3DModelVertexNormalColour(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_Model_VertexNormalColour,
               std::tuple{I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), I(a, 7), F(a, 8)});
}

void F_D3DModelVertexNormalTexture(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_Model_VertexNormalTexture,
               std::tuple{I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), F(a, 8)});
}

void F_D3DModelVertexNormalTextureColour(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    // Eleven arguments: the index at 0, then the ten of the longest immediate vertex, which puts
    // the colour at 9 and the last float at 10.
    std::apply(GR_Model_VertexNormalTextureColour, std::tuple{I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5),
                                                              F(a, 6), F(a, 7), F(a, 8), I(a, 9), F(a, 10)});
}

void F_D3DModelBlock(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    // The script's order of index, corners and repeats is already the back end's, so no Shape is
    // needed. Wall and floor work the same way.
    std::apply(GR_Model_Block,
               std::tuple{I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), F(a, 8)});
}

void F_D3DModelCylinder(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    int index = I(a, 0);
    Shape s = ModelShape(a);
    // Last in the script, but passed directly after the index; the locals separate reading order
    // from call order.
    int closed = B(a, 9), steps = I(a, 10);
    GR_Model_Cylinder(index, closed, steps, s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.hrepeat, s.vrepeat);
}

void F_D3DModelCone(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    int index = I(a, 0);
    Shape s = ModelShape(a);
    int closed = B(a, 9), steps = I(a, 10);
    GR_Model_Cone(index, closed, steps, s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.hrepeat, s.vrepeat);
}

void F_D3DModelEllipsoid(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    int index = I(a, 0);
    Shape s = ModelShape(a);
    // At 9 because there is no closed switch before it.
    int steps = I(a, 9);
    GR_Model_Ellipsoid(index, steps, s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.hrepeat, s.vrepeat);
}

void F_D3DModelWall(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_Model_Wall,
               std::tuple{I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), F(a, 8)});
}

void F_D3DModelFloor(RValue*, CInstance*, CInstance*, int, RValue* a)
{
    std::apply(GR_Model_Floor,
               std::tuple{I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), F(a, 8)});
}
