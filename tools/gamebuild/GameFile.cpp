// Game-file writer: chunks are written in the given order; texts are
// interned into the string chunk and every reference to one is patched once
// the string chunk's place is known (texts of chunks after it are found by a
// first writing and interned by a second); the reference chains are linked
// after the last chunk.
#include "gamebuild/GameFile.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <set>

#include <zlib.h>

#include "core/CRC.h"

namespace gamebuild {

namespace {

// Older layout of the options: the i32 offset of each flag bit (-1: none).
const int OLD_OPTION_OFFSETS[24] = {0,  4,  8,  12, 16, 24,  28,  36,  52,  60,  64,  68,
                                    72, 76, 80, 88, 92, 108, 116, -1, 124, 128, 132, 136};

// A growing output buffer where a position in data is also the file offset, which lets the writers
// store Size() as a pointer. Sizes and offsets not known yet are written as 0 and filled in by
// Put32 later. Numbers are copied in the byte order of the machine that runs the tool.
class Bytes {
public:
    std::vector<uint8_t> data;

    uint32_t Size() const { return (uint32_t)data.size(); }
    void U8(uint8_t value) { data.push_back(value); }
    void U16(uint16_t value) { Raw(&value, 2); }
    void U32(uint32_t value) { Raw(&value, 4); }
    void Raw(const void* bytes, size_t size)
    {
        const uint8_t* p = (const uint8_t*)bytes;
        data.insert(data.end(), p, p + size);
    }
    // Counts from the start of the buffer, not from the current chunk, and adds nothing when the
    // size already fits: at size 13 an alignment of 4 adds three zero bytes. The alignment must
    // not be 0, as it is the divisor.
    void Pad(size_t alignment)
    {
        while (data.size() % alignment) data.push_back(0);
    }
    // Overwrites four bytes that were written before and does not grow the buffer, so at + 4 may
    // not pass Size(). It takes a position and not a pointer because data moves in memory as it
    // grows.
    void Put32(uint32_t at, uint32_t value) { memcpy(&data[at], &value, 4); }
    // Copies the bytes out instead of casting the pointer, so a position that is not a multiple of
    // 4 works too.
    uint32_t Get32(uint32_t at) const
    {
        uint32_t value;
        memcpy(&value, &data[at], 4);
        return value;
    }
    // A text offset to patch later; 0 stays for an absent text.
    void Text(const std::string& text, std::vector<std::pair<uint32_t, std::string>>* patches)
    {
        // The position has to be taken before the placeholder is appended; afterwards Size() would
        // already point at the word behind it.
        patches->push_back({Size(), text});
        U32(0);
    }
};

// The references to one variable or function across all code units. Write collects words before
// the first chunk, fills index and records while it writes VARI or FUNC, and links the operands
// once the code positions are known.
struct Chain {
    std::string name;
    int scope;      // variables: -5 global, -6 built-in, -7 local, -1 instance
    int index;      // the slot of the newer layout
    std::vector<std::pair<size_t, size_t>> words;  // (code unit, word) of each reference
    std::vector<uint32_t> records;  // where the record's first-reference word was written
};

// Folds the scope an instruction was written with into the four classes that have chains of their
// own. Any other value, such as an object index, becomes -1, so the same name reached through
// different instances shares one chain and one slot.
int ScopeClass(int scope)
{
    if (scope == -5 || scope == -6 || scope == -7) return scope;
    return -1;
}

// The older instruction numbering of a newer word; -1 when it has none.
int OldOpcode(int number, uint32_t word)
{
    // Numbers 1 to 4 and 30 have no case here and end at -1, which ToOlderCode reports as an
    // error.
    if (number == 0 || number == 31) return number;
    if (number >= 5 && number <= 20) return number - 4;
    // The older form has a separate number for each comparison, while the newer one has a single
    // number with the kind in bits 8 to 15. Kind 3 gives 19. Kinds 1 to 6 fill the gap of 17 to 22
    // between the two ranges around this line.
    if (number == 21) return 16 + (int)((word >> 8) & 0xFF);
    if (number >= 22 && number <= 29) return number + 1;
    return -1;
}

// Rewrites the instruction numbers in place and neither adds nor removes words, so reference
// positions counted in the newer form still hold. When it fails, the words before the bad
// instruction are already converted; the caller has to work on a copy and drop it.
bool ToOlderCode(std::vector<uint32_t>& words, std::string* error)
{
    // Bytes of operand behind an instruction, looked up by the type in bits 16 to 19. Types 7 and
    // up take no extra words.
    static const int operandSizes[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < words.size();) {
        uint32_t word = words[i];
        int old = OldOpcode((int)((word >> 24) & 0x1F), word);
        // The upper limit matters for comparisons, whose number is made from a byte of the word
        // and could outgrow the five bits it has to fit.
        if (old < 0 || old > 31) {
            if (error) *error = "instruction " + std::to_string(i) + " has no older form";
            return false;
        }
        // Replaces the five number bits and keeps the top three bits and the low 24. For example
        // 0x15000300 is number 21 with kind 3 and becomes 0x13000300; the kind byte stays in the
        // word.
        words[i] = (word & 0xE0FFFFFF) | ((uint32_t)old << 24);
        i += 1;
        // Bit 30 says that operand words follow. They must be stepped over, or a constant would be
        // read as an instruction and changed: type 0 skips two words, type 2 skips one.
        if (word & 0x40000000) i += (size_t)operandSizes[(word >> 16) & 0xF] / 4;
    }
    return true;
}

// An AUDO chunk's body: the entry table, then each entry (its length and
// bytes) word aligned; offsets count from the start of out.
void WriteAudio(Bytes& out, const std::vector<std::vector<uint8_t>>& audio)
{
    out.U32((uint32_t)audio.size());
    uint32_t table = out.Size();
    for (size_t i = 0; i < audio.size(); i++) out.U32(0);
    for (size_t i = 0; i < audio.size(); i++) {
        // Padding comes before the offset is stored, so the table points at the length word and
        // not at the filler in front of it.
        out.Pad(4);
        out.Put32(table + 4 * (uint32_t)i, out.Size());
        out.U32((uint32_t)audio[i].size());
        out.Raw(audio[i].data(), audio[i].size());
    }
}

// An action list {count, offsets} with one action record whose word 8 is the
// code index; code -1 writes a list without actions.
void WriteActionList(Bytes& out, int32_t code)
{
    // A negative code index still yields a valid, empty list, so the offset that the caller has
    // stored for it points at a count of 0.
    if (code < 0) {
        out.U32(0);
        return;
    }
    out.U32(1);
    // Size() is read before this word is appended, so adding 4 gives the position right behind it,
    // where the record begins. With the count at 100, this word is at 104 and holds 108.
    out.U32(out.Size() + 4);
    // These are words 0 to 7 of the record, which puts the code index 32 bytes into it.
    for (int word = 0; word < 8; word++) out.U32(0);
    out.U32((uint32_t)code);
}

// A list of records: count, offsets, then each record as write makes it.
template <typename T, typename F>
void WriteList(Bytes& out, const std::vector<T>& items, F write)
{
    // The table is reserved before any record because the record lengths are not known ahead. The
    // callback may write lists of its own inside a record, since it appends at the end and patches
    // by absolute position. Items that can be absent need a loop of their own, as this one gives
    // every item an offset.
    out.U32((uint32_t)items.size());
    uint32_t table = out.Size();
    for (size_t i = 0; i < items.size(); i++) out.U32(0);
    for (size_t i = 0; i < items.size(); i++) {
        out.Put32(table + 4 * (uint32_t)i, out.Size());
        write(items[i]);
    }
}

// Stores the bit pattern of the float. Handing the value straight to U32 would convert it to an
// integer and turn 1.5 into 1.
void F32(Bytes& out, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    out.U32(bits);
}

// Shared by the tile list of a room and the tile lists of layers, so a change here alters both. A
// record is twelve words: nine integers, two scales and the colour.
void WriteTile(Bytes& out, const FileRoomTile& t)
{
    for (int32_t word : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id}) {
        out.U32((uint32_t)word);
    }
    F32(out, t.xscale);
    F32(out, t.yscale);
    out.U32(t.colour);
}

// An empty text becomes a plain 0 with no patch, which a reader sees as no text at all.
// Bytes::Text would instead lead to a string record of length 0 and a real offset to it.
void OptionalText(Bytes& out, const std::string& text, std::vector<std::pair<uint32_t, std::string>>* texts)
{
    if (text.empty()) out.U32(0);
    else out.Text(text, texts);
}

// Writes a head common to all layers and then a body chosen by kind. A kind outside 1 to 4 gets
// the head alone.
void WriteLayer(Bytes& out, const FileLayer& l, std::vector<std::pair<uint32_t, std::string>>* texts)
{
    OptionalText(out, l.name, texts);
    out.U32((uint32_t)l.id);
    out.U32((uint32_t)l.kind);
    out.U32((uint32_t)l.depth);
    for (float value : {l.x, l.y, l.hspeed, l.vspeed}) F32(out, value);
    out.U32(l.visible);
    if (l.kind == 1) {
        const FileLayerBackground& b = l.background;
        for (int32_t word : {(int32_t)b.visible, (int32_t)b.foreground, b.sprite, (int32_t)b.htiled,
                             (int32_t)b.vtiled, (int32_t)b.stretch}) {
            out.U32((uint32_t)word);
        }
        out.U32(b.colour);
        F32(out, b.imageIndex);
        F32(out, b.imageSpeed);
    } else if (l.kind == 2) {
        out.U32((uint32_t)l.instances.size());
        for (int32_t id : l.instances) out.U32((uint32_t)id);
    } else if (l.kind == 3) {
        // Two offsets, for the tile list and the sprite list. Both start as 0 and are patched just
        // before the list is written, so a missing list keeps 0 while an empty one gets an offset
        // to a count of 0.
        uint32_t lists = out.Size();
        out.U32(0);
        out.U32(0);
        if (l.hasTileList) {
            out.Put32(lists, out.Size());
            WriteList(out, l.tiles, [&](const FileRoomTile& t) { WriteTile(out, t); });
        }
        if (l.hasSpriteList) {
            out.Put32(lists + 4, out.Size());
            WriteList(out, l.sprites, [&](const FileLayerSprite& s) {
                OptionalText(out, s.name, texts);
                for (int32_t word : {s.sprite, s.x, s.y}) out.U32((uint32_t)word);
                F32(out, s.xscale);
                F32(out, s.yscale);
                out.U32(s.colour);
                for (float value : {s.imageSpeed, s.imageIndex, s.angle}) F32(out, value);
            });
        }
    } else if (l.kind == 4) {
        for (int32_t word : {l.tileset, l.width, l.height}) out.U32((uint32_t)word);
        // Both sides are checked before multiplying, since a negative one would turn into a huge
        // size_t. The grid is written in full whatever the length of cells: 3 x 2 with four cells
        // given writes those four and two zeros, and surplus cells are dropped.
        size_t cells = l.width > 0 && l.height > 0 ? (size_t)l.width * (size_t)l.height : 0;
        for (size_t i = 0; i < cells; i++) out.U32(i < l.cells.size() ? l.cells[i] : 0);
    }
}

// Writes the room table and the records behind it. WriteList does not fit here because an absent
// room has to keep its place in the table. Within a record, the offset words come first and are
// patched as the lists follow one after another.
void WriteRooms(Bytes& out, const std::vector<FileRoom>& rooms, int version,
                std::vector<std::pair<uint32_t, std::string>>* texts)
{
    out.U32((uint32_t)rooms.size());
    uint32_t table = out.Size();
    for (size_t i = 0; i < rooms.size(); i++) out.U32(0);
    for (size_t i = 0; i < rooms.size(); i++) {
        const FileRoom& r = rooms[i];
        // The table entry stays 0 and the rooms after it keep their numbers, on which the room
        // order in the header depends.
        if (!r.present) continue;
        uint32_t entry = out.Size();
        out.Put32(table + 4 * (uint32_t)i, entry);
        out.Text(r.name, texts);
        OptionalText(out, r.caption, texts);
        out.U32((uint32_t)r.width);
        out.U32((uint32_t)r.height);
        out.U32((uint32_t)r.speed);
        out.U32(r.persistent);
        out.U32(r.colour);
        out.U32(r.showColour);
        out.U32((uint32_t)r.code);
        out.U32(r.flags);
        // Offsets of the backgrounds, views, instances and tiles, in that order, patched at +0,
        // +4, +8 and +12.
        uint32_t lists = out.Size();
        for (int w = 0; w < 4; w++) out.U32(0);
        // From version 6 on, eight more words stand between the list offsets and the lists: the
        // physics flag, four zeros and three floats.
        if (version >= 6) {
            out.U32(r.physics);
            for (int w = 0; w < 4; w++) out.U32(0);
            F32(out, r.gravityX);
            F32(out, r.gravityY);
            F32(out, r.pixelsToMetres);
        }
        uint32_t layerWord = out.Size();
        // The cast makes the high half of flags a signed number before the comparison. 0x00020000
        // gives 2 and adds the layer word, 0x00010000 gives 1 and does not.
        bool hasLayers = (int32_t)r.flags >> 16 > 1;
        // A nonzero layers value is written as given and stays in the file. With 0 the word is a
        // placeholder that gets the offset of layerList at the end of the record.
        if (hasLayers) out.U32(r.layers);
        out.Put32(lists, out.Size());
        WriteList(out, r.backgrounds, [&](const FileRoomBackground& b) {
            for (int32_t word : {(int32_t)b.visible, (int32_t)b.foreground, b.index, b.x, b.y, (int32_t)b.htiled,
                                 (int32_t)b.vtiled, b.hspeed, b.vspeed, (int32_t)b.stretch}) {
                out.U32((uint32_t)word);
            }
        });
        out.Put32(lists + 4, out.Size());
        WriteList(out, r.views, [&](const FileRoomView& v) {
            for (int32_t word : {(int32_t)v.visible, v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport,
                                 v.hport, v.hborder, v.vborder, v.hspeed, v.vspeed, v.object}) {
                out.U32((uint32_t)word);
            }
        });
        out.Put32(lists + 8, out.Size());
        WriteList(out, r.instances, [&](const FileRoomInstance& n) {
            for (int32_t word : {n.x, n.y, n.object, n.id, n.code}) out.U32((uint32_t)word);
            F32(out, n.xscale);
            F32(out, n.yscale);
            out.U32(n.colour);
            F32(out, n.rotation);
        });
        // Without this flag the fourth offset stays 0, which differs from a tile list that is
        // present and empty.
        if (r.hasTiles) {
            out.Put32(lists + 12, out.Size());
            WriteList(out, r.tiles, [&](const FileRoomTile& t) { WriteTile(out, t); });
        }
        if (hasLayers && r.layers == 0) {
            out.Put32(layerWord, out.Size());
            WriteList(out, r.layerList, [&](const FileLayer& l) { WriteLayer(out, l, texts); });
        }
    }
}

}  // namespace

