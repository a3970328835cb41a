// The GL function table: see the header.
#include "gpu/GLFunctions.h"

GLFunctionTable GL;

void GLFunctions_LoadGLES2()
{
#define LC_GL_LOAD(ret, name, params, ...) GL.name = gl##name;
    LC_GL_FUNCTIONS(LC_GL_LOAD)
#undef LC_GL_LOAD
}
