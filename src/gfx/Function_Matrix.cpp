// The matrix built-ins: see the header.
#include "gfx/Function_Matrix.h"

#include <cmath>
#include <cstring>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/RValue_Convert.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Matrix.h"

// Builds, combines and applies 4x4 matrices that scripts hold as arrays of 16 numbers, with the
// translation in elements 12 to 14. Each built-in converts its arguments to floats, works on local
// arrays and writes a new array as its result. Two things outlive a call and are shared here: the
// matrix stack and the six frustum planes. The planes have to be built before a sphere is tested,
// and the stack's lowest entry has to be set before the first push.
MatrixBuiltinState g_GfxMatrices;

// Sets only entry 0 and leaves top alone. Push derives each new entry from the one below, so
// anything but the identity here would carry into the whole stack.
void MatrixStack_SetBase() { Matrix_Identity(g_GfxMatrices.stack.entries[0]); }


namespace {

// Pi / 180.
const float DEGREES_TO_RADIANS = 0.017453292f;

// Raises a fatal error; callers still return right after it, so nothing is computed from bad
// input.
void Fatal(const char* text) { Error_Report(text, 1); }

// Widens the floats to doubles for the script array. count may not exceed 16; the transformed
// vertex uses 3.
void SetMatrixResult(RValue* result, const float* matrix, int count = 16)
{
    double reals[16];
    for (int i = 0; i < count; i++) reals[i] = matrix[i];
    RValue_SetRealArray(result, count, reals);
}

// The values of a script matrix held in an array's first row: exactly 16
// there, or at least 16 when longer rows are allowed. False (nothing read)
// for anything else, so no row is read past its end.
bool ReadMatrix(RValue* value, float* out, bool longerAllowed = false)
{
    if (RValue_Kind(value) != KIND_ARRAY) return false;
    RefCountedArray* array = value->pRefArray;
    // An array without rows is refused before its first row is touched.
    if (array == nullptr || array->rowCount < 1) return false;
    ArrayRow& row = array->rows[0];
    if (row.length != 16 && !(longerAllowed && row.length > 16)) return false;
    for (int i = 0; i < 16; i++) out[i] = (float)RValue_ToReal(&row.elements[i]);
    return true;
}

bool MatrixType(RValue* args, int* type)
{
    *type = TNGetInt32(args, 0);
    // The range test relies on the matrix types being numbered without gaps from MATRIX_VIEW to
    // MATRIX_WORLD.
    if (*type >= MATRIX_VIEW && *type <= MATRIX_WORLD) return true;
    Fatal("Illegal matrix type");
    return false;
}

// The four floats of the projection builders.
void ReadFour(RValue* args, float* values)
{
    for (int i = 0; i < 4; i++) values[i] = TNGetFloat(args, i);
}

}  // namespace

void F_MatrixGet(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int type;
    if (!MatrixType(args, &type)) return;
    float matrix[16];
    GR_GetMatrix(type, matrix);
    SetMatrixResult(result, matrix);
}

void F_MatrixSet(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    int type;
    if (!MatrixType(args, &type)) return;
    float matrix[16];
    // The count is tested first so that args[1] is not read when only the type was passed.
    if (argc < 2 || !ReadMatrix(&args[1], matrix)) {
        Fatal("Illegal matrix");
        return;
    }
    GR_SetMatrix(type, matrix);
}

void F_MatrixBuildIdentity(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    float matrix[16];
    Matrix_Identity(matrix);
    SetMatrixResult(result, matrix);
}

