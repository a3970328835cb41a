// Legacy 3D models: see the header.
#include "gfx/Model3D.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/LoadSave.h"
#include "gfx/D3DPrimitive.h"
#include "gfx/Graphics_Draw.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsRecorder.h"

// Keeps a table of command lists and turns each into drawable recordings on demand. The building
// calls and the file loader both end in the same ten-slot commands, in which a slot is a float or
// an integer depending on the command's kind. Drawing looks for a recorder made for the same
// texture value; when there is none, the commands are replayed through the GR_3D calls into a new
// one, which the model then owns. Clearing, destroying or successfully loading a model frees its
// commands and recorders together, so the next draw records afresh. The table's count covers freed
// entries too, which keeps the other indices stable.
ModelTableRecord g_GfxModels;

namespace {

// Save writes this as the first line and Load compares that line with it exactly, so even a
// trailing blank makes a file refused.
const char MODEL_FILE_VERSION[] = "100";

// The integer slot of each kind (-1 none): the colour of the coloured
// vertices, closed and steps of the round shapes.
struct IntegerSlots {
    int first, second;
};

// Appending, replaying, loading and saving must agree on these slots, because a slot read through
// the wrong union member yields reinterpreted bits, not a converted number. The colour follows the
// floats before it: position, normal and texture coordinates take 3 + 3 + 2 slots, so the colour
// of that kind is in slot 8 and its alpha in slot 9.
IntegerSlots IntegerSlotsOf(int kind)
{
    switch (kind) {
    case MODEL_VERTEX_COLOUR: return {3, -1};
    case MODEL_VERTEX_TEXTURE_COLOUR: return {5, -1};
    case MODEL_VERTEX_NORMAL_COLOUR: return {6, -1};
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR: return {8, -1};
    case MODEL_CYLINDER:
    case MODEL_CONE: return {8, 9};
    case MODEL_ELLIPSOID: return {8, -1};
    default: return {-1, -1};
    }
}

// Takes null with a count of 0, as an empty model has.
void FreeCommands(ModelCommand** commands, int count)
{
    for (int i = 0; i < count; i++) delete commands[i];
    delete[] commands;
}

// Leaves the Model3D itself alive and empty, ready for new commands. The recorders must go with
// the commands, since they hold drawings made from them.
void ClearModel(Model3D* model)
{
    FreeCommands(model->commands, model->count);
    model->commands = nullptr;
    model->count = model->capacity = 0;
    for (GraphicsRecorder* r = model->firstRecorder; r != nullptr;) {
        // Read before the delete, as the link lives inside the recorder being freed.
        GraphicsRecorder* next = r->next;
        GraphicsRecorder_Free(r);
        delete r;
        r = next;
    }
    model->firstRecorder = model->lastRecorder = nullptr;
    model->recorderCount = 0;
}

// Returns the new command, still owned by the model, or null when the index names no model. The
// array grows from 0 to 32 and then doubles; a loaded model starts with capacity equal to its
// count, so 5 loaded commands grow to room for 10. Only the pointers move, so commands keep their
// addresses.
ModelCommand* Append(int index, int kind)
{
    Model3D* model = GR_Model_Get(index);
    if (model == nullptr) return nullptr;
    if (model->count == model->capacity) {
        int capacity = model->capacity == 0 ? 32 : model->capacity * 2;
        auto** grown = new ModelCommand*[capacity];
        for (int i = 0; i < model->count; i++) grown[i] = model->commands[i];
        delete[] model->commands;
        model->commands = grown;
        model->capacity = capacity;
    }
    // The braces zero every slot, so slots a kind does not use are saved as 0.
    auto* command = new ModelCommand{};
    command->kind = kind;
    model->commands[model->count++] = command;
    return command;
}

// Appends a command of floats; the integer slots are set by the caller.
ModelCommand* AppendFloats(int index, int kind, std::initializer_list<float> values)
{
    // The list may hold at most MODEL_COMMAND_VALUES values; nothing here checks it. An integer
    // slot in the middle is passed as a 0 to keep the later floats in their places.
    ModelCommand* command = Append(index, kind);
    if (command == nullptr) return nullptr;
    int slot = 0;
    for (float value : values) command->values[slot++].f = value;
    return command;
}

// Accepts the null that Append gives for an unknown model, so callers can chain the calls without
// a test.
void SetInteger(ModelCommand* command, int slot, int32_t value)
{
    if (command) command->values[slot].i = value;
}

// The model file's lines: NUL, LF and CR end a line, and runs of them are
// skipped, so empty lines do not count.
struct LineReader {
    const uint8_t* data;
    int length, position;

