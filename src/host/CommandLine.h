// The runner's command line: tokens cut blank-separated and double-quote
// aware, kept in order for parameter_count and parameter_string, and the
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
    bool noAudio;             // "-noaudio": the sound built-ins and the engine do nothing
    bool intelClear;          // "-intel": clearing draws a full-target quad
    bool networkDebug;        // "-networkdebug"
    bool physicsAsserts;      // "-debug" before "-game": physics assertions reported
    bool oldExec;             // "-oldexec" clears it
    bool software, vanillaGFX, multiVB, noVB, compressTextures, manualVSync, noDirectInput, noSteamRestart;
    bool output, debugOutput, sleepMarginSet;
    int sleepMargin;          // "-sleepmargin", 10 by default
    char* exitText;           // "-exit"
    char* dirText;            // "-dir"
    char* outputFile;         // "-output"
    char* debugOutputFile;    // "-debugoutput"
    char* profileDumpFile;    // "-profiledump" file and frame count
    int profileDumpFrames;
    char* playerLaunchArgs;   // "lcplayer:" tokens, prefix and one trailing "/" removed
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

// Frees the token copies and the kept texts (end of the run).
void CommandLine_Reset();
