// The records of the game's extension packages: a package holds files, a file
// holds functions and constants. Each object owns its texts (memory-manager
// copies; a set text replaces and frees the previous one, a null text stays
// null) and the objects of its arrays. Resizing an array to n destroys the
// entries from n up and fills new slots with default objects. Game thread
// only.
#pragma once

#include <cstdint>

struct CExtensionPackage;

const int EXTENSION_ARGUMENT_TYPES = 16;

struct CExtensionConstant {
    char* name = nullptr;
    char* value = nullptr;  // the value as text

    CExtensionConstant() = default;
    CExtensionConstant(const CExtensionConstant&) = delete;
    CExtensionConstant& operator=(const CExtensionConstant&) = delete;
    virtual ~CExtensionConstant();
    void SetName(const char* text);
    void SetValue(const char* text);
};

// Argument and return types: 1 string, any other value real.
struct CExtensionFunction {
    char* name = nullptr;          // what scripts call it by
    char* externalName = nullptr;  // the library symbol, or the prefix of a class's method selector
    int32_t kind = 0;              // calling convention code: 12 "dll_cdecl", else "dll_stdcall"
    int32_t id = 0;                // scripts call it as 500000 + id
    int32_t argumentCount = -1;
    int32_t argumentTypes[EXTENSION_ARGUMENT_TYPES] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    int32_t returnType = 2;
    CExtensionPackage* package = nullptr;  // set by preparation; not owned

    CExtensionFunction() = default;
    CExtensionFunction(const CExtensionFunction&) = delete;
    CExtensionFunction& operator=(const CExtensionFunction&) = delete;
    virtual ~CExtensionFunction();
    void SetName(const char* text);
    void SetExternalName(const char* text);
    // Types of positions 0 to 15; any other position reads 2 and is not stored.
    int32_t GetArgumentType(int index) const;
    void SetArgumentType(int index, int32_t type);
};

const uint32_t EXTENSION_FILE_NATIVE = 1;  // a native library, called through the external-call bridge
const uint32_t EXTENSION_FILE_CLASS = 4;   // a class of the platform's object runtime

struct CExtensionFile {
    char* fileName = nullptr;
    uint32_t kind = 0;  // EXTENSION_FILE_*; other kinds get no call path
    char* initName = nullptr;
    char* finalName = nullptr;
    int32_t functionCapacity = 0;
    CExtensionFunction** functions = nullptr;
    int32_t functionCount = 0;
    int32_t constantCapacity = 0;
    CExtensionConstant** constants = nullptr;
    int32_t constantCount = 0;

    CExtensionFile() = default;
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;
    virtual ~CExtensionFile();
    void SetFileName(const char* text);
    void SetInitName(const char* text);
    void SetFinalName(const char* text);
    bool ResizeFunctions(int count);  // false when the list cannot grow
    bool ResizeConstants(int count);
    // Null outside 0 .. count - 1.
    CExtensionFunction* GetFunction(int index) const;
    CExtensionConstant* GetConstant(int index) const;
    // Frees the texts, sets the kind to 0 and empties both arrays.
    void Clear();
};

struct CExtensionPackage {
    char* name = nullptr;
    char* folderName = nullptr;  // "temp" and a random number until set
    char* className = nullptr;   // the class behind the class-kind functions
    int32_t fileCapacity = 0;
    CExtensionFile** files = nullptr;
    int32_t fileCount = 0;

    // Draws one value from the game's random numbers for the folder name.
    CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;
    virtual ~CExtensionPackage();
    void SetName(const char* text);
    void SetFolderName(const char* text);
    void SetClassName(const char* text);
    bool ResizeFiles(int count);  // false when the list cannot grow
    CExtensionFile* GetFile(int index) const;  // null outside 0 .. count - 1
    // The first function of that name (byte for byte), files and functions
    // in order; null when none.
    CExtensionFunction* FindFunction(const char* text) const;
};
