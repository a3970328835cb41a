// The game data file: the container, the side files and the three passes.
#include "load/Runner_Form.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Console.h"
#include "core/DeviceTable.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/Background.h"
#include "data/ChunkReader.h"
#include "data/GameHeader.h"
#include "data/GameImage.h"
#include "data/GameOptions.h"
#include "data/Language.h"
#include "data/Path.h"
#include "data/Sprite.h"
#include "data/TPAG.h"
#include "image/PNG.h"
#include "load/Code_Fixups.h"
#include "load/Extension_Prepare.h"
#include "load/GameHeader_Load.h"
#include "load/Texture_Load.h"
#include "room/Room.h"
#include "vm/CCode.h"
#include "vm/Code_Constant.h"
#include "vm/JS_BuiltinObjects.h"
#include "vm/Script.h"
#include "vm/TNObjectBase.h"
#include "vm/VariableAccess.h"
#include "vm/VM_Exec.h"
#include "world/CObject.h"
#include "world/Extension.h"
#include "world/TimeLine.h"

FormHookTable FormHooks;
// An owned copy, replaced only through Runner_SetGameFile. It holds the path as given until
// Runner_ResolveGameFile puts the resolved one in its place.
char* Runner_GamePath;
static RunnerIniValues DefaultIni()
{
    RunnerIniValues values = {};
    // Counted in millionths of the unit of the ini's iosSplashTime, so this default is half a
    // unit.
    values.splashTime = 500000;
    for (bool& allowed : values.orientations) allowed = true;
    return values;
}

RunnerIniValues RunnerIni = DefaultIni();

// The game path as given (it names the game in messages) and as resolved.
static std::string g_givenPath;
// Filled by Runner_ResolveGameFile and read by RunnerLoadGame, which therefore has to run second.
static char g_resolvedPath[LOADSAVE_PATH_SIZE];

// Owned here. The string and code tables kept by the pre-scan point into this buffer, so it has to
// outlive their use.
static uint8_t* g_image;
static uint32_t g_imageLength;
static uint8_t* g_debugImage;

// The old copy is freed before the new one is made, so path must not be Runner_GamePath itself or
// point into it.
void Runner_SetGameFile(const char* path)
{
    MemoryManager_Free(Runner_GamePath);
    Runner_GamePath = VM_StrDup(path);
}

// A null length is allowed. The pointer holds until the next RunnerLoadGame or Runner_FreeGame,
// which free the buffer.
const uint8_t* Runner_GameImage(uint32_t* length)
{
    if (length) *length = g_imageLength;
    return g_image;
}

// Chunk handlers of the chunk loop.

static bool LoadHeader(const FormChunk* chunk) { return GEN8_Load(chunk); }

static bool LoadOlderHeader(const FormChunk* chunk)
{
    // The format word is set before the reader runs, which GEN7 and GENL share with GEN8.
    Form_FormatWord = 700;
    return GEN8_Load(chunk);
}

// Option_Load reports failure by a negative number; zero counts as success.
static bool LoadOptions(const FormChunk* chunk) { return Option_Load(chunk) >= 0; }

// Entries of {u32 name offset, u32 code index}.
static bool LoadScripts(const FormChunk* chunk)
{
    // Script_Load receives only the chunk's own bytes, while entry and name offsets count from the
    // start of the image. They are therefore checked here first, and nothing is loaded when one of
    // them is bad.
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* entries;
    if (!reader.Table(0, &count, &entries, "script table")) return false;
    for (uint32_t i = 0; i < count; i++) {
        const char* name;
        // A zero offset is an empty slot of the table and not damage.
        if (entries[i] == 0) continue;
        if (!reader.Record(entries[i], 8, "script entry") ||
            !reader.Text(Form_ReadU32(chunk->base + entries[i]), &name, "script name")) {
            return false;
        }
    }
    return Script_Load(chunk->data, chunk->size);
}

static bool LoadGlobalInit(const FormChunk* chunk)
{
    if (!Script_LoadGlobalInit(chunk->data, chunk->size)) {
        return Form_Fail(chunk, "the code index list runs past the chunk's %u bytes", chunk->size);
    }
    return true;
}

// A second object chunk replaces the first.
static bool LoadObjects(const FormChunk* chunk)
{
    Object_InitTable();
    return Object_Load(chunk);
}

