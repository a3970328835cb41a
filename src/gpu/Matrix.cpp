// Matrix arithmetic: see the header.
#include "gpu/Matrix.h"

#include <cmath>
#include <cstring>

// Builds and combines 4x4 float matrices in arrays the caller owns, and keeps no state between
// calls. Each builder writes all 16 elements, mostly by zeroing dest first and then setting the
// few that matter, so dest needs no preparation. The look-at builder derives three perpendicular
// axes with the vector helpers, the rotations fill in sines and cosines, and the projections fall
// back to the identity where they would divide by zero. Transforms are joined by multiplying, and
// the inverse works in place through a temporary.
static const float DEGREES_TO_RADIANS = 0.017453292f;

void Matrix_Identity(float* dest)
{
    // All-zero bytes are 0.0f in IEEE floats, which lets memset clear the elements.
    memset(dest, 0, 16 * sizeof(float));
    dest[0] = dest[5] = dest[10] = dest[15] = 1.0f;
}

void Matrix_Multiply(float* dest, const float* a, const float* b)
{
    for (int r = 0; r < 4; r++) {
        for (int k = 0; k < 4; k++) {
            float sum = 0.0f;
            // Row r of a meets column k of b. Results are stored while later elements still read
            // both inputs, which is why dest may not share memory with either.
            for (int j = 0; j < 4; j++) sum += a[r * 4 + j] * b[j * 4 + k];
            dest[r * 4 + k] = sum;
        }
    }
}

static void Normalise(float* v)
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector has no direction and stays zero, where dividing would fill it with NaN.
    if (length == 0.0f) return;
    for (int i = 0; i < 3; i++) v[i] /= length;
}

static void Cross(float* dest, const float* a, const float* b)
{
    // dest must be a different array from a and b, since dest[0] is stored before a[0] and b[0]
    // are read for the other two.
    dest[0] = a[1] * b[2] - a[2] * b[1];
    dest[1] = a[2] * b[0] - a[0] * b[2];
    dest[2] = a[0] * b[1] - a[1] * b[0];
}

