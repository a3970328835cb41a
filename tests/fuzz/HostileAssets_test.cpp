// Hostile games and the files they load, from fuzz/regressions/assets (its
// README says what each once did): each game runs in the runner as a game
// would, "-noerrors" and no "-headless", in a new folder that holds the files
// it loads and is its save area. Each must end by itself with status 0 well
// within its time-out, with nothing for the sanitizers to report and without
// passing a resident-memory limit. The large files are made here.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

fs::path AssetDir()
{
    const char* source = getenv("LC_TEST_SOURCE_DIR");
    return fs::path(source != nullptr ? source : ".") / "fuzz" / "regressions" / "assets";
}

Bytes Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void PutU32(Bytes* out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back((char)(value >> shift & 0xFF));
}

void PngChunk(Bytes* out, const char* tag, const Bytes& data)
{
    PutU32(out, (uint32_t)data.size());
    Bytes body = tag + data;
    out->append(body);
    PutU32(out, (uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
}

Bytes Png(uint32_t width, uint32_t height, const Bytes& idat)
{
    Bytes out = "\x89PNG\r\n\x1a\n";
    Bytes header;
    PutU32(&header, width);
    PutU32(&header, height);
    header += Bytes("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, not interlaced
    PngChunk(&out, "IHDR", header);
    PngChunk(&out, "IDAT", idat);
    PngChunk(&out, "IEND", "");
    return out;
}

// A whole PNG of zero pixels: about a megabyte for a gigabyte of pixels.
Bytes PngOfZeros(uint32_t width, uint32_t height)
{
    z_stream stream = {};
    deflateInit(&stream, 9);
    Bytes row((size_t)width * 4 + 1, '\0'), out;
    std::vector<unsigned char> buffer(1 << 16);
    for (uint32_t y = 0; y <= height; y++) {
        bool last = y == height;
        stream.next_in = (Bytef*)(last ? nullptr : row.data());
        stream.avail_in = last ? 0 : (uInt)row.size();
        do {
            stream.next_out = buffer.data();
            stream.avail_out = (uInt)buffer.size();
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append((const char*)buffer.data(), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return Png(width, height, out);
}

// A baseline grey JPEG whose 8 x 8 blocks are each two bits (DC category 0,
// end of block): a megabyte for 16384 x 16384.
Bytes JpegOfZeros(uint32_t width, uint32_t height, size_t dataBytes)
{
    auto u16 = [](uint32_t v) { return Bytes{(char)(v >> 8), (char)(v & 0xFF)}; };
    Bytes out = "\xff\xd8";
    out += "\xff\xdb" + u16(67) + Bytes(1, '\0') + Bytes(64, '\x01');
    out += "\xff\xc0" + u16(11) + Bytes(1, '\x08') + u16(height) + u16(width) + Bytes("\x01\x01\x11\x00", 4);
    for (char table : {'\x00', '\x10'}) {
        out += "\xff\xc4" + u16(20) + Bytes(1, table) + Bytes(1, '\x01') + Bytes(15, '\0') + Bytes(1, '\0');
    }
    out += "\xff\xda" + u16(8) + Bytes("\x01\x01\x00\x00\x3f\x00", 6);
    out += Bytes(dataBytes, '\0');
    out += "\xff\xd9";
    return out;
}

// A chain of bones, each the child of the one before.
Bytes BoneChain(int count)
{
    Bytes json = "{\"bones\":[{\"name\":\"root\"}";
    for (int i = 0; i < count; i++) {
        json += ",{\"name\":\"b" + std::to_string(i) + "\",\"parent\":\"" +
                (i == 0 ? Bytes("root") : "b" + std::to_string(i - 1)) + "\"}";
    }
    return json + "]}";
}

// The system's DejaVuSans with its format-0 kerning pairs in reverse order,
// so that the pair table is no longer sorted.
Bytes UnsortedKerningFont()
{
    Bytes font = Read("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    auto u16 = [&](size_t at) { return (size_t)(uint8_t)font[at] << 8 | (uint8_t)font[at + 1]; };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    if (font.size() < 12) return font;
    for (size_t i = 0, tables = u16(4); i < tables; i++) {
        size_t record = 12 + 16 * i;
        if (font.compare(record, 4, "kern") != 0) continue;
        size_t subtable = u32(record + 8) + 4, pairs = u16(subtable + 6), start = subtable + 14;
        Bytes reversed;
        for (size_t p = pairs; p-- > 0;) reversed += font.substr(start + 6 * p, 6);
        font.replace(start, 6 * pairs, reversed);
    }
    return font;
}

struct Case {
    const char* game;
    std::vector<std::pair<const char*, Bytes>> files;  // name in the game's folder, bytes
    std::vector<const char*> printed;                  // lines the game must print
    int seconds = 120;                                 // its time-out
};

// Runs the game in a new folder with its files; the output when it ended by
// itself with status 0 and nothing reported, else a failure.
void RunGame(const char* runner, const fs::path& folder, const Case& c)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(AssetDir() / c.game, folder / "game.ios");
    for (const auto& [name, bytes] : c.files) std::ofstream(folder / name, std::ios::binary) << bytes;
    fs::path log = folder / "log.txt";
    const char* asan = getenv("ASAN_OPTIONS");
    // Leaks are not what is replayed here (the regressions of fuzz/ check
    // them): the threads of a windowless run leave glibc's thread-local
    // vectors, which the scan without thread-local storage cannot see.
    std::string options = std::string(asan != nullptr ? asan : "") + ":hard_rss_limit_mb=3000:detect_leaks=0";
    std::string command = "cd '" + folder.string() + "' && ASAN_OPTIONS='" + options + "' LOOMCRAFT_SAVE_DIR='" +
                          folder.string() + "' timeout " + std::to_string(c.seconds) + " '" + runner + "' game.ios -noerrors </dev/null >'" +
                          log.string() + "' 2>&1";
    fprintf(stderr, "running %s\n", c.game);
    int status = system(command.c_str());
    Bytes output = Read(log);
    ASSERT_TRUE(WIFEXITED(status)) << c.game;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.game << "\n" << output;
    EXPECT_EQ(output.find("Sanitizer"), Bytes::npos) << c.game << "\n" << output;
    for (const char* line : c.printed) EXPECT_NE(output.find(line), Bytes::npos) << c.game << ": " << line << "\n" << output;
}

TEST(HostileAssets, EveryGameEndsByItselfWithoutFaultsOrGigabytes)
{
    const char* runner = getenv("LC_RUNNER");
    ASSERT_NE(runner, nullptr) << "LC_RUNNER names no runner";
    Bytes gif = Read(AssetDir() / "gif_16384x16384_35bytes.gif");
    ASSERT_EQ(gif.size(), 35u);
    // Pictures no texture can hold: refused before they are decoded.
    const std::vector<std::pair<const char*, Bytes>> bombs = {
        {"a.png", PngOfZeros(16384, 16384)}, {"a.jpg", JpegOfZeros(16384, 16384, 1 << 20)}, {"a.gif", gif}};
    const std::vector<std::pair<const char*, Bytes>> wide = {
        {"a.png", PngOfZeros(65535, 4096)}, {"a.jpg", JpegOfZeros(60000, 60000, 16)},
        {"a.gif", Png(60000, 60000, Bytes(16, '\0'))}};
    const std::vector<const char*> refused = {"add a.png -> -1", "add a.jpg -> -1", "add a.gif -> -1"};
    const std::vector<Case> cases = {
        {"asset_sprite.ios", bombs, refused},
        {"asset_sprite.ios", wide, refused},
        {"asset_background.ios", bombs, refused},
        {"asset_background.ios", wide, refused},
        {"asset_font.ios", {{"a.ttf", UnsortedKerningFont()}}, {}},
        {"asset_font.ios", {{"a.ttf", ""}}, {"font_add -> -1"}},
        {"asset_font.ios", {{"a.ttf", Bytes(4096, '\x5a')}}, {"font_add -> -1"}},
        {"asset_skeleton.ios",
         {{"a.json", BoneChain(100000)},
          {"a.atlas", Read(AssetDir() / "skeleton_page.atlas")},
          {"skeleton.png", Read(AssetDir() / "skeleton.png")}},
         {}},
        {"gfx3d.ios", {}, {}},
        {"room_bg_image_index_nan.ios", {}, {}},
        {"room_sprite_image_index_nan.ios", {}, {}},
        {"room_width_2e31.ios", {}, {}},
        {"room_layer_id_2e31.ios", {}, {}},
        // A million particles drawn a frame for its whole run: Mesa's software
        // renderer takes about 35 s of it, more on a loaded machine.
        {"asset_particles.ios", {}, {"part_particles_count -> 1000000", "ending"}, 300},
    };
    fs::path folder = fs::temp_directory_path() / ("lc-hostile-" + std::to_string(getpid()));
    for (const Case& c : cases) RunGame(runner, folder, c);
    fs::remove_all(folder);
}

}  // namespace