    // Returns false once only line ends or nothing remain. The position stays within length
    // throughout, so the data needs no terminating NUL, and a last line without a line end still
    // counts. A line of blanks is returned as a line, not skipped.
    bool Next(std::string* line)
    {
        auto ends = [](uint8_t c) { return c == 0 || c == '\n' || c == '\r'; };
        while (position < length && ends(data[position])) position++;
        if (position >= length) return false;
        int start = position;
        while (position < length && !ends(data[position])) position++;
        line->assign((const char*)data + start, (size_t)(position - start));
        return true;
    }
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The blank-separated words of a line.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) i++;
        size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) i++;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Accepts a decimal number only if it fills the whole word and lies in low..high, both included;
// out is untouched on failure.
bool ParseInteger(const std::string& word, long long low, long long high, long long* out)
{
    // Without this test an empty word would pass as 0, because strtoll would stop at once on the
    // terminating NUL.
    if (word.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would make
    // a good word fail.
    errno = 0;
    long long value = strtoll(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    *out = value;
    return true;
}

// Words such as "inf" and "nan" pass, as strtof reads them; ParseCommand refuses them where an
// integer is needed.
bool ParseFloat(const std::string& word, float* out)
{
    char* end = nullptr;
    float value = strtof(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0') return false;
    *out = value;
    return true;
}

// One command line: the kind, then up to ten values; a value missing at
// the end of the line keeps the one read for its place on the line before.
bool ParseCommand(const std::string& line, float* carried, ModelCommand* command)
{
    std::vector<std::string> words = Words(line);
    // A line of blanks has no words and fails, which makes the whole load fail. The most allowed
    // is 11 words: the kind and ten values.
    if (words.empty() || words.size() > 1 + MODEL_COMMAND_VALUES) return false;
    long long kind = 0;
    if (!ParseInteger(words[0], INT32_MIN, INT32_MAX, &kind)) return false;
    for (size_t i = 1; i < words.size(); i++) {
        // Values are written straight into the carried array, which then serves the following
        // lines. After "2 5 6 7 8", the line "2 1 2 3" leaves 1 2 3 8 in the first four places.
        if (!ParseFloat(words[i], &carried[i - 1])) return false;
    }
    command->kind = (int32_t)kind;
    // Fills all ten slots, including those the line did not give, so a carried value can also fail
    // the integer check below.
    for (int slot = 0; slot < MODEL_COMMAND_VALUES; slot++) {
        float value = carried[slot];
        if (!Model_IsIntegerSlot(command->kind, slot)) {
            command->values[slot].f = value;
            continue;
        }
        // Converting a float outside the int32 range is undefined, so this comes before the cast.
        // The upper bound is exclusive because 2147483648 is one past the largest int32. Fractions
        // are dropped: 24.7 becomes 24.
        if (!std::isfinite(value) || value < -2147483648.0f || value >= 2147483648.0f) return false;
        command->values[slot].i = (int32_t)value;
    }
    return true;
}

void AppendNumber(std::string* text, const char* format, double value)
{
    // Room for the longest double under "%10.4f": a sign, 309 digits, the point and four decimals,
    // with the leading blank and the NUL, come to 317 characters.
    char buffer[400];
    snprintf(buffer, sizeof(buffer), format, value);
    *text += buffer;
}

// Turns one stored command into its GR_3D call, reading each slot as IntegerSlotsOf lays it out.
// The shapes keep closed and steps behind their floats but pass them first, hence the order of the
// arguments.
void Replay(const ModelCommand& c, int64_t texture)
{
    const ModelValue* v = c.values;
    switch (c.kind) {
    // The primitive kind is stored as a float, so it is rounded back to an integer.
    case MODEL_PRIMITIVE_BEGIN: GR_3D_PrimitiveBegin((int)std::lround(v[0].f), texture); break;
    case MODEL_PRIMITIVE_END: GR_3D_PrimitiveEnd(); break;
    case MODEL_VERTEX: GR_3D_Vertex(v[0].f, v[1].f, v[2].f); break;
    case MODEL_VERTEX_COLOUR: GR_3D_VertexColour(v[0].f, v[1].f, v[2].f, v[3].i, v[4].f); break;
    case MODEL_VERTEX_TEXTURE: GR_3D_VertexTexture(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f); break;
    case MODEL_VERTEX_TEXTURE_COLOUR:
        GR_3D_VertexTextureColour(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].i, v[6].f);
        break;
    case MODEL_VERTEX_NORMAL: GR_3D_VertexNormal(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f); break;
    case MODEL_VERTEX_NORMAL_COLOUR:
        GR_3D_VertexNormalColour(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].i, v[7].f);
        break;
    case MODEL_VERTEX_NORMAL_TEXTURE:
        GR_3D_VertexNormalTexture(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].f, v[7].f);
        break;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR:
        GR_3D_VertexNormalTextureColour(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].f, v[7].f, v[8].i,
                                        v[9].f);
        break;
    case MODEL_BLOCK: GR_3D_DrawBlock(texture, v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].f, v[7].f); break;
    case MODEL_CYLINDER:
        GR_3D_DrawCylinder(texture, v[8].i, v[9].i, v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].f, v[7].f);
        break;
    case MODEL_CONE:
        GR_3D_DrawCone(texture, v[8].i, v[9].i, v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].f, v[7].f);
        break;
    case MODEL_ELLIPSOID:
        GR_3D_DrawEllipsoid(texture, v[8].i, v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].f, v[7].f);
        break;
    case MODEL_WALL: GR_3D_DrawWall(texture, v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].f, v[7].f); break;
    case MODEL_FLOOR: GR_3D_DrawFloor(texture, v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].f, v[7].f); break;
    // The loader accepts any int32 as a kind; unknown ones stay in the model and are saved again,
    // but draw nothing.
    default: break;
    }
}