// Arguments are position, three angles in degrees and three scales. With row vectors the matrix
// rotates about y, then x, then z, scales along the axes and moves last.
void F_MatrixBuild(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 9) {
        Fatal("Illegal argument count or type");
        return;
    }
    for (int i = 0; i < 9; i++) {
        // Only KIND_REAL passes; the check covers all nine arguments before any is used.
        if (args[i].kind != KIND_REAL) {
            Fatal("Illegal argument type");
            return;
        }
    }
    // The angles are negated, which reverses the sense of rotation.
    float a = -TNGetFloat(args, 3) * DEGREES_TO_RADIANS;
    float b = -TNGetFloat(args, 4) * DEGREES_TO_RADIANS;
    float c = -TNGetFloat(args, 5) * DEGREES_TO_RADIANS;
    float sx = TNGetFloat(args, 6), sy = TNGetFloat(args, 7), sz = TNGetFloat(args, 8);
    float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c), cc = std::cos(c);
    float sasc = sa * sc, sacc = sa * cc;
    // Each scale multiplies a column, so it acts after the rotation. With a third angle of 90 and
    // the others 0, sc is -1 and cc about 0: the first row becomes 0, -sy, 0, 0, and the point (1,
    // 0, 0) goes to (0, -sy, 0) before the move.
    const float m[16] = {
        sx * (cb * cc - sasc * sb), sy * (cb * sc + sb * sacc), sz * (ca * -sb), 0,
        -(sx * (ca * sc)),          sy * (ca * cc),             sz * sa,         0,
        sx * (sb * cc + cb * sasc), sy * (sb * sc - cb * sacc), sz * (ca * cb),  0,
        TNGetFloat(args, 0),        TNGetFloat(args, 1),        TNGetFloat(args, 2), 1,
    };
    SetMatrixResult(result, m);
}

void F_MatrixBuildLookAt(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float from[3], to[3], up[3];
    // The nine arguments are three triples: from at 0 to 2, to at 3 to 5, up at 6 to 8.
    for (int i = 0; i < 3; i++) {
        from[i] = TNGetFloat(args, i);
        to[i] = TNGetFloat(args, 3 + i);
        up[i] = TNGetFloat(args, 6 + i);
    }
    float matrix[16];
    Matrix_BuildLookAt(matrix, from, to, up);
    SetMatrixResult(result, matrix);
}

void F_MatrixBuildProjectionOrtho(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float v[4], matrix[16];
    ReadFour(args, v);
    Matrix_BuildOrtho(matrix, v[0], v[1], v[2], v[3]);
    SetMatrixResult(result, matrix);
}

void F_MatrixBuildProjectionPerspective(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float v[4], matrix[16];
    ReadFour(args, v);
    // Refused before the builder runs; the result is then not written.
    if (v[0] == 0.0f || v[1] == 0.0f) {
        Fatal("matrix_build_projection_perspective() - can't have width or height of zero");
        return;
    }
    Matrix_BuildPerspective(matrix, v[0], v[1], v[2], v[3]);
    SetMatrixResult(result, matrix);
}

void F_MatrixBuildProjectionPerspectiveFOV(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float v[4], matrix[16];
    ReadFour(args, v);
    if (v[0] == 0.0f || v[1] == 0.0f) {
        Fatal("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
        return;
    }
    // Only the field of view is an angle, so only it is converted to radians.
    Matrix_BuildPerspectiveFOV(matrix, v[0] * DEGREES_TO_RADIANS, v[1], v[2], v[3]);
    SetMatrixResult(result, matrix);
}

void F_MatrixMultiply(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 2) {
        Fatal("Illegal argument count");
        return;
    }
    if (args[0].kind != KIND_ARRAY || args[1].kind != KIND_ARRAY) {
        Fatal("Illegal argument type");
        return;
    }
    float a[16], b[16], product[16];
    // Both rows must hold exactly 16 values here, unlike in the vertex transform.
    if (!ReadMatrix(&args[0], a) || !ReadMatrix(&args[1], b)) {
        Fatal("Illegal matrix");
        return;
    }
    // The first argument is the left factor; swapping the two generally gives a different matrix.
    Matrix_Multiply(product, a, b);
    SetMatrixResult(result, product);
}

void F_MatrixTransformVertex(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1 || args[0].kind != KIND_ARRAY) {
        Fatal("Illegal argument type");
        return;
    }
    float m[16];
    // Accepts a longer first row and uses its first 16 values.
    if (!ReadMatrix(&args[0], m, true)) {
        Fatal("Illegal matrix");
        return;
    }
    float x = TNGetFloat(args, 1), y = TNGetFloat(args, 2), z = TNGetFloat(args, 3);
    // Treats the point as a row vector with a fourth component of 1 and does not divide
    // afterwards. For an identity matrix with 10 in m[12], the point (1, 2, 3) becomes (11, 2, 3).
    const float point[3] = {m[12] + x * m[0] + y * m[4] + z * m[8], m[13] + x * m[1] + y * m[5] + z * m[9],
                            m[14] + x * m[2] + y * m[6] + z * m[10]};
    SetMatrixResult(result, point, 3);
}

