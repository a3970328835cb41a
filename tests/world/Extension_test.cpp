/*
 * Follows extension packages from the EXTN chunk to the call: reading the table, finding functions
 * by name, tabling them by id, calling them by file kind, and running init and final functions.
 * Some tests load a whole game with Load, others install just the chunk with InstalledPackages.
 * Class calls land in ClassCalls() and are answered from NextAnswer() while a RecordedClassCalls
 * is alive, so that object must outlive the calls a test wants to see. Packages have to be loaded
 * and then prepared before a call by id can find its function.
 */
#include "world/Extension.h"

#include "load/Extension_Prepare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/Random.h"
#include "core/ValueTestSupport.h"
#include "data/Extension_Class.h"
#include "load/LoaderTestSupport.h"
#include "vm/Code_Variable.h"
#include "vm/VariableAccess.h"
#include "world/ExtensionTestSupport.h"
#include "world/Run.h"

using namespace loadertest;
using extensiontest::ClassCalls;
using extensiontest::ClassPackage;
using extensiontest::InstalledPackages;
using extensiontest::NextAnswer;
using extensiontest::RecordedClassCalls;
using gamebuild::FileExtension;
using gamebuild::FileExtensionFile;
using gamebuild::FileExtensionFunction;
using gamebuild::GameFile;

