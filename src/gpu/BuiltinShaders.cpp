// The built-in programs and the lights: see the header.
#include "gpu/BuiltinShaders.h"

#include <string>

#include "gpu/GLFunctions.h"
#include "gpu/GPUApply.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/ShaderProgram.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"

// Assembles GLSL programs from shared preludes, small bodies and defines, and picks one for each
// draw that has no game shader in use. BuiltinShaders_Bind reduces the vertex format to a set of
// parts, turns parts and render state into a slot, builds that slot if needed, then sends uniforms
// and enables attributes. The light functions only change the table in g_GPUShaders; its values
// reach GL at the next lit bind.
BuiltinShaderState g_GPUShaders;

// Shared by the vertex bodies. Fog is left unclamped here: with start 100 and end 300, a view
// depth of 200 gives 0.5. The normal is negated because light vectors point away from the light,
// so a surface facing the light gets a positive dot product. Point lights have full strength up to
// their range and none beyond it. Ambient is added after the vertex colour is multiplied in, so
// the vertex colour does not tint it.
static const char VERTEX_PRELUDE[] = R"(#define MATRIX_VIEW 0
#define MATRIX_PROJECTION 1
#define MATRIX_WORLD 2
#define MATRIX_WORLD_VIEW 3
#define MATRIX_WORLD_VIEW_PROJECTION 4
#define MATRICES_MAX 5
uniform mat4 lc_Matrices[MATRICES_MAX];
uniform bool lc_LightingEnabled;
uniform bool lc_VS_FogEnabled;
uniform float lc_FogStart;
uniform float lc_RcpFogRange;
#ifndef MAX_VS_LIGHTS
#define MAX_VS_LIGHTS 8
#endif
#define MIRROR_WIN32_LIGHTING_EQUATION
struct LightEnv {
    vec4 ambientcol;
    vec4 m_dirLights_dir[MAX_VS_LIGHTS];
    vec4 m_dirLights_diffusecol[MAX_VS_LIGHTS];
    vec4 m_pointLights_posrange[MAX_VS_LIGHTS];
    vec4 m_pointLights_diffusecol[MAX_VS_LIGHTS];
};
uniform LightEnv u_LightEnv;
varying vec2 v_vTexcoord;
varying LOWPREC vec4 v_vColour;
varying float v_fFog;

float CalcFogFactor(vec4 pos)
{
#ifdef USE_FOG
    vec4 viewpos = lc_Matrices[MATRIX_WORLD_VIEW] * pos;
    return (viewpos.z - lc_FogStart) * lc_RcpFogRange;
#else
    return 0.0;
#endif
}

vec4 DoDirLight(vec3 normal, vec4 dir, vec4 colour)
{
    return max(0.0, dot(normal, dir.xyz)) * colour;
}

vec4 DoPointLight(vec3 pos, vec3 normal, vec4 posrange, vec4 colour)
{
    vec3 away = pos - posrange.xyz;
    float d = length(away);
    if (d >= posrange.w) return vec4(0.0);
    return max(0.0, dot(normal, away / d)) * colour;
}

vec4 DoLighting(vec4 colour, vec4 pos, vec3 normal)
{
    vec3 n = -normalize((lc_Matrices[MATRIX_WORLD] * vec4(normal, 0.0)).xyz);
    vec3 p = (lc_Matrices[MATRIX_WORLD] * pos).xyz;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < MAX_VS_LIGHTS; i++) {
        sum += DoDirLight(n, u_LightEnv.m_dirLights_dir[i], u_LightEnv.m_dirLights_diffusecol[i]);
    }
    for (int i = 0; i < MAX_VS_LIGHTS; i++) {
        sum += DoPointLight(p, n, u_LightEnv.m_pointLights_posrange[i], u_LightEnv.m_pointLights_diffusecol[i]);
    }
    return min(sum * colour + u_LightEnv.ambientcol, vec4(1.0));
}
)";

// Shared by the fragment bodies. The alpha test keeps only alpha strictly above the reference, so
// an equal value is discarded. The fog factor is clamped here, after interpolation, and fog
// changes the colour but not the alpha.
static const char FRAGMENT_PRELUDE[] = R"(uniform sampler2D lc_BaseTexture;
uniform bool lc_PS_FogEnabled;
uniform LOWPREC vec4 lc_FogColour;
uniform bool lc_AlphaTestEnabled;
uniform LOWPREC float lc_AlphaRefValue;
varying vec2 v_vTexcoord;
varying LOWPREC vec4 v_vColour;
varying float v_fFog;

