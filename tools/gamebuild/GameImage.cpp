// In-memory game image: lays out strings, code entries and debug information
// and points the runner's game-image tables at them.
#include "gamebuild/GameImage.h"

#include <cstring>

#include "data/GameImage.h"
#include "gamebuild/Assembler.h"

namespace gamebuild {

namespace {

// Appends bytes padded to whole words; returns the byte offset they start at.
uint32_t AppendBytes(std::vector<uint32_t>& words, const void* bytes, size_t size)
{
    // The offset is taken before the resize, so it marks the first new byte and is a multiple of
    // 4. The size rounds up to whole words and the spare bytes stay 0: 5 bytes take (5 + 3) / 4 =
    // 2 words.
    uint32_t offset = (uint32_t)(words.size() * 4);
    size_t count = (size + 3) / 4;
    words.resize(words.size() + count, 0);
    if (size) memcpy(&words[offset / 4], bytes, size);
    return offset;
}

uint32_t AppendWord(std::vector<uint32_t>& words, uint32_t value)
{
    words.push_back(value);
    return (uint32_t)((words.size() - 1) * 4);
}

uint32_t AppendText(std::vector<uint32_t>& words, const std::string& text)
{
    // The extra byte copies the terminating zero, so even an empty text takes one word and has its
    // own offset.
    return AppendBytes(words, text.c_str(), text.size() + 1);
}

}  // namespace

int GameImage::AddString(const std::string& text)
{
    // Equal texts are not merged: adding one twice gives two indices.
    strings.push_back(text);
    return (int)strings.size() - 1;
}

int GameImage::AddCode(const ImageCode& code)
{
    codes.push_back(code);
    return (int)codes.size() - 1;
}

int GameImage::AddAsm(const std::string& name, const std::string& text, int locals, int arguments, std::string* error)
{
    AsmUnit unit;
    // The assembler works against this image's own string table, so the code belongs with these
    // strings. On failure no code entry is added and later indices do not shift.
    if (!Assemble(text, strings, &unit)) {
        if (error) *error = "line " + std::to_string(unit.errorLine) + ": " + unit.error;
        return -1;
    }
    ImageCode code;
    code.name = name;
    code.words = unit.words;
    code.locals = locals;
    code.arguments = arguments;
    code.references = unit.references;
    return AddCode(code);
}

void GameImage::SetDebug(int codeIndex, const std::vector<std::pair<int32_t, int32_t>>& lines,
                         const std::string& source)
{
    // codeIndex must be the index of an existing entry, so check AddAsm for -1 first. A second
    // call replaces the earlier lines and source.
    codes[(size_t)codeIndex].hasDebug = true;
    codes[(size_t)codeIndex].lines = lines;
    codes[(size_t)codeIndex].source = source;
}

int GameImage::AddScript(const std::string& name, int codeIndex)
{
    scripts.emplace_back(name, codeIndex);
    return (int)scripts.size() - 1;
}

void GameImage::Install(int bytecodeVersion)
{
    bool newLayout = bytecodeVersion > 14;
    data_.assign(1, 0);  // offset 0 means "none"
    stringOffsets_.clear();
    for (const std::string& text : strings) {
        // A string's offset names its length word, with the text 4 bytes later. The first string
        // is at offset 4, after the reserved word; if it is "abc", the next one starts at 12.
        uint32_t offset = AppendWord(data_, (uint32_t)text.size());
        AppendText(data_, text);
        stringOffsets_.push_back(offset);
    }
    codeOffsets_.clear();
    int maxLocals = 0;
    for (const ImageCode& code : codes) {
        uint32_t name = AppendText(data_, code.name);
        uint32_t length = (uint32_t)(code.words.size() * 4);
        uint32_t entry = AppendWord(data_, name);
        AppendWord(data_, length);
        if (newLayout) {
            // Locals fill the low half and arguments the high half: 3 locals and 2 arguments give
            // 0x00020003. The mask keeps locals out of the argument bits.
            AppendWord(data_, ((uint32_t)code.locals & 0xFFFF) | ((uint32_t)code.arguments << 16));
            AppendWord(data_, 8);  // the code follows this word and the start offset
            AppendWord(data_, (uint32_t)code.startOffset);
        }
        for (uint32_t word : code.words) AppendWord(data_, word);
        codeOffsets_.push_back(entry);
        if (code.locals > maxLocals) maxLocals = code.locals;
    }

    scriptChunk_.assign(1, (uint32_t)scripts.size());
    for (const auto& script : scripts) {
        if (script.second < 0) {
            // An empty slot still takes its place, so the scripts after it keep the indices
            // AddScript returned.
            scriptChunk_.push_back(0);
            continue;
        }
        uint32_t name = AppendText(data_, script.first);
        uint32_t entry = AppendWord(data_, name);
        AppendWord(data_, (uint32_t)script.second);
        scriptChunk_.push_back(entry);
    }
    globalChunk_.assign(1, (uint32_t)globalInit.size());
    for (int index : globalInit) globalChunk_.push_back((uint32_t)index);

    // Word 0 is reserved here too, so a line or source offset of 0 marks a code entry without
    // debug information. Both offset tables keep one slot per code entry and share its index.
    debug_.assign(1, 0);
    lineOffsets_.assign(codes.size(), 0);
    sourceOffsets_.assign(codes.size(), 0);
    bool anyDebug = false;
    for (size_t i = 0; i < codes.size(); i++) {
        const ImageCode& code = codes[i];
        if (!code.hasDebug) continue;
        anyDebug = true;
        // The count is in words, not pairs: 3 lines give 6, followed by offset and position in
        // turn.
        lineOffsets_[i] = AppendWord(debug_, (uint32_t)(code.lines.size() * 2));
        for (auto& line : code.lines) {
            AppendWord(debug_, (uint32_t)line.first);
            AppendWord(debug_, (uint32_t)line.second);
        }
        uint32_t text = AppendText(debug_, code.source);
        // The source is reached through one more step: the table gives the offset of a word, and
        // that word holds the offset of the text.
        sourceOffsets_[i] = AppendWord(debug_, text);
    }

    GameData_Reset();
    // Pointers are taken only now because appending can move a vector's storage. Anything added to
    // the image later stays unseen until Install runs again, which rebuilds every table from the
    // start.
    GameData_Base = (const uint8_t*)data_.data();
    GameData_Size = (uint32_t)(data_.size() * 4);
    GameData_BytecodeVersion = bytecodeVersion;
    GameData_HasCodeChunk = true;
    GameData_CodeCount = (int)codeOffsets_.size();
    GameData_CodeOffsets = codeOffsets_.data();
    GameStrings_Count = (int)stringOffsets_.size();
    GameStrings_Offsets = stringOffsets_.data();
    if (anyDebug) {
        DebugInfo_Base = (const uint8_t*)debug_.data();
        DebugInfo_Size = (uint32_t)(debug_.size() * 4);
        DebugInfo_Count = (int)codes.size();
        DebugInfo_LineOffsets = lineOffsets_.data();
        DebugInfo_SourceOffsets = sourceOffsets_.data();
    }
    // One count serves the whole image, so it is the largest number of locals of any code entry.
    VARI_LocalCount = maxLocals;
}

void GameImage::Uninstall() { GameData_Reset(); }

}  // namespace gamebuild
