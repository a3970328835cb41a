// Shared fixture of the font tests: bitmap font files (BDF, which FreeType
// reads at any of 1, 2, 4 and 8 bits per pixel) written into a temporary
// bundle, console lines captured, a table of stand-in sprites behind the
// font's sprite hooks, and every font, texture and queued vertex freed
// afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/Platform.h"
#include "core/TempRoots.h"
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

struct FakeSprite {
    int frames, width, height;
    std::vector<std::pair<int, int>> bounds;  // left, right per frame
};

struct SpriteDraw {
    int sprite, frame;
    float x, y, xscale, yscale, angle;
    uint32_t colour;
    float alpha;
    bool general;
    float part[4];
    uint32_t colours[4];
};

inline std::vector<FakeSprite>& Sprites()
{
    static std::vector<FakeSprite> sprites;
    return sprites;
}

inline std::vector<SpriteDraw>& SpriteDraws()
{
    static std::vector<SpriteDraw> draws;
    return draws;
}

inline std::vector<std::string>& Lines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline bool SpriteInfo(int sprite, int* frames, int* width, int* height)
{
    if (sprite < 0 || sprite >= (int)Sprites().size()) return false;
    const FakeSprite& s = Sprites()[(size_t)sprite];
    *frames = s.frames;
    *width = s.width;
    *height = s.height;
    return true;
}

inline void SpriteBounds(int sprite, int frame, int* left, int* right)
{
    const FakeSprite& s = Sprites()[(size_t)sprite];
    if (frame < (int)s.bounds.size()) {
        *left = s.bounds[(size_t)frame].first;
        *right = s.bounds[(size_t)frame].second;
    } else {
        *left = 0;
        *right = s.width;
    }
}

inline void SpriteDrawFrame(int sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                            uint32_t colour, float alpha)
{
    SpriteDraws().push_back(SpriteDraw{sprite, frame, x, y, xscale, yscale, angle, colour, alpha, false, {}, {}});
}

inline void SpriteDrawGeneral(int sprite, int frame, float left, float top, float width, float height, float x,
                              float y, float xscale, float yscale, float angle, const uint32_t colours[4],
                              float alpha)
{
    SpriteDraw draw{sprite, frame, x, y, xscale, yscale, angle, 0, alpha, true, {left, top, width, height}, {}};
    for (int i = 0; i < 4; i++) draw.colours[i] = colours[i];
    SpriteDraws().push_back(draw);
}

inline void OnLog(const char* text) { Lines().push_back(text); }

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Lines().clear();
        Sprites().clear();
        SpriteDraws().clear();
        sink_ = Platform_SetLogSink(OnLog);
        hooks_ = Font_SpriteHooks;
        Font_SpriteHooks = FontSpriteHooks{SpriteInfo, SpriteBounds, SpriteDrawFrame, SpriteDrawGeneral};
        Runner_ResetAll();
        Font_Init();
    }

    void TearDown() override
    {
        Runner_ResetAll();
        Font_SpriteHooks = hooks_;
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
    FontSpriteHooks hooks_{};
};

// A loaded-game fixture with an empty font table whose sprite fonts see one
// stand-in sprite (index 3: 10 frames, 16 wide).
class FontLoaderTest : public loadertest::LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        hooks_ = Font_SpriteHooks;
        Font_SpriteHooks = FontSpriteHooks{SpriteInfo, SpriteBounds, nullptr, nullptr};
        Sprites() = {{3, 10, 16, {}}};
        Font_Init();
    }

    void TearDown() override
    {
        LoaderTest::TearDown();
        Font_SpriteHooks = hooks_;
    }

private:
    FontSpriteHooks hooks_{};
};

}  // namespace fonttest