// One PNG chunk: length, type, data and the CRC of type and data.
static void PngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    // PNG stores numbers with the high byte first, unlike the words of the game file. The length
    // covers the data alone, without the type or the CRC.
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back((uint8_t)(data.size() >> shift));
    // Taken after the length has been written, so the CRC runs over the type and the data as PNG
    // asks.
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    // The runner's CRC gives the complement of the PNG one.
    uint32_t crc = ~CRC_Calc(&png[start], (int)(png.size() - start));
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back((uint8_t)(crc >> shift));
}

// Builds a complete image of one IHDR, one IDAT and one IEND chunk. A pixel word has red in its
// low byte and alpha in its high byte. The pixels are used when their number is exactly width x
// height; any other number, none included, fills the image with colour.
std::vector<uint8_t> PngImage(uint32_t width, uint32_t height, uint32_t colour, const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back((uint8_t)(value >> shift));
    }
    const uint8_t fields[] = {8, 6, 0, 0, 0};  // depth, colour type (RGBA), methods
    header.insert(header.end(), fields, fields + sizeof fields);
    PngChunk(png, "IHDR", header);
    bool given = pixels.size() == (size_t)width * height;
    std::vector<uint8_t> rows;
    // Every row has one filter byte in front of its four bytes per pixel, so a 32 x 32 image takes
    // 129 x 32 = 4128 bytes before compression.
    rows.reserve(((size_t)width * 4 + 1) * height);
    for (uint32_t y = 0; y < height; y++) {
        rows.push_back(0);  // filter: none
        for (uint32_t x = 0; x < width; x++) {
            uint32_t pixel = given ? pixels[(size_t)y * width + x] : colour;
            // Going from the low byte up gives the order R, G, B, A. 0xFF2080FF is written as FF
            // 80 20 FF: red 255, green 128, blue 32, opaque.
            for (int shift = 0; shift < 32; shift += 8) rows.push_back((uint8_t)(pixel >> shift));
        }
    }
    // compressBound gives the worst case, so the buffer is large enough for any rows. compress
    // then sets packedSize to the bytes it used, and the resize below cuts off the unused rest,
    // which would otherwise end up inside IDAT.
    uLongf packedSize = compressBound((uLong)rows.size());
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, rows.data(), (uLong)rows.size());
    packed.resize(packedSize);
    PngChunk(png, "IDAT", packed);
    PngChunk(png, "IEND", {});
    return png;
}