// True for the kinds that carry no colour of their own. The range test relies on the shapes being
// consecutive, 10 to 15, in ModelCommandKind.
bool UsesDrawColour(int kind)
{
    return kind == MODEL_VERTEX || kind == MODEL_VERTEX_TEXTURE || kind == MODEL_VERTEX_NORMAL ||
           kind == MODEL_VERTEX_NORMAL_TEXTURE || (kind >= MODEL_BLOCK && kind <= MODEL_FLOOR);
}

// Matches the raw texture value as the caller gave it, so two different values get separate
// recorders.
GraphicsRecorder* RecorderFor(Model3D* model, int64_t texture)
{
    for (GraphicsRecorder* r = model->firstRecorder; r != nullptr; r = r->next) {
        if (r->texture == texture) return r;
    }
    return nullptr;
}

// Builds the recorder for one texture value, links it at the tail of the model's list and replays
// every command into it. The caller must have found no recorder for this value, or the new one
// would be hidden behind the older in the search.
GraphicsRecorder* Record(Model3D* model, int64_t texture)
{
    // A refused texture value is drawn untextured (its error reported once).
    TextureValue resolved;
    int64_t replayTexture = GR_Texture_FromValue(texture, &resolved) ? texture : -1;
    auto* r = new GraphicsRecorder{};
    r->hasDefaultColour = true;
    // The lowest bit is cleared here and in GR_Model_Draw alike; with different masks the
    // comparison there could report a change on every draw. 0xFFFFFFFF becomes 0xFFFFFFFE in both.
    r->defaultColour = GR_GetColour() & ~1u;
    // Keeps the original value even when it was refused and replayed as -1, so the next draw with
    // it finds this recorder and does not record again.
    r->texture = texture;
    r->textureObject = GR_Texture_Get(resolved.index);
    r->previous = model->lastRecorder;
    if (model->lastRecorder) {
        model->lastRecorder->next = r;
    } else {
        model->firstRecorder = r;
    }
    model->lastRecorder = r;
    model->recorderCount++;
    GR_3D_SetRecordingTarget(r);
    bool drawColour = false;
    for (int i = 0; i < model->count; i++) {
        Replay(*model->commands[i], replayTexture);
        drawColour = drawColour || UsesDrawColour(model->commands[i]->kind);
    }
    // The target must be taken away before returning, or later GR_3D calls would still go to this
    // recorder.
    GR_3D_SetRecordingTarget(nullptr);
    // Set to true for the replay, then narrowed to whether any command took the draw colour. A
    // model made only of coloured vertices ends with false, and later draws leave its colours
    // alone.
    r->hasDefaultColour = drawColour;
    return r;
}

}  // namespace

bool Model_IsIntegerSlot(int kind, int slot)
{
    IntegerSlots slots = IntegerSlotsOf(kind);
    return slot == slots.first || slot == slots.second;
}

// The count includes destroyed entries, so an index in range can still give null.
Model3D* GR_Model_Get(int index)
{
    if (index < 0 || index >= g_GfxModels.count) return nullptr;
    return g_GfxModels.models[index];
}

