// Texture atlases from their text form: blocks of a page line with its
// size, format, filter and repeat lines, then the page's regions (a name line
// and its rotate, xy, size, optional split and pad, orig, offset and index
// lines); a blank line ends a page. Every line is read through one bounded
// line reader over the given bytes; the text need not be terminated.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/MemoryManager.h"
#include "skeleton/SkeletonRuntime.h"

struct AtlasText {
    const char* at;
    const char* end;
};

struct TextRange {
    const char* begin;
    const char* end;
};

static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

static TextRange Trim(TextRange range)
{
    while (range.begin < range.end && IsBlank(*range.begin)) range.begin++;
    while (range.end > range.begin && IsBlank(range.end[-1])) range.end--;
    return range;
}

// The next line, trimmed; false at the end of the text.
static bool ReadLine(AtlasText* text, TextRange* line)
{
    if (text->at >= text->end) return false;
    const char* begin = text->at;
    const char* newline = (const char*)memchr(begin, '\n', (size_t)(text->end - begin));
    const char* lineEnd = newline != nullptr ? newline : text->end;
    text->at = newline != nullptr ? newline + 1 : text->end;
    *line = Trim({begin, lineEnd});
    return true;
}

// The value after the colon of the next line; false when there is none.
static bool ReadValue(AtlasText* text, TextRange* value)
{
    TextRange line;
    if (!ReadLine(text, &line)) return false;
    const char* colon = (const char*)memchr(line.begin, ':', (size_t)(line.end - line.begin));
    if (colon == nullptr) return false;
    *value = Trim({colon + 1, line.end});
    return true;
}

// Up to four comma-separated values after the colon of the next line; their
// count, 0 when the line has no colon.
static int ReadTuple(AtlasText* text, TextRange tuple[4])
{
    TextRange value;
    if (!ReadValue(text, &value)) return 0;
    int count = 0;
    const char* at = value.begin;
    while (count < 3) {
        const char* comma = (const char*)memchr(at, ',', (size_t)(value.end - at));
        if (comma == nullptr) break;
        tuple[count++] = Trim({at, comma});
        at = comma + 1;
    }
    tuple[count++] = Trim({at, value.end});
    return count;
}

static bool Equals(TextRange range, const char* word)
{
    size_t length = strlen(word);
    return (size_t)(range.end - range.begin) == length && memcmp(range.begin, word, length) == 0;
}

// A decimal integer, saturated to the int range; false when it is not one.
static bool ToInt(TextRange range, int* result)
{
    char digits[32];
    size_t length = (size_t)(range.end - range.begin);
    if (length == 0 || length >= sizeof digits) return false;
    memcpy(digits, range.begin, length);
    digits[length] = 0;
    char* end;
    long long value = strtoll(digits, &end, 10);
    if (*end != 0) return false;
    *result = value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : (int)value;
    return true;
}

static bool ReadIntPair(AtlasText* text, int* first, int* second)
{
    TextRange tuple[4];
    return ReadTuple(text, tuple) == 2 && ToInt(tuple[0], first) && ToInt(tuple[1], second);
}

static char* CopyRange(TextRange range)
{
    size_t length = (size_t)(range.end - range.begin);
    char* copy = (char*)MEMORY_ALLOC(length + 1);
    memcpy(copy, range.begin, length);
    return copy;
}

// dir + "/" + name, without a doubled separator.
static char* JoinPath(const char* dir, const char* name)
{
    size_t dirLength = strlen(dir), nameLength = strlen(name);
    bool slash = dirLength > 0 && dir[dirLength - 1] != '/' && dir[dirLength - 1] != '\\';
    char* path = (char*)MEMORY_ALLOC(dirLength + slash + nameLength + 1);
    memcpy(path, dir, dirLength);
    if (slash) path[dirLength] = '/';
    memcpy(path + dirLength + slash, name, nameLength);
    return path;
}

static void Region_SetUVs(spAtlasRegion* region)
{
    const spAtlasPage* page = region->page;
    if (page->width <= 0 || page->height <= 0) return;
    float width = (float)page->width, height = (float)page->height;
    float regionWidth = (float)(region->rotate ? region->height : region->width);
    float regionHeight = (float)(region->rotate ? region->width : region->height);
    region->u = (float)region->x / width;
    region->v = (float)region->y / height;
    region->u2 = ((float)region->x + regionWidth) / width;
    region->v2 = ((float)region->y + regionHeight) / height;
}

// The page block after its name line; false when a line is missing.
static bool ReadPage(AtlasText* text, spAtlasPage* page, const char* dir)
{
    TextRange tuple[4];
    int count = ReadTuple(text, tuple);
    if (count == 2) {
        // "size:" is absent from atlases of older packers.
        if (!ToInt(tuple[0], &page->width) || !ToInt(tuple[1], &page->height)) return false;
        count = ReadTuple(text, tuple);
    }
    if (count == 0) return false;  // format
    if (ReadTuple(text, tuple) == 0) return false;  // filter
    TextRange repeat;
    if (!ReadValue(text, &repeat)) return false;
    const spAtlasPageTextures* textures = page->atlas->textures;
    if (textures != nullptr) {
        char* path = JoinPath(dir, page->name);
        textures->create(page, path);
        MEMORY_FREE(path);
    }
    return true;
}

