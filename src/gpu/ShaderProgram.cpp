// Compiled programs: see the header.
#include "gpu/ShaderProgram.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/Console.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "gpu/GLFunctions.h"
#include "gpu/VertexBatch.h"

// Turns shader texts into linked GL programs, records where their inputs live, and controls which
// program is bound. Adding a program compiles, links and tabulates it before it joins the list, so
// a failed one leaves the list as it was. The record keeps its own copies of the texts and
// attribute names, from which restoring can rebuild it under the same index. A requested switch
// waits in the shared state until it is applied, while inGL caches GL's actual binding to skip
// repeated calls. Code that binds programs directly must therefore have that cache forgotten.
ShaderProgramState g_GPUPrograms;

static const char* const CREATE_PROGRAM_FAILED = "Could not create GL program object\n";
static const char* const CREATE_SHADER_FAILED = "Could not create GL shader object\n";

static void SetError(char** errorText, const char* text)
{
    if (errorText == nullptr) return;
    dbg_csol->Output("Copying error %s\n", text);
    // The previous text is freed, so a caller passing errorText must have initialised the pointer
    // it refers to.
    MEMORY_FREE(*errorText);
    *errorText = VM_StrDup(text);
}

// The info log of a shader or program; a reported length of 1 or less reads
// up to 1024 bytes.
static char* InfoLog(GLuint object, bool program)
{
    GLint length = 0;
    if (program) {
        GL.GetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        GL.GetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    if (length <= 1) length = 1024;
    // The extra byte holds the terminator written at log[length]; the fallback length of 1024
    // allocates 1025.
    char* log = (char*)MEMORY_ALLOC((size_t)length + 1);
    if (program) {
        GL.GetProgramInfoLog(object, length, nullptr, log);
    } else {
        GL.GetShaderInfoLog(object, length, nullptr, log);
    }
    log[length] = '\0';
    return log;
}

static GLuint Shader_CompileGL(GLenum type, const char* text, char** errorText)
{
    GLuint shader = GL.CreateShader(type);
    if (shader == 0) {
        SetError(errorText, CREATE_SHADER_FAILED);
        return 0;
    }
    // The null length array tells GL that the text ends at its terminating zero.
    GL.ShaderSource(shader, 1, &text, nullptr);
    GL.CompileShader(shader);
    GLint status = 0;
    GL.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status) return shader;
    char* log = InfoLog(shader, false);
    dbg_csol->Output("Error compiling shader:\n%s\n", log);
    dbg_csol->Output("\n%s\n", text);
    // SetError takes a copy, so the log can be freed right after.
    SetError(errorText, log);
    MEMORY_FREE(log);
    // A failed shader is deleted here, and callers take 0 to mean there is nothing to clean up.
    GL.DeleteShader(shader);
    return 0;
}

static int Components(GLenum type)
{
    switch (type) {
    case GL_INT:
    case GL_FLOAT:
    case GL_BOOL: return 1;
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
    case GL_FLOAT_MAT2: return 2;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
    case GL_FLOAT_MAT3: return 3;
    // Covers the four-component vectors and the 4x4 matrix.
    default: return 4;
    }
}

static int Columns(GLenum type)
{
    switch (type) {
    case GL_FLOAT_MAT2: return 2;
    case GL_FLOAT_MAT3: return 3;
    case GL_FLOAT_MAT4: return 4;
    // Scalars and vectors count as one column, so total is 3 x 1 = 3 for a vec3 and 3 x 3 = 9 for
    // a mat3.
    default: return 1;
    }
}