// Replaces an existing file of that name. If it returns false after the file was opened, a partly
// written file may remain on disk.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // as well, because buffered bytes may reach the disk only at this point and fail there.
    return fclose(file) == 0 && ok;
}

// Writes the file once or twice. An empty result means failure, with the reason in error when that
// is given. chunkOffsets is cleared by each writing, so afterwards it describes the bytes returned
// here.
std::vector<uint8_t> GameFile::Build(std::string* error)
{
    // Texts of chunks after STRG are known once the file has been written:
    // the second writing puts them in STRG too.
    std::vector<std::string> lateTexts;
    std::vector<uint8_t> bytes = Write(error, {}, &lateTexts);
    // With no late texts the first result is already complete. Otherwise its bytes are dropped:
    // more string records make STRG longer and move every chunk behind it.
    if (bytes.empty() || lateTexts.empty()) return bytes;
    // Without a list for leftover texts, a text that still has no string record is now an error.
    return Write(error, lateTexts, nullptr);
}

// A Fisher-Yates shuffle over all places but the first. It works on its own copy of the order, and
// lists of one or two tags come back unchanged.
std::vector<std::string> ShuffledOrder(std::vector<std::string> order, uint32_t seed)
{
    // A small linear congruential generator keeps the order the same on every
    // platform for a seed; the header stays first.
    uint32_t state = seed * 2654435761u + 1;
    // i is the length of the part still to be shuffled, and j falls in 1 to i - 1. In the last
    // round i is 3 and j is 1 or 2, so index 0 is never swapped.
    for (size_t i = order.size(); i > 2; i--) {
        state = state * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after short cycles, so they are shifted out
        // before the remainder is taken. The unsigned arithmetic wraps the same way everywhere.
        size_t j = 1 + (state >> 8) % (i - 1);
        std::swap(order[i - 1], order[j]);
    }
    return order;
}

