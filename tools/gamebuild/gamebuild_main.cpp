// Command line of the test tooling: "gamebuild asm FILE" assembles a text
// unit and prints its instruction words, one hexadecimal word per line;
// "gamebuild seeds DIR" writes the seed game files of the loader's fuzzing
// target into DIR; "gamebuild demo FILE" writes the demo game.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gamebuild/Assembler.h"
#include "gamebuild/Demo.h"
#include "gamebuild/GameFile.h"
#include "gamebuild/SkeletonFixture.h"

// Small game files that between them reach every chunk the loader reads.
static int WriteSeeds(const std::string& folder)
{
    // The main script mixes strings, global and self variables, conversions, a comparison and two
    // calls, one of them to the helper script added below.
    const char* program = "push.s \"hi\"\npop.v.s global.$text\npush.v self.$speed\npush.d 2\nconv.d.v\ncall.i sqrt, 1\n"
                          "add.v.v\npop.v.v global.$total\npush.v global.$total\npush.d 1\nset.d.v lt\npop.v.b global.$less\n"
                          "call.i helper, 0\npop.v.v global.$last\nexit.i";
    int written = 0;
    // Both passes build the same content, except that 13 goes without the new options layout, the
    // shaders and the layered room.
    for (int version : {16, 13}) {
        gamebuild::GameFile file;
        file.bytecodeVersion = version;
        // AddAsm returns the position in file.codes. The events, timelines, rooms and instances
        // below refer to code by these two numbers, so both units must be added first.
        int helper = file.AddAsm("Script_helper", "push.d 1\nconv.d.v\nret.v");
        int main = file.AddAsm("Script_main", program);
        file.AddScript("helper", helper);
        file.AddScript("main", main);
        file.globalInit.push_back(main);
        file.codes[(size_t)main].localNames = {"a", "b"};
        // Room 1 is the absent entry made further down, so the order also leads to a gap.
        file.header.roomOrder = {0, 1};
        file.options.newLayout = version > 14;
        file.options.constants = {{"VersionMajor", "1"}, {"colour", "2"}};
        file.languages = {"en", "fr"};
        file.languageEntries = {{"hello", "", {"Hello", "Bonjour"}}};
        // The second texture has no image bytes, and the second page entry below points at it.
        file.textures = {{1, gamebuild::PngImage(16, 16)}, {0, {}}};
        gamebuild::FilePageEntry entry;
        file.pageEntries = {entry, entry};
        file.pageEntries[1].texture = 1;
        gamebuild::FileObject parent;
        parent.name = "obj_parent";
        parent.events = {{3, 0, helper}, {2, 11, helper}, {4, 1, main}};
        gamebuild::FileObject child;
        child.name = "obj_child";
        // Position of obj_parent in file.objects, so the parent must stay first in that list.
        child.parent = 0;
        child.spriteWord = 0x80000003;
        child.physics = true;
        child.points = {{0, 0}, {4, 0}, {4, 4}};
        child.events = {{0, 0, helper}, {7, 10, -1}, {5, 65, helper}};
        // An entry that is not present still takes up its index. The fonts, sprites, rooms and
        // paths below have such gaps too.
        gamebuild::FileObject empty;
        empty.present = false;
        file.objects = {parent, child, empty};
        file.timelines = {{true, "tl_main", {{0, helper}, {30, main}}}, {false, "", {}}};
        gamebuild::FileFont font;
        font.name = "fnt_main";
        // The shifts bind tighter than the ors, giving 0x04010020. The low part, 32, is the code
        // of the space, the first glyph below.
        font.rangeWord = 32 | 1u << 16 | 4u << 24;
        font.pageEntry = 1;
        font.glyphs = {{' ', 0, 0, 0, 0, 4, 0, {}}, {'A', 1, 1, 5, 7, 6, 0, {{'V', -1}}}, {'V', 6, 1, 5, 7, 6, 0, {}}};
        gamebuild::FileFont gap;
        gap.present = false;
        file.fonts = {font, gap};
        // Puts FONT fifth in the chunk order. The default order must already hold at least four
        // names for this position to be valid.
        file.order.insert(file.order.begin() + 4, "FONT");
        if (version > 14) {
            gamebuild::FileShader shader;
            shader.name = "sh_main";
            shader.vertex = "attribute vec3 in_Position; void main() { gl_Position = vec4(in_Position, 1.0); }";
            shader.fragment = "void main() { gl_FragColor = vec4(1.0); }";
            shader.attributes = {"in_Position", "in_Colour2"};
            shader.extendedCount = 2;
            shader.blockData = {1, 2, 3, 4};
            gamebuild::FileShader gapShader;
            gapShader.present = false;
            file.shaders = {shader, gapShader};
        }
        gamebuild::FileSprite sprite;
        sprite.name = "spr_main";
        sprite.width = 10;
        sprite.height = 3;
        sprite.precise = true;
        sprite.xOrigin = 5;
        // Frames 0 and 1 are the two page entries made above; -1 matches neither.
        sprite.frames = {0, 1, -1};
        // One value for each pixel of the 10 x 3 sprite: the first mask is fully set, the second
        // fully clear.
        sprite.masks = {std::vector<uint8_t>(30, 1), std::vector<uint8_t>(30, 0)};
        gamebuild::FileSprite extended;
        extended.name = "spr_extended";
        extended.extended = true;
        extended.frames = {1};
        extended.masks = {{1}};
        gamebuild::FileSprite skeleton;
        skeleton.name = "spr_skeleton";
        skeleton.extended = true;
        skeleton.kind = 2;
        // SkeletonSpriteBody puts the unread word in front itself, so the body is used as it
        // comes.
        skeleton.body = gamebuild::SkeletonSpriteBody(gamebuild::TestSkeleton());
        gamebuild::FileSprite hole;
        hole.present = false;
        file.sprites = {sprite, hole, extended, skeleton};
        gamebuild::FileRoom room;
        room.name = "rm_main";
        room.caption = "Main";
        room.code = main;
        room.flags = 3;
        room.backgrounds.resize(2);
        room.views.resize(1);
        room.instances = {{16, 16, 0, 100001, helper}, {0, 0, -1, 100002, -1}};
        room.tiles.resize(1);
        gamebuild::FileRoom gone;
        gone.present = false;
        file.rooms = {room, gone};
        if (version >= 16) {
            // A room of the layer model with one layer of each kind.
            gamebuild::FileRoom layered;
            layered.name = "rm_layers";
            layered.flags = 2u << 16;
            layered.instances = {{8, 8, 0, 100003, -1}};
            gamebuild::FileLayer background;
            background.name = "Background";
            background.id = 1;
            background.kind = 1;
            background.depth = 100;
            background.background.sprite = 0;
            background.background.stretch = true;
            // This layer keeps the default kind, while the other three set theirs. The id it
            // lists, 100003, is that of the room's one instance.
            gamebuild::FileLayer instances;
            instances.name = "Instances";
            instances.id = 2;
            instances.instances = {100003};
            gamebuild::FileLayer assets;
            assets.name = "Assets";
            assets.id = 3;
            assets.kind = 3;
            assets.tiles.resize(1);
            assets.sprites = {{"tree"}};
            gamebuild::FileLayer tilemap;
            tilemap.name = "Tiles";
            tilemap.id = 4;
            tilemap.kind = 4;
            tilemap.width = 2;
            tilemap.height = 2;
            // Four cells for the 2 x 2 size set above; change them together.
            tilemap.cells = {1, 2, 3, 4};
            layered.layerList = {background, instances, assets, tilemap};
            // Becomes room 2, behind the gap, and is not named in the room order.
            file.rooms.push_back(layered);
        }
        gamebuild::FileExtensionFunction typed;
        typed.name = "ext_typed";
        typed.externalName = "ext_typed_symbol";
        typed.id = 2;
        typed.argumentTypes = {1, 2, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1};
        gamebuild::FileExtensionFunction method;
        method.name = "ext_method";
        method.externalName = "ext_method_selector";
        method.returnType = 1;
        gamebuild::FileExtensionFunction absent;
        absent.present = false;
        gamebuild::FileExtensionFile native = {true, "libext.so", "helper", "", 1, {typed, absent}};
        gamebuild::FileExtensionFile classFile = {true, "Ext.class", "", "ext_method", 4, {method}};
        gamebuild::FileExtensionFile noFile;
        noFile.present = false;
        gamebuild::FileExtension noPackage;
        noPackage.present = false;
        // Three cases: a package with two files and an absent one, an absent package, and a
        // package without files.
        file.extensions = {{true, "ext_folder", "Ext", "ExtClass", {native, classFile, noFile}}, noPackage,
                           {true, "TarnGames", "Own", "", {}}};
        gamebuild::FilePath line;
        line.name = "pth_line";
        // An open path of three points; the loop below is closed and has four.
        line.points = {{0, 0, 100}, {64, 0, 50}, {64, 32, 0}};
        gamebuild::FilePath loop;
        loop.name = "pth_loop";
        loop.kind = 1;
        loop.closed = 1;
        loop.points = {{0, 0, 100}, {32, 0, 100}, {32, 32, 100}, {0, 32, 100}};
        gamebuild::FilePath noPath;
        noPath.present = false;
        file.paths = {line, noPath, loop};
        std::string error;
        std::vector<uint8_t> bytes = file.Build(&error);
        std::string path = folder + "/version" + std::to_string(version) + ".ios";
        // An empty result means that Build failed, and error then says why. Returning here leaves
        // a file written by the earlier pass in place.
        if (bytes.empty() || !gamebuild::WriteFile(path, bytes)) {
            fprintf(stderr, "gamebuild: cannot write %s %s\n", path.c_str(), error.c_str());
            return 1;
        }
        written++;
    }
    // The smallest seed: a default game cut down to four chunks.
    gamebuild::GameFile empty;
    empty.order = {"GEN8", "OPTN", "DAFL", "STRG"};
    if (!gamebuild::WriteFile(folder + "/empty.ios", empty.Build())) return 1;
    // The added one is empty.ios, so a full run reports 3.
    printf("%d seed files in %s\n", written + 1, folder.c_str());
    return 0;
}