// Samplers get their units (lc_BaseTexture unit 0, the others in order of
// appearance after it) and the other uniforms their table entries.
static void ShaderProgram_BuildUniformTables(ShaderProgram* p)
{
    // Uniform1i below writes to the bound program, so this one has to be bound first.
    ShaderProgram_UseGL(p->program);
    GLint active = 0;
    GL.GetProgramiv(p->program, GL_ACTIVE_UNIFORMS, &active);
    char name[128];
    int samplers = 0, others = 0;
    bool baseSampler = false;
    // The first pass only counts, to size both tables; the second fills them and must sort the
    // types in the same way. Cube samplers enter neither table.
    for (GLint i = 0; i < active; i++) {
        GLint size = 0;
        GLenum type = 0;
        name[0] = '\0';
        GL.GetActiveUniform(p->program, (GLuint)i, sizeof name, nullptr, &size, &type, name);
        if (type == GL_SAMPLER_2D) {
            samplers++;
            // Only a sampler2D of that name takes unit 0, so the units stay
            // within the table.
            if (strcmp(name, "lc_BaseTexture") == 0) baseSampler = true;
        } else if (type != GL_SAMPLER_CUBE) {
            others++;
        }
    }
    p->samplers = samplers ? (ShaderSampler*)MEMORY_ALLOC(sizeof(ShaderSampler) * (size_t)samplers) : nullptr;
    p->samplerCount = samplers;
    p->uniforms = others ? (ShaderUniform*)MEMORY_ALLOC(sizeof(ShaderUniform) * (size_t)others) : nullptr;
    p->uniformCount = others;
    // Unit 0 is held back only when the base sampler exists. Samplers A, lc_BaseTexture, B get
    // units 1, 0, 2; without the base one, A and B get 0 and 1. The units thus run without gaps
    // and double as table positions.
    int nextUnit = baseSampler ? 1 : 0, uniform = 0;
    for (GLint i = 0; i < active; i++) {
        GLint size = 0;
        GLenum type = 0;
        name[0] = '\0';
        GL.GetActiveUniform(p->program, (GLuint)i, sizeof name, nullptr, &size, &type, name);
        GLint location = GL.GetUniformLocation(p->program, name);
        if (type == GL_SAMPLER_2D) {
            int unit = strcmp(name, "lc_BaseTexture") == 0 ? 0 : nextUnit++;
            ShaderSampler& entry = p->samplers[unit];
            entry.name = VM_StrDup(name);
            entry.location = location;
            entry.unit = unit;
            // The program object keeps this value, so the unit need not be sent again at each
            // switch.
            GL.Uniform1i(location, unit);
        } else if (type != GL_SAMPLER_CUBE) {
            ShaderUniform& entry = p->uniforms[uniform++];
            entry.name = VM_StrDup(name);
            entry.location = location;
            entry.type = (int32_t)type;
            entry.components = Components(type);
            entry.columns = Columns(type);
            entry.total = entry.components * entry.columns;
            entry.arraySize = size;
        }
    }
    // Leaves no program bound and inGL at 0, so the next use of a real program does reach GL.
    ShaderProgram_UseGL(0);
}

int ShaderProgram_AttributeUsage(const char* name)
{
    if (strcmp(name, "in_Position") == 0) return 1;
    // Both spellings count as colour, with or without a number.
    for (const char* colour : {"in_Colour", "in_Color"}) {
        size_t length = strlen(colour);
        if (strncmp(name, colour, length) != 0) continue;
        const char* rest = name + length;
        if (*rest == '\0') return 2;
        // in_Colour0 .. in_Colour16
        char* end = nullptr;
        long number = strtol(rest, &end, 10);
        // The digit test comes first because strtol would also accept spaces and signs. in_Colour7
        // is a colour, whereas in_Colour07, in_Colour17 and in_Colour7x fall through to usage 4.
        if (rest[0] >= '0' && rest[0] <= '9' && *end == '\0' && number <= 16 &&
            (rest[0] != '0' || rest[1] == '\0')) {
            return 2;
        }
    }
    if (strcmp(name, "in_Normal") == 0) return 3;
    return 4;
}

static void ShaderProgram_BindAttributes(ShaderProgram* p, int count, const char* const* names)
{
    size_t bytes = sizeof(int32_t) * (size_t)count;
    p->attributeLocations = (int32_t*)MEMORY_ALLOC(bytes);
    p->attributeUsages = (int32_t*)MEMORY_ALLOC(bytes);
    p->attributeUsageIndices = (int32_t*)MEMORY_ALLOC(bytes);
    p->attributeCount = count;
    for (int i = 0; i < count; i++) {
        const char* name = names[i] ? names[i] : "";
        p->attributeLocations[i] = GL.GetAttribLocation(p->program, name);
        p->attributeUsages[i] = ShaderProgram_AttributeUsage(name);
        int index = 0;
        // Counts the earlier attributes with the same usage. Declaring in_Position,
        // in_TextureCoord and in_Extra gives usages 1, 4, 4 and indices 0, 0, 1, which tells the
        // last two apart.
        for (int k = 0; k < i; k++) index += p->attributeUsages[k] == p->attributeUsages[i];
        p->attributeUsageIndices[i] = index;
    }
}

