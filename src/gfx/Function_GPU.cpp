// The GPU-state built-ins: see the header.
#include "gfx/Function_GPU.h"

#include <cstdio>
#include <cstring>

#include "core/Builtin.h"
#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "gpu/GPUState.h"

namespace {

// "true\ffalse" in the texts below holds a form feed (0x0C), as the system
// writes it.
const char* const TAKES_BOOL = "wrong number of parameters (takes a single true\ffalse parameter)";
// Also the text of gpu_set_texfilter and gpu_set_texrepeat, although both read their argument as a
// boolean.
const char* const TAKES_ONE = "should be passed a single parameter";

// Builds "name() - problem" and raises it as a non-fatal error, so control comes back and the
// caller has to return by itself. snprintf cuts a text that would exceed the buffer instead of
// writing past it.
void Report(const char* name, const char* problem)
{
    char text[200];
    snprintf(text, sizeof text, "%s() - %s", name, problem);
    Error_Report(text, 0);
}

// Gives the raw 32 bits of a state. For the two fog distances these are the bits of a float and
// need BitsFloat before use as a number.
int32_t State(int state) { return GR_GetRenderState(GR_States(), state); }

// Stores the raw 32 bits, so a float has to pass through FloatBits first.
void SetState(int state, int32_t value) { GR_SetRenderState(GR_States(), state, value); }

// Copies the bit pattern instead of converting the number: 1.0f becomes 0x3F800000, where a cast
// would give 1. memcpy does this without breaking the aliasing rules.
int32_t FloatBits(float value)
{
    int32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The inverse of FloatBits, for reading the fog distances back.
float BitsFloat(int32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// Going through uint32_t keeps words with the top bit set positive: the colour 0xFF0000FF is
// -16776961 as an int32_t, but reaches the script as 4278190335.
double Unsigned(int32_t value) { return (double)(uint32_t)value; }

// A setter of one argument: the result -1, then the count.
bool OneArgument(RValue* result, int argc, const char* name, const char* problem)
{
    // The setters built on this leave the -1 in place on success too, so the result does not tell
    // a script whether the call worked.
    RValue_SetReal(result, -1);
    if (argc == 1) return true;
    Report(name, problem);
    return false;
}

// The arguments of a setter that takes count values or one array holding
// them in its first row; null after reporting the count or array error.
RValue* Values(RValue* result, int argc, RValue* args, int count, const char* name, const char* countProblem)
{
    RValue_SetReal(result, -1);
    // A matching count wins before arrays are considered, so separate values are used directly
    // from args.
    if (argc == count) return args;
    if (argc != 1) {
        Report(name, countProblem);
        return nullptr;
    }
    // The array pointer is read only when the kind says array; another kind becomes null here and
    // ends in the array error below.
    const RefCountedArray* array = RValue_Kind(&args[0]) == KIND_ARRAY ? args[0].pRefArray : nullptr;
    // The length has to match exactly, and further rows are ignored. The returned pointer leads
    // into the script's own array, so callers read their values at once and do not keep it.
    if (array != nullptr && array->rowCount >= 1 && array->rows[0].length == count) return array->rows[0].elements;
    char problem[64];
    // For gpu_set_fog this reads "invalid array (must be 4 values)".
    snprintf(problem, sizeof problem, "invalid array (must be %d values)", count);
    Report(name, problem);
    return nullptr;
}

// A getter without arguments: the result preset, then the count.
bool NoArguments(RValue* result, int argc, const char* name, double preset = 0)
{
    // The preset is what the script gets if the count is wrong; the blend mode getters ask for -1
    // instead of 0.
    RValue_SetReal(result, preset);
    if (argc == 0) return true;
    Report(name, "shouldn't take any arguments");
    return false;
}

// For states whose stored word is itself the answer, such as comparison functions and blend
// factors.
void GetUnsigned(RValue* result, int argc, const char* name, int state)
{
    if (NoArguments(result, argc, name)) RValue_SetReal(result, Unsigned(State(state)));
}

// Reduces any non-zero word to 1. This matters for states stored as given: after
// gpu_set_blendenable(5) the getter answers 1, while the map of gpu_get_state holds 5.
void GetFlag(RValue* result, int argc, const char* name, int state)
{
    if (NoArguments(result, argc, name)) RValue_SetReal(result, State(state) != 0 ? 1 : 0);
}

// Returns the states as one array in the order listed. The local buffer limits count to 4; the
// callers pass 2 and 4.
void GetStates(RValue* result, const int* states, int count)
{
    double values[4];
    for (int i = 0; i < count; i++) values[i] = Unsigned(State(states[i]));
    RValue_SetRealArray(result, count, values);
}

// (stage, flag) to one stage's pair of sampler states.
void SetStageFlag(RValue* result, int argc, RValue* args, const char* name, const char* flag,
                  void (*set)(int stage, int on))
{
    RValue_SetReal(result, -1);
    if (argc != 2) {
        char problem[80];
        // The flag name only fills in the error text, for example "(stage,linear)".
        snprintf(problem, sizeof problem, "incorrect number of parameters, should be (stage,%s)", flag);
        Report(name, problem);
        return;
    }
    // Read in its own statement so that the stage is converted before the flag; inside one
    // argument list C++ would leave that order open.
    int32_t stage = TNGetInt32(args, 0);
    set(stage, TNGetBool(args, 1));
}

// A stage's sampler state is 0 (linear, repeat) or 1 (nearest, clamp).
void GetStageFlag(RValue* result, int stage, int type)
{
    // A stage outside the range writes nothing, so the value preset by the caller stands.
    if (stage >= 0 && stage < GR_TEXTURE_STAGES) {
        // The stored sense is turned round: state 0 answers 1 (linear or repeat is on), any other
        // state answers 0.
        RValue_SetReal(result, GR_GetSamplerState(GR_States(), stage, type) == 0 ? 1 : 0);
    }
}

// The same for the stage of the one argument.
void GetStageFlagOf(RValue* result, int argc, RValue* args, const char* name, int type)
{
    // This 0 is also the answer for a stage out of range, because GetStageFlag then leaves the
    // result alone.
    RValue_SetReal(result, 0);
    if (argc != 1) {
        Report(name, "wrong number of arguments - should take stage index");
        return;
    }
    GetStageFlag(result, TNGetInt32(args, 0), type);
}

// The states of the map form, in the order gpu_get_state writes them.
struct StateKey {
    // The map key, compared as a whole and with case.
    const char* key;
    // The index of the render state in the state cache.
    int state;
    // True if the state holds float bits, which then are converted on the way into and out of the
    // map. A wrong value here would hand scripts a bit pattern instead of a distance.
    bool isFloat;
};
// Both directions use this table, so an entry added here is written by gpu_get_state and
// understood by gpu_set_state.
const StateKey STATE_KEYS[] = {
    {"blendenable", RS_BLENDENABLE, false},
    {"ztestenable", RS_ZTESTENABLE, false},
    {"zfunc", RS_ZFUNC, false},
    {"zwriteenable", RS_ZWRITEENABLE, false},
    {"fogenable", RS_FOGENABLE, false},
    {"fogcolor", RS_FOGCOLOR, false},
    {"fogstart", RS_FOGSTART, true},
    {"fogend", RS_FOGEND, true},
    {"cullmode", RS_CULLMODE, false},
    {"srcblend", RS_SRCBLEND, false},
    {"destblend", RS_DESTBLEND, false},
    {"srcblendalpha", RS_SRCBLENDALPHA, false},
    {"destblendalpha", RS_DESTBLENDALPHA, false},
    {"sepalphaenable", RS_SEPALPHAENABLE, false},
    {"colorwriteenable", RS_COLORWRITEENABLE, false},
    {"alphatestenable", RS_ALPHATESTENABLE, false},
    {"alphatestref", RS_ALPHATESTREF, false},
    {"alphatestfunc", RS_ALPHATESTFUNC, false},
};
// By sampler type.
const char* const SAMPLER_KEYS[] = {"magfilter", "minfilter", "addressu", "addressv"};

// One entry of a map given to gpu_set_state; keys that name nothing are skipped.
void SetFromEntry(const char* key, RValue* value)
{
    for (const StateKey& entry : STATE_KEYS) {
        if (strcmp(key, entry.key) != 0) continue;
        // A fogend of 1 is stored as 0x3F800000, a zfunc of 1 as plain 1.
        SetState(entry.state, entry.isFloat ? FloatBits(TNGetFloat(value, 0)) : TNGetInt32(value, 0));
        return;
    }
    // Sampler keys are a name followed by a stage number, and the position of the name in the
    // table is the sampler type: "addressu3" gives type 2, stage 3.
    for (int type = 0; type < 4; type++) {
        size_t length = strlen(SAMPLER_KEYS[type]);
        // None of the four names is the start of another, so the first match is the only possible
        // one and the function can return after it.
        if (strncmp(key, SAMPLER_KEYS[type], length) != 0) continue;
        const char* digits = key + length;
        // A bare "magfilter" without a stage number is skipped.
        if (*digits < '0' || *digits > '9') return;
        int stage = 0;
        // Stops once the number reaches the stage count, so a long run of digits cannot overflow
        // the int. Leading zeros are accepted: "magfilter03" means stage 3.
        for (; *digits >= '0' && *digits <= '9' && stage < GR_TEXTURE_STAGES; digits++) {
            stage = stage * 10 + (*digits - '0');
        }
        // Both tests are needed: the first turns away trailing text as in "addressu1x", the second
        // a number that is too large.
        if (*digits == '\0' && stage < GR_TEXTURE_STAGES) {
            GR_SetSamplerState(GR_States(), stage, type, TNGetInt32(value, 0));
        }
        return;
    }
}

}  // namespace

// ---- Setters ----

void F_GPUSetBlendEnable(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The number is stored as given, not reduced to 0 or 1; GetFlag does that on reading.
    if (OneArgument(result, argc, "gpu_set_blendenable", TAKES_BOOL)) SetState(RS_BLENDENABLE, TNGetInt32(args, 0));
}

void F_GPUSetZTestEnable(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Stored as given, like the blend enable.
    if (OneArgument(result, argc, "gpu_set_ztestenable", TAKES_BOOL)) SetState(RS_ZTESTENABLE, TNGetInt32(args, 0));
}

void F_GPUSetZFunc(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (OneArgument(result, argc, "gpu_set_zfunc", TAKES_ONE)) SetState(RS_ZFUNC, TNGetInt32(args, 0));
}

void F_GPUSetZWriteEnable(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (OneArgument(result, argc, "gpu_set_zwriteenable", TAKES_BOOL)) {
        // Read as a boolean here, so the state holds exactly 0 or 1 and the map form shows the
        // same.
        SetState(RS_ZWRITEENABLE, TNGetBool(args, 0) ? 1 : 0);
    }
}

// Takes four values or one array of four. All four are required even to switch fog off, although
// only the first is then used.
void F_GPUSetFog(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue* values =
        Values(result, argc, args, 4, "gpu_set_fog", "wrong number of parameters (parameters are (enable, color, start, end))");
    if (values == nullptr) return;
    int32_t enable = TNGetInt32(values, 0);
    SetState(RS_FOGENABLE, enable);
    // Switching fog off leaves the stored colour and distances as they were.
    if (enable == 0) return;
    // Keeps the low 24 bits of the colour and forces the top byte to 0xFF: 0x0000FF is stored as
    // 0xFF0000FF, which is also what gpu_get_fog returns.
    SetState(RS_FOGCOLOR, (int32_t)(0xFF000000u | ((uint32_t)TNGetInt32(values, 1) & 0xFFFFFFu)));
    // State slots are integers, so the distances go in as float bits; a plain conversion would
    // lose the fraction and be misread by BitsFloat.
    SetState(RS_FOGSTART, FloatBits(TNGetFloat(values, 2)));
    SetState(RS_FOGEND, FloatBits(TNGetFloat(values, 3)));
}

void F_GPUSetCullMode(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (OneArgument(result, argc, "gpu_set_cullmode", TAKES_ONE)) SetState(RS_CULLMODE, TNGetInt32(args, 0));
}

void F_GPUSetBlendMode(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!OneArgument(result, argc, "gpu_set_blendmode", TAKES_ONE)) return;
    GR_SetBlendMode(TNGetInt32(args, 0));
    // Ends the separate alpha factors that an earlier gpu_set_blendmode_ext_sepalpha switched on;
    // otherwise that flag would stay set under the new mode.
    SetState(RS_SEPALPHAENABLE, 0);
}

void F_GPUSetBlendModeExt(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue* values = Values(result, argc, args, 2, "gpu_set_blendmode_ext", "should be passed two parameters");
    if (values == nullptr) return;
    // The values may lie in args or in the array's first row; Values has already settled which, so
    // both forms read alike from here.
    int32_t src = TNGetInt32(values, 0), dest = TNGetInt32(values, 1);
    GR_SetBlendModeExt(src, dest);
    // One pair of factors is meant for colour and alpha alike, so the separate alpha flag is
    // cleared as in gpu_set_blendmode.
    SetState(RS_SEPALPHAENABLE, 0);
}

void F_GPUSetBlendModeExtSepAlpha(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue* values =
        Values(result, argc, args, 4, "gpu_set_blendmode_ext_sepalpha", "should be passed four parameters");
    if (values == nullptr) return;
    // The order pairs argument i with state i: source and destination for colour, then the same
    // two for alpha.
    const int states[4] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};
    int32_t read[4];
    // All four arguments are converted before the first state changes, so conversion and state
    // changes do not mix.
    for (int i = 0; i < 4; i++) read[i] = TNGetInt32(values, i);
    for (int i = 0; i < 4; i++) SetState(states[i], read[i]);
    // The only built-in setter here that turns this flag on by itself; gpu_set_state can also do
    // so through "sepalphaenable".
    SetState(RS_SEPALPHAENABLE, 1);
}

