// Test helper: zip archives made by code (libzip), with folder entries,
// symbolic links and a choice of compression.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <string>
#include <vector>

struct ZipEntry {
    std::string name;  // a trailing "/" makes a folder entry
    std::string data;
    bool link = false;  // a symbolic link whose target is data
};

// Writes the archive; method is a libzip compression method (ZIP_CM_*).
inline void ZipTest_Write(const std::string& path, const std::vector<ZipEntry>& entries,
                          int method = ZIP_CM_DEFAULT)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const ZipEntry& entry : entries) {
        zip_int64_t index;
        if (!entry.name.empty() && entry.name.back() == '/') {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
            if (index >= 0) zip_set_file_compression(archive, (zip_uint64_t)index, method, 9);
        }
        ASSERT_GE(index, 0) << entry.name;
        if (entry.link)
            zip_file_set_external_attributes(archive, (zip_uint64_t)index, 0, ZIP_OPSYS_UNIX,
                                             (zip_uint32_t)(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(archive), 0);
}
