// The one table of OpenGL ES 2 entry points: every GL call of the runner goes
// through GL.<Name>(...) (glEnable is GL.Enable), so a test can swap in
// wrappers that count or record calls, or fake a query. The table is filled
// once the context is current (GLFunctions_LoadGLES2); before that every entry
// is null and nothing may call it.
#pragma once

#include <GLES2/gl2.h>

// X(return type, name without the gl prefix, (parameters), argument names...)
// for every OpenGL ES 2.0 function, in the order of the GLES2 header.
#define LC_GL_FUNCTIONS(X) \
    X(void, ActiveTexture, (GLenum texture), texture) \
    X(void, AttachShader, (GLuint program, GLuint shader), program, shader) \
    X(void, BindAttribLocation, (GLuint program, GLuint index, const GLchar *name), program, index, name) \
    X(void, BindBuffer, (GLenum target, GLuint buffer), target, buffer) \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer), target, framebuffer) \
    X(void, BindRenderbuffer, (GLenum target, GLuint renderbuffer), target, renderbuffer) \
    X(void, BindTexture, (GLenum target, GLuint texture), target, texture) \
    X(void, BlendColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), red, green, blue, alpha) \
    X(void, BlendEquation, (GLenum mode), mode) \
    X(void, BlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha), modeRGB, modeAlpha) \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor), sfactor, dfactor) \
    X(void, BlendFuncSeparate, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha), sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha) \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void *data, GLenum usage), target, size, data, usage) \
    X(void, BufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void *data), target, offset, size, data) \
    X(GLenum, CheckFramebufferStatus, (GLenum target), target) \
    X(void, Clear, (GLbitfield mask), mask) \
    X(void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), red, green, blue, alpha) \
    X(void, ClearDepthf, (GLfloat d), d) \
    X(void, ClearStencil, (GLint s), s) \
    X(void, ColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), red, green, blue, alpha) \
    X(void, CompileShader, (GLuint shader), shader) \
    X(void, CompressedTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const void *data), target, level, internalformat, width, height, border, imageSize, data) \
    X(void, CompressedTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const void *data), target, level, xoffset, yoffset, width, height, format, imageSize, data) \
    X(void, CopyTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border), target, level, internalformat, x, y, width, height, border) \
    X(void, CopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height), target, level, xoffset, yoffset, x, y, width, height) \
    X(GLuint, CreateProgram, ()) \
    X(GLuint, CreateShader, (GLenum type), type) \
    X(void, CullFace, (GLenum mode), mode) \
    X(void, DeleteBuffers, (GLsizei n, const GLuint *buffers), n, buffers) \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint *framebuffers), n, framebuffers) \
    X(void, DeleteProgram, (GLuint program), program) \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint *renderbuffers), n, renderbuffers) \
    X(void, DeleteShader, (GLuint shader), shader) \
    X(void, DeleteTextures, (GLsizei n, const GLuint *textures), n, textures) \
    X(void, DepthFunc, (GLenum func), func) \
    X(void, DepthMask, (GLboolean flag), flag) \
    X(void, DepthRangef, (GLfloat n, GLfloat f), n, f) \
    X(void, DetachShader, (GLuint program, GLuint shader), program, shader) \
    X(void, Disable, (GLenum cap), cap) \
    X(void, DisableVertexAttribArray, (GLuint index), index) \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), mode, first, count) \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void *indices), mode, count, type, indices) \
    X(void, Enable, (GLenum cap), cap) \
    X(void, EnableVertexAttribArray, (GLuint index), index) \
    X(void, Finish, ()) \
    X(void, Flush, ()) \
    X(void, FramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer), target, attachment, renderbuffertarget, renderbuffer) \
    X(void, FramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), target, attachment, textarget, texture, level) \
    X(void, FrontFace, (GLenum mode), mode) \
    X(void, GenBuffers, (GLsizei n, GLuint *buffers), n, buffers) \
    X(void, GenerateMipmap, (GLenum target), target) \
    X(void, GenFramebuffers, (GLsizei n, GLuint *framebuffers), n, framebuffers) \
    X(void, GenRenderbuffers, (GLsizei n, GLuint *renderbuffers), n, renderbuffers) \
    X(void, GenTextures, (GLsizei n, GLuint *textures), n, textures) \
    X(void, GetActiveAttrib, (GLuint program, GLuint index, GLsizei bufSize, GLsizei *length, GLint *size, GLenum *type, GLchar *name), program, index, bufSize, length, size, type, name) \
    X(void, GetActiveUniform, (GLuint program, GLuint index, GLsizei bufSize, GLsizei *length, GLint *size, GLenum *type, GLchar *name), program, index, bufSize, length, size, type, name) \
    X(void, GetAttachedShaders, (GLuint program, GLsizei maxCount, GLsizei *count, GLuint *shaders), program, maxCount, count, shaders) \
    X(GLint, GetAttribLocation, (GLuint program, const GLchar *name), program, name) \
    X(void, GetBooleanv, (GLenum pname, GLboolean *data), pname, data) \
    X(void, GetBufferParameteriv, (GLenum target, GLenum pname, GLint *params), target, pname, params) \
    X(GLenum, GetError, ()) \
    X(void, GetFloatv, (GLenum pname, GLfloat *data), pname, data) \
    X(void, GetFramebufferAttachmentParameteriv, (GLenum target, GLenum attachment, GLenum pname, GLint *params), target, attachment, pname, params) \
    X(void, GetIntegerv, (GLenum pname, GLint *data), pname, data) \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint *params), program, pname, params) \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei *length, GLchar *infoLog), program, bufSize, length, infoLog) \
    X(void, GetRenderbufferParameteriv, (GLenum target, GLenum pname, GLint *params), target, pname, params) \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint *params), shader, pname, params) \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *infoLog), shader, bufSize, length, infoLog) \
    X(void, GetShaderPrecisionFormat, (GLenum shadertype, GLenum precisiontype, GLint *range, GLint *precision), shadertype, precisiontype, range, precision) \
    X(void, GetShaderSource, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *source), shader, bufSize, length, source) \
    X(const GLubyte *, GetString, (GLenum name), name) \
    X(void, GetTexParameterfv, (GLenum target, GLenum pname, GLfloat *params), target, pname, params) \
    X(void, GetTexParameteriv, (GLenum target, GLenum pname, GLint *params), target, pname, params) \
    X(void, GetUniformfv, (GLuint program, GLint location, GLfloat *params), program, location, params) \
    X(void, GetUniformiv, (GLuint program, GLint location, GLint *params), program, location, params) \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar *name), program, name) \
    X(void, GetVertexAttribfv, (GLuint index, GLenum pname, GLfloat *params), index, pname, params) \
    X(void, GetVertexAttribiv, (GLuint index, GLenum pname, GLint *params), index, pname, params) \
    X(void, GetVertexAttribPointerv, (GLuint index, GLenum pname, void **pointer), index, pname, pointer) \
    X(void, Hint, (GLenum target, GLenum mode), target, mode) \
    X(GLboolean, IsBuffer, (GLuint buffer), buffer) \
    X(GLboolean, IsEnabled, (GLenum cap), cap) \
    X(GLboolean, IsFramebuffer, (GLuint framebuffer), framebuffer) \
    X(GLboolean, IsProgram, (GLuint program), program) \
    X(GLboolean, IsRenderbuffer, (GLuint renderbuffer), renderbuffer) \
    X(GLboolean, IsShader, (GLuint shader), shader) \
    X(GLboolean, IsTexture, (GLuint texture), texture) \
    X(void, LineWidth, (GLfloat width), width) \
    X(void, LinkProgram, (GLuint program), program) \
    X(void, PixelStorei, (GLenum pname, GLint param), pname, param) \
    X(void, PolygonOffset, (GLfloat factor, GLfloat units), factor, units) \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels), x, y, width, height, format, type, pixels) \
    X(void, ReleaseShaderCompiler, ()) \
    X(void, RenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), target, internalformat, width, height) \
    X(void, SampleCoverage, (GLfloat value, GLboolean invert), value, invert) \
    X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height), x, y, width, height) \
    X(void, ShaderBinary, (GLsizei count, const GLuint *shaders, GLenum binaryFormat, const void *binary, GLsizei length), count, shaders, binaryFormat, binary, length) \
    X(void, ShaderSource, (GLuint shader, GLsizei count, const GLchar *const*string, const GLint *length), shader, count, string, length) \
    X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask), func, ref, mask) \
    X(void, StencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask), face, func, ref, mask) \
    X(void, StencilMask, (GLuint mask), mask) \
    X(void, StencilMaskSeparate, (GLenum face, GLuint mask), face, mask) \
    X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass), fail, zfail, zpass) \
    X(void, StencilOpSeparate, (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass), face, sfail, dpfail, dppass) \
    X(void, TexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void *pixels), target, level, internalformat, width, height, border, format, type, pixels) \
    X(void, TexParameterf, (GLenum target, GLenum pname, GLfloat param), target, pname, param) \
    X(void, TexParameterfv, (GLenum target, GLenum pname, const GLfloat *params), target, pname, params) \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param), target, pname, param) \
    X(void, TexParameteriv, (GLenum target, GLenum pname, const GLint *params), target, pname, params) \
    X(void, TexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void *pixels), target, level, xoffset, yoffset, width, height, format, type, pixels) \
    X(void, Uniform1f, (GLint location, GLfloat v0), location, v0) \
    X(void, Uniform1fv, (GLint location, GLsizei count, const GLfloat *value), location, count, value) \
    X(void, Uniform1i, (GLint location, GLint v0), location, v0) \
    X(void, Uniform1iv, (GLint location, GLsizei count, const GLint *value), location, count, value) \
    X(void, Uniform2f, (GLint location, GLfloat v0, GLfloat v1), location, v0, v1) \
    X(void, Uniform2fv, (GLint location, GLsizei count, const GLfloat *value), location, count, value) \
    X(void, Uniform2i, (GLint location, GLint v0, GLint v1), location, v0, v1) \
    X(void, Uniform2iv, (GLint location, GLsizei count, const GLint *value), location, count, value) \
    X(void, Uniform3f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2), location, v0, v1, v2) \
    X(void, Uniform3fv, (GLint location, GLsizei count, const GLfloat *value), location, count, value) \
    X(void, Uniform3i, (GLint location, GLint v0, GLint v1, GLint v2), location, v0, v1, v2) \
    X(void, Uniform3iv, (GLint location, GLsizei count, const GLint *value), location, count, value) \
    X(void, Uniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3), location, v0, v1, v2, v3) \
    X(void, Uniform4fv, (GLint location, GLsizei count, const GLfloat *value), location, count, value) \
    X(void, Uniform4i, (GLint location, GLint v0, GLint v1, GLint v2, GLint v3), location, v0, v1, v2, v3) \
    X(void, Uniform4iv, (GLint location, GLsizei count, const GLint *value), location, count, value) \
    X(void, UniformMatrix2fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat *value), location, count, transpose, value) \
    X(void, UniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat *value), location, count, transpose, value) \
    X(void, UniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat *value), location, count, transpose, value) \
    X(void, UseProgram, (GLuint program), program) \
    X(void, ValidateProgram, (GLuint program), program) \
    X(void, VertexAttrib1f, (GLuint index, GLfloat x), index, x) \
    X(void, VertexAttrib1fv, (GLuint index, const GLfloat *v), index, v) \
    X(void, VertexAttrib2f, (GLuint index, GLfloat x, GLfloat y), index, x, y) \
    X(void, VertexAttrib2fv, (GLuint index, const GLfloat *v), index, v) \
    X(void, VertexAttrib3f, (GLuint index, GLfloat x, GLfloat y, GLfloat z), index, x, y, z) \
    X(void, VertexAttrib3fv, (GLuint index, const GLfloat *v), index, v) \
    X(void, VertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), index, x, y, z, w) \
    X(void, VertexAttrib4fv, (GLuint index, const GLfloat *v), index, v) \
    X(void, VertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void *pointer), index, size, type, normalized, stride, pointer) \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height), x, y, width, height)