void F_GPUSetColourWriteEnable(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The texts name the colour spelling although the built-in is registered
    // as color.
    RValue* values = Values(result, argc, args, 4, "gpu_set_colourwriteenable", "should be passed four parameters");
    if (values == nullptr) return;
    int32_t read[4];
    // Converts the four flags first, then hands them over in a single call, as they share one
    // state word.
    for (int i = 0; i < 4; i++) read[i] = TNGetInt32(values, i);
    GR_SetColourWriteEnable(read[0] != 0, read[1], read[2], read[3]);
}

void F_GPUSetAlphaTestEnable(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (OneArgument(result, argc, "gpu_set_alphatestenable", TAKES_BOOL)) {
        // Stored as exactly 0 or 1, as for the z write flag.
        SetState(RS_ALPHATESTENABLE, TNGetBool(args, 0) ? 1 : 0);
    }
}

void F_GPUSetAlphaTestRef(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (OneArgument(result, argc, "gpu_set_alphatestref", TAKES_ONE)) SetState(RS_ALPHATESTREF, TNGetInt32(args, 0));
}

void F_GPUSetAlphaTestFunc(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (OneArgument(result, argc, "gpu_set_alphatestfunc", TAKES_ONE)) {
        SetState(RS_ALPHATESTFUNC, TNGetInt32(args, 0));
    }
}

