// Small support utilities: reading a comma-separated file into rows and
// fields, the '#' line-break rule for shown texts, environment variables and
// the vertex byte-swap flag.
#pragma once

#include <cstdint>

// A CSV file cut into rows: text owns the bytes (line ends turned into zero
// bytes), rows points at each row's start. columns is the field count of row
// 0 (1 + its separating commas outside quotes); fields counts the fields
// the file itself holds at most (its rows plus its commas). Free with
// Support_FreeCSVRows.
struct CSVRows {
    char* text;
    char** rows;
    int32_t rowCount;
    int32_t columns;
    int64_t fields;
};

// Reads the file (save area, else bundle) and cuts it into rows; a row ends at
// each LF or CR (CR LF is one line end) and text after the last line end is
// not a row. False when the file is missing, empty or has no line end.
bool Support_ReadCSVRows(const char* name, CSVRows* csv);
// The same cut of a text already in memory (length bytes, or up to a zero byte).
bool Support_CutCSVRows(const char* block, int length, CSVRows* csv);
void Support_FreeCSVRows(CSVRows* csv);

// Receives the text of field column of row row (valid during the call).
typedef void (*CSVFieldProc)(void* user, int32_t column, int32_t row, const char* field);

// Splits each row into fields with the quote rules ("" inside quotes is one
// quote, commas inside quotes belong to the field) and hands every field with
// column < width and row < height to store.
void Support_ParseCSVFields(char** rows, int32_t rowCount, int32_t width, int32_t height, CSVFieldProc store,
                            void* user);

// Fills the grid behind handle from the rows: every field inside the grid
// becomes a string cell; cells no field reaches keep what they held. 0 when
// the handle is not a grid, else 1 (also for no rows).
int32_t Support_ParseCSVRows(char** rows, int32_t rowCount, int32_t handle);
// The most cells a grid made from a file of that many fields may have: a
// first row far wider than the rest must not make a grid out of all
// proportion to the file.
int64_t Support_CSVGridLimit(int64_t fields);
// A new grid (columns of row 0 by rows) filled from the rows; its handle, or
// -1 when no grid could be made: a grid beyond Support_CSVGridLimit or one
// the memory cannot hold is refused with a runtime error naming the file.
int32_t Support_MakeCSVGrid(const CSVRows* csv, const char* name);
// Reads the file into a new grid (columns of row 0 by rows) and returns its
// handle; -1 when the file is missing, yields no row or makes no grid.
int32_t Support_LoadCSV(const char* name);

// Rewrites a zero-terminated UTF-8 text in place: '#' becomes a carriage
// return, a backslash before '#' gives a plain '#'. Returns the number of
// characters (code points) it now holds; 0 for null.
int32_t Text_HashToNewline(char* text);

// A new copy of the variable's value (the caller frees it), or null when unset.
char* GetEnvironmentVariable(const char* name);

// Vertex data never needs byte-swapping on this platform.
bool Support_NeedsByteSwap();