// Does one complete writing in three stages: settle the chunk order and collect the references,
// write the chunks with placeholders, then patch texts, chains and page entries by absolute
// position. Failure returns an empty vector. A non-null leftTexts receives the texts that found no
// string record; with null they make the writing fail.
std::vector<uint8_t> GameFile::Write(std::string* error, const std::vector<std::string>& lateTexts,
                                     std::vector<std::string>* leftTexts)
{
    // Versions above 14 take the newer layout, which decides the instruction words, the code
    // records, the VARI and FUNC records and the operand bits of the chains.
    bool newer = bytecodeVersion > 14;
    Bytes out;
    std::vector<std::pair<uint32_t, std::string>> texts;  // (position, text) to patch
    std::map<std::string, uint32_t> pool;                 // string records written in STRG
    bool stringsWritten = false;
    std::vector<std::pair<uint32_t, int>> pagePatches;    // (position, page entry index)
    std::vector<uint32_t> pageOffsets;                    // file offset of each page entry
    std::vector<Chain> variables;
    std::vector<Chain> functions;
    std::vector<uint32_t> codeStarts(codes.size(), 0);
    std::vector<uint32_t> stringTable;  // positions of the STRG table entries
    chunkOffsets.clear();

    out.Raw("FORM", 4);
    out.U32(0);
    // The reference it returns points into the vector, so a later call that adds a chain may
    // invalidate it; use it at once, as the loop below does. New chains go to the end, which makes
    // first use decide the order of the records and the slots.
    auto findChain = [](std::vector<Chain>& chains, const std::string& name, int scope) -> Chain& {
        for (Chain& chain : chains) {
            if (chain.name == name && chain.scope == scope) return chain;
        }
        chains.push_back({name, scope, 0, {}, {}});
        return chains.back();
    };

    // A copy, so the chunks added below do not change order itself and a second writing starts
    // from the same list. A tag that order already names keeps its place, even when its data is
    // empty.
    std::vector<std::string> tags = order;
    if (!backgrounds.empty() && std::find(tags.begin(), tags.end(), "BGND") == tags.end()) {
        auto spritesAt = std::find(tags.begin(), tags.end(), "SPRT");
        tags.insert(spritesAt == tags.end() ? tags.begin() : spritesAt + 1, "BGND");
    }
    if (!rooms.empty() && std::find(tags.begin(), tags.end(), "ROOM") == tags.end()) {
        auto objects = std::find(tags.begin(), tags.end(), "OBJT");
        tags.insert(objects == tags.end() ? tags.begin() : objects + 1, "ROOM");
    }
    if (!sounds.empty() && std::find(tags.begin(), tags.end(), "SOND") == tags.end()) {
        auto optionsAt = std::find(tags.begin(), tags.end(), "OPTN");
        tags.insert(optionsAt == tags.end() ? tags.begin() : optionsAt + 1, "SOND");
    }
    // Both go behind everything in order. If STRG stands before SHDR, shader texts that match no
    // record there wait for the second writing.
    if (!audio.empty() && std::find(tags.begin(), tags.end(), "AUDO") == tags.end()) tags.push_back("AUDO");
    if (!shaders.empty() && std::find(tags.begin(), tags.end(), "SHDR") == tags.end()) tags.push_back("SHDR");
    // Must come after the SOND step above, because it looks for that tag in order to stand right
    // behind it.
    if (!audioGroups.empty() && std::find(tags.begin(), tags.end(), "AGRP") == tags.end()) {
        auto soundsAt = std::find(tags.begin(), tags.end(), "SOND");
        tags.insert(soundsAt == tags.end() ? tags.end() : soundsAt + 1, "AGRP");
    }
    // The chains are known before any chunk is written, so VARI and FUNC may
    // stand before CODE; their first references and the operands are filled
    // in once the whole file is written.
    if (std::find(tags.begin(), tags.end(), "CODE") != tags.end()) {
        // Without a CODE chunk no chains are made, as there would be no operand in the file to
        // link. Units are visited in order, so the words of a chain are grouped by code unit.
        for (size_t i = 0; i < codes.size(); i++) {
            for (const AsmReference& ref : codes[i].references) {
                Chain& chain = ref.function ? findChain(functions, ref.name, 0)
                                            : findChain(variables, ref.name, ScopeClass(ref.scope));
                // The assembler names the operand word, while the chain counts from the
                // instruction in front of it. Operand word 5 is stored as 4, and the linking at
                // the end adds the 4 bytes back.
                chain.words.push_back({i, ref.word - 1});
            }
        }
    }
    for (const std::string& tag : tags) {
        chunkOffsets[tag] = out.Size();
        // The header chunk may be written under another tag, but the branches below and
        // chunkOffsets go on using GEN8.
        std::string written = tag == "GEN8" ? header.tag : tag;
        out.Raw(written.c_str(), 4);
        // The size can be filled in once the body is done. It leaves out the eight bytes of tag
        // and size, so start is taken behind both.
        uint32_t sizeAt = out.Size();
        out.U32(0);
        uint32_t start = out.Size();
        if (tag == "GEN8") {
            int b = bytecodeVersion;
            out.U8(header.flags);
            out.U8((uint8_t)b);
            out.U16(0);
            out.Text(header.name, &texts);
            out.Text(header.config, &texts);
            out.U32(header.lastInstanceId);
            out.U32(header.lastTileId);
            out.U32(header.gameId);
            for (int i = 0; i < 4; i++) out.U32(0);
            out.Text(header.project, &texts);
            // Up to version 7 the room list follows at once. Later versions put more fields in
            // front of it, in steps by version, so a new field must go in at its exact place or it
            // shifts everything after it.
            if (b <= 7) {
                out.U32((uint32_t)header.roomOrder.size());
                for (uint32_t room : header.roomOrder) out.U32(room);
            } else {
                out.U32(header.versionWord);
                for (int i = 0; i < 3; i++) out.U32(0);
                out.U32((uint32_t)header.windowWidth);
                out.U32((uint32_t)header.windowHeight);
                out.U32(header.infoFlags);
                for (int i = 0; i < 7; i++) out.U32(0);
                if (b >= 10) {
                    if (header.displayName.empty()) out.U32(0);
                    else out.Text(header.displayName, &texts);
                }
                if (b >= 11) out.Raw("\0\0\0\0\0\0\0\0", 8);
                if (b >= 12) out.Raw("\0\0\0\0\0\0\0\0", 8);
                if (b >= 13) out.U32(0);
                if (b >= 14) out.U32((uint32_t)header.debuggerPort);
                out.U32((uint32_t)header.roomOrder.size());
                for (uint32_t room : header.roomOrder) out.U32(room);
                // From version 14 on the header goes on behind the room list, with ten zero words
                // and the game speed copied bit for bit.
                if (b >= 14) {
                    for (int i = 0; i < 10; i++) out.U32(0);
                    uint32_t bits;
                    memcpy(&bits, &header.gameSpeed, 4);
                    out.U32(bits);
                }
            }
        } else if (tag == "OPTN") {
            // The two layouts share nothing but the constants at the end. The newer one keeps the
            // flags packed in one word; the older one gives each flag a word of its own.
            if (options.newLayout) {
                out.U32(0x80000000u);
                out.U32((uint32_t)options.layoutVersion);
                out.U32(options.flags);
                out.U32(0);
                out.U32(100);                  // int A
                out.U32(options.windowColour);
                for (int i = 0; i < 5; i++) out.U32(0);  // ints B to F
                out.U32(0);
                out.U32(0);
                out.U32(0);                    // text G
                out.U32(1);                    // int H
            } else {
                // 35 words are 140 bytes, enough for the last flag offset, 136. Words that nothing
                // below sets stay 0.
                uint32_t values[35] = {};
                for (int bit = 0; bit < 24; bit++) {
                    int at = OLD_OPTION_OFFSETS[bit];
                    // The table holds byte offsets, so they are divided by 4 to get the word. Bit
                    // 5 has offset 24 and fills word 6; bit 19 has -1 and is left out of this
                    // layout.
                    if (at >= 0) values[at / 4] = (options.flags >> bit) & 1;
                }
                // Offsets 20, 32 and 112 do not occur in the flag table, so these three values
                // overwrite no flag.
                values[20 / 4] = 100;
                values[32 / 4] = options.windowColour;
                values[112 / 4] = 1;
                for (uint32_t value : values) out.U32(value);
            }
            out.U32((uint32_t)options.constants.size());
            for (const auto& constant : options.constants) {
                out.Text(constant.first, &texts);
                out.Text(constant.second, &texts);
            }
        } else if (tag == "LANG") {
            out.U32(0);
            // The entry count stands before the language count, although the language names come
            // before the entries.
            out.U32((uint32_t)languageEntries.size());
            out.U32((uint32_t)languages.size());
            for (const std::string& language : languages) out.Text(language, &texts);
            // An entry is its name, its second text and its translations. The number of
            // translations is not written, so texts should have one element per language; with any
            // other number the following entries would start at a place a reader cannot work out.
            for (const FileLanguageEntry& entry : languageEntries) {
                out.Text(entry.name, &texts);
                out.Text(entry.second, &texts);
                for (const std::string& text : entry.texts) out.Text(text, &texts);
            }
        } else if (tag == "SCPT") {
            out.U32((uint32_t)scripts.size());
            uint32_t table = out.Size();
            for (size_t i = 0; i < scripts.size(); i++) out.U32(0);
            for (size_t i = 0; i < scripts.size(); i++) {
                // A negative code index marks a script that is absent: its offset stays 0 and the
                // numbers of the later scripts do not move.
                if (scripts[i].second < 0) continue;
                out.Put32(table + 4 * (uint32_t)i, out.Size());
                out.Text(scripts[i].first, &texts);
                out.U32((uint32_t)scripts[i].second);
            }
        } else if (tag == "OBJT") {
            out.U32((uint32_t)objects.size());
            uint32_t table = out.Size();
            for (size_t i = 0; i < objects.size(); i++) out.U32(0);
            for (size_t i = 0; i < objects.size(); i++) {
                const FileObject& o = objects[i];
                if (!o.present) continue;
                out.Put32(table + 4 * (uint32_t)i, out.Size());
                out.Text(o.name, &texts);
                out.U32(o.spriteWord);
                for (int32_t value : {(int32_t)o.visible, (int32_t)o.solid, o.depth, (int32_t)o.persistent, o.parent,
                                      o.mask}) {
                    out.U32((uint32_t)value);
                }
                // The physics fields exist from version 6 on and grow at version 9. The point
                // count stands before the fields of version 9 and the points after them, so the
                // two are not next to each other in newer files.
                if (bytecodeVersion >= 6) {
                    out.U32(o.physics);
                    out.U32(o.sensor);
                    out.U32((uint32_t)o.shape);
                    out.Raw(&o.density, 4);
                    out.Raw(&o.restitution, 4);
                    out.U32((uint32_t)o.group);
                    out.Raw(&o.linearDamping, 4);
                    out.Raw(&o.angularDamping, 4);
                    out.U32((uint32_t)o.points.size());
                    if (bytecodeVersion >= 9) {
                        out.Raw(&o.friction, 4);
                        out.U32(o.awake);
                        out.U32(o.kinematic);
                    }
                    for (const auto& point : o.points) {
                        out.Raw(&point.first, 4);
                        out.Raw(&point.second, 4);
                    }
                }
                // Event lists by type, then their entries {subtype, action list}.
                out.U32((uint32_t)o.eventTypes);
                // Every type below eventTypes gets a list, empty or not. An event whose type is
                // eventTypes or more is not written.
                uint32_t lists = out.Size();
                for (int32_t type = 0; type < o.eventTypes; type++) out.U32(0);
                for (int32_t type = 0; type < o.eventTypes; type++) {
                    out.Put32(lists + 4 * (uint32_t)type, out.Size());
                    // Filters without sorting: events of one type keep the order they have in the
                    // object, and two with the same subtype are both written. The pointers stay
                    // valid because o.events does not change meanwhile.
                    std::vector<const FileEvent*> ofType;
                    for (const FileEvent& event : o.events) {
                        if (event.type == type) ofType.push_back(&event);
                    }
                    out.U32((uint32_t)ofType.size());
                    uint32_t entries = out.Size();
                    for (size_t e = 0; e < ofType.size(); e++) out.U32(0);
                    for (size_t e = 0; e < ofType.size(); e++) {
                        out.Put32(entries + 4 * (uint32_t)e, out.Size());
                        out.U32((uint32_t)ofType[e]->subtype);
                        WriteActionList(out, ofType[e]->code);
                    }
                }
            }
        } else if (tag == "PATH") {
            out.U32((uint32_t)paths.size());
            uint32_t table = out.Size();
            for (size_t i = 0; i < paths.size(); i++) out.U32(0);
            for (size_t i = 0; i < paths.size(); i++) {
                const FilePath& p = paths[i];
                if (!p.present) continue;
                out.Put32(table + 4 * (uint32_t)i, out.Size());
                out.Text(p.name, &texts);
                // The points have no offset table. They follow their count directly, 12 bytes
                // each.
                for (int32_t value : {p.kind, p.closed, p.precision, (int32_t)p.points.size()}) out.U32((uint32_t)value);
                for (const FilePathPoint& point : p.points) {
                    out.Raw(&point.x, 4);
                    out.Raw(&point.y, 4);
                    out.Raw(&point.speed, 4);
                }
            }
        } else if (tag == "TMLN") {
            out.U32((uint32_t)timelines.size());
            uint32_t table = out.Size();
            for (size_t i = 0; i < timelines.size(); i++) out.U32(0);
            for (size_t i = 0; i < timelines.size(); i++) {
                const FileTimeLine& t = timelines[i];
                if (!t.present) continue;
                out.Put32(table + 4 * (uint32_t)i, out.Size());
                out.Text(t.name, &texts);
                out.U32((uint32_t)t.moments.size());
                // Pairs of time and offset, all reserved before the first action list. The offset
                // is the second word of its pair, so the one for moment 2 lies at pairs + 20.
                uint32_t pairs = out.Size();
                for (const FileMoment& moment : t.moments) {
                    out.U32((uint32_t)moment.time);
                    out.U32(0);
                }
                for (size_t m = 0; m < t.moments.size(); m++) {
                    out.Put32(pairs + 8 * (uint32_t)m + 4, out.Size());
                    WriteActionList(out, t.moments[m].code);
                }
            }
        } else if (tag == "FONT") {
            out.U32((uint32_t)fonts.size());
            uint32_t table = out.Size();
            for (size_t i = 0; i < fonts.size(); i++) out.U32(0);
            for (size_t i = 0; i < fonts.size(); i++) {
                const FileFont& f = fonts[i];
                if (!f.present) continue;
                out.Put32(table + 4 * (uint32_t)i, out.Size());
                out.Text(f.name, &texts);
                out.Text(f.face, &texts);
                for (int32_t value : {f.size, (int32_t)f.bold, (int32_t)f.italic, (int32_t)f.rangeWord, f.last}) {
                    out.U32((uint32_t)value);
                }
                // TPAG may come later in the file, so the entry number is noted here and the word
                // is patched at the end. A negative number leaves 0, meaning no page entry.
                if (f.pageEntry >= 0) pagePatches.push_back({out.Size(), f.pageEntry});
                out.U32(0);
                out.Raw(&f.xscale, 4);
                out.Raw(&f.yscale, 4);
                out.U32((uint32_t)f.glyphs.size());
                uint32_t glyphTable = out.Size();
                for (size_t g = 0; g < f.glyphs.size(); g++) out.U32(0);
                for (size_t g = 0; g < f.glyphs.size(); g++) {
                    const FileGlyph& glyph = f.glyphs[g];
                    out.Put32(glyphTable + 4 * (uint32_t)g, out.Size());
                    out.U16(glyph.ch);
                    // Glyph fields are 16 bits wide, unlike the words of the font record around
                    // them. A glyph takes 16 bytes with its kerning count, and 4 more for each
                    // kerning pair.
                    for (int16_t field : {glyph.x, glyph.y, glyph.w, glyph.h, glyph.shift, glyph.offset}) {
                        out.U16((uint16_t)field);
                    }
                    out.U16((uint16_t)glyph.kerning.size());
                    for (const auto& pair : glyph.kerning) {
                        out.U16((uint16_t)pair.first);
                        out.U16((uint16_t)pair.second);
                    }
                }
                out.Pad(4);
            }
            // One table for the whole chunk, behind the last font. Positions that fontCharacters
            // does not cover stand for themselves: without any entries, 65 maps to 65.
            for (size_t c = 0; c < 256; c++) out.U16(c < fontCharacters.size() ? fontCharacters[c] : (uint16_t)c);
        } else if (tag == "SPRT") {
            // Both conditions have to hold; an early bytecode version keeps the plain form
            // whatever the version word says.
            bool layerModel = bytecodeVersion >= 8 && header.versionWord > 1;
            out.U32((uint32_t)sprites.size());
            uint32_t table = out.Size();
            for (size_t i = 0; i < sprites.size(); i++) out.U32(0);
            for (size_t i = 0; i < sprites.size(); i++) {
                const FileSprite& s = sprites[i];
                if (!s.present) continue;
                out.Put32(table + 4 * (uint32_t)i, out.Size());
                out.Text(s.name, &texts);
                // Mind the order of the box: left, right, bottom, top.
                for (int32_t value : {s.width, s.height, s.bboxLeft, s.bboxRight, s.bboxBottom, s.bboxTop,
                                      (int32_t)s.transparent, (int32_t)s.smooth, (int32_t)s.preload, s.bboxMode,
                                      (int32_t)s.precise, s.xOrigin, s.yOrigin}) {
                    out.U32((uint32_t)value);
                }
                // Under the layer model a plain count of 0 means that the count follows.
                bool countAfter = s.countAfter || (layerModel && s.frames.empty());
                // The extended form begins with -1 where a plain sprite has its frame count, so a
                // reader can tell the two apart by that word.
                if (s.extended) {
                    out.U32(0xFFFFFFFFu);
                    out.U32(0);
                    out.U32((uint32_t)s.kind);
                    if (layerModel) out.Raw(&s.playbackSpeed, 4);
                    // For other kinds the body is copied as it is and ends the record, with no
                    // frames or masks after it.
                    if (s.kind != 0) {
                        out.Raw(s.body.data(), s.body.size());
                        continue;
                    }
                    // Replaces the value worked out above: an extended sprite has a frame count
                    // exactly when the layer model is in use. Otherwise neither the count nor the
                    // frames are written, and the masks follow directly.
                    countAfter = layerModel;
                } else {
                    // With countAfter a 0 goes first and the real number behind it: three frames
                    // are written as 0, 3 and not as 3.
                    out.U32(countAfter ? 0 : (uint32_t)s.frames.size());
                }
                if (countAfter) out.U32((uint32_t)s.frames.size());
                if (!s.extended || layerModel) {
                    for (int32_t frame : s.frames) {
                        // Frames name page entries, which may not be written yet, so they are
                        // patched at the end. A negative frame leaves its word at 0.
                        if (frame >= 0) pagePatches.push_back({out.Size(), frame});
                        out.U32(0);
                    }
                }
                out.U32((uint32_t)s.masks.size());
                // Rounds up to whole bytes: a width of 33 takes 5 bytes per row.
                uint32_t rowBytes = ((uint32_t)s.width + 7) / 8;
                for (const std::vector<uint8_t>& mask : s.masks) {
                    for (int32_t y = 0; y < s.height; y++) {
                        for (uint32_t b = 0; b < rowBytes; b++) {
                            uint8_t packed = 0;
                            for (uint32_t bit = 0; bit < 8; bit++) {
                                uint32_t x = b * 8 + bit;
                                size_t at = (size_t)y * (size_t)s.width + x;
                                // Packs one byte per pixel into one bit, the leftmost pixel in the
                                // highest bit. Pixel 10 of a row goes into byte 1 as 0x20. Bits
                                // beyond the width and pixels that the mask does not have stay
                                // clear, so a short mask is not read past its end.
                                if (x < (uint32_t)s.width && at < mask.size() && mask[at]) packed |= 0x80 >> bit;
                            }
                            out.U8(packed);
                        }
                    }
                }
            }
        } else if (tag == "BGND") {
            out.U32((uint32_t)backgrounds.size());
            uint32_t table = out.Size();
            for (size_t i = 0; i < backgrounds.size(); i++) out.U32(0);
            for (size_t i = 0; i < backgrounds.size(); i++) {
                const FileBackground& b = backgrounds[i];
                if (!b.present) continue;
                out.Put32(table + 4 * (uint32_t)i, out.Size());
                out.Text(b.name, &texts);
                out.U32(b.transparent);
                out.U32(b.smooth);
                out.U32(b.preload);
                if (b.pageEntry >= 0) pagePatches.push_back({out.Size(), b.pageEntry});
                out.U32(0);
                out.U32((uint32_t)b.version);
                // A record below version 2 ends here; the tile fields that follow belong to the
                // later form.
                if (b.version < 2) continue;
                for (int32_t value : {b.tileWidth, b.tileHeight, b.hBorder, b.vBorder, b.columns, b.framesPerTile,
                                      b.tileCount, 0}) {
                    out.U32((uint32_t)value);
                }
                out.Raw(&b.frameTime, 8);
                // The ids have no count of their own in front of them, so they are written as many
                // as given.
                for (uint32_t id : b.tileIds) out.U32(id);
            }
        } else if (tag == "ROOM") {
            WriteRooms(out, rooms, bytecodeVersion, &texts);
        } else if (tag == "SOND") {
            out.U32((uint32_t)sounds.size());
            uint32_t table = out.Size();
            for (size_t i = 0; i < sounds.size(); i++) out.U32(0);
            for (size_t i = 0; i < sounds.size(); i++) {
                const FileSound& sound = sounds[i];
                if (!sound.present) continue;
                out.Put32(table + 4 * (uint32_t)i, out.Size());
                out.Text(sound.name, &texts);
                out.U32((uint32_t)sound.kind);
                // The name gets a string record even when it is empty, while these two become a
                // plain 0.
                for (const std::string* text : {&sound.extension, &sound.fileName}) {
                    if (text->empty()) out.U32(0);
                    else out.Text(*text, &texts);
                }
                out.U32((uint32_t)sound.effects);
                for (float value : {sound.volume, sound.pan}) {
                    uint32_t bits;
                    memcpy(&bits, &value, 4);
                    out.U32(bits);
                }
                out.U32((uint32_t)sound.group);
                out.U32((uint32_t)sound.audio);
            }
        } else if (tag == "AUDO") {
            WriteAudio(out, audio);
        } else if (tag == "AGRP") {
            out.U32((uint32_t)audioGroups.size());
            uint32_t table = out.Size();
            for (size_t i = 0; i < audioGroups.size(); i++) out.U32(0);
            for (size_t i = 0; i < audioGroups.size(); i++) {
                out.Put32(table + 4 * (uint32_t)i, out.Size());
                if (audioGroups[i].empty()) out.U32(0);
                else out.Text(audioGroups[i], &texts);
            }
        } else if (tag == "EXTN") {
            auto optionalText = [&](const std::string& text) {
                if (text.empty()) out.U32(0);
                else out.Text(text, &texts);
            };
            // A table of entry offsets (0 for an absent entry) followed by the
            // entries, each written by write.
            auto table = [&](size_t count, auto present, auto write) {
                // Serves all three levels: packages, their files and the functions of a file. An
                // inner table starts inside the entry that owns it, straight behind its fields,
                // and the next outer entry follows once the inner ones are done.
                out.U32((uint32_t)count);
                uint32_t at = out.Size();
                for (size_t i = 0; i < count; i++) out.U32(0);
                for (size_t i = 0; i < count; i++) {
                    if (!present(i)) continue;
                    out.Put32(at + 4 * (uint32_t)i, out.Size());
                    write(i);
                }
            };
            table(extensions.size(), [&](size_t p) { return extensions[p].present; }, [&](size_t p) {
                const FileExtension& package = extensions[p];
                optionalText(package.folderName);
                optionalText(package.name);
                optionalText(package.className);
                table(package.files.size(), [&](size_t f) { return package.files[f].present; }, [&](size_t f) {
                    const FileExtensionFile& extensionFile = package.files[f];
                    optionalText(extensionFile.fileName);
                    optionalText(extensionFile.finalName);
                    optionalText(extensionFile.initName);
                    out.U32(extensionFile.kind);
                    // Inside this callback the name hides the list of function chains that Write
                    // keeps.
                    const auto& functions = extensionFile.functions;
                    table(functions.size(), [&](size_t k) { return functions[k].present; }, [&](size_t k) {
                        const FileExtensionFunction& function = functions[k];
                        optionalText(function.name);
                        out.U32((uint32_t)function.id);
                        out.U32((uint32_t)function.kind);
                        out.U32((uint32_t)function.returnType);
                        optionalText(function.externalName);
                        out.U32((uint32_t)function.argumentTypes.size());
                        for (int32_t type : function.argumentTypes) out.U32((uint32_t)type);
                    });
                });
            });
        } else if (tag == "GLOB") {
            out.U32((uint32_t)globalInit.size());
            for (int index : globalInit) out.U32((uint32_t)index);
        } else if (tag == "TPAG") {
            out.U32((uint32_t)pageEntries.size());
            uint32_t table = out.Size();
            for (size_t i = 0; i < pageEntries.size(); i++) out.U32(0);
            for (size_t i = 0; i < pageEntries.size(); i++) {
                out.Put32(table + 4 * (uint32_t)i, out.Size());
                // Kept by entry number, because the noted fonts, sprites and backgrounds ask for
                // entries by number once all chunks are out.
                pageOffsets.push_back(out.Size());
                const FilePageEntry& e = pageEntries[i];
                for (int16_t field : {e.x, e.y, e.w, e.h, e.xOffset, e.yOffset, e.cropWidth, e.cropHeight, e.fullWidth,
                                      e.fullHeight, e.texture}) {
                    out.U16((uint16_t)field);
                }
            }
        } else if (tag == "CODE") {
            out.U32((uint32_t)codes.size());
            uint32_t table = out.Size();
            for (size_t i = 0; i < codes.size(); i++) out.U32(0);
            for (size_t i = 0; i < codes.size(); i++) {
                // Has to be a copy: the conversion rewrites the words, and Build may run a second
                // writing over the same codes. Converting the member itself would renumber
                // instructions that are already in the older form.
                ImageCode code = codes[i];
                if (!newer && !ToOlderCode(code.words, error)) return {};
                out.Put32(table + 4 * (uint32_t)i, out.Size());
                out.Text(code.name, &texts);
                out.U32((uint32_t)(code.words.size() * 4));
                if (newer) {
                    // The low half holds the locals and the high half the arguments: 3 locals and
                    // 2 arguments give 0x00020003.
                    out.U32(((uint32_t)code.locals & 0xFFFF) | ((uint32_t)code.arguments << 16));
                    out.U32(8);
                    out.U32((uint32_t)code.startOffset);
                }
                // The position of the first instruction, behind the record's head, whose length
                // depends on the layout. The linking at the end turns word numbers into file
                // offsets with it.
                codeStarts[i] = out.Size();
                for (uint32_t word : code.words) out.U32(word);
            }
        } else if (tag == "VARI" || tag == "FUNC") {
            bool isVari = tag == "VARI";
            std::vector<Chain>& chains = isVari ? variables : functions;
            // Each scope class counts its slots from 0. Globals a and b and an instance variable c
            // get 0, 1 and 0. Built-in variables take no slot and carry -6.
            int globals = 0, instances = 0, locals = 0;
            for (Chain& chain : chains) {
                if (!isVari) continue;
                if (chain.scope == -5) chain.index = globals++;
                else if (chain.scope == -6) chain.index = -6;
                else if (chain.scope == -7) chain.index = locals++;
                else chain.index = instances++;
            }
            if (isVari && newer) {
                // The third number is the largest count of locals in any one code unit, not their
                // sum.
                int maxLocals = 0;
                for (const ImageCode& code : codes) maxLocals = code.locals > maxLocals ? code.locals : maxLocals;
                out.U32((uint32_t)globals);
                out.U32((uint32_t)instances);
                out.U32((uint32_t)maxLocals);
            }
            // The older layout has no count here, so the records fill the whole chunk.
            if (!isVari && newer) out.U32((uint32_t)chains.size());
            for (Chain& chain : chains) {
                out.Text(chain.name, &texts);
                if (isVari && newer) {
                    out.U32((uint32_t)chain.scope);
                    out.U32((uint32_t)chain.index);
                }
                out.U32((uint32_t)chain.words.size());
                // Remembers where the first-reference word stands. If the chunk is not written,
                // records stays empty, and the linking step then skips the chain.
                chain.records.push_back(out.Size());
                out.U32(0);
            }
            // In the newer layout the names of local variables follow the function records. Code
            // units without names are left out of both the count and the list.
            if (!isVari && newer) {
                uint32_t count = 0;
                for (const ImageCode& code : codes) count += code.localNames.empty() ? 0 : 1;
                out.U32(count);
                for (const ImageCode& code : codes) {
                    if (code.localNames.empty()) continue;
                    out.U32((uint32_t)code.localNames.size());
                    out.Text(code.name, &texts);
                    for (size_t slot = 0; slot < code.localNames.size(); slot++) {
                        out.U32((uint32_t)slot);
                        out.Text(code.localNames[slot], &texts);
                    }
                }
            }
        } else if (tag == "SHDR") {
            out.U32((uint32_t)shaders.size());
            uint32_t table = out.Size();
            for (size_t i = 0; i < shaders.size(); i++) out.U32(0);
            for (size_t i = 0; i < shaders.size(); i++) {
                const FileShader& shader = shaders[i];
                if (!shader.present) continue;
                out.Put32(table + 4 * (uint32_t)i, out.Size());
                out.Text(shader.name, &texts);
                // A negative extendedCount means the shader has no extended part; 0 or more sets
                // the top bit of the type word, even when no blocks follow.
                bool extended = shader.extendedCount >= 0;
                out.U32((uint32_t)shader.type | (extended ? 0x80000000u : 0));
                for (const std::string* text : {&shader.vertex, &shader.fragment}) {
                    if (text->empty()) out.U32(0);
                    else out.Text(*text, &texts);
                }
                for (int k = 0; k < 6; k++) out.U32(0);
                out.U32((uint32_t)shader.attributes.size());
                for (const std::string& attribute : shader.attributes) out.Text(attribute, &texts);
                if (!extended) continue;
                out.U32((uint32_t)shader.extendedCount);
                uint32_t blocks = out.Size();
                // The number of block words depends on the count: none for 0, eight for 1 and
                // twelve for 2 or more.
                int words = shader.extendedCount >= 2 ? 12 : shader.extendedCount >= 1 ? 8 : 0;
                for (int k = 0; k < words; k++) out.U32(0);
                // The block data needs the words reserved above, because its offset and length go
                // into the first two of them. The others stay 0.
                if (!shader.blockData.empty() && words > 0) {
                    out.Put32(blocks, out.Size());
                    out.Put32(blocks + 4, (uint32_t)shader.blockData.size());
                    out.Raw(shader.blockData.data(), shader.blockData.size());
                    out.Pad(4);
                }
            }
        } else if (tag == "STRG") {
            out.U32((uint32_t)strings.size());
            uint32_t table = out.Size();
            for (size_t i = 0; i < strings.size(); i++) out.U32(0);
            // Returns the position of the record's length word and writes the record the first
            // time a text is asked for. Equal texts share a record. The length leaves out the
            // ending zero byte: "abcd" has length 4 and takes 4 + 5 + 3 padding bytes, 12 in all.
            auto intern = [&](const std::string& text) {
                auto found = pool.find(text);
                if (found != pool.end()) return found->second;
                uint32_t at = out.Size();
                out.U32((uint32_t)text.size());
                out.Raw(text.c_str(), text.size() + 1);
                out.Pad(4);
                pool[text] = at;
                return at;
            };
            // The table points at the length word of a record, while the patched texts below point
            // 4 bytes further, at the first character. Equal strings get equal offsets but keep
            // separate entries, so string indexes in the code stay right.
            for (size_t i = 0; i < strings.size(); i++) out.Put32(table + 4 * (uint32_t)i, intern(strings[i]));
            // Every text of every chunk lives here, those of later chunks too.
            for (auto& patch : texts) {
                if (patch.first != 0) out.Put32(patch.first, intern(patch.second) + 4);
            }
            // Texts found by the first writing get records but no table entries, so the number and
            // order of the indexed strings do not change.
            for (const std::string& text : lateTexts) intern(text);
            // From here on the list gathers the texts of chunks behind STRG, which are resolved
            // after the loop.
            texts.clear();
            stringsWritten = true;
        } else if (tag == "TXTR") {
            out.U32((uint32_t)textures.size());
            uint32_t table = out.Size();
            for (size_t i = 0; i < textures.size(); i++) out.U32(0);
            // The texture records stand together in front of the images, so their positions are
            // kept to patch in the image offsets afterwards.
            std::vector<uint32_t> records;
            for (size_t i = 0; i < textures.size(); i++) {
                out.Put32(table + 4 * (uint32_t)i, out.Size());
                records.push_back(out.Size());
                out.U32(textures[i].flags);
                out.U32(0);
            }
            for (size_t i = 0; i < textures.size(); i++) {
                // A texture without an image keeps offset 0 and causes no padding.
                if (textures[i].image.empty()) continue;
                // Aligned before the offset is stored: at size 100 the image starts at 112. The
                // alignment counts from the start of the file.
                out.Pad(16);
                out.Put32(records[i] + 4, out.Size());
                out.Raw(textures[i].image.data(), textures[i].image.size());
            }
        } else {
            // Any tag without a branch above takes its body from rawChunks, or becomes a chunk of
            // size 0 when there is none.
            auto raw = rawChunks.find(tag);
            if (raw != rawChunks.end()) out.Raw(raw->second.data(), raw->second.size());
        }
        // Comes before the size is taken, so the size includes the padding: a body of 10 bytes
        // counts as 12. It also makes the next chunk start on a multiple of 4.
        out.Pad(4);
        out.Put32(sizeAt, out.Size() - start);
    }
    // With no STRG chunk a second writing could not help either, so this fails at once in both of
    // them.
    if (!texts.empty() && !stringsWritten) {
        if (error) *error = "texts were written without a STRG chunk";
        return {};
    }
    // What is left here comes from chunks behind STRG. A text that STRG already holds for another
    // reason needs no second writing.
    for (auto& patch : texts) {
        auto found = pool.find(patch.second);
        if (found != pool.end()) {
            out.Put32(patch.first, found->second + 4);
        } else if (leftTexts) {
            // The word in the file stays 0, which is why Build discards this result. A text may be
            // listed several times; interning merges the repeats.
            leftTexts->push_back(patch.second);
        } else {
            if (error) *error = "text \"" + patch.second + "\" has no string record";
            return {};
        }
    }
    // Each operand holds the distance to the next reference of its chain.
    for (bool isVari : {true, false}) {
        for (const Chain& chain : isVari ? variables : functions) {
            if (chain.records.empty()) continue;  // no VARI or FUNC chunk: the operands stay
            std::vector<uint32_t> references;
            // Turned into file positions here, after the loop, because CODE may come behind VARI
            // and FUNC.
            for (const auto& word : chain.words) references.push_back(codeStarts[word.first] + 4 * (uint32_t)word.second);
            for (uint32_t record : chain.records) out.Put32(record, references.empty() ? 0 : references[0]);
            for (size_t r = 0; r < references.size(); r++) {
                // The operand is the word behind the instruction, whereas chain offsets and
                // distances refer to the instruction itself.
                uint32_t operand = references[r] + 4;
                // Two references at 200 and 232 give 32 in the first operand. The last one gets 0,
                // which ends the chain.
                int32_t distance = r + 1 < references.size() ? (int32_t)(references[r + 1] - references[r]) : 0;
                // The assembler has already put flag bits at the top of a variable operand, and
                // these must survive. The newer layout keeps four bits, so 0xA0000005 with
                // distance 32 becomes 0xA0000020. The older one keeps three and gives the distance
                // 29 bits, but keeps four on the last reference.
                uint32_t old = out.Get32(operand);
                uint32_t value;
                if (!isVari) value = (uint32_t)distance;
                else if (newer) value = (old & 0xF0000000) | ((uint32_t)distance & 0x0FFFFFFF);
                else if (distance != 0) value = (old & 0xE0000000) | ((uint32_t)distance & 0x1FFFFFFF);
                else value = old & 0xF0000000;
                out.Put32(operand, value);
            }
        }
    }
    for (const auto& patch : pagePatches) {
        // Also catches a file whose order has no TPAG chunk, as the list of offsets is then empty.
        // Negative numbers were not noted in the first place.
        if (patch.second >= (int)pageOffsets.size()) {
            if (error) *error = "page entry " + std::to_string(patch.second) + " is named but not written";
            return {};
        }
        out.Put32(patch.first, pageOffsets[(size_t)patch.second]);
    }
    // Counts everything behind the first eight bytes, so it has to wait until nothing more is
    // appended.
    out.Put32(4, out.Size() - 8);
    return out.data;
}

