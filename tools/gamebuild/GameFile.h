// The game-file writer: a whole FORM file (and its debug information file)
// from code units, strings, scripts, header, options, language, texture pages
// and textures, with the variable and function reference chains linked from
// the names the assembler left ($name variables, call.i by name). Test
// tooling; the layout is described in tools/gamebuild/README.md.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gamebuild/GameImage.h"

namespace gamebuild {

struct FileHeader {
    std::string tag = "GEN8";  // GEN7 and GENL are older forms of the same chunk
    uint8_t flags = 0;
    std::string name = "Game";
    std::string config = "Default";
    std::string project = "Project";
    std::string displayName;      // none when empty
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 10000000;
    uint32_t gameId = 1;
    uint32_t versionWord = 2;     // above 1: the layer model; the room count before version 8
    int32_t windowWidth = 800;
    int32_t windowHeight = 480;
    uint32_t infoFlags = 2;
    int32_t debuggerPort = 6502;
    std::vector<uint32_t> roomOrder;
    float gameSpeed = 60.0f;
};

struct FileOptions {
    bool newLayout = true;
    int32_t layoutVersion = 2;
    uint32_t flags = (1u << 4) | (0x3Fu << 9) | (1u << 16) | (1u << 18);  // the defaults
    uint32_t windowColour = 0xFFFFFF;
    std::vector<std::pair<std::string, std::string>> constants;
};

struct FileLanguageEntry {
    std::string name;
    std::string second;
    std::vector<std::string> texts;  // one per language
};

struct FilePageEntry {
    int16_t x = 0, y = 0, w = 1, h = 1, xOffset = 0, yOffset = 0, cropWidth = 1, cropHeight = 1;
    int16_t fullWidth = 1, fullHeight = 1, texture = 0;
};

struct FileTexture {
    uint32_t flags = 0;
    std::vector<uint8_t> image;  // empty: image offset 0
};

// One handler: its event type and subtype, and the code index its first
// action names (-1 writes an action list without actions).
struct FileEvent {
    int32_t type = 0;
    int32_t subtype = 0;
    int32_t code = -1;
};

struct FileObject {
    bool present = true;  // false: an empty slot (entry offset 0)
    std::string name;
    uint32_t spriteWord = 0xFFFFFFFF;
    bool visible = true, solid = false, persistent = false;
    int32_t depth = 0, parent = -1, mask = -1;
    bool physics = false, sensor = false;
    int32_t shape = 0, group = 0;
    float density = 0.5f, restitution = 0.1f, linearDamping = 0.1f, angularDamping = 0.1f;
    float friction = 0.2f;  // version 9 and later, with awake and kinematic
    bool awake = true, kinematic = false;
    std::vector<std::pair<float, float>> points;
    std::vector<FileEvent> events;  // written grouped by type, in the given order within a type
    int32_t eventTypes = 12;        // the count of event lists written
};

struct FileMoment {
    int32_t time = 0;
    int32_t code = -1;
};

struct FileTimeLine {
    bool present = true;
    std::string name;
    std::vector<FileMoment> moments;
};

// One glyph record {char, x, y, w, h, shift, offset} with its kerning pairs
// {other char, amount}.
struct FileGlyph {
    uint16_t ch = 32;
    int16_t x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0;
    std::vector<std::pair<int16_t, int16_t>> kerning;
};

struct FileFont {
    bool present = true;
    std::string name;
    std::string face = "Arial";
    int32_t size = 12;
    bool bold = false, italic = false;
    uint32_t rangeWord = 32;  // first char; bits 16-23 charset, bits 24-31 antialias + 1
    int32_t last = 127;
    int32_t pageEntry = -1;   // index into pageEntries, -1 for none
    float xscale = 1, yscale = 1;
    std::vector<FileGlyph> glyphs;  // written in this order
};

// One sprite entry. frames name page entries by index (-1: offset 0); masks
// are width x height bytes (1 solid) that the writer packs 8 pixels a byte.
struct FileSprite {
    bool present = true;
    std::string name;
    int32_t width = 1, height = 1;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bboxMode = 0;
    bool precise = false;
    int32_t xOrigin = 0, yOrigin = 0;
    // Extended form: frame count -1, a word, the kind and (layer model) the
    // playback speed; a bitmap sprite then has its frame count after them
    // under the layer model and no frames without it.
    bool extended = false;
    int32_t kind = 0;
    float playbackSpeed = 30.0f;
    // Plain form under the layer model: 0 at 56 and the count after it (always
    // so for a sprite without frames).
    bool countAfter = false;
    std::vector<int32_t> frames;
    std::vector<std::vector<uint8_t>> masks;
    std::vector<uint8_t> body;  // kinds other than 0: the bytes after the kind (or speed)
};

// One background entry; pageEntry names a page entry by index (-1: offset
// 0). From version 2 the tile-set block and the tile ids follow the entry.
struct FileBackground {
    bool present = true;
    std::string name;
    bool transparent = false, smooth = false, preload = true;
    int32_t pageEntry = -1;
    int32_t version = 2;
    int32_t tileWidth = 0, tileHeight = 0, hBorder = 0, vBorder = 0, columns = 0, framesPerTile = 0, tileCount = 0;
    int64_t frameTime = 0;
    std::vector<uint32_t> tileIds;
};

struct FileRoomBackground {
    bool visible = false, foreground = false;
    int32_t index = -1, x = 0, y = 0;
    bool htiled = true, vtiled = true;
    int32_t hspeed = 0, vspeed = 0;
    bool stretch = false;
};

struct FileRoomView {
    bool visible = false;
    int32_t xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1, object = -1;
};

struct FileRoomInstance {
    int32_t x = 0, y = 0, object = 0, id = 100001, code = -1;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
    float rotation = 0;
};

struct FileRoomTile {
    int32_t x = 0, y = 0, background = 0, left = 0, top = 0, width = 16, height = 16, depth = 0, id = 10000001;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
};

// Layers of a room entry (entry format above 1). kind: 1 background, 2
// instances, 3 assets (tiles, then sprites), 4 tilemap; any other kind writes
// the common part alone.
struct FileLayerBackground {
    bool visible = true, foreground = false;
    int32_t sprite = -1;
    bool htiled = false, vtiled = false, stretch = false;
    uint32_t colour = 0xFFFFFFFF;  // alpha in the top byte
    float imageIndex = 0, imageSpeed = 1;
};

struct FileLayerSprite {
    std::string name;  // empty: offset 0
    int32_t sprite = 0, x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
    float imageSpeed = 1, imageIndex = 0, angle = 0;
};

struct FileLayer {
    std::string name;  // empty: offset 0
    int32_t id = 0, kind = 2, depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    FileLayerBackground background;  // kind 1
    std::vector<int32_t> instances;  // kind 2: instance ids
    bool hasTileList = true, hasSpriteList = true;  // kind 3: false writes offset 0
    std::vector<FileRoomTile> tiles;
    std::vector<FileLayerSprite> sprites;
    int32_t tileset = 0, width = 0, height = 0;  // kind 4
    std::vector<uint32_t> cells;                 // kind 4: width x height words, missing ones 0
};

// One room entry. The physics words are written from byte-code version 6,
// the layer-list word when the entry format (flags >> 16) is above 1: the
// offset of a list of layerList, or layers when that is not 0.
struct FileRoom {
    bool present = true;
    std::string name;
    std::string caption;  // empty: offset 0
    int32_t width = 640, height = 480, speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    int32_t code = -1;
    uint32_t flags = 0;
    std::vector<FileRoomBackground> backgrounds;
    std::vector<FileRoomView> views;
    std::vector<FileRoomInstance> instances;
    bool hasTiles = true;  // false: tile-list offset 0
    std::vector<FileRoomTile> tiles;
    bool physics = false;
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
    uint32_t layers = 0;
    std::vector<FileLayer> layerList;
};

// Extension packages. An empty text is written as offset 0 (a null text).
struct FileExtensionFunction {
    bool present = true;  // false: entry offset 0
    std::string name;
    std::string externalName;
    int32_t id = 0;
    int32_t kind = 12;  // calling convention code
    int32_t returnType = 2;
    std::vector<int32_t> argumentTypes;  // written as the argument count and types
};

struct FileExtensionFile {
    bool present = true;
    std::string fileName;
    std::string initName;
    std::string finalName;
    uint32_t kind = 4;
    std::vector<FileExtensionFunction> functions;
};

struct FileExtension {
    bool present = true;
    std::string folderName;
    std::string name;
    std::string className;
    std::vector<FileExtensionFile> files;
};

struct FilePathPoint {
    float x = 0, y = 0;
    float speed = 100;
};

struct FilePath {
    bool present = true;
    std::string name;
    int32_t kind = 0;  // 0 straight, 1 smooth
    int32_t closed = 0;
    int32_t precision = 4;
    std::vector<FilePathPoint> points;
};

// One SOND entry; audio names an entry of the AUDO chunk (-1: none). Kinds
// of the audio engine: 101 WAV, 103 Ogg decoded at load, 102 Ogg kept in
// memory, 100 a streamed file; of the older sound system: 0 and 2 samples, 1
// and 3 music. The word at 28 is the engine's group and the older system's
// preload flag.
struct FileSound {
    bool present = true;
    std::string name;
    int32_t kind = 101;
    std::string extension;  // empty: offset 0
    std::string fileName;   // empty: offset 0
    int32_t effects = 0;
    float volume = 1.0f;
    float pan = 0.0f;
    int32_t group = 0;
    int32_t audio = -1;
};

// One SHDR entry: texts empty are written as offset 0. With extendedCount
// >= 0 the type word gets bit 31 and an extended block of that count follows
// the attribute names (its data blocks point at blockData when given).
struct FileShader {
    bool present = true;
    std::string name;
    int32_t type = 1;
    std::string vertex, fragment;
    std::vector<std::string> attributes;
    int32_t extendedCount = -1;
    std::vector<uint8_t> blockData;
};

class GameFile : public GameImage {
public:
    int bytecodeVersion = 16;
    FileHeader header;
    FileOptions options;
    std::vector<std::string> languages;
    std::vector<FileLanguageEntry> languageEntries;
    std::vector<FilePageEntry> pageEntries;
    std::vector<FileTexture> textures;
    std::vector<FileObject> objects;
    std::vector<FileTimeLine> timelines;
    std::vector<FileFont> fonts;
    // The FONT chunk's character table (its last 512 bytes); missing entries
    // are written as their own index.
    std::vector<uint16_t> fontCharacters;
    std::vector<FileSprite> sprites;
    std::vector<FileBackground> backgrounds;  // with backgrounds, a BGND chunk follows SPRT unless order names one
    std::vector<FileRoom> rooms;  // with rooms, a ROOM chunk follows OBJT unless order names one
    std::vector<FileExtension> extensions;
    std::vector<FilePath> paths;
    // With sounds, a SOND chunk follows OPTN unless order names one; with
    // audio, an AUDO chunk (each entry a length and the bytes) ends the file
    // unless order names one.
    std::vector<FileSound> sounds;
    std::vector<std::vector<uint8_t>> audio;
    // With shaders, a SHDR chunk ends the file unless order names one.
    std::vector<FileShader> shaders;
    // With audio groups (their names; empty: no name), an AGRP chunk follows
    // SOND unless order names one.
    std::vector<std::string> audioGroups;

