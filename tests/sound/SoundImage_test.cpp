// The lengths a WAV or AU image claims, checked against its bytes before
// freealut reads (and allocates) them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamebuild/GameFile.h"
#include "sound/SoundImage.h"

namespace {

// Overwrites four bytes in place, lowest first, as WAV fields are stored; the vector must already
// reach at + 4.
void PutU32LE(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++) bytes[at + i] = (uint8_t)(value >> (8 * i));
}

// The same for AU fields, highest byte first: 24 is written as 0, 0, 0, 24.
void PutU32BE(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++) bytes[at + i] = (uint8_t)(value >> (24 - 8 * i));
}

// Starts from one valid WAV and one valid AU image and damages a single length, tag or end per
// case, so a wrong answer points at one check.
TEST(SoundImageTest, ChunkLengthsMustLieInTheImage)
{
    // 100 mono samples make 200 data bytes after a 44-byte header, with the data length stored at
    // 40.
    const std::vector<uint8_t> wav = gamebuild::WavImage(22050, 1, std::vector<int16_t>(100, 7));
    // The writer's layout: "RIFF" size "WAVE", "fmt " 16 at 12, "data" at 36.
    ASSERT_EQ(memcmp(wav.data() + 36, "data", 4), 0);
    // An AU header of 24 bytes and 200 bytes of data; the field at 4 holds the data's offset, the
    // one at 8 its length.
    std::vector<uint8_t> au(24 + 200, 0);
    memcpy(au.data(), ".snd", 4);
    PutU32BE(au, 4, 24);
    PutU32BE(au, 8, 200);
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        bool fits;
    };
    std::vector<Case> cases = {{"the writer's WAV", wav, true}, {"an AU image", au, true}};
    // Takes the image by value, so each case alters its own copy and wav and au stay valid for the
    // next.
    auto changed = [](std::vector<uint8_t> image, size_t at, uint32_t value, bool bigEndian = false) {
        if (bigEndian) PutU32BE(image, at, value);
        else PutU32LE(image, at, value);
        return image;
    };
    // Added to the data's start in 32 bits, this length would wrap: 44 + 0xFFFFFFF0 gives 28,
    // which looks as if it fits.
    cases.push_back({"data length 4 GB", changed(wav, 40, 0xFFFFFFF0u), false});
    cases.push_back({"data one byte past the end", changed(wav, 40, 201), false});
    cases.push_back({"format length past the end", changed(wav, 16, 0x7FFFFFFFu), false});
    cases.push_back({"format shorter than 16", changed(wav, 16, 8), false});
    std::vector<uint8_t> noData = wav;
    memcpy(noData.data() + 36, "dat!", 4);
    cases.push_back({"no data chunk", noData, false});
    cases.push_back({"cut inside the data", std::vector<uint8_t>(wav.begin(), wav.end() - 10), false});
    cases.push_back({"AU data past the end", changed(au, 8, 201, true), false});
    cases.push_back({"AU offset past the end", changed(au, 4, 0x10000, true), false});
    // All bits set is AU's mark for an unknown length, meaning the data runs to the end, so it is
    // accepted and not treated as too large.
    cases.push_back({"AU length to the end", changed(au, 8, 0xFFFFFFFFu, true), true});
    cases.push_back({"AU header cut short", std::vector<uint8_t>(au.begin(), au.begin() + 20), false});
    cases.push_back({"WAV of 11 bytes", std::vector<uint8_t>(wav.begin(), wav.begin() + 11), false});
    cases.push_back({"three bytes", std::vector<uint8_t>{'R', 'I', 'F'}, false});
    std::vector<uint8_t> padded = wav;  // an odd chunk before the data keeps its pad byte
    const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // The chunk declares 3 bytes but takes 8 + 3 + 1 = 12, moving "data" from 36 to 48. A reader
    // that skips the pad byte would look for it at 47. The RIFF size at 4 is left as it was.
    padded.insert(padded.begin() + 36, list, list + sizeof list);
    cases.push_back({"an odd chunk and its pad byte", padded, true});
    // The case above holds its own copy; this one loses two bytes and keeps 198 of the 200
    // declared.
    padded.pop_back();
    padded.pop_back();
    cases.push_back({"the same cut inside the data", padded, false});
    // Data with neither format's signature passes, since there are no WAV or AU lengths in it to
    // check.
    cases.push_back({"not a sound image", std::vector<uint8_t>{'O', 'g', 'g', 'S', 0, 0, 0, 0}, true});
    for (const Case& c : cases) {
        EXPECT_EQ(SoundImage_LengthsFit(c.image.data(), (uint32_t)c.image.size()), c.fits) << c.what;
    }
}

}  // namespace
