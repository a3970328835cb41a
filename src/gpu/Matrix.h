// 4x4 matrix arithmetic of the graphics layer: 16 floats in row-major order
// used with row vectors, so a point (x, y, z, 1) is the row vector times the
// matrix, the translation lives in elements 12..14 and "A, then B" is A x B.
// Left-handed; projections map view depth near..far to 0..1 looking down +z.
// Rotation builders take degrees.
#pragma once

// dest := a x b; dest must be neither a nor b.
void Matrix_Multiply(float* dest, const float* a, const float* b);
void Matrix_Identity(float* dest);
void Matrix_BuildLookAt(float* dest, const float* from, const float* to, const float* up);
void Matrix_BuildRotationX(float* dest, float degrees);
void Matrix_BuildRotationY(float* dest, float degrees);
void Matrix_BuildRotationZ(float* dest, float degrees);
// Normalises the caller's axis in place; turns the other way from the three
// axis builders for the same angle.
void Matrix_BuildRotationAxis(float* dest, float* axis, float degrees);
// The identity when fov, aspect or near - far is 0.
void Matrix_BuildPerspectiveFOV(float* dest, float fov, float aspect, float nearZ, float farZ);
// The identity when width, height or near - far is 0.
void Matrix_BuildPerspective(float* dest, float width, float height, float nearZ, float farZ);
void Matrix_BuildOrtho(float* dest, float width, float height, float nearZ, float farZ);
// Inverts in place: 1, or 0 with the matrix unchanged when it has no inverse.
int Matrix_Inverse(float* matrix);