// Seeds of the skeleton block target: the test skeleton's block as the
// sprite loader hands it over (without its unread word), and the same with
// each length cut to half.
static int WriteSkeletonSeeds(const std::string& folder)
{
    std::vector<uint8_t> block = gamebuild::SkeletonSpriteBody(gamebuild::TestSkeleton());
    // Drops the unread word, which brings the JSON, atlas and image lengths to offsets 0, 4 and 8.
    // The page width and height after them are left alone.
    block.erase(block.begin(), block.begin() + 4);
    if (!gamebuild::WriteFile(folder + "/whole", block)) return 1;
    for (int word = 0; word < 3; word++) {
        // Starts again from the whole block, so a file differs from it in one length at most.
        std::vector<uint8_t> cut = block;
        cut[(size_t)word * 4] = (uint8_t)(cut[(size_t)word * 4] / 2);
        if (!gamebuild::WriteFile(folder + "/half_length_" + std::to_string(word), cut)) return 1;
    }
    return 0;
}

// Exit codes: 0 for success, 1 when building, writing or assembling fails, 2 for wrong usage or an
// unreadable input file.
int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "seeds") return WriteSeeds(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "skeleton-seeds") return WriteSkeletonSeeds(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "demo") {
        std::string error;
        std::vector<uint8_t> bytes = gamebuild::DemoGame().Build(&error);
        if (bytes.empty() || !gamebuild::WriteFile(argv[2], bytes)) {
            fprintf(stderr, "gamebuild: cannot write the demo to %s %s\n", argv[2], error.c_str());
            return 1;
        }
        return 0;
    }
    // The count is tested first, so argv[1] is not read when it is missing. The other commands
    // have returned by now, which leaves asm.
    if (argc != 3 || std::string(argv[1]) != "asm") {
        fprintf(stderr, "usage: gamebuild asm FILE | gamebuild seeds DIR | gamebuild skeleton-seeds DIR | gamebuild demo FILE\n");
        return 2;
    }
    std::ifstream file(argv[2]);
    if (!file) {
        fprintf(stderr, "gamebuild: cannot read %s\n", argv[2]);
        return 2;
    }
    std::stringstream text;
    // An empty file sets the fail bit of text, but text.str() still gives an empty string to
    // assemble.
    text << file.rdbuf();
    std::vector<std::string> strings;
    gamebuild::AsmUnit unit;
    // The failing line is printed as FILE:LINE: message, and no words are printed.
    if (!gamebuild::Assemble(text.str(), strings, &unit)) {
        fprintf(stderr, "%s:%d: %s\n", argv[2], unit.errorLine, unit.error.c_str());
        return 1;
    }
    for (uint32_t word : unit.words) printf("%08X\n", word);
    // The strings gathered while assembling follow the words, each with its index; the leading
    // semicolon sets them apart from the hexadecimal lines.
    for (size_t i = 0; i < strings.size(); i++) printf("; string #%zu \"%s\"\n", i, strings[i].c_str());
    return 0;
}