void F_GPUSetTexFilter(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Takes no stage, whereas gpu_get_texfilter answers for stage 0.
    if (OneArgument(result, argc, "gpu_set_texfilter", TAKES_ONE)) GR_SetTextureInterpolation(TNGetBool(args, 0));
}

void F_GPUSetTexFilterExt(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The helper checks the count and reads the arguments; the function passed in does the actual
    // change for the stage.
    SetStageFlag(result, argc, args, "gpu_set_texfilter_ext", "linear", GR_SetTextureInterpolationExt);
}

void F_GPUSetTexRepeat(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (OneArgument(result, argc, "gpu_set_texrepeat", TAKES_ONE)) GR_SetTextureRepeat(TNGetBool(args, 0));
}

void F_GPUSetTexRepeatExt(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetStageFlag(result, argc, args, "gpu_set_texrepeat_ext", "repeat", GR_SetTextureRepeatExt);
}

// ---- Getters ----

void F_GPUGetBlendEnable(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    GetFlag(result, argc, "gpu_get_blendenable", RS_BLENDENABLE);
}

void F_GPUGetZTestEnable(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    GetFlag(result, argc, "gpu_get_ztestenable", RS_ZTESTENABLE);
}

void F_GPUGetZFunc(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    GetUnsigned(result, argc, "gpu_get_zfunc", RS_ZFUNC);
}