void DoAlphaTest(vec4 colour)
{
#ifdef USE_ALPHATEST
    if (colour.a <= lc_AlphaRefValue) discard;
#endif
}

vec4 DoFog(vec4 colour, float factor)
{
#ifdef USE_FOG
    colour.rgb = mix(colour.rgb, lc_FogColour.rgb, clamp(factor, 0.0, 1.0));
#endif
    return colour;
}
)";

// Point size must be written because GLSL ES leaves it undefined otherwise, which would affect
// point lists.
static const char TEXTURED_VERTEX[] = R"(attribute vec3 in_Position;
attribute vec2 in_TextureCoord;
attribute vec4 in_Colour;
void main()
{
    vec4 pos = vec4(in_Position, 1.0);
    gl_Position = lc_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    gl_PointSize = 1.0;
    v_vColour = in_Colour;
    v_vTexcoord = in_TextureCoord;
    v_fFog = CalcFogFactor(pos);
}
)";

// The alpha test sees the product of vertex and texture alpha, so either one can make a pixel
// fail.
static const char TEXTURED_FRAGMENT[] = R"(void main()
{
    vec4 colour = v_vColour * texture2D(lc_BaseTexture, v_vTexcoord);
    DoAlphaTest(colour);
    gl_FragColor = DoFog(colour, v_fFog);
}
)";

// For vertices without texture coordinates. The varying is still given a value because the shared
// preludes declare it on both sides.
static const char COLOUR_VERTEX[] = R"(attribute vec3 in_Position;
attribute vec4 in_Colour;
void main()
{
    vec4 pos = vec4(in_Position, 1.0);
    gl_Position = lc_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    gl_PointSize = 1.0;
    v_vColour = in_Colour;
    v_vTexcoord = vec2(0.0);
    v_fFog = CalcFogFactor(pos);
}
)";

static const char COLOUR_FRAGMENT[] = R"(void main()
{
    vec4 colour = v_vColour;
    DoAlphaTest(colour);
    gl_FragColor = DoFog(colour, v_fFog);
}
)";

// Lighting is computed per vertex and handed on as the vertex colour, which lets the plain
// textured fragment body serve the lit set too. Ambient alpha is 1, so a lit vertex comes out
// opaque whatever its own alpha, given that alpha is not negative.
static const char LIT_VERTEX[] = R"(attribute vec3 in_Position;
attribute vec3 in_Normal;
attribute vec2 in_TextureCoord;
attribute vec4 in_Colour;
void main()
{
    vec4 pos = vec4(in_Position, 1.0);
    gl_Position = lc_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    gl_PointSize = 1.0;
    v_vColour = DoLighting(in_Colour, pos, in_Normal);
    v_vTexcoord = in_TextureCoord;
    v_fFog = CalcFogFactor(pos);
}
)";

// A run of slots that share their shader bodies; the offset from first selects the defines.
struct BuiltinSet {
    int first, variants;
    const char* vertexBody;
    const char* fragmentBody;
    bool lit;
};

// The runs must cover every slot without overlap: 4 + 4 + 4 + 16 = 28. The second uses the same
// texts as the first, since unlit drawing ignores the normal.
static const BuiltinSet SETS[] = {
    {0, 4, TEXTURED_VERTEX, TEXTURED_FRAGMENT, false},
    {4, 4, TEXTURED_VERTEX, TEXTURED_FRAGMENT, false},
    {8, 4, COLOUR_VERTEX, COLOUR_FRAGMENT, false},
    {12, 16, LIT_VERTEX, TEXTURED_FRAGMENT, true},
};

