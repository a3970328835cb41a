/*
 * Tests the file builtins scripts use, with a writable save area and a read-only bundle set up as
 * two roots in a temporary folder. Reading looks in both roots, while writing, renaming and
 * deleting touch the save area alone, and names that lead outside are refused. A secret file
 * placed beside the roots serves as the probe for escapes. The search list and the command-line
 * parameters are global state that outlives a call, so the fixture clears both after each test.
 */
#include "io/Function_FileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ConsoleCapture.h"
#include "core/TempRoots.h"
#include "core/ValueTestSupport.h"
#include "io/Function_JSON.h"

namespace {

struct FileSystemTest : ::testing::Test {
    TempRoots roots;

    void SetUp() override
    {
        roots.Put("save/s.txt", "save");
        roots.Put("bundle/b.txt", "bundle");
        roots.Put("secret.txt", "outside both roots");
    }
    void TearDown() override
    {
        BuiltinCall close(F_FileFindClose, {});
        // The parameter functions keep the pointers they are given, and the count is a local
        // variable of a test, so they must be dropped before another test asks.
        File_SetParameters(nullptr, nullptr);
    }
    // The text is copied into a string before the call object, which holds the result, goes away.
    static std::string Text(BuiltinFunctionProc function, std::initializer_list<RValue> args)
    {
        BuiltinCall call(function, args);
        return call.Text();
    }
};

TEST_F(FileSystemTest, ExistsLooksInBothRootsAndNowhereElse)
{
    struct Case {
        std::string name;
        double exists;
    } cases[] = {
        {"s.txt", 1}, {"b.txt", 1}, {"B.TXT", 1}, {"none.txt", 0},
        {"../secret.txt", 0}, {roots.base + "/secret.txt", 0}, {"/etc/passwd", 0}, {"sub/../../secret.txt", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(BuiltinReal(F_FileExists, {Str(c.name.c_str())}), c.exists) << c.name;
}

// Opens the FIFO for writing, again and again, when the checks have not
// finished after a generous deadline: a reader stuck opening it is let go, and
// the test knows it was stuck.
struct FifoRescue {
    std::string path;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool rescued = false;
    // Declared last and started in the constructor's body, so the mutex, condition and flags exist
    // before the thread uses them.
    std::thread thread;

    explicit FifoRescue(std::string fifo) : path(std::move(fifo))
    {
        thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex);
            // Returns the value of done: true means the checks finished within 20 seconds and
            // nothing needs rescuing.
            if (finished.wait_for(lock, std::chrono::seconds(20), [this] { return done; })) return;
            rescued = true;
            while (!done) {
                // With O_NONBLOCK, opening for writing fails at once when no reader is there, so
                // the helper cannot get stuck itself. When it succeeds, the blocked reader's open
                // returns, and closing the handle gives it an end of file.
                int handle = open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (handle >= 0) close(handle);
                // Waiting releases the mutex for up to 10 ms, which lets Finish set done between
                // two attempts.
                finished.wait_for(lock, std::chrono::milliseconds(10), [this] { return done; });
            }
        });
    }
    // True when nothing had to be let go.
    bool Finish()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        finished.notify_all();
        thread.join();
        return !rescued;
    }
};

// A FIFO in the save area exists, but nothing waits on it for a writer:
// asking whether it exists opens nothing, and reading it is refused at once.
TEST_F(FileSystemTest, AFifoIsAskedAboutWithoutOpeningIt)
{
    std::string fifo = roots.save + "pipe.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    FifoRescue rescue(fifo);
    // Results are only stored here and compared after Finish, so the helper is joined before any
    // expectation is reported.
    double exists = BuiltinReal(F_FileExists, {Str("pipe.csv")});
    int length = -1;
    void* bytes = LoadSave_ReadSaveOrBundleFile("pipe.csv", &length);
    double grid = BuiltinReal(F_LoadCSV, {Str("pipe.csv")});
    EXPECT_TRUE(rescue.Finish()) << "a call waited for a writer";
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(grid, -1);
}

TEST_F(FileSystemTest, DeleteAndRenameReachTheSaveAreaOnly)
{
    EXPECT_EQ(BuiltinReal(F_FileDelete, {Str("b.txt")}), 0);
    EXPECT_TRUE(roots.Has("bundle/b.txt"));
    EXPECT_EQ(BuiltinReal(F_FileDelete, {Str("../secret.txt")}), 0);
    EXPECT_TRUE(roots.Has("secret.txt"));

    EXPECT_EQ(BuiltinReal(F_FileRename, {Str("s.txt"), Str("../moved.txt")}), 0);
    EXPECT_TRUE(roots.Has("save/s.txt"));
    EXPECT_FALSE(roots.Has("moved.txt"));
    // A bundle file cannot be the source of a rename either, as that would remove it from the
    // bundle.
    EXPECT_EQ(BuiltinReal(F_FileRename, {Str("b.txt"), Str("x.txt")}), 0);
    EXPECT_TRUE(roots.Has("bundle/b.txt"));
    EXPECT_EQ(BuiltinReal(F_FileRename, {Str("s.txt"), Str("t.txt")}), 1);
    EXPECT_EQ(roots.Get("save/t.txt"), "save");

    EXPECT_EQ(BuiltinReal(F_FileDelete, {Str("t.txt")}), 1);
    EXPECT_FALSE(roots.Has("save/t.txt"));
}