// Declares a table of function pointers by expanding the entry-point list once, giving one member
// per OpenGL ES 2 function. GLFunctions_LoadGLES2 expands the same list to assign each member from
// the library function of that name, so declaration and loading cannot drift apart. Callers go
// through the shared GL object, which makes any single entry replaceable at run time. Loading has
// to come before the first call, and a later load overwrites entries that were replaced.
struct GLFunctionTable {
// Turns one list entry into one member: X(void, ActiveTexture, (GLenum texture), texture) becomes
// void (*ActiveTexture) (GLenum texture). The parameter list keeps its own parentheses so that its
// commas do not split the macro argument. The trailing argument names fall into the variadic part
// and go unused here; they serve expansions that forward a call, such as a wrapper. Entries
// without parameters, like Finish, simply leave them out.
#define LC_GL_DECLARE(ret, name, params, ...) ret (*name) params;
    // Members appear in list order, so a function added to the list becomes a member here and is
    // loaded without further edits. Its return type and parameters must agree with the GLES2
    // header, or the assignment in the loader does not compile. Adding or moving an entry shifts
    // the members after it, so everything that includes this header has to be rebuilt together.
    LC_GL_FUNCTIONS(LC_GL_DECLARE)
#undef LC_GL_DECLARE
};

// The single instance, shared by all callers. As a global without an initialiser it starts zeroed,
// so each pointer is null until the loader has run. A test that replaces an entry changes it for
// the whole program and should keep the old pointer to put back afterwards.
extern GLFunctionTable GL;

// Fills the table with the entry points of the linked GLES2 library.
void GLFunctions_LoadGLES2();