// Compiles one slot's program; a program that does not compile leaves the
// slot failed, so that later draws do not try again.
static void BuildSlot(int slot)
{
    for (const BuiltinSet& set : SETS) {
        if (slot < set.first || slot >= set.first + set.variants) continue;
        // The offset holds the variant bits. Slot 23 is offset 11 in the lit set, binary 1011:
        // fog, alpha test, and light code 2, which means 4 lights.
        int v = slot - set.first;
        std::string defines;
        if (v & 1) defines += "#define USE_FOG\n";
        if (v & 2) defines += "#define USE_ALPHATEST\n";
        if (set.lit) defines += "#define MAX_VS_LIGHTS " + std::to_string(1 << (v >> 2)) + "\n";
        // The defines must come before the prelude, which tests USE_FOG and sizes its light arrays
        // by MAX_VS_LIGHTS.
        std::string vertex = "#define LOWPREC lowp\n" + defines + VERTEX_PRELUDE + set.vertexBody;
        // GLSL ES has no default float precision in fragment shaders, so it is declared ahead of
        // everything that uses floats.
        std::string fragment =
            "precision mediump float;\n#define LOWPREC lowp\n" + defines + FRAGMENT_PRELUDE + set.fragmentBody;
        int program = ShaderProgram_Add(vertex.c_str(), fragment.c_str(), nullptr, 0, nullptr);
        g_GPUShaders.slots[slot] = program >= 0 ? program : BUILTIN_SLOT_FAILED;
        return;
    }
}

void BuiltinShaders_Build()
{
    for (int slot = 0; slot < BUILTIN_SHADER_SLOTS; slot++) {
        // Only -1 is built, so slots that failed earlier are not tried again.
        if (g_GPUShaders.slots[slot] == -1) BuildSlot(slot);
    }
}

// Light-count index to the uniform count and the program code.
static const int LIGHT_UNIFORM_COUNT[9] = {1, 1, 2, 4, 4, 8, 8, 8, 8};
// Each code is the base-2 logarithm of the uniform count at the same index, because BuildSlot
// recovers the count as 1 << code. Three lights give count 4 and code 2. The two tables must
// change together.
static const int LIGHT_PROGRAM_CODE[9] = {0, 0, 1, 2, 2, 3, 3, 3, 3};

// Packs the enabled lights, in order of number, into one directional and one point array of count
// entries each. The count must equal the MAX_VS_LIGHTS the bound program was compiled with, and be
// at most 8.
static void UploadLights(const ShaderProgram* p, int count)
{
    float dirVector[8][4], dirColour[8][4], pointVector[8][4], pointColour[8][4];
    int dirs = 0, points = 0;
    const BuiltinLights& lights = g_GPUShaders.lights;
    for (int k = 0; k < 8; k++) {
        if (!(lights.enableMask >> k & 1)) continue;
        bool point = lights.kind[k] == 1;
        int& used = point ? points : dirs;
        // Lights of a kind beyond the count are left out, which keeps the writes within the arrays
        // the program declares.
        if (used >= count) continue;
        float (*vectors)[4] = point ? pointVector : dirVector;
        float (*colours)[4] = point ? pointColour : dirColour;
        for (int i = 0; i < 3; i++) vectors[used][i] = lights.vector[k][i];
        // The fourth component carries the range, which the shader compares with the distance for
        // point lights; the stored w of 0 or 1 is not sent.
        vectors[used][3] = lights.range[k];
        for (int i = 0; i < 4; i++) colours[used][i] = lights.colour[k][i];
        used++;
    }
    // The shader loops over the full count, and uniforms keep their values between draws, so spare
    // entries are filled with black lights that add nothing. The vector's values do not matter
    // while the colour is zero.
    const float unused[4] = {0, 1, 0, 1};
    for (; dirs < count; dirs++) {
        for (int i = 0; i < 4; i++) {
            dirVector[dirs][i] = unused[i];
            dirColour[dirs][i] = 0.0f;
        }
    }
    for (; points < count; points++) {
        for (int i = 0; i < 4; i++) {
            pointVector[points][i] = unused[i];
            pointColour[points][i] = 0.0f;
        }
    }
    if (p->ambientAt != -1) GL.Uniform4fv(p->ambientAt, 1, lights.ambient);
    if (p->dirLightsDirAt != -1) GL.Uniform4fv(p->dirLightsDirAt, count, &dirVector[0][0]);
    if (p->dirLightsColourAt != -1) GL.Uniform4fv(p->dirLightsColourAt, count, &dirColour[0][0]);
    if (p->pointLightsPosRangeAt != -1) GL.Uniform4fv(p->pointLightsPosRangeAt, count, &pointVector[0][0]);
    if (p->pointLightsColourAt != -1) GL.Uniform4fv(p->pointLightsColourAt, count, &pointColour[0][0]);
}

// Each bit has to be 1 << (usage - 1) for the matching vertex usage, as PartsOf computes it that
// way for custom formats.
enum FormatParts { PART_POSITION = 1, PART_COLOUR = 2, PART_NORMAL = 4, PART_TEXCOORD = 8 };