// Reuses the lowest free index before growing: with models 0, 1 and 2, destroying 1 makes the next
// create return 1. A script that keeps an index after destroying its model may thus reach a newer
// one.
int GR_Model_Create()
{
    int index = 0;
    while (index < g_GfxModels.count && g_GfxModels.models[index] != nullptr) index++;
    if (index == g_GfxModels.count) {
        if (g_GfxModels.count == g_GfxModels.capacity) {
            int capacity = g_GfxModels.capacity + 16;
            auto** grown = new Model3D*[capacity]();
            for (int i = 0; i < g_GfxModels.count; i++) grown[i] = g_GfxModels.models[i];
            delete[] g_GfxModels.models;
            g_GfxModels.models = grown;
            g_GfxModels.capacity = capacity;
        }
        g_GfxModels.count++;
    }
    g_GfxModels.models[index] = new Model3D{};
    return index;
}

// Empties the entry without lowering the count, so other models keep their indices and the entry
// can be reused.
void GR_Model_Destroy(int index)
{
    Model3D* model = GR_Model_Get(index);
    if (model == nullptr) return;
    ClearModel(model);
    delete model;
    g_GfxModels.models[index] = nullptr;
}

void GR_Model_Clear(int index)
{
    if (Model3D* model = GR_Model_Get(index)) ClearModel(model);
}

// Reads everything into a separate array and touches the model only after the last command has
// parsed, which is what keeps it unchanged on failure. Lines beyond the announced count are
// ignored.
int GR_Model_Load(int index, const uint8_t* data, int length)
{
    Model3D* model = GR_Model_Get(index);
    if (model == nullptr || data == nullptr || length <= 0) return 0;
    LineReader lines{data, length, 0};
    std::string line;
    if (!lines.Next(&line) || line != MODEL_FILE_VERSION || !lines.Next(&line)) return 0;
    long long count = 0;
    // Each command takes at least two bytes (a digit and a line end).
    std::vector<std::string> words = Words(line);
    // The bound also limits the allocation to what the data could hold: 100 bytes can announce at
    // most 50 commands. Blanks around the number are allowed.
    if (words.size() != 1 || !ParseInteger(words[0], 0, length / 2, &count)) return 0;
    auto** commands = count > 0 ? new ModelCommand*[count]() : nullptr;
    float carried[MODEL_COMMAND_VALUES] = {};
    for (long long i = 0; i < count; i++) {
        commands[i] = new ModelCommand{};
        if (!lines.Next(&line) || !ParseCommand(line, carried, commands[i])) {
            // The command at i is already allocated when its line fails, so i + 1 are freed.
            FreeCommands(commands, (int)i + 1);
            return 0;
        }
    }
    // Also drops the recorders, so the next draw shows the loaded commands.
    ClearModel(model);
    model->commands = commands;
    model->count = model->capacity = (int32_t)count;
    return 1;
}

// Writes all ten values of each command, so a saved file never depends on values carried from the
// line before.
int GR_Model_Save(int index, const char* name)
{
    Model3D* model = GR_Model_Get(index);
    if (model == nullptr) return 0;
    std::string text = std::string(MODEL_FILE_VERSION) + "\n" + std::to_string(model->count) + "\n";
    for (int i = 0; i < model->count; i++) {
        const ModelCommand& c = *model->commands[i];
        text += std::to_string(c.kind);
        for (int slot = 0; slot < MODEL_COMMAND_VALUES; slot++) {
            bool integer = Model_IsIntegerSlot(c.kind, slot);
            // Integers are written in the same form as floats, so a colour of 255 becomes
            // "255.0000", padded with blanks that Words skips on loading.
            AppendNumber(&text, " %10.4f", integer ? (double)c.values[slot].i : (double)c.values[slot].f);
        }
        text += "\n";
    }
    return LoadSave_ReplaceFile(name, text.data(), (int)text.size());
}

// A new recorder already has the current colour; an existing one is recoloured only if it depends
// on the draw colour and that has changed. The position is applied when drawing, so one recorder
// serves every place the model is drawn.
void GR_Model_Draw(int index, int64_t texture, float x, float y, float z)
{
    Model3D* model = GR_Model_Get(index);
    if (model == nullptr) return;
    uint32_t colour = GR_GetColour() & ~1u;
    GraphicsRecorder* recorder = RecorderFor(model, texture);
    if (recorder == nullptr) {
        recorder = Record(model, texture);
    } else if (recorder->hasDefaultColour && recorder->defaultColour != colour) {
        GraphicsRecorder_SetColour(recorder, colour);
    }
    GraphicsRecorder_Draw(recorder, x, y, z);
}

