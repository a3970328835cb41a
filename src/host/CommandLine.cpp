// Command-line tokens and switches: see the header.
#include "host/CommandLine.h"

#include <cstdlib>
#include <cstring>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/GameHeader.h"
#include "gpu/GraphicsDevice.h"
#include "io/tnSocket.h"
#include "load/Runner_Form.h"
#include "vm/VM_Exec.h"
#include "world/External.h"
#include "world/InputState.h"
#include "world/Run.h"

// Turns a command line into settings. Both parse functions reset the settings, wrap their input in
// a TokenSource and hand it to ApplySwitches, which takes one token at a time and sets the flag or
// text that belongs to it. Tokens pass through one shared buffer, overwritten by each take, while
// copies go to the public list. The list and the kept texts are owned here until CommandLine_Reset
// frees them.
char* CommandLineTokens[COMMAND_LINE_TOKEN_MAX];
int CommandLineTokenCount;
CommandLineSettings CommandLine;

// Holds up to 4095 characters and the terminator. Anything needed past the next token must be
// copied out first.
static char TokenBuffer[4096];
static size_t TokenLength;

const char* CommandLine_Token()
{
    return TokenBuffer;
}

static bool IsSeparator(char c)
{
    // Blanks and control characters separate. The signed cast makes bytes 0x80 to 0xFF negative,
    // so outside quotes they separate too.
    return (signed char)c <= 32;
}

static void Token_Add(char c)
{
    // A token longer than the buffer keeps its start.
    if (TokenLength + 1 < sizeof TokenBuffer) TokenBuffer[TokenLength++] = c;
}

static void List_Add(const char* token)
{
    // The list owns this copy, and List_Clear frees it. Once 100 tokens are listed, a further one
    // is left out without an error.
    if (CommandLineTokenCount < COMMAND_LINE_TOKEN_MAX) CommandLineTokens[CommandLineTokenCount++] = VM_StrDup(token);
}

static void List_Clear()
{
    for (int i = 0; i < CommandLineTokenCount; i++) MemoryManager_Free(CommandLineTokens[i]);
    // The freed pointers stay in the array, so only entries below the count may be read.
    CommandLineTokenCount = 0;
}

int NextCommandLineToken(int position, const char* text)
{
    TokenLength = 0;
    TokenBuffer[0] = '\0';
    if (text == nullptr || text[position] == '\0') return position;
    while (text[position] != '\0' && IsSeparator(text[position])) position++;
    if (text[position] == '\0') return position;
    bool quoted = false;
    while (text[position] != '\0') {
        char c = text[position];
        if (c == '"') {
            quoted = !quoted;
            // Quotes are dropped and may open or close inside a token: a"b c"d becomes the single
            // token ab cd. A bare pair of quotes gives an empty token, which is still listed.
            position++;
            // A closing quote before a separator or the end ends the token.
            if (!quoted && (text[position] == '\0' || IsSeparator(text[position]))) break;
            continue;
        }
        // The position stays on the separator, and the next call skips it.
        if (!quoted && IsSeparator(c)) break;
        Token_Add(c);
        position++;
    }
    TokenBuffer[TokenLength] = '\0';
    List_Add(TokenBuffer);
    return position;
}

namespace {

// Where the switches come from: a text cut by NextCommandLineToken, or
// tokens taken as they are (the program's arguments).
struct TokenSource {
    // Used only while tokens is null; otherwise tokens, count and next are.
    const char* text;
    int position;
    const char* const* tokens;
    int count, next;
};

}  // namespace

static bool AnyTokenLeft(const TokenSource& source)
{
    // For a text, trailing blanks still count as something left, so the take that follows can come
    // back empty.
    return source.tokens != nullptr ? source.next < source.count : source.text[source.position] != '\0';
}

// The next token into the token buffer, listed; empty when none is left.
static const char* TakeToken(TokenSource* source)
{
    if (source->tokens == nullptr) {
        source->position = NextCommandLineToken(source->position, source->text);
        return TokenBuffer;
    }
    TokenLength = 0;
    TokenBuffer[0] = '\0';
    // A switch at the very end that wants an argument therefore gets an empty string, not null.
    if (source->next >= source->count) return TokenBuffer;
    // A null entry is treated as an empty token.
    for (const char* c = source->tokens[source->next++]; c != nullptr && *c != '\0'; c++) Token_Add(*c);
    TokenBuffer[TokenLength] = '\0';
    List_Add(TokenBuffer);
    return TokenBuffer;
}

static void Text_Replace(char** slot, const char* value)
{
    // The old text is freed first, so value must not point into it.
    MemoryManager_Free(*slot);
    *slot = VM_StrDup(value);
}

static void Settings_Reset()
{
    External_CallsSuppressed = false;
    IO_SetRecordOptions(false, false, nullptr);
    CommandLine.oldExec = true;
    NoAudioFlag = false;
    g_NetworkDebug = false;
    GR_Device().intelClear = false;
    Runner_InAWindow = false;
    DebugOptions = 0;
}

// Switches without an argument that only set one flag.
struct FlagSwitch {
    const char* name;
    bool* flag;
    bool value;
};

