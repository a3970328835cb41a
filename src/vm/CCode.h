// Code objects: one compiled unit (event, timeline moment, room or instance
// creation code, script, global initialisation block) with its byte code in
// the loaded game data, its name, counts and start offset, and, with debug
// information, its source text and line table. Live code objects are on one
// list; room creation codes also sit in an index table. A code object never
// owns the code words; its VMBuffer records live as long as the loaded data
// (until Code_ReleaseBuffers), since a running frame may still use them.
#pragma once

#include <cstddef>

#include "core/RValue.h"
#include "vm/VMBuffer.h"

struct CInstance;

struct CCode {
    CCode* next;
    int kind;                // 1 for every code object
    const char* sourceText;  // "" for a bad index, null without debug info
    VMBuffer* byteCode;      // null for a bad index
    VMBuffer* lineTable;     // null without debug info
    const char* name;
    int codeIndex;
    int startOffset;
    int localsCount;
    int argumentCount;

    CCode(int codeIndex, int flag);
    virtual ~CCode();
    static CCode* Construct(int codeIndex, int flag);
};

extern CCode* Code_ListHead;
extern int Code_LiveCount;

// A new table slot holding code codeIndex (or none); -1 when the table cannot grow.
int Code_Create(int codeIndex, int flag);
CCode* Code_Get(int tableIndex);
int Code_TableCapacity();
void Code_ClearTable();  // deletes the table's code objects and the table
// Deletes every code object on the list, the table's with them (the end of a
// game: nothing may still run or point at one).
void Code_DeleteList();

int Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag);
int Code_ExecuteEvent(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag);
int Code_ExecuteScript(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag);

// Deletes every VMBuffer record that code objects made (the loaded data is
// going away; the code words themselves are not touched).
void Code_ReleaseBuffers();

void* Code_Alloc(size_t size);
void* Code_Realloc(void* block, size_t size);
void Code_Free(void* block);