// Only the header must come first in a file; handlers that read what other
// chunks load run in a later round, so any order of the chunks loads alike:
// the header, the options (which choose how the sounds load) and the audio
// groups (which say which sounds the game file's AUDO chunk holds) first, the
// function links (scripts and extension functions) and the textures (page
// entries) last. Within a round the chunks run in file order.
enum ChunkRound { ROUND_FIRST, ROUND_FILE, ROUND_LAST, ROUND_COUNT };

// A tag with a null handler still counts as known, so its chunk is passed over without the
// "Unknown chunk" failure. The round has an effect only once a handler is set.
struct FormChunkId {
    uint32_t tag;
    FormChunkHandler handler;  // null: nothing is done (yet)
    ChunkRound round;
};

// Every tag the chunk loop knows, with its handler.
static FormChunkId g_chunkIds[] = {
    {FormTag("GEN8"), LoadHeader, ROUND_FIRST},        {FormTag("GEN7"), LoadOlderHeader, ROUND_FIRST},
    {FormTag("GENL"), LoadOlderHeader, ROUND_FIRST},   {FormTag("OPTN"), LoadOptions, ROUND_FIRST},
    {FormTag("LANG"), Language_Load, ROUND_FILE},      {FormTag("STRG"), nullptr, ROUND_FILE},
    {FormTag("VARI"), nullptr, ROUND_FILE},            {FormTag("CODE"), Code_RemapOpcodes, ROUND_FILE},
    {FormTag("FUNC"), FUNC_Load, ROUND_LAST},          {FormTag("GLOB"), LoadGlobalInit, ROUND_FILE},
    {FormTag("TPAG"), TPAG_Load, ROUND_FILE},          {FormTag("TXTR"), TXTR_Load, ROUND_LAST},
    {FormTag("EXTN"), Extension_Load, ROUND_FILE},     {FormTag("SOND"), nullptr, ROUND_FILE},
    {FormTag("AGRP"), nullptr, ROUND_FIRST},           {FormTag("AUDO"), nullptr, ROUND_FILE},
    {FormTag("SPRT"), Sprite_Load, ROUND_FILE},        {FormTag("BGND"), Background_Load, ROUND_FILE},
    {FormTag("PATH"), Path_Load, ROUND_FILE},          {FormTag("SCPT"), LoadScripts, ROUND_FILE},
    {FormTag("SHDR"), nullptr, ROUND_FILE},            {FormTag("FONT"), nullptr, ROUND_FILE},
    {FormTag("TMLN"), TimeLine_Load, ROUND_FILE},      {FormTag("OBJT"), LoadObjects, ROUND_FILE},
    {FormTag("ROOM"), Room_Load, ROUND_FILE},          {FormTag("DAFL"), nullptr, ROUND_FILE},
    {FormTag("HELP"), nullptr, ROUND_FILE},            {FormTag("STAT"), nullptr, ROUND_FILE},
    {FormTag("PSPS"), nullptr, ROUND_FILE},            {FormTag("RASP"), nullptr, ROUND_FILE},
};

static FormChunkId* FindChunkId(uint32_t tag)
{
    for (FormChunkId& id : g_chunkIds) {
        if (id.tag == tag) return &id;
    }
    return nullptr;
}

// Only the handler changes: the tag keeps the round the table gives it, so a handler set for SOND
// runs in ROUND_FILE and one for AGRP in ROUND_FIRST. A tag outside the table is refused. The
// setting stays for later loads, and a null handler turns the chunk off.
bool Form_SetChunkHandler(uint32_t tag, FormChunkHandler handler)
{
    FormChunkId* id = FindChunkId(tag);
    if (id == nullptr) return false;
    id->handler = handler;
    return true;
}

// The chunk at *offset of an image, bounded by the bytes left; false at the
// end of the image or on damage (reported when report is set).
static bool NextChunk(const uint8_t* data, uint32_t length, uint32_t* offset, FormChunk* chunk, bool report)
{
    // An offset equal to the length is the regular end and is not reported, even when report is
    // set.
    if (*offset >= length) return false;
    // The check above guarantees that the offset is below the length, so this subtraction cannot
    // wrap.
    if (length - *offset < 8) {
        if (report) Form_Fail(nullptr, "chunk header at offset %u runs past the end of the file", *offset);
        return false;
    }
    chunk->tag = Form_ReadU32(data + *offset);
    chunk->size = Form_ReadU32(data + *offset + 4);
    chunk->data = data + *offset + 8;
    // Offsets stored inside chunks count from the start of the image, so each chunk carries the
    // image's base and size along with its own.
    chunk->base = data;
    chunk->baseSize = length;
    // The size is compared with the bytes left instead of being added to the offset, because the
    // sum could wrap in 32 bits: at offset 100 a size of 0xFFFFFFF8 would give 100 + 8 + size =
    // 100 and seem to fit.
    uint32_t left = length - *offset - 8;
    if (chunk->size > left) {
        if (report) {
            Form_Fail(chunk, "%u bytes at offset %u run past the end of the file (%u bytes left)", chunk->size,
                      *offset, left);
        }
        return false;
    }
    *offset += 8 + chunk->size;
    return true;
}