static void ApplySwitches(TokenSource* source)
{
    // Taking a token appends to the list, so the previous parse's tokens have to go before the
    // first take.
    List_Clear();
    // A match stores the entry's value, which is not always true: "-noerrors" and "-oldexec" store
    // false.
    const FlagSwitch flags[] = {
        {"-trace", &VMTraceFlag, true},
        {"-ext", &External_CallsSuppressed, true},
        {"-noerrors", &g_ShowErrorDialogs, false},
        {"-oldexec", &CommandLine.oldExec, false},
        {"-noaudio", &NoAudioFlag, true},
        {"-inawindow", &Runner_InAWindow, true},
        {"-software", &CommandLine.software, true},
        {"-intel", &GR_Device().intelClear, true},
        {"-networkdebug", &g_NetworkDebug, true},
        {"-vanillaGFX", &CommandLine.vanillaGFX, true},
        {"-headless", &g_Headless, true},
        {"-multivb", &CommandLine.multiVB, true},
        {"-novb", &CommandLine.noVB, true},
        {"-compresstextures", &CommandLine.compressTextures, true},
        {"-manualvsync", &CommandLine.manualVSync, true},
        {"-nodirectinput", &CommandLine.noDirectInput, true},
        {"-nosteamrestart", &CommandLine.noSteamRestart, true},
    };
    // Takes the next token whatever it looks like: "-game -debug" names "-debug" as the game file
    // and does not apply it as a switch.
    auto argument = [&]() -> const char* { return TakeToken(source); };
    while (AnyTokenLeft(*source)) {
        TakeToken(source);
        if (TokenLength == 0) continue;
        char token[sizeof TokenBuffer];
        // The copy is needed because argument() overwrites the shared buffer. The extra byte is
        // the terminator.
        memcpy(token, TokenBuffer, TokenLength + 1);
        bool matched = false;
        for (const FlagSwitch& entry : flags) {
            if (strcmp(token, entry.name) == 0) {
                *entry.flag = entry.value;
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (strcmp(token, "-game") == 0) {
            Runner_SetGameFile(argument());
        } else if (strcmp(token, "-debug") == 0) {
            // Order matters: once a game path is set, this switch does nothing.
            if (Runner_GamePath == nullptr) {
                DebugOptions = DEBUG_OPTION_OVERLAY;
                CommandLine.physicsAsserts = true;
            }
        } else if (strcmp(token, "-steam") == 0) {
            NoExternalCallsFlag = 1;
        } else if (strcmp(token, "-audiodebug") == 0) {
            // Combined with OR, so the overlay option from an earlier "-debug" stays set.
            DebugOptions |= 0x10;
        } else if (strcmp(token, "-exit") == 0) {
            Text_Replace(&CommandLine.exitText, argument());
        } else if (strcmp(token, "-dir") == 0) {
            Text_Replace(&CommandLine.dirText, argument());
        } else if (strcmp(token, "-record") == 0 || strcmp(token, "-playback") == 0) {
            // The character after the dash tells the two switches apart: r records, p plays back.
            bool record = token[1] == 'r';
            IO_SetRecordOptions(record, !record, argument());
        } else if (strcmp(token, "-output") == 0) {
            CommandLine.output = true;
            Text_Replace(&CommandLine.outputFile, argument());
        } else if (strcmp(token, "-debugoutput") == 0) {
            CommandLine.debugOutput = true;
            Text_Replace(&CommandLine.debugOutputFile, argument());
        } else if (strcmp(token, "-profiledump") == 0) {
            Text_Replace(&CommandLine.profileDumpFile, argument());
            // The second argument is the frame count; atoi makes it 0 when it is absent or not a
            // number.
            CommandLine.profileDumpFrames = atoi(argument());
            // Shares the pointer without a copy, which is why CommandLine_Reset also nulls
            // Run_ProfileDumpFile when it frees the text.
            Run_ProfileDumpFile = CommandLine.profileDumpFile;
            Run_ProfileDumpFrames = CommandLine.profileDumpFrames;
        } else if (strcmp(token, "-sleepmargin") == 0) {
            CommandLine.sleepMarginSet = true;
            CommandLine.sleepMargin = atoi(argument());
        } else if (strncmp(token, "lcplayer:", 9) == 0) {
            const char* rest = token + 9;
            if (strncmp(rest, "//", 2) == 0) rest += 2;
            Text_Replace(&CommandLine.playerLaunchArgs, rest);
            size_t length = strlen(CommandLine.playerLaunchArgs);
            if (length > 0 && CommandLine.playerLaunchArgs[length - 1] == '/') {
                CommandLine.playerLaunchArgs[length - 1] = '\0';
            }
        }
    }
}

void ParseCommandLine(const char* text)
{
    Settings_Reset();
    if (text == nullptr) return;
    TokenSource source = {text, 0, nullptr, 0, 0};
    ApplySwitches(&source);
}

void ParseCommandLineTokens(const char* const* tokens, int count)
{
    Settings_Reset();
    if (tokens == nullptr) return;
    TokenSource source = {nullptr, 0, tokens, count, 0};
    ApplySwitches(&source);
}

void CommandLine_Reset()
{
    List_Clear();
    char** texts[] = {&CommandLine.exitText,        &CommandLine.dirText,         &CommandLine.outputFile,
                      &CommandLine.debugOutputFile, &CommandLine.profileDumpFile, &CommandLine.playerLaunchArgs};
    for (char** text : texts) {
        // The slot is nulled after this so that a later Text_Replace or a second reset does not
        // free the same block twice.
        MemoryManager_Free(*text);
        *text = nullptr;
    }
    Run_ProfileDumpFile = nullptr;
}

const char* CommandLine_PlayerLaunchArgs() { return CommandLine.playerLaunchArgs; }