// Takes the planes from the current view and projection matrices. They do not follow later matrix
// changes, so a script has to call this again after one.
void F_FrustumBuild(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    float view[16], projection[16], m[16];
    GR_GetMatrix(MATRIX_VIEW, view);
    GR_GetMatrix(MATRIX_PROJECTION, projection);
    // View comes first because points are row vectors: they pass through the view and then the
    // projection.
    Matrix_Multiply(m, view, projection);
    // Column k of the combined matrix.
    auto column = [&m](int k, int i) { return m[4 * i + k]; };
    // Each plane is C3 + sign x Ck (C2 alone for near).
    const struct {
        // k selects the column, sign the side, and alone leaves out column 3.
        int k;
        float sign;
        bool alone;
    } PLANES[6] = {{0, 1, false}, {0, -1, false}, {1, -1, false}, {1, 1, false}, {2, 1, true}, {2, -1, false}};
    for (int p = 0; p < 6; p++) {
        float* plane = g_GfxMatrices.frustumPlanes[p];
        for (int i = 0; i < 4; i++) {
            float own = PLANES[p].sign * column(PLANES[p].k, i);
            plane[i] = PLANES[p].alone ? own : column(3, i) + own;
        }
        float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        for (int i = 0; i < 3; i++) plane[i] /= length;
    }
    RValue_SetReal(result, 0);
}

void F_FrustumTestSphere(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1), z = TNGetFloat(args, 2), radius = TNGetFloat(args, 3);
    // One plane with a sum below zero settles the answer as 0; the remaining planes are then
    // skipped.
    for (const float* plane : g_GfxMatrices.frustumPlanes) {
        if (plane[0] * x + plane[1] * y + plane[2] * z + plane[3] + radius < 0.0f) {
            RValue_SetReal(result, 0);
            return;
        }
    }
    RValue_SetReal(result, 1);
}

// ---- The matrix stack ----

void F_MatrixStackPush(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    MatrixStackRecord& stack = g_GfxMatrices.stack;
    // top is the index of the highest entry, and entry 0 is the base, so MATRIX_STACK_SIZE - 1
    // pushes fit.
    if (stack.top >= MATRIX_STACK_SIZE - 1) {
        Fatal("matrix_stack_push() - stack is full");
        return;
    }
    float matrix[16];
    if (argc >= 1) {
        // A non-array is only a non-fatal error, while an array that is no valid matrix is fatal.
        // Both come before top moves, so a refused push leaves the stack as it was.
        if (RValue_Kind(&args[0]) != KIND_ARRAY) {
            Error_Report("matrix_stack_push() - argument must be matrix", 0);
            return;
        }
        if (!ReadMatrix(&args[0], matrix)) {
            Fatal("matrix_stack_multiply() - matrix not valid");
            return;
        }
    }
    stack.top++;
    float* below = stack.entries[stack.top - 1];
    if (argc >= 1) {
        // The new top is the entry below times the argument, so it already holds the whole chain
        // of matrices. Without an argument the entry below is copied.
        Matrix_Multiply(stack.entries[stack.top], below, matrix);
    } else {
        memcpy(stack.entries[stack.top], below, sizeof stack.entries[0]);
    }
}

void F_MatrixStackPop(RValue*, CInstance*, CInstance*, int, RValue*)
{
    // Popping an empty stack is no error; it restores the identity base.
    if (g_GfxMatrices.stack.top <= 0) {
        g_GfxMatrices.stack.top = 0;
        MatrixStack_SetBase();
        return;
    }
    g_GfxMatrices.stack.top--;
}

void F_MatrixStackSet(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc == 1 && RValue_Kind(&args[0]) == KIND_ARRAY) {
        Fatal("matrix_stack_set() - Illegal matrix");
    } else {
        Error_Report("matrix_stack_set() - expects matrix", 0);
    }
}

void F_MatrixStackClear(RValue*, CInstance*, CInstance*, int, RValue*)
{
    // Entries above the base keep their old contents, but a push overwrites its entry before it
    // can be read.
    g_GfxMatrices.stack.top = 0;
    MatrixStack_SetBase();
}

void F_MatrixStackTop(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // On an empty stack this is the base entry.
    SetMatrixResult(result, g_GfxMatrices.stack.entries[g_GfxMatrices.stack.top]);
}

void F_MatrixStackIsEmpty(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // The base does not count as an entry, so a cleared stack answers 1.
    RValue_SetReal(result, g_GfxMatrices.stack.top == 0 ? 1 : 0);
}
