// The runner's command line: tokens as the platform hands them over, or cut
// from a text blank-separated and double-quote aware, kept in order for parameter_count and parameter_string, and the
// switches applied to the modules that own them ("-game" sets the loader's
// game path). Main thread only.
#pragma once

const int COMMAND_LINE_TOKEN_MAX = 100;

// Copies of the tokens of the last parse, switch arguments included; at most
// COMMAND_LINE_TOKEN_MAX (later tokens are applied but not listed).
extern char* CommandLineTokens[COMMAND_LINE_TOKEN_MAX];
extern int CommandLineTokenCount;

// Settings of switches whose owners read them from here, and switches kept
// only as given. Reset by every parse.
struct CommandLineSettings {
    bool physicsAsserts = false;  // "-debug" before "-game": physics assertions reported
    bool oldExec = true;  // "-oldexec" clears it
    // Kept only as given.
    bool software = false, vanillaGFX = false, multiVB = false, noVB = false;
    bool compressTextures = false, manualVSync = false, noDirectInput = false, noSteamRestart = false;
    bool output = false, debugOutput = false, sleepMarginSet = false;
    int sleepMargin = 10;  // "-sleepmargin", 10 by default
    char* exitText = nullptr;  // "-exit"
    char* dirText = nullptr;  // "-dir"
    char* outputFile = nullptr;  // "-output"
    char* debugOutputFile = nullptr;  // "-debugoutput"
    char* profileDumpFile = nullptr;  // "-profiledump" file and frame count
    int profileDumpFrames = 0;
    char* playerLaunchArgs = nullptr;  // "lcplayer:" tokens, prefix and one trailing "/" removed
};
extern CommandLineSettings CommandLine;

// Cuts the token that starts at or after position into the token buffer,
// lists a copy, and returns the position of the byte that ended it (the
// position of the end when only separators were left, which lists nothing).
int NextCommandLineToken(int position, const char* text);
// The current token (empty after a call that found none).
const char* CommandLine_Token();

// Resets the settings, then applies the switches of text; null only resets.
void ParseCommandLine(const char* text);
// The same for a command line already cut into tokens (the program's
// arguments), each taken whole as it is, quotes and blanks included; null
// only resets.
void ParseCommandLineTokens(const char* const* tokens, int count);

// Frees the token copies and the kept texts (end of the run).
void CommandLine_Reset();
// The player's launch arguments (null: none).
const char* CommandLine_PlayerLaunchArgs();