// Wraps the audio entries in a file of their own with a single AUDO chunk. The entry offsets count
// from the start of this file, so they include the 16 bytes of the two chunk heads.
std::vector<uint8_t> AudioGroupFile(const std::vector<std::vector<uint8_t>>& audio)
{
    Bytes out;
    out.Raw("FORM", 4);
    out.U32(0);
    out.Raw("AUDO", 4);
    out.U32(0);
    WriteAudio(out, audio);
    // The AUDO size word stands at 12 and its body starts at 16.
    out.Put32(12, out.Size() - 16);
    out.Put32(4, out.Size() - 8);
    return out.data;
}

// Makes a 16-bit PCM WAV with a 44-byte head. Samples of several channels must be interleaved
// already, and samples.size() counts those of all channels together.
std::vector<uint8_t> WavImage(int rate, int channels, const std::vector<int16_t>& samples)
{
    Bytes out;
    uint32_t dataBytes = (uint32_t)(samples.size() * 2);
    out.Raw("RIFF", 4);
    // The size behind RIFF covers the rest of the file: 4 bytes of WAVE, 24 of the format chunk
    // and 8 of the data head make 36. The demo's 3307 mono samples are 6614 bytes and give 6650.
    out.U32(36 + dataBytes);
    out.Raw("WAVEfmt ", 8);
    out.U32(16);
    out.U16(1);  // PCM
    out.U16((uint16_t)channels);
    out.U32((uint32_t)rate);
    // Bytes per second: 22050 samples of one channel make 44100.
    out.U32((uint32_t)(rate * channels * 2));
    out.U16((uint16_t)(channels * 2));
    out.U16(16);
    out.Raw("data", 4);
    out.U32(dataBytes);
    for (int16_t sample : samples) out.U16((uint16_t)sample);
    return out.data;
}

