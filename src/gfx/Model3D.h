// Legacy 3D models: lists of drawing commands (primitive begin and end,
// vertices, the six shapes) built command by command or read from the text
// model file, and drawn at a position with a texture. The first draw with a
// texture value replays the commands into a graphics recorder that later
// draws of that texture reuse, so commands added after it do not show with
// that texture until the model is cleared. Models live in one table by
// index until destroyed; an index that names no model is ignored. Main
// thread only.
#pragma once

#include <cstdint>

struct GraphicsRecorder;

enum ModelCommandKind {
    MODEL_PRIMITIVE_BEGIN = 0,
    MODEL_PRIMITIVE_END = 1,
    MODEL_VERTEX = 2,
    MODEL_VERTEX_COLOUR = 3,
    MODEL_VERTEX_TEXTURE = 4,
    MODEL_VERTEX_TEXTURE_COLOUR = 5,
    MODEL_VERTEX_NORMAL = 6,
    MODEL_VERTEX_NORMAL_COLOUR = 7,
    MODEL_VERTEX_NORMAL_TEXTURE = 8,
    MODEL_VERTEX_NORMAL_TEXTURE_COLOUR = 9,
    MODEL_BLOCK = 10,
    MODEL_CYLINDER = 11,
    MODEL_CONE = 12,
    MODEL_ELLIPSOID = 13,
    MODEL_WALL = 14,
    MODEL_FLOOR = 15,
};

const int MODEL_COMMAND_VALUES = 10;

// A value slot: f32, or i32 in the integer slots (colours, closed, steps).
union ModelValue {
    float f;
    int32_t i;
};

struct ModelCommand {
    int32_t kind;
    ModelValue values[MODEL_COMMAND_VALUES];
};

struct Model3D {
    int32_t count;
    int32_t capacity;
    ModelCommand** commands;
    GraphicsRecorder* firstRecorder;
    GraphicsRecorder* lastRecorder;
    int32_t recorderCount;
};

// True when the slot of a command kind holds an integer.
bool Model_IsIntegerSlot(int kind, int slot);

int GR_Model_Create();
void GR_Model_Destroy(int index);
void GR_Model_Clear(int index);
// data: the bytes of a model file. 1 when they are a model, whose commands
// then replace the model's; 0 (the model unchanged) for anything else: a
// first line other than "100", a count that is not a number or announces
// more lines than there are, a number that does not parse, an integer slot
// out of range.
int GR_Model_Load(int index, const uint8_t* data, int length);
// Writes the model file to a name in the save area; 1 when it was written.
int GR_Model_Save(int index, const char* name);
// texture: a texture value from a script (-1 for none).
void GR_Model_Draw(int index, int64_t texture, float x, float y, float z);
// The model of an index, or null (tests).
Model3D* GR_Model_Get(int index);

void GR_Model_PrimitiveBegin(int index, int kind);
void GR_Model_PrimitiveEnd(int index);
void GR_Model_Vertex(int index, float x, float y, float z);
void GR_Model_VertexColour(int index, float x, float y, float z, int32_t colour, float alpha);
void GR_Model_VertexTexture(int index, float x, float y, float z, float u, float v);
void GR_Model_VertexTextureColour(int index, float x, float y, float z, float u, float v, int32_t colour,
                                  float alpha);
void GR_Model_VertexNormal(int index, float x, float y, float z, float nx, float ny, float nz);
void GR_Model_VertexNormalColour(int index, float x, float y, float z, float nx, float ny, float nz, int32_t colour,
                                 float alpha);
void GR_Model_VertexNormalTexture(int index, float x, float y, float z, float nx, float ny, float nz, float u,
                                  float v);
void GR_Model_VertexNormalTextureColour(int index, float x, float y, float z, float nx, float ny, float nz, float u,
                                        float v, int32_t colour, float alpha);
void GR_Model_Block(int index, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                    float vrepeat);
void GR_Model_Cylinder(int index, int closed, int steps, float x1, float y1, float z1, float x2, float y2, float z2,
                       float hrepeat, float vrepeat);
void GR_Model_Cone(int index, int closed, int steps, float x1, float y1, float z1, float x2, float y2, float z2,
                   float hrepeat, float vrepeat);
void GR_Model_Ellipsoid(int index, int steps, float x1, float y1, float z1, float x2, float y2, float z2,
                        float hrepeat, float vrepeat);
void GR_Model_Wall(int index, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                   float vrepeat);
void GR_Model_Floor(int index, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                    float vrepeat);

// The model table, held by g_GfxModels.
struct ModelTableRecord {
    Model3D** models = nullptr;
    int32_t count = 0, capacity = 0;
    bool operator==(const ModelTableRecord&) const = default;
};
extern ModelTableRecord g_GfxModels;  // this module's part of the gfx state, reset by Gfx_ResetState

// Destroys every model and frees the table: the record at its defaults.
void ModelTable_Reset();
