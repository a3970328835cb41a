/*
 * Reads texture atlases from text and from a file, then checks the pages, the regions, their
 * texture coordinates and the refusal of malformed text. Recording callbacks take the place of
 * real texture loading: one logs the path and numbers the page, the other logs the number of a
 * released page, and the tests compare both logs with what they expect. The callbacks are plain
 * function pointers without a context argument, so the logs are static members that tests share
 * and that must be emptied before each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "skeleton/SkeletonRuntime.h"
#include "skeleton/SkeletonTestSupport.h"

namespace {

// Atlases read with page textures that record their calls.
class SkeletonAtlasTest : public ::testing::Test {
protected:
    // The static logs outlive the fixture object, so without this a second test would see old
    // paths and its ids would not restart at 101.
    void SetUp() override
    {
        created.clear();
        disposed.clear();
    }

    // The path is logged before the id is taken, so the log's size already counts this page: the
    // first page gets 1 + 100 = 101, the second 102. Ids are therefore never 0, which the
    // malformed-text test relies on.
    static void Create(spAtlasPage* page, const char* path)
    {
        created.push_back(path);
        page->textureId = (int)created.size() + 100;
    }
    // Reads the id from the page itself, so it must run while the page still exists.
    static void Dispose(spAtlasPage* page) { disposed.push_back(page->textureId); }

    static const spAtlasPageTextures RECORDING;
    static std::vector<std::string> created;
    static std::vector<int> disposed;
};

const spAtlasPageTextures SkeletonAtlasTest::RECORDING = {Create, Dispose};

std::vector<std::string> SkeletonAtlasTest::created;
std::vector<int> SkeletonAtlasTest::disposed;

TEST_F(SkeletonAtlasTest, PagesAndRegionsWithTheirTextureCoordinates)
{
    // The directory "art" is joined to each page name with a slash, and the length excludes the
    // terminator.
    spAtlas* atlas = spAtlas_create(kSkeletonTestAtlas, (int)strlen(kSkeletonTestAtlas), "art", &RECORDING);
    ASSERT_NE(atlas, nullptr);

    spAtlasPage* body = atlas->pages;
    ASSERT_NE(body, nullptr);
    spAtlasPage* face = body->next;
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->next, nullptr);
    EXPECT_STREQ(body->name, "body.png");
    EXPECT_EQ(body->width, 64);
    EXPECT_EQ(body->height, 32);
    EXPECT_STREQ(face->name, "face.png");
    EXPECT_EQ(face->width, 16);
    EXPECT_EQ(face->height, 16);
    EXPECT_EQ(body->atlas, atlas);
    EXPECT_EQ(created, (std::vector<std::string>{"art/body.png", "art/face.png"}));
    EXPECT_EQ(body->textureId, 101);

    struct Expected {
        const char* name;
        spAtlasPage* page;
        int x, y, width, height, originalWidth, originalHeight, offsetX, offsetY, index;
        bool rotate;
        float u, v, u2, v2;
    };
    // Coordinates are the packed rectangle divided by the page size. For "head", u is 2 / 64 and
    // u2 is (2 + 10) / 64, using the packed width 10 and not the original 12. For "arm", width and
    // height swap on the page: u2 is (20 + 16) / 64 and v2 is (0 + 8) / 32.
    const Expected cases[] = {
        {"head", body, 2, 4, 10, 6, 12, 8, 1, 2, -1, false, 2 / 64.f, 4 / 32.f, 12 / 64.f, 10 / 32.f},
        // Rotated: the packed image lies 16 wide and 8 high on the page.
        {"arm", body, 20, 0, 8, 16, 8, 16, 0, 0, 3, true, 20 / 64.f, 0, 36 / 64.f, 8 / 32.f},
        {"eye", face, 0, 8, 8, 8, 8, 8, 0, 0, -1, false, 0, 0.5f, 0.5f, 1},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.name);
        spAtlasRegion* region = spAtlas_findRegion(atlas, c.name);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->page, c.page);
        EXPECT_EQ(region->x, c.x);
        EXPECT_EQ(region->y, c.y);
        EXPECT_EQ(region->width, c.width);
        EXPECT_EQ(region->height, c.height);
        EXPECT_EQ(region->originalWidth, c.originalWidth);
        EXPECT_EQ(region->originalHeight, c.originalHeight);
        EXPECT_EQ(region->offsetX, c.offsetX);
        EXPECT_EQ(region->offsetY, c.offsetY);
        EXPECT_EQ(region->index, c.index);
        EXPECT_EQ(region->rotate, c.rotate);
        EXPECT_FLOAT_EQ(region->u, c.u);
        EXPECT_FLOAT_EQ(region->v, c.v);
        EXPECT_FLOAT_EQ(region->u2, c.u2);
        EXPECT_FLOAT_EQ(region->v2, c.v2);
    }
    EXPECT_EQ(spAtlas_findRegion(atlas, "leg"), nullptr);

    // Releases the textures in page order; the log keeps copies of the ids, so it can be checked
    // after the atlas is gone.
    spAtlas_dispose(atlas);
    EXPECT_EQ(disposed, (std::vector<int>{101, 102}));
}

TEST_F(SkeletonAtlasTest, TextNeedNotBeTerminatedAndMayLackSizeAndTrailingNewline)
{
    // An older packer's page has no "size:" line; its texture gives the size.
    const spAtlasPageTextures sizing = {[](spAtlasPage* page, const char* path) {
                                            created.push_back(path);
                                            // The coordinates can only be right if they are
                                            // computed after this callback has set the size: u is
                                            // 2 / 8 = 0.25 and v2 is (1 + 2) / 4 = 0.75.
                                            page->width = 8;
                                            page->height = 4;
                                        },
                                        Dispose};
    std::string text = "p.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\nr\n rotate: false\n xy: 2, 1\n"
                       " size: 4, 2\n orig: 4, 2\n offset: 0, 0\n index: -1#garbage";
    // Taking off 8 drops "#garbage", so the text given ends right after "-1" with neither newline
    // nor terminator. The empty directory adds no slash before "p.png".
    spAtlas* atlas = spAtlas_create(text.data(), (int)text.size() - 8, "", &sizing);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(created, (std::vector<std::string>{"p.png"}));
    spAtlasRegion* region = spAtlas_findRegion(atlas, "r");
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->index, -1);
    EXPECT_FLOAT_EQ(region->u, 0.25f);
    EXPECT_FLOAT_EQ(region->v2, 0.75f);
    spAtlas_dispose(atlas);
}

TEST_F(SkeletonAtlasTest, MalformedTextsGiveNoAtlas)
{
    const std::string page = "p.png\nsize: 8,8\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    const std::string region = "r\n rotate: false\n xy: 0, 0\n size: 4, 4\n orig: 4, 4\n offset: 0, 0\n index: -1\n";
    // Each text departs from the good page and region in one place, so a refusal points to that
    // place. The overlong number still equals 1, so it is its length that is refused, not its
    // value.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"blank lines only", "\n\n  \n"},
        {"page without its lines", "p.png\n"},
        {"page size not numbers", "p.png\nsize: a,b\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"},
        {"page without repeat", "p.png\nsize: 8,8\nformat: RGBA8888\nfilter: Linear,Linear\n"},
        {"region cut short", page + "r\n rotate: false\n xy: 0, 0\n"},
        {"region xy with one value", page + "r\n rotate: false\n xy: 0\n size: 4, 4\n orig: 4, 4\n offset: 0, 0\n index: -1\n"},
        {"region size not numbers", page + "r\n rotate: false\n xy: 0, 0\n size: x, 4\n orig: 4, 4\n offset: 0, 0\n index: -1\n"},
        {"region index missing", page + "r\n rotate: false\n xy: 0, 0\n size: 4, 4\n orig: 4, 4\n offset: 0, 0\n"},
        {"region line without colon", page + "r\n rotate false\n" + region.substr(region.find(" xy"))},
        {"number too long", page + "r\n rotate: false\n xy: 0, 000000000000000000000000000000000000001\n size: 4, 4\n"
                                   " orig: 4, 4\n offset: 0, 0\n index: -1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        spAtlas* atlas = spAtlas_create(c.text.data(), (int)c.text.size(), "", &RECORDING);
        EXPECT_EQ(atlas, nullptr);
        spAtlas_dispose(atlas);
        // A page that got a texture before the text failed gives it back.
        EXPECT_EQ((size_t)std::count_if(disposed.begin(), disposed.end(), [](int id) { return id != 0; }),
                  created.size());
    }
    // The well-formed text the cases break is read.
    std::string good = page + region;
    spAtlas* atlas = spAtlas_create(good.data(), (int)good.size(), "", &RECORDING);
    EXPECT_NE(atlas, nullptr);
    spAtlas_dispose(atlas);
    EXPECT_EQ(spAtlas_create(nullptr, 0, "", nullptr), nullptr);
}

TEST_F(SkeletonAtlasTest, FromFileLooksUpPagesBesideIt)
{
    std::string dir = ::testing::TempDir() + "skeleton_atlas";
    std::string path = dir + "/hero.atlas";
    std::filesystem::create_directories(dir);
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs(kSkeletonTestAtlas, file);
    fclose(file);

    spAtlas* atlas = spAtlas_createFromFile(path.c_str(), &RECORDING);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(created, (std::vector<std::string>{dir + "/body.png", dir + "/face.png"}));
    spAtlas_dispose(atlas);

    // Starts at -1 so that the 0 below proves the failed read wrote the length.
    int length = -1;
    EXPECT_EQ(spUtil_readFile((dir + "/missing.atlas").c_str(), &length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(spAtlas_createFromFile((dir + "/missing.atlas").c_str(), nullptr), nullptr);
    // Only the file is removed; the directory may stay, since create_directories accepts an
    // existing one.
    remove(path.c_str());
}

}  // namespace
