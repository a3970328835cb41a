// The encoded sound files the decoder tests read: the audio tests' fixtures
// (tests/audio/fixtures), shared rather than copied.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace soundtest {

inline std::vector<uint8_t> Fixture(const char* name)
{
    const char* source = getenv("LC_TEST_SOURCE_DIR");
    std::string path = std::string(source ? source : ".") + "/tests/audio/fixtures/" + name;
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace soundtest