TEST_F(FileSystemTest, CopyMakesTheFolderAndReportsWhatFailed)
{
    // Success is 0 and failure -1 here, unlike delete and rename, where 1 is success. The source
    // may come from the bundle; the copy goes to the save area, and the missing folders on its way
    // are made.
    EXPECT_EQ(BuiltinReal(F_FileCopy, {Str("b.txt"), Str("new/folder/c.txt")}), 0);
    EXPECT_EQ(roots.Get("save/new/folder/c.txt"), "bundle");
    struct Case {
        const char* source;
        const char* destination;
        const char* message;
    } cases[] = {
        {"none.txt", "d.txt", "Unable to open source file none.txt\n"},
        {"../secret.txt", "d.txt", "Unable to open source file ../secret.txt\n"},
        {"s.txt", "../copied.txt", "Unable to open destination file ../copied.txt\n"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that its text holds that case's message alone.
        DebugConsoleCapture console;
        EXPECT_EQ(BuiltinReal(F_FileCopy, {Str(c.source), Str(c.destination)}), -1) << c.source;
        EXPECT_EQ(console.text, c.message);
    }
    EXPECT_FALSE(roots.Has("save/d.txt"));
    EXPECT_FALSE(roots.Has("copied.txt"));
}

TEST_F(FileSystemTest, FoldersAreMadeInTheSaveAreaAndNeverRemoved)
{
    EXPECT_EQ(BuiltinReal(F_DirectoryExists, {Str("a")}), 0);
    EXPECT_EQ(BuiltinReal(F_DirectoryCreate, {Str("a/b/c")}), 1);
    EXPECT_EQ(BuiltinReal(F_DirectoryExists, {Str("a/b")}), 1);
    EXPECT_EQ(BuiltinReal(F_DirectoryCreate, {Str("../made")}), 0);
    EXPECT_FALSE(roots.Has("made"));
    // The parent folder does exist, so the 0 shows that it lies out of reach.
    EXPECT_EQ(BuiltinReal(F_DirectoryExists, {Str("..")}), 0);
    roots.Put("bundle/data/x", "");
    EXPECT_EQ(BuiltinReal(F_DirectoryExists, {Str("data")}), 1);
    // Called for its effect only: the folder and what it contains must still be there afterwards.
    BuiltinCall destroy(F_DirectoryDestroy, {Str("a")});
    EXPECT_TRUE(roots.Has("save/a/b/c"));
    EXPECT_EQ(BuiltinReal(F_FileAttributes, {Str("s.txt"), Real(0)}), 0);
}

TEST_F(FileSystemTest, FindListsSaveMatchesFirstThenTheBundlesOnce)
{
    roots.Put("save/a.txt", "");
    roots.Put("bundle/a.txt", "");
    roots.Put("save/skip.png", "");
    // a.txt is in both roots but is listed once, in the save area's turn; the bundle then adds
    // only b.txt. Past the end each further call keeps giving an empty string.
    EXPECT_EQ(Text(F_FileFindFirst, {Str("*.txt"), Real(0)}), "a.txt");
    EXPECT_EQ(Text(F_FileFindNext, {}), "s.txt");
    EXPECT_EQ(Text(F_FileFindNext, {}), "b.txt");
    EXPECT_EQ(Text(F_FileFindNext, {}), "");
    EXPECT_EQ(Text(F_FileFindNext, {}), "");
    BuiltinCall close(F_FileFindClose, {});
    EXPECT_EQ(Text(F_FileFindNext, {}), "");
    EXPECT_EQ(Text(F_FileFindFirst, {Str("*.none"), Real(0)}), "");
}

// A decomposed accent (e + U+0301) is found under its composed form (U+00E9).
TEST_F(FileSystemTest, FoundNamesComeBackComposed)
{
    roots.Put("save/cafe\xcc\x81.txt", "");
    EXPECT_EQ(Text(F_FileFindFirst, {Str("caf*"), Real(0)}), "caf\xc3\xa9.txt");
}

// Patterns cannot list what lies beside the roots: "." names match "..".
TEST_F(FileSystemTest, FindNeverListsNamesOutsideTheRoots)
{
    for (const char* mask : {"../*", ".*/*", "*/../../*", "/tmp/*"}) {
        std::vector<std::string> names;
        // An empty name ends the listing, so the loop also stops at once for a mask that finds
        // nothing.
        for (std::string name = Text(F_FileFindFirst, {Str(mask), Real(0)}); !name.empty();
             name = Text(F_FileFindNext, {})) {
            names.push_back(name);
        }
        for (const std::string& name : names) EXPECT_NE(name, "secret.txt") << mask;
    }
}

TEST_F(FileSystemTest, NamesAndPaths)
{
    struct Change {
        const char* name;
        const char* extension;
        const char* result;
    } changes[] = {
        {"dir/file.txt", ".png", "dir/file.png"},
        {"file", "png", "file.png"},
        {"file", ".png", "file.png"},
        {"file.txt", "png", "filepng"},
        {"file", "", "file"},
    };
    for (const Change& c : changes)
        EXPECT_EQ(Text(F_FilenameChangeExt, {Str(c.name), Str(c.extension)}), c.result) << c.name;
    // The last backslash wins over any slash.
    EXPECT_EQ(Text(F_FilenameName, {Str("a\\b/c.txt")}), "b/c.txt");
    EXPECT_EQ(Text(F_FilenameName, {Str("a/b\\c.txt")}), "c.txt");
    EXPECT_EQ(Text(F_FilenameExt, {Str("a/b.c.txt")}), ".txt");
    EXPECT_EQ(Text(F_FilenameExt, {Str("noext")}), "");
    EXPECT_EQ(Text(F_FilenameDrive, {Str("a/b")}), "a/b");
    EXPECT_EQ(Text(F_FilenamePath, {Str("dir/x.txt")}), "dir/");
    EXPECT_EQ(Text(F_FilenameDir, {Str("dir/x.txt")}), "dir");
    // The root paths end in a slash, which the folder function leaves off, so it is removed for
    // the comparison.
    std::string save = roots.save.substr(0, roots.save.size() - 1);
    std::string bundle = roots.bundle.substr(0, roots.bundle.size() - 1);
    // A bare name is looked up and answers with the root that holds the file, or with nothing if
    // neither does. "dir/x.txt" above does not exist and is simply cut at its slash.
    EXPECT_EQ(Text(F_FilenamePath, {Str("s.txt")}), save + "/");
    EXPECT_EQ(Text(F_FilenameDir, {Str("s.txt")}), save);
    EXPECT_EQ(Text(F_FilenameDir, {Str("b.txt")}), bundle);
    EXPECT_EQ(Text(F_FilenamePath, {Str("nowhere.txt")}), "");
    EXPECT_EQ(Text(F_FilenameDir, {Str("nowhere.txt")}), "");
}

// Programs are never started: a command line from a script reaches no shell.
TEST_F(FileSystemTest, ExecuteStartsNothing)
{
    // Both commands would create this file if they ran, so its absence shows that nothing was
    // started.
    std::string marker = roots.base + "/ran";
    std::string command = "touch " + marker;
    {
        DebugConsoleCapture console;
        EXPECT_EQ(BuiltinReal(F_ExecuteShell, {Str(command.c_str()), Str("")}), -1);
        EXPECT_EQ(BuiltinReal(F_ExecuteProgram, {Str("/usr/bin/touch"), Str(marker.c_str()), Real(1)}), -1);
        EXPECT_EQ(console.text, "Cannot execute " + command + "\nCannot execute /usr/bin/touch\n");
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
}

const char* const TOKENS[] = {"loomcraft", "-game", "my game.ios"};

TEST_F(FileSystemTest, ParametersAndEnvironment)
{
    // Without parameters set the count is 0, which holds here because each test's TearDown clears
    // them.
    EXPECT_EQ(BuiltinReal(F_ParameterCount, {}), 0);
    int count = 3;
    File_SetParameters(TOKENS, &count);
    EXPECT_EQ(BuiltinReal(F_ParameterCount, {}), 3);
    EXPECT_EQ(Text(F_ParameterString, {Real(2)}), "my game.ios");
    EXPECT_EQ(Text(F_ParameterString, {Real(3)}), "");
    EXPECT_EQ(Text(F_ParameterString, {Real(-1)}), "");
    count = 2;  // read at each call
    EXPECT_EQ(BuiltinReal(F_ParameterCount, {}), 2);
    // Index 2 gave a text before; with the count lowered to 2 the last valid index is 1.
    EXPECT_EQ(Text(F_ParameterString, {Real(2)}), "");
    setenv("LC_FILE_TEST_VARIABLE", "value here", 1);
    EXPECT_EQ(Text(F_EnvironmentGetVariable, {Str("LC_FILE_TEST_VARIABLE")}), "value here");
    unsetenv("LC_FILE_TEST_VARIABLE");
    EXPECT_EQ(Text(F_EnvironmentGetVariable, {Str("LC_FILE_TEST_VARIABLE")}), "");
}

}  // namespace
