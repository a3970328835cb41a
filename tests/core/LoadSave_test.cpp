/*
 * Checks how file names are turned into paths under a writable save root and a bundle root that is
 * only read, and how files are read, written, replaced and deleted through those paths. A name
 * that would leave its root resolves to an empty path, and the file calls then report failure
 * without touching the disk. TempRoots comes first in the tests that use files, since it sets up
 * the roots the names resolve against. The last test covers plain text splitting of file names and
 * needs no roots.
 */
#include "core/LoadSave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/MemoryManager.h"
#include "TempRoots.h"

namespace {

// The buffer must hold LOADSAVE_PATH_SIZE bytes, and a refused name comes back as an empty string
// rather than an error code.
std::string SavePath(const std::string& name)
{
    char out[LOADSAVE_PATH_SIZE];
    LoadSave_SavePath(out, name.c_str());
    return out;
}

std::string BundlePath(const std::string& name)
{
    char out[LOADSAVE_PATH_SIZE];
    LoadSave_BundlePath(out, name.c_str());
    return out;
}

// Copies the text before freeing it, as the filename functions return blocks that the caller owns.
std::string TakeText(char* text)
{
    std::string result = text;
    MemoryManager_Free(text);
    return result;
}

TEST(LoadSave, RootsComeFromThePlatformWithATrailingSlash)
{
    TempRoots roots;
    EXPECT_EQ(std::string(GetBundlePath()), roots.bundle);
    EXPECT_EQ(std::string(GetSaveDirectory()), roots.save);
    EXPECT_EQ(GetTempDirectory(), nullptr);
    EXPECT_NE(std::string(GetExecutablePath()), "");
}

// The roots and reads leave a missing save folder missing; the first write
// makes it, with its parents. Deletes make nothing.
TEST(LoadSave, TheSaveFolderIsMadeByTheFirstWrite)
{
    TempRoots roots;
    std::filesystem::remove(roots.save);
    // Neither saves nor deep exists yet, so the first write has to create two levels.
    std::string save = roots.base + "/saves/deep/";
    Platform_SetSaveDirectory(save.c_str());
    // The reset comes after the platform change so that the calls below resolve against the new
    // folder.
    LoadSave_ResetRoots();
    EXPECT_EQ(std::string(GetSaveDirectory()), save);
    EXPECT_FALSE(LoadSave_SaveFileExists("scores.dat"));
    int length = 0;
    EXPECT_EQ(LoadSave_ReadSaveFile("scores.dat", &length), nullptr);
    EXPECT_EQ(LoadSave_DeleteFile("scores.dat"), 0);
    EXPECT_EQ(SavePath("scores.dat"), save + "scores.dat");
    EXPECT_FALSE(std::filesystem::exists(roots.base + "/saves")) << "nothing written yet";
    EXPECT_EQ(LoadSave_WriteFile("scores.dat", "7", 1), 1);
    EXPECT_EQ(roots.Get("saves/deep/scores.dat"), "7");
}

TEST(LoadSave, SavePathRules)
{
    TempRoots roots;
    // Names are normalised before they are judged: backslashes count as separators, and empty and
    // dot segments vanish. A .. is fine while it stays below the root, so "sub/../x.txt" becomes
    // x.txt, but "sub/../../escape.txt" climbs one level too far and is refused.
    struct Case {
        const char* name;
        std::string expected;  // "" means refused
    } cases[] = {
        {"scores/level1.dat", roots.save + "scores/level1.dat"},
        {"a\\b.txt", roots.save + "a/b.txt"},
        {"a//./b.txt", roots.save + "a/b.txt"},
        {"sub/../x.txt", roots.save + "x.txt"},
        {"../escape.txt", ""},
        {"sub/../../escape.txt", ""},
        {"..\\escape.txt", ""},
        {"/etc/passwd", ""},
        {"/tmp/elsewhere.txt", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SavePath(c.name), c.expected) << c.name;

    // An absolute name in the bundle may be read as it stands.
    std::string inBundle = roots.bundle + "Data.bin";
    EXPECT_EQ(SavePath(inBundle), inBundle);
    // The buffer starts uninitialised, so the empty result shows that a null name still writes a
    // terminator.
    char out[LOADSAVE_PATH_SIZE];
    LoadSave_SavePath(out, nullptr);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(SavePath(std::string(3000, 'a')), "") << "a path that does not fit is refused, not cut";
}

TEST(LoadSave, AbsoluteNameInTheWorkingDirectoryMapsIntoTheSaveArea)
{
    TempRoots roots;
    // Takes the path of a game file and keeps the part up to its last slash, so game.ios itself
    // drops out of the working directory.
    Runner_SetGameDirectory((roots.bundle + "game.ios").c_str());
    EXPECT_EQ(std::string(Runner_GetGameDirectory()), roots.bundle);
    // The working directory prefix is swapped for the save root. With no working directory set, an
    // absolute bundle name comes back unchanged instead.
    EXPECT_EQ(SavePath(roots.bundle + "sub/x.txt"), roots.save + "sub/x.txt");
}

TEST(LoadSave, BundlePathRules)
{
    TempRoots roots;
    std::string games = roots.bundle + "games/";
    // Lower case and underscores for spaces apply to the name given, not to the root in front of
    // it.
    EXPECT_EQ(BundlePath("Music/My Song.ogg"), roots.bundle + "music/my_song.ogg") << "working directory unset";

    Runner_SetGameDirectory((games + "game.ios").c_str());
    // "../Top.txt" leaves games/ but is still within the bundle, so it is moved back to
    // games/top.txt. "../../escape.txt" leaves the bundle and is refused, and so is a climb that
    // ends in the save area, since this function answers only for the bundle.
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {"Music/My Song.ogg", games + "music/my_song.ogg"},
        {games + "Levels/A B.txt", games + "levels/a_b.txt"},
        // In the bundle but outside the working directory: moved under it.
        {roots.bundle + "Other/File.TXT", games + "other/file.txt"},
        {"../Top.txt", games + "top.txt"},
        {"../../escape.txt", ""},
        {"/etc/passwd", ""},
        {"../../save/x.txt", ""},
        {std::string(3000, 'b'), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BundlePath(c.name), c.expected) << c.name;
}

TEST(LoadSave, SymlinksOutOfTheRootsAreRefused)
{
    TempRoots roots;
    roots.Put("outside/secret.txt", "secret");
    std::filesystem::create_directories(roots.save);
    std::filesystem::create_symlink(roots.base + "/outside", roots.save + "link");
    // The target does not exist, so a write that followed this link would create a file outside
    // the save root. A check that only looks at existing targets would miss it.
    std::filesystem::create_symlink(roots.base + "/outside/new.txt", roots.save + "dangling");
    std::filesystem::create_symlink(roots.base + "/outside", roots.bundle + "link");
    std::filesystem::create_directories(roots.save + "inner");
    // Unlike the other links, this one points back into the save area and has to keep working.
    std::filesystem::create_symlink(roots.save + "inner", roots.save + "alias");

    int length = -1;
    EXPECT_EQ(SavePath("link/secret.txt"), "");
    EXPECT_EQ(LoadSave_ReadSaveFile("link/secret.txt", &length), nullptr);
    // A refused read leaves the caller's length as it was.
    EXPECT_EQ(length, -1);
    EXPECT_EQ(LoadSave_SaveFileExists("link/secret.txt"), 0);
    EXPECT_EQ(LoadSave_WriteFile("link/new.txt", "x", 1), 0);
    EXPECT_EQ(LoadSave_WriteFile("dangling", "x", 1), 0);
    EXPECT_EQ(LoadSave_DeleteFile("link/secret.txt"), 0);
    EXPECT_EQ(LoadSave_BundleFileExists("link/secret.txt"), 0);
    EXPECT_FALSE(roots.Has("outside/new.txt"));
    EXPECT_TRUE(roots.Has("outside/secret.txt"));

    // A link that stays inside the save area is followed.
    EXPECT_EQ(LoadSave_WriteFile("alias/kept.txt", "ok", 2), 1);
    EXPECT_EQ(roots.Get("save/inner/kept.txt"), "ok");
}

TEST(LoadSave, WriteCreatesFoldersAndReadsBack)
{
    TempRoots roots;
    // A zero byte in the middle and 0xff show that the given length decides what is stored, not a
    // terminator.
    const char bytes[] = {'a', 0, 'b', '\xff'};
    EXPECT_EQ(LoadSave_WriteFile("scores/level1.dat", bytes, 4), 1);
    EXPECT_EQ(roots.Get("save/scores/level1.dat"), std::string(bytes, 4));

    int length = 0;
    char* block = (char*)LoadSave_ReadSaveFile("scores/level1.dat", &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, length), std::string(bytes, 4));
    MemoryManager_Free(block);

    // Null data is accepted only with length 0; the call with null and length 3 further down is
    // refused.
    EXPECT_EQ(LoadSave_WriteFile("empty.dat", nullptr, 0), 1);
    block = (char*)LoadSave_ReadSaveFile("empty.dat", &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(block[0], 0) << "an empty file gives one zero byte";
    MemoryManager_Free(block);

    // A value no read here would produce, to show that a failed read does not store a length.
    length = 7;
    EXPECT_EQ(LoadSave_ReadSaveFile("missing.dat", &length), nullptr);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(LoadSave_ReadSaveFile("scores", &length), nullptr) << "a folder is no file";
    EXPECT_EQ(LoadSave_WriteFile("x.dat", nullptr, 3), 0);
    EXPECT_EQ(LoadSave_WriteFile("", "x", 1), 0) << "the save folder itself is no file";
}

TEST(LoadSave, ShortWriteReportsFailure)
{
    // /dev/full accepts the open and fails every write with "no space left".
    TempRoots roots("/dev");
    // Ten bytes can wait in a stream buffer until it is flushed or closed, while 200000 would
    // overflow a usual one during the write itself. An error at either point has to reach the
    // return value.
    std::string small(10, 'x');
    std::string large(200000, 'y');
    EXPECT_EQ(LoadSave_WriteFile("full", small.data(), (int)small.size()), 0);
    EXPECT_EQ(LoadSave_WriteFile("full", large.data(), (int)large.size()), 0);
    EXPECT_EQ(LoadSave_WriteFile("null", large.data(), (int)large.size()), 1) << "the same write that fits";
}

TEST(LoadSave, ReplaceFileSwapsInOnlyACompleteFile)
{
    TempRoots roots;
    EXPECT_EQ(LoadSave_ReplaceFile("shots/one.png", "first", 5), 1);
    // The second call replaces an existing file, and its longer text must not mix with the first.
    EXPECT_EQ(LoadSave_ReplaceFile("shots/one.png", "second", 6), 1);
    EXPECT_EQ(roots.Get("save/shots/one.png"), "second");
    // Refused names and a folder in the way leave everything as it was.
    EXPECT_EQ(LoadSave_ReplaceFile("../out.png", "x", 1), 0);
    EXPECT_EQ(LoadSave_ReplaceFile("shots", "x", 1), 0);
    EXPECT_EQ(LoadSave_ReplaceFile("shots/one.png", nullptr, 4), 0);
    EXPECT_EQ(roots.Get("save/shots/one.png"), "second");
    EXPECT_FALSE(roots.Has("out.png"));
    int entries = 0;
    // The walk enters shots as well, so a temporary file left beside the target would be counted
    // too.
    for (auto& entry : std::filesystem::recursive_directory_iterator(roots.save)) entries += entry.is_regular_file();
    EXPECT_EQ(entries, 1) << "no temporary file is left";
}

TEST(LoadSave, ExistenceSaveBeforeBundleAndDelete)
{
    TempRoots roots;
    roots.Put("bundle/level.txt", "from bundle");
    roots.Put("bundle/shared.txt", "bundle copy");
    roots.Put("save/shared.txt", "save copy");

    // The save check does not fall back to the bundle, whereas File_Exists looks in both. The
    // bundle check finds level.txt under "Level.txt" because bundle names are lowered.
    EXPECT_EQ(LoadSave_SaveFileExists("level.txt"), 0);
    EXPECT_EQ(LoadSave_BundleFileExists("Level.txt"), 1);
    EXPECT_EQ(File_Exists("level.txt"), 1);
    EXPECT_EQ(File_Exists("nothing.txt"), 0);

    int length = 0;
    // Both roots hold shared.txt and the save copy is returned; level.txt exists only in the
    // bundle, so the second read falls through to it. Each block returned belongs to the caller.
    char* block = (char*)LoadSave_ReadSaveOrBundleFile("shared.txt", &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, length), "save copy");
    MemoryManager_Free(block);
    block = (char*)LoadSave_ReadSaveOrBundleFile("level.txt", &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, length), "from bundle");
    MemoryManager_Free(block);
    EXPECT_EQ(LoadSave_ReadSaveOrBundleFile("nothing.txt", &length), nullptr);

