// The game data file loader. Runner_ResolveGameFile finds the game file
// (the start-up sets the game's folder around it); RunnerLoadGame reads it
// with its two
// side files ("options.ini" and the ".tndebug" debug information); the
// pre-scan (PreScanGameData) keeps the strings and the code list, patches the
// variable references, reads the header and registers the built-ins; the
// chunk loop (ProcessChunks) resets the tables and calls each chunk's handler
// in file order, those that read other chunks' tables after the rest, so only
// the header must come first; PrepareGame prepares what the chunks loaded. The image is
// read once, kept for the run and parsed in place.
//
// Damage anywhere in the file (a chunk or table that runs past its bytes, an
// offset outside the file, a reference chain that leaves the code or loops)
// is reported once on the debug console naming the chunk and stops the
// passes: LoadGameData then fails. Chunk handlers that belong to the layers
// above the loader are installed with Form_SetChunkHandler; the start-up
// (host/RunnerStartUp.h) runs their steps around the loader's: the extension
// classes and orientations of the options file after RunnerLoadGame, their
// tables emptied before LoadGameData, the sounds prepared after PrepareGame.
// Game thread only.
#pragma once

#include <cstdint>
#include <string>

struct FormChunk;
struct IniFile;

typedef bool (*FormChunkHandler)(const FormChunk* chunk);

struct FormHookTable {
    void (*registerBuiltins)();  // every built-in family (the pre-scan, after the header)
};

extern FormHookTable FormHooks;

// Installs the handler of a chunk tag that the loader knows but that a layer
// above it loads; false for a tag the loader does not know.
bool Form_SetChunkHandler(uint32_t tag, FormChunkHandler handler);

// The game path (set by the command line) and the values read from the
// options ini's section "iOS".
extern char* Runner_GamePath;
void Runner_SetGameFile(const char* path);

struct RunnerIniValues {
    IniFile* ini;               // held for later lookups; null without one
    int64_t splashTime;         // microseconds
    char* facebookAppId;
    bool orientations[4];       // landscape, portrait, landscape flipped, portrait flipped
    int debugOverlayFlags;      // 2 with "Debug"
    bool physicsAsserts;
    bool debuggerEnable;
    char* ideAddress;           // "debugIP" up to its ":" (the start-up hands it to the debugger)
    int idePort;                // after the ":"; kept when "debugIP" has none
};
extern RunnerIniValues RunnerIni;

// Resolves the game path: a full path that names a file is read as named,
// else the bundle's file of that name, else the save area's; Runner_GamePath
// becomes the resolved path. 0; 1 when there is no game path.
int Runner_ResolveGameFile();
// Reads the side files and the resolved game file: 0; 1 when the game file
// cannot be read or does not begin with "FORM", with the reason as the load's
// failure (Runner_LoadFailureText).
int RunnerLoadGame();
// Why the game file could not be loaded, as the one line the user sees: the
// file as given and the cause ("" when nothing failed).
std::string Runner_LoadFailureText();
void PreScanGameData(const uint8_t* data, uint32_t length);
bool ProcessChunks(const uint8_t* data, uint32_t length);
bool LoadGameData();
bool PrepareGame();
void Runner_ReadIniOptions(IniFile* ini);
void Runner_ReadIniDisplayOptions(IniFile* ini);

// The loaded image (null before RunnerLoadGame) and its length.
const uint8_t* Runner_GameImage(uint32_t* length);
// Frees the loaded image, the debug information, the side files and every
// table the passes filled (tests, the fuzzing target).
void Runner_FreeGame();