// The form size must be the length minus 8.
static bool FormFits(const uint8_t* data, uint32_t length)
{
    // The length test comes first, since it keeps both the read at byte 4 and the subtraction in
    // range. A file of 1000 bytes has to state 992, and a form with nothing after its 8 header
    // bytes is refused.
    return length >= 9 && Form_ReadU32(data + 4) == length - 8;
}

// Pre-scan handlers.

static bool KeepStrings(const FormChunk* chunk)
{
    // Checks every string up front and sets the globals only when all of them pass, so a damaged
    // table is not kept in part.
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* offsets;
    if (!reader.Table(0, &count, &offsets, "string table")) return false;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t at = offsets[i];
        if (at == 0) continue;
        // The shortest string takes 5 bytes: a 4-byte length and the terminator.
        if (!reader.Record(at, 5, "string")) return false;
        uint32_t bytes = Form_ReadU32(chunk->base + at);
        // The sums are made in 64 bits, since a length of 0xFFFFFFFF plus 1 would wrap to 0 and
        // pass. For "abc" at offset 100 the length stands at 100 to 103, the text at 104 to 106
        // and the terminator at 107.
        if (!reader.Record((uint64_t)at + 4, (uint64_t)bytes + 1, "string text")) return false;
        if (chunk->base[(uint64_t)at + 4 + bytes] != 0) {
            return Form_Fail(chunk, "string %u at offset %u has no terminator", i, at);
        }
    }
    GameStrings_Count = (int)count;
    GameStrings_Offsets = offsets;
    return true;
}

// Records where the code entries are without reading the entries themselves. A chunk with a count
// of zero still sets GameData_HasCodeChunk. With several CODE chunks the last readable table
// stays.
static bool KeepCode(const FormChunk* chunk)
{
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* offsets;
    if (!reader.Table(0, &count, &offsets, "code entry table")) return false;
    GameData_HasCodeChunk = true;
    GameData_CodeCount = (int)count;
    GameData_CodeOffsets = offsets;
    return true;
}

// The variable chains point into the CODE chunk, which may stand after VARI:
// the fix-ups learn its place (the last CODE chunk, whose list is kept) before
// the pre-scan's walk.
static void FindCode(const std::vector<FormChunk>& chunks)
{
    FormChunk code = {};
    for (const FormChunk& chunk : chunks) {
        // Empty chunks are left out here as in the pre-scan's walk, so that the fix-ups and
        // KeepCode settle on the same CODE chunk.
        if (chunk.tag == FormTag("CODE") && chunk.size != 0) code = chunk;
    }
    // Without a CODE chunk the data pointer is still null, and the fix-ups stay as
    // Code_Fixups_Reset left them.
    if (code.data) Code_Fixups_SetCode(&code);
}

// The image's chunks in file order, walked once for the passes that each go
// over them (their headers lie megabytes apart); *end is where the walk
// stopped, short of the length when the next header is damaged.
static std::vector<FormChunk> ListChunks(const uint8_t* data, uint32_t length, uint32_t* end)
{
    std::vector<FormChunk> chunks;
    // The first chunk follows the form's own tag and size, 4 bytes each.
    uint32_t offset = 8;
    FormChunk chunk;
    while (NextChunk(data, length, &offset, &chunk, false)) chunks.push_back(chunk);
    *end = offset;
    return chunks;
}

// Reports the damage that stopped ListChunks, if any.
static void ReportChunkEnd(const uint8_t* data, uint32_t length, uint32_t end)
{
    FormChunk chunk;
    // Reads the header at the stopping place once more, this time with reporting on. When the walk
    // reached the full length, NextChunk returns at once and nothing is reported.
    NextChunk(data, length, &end, &chunk, true);
}