// Writes a separate file of line tables, sources and instance names. The first two tables have one
// entry per code unit, in the order of codes, so an entry is found by the same number as in the
// CODE chunk.
std::vector<uint8_t> GameFile::BuildDebug(const std::vector<std::string>& instanceNames) const
{
    Bytes out;
    out.Raw("FORM", 4);
    out.U32(0);
    // Texts and line tables first, then the three tables pointing at them.
    std::vector<uint32_t> lines(codes.size(), 0), sources(codes.size(), 0), names;
    Bytes body;
    // The body is built in a buffer of its own, so its positions have to be moved by the FORM and
    // DATA heads, 8 bytes each, that stand before it in the file. Anything added in front of the
    // body has to be counted here.
    uint32_t bodyStart = 8 + 8;  // inside a DATA chunk that no reader looks at
    for (size_t i = 0; i < codes.size(); i++) {
        // A unit without debug data keeps 0 in both tables and its place in them.
        if (!codes[i].hasDebug) continue;
        lines[i] = bodyStart + body.Size();
        // Counts numbers and not lines: three lines are written as 6, followed by six words.
        body.U32((uint32_t)(codes[i].lines.size() * 2));
        for (const auto& line : codes[i].lines) {
            body.U32((uint32_t)line.first);
            body.U32((uint32_t)line.second);
        }
        uint32_t text = bodyStart + body.Size();
        body.Raw(codes[i].source.c_str(), codes[i].source.size() + 1);
        body.Pad(4);
        // The source table goes through one more step than the names: its entry points at a word
        // that holds the offset of the text. The padding above keeps this word on a multiple of 4.
        sources[i] = bodyStart + body.Size();
        body.U32(text);
    }
    for (const std::string& name : instanceNames) {
        names.push_back(bodyStart + body.Size());
        body.Raw(name.c_str(), name.size() + 1);
        body.Pad(4);
    }
    out.Raw("DATA", 4);
    out.U32(body.Size());
    out.Raw(body.data.data(), body.data.size());
    auto table = [&](const char* tag, const std::vector<uint32_t>& entries) {
        out.Raw(tag, 4);
        // The chunk size covers the count and the entries: three entries give 16.
        out.U32(4 + 4 * (uint32_t)entries.size());
        out.U32((uint32_t)entries.size());
        for (uint32_t entry : entries) out.U32(entry);
    };
    table("DBGI", lines);
    table("SCPT", sources);
    table("INST", names);
    out.Put32(4, out.Size() - 8);
    return out.data;
}

}  // namespace gamebuild