static void FindLocations(ShaderProgram* p)
{
    GLuint program = p->program;
    // GL answers -1 for a name the linked program does not use, so these fields can be -1 in a
    // working program.
    p->positionAt = GL.GetAttribLocation(program, "in_Position");
    p->normalAt = GL.GetAttribLocation(program, "in_Normal");
    p->texCoordAt = GL.GetAttribLocation(program, "in_TextureCoord");
    p->colourAt = GL.GetAttribLocation(program, "in_Colour");
    struct Named {
        int32_t* at;
        const char* name;
    };
    // Pairs each field with its GLSL name, so a further built-in uniform needs a field and one row
    // here.
    const Named uniforms[] = {
        {&p->matricesAt, "lc_Matrices"},
        {&p->baseTextureAt, "lc_BaseTexture"},
        {&p->lightingEnabledAt, "lc_LightingEnabled"},
        {&p->vsFogEnabledAt, "lc_VS_FogEnabled"},
        {&p->fogStartAt, "lc_FogStart"},
        {&p->rcpFogRangeAt, "lc_RcpFogRange"},
        {&p->psFogEnabledAt, "lc_PS_FogEnabled"},
        {&p->fogColourAt, "lc_FogColour"},
        {&p->alphaTestEnabledAt, "lc_AlphaTestEnabled"},
        {&p->alphaRefValueAt, "lc_AlphaRefValue"},
        {&p->ambientAt, "u_LightEnv.ambientcol"},
        {&p->dirLightsDirAt, "u_LightEnv.m_dirLights_dir"},
        {&p->dirLightsColourAt, "u_LightEnv.m_dirLights_diffusecol"},
        {&p->pointLightsPosRangeAt, "u_LightEnv.m_pointLights_posrange"},
        {&p->pointLightsColourAt, "u_LightEnv.m_pointLights_diffusecol"},
    };
    for (const Named& uniform : uniforms) *uniform.at = GL.GetUniformLocation(program, uniform.name);
}

static void DeleteObjects(ShaderProgram* p)
{
    // Both 0 and SHADER_NO_OBJECT mean there is no GL object to delete.
    if (p->program != SHADER_NO_OBJECT && p->program != 0) {
        // GL may give the freed name to a later program, and a stale cache would then skip binding
        // it.
        if (p->program == g_GPUPrograms.inGL) g_GPUPrograms.inGL = ~0u;
        GL.DeleteProgram(p->program);
    }
    if (p->vertexShader != SHADER_NO_OBJECT && p->vertexShader != 0) GL.DeleteShader(p->vertexShader);
    if (p->fragmentShader != SHADER_NO_OBJECT && p->fragmentShader != 0) GL.DeleteShader(p->fragmentShader);
    // Zeroed names make a second call harmless, as happens when a failed record is freed.
    p->program = p->vertexShader = p->fragmentShader = 0;
}

static void FreeTables(ShaderProgram* p)
{
    // The names go before the arrays that hold them, while the counts are still valid.
    for (int i = 0; i < p->samplerCount; i++) MEMORY_FREE(p->samplers[i].name);
    for (int i = 0; i < p->uniformCount; i++) MEMORY_FREE(p->uniforms[i].name);
    MEMORY_FREE(p->samplers);
    MEMORY_FREE(p->uniforms);
    MEMORY_FREE(p->attributeLocations);
    MEMORY_FREE(p->attributeUsages);
    MEMORY_FREE(p->attributeUsageIndices);
    p->samplers = nullptr;
    p->uniforms = nullptr;
    p->attributeLocations = p->attributeUsages = p->attributeUsageIndices = nullptr;
    // This also clears attributeCount, which the attribute names still depend on; callers that
    // keep those names save the count first.
    p->samplerCount = p->uniformCount = p->attributeCount = 0;
}

// Makes the GL objects and tables of a record from its texts; false (with
// the objects deleted) on failure.
static bool ShaderProgram_CompileAndLink(ShaderProgram* p, char** errorText, int attributeCount,
                                         const char* const* attributeNames)
{
    p->vertexShader = Shader_CompileGL(GL_VERTEX_SHADER, p->vertexText, errorText);
    if (p->vertexShader == 0) return false;
    p->fragmentShader = Shader_CompileGL(GL_FRAGMENT_SHADER, p->fragmentText, errorText);
    if (p->fragmentShader == 0) {
        DeleteObjects(p);
        return false;
    }
    // A new program holds no matrices yet, and 0 marks them as unsent.
    p->matricesSent = 0;
    p->program = GL.CreateProgram();
    if (p->program == 0) {
        dbg_csol->Output("Copying error %s\n", CREATE_PROGRAM_FAILED);
        if (errorText) {
            MEMORY_FREE(*errorText);
            *errorText = VM_StrDup(CREATE_PROGRAM_FAILED);
        }
        DeleteObjects(p);
        return false;
    }
    GL.AttachShader(p->program, p->vertexShader);
    GL.AttachShader(p->program, p->fragmentShader);
    GL.LinkProgram(p->program);
    GLint linked = 0;
    GL.GetProgramiv(p->program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char* log = InfoLog(p->program, true);
        dbg_csol->Output("Error linking program:\n%s\n", log);
        SetError(errorText, log);
        MEMORY_FREE(log);
        DeleteObjects(p);
        return false;
    }
    // Locations exist only once linking has succeeded, so all lookups wait until here.
    FindLocations(p);
    ShaderProgram_BuildUniformTables(p);
    if (attributeCount > 0) ShaderProgram_BindAttributes(p, attributeCount, attributeNames);
    return true;
}

