// Shared fixture of the font tests: bitmap font files (BDF, which FreeType
// reads at any of 1, 2, 4 and 8 bits per pixel) written into a temporary
// bundle, console lines captured, sprites for sprite fonts put in the sprite
// table, and every font, texture and queued vertex freed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "core/Platform.h"
#include "core/TempRoots.h"
#include "data/Sprite.h"
#include "gfx/D3DPrimitive.h"
#include "gfx/Font_Class.h"
#include "gfx/Font_Main.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_TextureDraw.h"
#include "gfx/Model3D.h"
#include "gfx/Shader.h"
#include "gfx/Surface.h"
#include "gfx/VertexBuffer.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"
#include "host/Runner_Reset.h"
#include "load/LoaderTestSupport.h"

namespace fonttest {

// One BDF glyph: its code, advance, box {w, h, x offset, y offset} and rows
// of pixel levels (0 .. 2^bpp - 1), top row first.
struct BdfGlyph {
    unsigned code;
    int advance;
    int w, h, xoff, yoff;
    std::vector<std::vector<int>> rows;
};

struct BdfFont {
    int pixelSize = 12;
    int ascent = 10, descent = 2;
    int boxWidth = 8;  // the widest advance
    int bpp = 1;
    std::vector<BdfGlyph> glyphs;

    std::string Text() const
    {
        std::string out = "STARTFONT 2.1\nFONT -fixture-test-medium-r-normal--" + std::to_string(pixelSize) +
                          "-" + std::to_string(pixelSize * 10) + "-72-72-c-80-iso10646-1\n";
        out += "SIZE " + std::to_string(pixelSize) + " 72 72";
        if (bpp != 1) out += " " + std::to_string(bpp);
        out += "\nFONTBOUNDINGBOX " + std::to_string(boxWidth) + " " + std::to_string(ascent + descent) + " 0 -" +
               std::to_string(descent) + "\n";
        out += "STARTPROPERTIES 5\nPIXEL_SIZE " + std::to_string(pixelSize) + "\nFONT_ASCENT " +
               std::to_string(ascent) + "\nFONT_DESCENT " + std::to_string(descent) +
               "\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n";
        out += "CHARS " + std::to_string(glyphs.size()) + "\n";
        for (const BdfGlyph& g : glyphs) {
            char head[200];
            snprintf(head, sizeof head,
                     "STARTCHAR U%04X\nENCODING %u\nSWIDTH 500 0\nDWIDTH %d 0\nBBX %d %d %d %d\nBITMAP\n", g.code,
                     g.code, g.advance, g.w, g.h, g.xoff, g.yoff);
            out += head;
            for (const std::vector<int>& row : g.rows) {
                // Pixels packed from the high bits, rows padded to whole bytes.
                std::vector<unsigned> bytes((g.w * bpp + 7) / 8, 0);
                for (int x = 0; x < (int)row.size(); x++) {
                    int bit = x * bpp;
                    bytes[bit / 8] |= (unsigned)row[x] << (8 - bpp - bit % 8);
                }
                for (unsigned byte : bytes) {
                    char hex[3];
                    snprintf(hex, sizeof hex, "%02X", byte);
                    out += hex;
                }
                out += "\n";
            }
            out += "ENDCHAR\n";
        }
        return out + "ENDFONT\n";
    }
};

// A glyph of w x h pixels all at level.
inline BdfGlyph Solid(unsigned code, int advance, int w, int h, int xoff, int yoff, int level)
{
    std::vector<std::vector<int>> rows((size_t)h, std::vector<int>((size_t)w, level));
    return BdfGlyph{code, advance, w, h, xoff, yoff, rows};
}

// A sprite that sprite fonts are made from: its frame count and size, and
// the left and right of the drawn bounds of its first frames (later frames
// span the whole width).
struct FakeSprite {
    int frames, width, height;
    std::vector<std::pair<int, int>> bounds;  // left, right per frame
};

// The page entries of the sprites PutSprites made.
inline std::deque<TPageEntry>& SpriteEntries()
{
    static std::deque<TPageEntry> entries;
    return entries;
}

// Empties the sprite table and puts the sprites in it at indices 0, 1, ...:
// each frame's page entry starts at its bounds' left and is as wide as they
// are, as high as the sprite, on the texture.
inline void PutSprites(const std::vector<FakeSprite>& sprites, int texture = -1)
{
    Sprite_FreeAll();
    SpriteEntries().clear();
    for (const FakeSprite& s : sprites) {
        CSprite* sprite = Sprite_Get(Sprite_AddNamed("spr_font"));
        sprite->frameCount = s.frames;
        sprite->width = s.width;
        sprite->height = s.height;
        sprite->pageEntries = (TPageEntry**)MEMORY_ALLOC(sizeof(TPageEntry*) * (size_t)(s.frames > 0 ? s.frames : 1));
        for (int frame = 0; frame < s.frames; frame++) {
            std::pair<int, int> bounds = frame < (int)s.bounds.size() ? s.bounds[(size_t)frame] : std::make_pair(0, s.width);
            TPageEntry entry = {};
            entry.xOffset = (int16_t)bounds.first;
            entry.w = entry.cropWidth = (int16_t)(bounds.second - bounds.first);
            entry.h = entry.cropHeight = (int16_t)s.height;
            entry.fullWidth = (int16_t)s.width;
            entry.fullHeight = (int16_t)s.height;
            entry.texture = (int16_t)texture;
            SpriteEntries().push_back(entry);
            sprite->pageEntries[frame] = &SpriteEntries().back();
        }
    }
}

inline std::vector<std::string>& Lines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void OnLog(const char* text) { Lines().push_back(text); }

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Lines().clear();
        sink_ = Platform_SetLogSink(OnLog);
        Runner_ResetAll();
        Font_Init();
    }

    void TearDown() override
    {
        Runner_ResetAll();
        SpriteEntries().clear();
        Platform_SetLogSink(sink_);
    }

    // Writes the font as a bundle file and opens it at its pixel size.
    CFontLC* Open(const BdfFont& bdf, const std::string& name = "fixture.bdf")
    {
        roots_.Put("bundle/" + name, bdf.Text());
        return Font_ConstructFreeType(name.c_str(), bdf.pixelSize, false, false, 32, 127);
    }

    static bool Logged(const std::string& text)
    {
        for (const std::string& line : Lines()) {
            if (line == text) return true;
        }
        return false;
    }

    TempRoots roots_;

private:
    PlatformLogSink sink_ = nullptr;
};

// A loaded-game fixture with an empty font table.
class FontLoaderTest : public loadertest::LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        Font_Init();
    }

    void TearDown() override
    {
        LoaderTest::TearDown();
        SpriteEntries().clear();
    }
};

}  // namespace fonttest
