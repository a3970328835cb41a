// Game options: the defaults, both chunk layouts and the option constants.
#include "data/GameOptions.h"

#include <cstdlib>
#include <cstring>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/ChunkReader.h"
#include "data/GameHeader.h"
#include "data/GameImage.h"

// Turns the options chunk into one global record plus two parallel lists of constants. Option_Init
// puts the defaults in place and Option_Load then overwrites them, so it has to run first: the
// older layout takes some flag bits from the current record. Option_Load picks a layout from the
// first word, collects the flags, and passes them to LoadFields, which reads the other fields and
// ends with ReadConstants. Both entry points finish by copying flag effects into separate globals.
GameOptionsRecord GameOptions;
bool MissingVariableMarkerOption;
int GameOptions_ConstantCount;
const char* const* GameOptions_ConstantNames;
const char* const* GameOptions_ConstantValues;

static char** g_names;
static char** g_values;

// Bits that Option_Init leaves alone: a file of the older layout never writes
// bit 26 and writes 23 only from byte-code version 5 on.
static const uint32_t KEPT_BITS = (1u << 23) | (1u << 24) | (1u << 25) | (1u << 26);
// Bit 4, bits 9 to 14, bit 16 and bit 18, together 0x57E10. None of them overlaps KEPT_BITS, so
// Option_Init can simply OR the two sets.
static const uint32_t DEFAULT_BITS = OPTION_SHOW_CURSOR | (0x3Fu << 9) | (1u << 16) | (1u << 18);

// Older layout: the i32 offset of each flag bit (0 to 23); -1 not read.
static const int OLD_FLAG_OFFSETS[24] = {0,  4,  8,  12, 16, 24,  28,  36,  52,  60,  64,  68,
                                         72, 76, 80, 88, 92, 108, 116, -1, 124, 128, 132, 136};

static void ApplyEffects()
{
    // The bit is cleared in the record itself, so Option_IsSet(OPTION_FULLSCREEN) is false in a
    // window even when the file asks for full screen.
    if (Runner_InAWindow) GameOptions.flags &= ~OPTION_FULLSCREEN;
    g_AbortOnError = (GameOptions.flags & OPTION_ABORT_ON_ERROR) != 0;
    MissingVariableMarkerOption = (GameOptions.flags & OPTION_MISSING_VARIABLE_MARKER) != 0;
}

void Option_Free()
{
    for (int i = 0; i < GameOptions_ConstantCount; i++) {
        MemoryManager_Free(g_names[i]);
        MemoryManager_Free(g_values[i]);
    }
    MemoryManager_Free(g_names);
    MemoryManager_Free(g_values);
    g_names = g_values = nullptr;
    GameOptions_ConstantCount = 0;
    GameOptions_ConstantNames = GameOptions_ConstantValues = nullptr;
}

void Option_Init()
{
    // The constant lists live outside the record, so overwriting the record would not release
    // them.
    Option_Free();
    uint32_t kept = GameOptions.flags & KEPT_BITS;
    const char* textG = GameOptions.textG;
    GameOptions = GameOptionsRecord{};
    GameOptions.flags = DEFAULT_BITS | kept;
    GameOptions.textG = textG;
    GameOptions.intA = 100;
    GameOptions.windowColour = 0xFFFFFF;
    GameOptions.intH = 255;
    ApplyEffects();
}

// With several bits in flag, one set bit is enough for true.
bool Option_IsSet(uint32_t flag) { return (GameOptions.flags & flag) != 0; }

// Where a layout keeps the fields other than the flags.
struct OptionsLayout {
    uint32_t ints[6];  // A to F
    uint32_t windowColour;
    uint32_t textG;
    uint32_t intH;
    uint32_t constants;
};

static const OptionsLayout NEW_LAYOUT = {{16, 24, 28, 32, 36, 40}, 20, 52, 56, 60};
// These offsets sit in the gaps between the flag words of OLD_FLAG_OFFSETS: 20, for example, lies
// between the flags at 16 and 24.
static const OptionsLayout OLD_LAYOUT = {{20, 40, 44, 48, 56, 84}, 32, 104, 112, 140};