namespace {

class ExtensionTest : public LoaderTest {};

// The external name gets its own suffix, so a recorded call shows which of the two names was
// handed to the class caller.
FileExtensionFunction Function(const std::string& name, int id, std::vector<int32_t> types = {})
{
    FileExtensionFunction function;
    function.name = name;
    function.externalName = name + "_method";
    function.id = id;
    function.argumentTypes = std::move(types);
    return function;
}

// In these tests kind 1 stands for a native library and kind 4 for class functions; other kinds
// have no call path of their own.
FileExtensionFile File(uint32_t kind, std::vector<FileExtensionFunction> functions, const std::string& init = "",
                       const std::string& final = "")
{
    FileExtensionFile file;
    file.fileName = "file.ext";
    file.kind = kind;
    file.functions = std::move(functions);
    file.initName = init;
    file.finalName = final;
    return file;
}

// The package name is derived from the folder but differs from it, so a reader that mixed up the
// two fields would be noticed.
FileExtension Package(const std::string& folder, std::vector<FileExtensionFile> files,
                      const std::string& className = "Cls")
{
    FileExtension package;
    package.folderName = folder;
    package.name = folder + "_name";
    package.className = className;
    package.files = std::move(files);
    return package;
}

// Turns a null text into a printable one, so null and text can be compared with EXPECT_EQ and
// shown in messages.
std::string TextOf(const char* text) { return text ? text : "(null)"; }

// Reads a global that game code has set. Variable ids of globals are the slot plus 100000, so slot
// 3 is read as 100003. The checks do not stop the test, so a missing global still returns a value
// after reporting its name.
double GlobalReal(const char* name)
{
    int slot = Code_Variable_FindGlobalSlot(name);
    EXPECT_GE(slot, 0) << name;
    RValue stored = {};
    EXPECT_TRUE(GlobalObject_GetVariableById(slot + 100000, ARRAY_NO_INDEX, &stored)) << name;
    EXPECT_EQ(stored.kind, KIND_REAL) << name;
    return stored.val;
}

// The external names of the recorded class calls in call order, which lets a test compare a whole
// sequence at once.
std::vector<std::string> Prefixes()
{
    std::vector<std::string> prefixes;
    for (const auto& call : ClassCalls()) prefixes.push_back(call.prefix);
    return prefixes;
}

TEST_F(ExtensionTest, ChunkFillsPackagesFilesAndFunctions)
{
    GameFile file;
    FileExtensionFunction typed = Function("ext_typed", 4, {});
    // Types alternate 7, 1, 7, 1, both different from the 2 that GetArgumentType gives for a
    // position it has no type for.
    for (int i = 0; i < 20; i++) typed.argumentTypes.push_back(i % 2 ? 1 : 7);
    typed.kind = 11;
    typed.returnType = 1;
    FileExtensionFunction absent;
    absent.present = false;
    FileExtensionFile first = File(1, {typed, absent}, "ext_init", "ext_final");
    first.fileName = "libthing.so";
    FileExtensionFile missing;
    missing.present = false;
    FileExtension empty;
    empty.present = false;
    FileExtension unnamed = Package("", {}, "");
    file.extensions = {Package("folder", {first, missing}, "ThingClass"), empty, unnamed};
    ASSERT_EQ(Load(file), 0);

    // The absent package keeps its place in the count: three entries, with index 1 answering null.
    ASSERT_EQ(Extension_GetPackageCount(), 3);
    EXPECT_EQ(Extension_GetPackage(1), nullptr);
    EXPECT_EQ(Extension_GetPackage(3), nullptr);
    EXPECT_EQ(Extension_GetPackage(-1), nullptr);
    const CExtensionPackage* package = Extension_GetPackage(0);
    ASSERT_NE(package, nullptr);
    EXPECT_STREQ(package->folderName, "folder");
    EXPECT_STREQ(package->name, "folder_name");
    EXPECT_STREQ(package->className, "ThingClass");
    ASSERT_EQ(package->fileCount, 2);
    EXPECT_EQ(package->GetFile(2), nullptr);

    const CExtensionFile* loaded = package->GetFile(0);
    EXPECT_STREQ(loaded->fileName, "libthing.so");
    EXPECT_STREQ(loaded->initName, "ext_init");
    EXPECT_STREQ(loaded->finalName, "ext_final");
    EXPECT_EQ(loaded->kind, 1u);
    EXPECT_EQ(loaded->constantCount, 0);
    ASSERT_EQ(loaded->functionCount, 2);
    const CExtensionFunction* function = loaded->GetFunction(0);
    EXPECT_STREQ(function->name, "ext_typed");
    EXPECT_STREQ(function->externalName, "ext_typed_method");
    EXPECT_EQ(function->id, 4);
    EXPECT_EQ(function->kind, 11);
    EXPECT_EQ(function->returnType, 1);
    // Twenty types: the count stays, the first sixteen are kept.
    EXPECT_EQ(function->argumentCount, 20);
    // Runs one past both ends of the twenty: -1 gives 2, 15 gives the last kept type 1, and 16 to
    // 20 give 2 although argumentCount covers 16 to 19.
    for (int i = -1; i < 21; i++) {
        int expected = i >= 0 && i < 16 ? (i % 2 ? 1 : 7) : 2;
        EXPECT_EQ(function->GetArgumentType(i), expected) << i;
    }

    // Entries at offset 0 keep their defaults.
    const CExtensionFunction* plain = loaded->GetFunction(1);
    EXPECT_EQ(plain->name, nullptr);
    EXPECT_EQ(plain->id, 0);
    // An entry that was not filled has -1 arguments, which keeps it apart from a function declared
    // with none.
    EXPECT_EQ(plain->argumentCount, -1);
    EXPECT_EQ(plain->returnType, 2);
    EXPECT_EQ(plain->GetArgumentType(0), 2);
    const CExtensionFile* defaults = package->GetFile(1);
    EXPECT_EQ(defaults->fileName, nullptr);
    EXPECT_EQ(defaults->kind, 0u);
    EXPECT_EQ(defaults->functionCount, 0);

    // Absent texts are null, the default folder name included.
    const CExtensionPackage* third = Extension_GetPackage(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->folderName, nullptr);
    EXPECT_EQ(third->className, nullptr);
    EXPECT_EQ(third->fileCount, 0);
}

TEST_F(ExtensionTest, EveryPackageDrawsOneRandomValueForItsDefaultFolder)
{
    Random_Seed(77);
    uint32_t firstDraw = Random_Int(999);
    Random_Int(999);
    Random_Int(999);
    // The value that follows three draws from this seed, to be compared after three packages are
    // loaded.
    uint32_t afterThree = Random_Next();

    Random_Seed(77);
    // The draw happens in the constructor, before a folder name is read from the chunk.
    auto* made = new CExtensionPackage();
    EXPECT_EQ(TextOf(made->folderName), "temp" + std::to_string(firstDraw));
    delete made;

    Random_Seed(77);
    InstalledPackages packages({Package("a", {}), Package("b", {}), Package("c", {})}, false);
    EXPECT_TRUE(packages.loaded);
    // Three packages used up exactly three draws although their folder names came from the file.
    // Skipping the unused draw would shift the random numbers a game sees after loading.
    EXPECT_EQ(Random_Next(), afterThree);
}

TEST_F(ExtensionTest, FunctionsAreFoundByNameInTableOrder)
{
    FileExtensionFunction unnamed = Function("", 9);
    // Both packages have dup and neg, with different ids, so the id returned shows which one was
    // found. Nothing is prepared here: the lookup works on the table as loaded.
    InstalledPackages packages(
        {Package("first", {File(4, {Function("other", 1)}), File(4, {Function("dup", 5), Function("neg", -2)})}),
         Package("second", {File(4, {Function("dup", 7), Function("neg", 3), unnamed})})},
        false);
    ASSERT_TRUE(packages.loaded);
    struct Case {
        const char* name;
        // The first dup wins with 5. For neg the first package holds -2, which is passed over in
        // favour of the second package's 3. Matching respects case, and an empty or null name
        // finds nothing, not even the unnamed function.
        int id;
    } cases[] = {{"dup", 5}, {"neg", 3}, {"other", 1}, {"missing", -1}, {"", -1}, {"DUP", -1}, {nullptr, -1}};
    for (const Case& c : cases) EXPECT_EQ(Extension_FindFunction(c.name), c.id) << TextOf(c.name);
    // Within a package: files in order, then functions in order.
    const CExtensionFunction* found = Extension_GetPackage(0)->FindFunction("neg");
    // Inside a single package the negative id is not passed over, unlike in the search across
    // packages.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, -2);
    EXPECT_EQ(Extension_GetPackage(1)->FindFunction(""), nullptr);
}

TEST_F(ExtensionTest, DamagedEntriesAreALoadError)
{
    struct Case {
        const char* name;
        int depth;  // 0 the first package entry, 1 its first file, 2 that file's first function
        uint32_t at;
        uint32_t value;  // 0xFFFFFFFF: one more file than the chunk can list
        const char* expected;
    };
    // Each row overwrites one 32-bit field, at a byte offset inside the entry that depth selects.
    // Offsets of 0xFFFFFFF0 and counts of 0x40000000 reach far beyond these small files.
    const Case cases[] = {
        {"package name outside", 0, 4, 0xFFFFFFF0, "Damaged game file: EXTN chunk: extension package name"},
        {"file count past the file", 0, 12, 0x40000000, "Damaged game file: EXTN chunk: extension file table"},
        {"file entry outside", 0, 16, 0xFFFFFFF0, "Damaged game file: EXTN chunk: extension file entry"},
        {"files sharing entries", 0, 12, 0xFFFFFFFF,
         "Damaged game file: EXTN chunk: extension file table: "},
        {"init name outside", 1, 8, 0xFFFFFFF0, "Damaged game file: EXTN chunk: extension init name"},
        {"function entry outside", 1, 20, 0xFFFFFFF0, "Damaged game file: EXTN chunk: extension function entry"},
        {"argument count past the file", 2, 20, 0x40000000, "Damaged game file: EXTN chunk: extension argument types"},
        {"id beyond the chunk", 2, 4, 0x7FFFFFFF, "Damaged game file: EXTN chunk: extension function id 2147483647"},
        {"external name outside", 2, 16, 0xFFFFFFF0, "Damaged game file: EXTN chunk: extension function external"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFile file;
        // Built afresh for each row, so that the damage of one case does not carry into the next.
        file.extensions = {Package("pkg", {File(4, {Function("fn", 1, {2, 2})})})};
        std::vector<uint8_t> bytes = file.Build();
        uint32_t chunk = file.chunkOffsets.at("EXTN");
        uint32_t entry;
        // After the chunk's tag, size and package count, 12 bytes in, comes the first package's
        // offset. Offsets count from the start of the file, so they index bytes directly. The next
        // two steps follow the package's first file at 16 and that file's first function at 20.
        memcpy(&entry, &bytes[chunk + 12], 4);
        if (c.depth >= 1) memcpy(&entry, &bytes[entry + 16], 4);
        if (c.depth >= 2) memcpy(&entry, &bytes[entry + 20], 4);
        uint32_t value = c.value;
        if (value == 0xFFFFFFFF) {
            uint32_t size;
            memcpy(&size, &bytes[chunk + 4], 4);
            // A listed file takes a 4-byte offset, so size / 4 is more than the chunk can list
            // beside its other data. With a size of 200 the count becomes 51, small enough to get
            // past a check against absurd counts.
            value = size / 4 + 1;
        }
        memcpy(&bytes[entry + c.at], &value, 4);
        EXPECT_EQ(LoadBytes(bytes), 1);
        // On failure the message shows which damage line was logged instead.
        EXPECT_NE(LineStarting(c.expected), "") << LineStarting("Damaged");
    }
}

// Packages: the runner's own (dropped), a native library, a class, and a
// file of another kind; ids 2, 4 and 1 with a gap at 3.
class PreparedTest : public ExtensionTest {
protected:
    // The packages go in after the base set-up and come out before the base tear-down, since the
    // loader fixture must be ready around them. The dropped package's id 6 is above the others, so
    // it would show in the highest id if it were still counted.
    void SetUp() override
    {
        ExtensionTest::SetUp();
        packages_ = std::make_unique<InstalledPackages>(std::vector<FileExtension>{
            Package("TarnGames", {File(4, {Function("tarn_fn", 6)}, "tarn_init")}),
            Package("native", {File(1, {Function("nat_fn", 2, {1, 0})})}),
            Package("class", {File(4, {Function("cls_fn", 4)})}, "TheClass"),
            Package("other", {File(2, {Function("oth_fn", 1), Function("neg_fn", -1)})}),
        });
    }
    void TearDown() override
    {
        packages_.reset();
        ExtensionTest::TearDown();
    }
    // Held by pointer because the packages cannot exist before SetUp has run and cannot be copied
    // or assigned.
    std::unique_ptr<InstalledPackages> packages_;
    RecordedClassCalls calls_;
};

TEST_F(PreparedTest, PreparationDropsTheRunnersPackageAndTablesEveryId)
{
    EXPECT_EQ(Extension_GetPackage(0), nullptr);
    // Neither the dropped package's 6 nor the -1 of neg_fn takes part, so the table covers 0 to 4.
    EXPECT_EQ(Extension_GetHighestId(), 4);
    struct Case {
        int id;
        const char* name;
        const char* folder;
    } cases[] = {{0, nullptr, nullptr}, {1, "oth_fn", "other"},  {2, "nat_fn", "native"},
                 {3, nullptr, nullptr}, {4, "cls_fn", "class"},   {5, nullptr, nullptr},
                 {6, nullptr, nullptr}, {-1, nullptr, nullptr}};
    for (const Case& c : cases) {
        const CExtensionFunction* function = Extension_GetFunction(c.id);
        EXPECT_EQ(TextOf(function ? function->name : nullptr), TextOf(c.name)) << c.id;
        if (function) EXPECT_STREQ(function->package->folderName, c.folder);
    }
}

TEST_F(PreparedTest, CallsGoByCallKindAndLeaveTheResultAloneOutOfRange)
{
    // The answer 3, the preset 77 and the default 0 are all different, so the result shows whether
    // a class method answered, nothing was touched, or the call fell back to 0.
    NextAnswer().real = 3;
    struct Case {
        int id;
        bool called;
        double result;  // preset 77
        size_t classCalls;
    } cases[] = {
        {2, true, 0, 0},    // native: no library here, so real 0
        {4, true, 3, 1},    // class method
        {1, true, 0, 0},    // another kind: no path of its own, the bridge's real 0
        {3, true, 0, 0},    // a gap between ids
        {5, false, 77, 0},  // above the highest id
        {6, false, 77, 0},  // the runner's own package's function is gone
        {-1, false, 77, 0},
    };
    for (const Case& c : cases) {
        ClassCalls().clear();
        RValue result = Real(77);
        // True means the id lies within the table, not that a function ran: the gap at 3 returns
        // true and sets 0, while 5 returns false and keeps 77.
        EXPECT_EQ(Extension_CallFunction(c.id, 0, nullptr, &result), c.called) << c.id;
        EXPECT_EQ(result.kind, KIND_REAL) << c.id;
        EXPECT_EQ(result.val, c.result) << c.id;
        EXPECT_EQ(ClassCalls().size(), c.classCalls) << c.id;
    }
}

TEST_F(PreparedTest, ClassCallsPassRealsAndTextsByPosition)
{
    RValue array = ArrayOf({{1, 2}});
    RValue int32 = {};
    int32.kind = KIND_INT32;
    int32.v32 = 7;
    RValue flagged = Real(5);
    // An extra bit in the kind, so the value is no longer a plain real although it still holds 5.
    flagged.kind |= KIND_MARK_LIST;
    std::vector<RValue> args = {Real(1.5), Str("text"), array, int32, Undefined(), flagged};
    RValue result = Real(0);
    NextAnswer().real = 3;
    EXPECT_TRUE(Extension_CallFunction(4, (int)args.size(), args.data(), &result));
    ASSERT_EQ(ClassCalls().size(), 1u);
    const extensiontest::ClassCall& call = ClassCalls()[0];
    EXPECT_EQ(call.className, "TheClass");
    EXPECT_EQ(call.prefix, "cls_fn_method");
    EXPECT_EQ(call.id, 4);
    // Both lists have a place for each of the six arguments, and a value fills at most one of
    // them. The int32 arrives as real 7; the array, the undefined value and the flagged real leave
    // 0 and null.
    EXPECT_EQ(call.reals, (std::vector<double>{1.5, 0, 0, 7, 0, 0}));
    EXPECT_EQ(call.texts, (std::vector<std::string>{"(null)", "text", "(null)", "(null)", "(null)", "(null)"}));
    EXPECT_EQ(result.val, 3);

    // A text answer wins over the real; no answer gives real 0.
    NextAnswer() = {true, 9, "done"};
    Extension_CallClassFunction(4, 0, nullptr, &result);
    EXPECT_EQ(result.kind, KIND_STRING);
    EXPECT_STREQ(result.pRefString->text, "done");
    NextAnswer() = {false, 0, nullptr};
    Extension_CallClassFunction(4, 0, nullptr, &result);
    EXPECT_EQ(result.kind, KIND_REAL);
    EXPECT_EQ(result.val, 0);

    // More arguments than a function keeps types for: nothing is called.
    ClassCalls().clear();
    // One more than the sixteen types a function keeps.
    std::vector<RValue> many(17, Real(1));
    RValue untouched = Real(77);
    // The id is valid, so the call still returns true, but the result keeps its 77.
    EXPECT_TRUE(Extension_CallFunction(4, 17, many.data(), &untouched));
    EXPECT_TRUE(ClassCalls().empty());
    EXPECT_EQ(untouched.val, 77);

    // Emptied so that the message checked below must come from the next call.
    Lines().clear();
    Extension_CallClassFunction(9, 0, nullptr, &untouched);
    EXPECT_TRUE(Logged("Attempting to call extension function with invalid index 9 with max 4"));
    EXPECT_EQ(untouched.val, 77);
    // The arguments include a string and an array, which hold references that have to be given
    // back.
    for (RValue& arg : args) RValue_Release(&arg);
    RValue_Release(&result);
}

TEST_F(ExtensionTest, WithoutPackagesTheTablesHoldOneEmptyEntry)
{
    ASSERT_TRUE(Extension_Prepare());
    // The highest id is 0 even with nothing tabled, so id 0 counts as in range and answers 0,
    // while id 1 is refused and leaves the result alone.
    EXPECT_EQ(Extension_GetHighestId(), 0);
    RValue result = Real(77);
    EXPECT_TRUE(Extension_CallFunction(0, 0, nullptr, &result));
    EXPECT_EQ(result.val, 0);
    result = Real(77);
    EXPECT_FALSE(Extension_CallFunction(1, 0, nullptr, &result));
    EXPECT_EQ(result.val, 77);
    // With no packages there is nothing to run, and both passes count that as success.
    EXPECT_TRUE(Extension_Initialize());
    EXPECT_TRUE(Extension_Finalize());
}

// The platform has no extension classes: a class call logs that and answers 0.
TEST_F(ExtensionTest, ThePlatformAnswersClassCallsWithNothing)
{
    // No RecordedClassCalls here, so the call reaches the platform's own class caller.
    InstalledPackages packages({ClassPackage("Calc", {{"calc", 0}})});
    RValue result = Real(77);
    EXPECT_TRUE(Extension_CallFunction(0, 0, nullptr, &result));
    EXPECT_EQ(result.val, 0);
    EXPECT_TRUE(Logged("Attempting to call extension function without any extensions"));
}

// A game whose global initialisation calls a class function, a native one and
// a name that is both a script and an extension function.
TEST_F(ExtensionTest, GameCodeCallsExtensionFunctionsByName)
{
    // Global initialisation runs inside Load, so the recording caller and its answer must be in
    // place before it.
    RecordedClassCalls calls;
    NextAnswer().real = 3;
    GameFile file;
    int shadow = file.AddAsm("Script_calc_shadow", "push.d 42\nconv.d.v\nret.v");
    file.AddScript("calc_shadow", shadow);
    // Arguments are pushed last first: 2 and then 1, which calc_add receives as 1, 2.
    int main = file.AddAsm("main",
                           "push.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall.i calc_add, 2\npop.v.v global.$sum\n"
                           "push.s \"x\"\nconv.s.v\ncall.i nat_fn, 1\npop.v.v global.$native\n"
                           "call.i calc_shadow, 0\npop.v.v global.$shadow\nexit.i");
    file.globalInit.push_back(main);
    // Function numbers start at 1: call id 500000 is a script's.
    file.extensions = {ClassPackage("Calc", {{"calc_add", 1}, {"calc_shadow", 3}}),
                       Package("native", {File(1, {Function("nat_fn", 2, {1})})})};
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(GlobalReal("sum"), 3);
    EXPECT_EQ(GlobalReal("native"), 0);
    // The script's 42 and not the class answer 3: a script wins over an extension function of the
    // same name. The single recorded class call confirms it.
    EXPECT_EQ(GlobalReal("shadow"), 42);
    ASSERT_EQ(ClassCalls().size(), 1u);
    EXPECT_EQ(ClassCalls()[0].prefix, "calc_add_method");
    EXPECT_EQ(ClassCalls()[0].reals, (std::vector<double>{1, 2}));
}

// Init names: a class function, a script that calls a class function
// ("mark"), and one in a second package; the script shadows the package's
// function of the same name.
TEST_F(ExtensionTest, InitAndFinalFunctionsRunInPackageAndFileOrder)
{
    RecordedClassCalls calls;
    GameFile file;
    int script = file.AddAsm("Script_s_init", "call.i mark, 0\npopz.v\nexit.i");
    file.AddScript("s_init", script);
    // If the package's own s_init were chosen over the script, s_init_method would be recorded in
    // place of mark_method.
    file.extensions = {
        Package("one", {File(4, {Function("a_init", 0), Function("s_init", 1), Function("mark", 2)}, "a_init",
                             "a_init"),
                        File(4, {}, "s_init", "")}),
        Package("two", {File(4, {Function("b_init", 3)}, "b_init", "b_init")}),
    };
    ASSERT_EQ(Load(file), 0);
    EXPECT_TRUE(Extension_Initialize());
    EXPECT_EQ(Prefixes(), (std::vector<std::string>{"a_init_method", "mark_method", "b_init_method"}));
    ClassCalls().clear();
    EXPECT_TRUE(Extension_Finalize());
    // The second file names no final function, so the pass goes from a_init straight to the second
    // package.
    EXPECT_EQ(Prefixes(), (std::vector<std::string>{"a_init_method", "b_init_method"}));
    // Still no room change, so neither pass raised a fatal error.
    EXPECT_EQ(New_Room, -1);
}

TEST_F(ExtensionTest, AMissingInitOrFinalFunctionStopsThePassAndTheGame)
{
    struct Case {
        bool final;
        const char* message;
    } cases[] = {{false, "Could not locate initialization function nowhere"},
                 {true, "Could not locate finalization function nowhere"}};
    GameFile file;
    // The second file's function does exist. That it is not recorded below shows that the pass
    // ends at the first missing name instead of going on.
    file.extensions = {Package("one", {File(4, {Function("later", 0)}, "nowhere", "nowhere"),
                                       File(4, {}, "later", "later")})};
    ASSERT_EQ(Load(file), 0);
    RecordedClassCalls calls;
    for (const Case& c : cases) {
        // Both cases share one loaded game, so the error state and New_Room are put back first;
        // otherwise the second case could pass on what the first left behind.
        Error_ResetState();
        New_Room = -1;
        EXPECT_FALSE(c.final ? Extension_Finalize() : Extension_Initialize());
        EXPECT_EQ(TextOf(Error_GetLastMessage()), c.message);
        EXPECT_EQ(New_Room, -400);
        EXPECT_TRUE(ClassCalls().empty());
    }
}

}  // namespace