static float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Matrix_BuildLookAt(float* dest, const float* from, const float* to, const float* up)
{
    // The view axis points from the eye towards the target, which makes depth grow with distance.
    float z[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    Normalise(z);
    // Normalise writes in place, so the caller's const up vector is copied first.
    float upUnit[3] = {up[0], up[1], up[2]};
    Normalise(upUnit);
    float x[3], y[3];
    // The operand order fixes the handedness: up (0, 1, 0) with z (0, 0, 1) gives x = (1, 0, 0),
    // and swapping them would mirror the view. If up is parallel to z, or from equals to, x and y
    // come out zero and so do their columns.
    Cross(x, upUnit, z);
    Normalise(x);
    // The up vector need not be perpendicular to the view direction; y is rebuilt here from z and
    // x so that all three axes are.
    Cross(y, z, x);
    Normalise(y);
    memset(dest, 0, 16 * sizeof(float));
    for (int row = 0; row < 3; row++) {
        // The axes go into columns, so a row vector times the matrix yields its dot product with
        // each axis.
        dest[row * 4 + 0] = x[row];
        dest[row * 4 + 1] = y[row];
        dest[row * 4 + 2] = z[row];
    }
    // Moves the eye to the origin, measured along the new axes. With from (0, 0, -5) looking at
    // the origin, z is (0, 0, 1) and dest[14] is 5, so the origin ends up at depth 5.
    dest[12] = -Dot(x, from);
    dest[13] = -Dot(y, from);
    dest[14] = -Dot(z, from);
    dest[15] = 1.0f;
}

// Zeroes dest with element 15 at 1.
static void Clear(float* dest)
{
    memset(dest, 0, 16 * sizeof(float));
    dest[15] = 1.0f;
}

void Matrix_BuildRotationX(float* dest, float degrees)
{
    float angle = degrees * DEGREES_TO_RADIANS, c = std::cos(angle), s = std::sin(angle);
    Clear(dest);
    dest[0] = 1.0f;
    dest[5] = c;
    // At 90 degrees the row vector (0, 1, 0) becomes (0, 0, -1).
    dest[6] = -s;
    dest[9] = s;
    dest[10] = c;
}

void Matrix_BuildRotationY(float* dest, float degrees)
{
    float angle = degrees * DEGREES_TO_RADIANS, c = std::cos(angle), s = std::sin(angle);
    Clear(dest);
    dest[0] = c;
    // At 90 degrees (1, 0, 0) becomes (0, 0, 1).
    dest[2] = s;
    dest[5] = 1.0f;
    dest[8] = -s;
    dest[10] = c;
}

void Matrix_BuildRotationZ(float* dest, float degrees)
{
    float angle = degrees * DEGREES_TO_RADIANS, c = std::cos(angle), s = std::sin(angle);
    Clear(dest);
    dest[0] = c;
    // At 90 degrees (1, 0, 0) becomes (0, -1, 0).
    dest[1] = -s;
    dest[4] = s;
    dest[5] = c;
    dest[10] = 1.0f;
}

void Matrix_BuildRotationAxis(float* dest, float* axis, float degrees)
{
    // The formula below holds only for a unit axis. A zero axis stays zero and leaves a uniform
    // scale by the cosine.
    Normalise(axis);
    float angle = degrees * DEGREES_TO_RADIANS, c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    float x = axis[0], y = axis[1], z = axis[2];
    Clear(dest);
    dest[0] = c + t * x * x;
    // For the axis (0, 0, 1) at 90 degrees this is 1, so (1, 0, 0) becomes (0, 1, 0), opposite to
    // the Z builder.
    dest[1] = t * x * y + s * z;
    dest[2] = t * x * z - s * y;
    dest[4] = t * x * y - s * z;
    dest[5] = c + t * y * y;
    dest[6] = t * y * z + s * x;
    dest[8] = t * x * z + s * y;
    dest[9] = t * y * z - s * x;
    dest[10] = c + t * z * z;
}

// The depth row shared by the perspective builders.
static void PerspectiveDepth(float* dest, float nearZ, float farZ)
{
    // Must run after Clear, whose 1 in element 15 is replaced by 0 so that w becomes the view
    // depth. With near 1 and far 101, elements 10 and 14 are 1.01 and -1.01: depth 1 gives 0 / 1 =
    // 0 and depth 101 gives 101 / 101 = 1.
    dest[10] = farZ / (farZ - nearZ);
    dest[11] = 1.0f;
    dest[14] = -nearZ * farZ / (farZ - nearZ);
    dest[15] = 0.0f;
}

void Matrix_BuildPerspectiveFOV(float* dest, float fov, float aspect, float nearZ, float farZ)
{
    if (fov == 0.0f || aspect == 0.0f || nearZ == farZ) {
        Matrix_Identity(dest);
        return;
    }
    // The field of view is vertical and in radians, unlike the rotation angles. For pi / 2 the
    // tangent is 1, so dest[5] is 1, and an aspect of 2 makes dest[0] 0.5.
    float f = std::tan(fov / 2.0f);
    Clear(dest);
    dest[0] = 1.0f / f / aspect;
    dest[5] = 1.0f / f;
    PerspectiveDepth(dest, nearZ, farZ);
}

void Matrix_BuildPerspective(float* dest, float width, float height, float nearZ, float farZ)
{
    if (width == 0.0f || height == 0.0f || nearZ == farZ) {
        Matrix_Identity(dest);
        return;
    }
    Clear(dest);
    // Width and height are measured at the near plane: x = width / 2 at depth nearZ gives nearZ,
    // and dividing by w = nearZ gives 1, the edge of the view.
    dest[0] = 2.0f * nearZ / width;
    dest[5] = 2.0f * nearZ / height;
    PerspectiveDepth(dest, nearZ, farZ);
}

void Matrix_BuildOrtho(float* dest, float width, float height, float nearZ, float farZ)
{
    if (width == 0.0f || height == 0.0f || nearZ == farZ) {
        Matrix_Identity(dest);
        return;
    }
    Clear(dest);
    dest[0] = 2.0f / width;
    dest[5] = 2.0f / height;
    // Depth is linear here because w stays 1. With near 1 and far 101 the two elements are 0.01
    // and -0.01, taking depth 1 to 0 and depth 101 to 1.
    dest[10] = 1.0f / (farZ - nearZ);
    dest[14] = nearZ / (nearZ - farZ);
}

int Matrix_Inverse(float* m)
{
    // The adjugate is collected apart from m because every cofactor reads original elements, and m
    // must also survive untouched if there is no inverse.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row of m, reusing the cofactors in the first column of inv. For a
    // diagonal of 2, 2, 2, 1 inv[0] is 4 and the determinant 8, so element 0 becomes 4 / 8 = 0.5.
    float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (determinant == 0.0f) return 0;
    float scale = 1.0f / determinant;
    for (int i = 0; i < 16; i++) m[i] = inv[i] * scale;
    return 1;
}