// Has to run on an image before ProcessChunks does, which uses the variable counts, the header
// record and the patched chains from here. It returns nothing: callers learn of damage from
// Form_Damaged.
void PreScanGameData(const uint8_t* data, uint32_t length)
{
    // Everything is reset before the form is checked, so a refused file does not leave the counts
    // and table pointers of the game before it.
    GameHeader_Reset();
    Code_Fixups_Reset();
    Form_Damaged = false;
    Form_SetFailureText(nullptr);
    GameData_HasCodeChunk = false;
    GameData_CodeCount = GameStrings_Count = GameData_TPageCount = 0;
    GameData_CodeOffsets = GameStrings_Offsets = GameData_TPageOffsets = nullptr;
    VARI_GlobalCount = VARI_LocalCount = 0;
    VARI_InstanceCount = 1;
    GameData_Base = data;
    GameData_Size = length;
    if (data == nullptr || !FormFits(data, length)) {
        Form_Fail(nullptr, "the form size does not match the file's %u bytes", length);
        return;
    }
    uint32_t end;
    std::vector<FormChunk> chunks = ListChunks(data, length, &end);
    FindCode(chunks);
    bool stopped = false;
    for (const FormChunk& chunk : chunks) {
        // The results of KeepStrings, VARI_Load and KeepCode are not looked at; damage they record
        // ends the walk here, at the next chunk.
        if (Form_Damaged) break;
        if (chunk.size == 0) continue;
        if (chunk.tag == FormTag("STRG")) {
            dbg_csol->Output("ID_STRG\n");
            KeepStrings(&chunk);
        } else if (chunk.tag == FormTag("VARI")) {
            dbg_csol->Output("VARI_Load()\n");
            VARI_Load(&chunk);
        } else if (chunk.tag == FormTag("CODE")) {
            dbg_csol->Output("Code_Load()\n");
            KeepCode(&chunk);
        } else if (chunk.tag == FormTag("GEN8") || chunk.tag == FormTag("GEN7") || chunk.tag == FormTag("GENL")) {
            dbg_csol->Output("Get Header Information\n");
            if (!GameHeader_PreScan(&chunk)) {
                // Marks that the header ended the walk, so that no second report about the end of
                // the file follows it.
                stopped = true;
                break;
            }
            dbg_csol->Output("InitLCLFunctions\n");
            // Called after the header is read, so the hook can go by the object model flag that
            // GameHeader_PreScan has just set. The hook is optional.
            if (FormHooks.registerBuiltins) FormHooks.registerBuiltins();
        }
    }
    if (!stopped && !Form_Damaged) ReportChunkEnd(data, length, end);
}

// Drops what an earlier game loaded, makes a new global object, then goes over the chunk list once
// per round. False means damage or an unknown chunk.
bool ProcessChunks(const uint8_t* data, uint32_t length)
{
    dbg_csol->Output("initialise everything!\n");
    Script_Free();
    Option_Init();
    Language_Free();
    TXTR_Free();
    Sprite_FreeAll();
    Background_FreeAll();
    TimeLine_FreeAll();
    Room_ResetGlobals();
    if (GameData_LayerModel()) Room_CreateInternalCamera();
    Extension_FreeAll();
    Path_Free();
    Object_InitTable();
    // One object serves both counts, so it takes the larger: 40 globals and 12 instance variables
    // give 40 slots.
    int slots = VARI_GlobalCount > VARI_InstanceCount ? VARI_GlobalCount : VARI_InstanceCount;
    GlobalObject = TNObjectBase_Alloc((uint32_t)slots, (int32_t)KIND_UNSET, false);
    GlobalScopeObject = GlobalObject;
    GlobalObject->scopeParent = nullptr;
    if (data == nullptr || !FormFits(data, length)) {
        return Form_Fail(nullptr, "the form size does not match the file's %u bytes", length);
    }
    // Damage found by the pre-scan stops the load only here, when the old game's resources are
    // gone and the new global object exists.
    if (Form_Damaged) return false;
    bool result = true;
    bool stopped = false;
    uint32_t end;
    std::vector<FormChunk> chunks = ListChunks(data, length, &end);
    // Each round walks the whole list and runs only its own handlers. If SCPT stands before GEN8
    // and FUNC between them, the order is still GEN8, SCPT, FUNC.
    for (int round = 0; round < ROUND_COUNT && !stopped && !Form_Damaged; round++) {
        for (const FormChunk& chunk : chunks) {
            FormChunkId* id = FindChunkId(chunk.tag);
            // The log line and the unknown-tag check belong to one round only; otherwise each
            // chunk would be logged and reported three times.
            if (round == ROUND_FILE) {
                char tag[5];
                Form_TagText(chunk.tag, tag);
                dbg_csol->Output("Process Chunk: %s   %d\n", tag, (int)chunk.size);
                if (chunk.size != 0 && id == nullptr) {
                    dbg_csol->Output("unknown Chunk %s:%d\n", tag, (int)chunk.tag);
                    std::string text = std::string("Unknown chunk ") + tag + " in the game file";
                    if (!g_givenPath.empty()) text += " " + g_givenPath;
                    Form_SetFailureText(text.c_str());
                    // An unknown chunk does not stop the load: the remaining chunks are still
                    // handled, and the failure shows in the return value at the end. An empty
                    // chunk with an unknown tag is only logged.
                    result = false;
                }
            }
            if (chunk.size == 0 || id == nullptr || id->round != round || id->handler == nullptr) continue;
            if (!id->handler(&chunk)) {
                stopped = true;
                break;
            }
        }
        // A damaged end is reported after the chunks before it have had their turn in this round.
        // The damage then keeps ROUND_LAST from starting.
        if (round == ROUND_FILE && !stopped) ReportChunkEnd(data, length, end);
    }
    // The record of patched references has to last through ROUND_LAST, where FUNC_Load patches the
    // call chains and must not meet a reference that VARI_Load has already used.
    Code_Fixups_Reset();
    if (Form_Damaged) return false;
    if (ScriptObjectModeFlag) JS_InitResourceObject();
    return result;
}