// Gives the parts a format contains. The formats 16, 24 and 36 are answered directly and leave
// custom null; other ids are looked up, and an id with no format yields 0 parts. Repeated usages,
// such as two texture coordinates, set the same bit once.
static int PartsOf(int format, const VertexFormat** custom)
{
    *custom = nullptr;
    switch (format) {
    case 16: return PART_POSITION | PART_COLOUR;
    case 24: return PART_POSITION | PART_COLOUR | PART_TEXCOORD;
    case 36: return PART_POSITION | PART_COLOUR | PART_NORMAL | PART_TEXCOORD;
    default: break;
    }
    *custom = VertexFormat_Lookup(format);
    int parts = 0;
    for (int e = 0; *custom && e < (*custom)->elementCount; e++) {
        int usage = (*custom)->elements[e].usage;
        if (usage >= VERTEX_USAGE_POSITION && usage <= VERTEX_USAGE_TEXCOORD) parts |= 1 << (usage - 1);
    }
    return parts;
}

// A game shader in use is taken as it is; otherwise a built-in is chosen, made current and given
// matrices and lights. Fog, alpha test and attributes are then handled the same way for both.
ShaderProgram* BuiltinShaders_Bind(int format)
{
    // Cleared first because the attributes enabled below are gathered anew for each draw.
    g_GPUBatch.wantedAttributes = 0;
    const VertexFormat* custom;
    int parts = PartsOf(format, &custom);
    ShaderProgram* p = g_GPUPrograms.inUse != -1 ? ShaderProgram_Get(g_GPUPrograms.inUse) : nullptr;
    if (p == nullptr) {
        const int all = PART_POSITION | PART_COLOUR | PART_NORMAL | PART_TEXCOORD;
        int v = (g_GPUApply.fogEnabled ? 1 : 0) + (g_GPUApply.alphaTestOn ? 2 : 0);
        int slot, lights = 0;
        // The parts must match exactly. A format with position and texture coordinates but no
        // colour fits no set and draws nothing unless a game shader is in use.
        if (parts == all) {
            int index = g_GPUShaders.lights.countIndex < 0 || g_GPUShaders.lights.countIndex > 8 ? 0 : g_GPUShaders.lights.countIndex;
            if (g_GPUApply.lightingOn) lights = LIGHT_UNIFORM_COUNT[index];
            // With fog on, alpha test off and three lights, v is 1 and the code is 2, giving slot
            // 12 + 1 + 8 = 21, whose arrays hold 4 lights. Without lighting, the same format uses
            // slots 4 to 7.
            slot = g_GPUApply.lightingOn ? 12 + v + 4 * LIGHT_PROGRAM_CODE[index] : 4 + v;
        } else if (parts == (PART_POSITION | PART_COLOUR | PART_TEXCOORD)) {
            slot = v;
        } else if (parts == (PART_POSITION | PART_COLOUR)) {
            slot = 8 + v;
        } else {
            return nullptr;
        }
        if (g_GPUShaders.slots[slot] == -1) BuildSlot(slot);
        p = ShaderProgram_Get(g_GPUShaders.slots[slot]);
        if (p == nullptr) return nullptr;
        ShaderProgram_UseGL(p->program);
        // Uniforms belong to a program, so each one remembers the serial of the matrices it last
        // received and is sent them again only when they have changed.
        if (p->matricesAt != -1 && p->matricesSent != g_GPUDevice.matricesSerial) {
            GL.UniformMatrix4fv(p->matricesAt, MATRICES_MAX, GL_FALSE, &g_GPUDevice.matrices[0][0]);
            p->matricesSent = g_GPUDevice.matricesSerial;
        }
        // Unlike the matrices, lights carry no serial and are sent on every lit bind. A count of 0
        // means an unlit program.
        if (lights) UploadLights(p, lights);
    }
    if (g_GPUApply.fogEnabled) {
        if (p->vsFogEnabledAt != -1) GL.Uniform1i(p->vsFogEnabledAt, 1);
        if (p->psFogEnabledAt != -1) GL.Uniform1i(p->psFogEnabledAt, 1);
        if (p->fogStartAt != -1) GL.Uniform1f(p->fogStartAt, g_GPUApply.fogStartDistance);
        float range = g_GPUApply.fogEndDistance - g_GPUApply.fogStartDistance;
        // The shader multiplies by the reciprocal: start 100 and end 300 send 1/200. An end at or
        // before the start sends 1 instead, which avoids dividing by zero or a negative slope.
        if (p->rcpFogRangeAt != -1) GL.Uniform1f(p->rcpFogRangeAt, range > 0.0f ? 1.0f / range : 1.0f);
        if (p->fogColourAt != -1) GL.Uniform4fv(p->fogColourAt, 1, g_GPUApply.fogColourRGBA);
    }
    if (g_GPUApply.alphaTestOn) {
        if (p->alphaTestEnabledAt != -1) GL.Uniform1i(p->alphaTestEnabledAt, 1);
        // The reference is held on a 0 to 255 scale while shader alpha runs from 0 to 1, so 128
        // becomes about 0.502.
        if (p->alphaRefValueAt != -1) GL.Uniform1f(p->alphaRefValueAt, (float)g_GPUApply.alphaRef * (1.0f / 255.0f));
    }
    // With a custom format, only shader attributes the format can feed are enabled. They are
    // matched by usage and usage index when the program lists them, else the i-th attribute takes
    // the i-th element.
    if (custom && p->attributeCount > 0) {
        for (int i = 0; i < p->attributeCount; i++) {
            bool matched = false;
            for (int e = 0; e < custom->elementCount && !matched; e++) {
                matched = p->attributeUsages ? custom->elements[e].usage == p->attributeUsages[i] &&
                                                   custom->attributes[e].usageIndex == p->attributeUsageIndices[i]
                                             : e == i;
            }
            if (matched) VertexBatch_EnableAttribute(p->attributeLocations[i]);
        }
    } else {
        if (parts & PART_POSITION) VertexBatch_EnableAttribute(p->positionAt);
        if (parts & PART_NORMAL) VertexBatch_EnableAttribute(p->normalAt);
        if (parts & PART_COLOUR) VertexBatch_EnableAttribute(p->colourAt);
        if (parts & PART_TEXCOORD) VertexBatch_EnableAttribute(p->texCoordAt);
    }
    return p;
}

