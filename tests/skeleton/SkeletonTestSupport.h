// Fixtures for the skeleton runtime's tests: a small two-page atlas and a
// holder that reads an atlas (its pages without textures) and a skeleton
// JSON text and frees them.
#pragma once

#include <cstring>
#include <string>

#include "skeleton/SkeletonRuntime.h"

// Page "body.png" 64 x 32: "head" (10 x 6 packed from 12 x 8, offset 1, 2),
// "arm" (rotated, nine-patch lines); page "face.png" 16 x 16: "eye".
static const char* const kSkeletonTestAtlas = R"(
body.png
size: 64,32
format: RGBA8888
filter: Linear,Linear
repeat: none
head
  rotate: false
  xy: 2, 4
  size: 10, 6
  orig: 12, 8
  offset: 1, 2
  index: -1
arm
  rotate: true
  xy: 20, 0
  size: 8, 16
  split: 1, 1, 1, 1
  pad: 0, 0, 0, 0
  orig: 8, 16
  offset: 0, 0
  index: 3

face.png
size: 16,16
format: RGBA8888
filter: Nearest,Nearest
repeat: none
eye
  rotate: false
  xy: 0, 8
  size: 8, 8
  orig: 8, 8
  offset: 0, 0
  index: -1
)";

class LoadedSkeleton {
public:
    explicit LoadedSkeleton(const std::string& json, const char* atlasText = kSkeletonTestAtlas, float scale = 1)
    {
        atlas = spAtlas_create(atlasText, (int)strlen(atlasText), "", nullptr);
        reader = spSkeletonJson_create(atlas);
        reader->scale = scale;
        data = spSkeletonJson_readSkeletonData(reader, json.data(), (int)json.size());
        if (data != nullptr) skeleton = spSkeleton_create(data);
    }
    ~LoadedSkeleton()
    {
        spSkeleton_dispose(skeleton);
        spSkeletonData_dispose(data);
        spSkeletonJson_dispose(reader);
        spAtlas_dispose(atlas);
    }
    LoadedSkeleton(const LoadedSkeleton&) = delete;
    LoadedSkeleton& operator=(const LoadedSkeleton&) = delete;

    const char* Error() const { return reader->error != nullptr ? reader->error : "(none)"; }

    spAtlas* atlas = nullptr;
    spSkeletonJson* reader = nullptr;
    spSkeletonData* data = nullptr;
    spSkeleton* skeleton = nullptr;
};