// Works on the image that RunnerLoadGame read, once PreScanGameData has gone over the same bytes.
bool LoadGameData()
{
    dbg_csol->Output("LoadGameData()\n");
    return ProcessChunks(g_image, g_imageLength);
}


// The pair build of the event lists follows the spatial-index option.
static bool PrepareObjects()
{
    // Copied right before Object_Prepare, which reads it, and after the OPTN chunk has had its
    // chance to set the option.
    Object_SpatialIndexOption = Option_IsSet(OPTION_SPATIAL_INDEX);
    return Object_Prepare();
}

struct PrepareStep {
    const char* log;
    bool (*step)();
    const char* failure;
};

// Runs the steps in table order and stops at the first failure, so a step can build on those
// before it.
bool PrepareGame()
{
    // Extension_Prepare stands first because it adds the extensions' constants, which have to be
    // known before Code_Constant_Prepare runs. Objects and rooms share one failure text, so only
    // the log tells which of them failed.
    const PrepareStep steps[] = {
        {"Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages."},
        {"Code_Constant_Prepare() \n", Code_Constant_Prepare, "Failed to define the constants."},
        {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
        {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
        {"Object_Prepare() \n", PrepareObjects, "Failed to compile the actions in the objects."},
        {"Room_Prepare() \n", Room_Prepare, "Failed to compile the actions in the objects."},
    };
    for (const PrepareStep& step : steps) {
        dbg_csol->Output("%s", step.log);
        // A null step is logged and counts as done.
        if (step.step && !step.step()) {
            Message_Show(step.failure);
            return false;
        }
    }
    return true;
}

// Side files.

// The path with everything after its last "/" (else "\") replaced by name;
// empty when it has neither.
static std::string BesideGameFile(const char* path, const char* name)
{
    // "/games/demo/game.win" with "options.ini" gives "/games/demo/options.ini". A backslash is
    // looked for only when the path has no slash at all.
    std::string text = path;
    size_t cut = text.rfind('/');
    if (cut == std::string::npos) cut = text.rfind('\\');
    if (cut == std::string::npos) return std::string();
    return text.substr(0, cut + 1) + name;
}

void Runner_ReadIniDisplayOptions(IniFile* ini)
{
    const char* half = ini->ReadString("iOS", "halfipad1Textures", nullptr);
    // Compared as text, so only exactly "-1" counts, and only on device code 2. In every other
    // case the option keeps its value.
    if (half && strcmp(half, "-1") == 0 && DeviceTable_GetDeviceCode() == 2) TextureScaleOption = 2;
    const char* splash = ini->ReadString("iOS", "iosSplashTime", nullptr);
    // "3" gives 3000000, a missing key 500000, and text that is no number 0. The cast comes before
    // the multiplication, as values above 2147 would overflow a 32-bit int.
    RunnerIni.splashTime = splash ? (int64_t)atoi(splash) * 1000000 : 500000;
}

void Runner_ReadIniOptions(IniFile* ini)
{
    Runner_ReadIniDisplayOptions(ini);
    const char* facebook = ini->ReadString("iOS", "Facebook", nullptr);
    if (facebook) {
        dbg_csol->Output("Found TNFacebookAppId: %s\n", facebook);
        MemoryManager_Free(RunnerIni.facebookAppId);
        // RunnerIni owns this copy, which Runner_FreeGame releases; the earlier one is freed
        // first, so reading the options again does not leak.
        RunnerIni.facebookAppId = VM_StrDup(facebook);
    }
    static const char* const orientations[4] = {"OrientLandscape", "OrientPortrait", "OrientLandscapeFlipped",
                                                "OrientPortraitFlipped"};
    // A missing key reads as 1, so an orientation is allowed unless the ini sets it to 0.
    for (int i = 0; i < 4; i++) RunnerIni.orientations[i] = ini->ReadInt("iOS", orientations[i], 1) != 0;
    // These settings are only switched on here. An ini without the key leaves them alone, and
    // Runner_FreeGame brings the defaults back.
    if (ini->ReadInt("iOS", "Debug", 0) != 0) {
        RunnerIni.debugOverlayFlags = 2;
        RunnerIni.physicsAsserts = true;
    }
    VMTraceFlag = ini->ReadInt("iOS", "Trace", 0) != 0;
    RunnerIni.debuggerEnable = ini->ReadInt("iOS", "NewDebugger", 0) != 0;
    const char* debugIP = ini->ReadString("iOS", "debugIP", nullptr);
    if (debugIP) {
        MemoryManager_Free(RunnerIni.ideAddress);
        RunnerIni.ideAddress = VM_StrDup(debugIP);
        // The address runs up to the last ":" (an IPv6 address has more);
        // only a port number that a port can be asks for the debugger.
        char* colon = strrchr(RunnerIni.ideAddress, ':');
        // Without a colon the whole text is the address, and the port and debugger setting stay as
        // they are.
        if (colon) {
            *colon = '\0';
            char* end = nullptr;
            long port = strtol(colon + 1, &end, 10);
            // The first test refuses an empty port and the second one with trailing text, such as
            // "6502x". "host:6502" gives the address "host" and port 6502; "host:abc" also leaves
            // "host" as the address but does not touch the port.
            if (end != colon + 1 && *end == '\0' && port > 0 && port <= 65535) {
                RunnerIni.idePort = (int)port;
                // A valid port turns the debugger on even when NewDebugger is 0 or missing, which
                // is why this comes after that key is read.
                RunnerIni.debuggerEnable = true;
            }
        }
        dbg_csol->Output("debugIP=%s Port=%d\n", RunnerIni.ideAddress, RunnerIni.idePort);
    }
}

static void ReadOptionsIni(const char* gamePath)
{
    std::string path = BesideGameFile(gamePath, "options.ini");
    // A game path without any separator has no folder to look in, so no options are read.
    if (path.empty()) return;
    dbg_csol->Output("Checking if INIFile %s Exists\n", path.c_str());
    if (!File_Exists(path.c_str())) {
        dbg_csol->Output("!!!!No INI File %s\n", path.c_str());
        return;
    }
    // The ini object stays open in RunnerIni after this function, until the next read or
    // Runner_FreeGame deletes it.
    delete RunnerIni.ini;
    RunnerIni.ini = new IniFile();
    RunnerIni.ini->OpenFile(path.c_str(), 1);
    LoadSave_ApplyIniOptions(RunnerIni.ini);
    Runner_ReadIniOptions(RunnerIni.ini);
}

// A table chunk of the debug file: u32 count, then count u32 entries; null
// when it does not fit.
static const uint32_t* DebugTable(const FormChunk* chunk, int* count)
{
    uint32_t entries = chunk->size >= 4 ? Form_ReadU32(chunk->data) : 0;
    // The entry count is compared by division, since count times 4 could wrap: a chunk of 20 bytes
    // holds at most (20 - 4) / 4 = 4 entries. The data must also be aligned to 4 bytes because it
    // is returned as a u32 pointer.
    if (chunk->size < 4 || entries > (chunk->size - 4) / 4 || ((uintptr_t)(chunk->data + 4) & 3) != 0) {
        char tag[5];
        Form_TagText(chunk->tag, tag);
        dbg_csol->Output("Damaged debug information: %s chunk table does not fit\n", tag);
        return nullptr;
    }
    *count = (int)entries;
    return (const uint32_t*)(chunk->data + 4);
}

// DBGI holds the line-table offsets and SCPT the source-text offsets, one
// per code index; INST the instance creation code names.
static void ReadDebugFile(const char* gamePath)
{
    std::string path = gamePath;
    size_t dot = path.rfind('.');
    // "game.win" becomes "game.tndebug"; a path without a dot simply gets the ending added.
    path = (dot == std::string::npos ? path : path.substr(0, dot)) + ".tndebug";
    if (!LoadSave_BundleFileExists(path.c_str())) return;
    int length = 0;
    g_debugImage = (uint8_t*)LoadSave_ReadBundleFile(path.c_str(), &length);
    // A debug file that does not fit is ignored without failing the load, and the DebugInfo values
    // are left as they were.
    if (g_debugImage == nullptr || !FormFits(g_debugImage, (uint32_t)length)) return;
    uint32_t offset = 8;
    FormChunk chunk;
    // -1 stands for a table that was not found, which the count below has to tell apart from a
    // table with no entries.
    int lineCount = -1, sourceCount = -1;
    while (NextChunk(g_debugImage, (uint32_t)length, &offset, &chunk, false)) {
        char tag[5];
        Form_TagText(chunk.tag, tag);
        dbg_csol->Output("Process Chunk: %s   %d\n", tag, (int)chunk.size);
        if (chunk.size == 0) continue;
        int count = 0;
        if (chunk.tag == FormTag("DBGI")) {
            DebugInfo_LineOffsets = DebugTable(&chunk, &count);
            if (DebugInfo_LineOffsets) lineCount = count;
        } else if (chunk.tag == FormTag("SCPT")) {
            DebugInfo_SourceOffsets = DebugTable(&chunk, &count);
            if (DebugInfo_SourceOffsets) sourceCount = count;
        } else if (chunk.tag == FormTag("INST")) {
            DebugInfo_InstanceNames = DebugTable(&chunk, &count);
            DebugInfo_InstanceCount = DebugInfo_InstanceNames ? count : 0;
        }
    }
    DebugInfo_Base = g_debugImage;
    DebugInfo_Size = (uint32_t)length;
    // One count bounds both tables, so the smaller is taken when both are there: 120 line tables
    // and 100 source texts give 100. With one table its own count is used, and with neither the -1
    // becomes 0.
    DebugInfo_Count = lineCount < 0 ? sourceCount : sourceCount < 0 ? lineCount
                                                                     : (lineCount < sourceCount ? lineCount : sourceCount);
    if (DebugInfo_Count < 0) DebugInfo_Count = 0;
}

// A regular file at that path.
static bool IsFile(const char* path)
{
    struct stat info;
    // stat follows symbolic links, so a link to a regular file is accepted as well.
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// A game file that cannot be used: its line becomes the load's failure, for
// the start-up to show; 1.
static int GameFileFails(const std::string& text)
{
    // An earlier failure text is cleared before the new one is set.
    Form_SetFailureText(nullptr);
    Form_SetFailureText(text.c_str());
    return 1;
}

// Why the game path as given reads as no game file.
static std::string WhyUnreadable(const std::string& given)
{
    // Asked only after reading has failed. The tests go from the plainest cause to the least
    // certain, and the last line covers a file that passes them all.
    struct stat info;
    if (stat(given.c_str(), &info) != 0) {
        if (errno == ENOENT) return "no such file";
        std::string reason = strerror(errno);
        // The system's text is put in brackets within a longer sentence, so "Permission denied"
        // becomes "permission denied". The cast is needed because tolower is undefined for
        // negative char values.
        if (!reason.empty()) reason[0] = (char)tolower((unsigned char)reason[0]);
        return reason;
    }
    if (S_ISDIR(info.st_mode)) return "a folder, not a game file";
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if (access(given.c_str(), R_OK) != 0) return "permission denied";
    return "it cannot be read";
}

std::string Runner_LoadFailureText()
{
    std::string text = Form_FailureText();
    const std::string damaged = "Damaged game file: ";
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. "Damaged game file: X" becomes "Damaged game file /games/a.win: X"; other texts are
    // returned unchanged.
    if (text.rfind(damaged, 0) == 0 && !g_givenPath.empty())
        return "Damaged game file " + g_givenPath + ": " + text.substr(damaged.size());
    return text;
}

// Fails only when no path was set. Whether the file can be read shows later, in RunnerLoadGame.
int Runner_ResolveGameFile()
{
    dbg_csol->Output("RunnerLoadGame: %s\n", Runner_GamePath ? Runner_GamePath : "");
    if (Runner_GamePath == nullptr || Runner_GamePath[0] == '\0') return 1;
    // A copy of its own, because Runner_SetGameFile below frees the string it was taken from.
    g_givenPath = Runner_GamePath;
    const std::string& given = g_givenPath;
    char* resolved = g_resolvedPath;
    // A game file named by its full path is read as named: the bundle's
    // lower-case, blanks-as-underscores lookup is for the game's own names.
    if (given[0] == '/' && given.size() < sizeof g_resolvedPath && IsFile(given.c_str())) {
        // The size test above leaves room for the terminator, so the copy fits the buffer.
        strcpy(resolved, given.c_str());
    } else if (LoadSave_BundleFileExists(Runner_GamePath)) {
        LoadSave_BundlePath(resolved, Runner_GamePath);
    } else {
        LoadSave_SavePath(resolved, Runner_GamePath);
    }
    dbg_csol->Output("RunnerLoadGame() - %s\n", resolved);
    if (resolved[0] != '\0') Runner_SetGameFile(resolved);
    return 0;
}

// Expects Runner_ResolveGameFile to have run, since it opens the resolved path and names the given
// one in messages. Returns 0 when an image with a form tag is in memory, else 1 with the failure
// text set. A missing side file is not a failure.
int RunnerLoadGame()
{
    const std::string& given = g_givenPath;
    const char* resolved = g_resolvedPath;
    ReadOptionsIni(Runner_GamePath);
    ReadDebugFile(Runner_GamePath);

    dbg_csol->Output("Reading File %s\n", Runner_GamePath);
    int length = 0;
    // Tables that a pre-scan took from the old image are invalid from here until PreScanGameData
    // runs on the new one.
    MemoryManager_Free(g_image);
    g_image = (uint8_t*)LoadSave_ReadFile(resolved, &length);
    g_imageLength = g_image ? (uint32_t)length : 0;
    if (g_image) dbg_csol->Output("Loaded File %s(%d)\n", Runner_GamePath, length);
    else dbg_csol->Output("FAILED to load File %s\n", Runner_GamePath);
    if (g_image == nullptr) return GameFileFails("Unable to find game!!: " + given + " (" + WhyUnreadable(given) + ")");
    // The form tag is required: a file without it is not a game file, and
    // one whose tag was overwritten must not run.
    if (length == 0) return GameFileFails("Not a game file: " + given + " (the file is empty)");
    // The length is tested first so that memcmp does not read past a shorter file. The tag is
    // accepted in either byte order; the form size is checked only later, by FormFits.
    if (length < 4 || (memcmp(g_image, "FORM", 4) != 0 && memcmp(g_image, "MROF", 4) != 0)) {
        return GameFileFails("Not a game file: " + given + " (it does not begin with \"FORM\")");
    }
    dbg_csol->Output("IFF wad found\n");
    return 0;
}

// Frees the loaded resources and records first and the two file images after them, because tables
// such as GameStrings_Offsets and DebugInfo_LineOffsets point into the images. The game path is
// kept.
void Runner_FreeGame()
{
    if (GlobalObject) TNObjectBase_Free(GlobalObject);
    // ProcessChunks lets both names refer to one object, so it is freed once and both are cleared.
    GlobalObject = GlobalScopeObject = nullptr;
    JS_ResetBuiltinObjects();
    Script_Free();
    GlobalDeclaredFlags_Free();
    Sprite_FreeAll();
    Background_FreeAll();
    TimeLine_FreeAll();
    Room_ResetGlobals();
    Extension_FreeAll();
    Path_Free();
    Object_InitTable();
    Object_FreeEventLists();
    Code_DeleteList();
    Option_Free();
    Language_Free();
    TXTR_Free();
    Code_Fixups_Reset();
    GameHeader_Reset();
    GameData_Reset();
    MemoryManager_Free(g_image);
    MemoryManager_Free(g_debugImage);
    g_image = g_debugImage = nullptr;
    g_imageLength = 0;
    delete RunnerIni.ini;
    MemoryManager_Free(RunnerIni.facebookAppId);
    MemoryManager_Free(RunnerIni.ideAddress);
    // Replaces the whole record, so the pointers just freed do not remain in it and the next game
    // starts from the default options.
    RunnerIni = DefaultIni();
}
