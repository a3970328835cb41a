// The replace actions' checks: see the header.
#include "core/Action.h"

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/LoadSave.h"

// The caller passes in the result of its own existence test, so one check serves different
// resource tables; the file name is read only once that holds.
const char* Action_ReplaceFile(bool exists, RValue* args)
{
    if (!exists) {
        Error_Report("Trying to replace non-existing resource.", 0);
        return nullptr;
    }
    const char* name = TNGetString(args, 1);
    if (name == nullptr || !File_Exists(name)) {
        Error_Report("File does not exist.", 0);
        return nullptr;
    }
    return name;
}
