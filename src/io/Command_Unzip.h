// Zip archives unpacked into a folder (libzip). An archive is checked whole
// before anything is written: an entry whose name is absolute, holds a "." or
// ".." component or a backslash, or is a symbolic link refuses the whole
// archive, and so does a declared unpacked total above the limit. While
// writing, the bytes really inflated are counted as well (declared sizes can
// lie): passing the limit stops there and the result is 0. Each entry is
// written to a temporary file beside its target and renamed over it only once
// complete, so an entry that is damaged, too large or cannot be written
// leaves the file of that name as it was; the unpacking stops there with a
// console line naming the entry, and the result is 0. Main thread only.
#pragma once

#include <cstdint>

// The most an archive of archiveBytes may unpack to: 1 GiB, and no more
// than 1000 times the archive's own size.
int64_t Unzip_Limit(int64_t archiveBytes);

// Unpacks the archive at zipPath into folder (made with its parents as
// needed); the number of entries written (folders count), 0 when the archive
// cannot be read, is refused, or an entry cannot be written.
int Command_Unzip(const char* zipPath, const char* folder);
