// MP3 data decoded whole into 16-bit PCM, and the refusals with their reasons.
#include "sound/Mp3Decode.h"

#include <gtest/gtest.h>

#include <string>

#include "SoundFixtures.h"

namespace {

using soundtest::Fixture;

TEST(Mp3DecodeTest, AWholeFileDecodesToWholeFramesOfItsFormat)
{
    std::vector<uint8_t> mp3 = Fixture("tone.mp3");
    // Fixture returns an empty vector when the file cannot be opened, so a missing fixture stops
    // here and is not mistaken for a decoding failure.
    ASSERT_FALSE(mp3.empty());
    std::vector<uint8_t> pcm;
    int rate = 0, channels = 0;
    char error[160] = "";
    ASSERT_TRUE(Mp3_Decode(mp3.data(), mp3.size(), &pcm, &rate, &channels, error, sizeof error)) << error;
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(channels, 1);
    // The buffer counts bytes, and one mono 16-bit frame takes two, so an odd size would mean a
    // split sample.
    EXPECT_EQ(pcm.size() % 2, 0u);
    EXPECT_GT(pcm.size(), 0u);
    // The first part of the file gives the first part of the samples.
    std::vector<uint8_t> part;
    // Half the bytes will usually end inside a frame; the decoder must keep what came before and
    // still succeed.
    ASSERT_TRUE(Mp3_Decode(mp3.data(), mp3.size() / 2, &part, &rate, &channels, error, sizeof error)) << error;
    EXPECT_LT(part.size(), pcm.size());
    EXPECT_GT(part.size(), 0u);
}

TEST(Mp3DecodeTest, DataWithoutAudioIsRefusedWithItsReason)
{
    std::vector<uint8_t> noise(4000);
    // A fixed pattern that never forms an MPEG frame sync: 0xFF appears at i = 36 (36 * 7 + 3 =
    // 255) and is followed by 0x06.
    for (size_t i = 0; i < noise.size(); i++) noise[i] = (uint8_t)(i * 7 + 3);
    std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'm', 'p', '3'};
    struct Case {
        const char* what;
        const std::vector<uint8_t>* data;
    } cases[] = {{"noise", &noise}, {"text", &text}};
    for (const Case& c : cases) {
        std::vector<uint8_t> pcm = {1, 2, 3};
        int rate = 0, channels = 0;
        // Emptied for each case, so the text found afterwards must come from this call.
        char error[160] = "";
        EXPECT_FALSE(Mp3_Decode(c.data->data(), c.data->size(), &pcm, &rate, &channels, error, sizeof error)) << c.what;
        EXPECT_STRNE(error, "") << c.what;
    }
}

}  // namespace