static void FreeRecord(ShaderProgram* p)
{
    // Must come first but keeps attributeCount, which the loop below needs to free every name.
    ShaderProgram_Free(p);
    for (int i = 0; p->attributeNames && i < p->attributeCount; i++) MEMORY_FREE(p->attributeNames[i]);
    MEMORY_FREE(p->attributeNames);
    MEMORY_FREE(p);
}

int ShaderProgram_Add(const char* vertexText, const char* fragmentText, char** errorText, int attributeCount,
                      const char* const* attributeNames)
{
    // Either text missing is enough for -1, and *errorText is then left untouched.
    if (vertexText == nullptr || fragmentText == nullptr) return -1;
    ShaderProgram* p = (ShaderProgram*)MEMORY_ALLOC(sizeof(ShaderProgram));
    // Matches GL's answer for a name that is not found, so a record whose compilation fails holds
    // no false locations.
    p->positionAt = p->normalAt = p->texCoordAt = p->colourAt = -1;
    p->baseTextureAt = -1;
    // Copies are kept because the program may have to be compiled again long after the caller's
    // texts are gone.
    p->vertexText = VM_StrDup(vertexText);
    p->fragmentText = VM_StrDup(fragmentText);
    if (attributeCount < 0) attributeCount = 0;
    bool made = ShaderProgram_CompileAndLink(p, errorText, attributeCount, attributeNames);
    if (!made) {
        FreeRecord(p);
        return -1;
    }
    if (attributeCount > 0) {
        p->attributeNames = (char**)MEMORY_ALLOC(sizeof(char*) * (size_t)attributeCount);
        for (int i = 0; i < attributeCount; i++) {
            p->attributeNames[i] = VM_StrDup(attributeNames[i] ? attributeNames[i] : "");
        }
    }
    // One per shader the game holds.
    MEMORY_GROW_OR_EXIT(g_GPUPrograms.list, (size_t)g_GPUPrograms.count + 1);
    g_GPUPrograms.list[g_GPUPrograms.count] = p;
    // The index is the count before the increment, so the first program gets 0.
    return g_GPUPrograms.count++;
}

ShaderProgram* ShaderProgram_Get(int index)
{
    // An index of -1, meaning none, gives null like any other index out of range.
    return index >= 0 && index < g_GPUPrograms.count ? g_GPUPrograms.list[index] : nullptr;
}

void ShaderProgram_Free(ShaderProgram* p)
{
    if (p == nullptr) return;
    DeleteObjects(p);
    MEMORY_FREE(p->vertexText);
    MEMORY_FREE(p->fragmentText);
    p->vertexText = p->fragmentText = nullptr;
    // The attribute count stays for the names freed with the record.
    int attributes = p->attributeCount;
    FreeTables(p);
    p->attributeCount = attributes;
}

void ShaderProgram_UseGL(uint32_t program)
{
    // The comparison is with what GL has bound, not with inUse, which may differ while tables are
    // being built.
    if (program == g_GPUPrograms.inGL) return;
    GL.UseProgram(program);
    g_GPUPrograms.inGL = program;
}

void ShaderProgram_ForgetGL()
{
    // No real program has this name, so the next ShaderProgram_UseGL cannot be skipped.
    g_GPUPrograms.inGL = ~0u;
    VertexBatch_ForgetAttributes();
}

void ShaderProgram_Request(int index)
{
    if (index == g_GPUPrograms.requested) return;
    // Going back to the program in use cancels the switch: with 3 in use, requesting 5 sets the
    // flag and requesting 3 again clears it.
    g_GPUPrograms.switchPending = index != g_GPUPrograms.inUse;
    g_GPUPrograms.requested = index;
}

void ShaderProgram_ApplyPending()
{
    if (!g_GPUPrograms.switchPending) return;
    ShaderProgram* p = ShaderProgram_Get(g_GPUPrograms.requested);
    if (p) {
        g_GPUPrograms.inUse = g_GPUPrograms.requested;
        ShaderProgram_UseGL(p->program);
    } else {
        // Without such a program nothing is sent to GL, which keeps its old binding while inUse
        // says none.
        g_GPUPrograms.inUse = -1;
    }
    g_GPUPrograms.switchPending = 0;
}