// The region block after its name line; false when a line is missing.
static bool ReadRegion(AtlasText* text, spAtlasRegion* region)
{
    TextRange rotate;
    if (!ReadValue(text, &rotate)) return false;
    region->rotate = Equals(rotate, "true");
    if (!ReadIntPair(text, &region->x, &region->y)) return false;
    if (!ReadIntPair(text, &region->width, &region->height)) return false;
    Region_SetUVs(region);

    TextRange tuple[4];
    int count = ReadTuple(text, tuple);
    if (count == 4) {  // split, then maybe pad: nine-patch data the runtime does not use
        count = ReadTuple(text, tuple);
        if (count == 4) count = ReadTuple(text, tuple);
    }
    if (count != 2 || !ToInt(tuple[0], &region->originalWidth) || !ToInt(tuple[1], &region->originalHeight))
        return false;
    if (!ReadIntPair(text, &region->offsetX, &region->offsetY)) return false;
    TextRange index;
    return ReadValue(text, &index) && ToInt(index, &region->index);
}

spAtlas* spAtlas_create(const char* text, int length, const char* dir, const spAtlasPageTextures* textures)
{
    if (text == nullptr || length < 0) return nullptr;
    if (dir == nullptr) dir = "";
    spAtlas* atlas = (spAtlas*)MEMORY_ALLOC(sizeof(spAtlas));
    atlas->textures = textures;

    AtlasText reader = {text, text + length};
    spAtlasPage** nextPage = &atlas->pages;
    spAtlasRegion** nextRegion = &atlas->regions;
    spAtlasPage* page = nullptr;
    bool good = true;
    TextRange line;
    while (good && ReadLine(&reader, &line)) {
        if (line.begin == line.end) {
            page = nullptr;
            continue;
        }
        if (page == nullptr) {
            page = (spAtlasPage*)MEMORY_ALLOC(sizeof(spAtlasPage));
            page->name = CopyRange(line);
            page->atlas = atlas;
            *nextPage = page;
            nextPage = &page->next;
            good = ReadPage(&reader, page, dir);
            continue;
        }
        spAtlasRegion* region = (spAtlasRegion*)MEMORY_ALLOC(sizeof(spAtlasRegion));
        region->name = CopyRange(line);
        region->page = page;
        *nextRegion = region;
        nextRegion = &region->next;
        good = ReadRegion(&reader, region);
    }
    if (!good || atlas->pages == nullptr) {
        spAtlas_dispose(atlas);
        return nullptr;
    }
    return atlas;
}

spAtlas* spAtlas_createFromFile(const char* path, const spAtlasPageTextures* textures)
{
    int length = 0;
    char* text = spUtil_readFile(path, &length);
    if (text == nullptr) return nullptr;
    const char* slash = strrchr(path, '/');
    const char* backslash = strrchr(path, '\\');
    if (backslash != nullptr && (slash == nullptr || backslash > slash)) slash = backslash;
    char* dir = CopyRange({path, slash != nullptr ? slash : path});
    spAtlas* atlas = spAtlas_create(text, length, dir, textures);
    MEMORY_FREE(dir);
    MEMORY_FREE(text);
    return atlas;
}

void spAtlas_dispose(spAtlas* atlas)
{
    if (atlas == nullptr) return;
    for (spAtlasPage* page = atlas->pages; page != nullptr;) {
        spAtlasPage* next = page->next;
        if (atlas->textures != nullptr) atlas->textures->dispose(page);
        MEMORY_FREE(page->name);
        MEMORY_FREE(page);
        page = next;
    }
    for (spAtlasRegion* region = atlas->regions; region != nullptr;) {
        spAtlasRegion* next = region->next;
        MEMORY_FREE(region->name);
        MEMORY_FREE(region);
        region = next;
    }
    MEMORY_FREE(atlas);
}

spAtlasRegion* spAtlas_findRegion(const spAtlas* atlas, const char* name)
{
    if (atlas == nullptr || name == nullptr) return nullptr;
    for (spAtlasRegion* region = atlas->regions; region != nullptr; region = region->next)
        if (strcmp(region->name, name) == 0) return region;
    return nullptr;
}

char* spUtil_readFile(const char* path, int* length)
{
    if (length != nullptr) *length = 0;
    if (path == nullptr) return nullptr;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return nullptr;
    char* data = nullptr;
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
    if (size >= 0 && size < INT_MAX && fseek(file, 0, SEEK_SET) == 0) {
        data = (char*)MEMORY_ALLOC((size_t)size + 1);
        if (data != nullptr && fread(data, 1, (size_t)size, file) != (size_t)size) {
            MEMORY_FREE(data);
            data = nullptr;
        }
    }
    fclose(file);
    if (data != nullptr && length != nullptr) *length = (int)size;
    return data;
}