void F_GPUGetZWriteEnable(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    GetFlag(result, argc, "gpu_get_zwriteenable", RS_ZWRITEENABLE);
}

void F_GPUGetFog(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // Does not check the argument count, unlike its neighbours. The elements follow the argument
    // order of gpu_set_fog: flag, colour, start, end.
    const double values[4] = {State(RS_FOGENABLE) != 0 ? 1.0 : 0.0, Unsigned(State(RS_FOGCOLOR)),
                              BitsFloat(State(RS_FOGSTART)), BitsFloat(State(RS_FOGEND))};
    RValue_SetRealArray(result, 4, values);
}

void F_GPUGetCullMode(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    GetUnsigned(result, argc, "gpu_get_cullmode", RS_CULLMODE);
}

// Works backwards from the stored factors to a simple mode and answers -1 if they fit none of the
// four.
void F_GPUGetBlendMode(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    if (!NoArguments(result, argc, "gpu_get_blendmode", -1)) return;
    int32_t src = State(RS_SRCBLEND), dest = State(RS_DESTBLEND);
    // A simple mode has the same factors for colour and alpha; if they differ, the preset -1
    // stands.
    if (src != State(RS_SRCBLENDALPHA) || dest != State(RS_DESTBLENDALPHA)) return;
    static const struct {
        int32_t src, dest, mode;
    } MODES[] = {{BF_ZERO, BF_INV_SRC_COLOUR, BM_SUBTRACT},
                 {BF_SRC_ALPHA, BF_ONE, BM_ADD},
                 {BF_SRC_ALPHA, BF_INV_SRC_COLOUR, BM_MAX},
                 {BF_SRC_ALPHA, BF_INV_SRC_ALPHA, BM_NORMAL}};
    for (const auto& mode : MODES) {
        // The pairs are all different, so at most one row writes the result and the loop needs no
        // break. Source alpha with one, for instance, gives BM_ADD.
        if (mode.src == src && mode.dest == dest) RValue_SetReal(result, mode.mode);
    }
}