void ShaderPrograms_Restore()
{
    for (int i = 0; i < g_GPUPrograms.count; i++) {
        ShaderProgram* p = g_GPUPrograms.list[i];
        // Only records marked as having lost their objects are rebuilt; the others keep their
        // tables and names.
        if (p->program != SHADER_NO_OBJECT) continue;
        // FreeTables clears the count, yet both the rebuild and the kept names need it.
        int attributes = p->attributeCount;
        FreeTables(p);
        // These names have no objects behind them, so they are dropped without any GL delete.
        p->program = p->vertexShader = p->fragmentShader = 0;
        // With no error text to fill, a failure here shows only in the console output.
        ShaderProgram_CompileAndLink(p, nullptr, attributes, p->attributeNames);
        // A failed rebuild leaves the count at 0; putting it back lets FreeRecord free every
        // attribute name later.
        if (p->attributeCount == 0) p->attributeCount = attributes;
    }
    if (g_GPUPrograms.inUse != -1) {
        if (ShaderProgram* p = ShaderProgram_Get(g_GPUPrograms.inUse)) {
            ShaderProgram_UseGL(p->program);
        } else {
            g_GPUPrograms.inUse = -1;
        }
    }
    if (g_GPUPrograms.requested != g_GPUPrograms.inUse) {
        // A switch still waiting is dropped rather than performed, so its program has to be
        // requested again.
        g_GPUPrograms.switchPending = 0;
        g_GPUPrograms.requested = g_GPUPrograms.inUse;
    }
}

int ShaderProgram_UniformLocation(const ShaderProgram* program, const char* name)
{
    return GL.GetUniformLocation(program->program, name);
}

void ShaderProgram_UniformFv(int location, int components, int count, const float* data)
{
    if (location == -1 || data == nullptr) return;
    // Queued vertices were meant for the old value, so they are drawn before it changes.
    VertexBatch_Flush();
    switch (components) {
    // count is in array elements, not floats: 3 components with a count of 2 read 6 floats from
    // data.
    case 1: GL.Uniform1fv(location, count, data); break;
    case 2: GL.Uniform2fv(location, count, data); break;
    case 3: GL.Uniform3fv(location, count, data); break;
    case 4: GL.Uniform4fv(location, count, data); break;
    default: break;
    }
}

void ShaderProgram_UniformIv(int location, int components, int count, const int32_t* data)
{
    // Location -1 returns before the flush, so setting a uniform the program lacks does not break
    // up the batch.
    if (location == -1 || data == nullptr) return;
    VertexBatch_Flush();
    switch (components) {
    case 1: GL.Uniform1iv(location, count, data); break;
    case 2: GL.Uniform2iv(location, count, data); break;
    case 3: GL.Uniform3iv(location, count, data); break;
    case 4: GL.Uniform4iv(location, count, data); break;
    default: break;
    }
}

void ShaderProgram_UniformMatrixFv(int location, int size, int count, const float* data)
{
    if (location == -1 || data == nullptr) return;
    VertexBatch_Flush();
    switch (size) {
    case 2: GL.UniformMatrix2fv(location, count, GL_FALSE, data); break;
    case 3: GL.UniformMatrix3fv(location, count, GL_FALSE, data); break;
    // Nothing is transposed, so GL takes each group of four floats as a column. Row-vector
    // matrices stored by rows therefore work as matrix times column vector in GLSL. One 4x4 matrix
    // reads 16 floats.
    case 4: GL.UniformMatrix4fv(location, count, GL_FALSE, data); break;
    default: break;
    }
}

void ShaderPrograms_Reset()
{
    // Deletes GL objects as well as memory, so the context must still be current. If the bound
    // program is among them, DeleteObjects also resets inGL.
    for (int i = 0; i < g_GPUPrograms.count; i++) FreeRecord(g_GPUPrograms.list[i]);
    MEMORY_FREE(g_GPUPrograms.list);
    g_GPUPrograms.list = nullptr;
    g_GPUPrograms.count = 0;
    g_GPUPrograms.inUse = g_GPUPrograms.requested = -1;
    g_GPUPrograms.switchPending = 0;
}

void ShaderPrograms_ForgetUse()
{
    ShaderProgramState& programs = g_GPUPrograms;
    for (int i = 0; i < programs.count; i++) programs.list[i]->matricesSent = 0;
    // With inUse at -1, the next request for any valid index counts as a switch, even for the
    // program used last.
    programs.inUse = programs.requested = -1;
    programs.switchPending = 0;
    // Makes that switch reach GL even if the same program is still bound there.
    programs.inGL = ~0u;
}