void GR_Model_PrimitiveBegin(int index, int kind) { AppendFloats(index, MODEL_PRIMITIVE_BEGIN, {(float)kind}); }

void GR_Model_PrimitiveEnd(int index) { Append(index, MODEL_PRIMITIVE_END); }

void GR_Model_Vertex(int index, float x, float y, float z) { AppendFloats(index, MODEL_VERTEX, {x, y, z}); }

void GR_Model_VertexColour(int index, float x, float y, float z, int32_t colour, float alpha)
{
    // The 0 holds slot 3 for the colour, which is then stored as an integer, so its bits are kept
    // exactly instead of being rounded to a float.
    SetInteger(AppendFloats(index, MODEL_VERTEX_COLOUR, {x, y, z, 0, alpha}), 3, colour);
}

void GR_Model_VertexTexture(int index, float x, float y, float z, float u, float v)
{
    AppendFloats(index, MODEL_VERTEX_TEXTURE, {x, y, z, u, v});
}

void GR_Model_VertexTextureColour(int index, float x, float y, float z, float u, float v, int32_t colour,
                                  float alpha)
{
    SetInteger(AppendFloats(index, MODEL_VERTEX_TEXTURE_COLOUR, {x, y, z, u, v, 0, alpha}), 5, colour);
}

void GR_Model_VertexNormal(int index, float x, float y, float z, float nx, float ny, float nz)
{
    AppendFloats(index, MODEL_VERTEX_NORMAL, {x, y, z, nx, ny, nz});
}

void GR_Model_VertexNormalColour(int index, float x, float y, float z, float nx, float ny, float nz, int32_t colour,
                                 float alpha)
{
    SetInteger(AppendFloats(index, MODEL_VERTEX_NORMAL_COLOUR, {x, y, z, nx, ny, nz, 0, alpha}), 6, colour);
}

void GR_Model_VertexNormalTexture(int index, float x, float y, float z, float nx, float ny, float nz, float u,
                                  float v)
{
    AppendFloats(index, MODEL_VERTEX_NORMAL_TEXTURE, {x, y, z, nx, ny, nz, u, v});
}

void GR_Model_VertexNormalTextureColour(int index, float x, float y, float z, float nx, float ny, float nz, float u,
                                        float v, int32_t colour, float alpha)
{
    SetInteger(AppendFloats(index, MODEL_VERTEX_NORMAL_TEXTURE_COLOUR, {x, y, z, nx, ny, nz, u, v, 0, alpha}), 8,
               colour);
}

void GR_Model_Block(int index, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                    float vrepeat)
{
    AppendFloats(index, MODEL_BLOCK, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat});
}

// The eight floats fill slots 0 to 7. A cylinder with closed 1 and 24 steps puts 1 in slot 8 and
// 24 in slot 9; an ellipsoid has no closed flag, so its 24 goes in slot 8.
static void RoundShape(int index, int kind, int closed, int steps, std::initializer_list<float> values)
{
    ModelCommand* command = AppendFloats(index, kind, values);
    SetInteger(command, 8, kind == MODEL_ELLIPSOID ? steps : closed);
    if (kind != MODEL_ELLIPSOID) SetInteger(command, 9, steps);
}

void GR_Model_Cylinder(int index, int closed, int steps, float x1, float y1, float z1, float x2, float y2, float z2,
                       float hrepeat, float vrepeat)
{
    RoundShape(index, MODEL_CYLINDER, closed, steps, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat});
}

void GR_Model_Cone(int index, int closed, int steps, float x1, float y1, float z1, float x2, float y2, float z2,
                   float hrepeat, float vrepeat)
{
    RoundShape(index, MODEL_CONE, closed, steps, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat});
}

void GR_Model_Ellipsoid(int index, int steps, float x1, float y1, float z1, float x2, float y2, float z2,
                        float hrepeat, float vrepeat)
{
    // The 0 for closed is not stored for this kind.
    RoundShape(index, MODEL_ELLIPSOID, 0, steps, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat});
}

void GR_Model_Wall(int index, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                   float vrepeat)
{
    AppendFloats(index, MODEL_WALL, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat});
}

void GR_Model_Floor(int index, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                    float vrepeat)
{
    AppendFloats(index, MODEL_FLOOR, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat});
}

// Destroying entries does not change the count, so the loop bound holds, and entries already empty
// are passed over. Afterwards the next model created gets index 0.
void ModelTable_Reset()
{
    for (int i = 0; i < g_GfxModels.count; i++) GR_Model_Destroy(i);
    delete[] g_GfxModels.models;
    g_GfxModels = ModelTableRecord{};
}