void F_GPUGetBlendModeExt(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    static const int STATES[] = {RS_SRCBLEND, RS_DESTBLEND};
    // A wrong count gives the number -1 rather than an array.
    if (NoArguments(result, argc, "gpu_get_blendmode_ext", -1)) GetStates(result, STATES, 2);
}

void F_GPUGetBlendModeExtSepAlpha(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    // The same order as the setter's arguments, so the returned array can be passed back to
    // gpu_set_blendmode_ext_sepalpha as its single argument. Doing so also switches separate alpha
    // on.
    static const int STATES[] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};
    if (NoArguments(result, argc, "gpu_get_blendmode_ext_sepalpha", -1)) GetStates(result, STATES, 4);
}

void F_GPUGetBlendModeSrc(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    GetUnsigned(result, argc, "gpu_get_blendmode_src", RS_SRCBLEND);
}

void F_GPUGetBlendModeDest(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    GetUnsigned(result, argc, "gpu_get_blendmode_dest", RS_DESTBLEND);
}

void F_GPUGetBlendModeSrcAlpha(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    GetUnsigned(result, argc, "gpu_get_blendmode_srcalpha", RS_SRCBLENDALPHA);
}

void F_GPUGetBlendModeDestAlpha(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    GetUnsigned(result, argc, "gpu_get_blendmode_destalpha", RS_DESTBLENDALPHA);
}