// The constant pairs: count at at, then {name offset, value offset} each.
static bool ReadConstants(const ChunkReader& reader, uint32_t at)
{
    uint32_t count;
    if (!reader.U32(at, &count, "constant count")) return false;
    // The product is taken in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 bits
    // and pass.
    if ((uint64_t)count * 8 > reader.chunk->size - at - 4) {
        return Form_Fail(reader.chunk, "constant count %u runs past the chunk's %u bytes", count, reader.chunk->size);
    }
    // A second options chunk replaces the constants of the first.
    Option_Free();
    // One slot more than needed, so a count of 0 still asks for a non-empty block.
    g_names = (char**)MemoryManager_Alloc(sizeof(char*) * (count + 1), __FILE__, __LINE__, true);
    g_values = (char**)MemoryManager_Alloc(sizeof(char*) * (count + 1), __FILE__, __LINE__, true);
    GameOptions_ConstantNames = g_names;
    GameOptions_ConstantValues = g_values;
    for (uint32_t i = 0; i < count; i++) {
        const char *name, *value;
        const uint8_t* pair = reader.chunk->data + at + 4 + 8 * i;
        if (!reader.Text(Form_ReadU32(pair), &name, "constant name") ||
            !reader.Text(Form_ReadU32(pair + 4), &value, "constant value")) {
            return false;
        }
        g_names[i] = VM_StrDup(name);
        g_values[i] = VM_StrDup(value);
        // Raised only once both copies are stored, so Option_Free releases exactly the finished
        // pairs. A failure at the third pair leaves a count of 2.
        GameOptions_ConstantCount = (int)i + 1;
        if (name && value && strcmp(name, "VersionMajor") == 0) GameOptions.versionMajor = atoi(value);
        if (name && value && strcmp(name, "VersionMinor") == 0) GameOptions.versionMinor = atoi(value);
    }
    return true;
}

static bool LoadFields(const ChunkReader& reader, const OptionsLayout& layout, uint32_t flags)
{
    // Same order as OptionsLayout::ints; the two are matched by index.
    int32_t* const fields[6] = {&GameOptions.intA, &GameOptions.intB, &GameOptions.intC,
                                &GameOptions.intD, &GameOptions.intE, &GameOptions.intF};
    for (int i = 0; i < 6; i++) {
        if (!reader.I32(layout.ints[i], fields[i], "option value")) return false;
    }
    uint32_t windowColour, textG, intH;
    if (!reader.U32(layout.windowColour, &windowColour, "window colour") ||
        !reader.U32(layout.textG, &textG, "option text") || !reader.U32(layout.intH, &intH, "option value") ||
        !reader.Text(textG, &GameOptions.textG, "option text")) {
        return false;
    }
    // Set only after the reads above succeed. The six integers go straight into the record, so a
    // failure there can leave some of them changed under the old flags.
    GameOptions.flags = flags;
    GameOptions.windowColour = windowColour;
    GameOptions.intH = intH != 0 ? 1 : 0;
    return ReadConstants(reader, layout.constants);
}

// The older layout keeps one i32 per flag; bit 19 is not read, 23 only from
// byte-code version 5 on, 24 and 25 become 0 and 26 is not written.
static bool OldLayoutFlags(const ChunkReader& reader, uint32_t* out)
{
    uint32_t flags = GameOptions.flags & ((1u << 19) | (1u << 23) | (1u << 26));
    for (int bit = 0; bit < 24; bit++) {
        int at = OLD_FLAG_OFFSETS[bit];
        // GameData_BytecodeVersion must already hold the file's version here. A skipped bit keeps
        // the value it had in the starting flags.
        if (at < 0 || (bit == 23 && GameData_BytecodeVersion < 5)) continue;
        int32_t value;
        if (!reader.I32((uint32_t)at, &value, "option flag")) return false;
        flags = value != 0 ? flags | (1u << bit) : flags & ~(1u << bit);
    }
    *out = flags;
    return true;
}

int Option_Load(const FormChunk* chunk)
{
    ChunkReader reader = {chunk};
    int32_t marker;
    if (!reader.I32(0, &marker, "options layout marker")) return -1;
    bool ok;
    // In the older layout this word is the flag for bit 0, so a negative value is what tells the
    // newer layout apart.
    if (marker < 0) {
        int32_t version;
        if (!reader.I32(4, &version, "options layout version")) return -1;
        // Leaves before anything in the record or the constant lists has changed.
        if (version != 2) return 0;
        uint32_t flags;
        ok = reader.U32(8, &flags, "option flags") && LoadFields(reader, NEW_LAYOUT, flags);
    } else {
        uint32_t flags;
        ok = OldLayoutFlags(reader, &flags) && LoadFields(reader, OLD_LAYOUT, flags);
    }
    // Runs after a failed load as well, so the separate globals agree with whatever flags the
    // record now holds.
    ApplyEffects();
    return ok ? 1 : -1;
}