    // The chunks in file order (add "FONT" for fonts), any order after the header; a tag that
    // names none of the built chunks writes its raw data from rawChunks (empty: a size-0 chunk).
    std::vector<std::string> order = {"GEN8", "OPTN", "LANG", "SPRT", "EXTN", "PATH", "SCPT", "TMLN", "OBJT",
                                      "GLOB", "TPAG", "CODE", "VARI", "FUNC", "STRG", "TXTR"};
    std::map<std::string, std::vector<uint8_t>> rawChunks;

    // The whole file; empty and error set when it cannot be written (an
    // instruction that the older byte code cannot express).
    std::vector<uint8_t> Build(std::string* error = nullptr);
    // The debug information file (DBGI line tables, SCPT source texts, INST
    // names) for the units that carry debug lines.
    std::vector<uint8_t> BuildDebug(const std::vector<std::string>& instanceNames = {}) const;

    // After Build: the offset of each chunk's header in the file.
    std::map<std::string, uint32_t> chunkOffsets;

private:
    // One writing of the file; texts that found no string record (their chunk
    // came after STRG) go to leftTexts when it is given, else they fail.
    std::vector<uint8_t> Write(std::string* error, const std::vector<std::string>& lateTexts,
                               std::vector<std::string>* leftTexts);
};

// The order with its first tag (the header) kept first and the rest shuffled
// by seed, the same on every platform.
std::vector<std::string> ShuffledOrder(std::vector<std::string> order, uint32_t seed);

// A complete 8-bit RGBA PNG of width x height pixels of one colour word (red
// in the low byte), or of the given pixels (rows top first) when there are
// width x height of them.
std::vector<uint8_t> PngImage(uint32_t width, uint32_t height, uint32_t colour = 0xFFFFFFFFu,
                              const std::vector<uint32_t>& pixels = {});
// A RIFF WAV image of 16-bit PCM samples (interleaved when stereo).
std::vector<uint8_t> WavImage(int rate, int channels, const std::vector<int16_t>& samples);
// An audio-group file: an 8-byte header, then an AUDO chunk of these entries
// (offsets counted from the file's start).
std::vector<uint8_t> AudioGroupFile(const std::vector<std::vector<uint8_t>>& audio);
// Writes bytes to a file; false on failure.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace gamebuild