// Red comes from the low byte: 0x000080FF gives about (1.0, 0.502, 0.0). The top byte is ignored
// and alpha is set to 1.
static void ColourOf(uint32_t colour, float* out)
{
    for (int i = 0; i < 3; i++) out[i] = (float)(colour >> (8 * i) & 0xFF) / 255.0f;
    out[3] = 1.0f;
}

void GR_Light_DefineAmbient(uint32_t colour) { ColourOf(colour, g_GPUShaders.lights.ambient); }

// Defines the light without enabling it. Number 9 wraps to light 1. The vector is stored as given,
// with no normalising, so its length scales the brightness.
void GR_Light_DefineDirection(int light, uint32_t colour, float dx, float dy, float dz)
{
    light &= 7;
    ColourOf(colour, g_GPUShaders.lights.colour[light]);
    float* vector = g_GPUShaders.lights.vector[light];
    vector[0] = dx;
    vector[1] = dy;
    vector[2] = dz;
    vector[3] = 0.0f;
    g_GPUShaders.lights.range[light] = 1000000.0f;
    g_GPUShaders.lights.kind[light] = 0;
}

// A range that is zero, negative or not a number becomes 0.001, so the stored range stays
// positive.
void GR_Light_DefinePoint(int light, uint32_t colour, float x, float y, float z, float range)
{
    light &= 7;
    ColourOf(colour, g_GPUShaders.lights.colour[light]);
    float* vector = g_GPUShaders.lights.vector[light];
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
    vector[3] = 1.0f;
    g_GPUShaders.lights.range[light] = range > 0.0f ? range : 0.001f;
    g_GPUShaders.lights.kind[light] = 1;
}

void GR_Light_Enable(int light, bool on)
{
    light &= 7;
    if (on) {
        g_GPUShaders.lights.enableMask |= 1 << light;
    } else {
        g_GPUShaders.lights.enableMask &= ~(1 << light);
    }
    // The lit programs size both light arrays alike, so the larger of the two kinds decides: 3
    // directional and 1 point light give 3, which selects the 4-light program.
    int dirs = 0, points = 0;
    for (int k = 0; k < 8; k++) {
        if (!(g_GPUShaders.lights.enableMask >> k & 1)) continue;
        if (g_GPUShaders.lights.kind[k] == 1) {
            points++;
        } else {
            dirs++;
        }
    }
    g_GPUShaders.lights.countIndex = dirs > points ? dirs : points;
}

void BuiltinShaders_Reset() { g_GPUShaders = BuiltinShaderState{}; }
