// File-handle layer: the parent-folder helper.
#include "io/LoadSaveFOpen.h"

#include <string>

#include "core/LoadSave.h"

void File_MakeParentDirectory(const char* path)
{
    if (path == nullptr) return;
    std::string folder = path;
    size_t cut = folder.rfind('\\');
    if (cut == std::string::npos) cut = folder.rfind('/');
    if (cut == std::string::npos) return;
    folder.erase(cut);
    Directory_CreateAll(folder.c_str());
}
