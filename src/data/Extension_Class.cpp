// Extension package records: texts, arrays and the look-up by name.
#include "data/Extension_Class.h"

#include <cstdio>
#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/Random.h"

// Implements ownership for the extension records: setters store copies of texts, and the arrays
// own their objects. SetText serves the text setters, ResizeArray the three resize methods and
// EntryAt the three indexed getters. Emptying a package runs downwards: ResizeFiles(0) deletes the
// files, whose destructors call Clear, which deletes their functions and constants.
static void SetText(char** target, const char* text)
{
    // Copying before freeing lets text point into the string being replaced.
    char* copy = VM_StrDup(text);
    MEMORY_FREE(*target);
    *target = copy;
}

// Destroys the entries from count up, reallocates to count entries and
// fills the new ones with default objects; false, with the entries as they
// were, when they cannot grow.
template <typename T>
static bool ResizeArray(T*** items, int32_t* capacity, int32_t* entries, int count)
{
    if (count < 0) count = 0;
    // Growing comes before any other change, so a failure leaves entries and counts untouched.
    if (count > *entries && !MEMORY_GROW(*items, (size_t)count)) return false;
    // Going from 5 entries to 2 deletes numbers 2, 3 and 4 and keeps the block; only a count of 0
    // frees it.
    for (int i = count; i < *entries; i++) delete (*items)[i];
    if (count == 0) {
        MEMORY_FREE(*items);
        *items = nullptr;
    }
    // Going from 3 to 5 makes new objects at 3 and 4, and the first three keep their addresses.
    for (int i = *entries; i < count; i++) (*items)[i] = new T();
    *capacity = count;
    *entries = count;
    return true;
}

// A null result means an index outside the array, so callers need no range check of their own but
// must test the pointer.
template <typename T>
static T* EntryAt(T* const* items, int32_t entries, int index)
{
    return index >= 0 && index < entries ? items[index] : nullptr;
}

CExtensionConstant::~CExtensionConstant()
{
    MEMORY_FREE(name);
    MEMORY_FREE(value);
}

void CExtensionConstant::SetName(const char* text) { SetText(&name, text); }
void CExtensionConstant::SetValue(const char* text) { SetText(&value, text); }

CExtensionFunction::~CExtensionFunction()
{
    MEMORY_FREE(name);
    MEMORY_FREE(externalName);
}

void CExtensionFunction::SetName(const char* text) { SetText(&name, text); }
void CExtensionFunction::SetExternalName(const char* text) { SetText(&externalName, text); }

// The 2 for a position out of range equals the default in argumentTypes, so it looks the same as a
// type never set.
int32_t CExtensionFunction::GetArgumentType(int index) const
{
    return index >= 0 && index < EXTENSION_ARGUMENT_TYPES ? argumentTypes[index] : 2;
}

void CExtensionFunction::SetArgumentType(int index, int32_t type)
{
    if (index >= 0 && index < EXTENSION_ARGUMENT_TYPES) argumentTypes[index] = type;
}

// Clear leaves nothing allocated, so destruction needs no further step.
CExtensionFile::~CExtensionFile() { Clear(); }

void CExtensionFile::SetFileName(const char* text) { SetText(&fileName, text); }
void CExtensionFile::SetInitName(const char* text) { SetText(&initName, text); }
void CExtensionFile::SetFinalName(const char* text) { SetText(&finalName, text); }

bool CExtensionFile::ResizeFunctions(int count) { return ResizeArray(&functions, &functionCapacity, &functionCount, count); }
bool CExtensionFile::ResizeConstants(int count) { return ResizeArray(&constants, &constantCapacity, &constantCount, count); }

CExtensionFunction* CExtensionFile::GetFunction(int index) const { return EntryAt(functions, functionCount, index); }
CExtensionConstant* CExtensionFile::GetConstant(int index) const { return EntryAt(constants, constantCount, index); }

// Setting a text to null frees the old one and leaves null behind, so the file can be filled again
// afterwards.
void CExtensionFile::Clear()
{
    SetFileName(nullptr);
    SetInitName(nullptr);
    SetFinalName(nullptr);
    kind = 0;
    ResizeFunctions(0);
    ResizeConstants(0);
}

CExtensionPackage::CExtensionPackage()
{
    char text[16];
    // The buffer holds the longest case exactly: 4 letters, 11 characters of a negative int and
    // the terminator. The draw advances the game's random sequence, so making a package affects
    // later random numbers.
    snprintf(text, sizeof text, "temp%d", (int)Random_Int(999));
    SetFolderName(text);
}

// The texts are freed directly because the fields are not read again.
CExtensionPackage::~CExtensionPackage()
{
    MEMORY_FREE(name);
    MEMORY_FREE(folderName);
    MEMORY_FREE(className);
    ResizeFiles(0);
}

void CExtensionPackage::SetName(const char* text) { SetText(&name, text); }
void CExtensionPackage::SetFolderName(const char* text) { SetText(&folderName, text); }
void CExtensionPackage::SetClassName(const char* text) { SetText(&className, text); }

bool CExtensionPackage::ResizeFiles(int count) { return ResizeArray(&files, &fileCapacity, &fileCount, count); }

CExtensionFile* CExtensionPackage::GetFile(int index) const { return EntryAt(files, fileCount, index); }

// This is a linear search through the files, so when two files define the same name, the one in
// the earlier file hides the other.
CExtensionFunction* CExtensionPackage::FindFunction(const char* text) const
{
    if (text == nullptr) return nullptr;
    for (int i = 0; i < fileCount; i++) {
        const CExtensionFile* file = files[i];
        if (file == nullptr) continue;
        for (int j = 0; j < file->functionCount; j++) {
            CExtensionFunction* function = file->functions[j];
            // A function whose name was never set has a null name and must be skipped before
            // strcmp.
            if (function && function->name && strcmp(function->name, text) == 0) return function;
        }
    }
    return nullptr;
}