void F_GPUGetColourWriteEnable(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    if (!NoArguments(result, argc, "gpu_get_colorwriteenable_r")) return;
    int32_t mask = State(RS_COLORWRITEENABLE);
    double flags[4];
    // Bit i of the mask becomes element i: a mask of 7 gives 1, 1, 1, 0.
    for (int i = 0; i < 4; i++) flags[i] = (mask >> i) & 1;
    RValue_SetRealArray(result, 4, flags);
}

void F_GPUGetAlphaTestEnable(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    GetFlag(result, argc, "gpu_get_alphatestenable", RS_ALPHATESTENABLE);
}

void F_GPUGetAlphaTestRef(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    GetUnsigned(result, argc, "gpu_get_alphatestref", RS_ALPHATESTREF);
}

void F_GPUGetAlphaTestFunc(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    GetUnsigned(result, argc, "gpu_get_alphatestfunc", RS_ALPHATESTFUNC);
}

void F_GPUGetTexFilter(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    // Judged by the magnification filter of stage 0 alone; the minification filter is not looked
    // at.
    if (NoArguments(result, argc, "gpu_get_texfilter")) GetStageFlag(result, 0, SS_MAGFILTER);
}

void F_GPUGetTexFilterExt(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    GetStageFlagOf(result, argc, args, "gpu_get_texfilter_ext", SS_MAGFILTER);
}

void F_GPUGetTexRepeat(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    // Judged by the u direction of stage 0 alone; a different addressv set through the map form
    // does not show here.
    if (NoArguments(result, argc, "gpu_get_texrepeat")) GetStageFlag(result, 0, SS_ADDRESSU);
}

void F_GPUGetTexRepeatExt(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    GetStageFlagOf(result, argc, args, "gpu_get_texrepeat_ext", SS_ADDRESSU);
}

// ---- Stack and map ----

void F_GPUPushState(RValue*, CInstance*, CInstance*, int, RValue*) { GR_PushState(GR_States()); }

// Like the push, it ignores its arguments and leaves the result slot untouched.
void F_GPUPopState(RValue*, CInstance*, CInstance*, int, RValue*) { GR_PopState(GR_States()); }

// Writes the render states and then the sampler states of each stage into a new ds_map. The script
// receives the map's index; nothing here destroys the map.
void F_GPUGetState(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(result, -1);
    int map = DS_CreateMap();
    for (const StateKey& entry : STATE_KEYS) {
        int32_t value = State(entry.state);
        // Fog distances appear as ordinary numbers, the other states as unsigned words, so
        // fogcolor does not turn negative.
        DS_MapAddReal(map, entry.key, entry.isFloat ? (double)BitsFloat(value) : Unsigned(value));
    }
    for (int type = 0; type < 4; type++) {
        for (int stage = 0; stage < GR_TEXTURE_STAGES; stage++) {
            // The longest names have 9 characters, which leaves room for 6 digits and the
            // terminator.
            char key[16];
            snprintf(key, sizeof key, "%s%d", SAMPLER_KEYS[type], stage);
            DS_MapAddReal(map, key, Unsigned(GR_GetSamplerState(GR_States(), stage, type)));
        }
    }
    RValue_SetReal(result, map);
}

// Applies the entries of a ds_map to the states. The result remains -1 on success as well.
void F_GPUSetState(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, -1);
    if (argc != 1) {
        Report("gpu_set_state", "wrong number of arguments - should take ds_map");
        return;
    }
    CDS_Map* map = DS_GetMap(TNGetInt32(args, 0));
    if (map == nullptr) {
        Report("gpu_set_state", "ds_map index is invalid");
        return;
    }
    // Entries are applied in the map's own order, not that of STATE_KEYS. States without an entry
    // keep their values, so a map with a few keys makes a partial change.
    for (HashNode<MapEntry>* node = map->map->First(); node != nullptr; node = map->map->Next(node)) {
        MapEntry* entry = node->element;
        // Keys of another kind are passed over without an error, as unknown names are in
        // SetFromEntry.
        if (RValue_Kind(&entry->key) != KIND_STRING || entry->key.pRefString == nullptr) continue;
        const char* key = entry->key.pRefString->text;
        if (key != nullptr) SetFromEntry(key, &entry->value);
    }
}