    EXPECT_EQ(LoadSave_DeleteFile("shared.txt"), 1);
    EXPECT_FALSE(roots.Has("save/shared.txt"));
    EXPECT_EQ(LoadSave_DeleteFile("shared.txt"), 0);
    // An absolute bundle name resolves unchanged for reading, so the delete has to turn it down
    // itself. The ../ form below already fails as a save path.
    EXPECT_EQ(LoadSave_DeleteFile((roots.bundle + "level.txt").c_str()), 0) << "bundle files are never deleted";
    EXPECT_EQ(LoadSave_DeleteFile("../bundle/level.txt"), 0);
    EXPECT_TRUE(roots.Has("bundle/level.txt"));
}

TEST(LoadSave, DirectoryCreateAll)
{
    TempRoots roots;
    std::string path = roots.base + "/a/b/c/";
    EXPECT_EQ(Directory_CreateAll(path.c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_directory(roots.base + "/a/b/c"));
    EXPECT_EQ(Directory_CreateAll(path.c_str()), 1) << "an existing folder";
    EXPECT_EQ(Directory_CreateAll(""), 0);
    EXPECT_EQ(Directory_CreateAll(nullptr), 0);
    roots.Put("file", "x");
    // A folder cannot be made beneath a regular file, so the call reports failure.
    EXPECT_EQ(Directory_CreateAll((roots.base + "/file/sub").c_str()), 0) << "a file stands in the way";
}

TEST(LoadSave, FilenameParts)
{
    // The folder ends before the last slash or backslash, so x\y/z\w splits into x\y/z and w. The
    // extension is cut at the last dot of the whole text, separators included, which is why
    // dir.v2/file gives .v2/file. A name without a dot has an empty extension.
    struct Case {
        const char* name;
        const char* dir;
        const char* file;
        const char* ext;
    } cases[] = {
        {"a/b/c.txt", "a/b", "c.txt", ".txt"},
        {"c.txt", "", "c.txt", ".txt"},
        {"/c.txt", "", "c.txt", ".txt"},
        {"archive.tar.gz", "", "archive.tar.gz", ".gz"},
        {"dir.v2/file", "dir.v2", "file", ".v2/file"},
        {"x\\y/z\\w", "x\\y/z", "w", ""},
        {"noext", "", "noext", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TakeText(Filename_Dir(c.name)), c.dir) << c.name;
        EXPECT_EQ(TakeText(Filename_Name(c.name)), c.file) << c.name;
        EXPECT_EQ(TakeText(Filename_Ext(c.name)), c.ext) << c.name;
        EXPECT_EQ(TakeText(Filename_Drive_Stub(c.name)), c.name);
    }
}

}  // namespace
