// Support utilities. The CSV reader works on its own zero-terminated copy of
// the file, and the field parser on one row at a time with a field buffer as
// long as the row, so no access can leave either. The grid's size comes from
// the first row's width and the row count, so it is held to a multiple of the
// fields the file really has.
#include "core/Support_Various.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/CDS_Grid.h"
#include "core/DS_Core.h"
#include "core/Error.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/UTF8.h"

static void CountColumn(void* user, int32_t column, int32_t, const char*) { *(int32_t*)user = column + 1; }

bool Support_ReadCSVRows(const char* name, CSVRows* csv)
{
    memset(csv, 0, sizeof *csv);
    int length = 0;
    char* block = (char*)LoadSave_ReadSaveOrBundleFile(name, &length);
    if (block == nullptr) return false;
    bool cut = Support_CutCSVRows(block, length, csv);
    MemoryManager_Free(block);
    return cut;
}

bool Support_CutCSVRows(const char* block, int length, CSVRows* csv)
{
    memset(csv, 0, sizeof *csv);
    if (block == nullptr || length <= 0) return false;
    // The text ends at its first zero byte.
    size_t size = strnlen(block, (size_t)length);
    char* text = (char*)MemoryManager_Alloc(size + 1, __FILE__, __LINE__, true);
    if (text == nullptr) return false;
    memcpy(text, block, size);

    int32_t lineEnds = 0;
    int64_t commas = 0;
    for (size_t i = 0; i < size; i++) {
        if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) lineEnds++;
        if (text[i] == ',') commas++;
    }
    char** rows = lineEnds ? (char**)MemoryManager_Alloc(sizeof(char*) * (size_t)lineEnds, __FILE__, __LINE__, true)
                           : nullptr;
    if (rows == nullptr) {
        MemoryManager_Free(text);
        return false;
    }

    // Every line-end byte becomes a zero byte; a row starts after each line
    // end (after the LF of a CR LF), so a last line without one is no row.
    rows[0] = text;
    int32_t seen = 0;
    for (size_t i = 0; i < size; i++) {
        char c = text[i];
        if (c != '\r' && c != '\n') continue;
        text[i] = '\0';
        if (c == '\r' && i + 1 < size && text[i + 1] == '\n') text[++i] = '\0';
        seen++;
        if (seen < lineEnds) rows[seen] = text + i + 1;
    }

    csv->text = text;
    csv->rows = rows;
    csv->rowCount = lineEnds;
    csv->fields = lineEnds + commas;
    Support_ParseCSVFields(rows, 1, INT32_MAX, 1, CountColumn, &csv->columns);
    return true;
}

void Support_FreeCSVRows(CSVRows* csv)
{
    MemoryManager_Free(csv->rows);
    MemoryManager_Free(csv->text);
    memset(csv, 0, sizeof *csv);
}

void Support_ParseCSVFields(char** rows, int32_t rowCount, int32_t width, int32_t height, CSVFieldProc store,
                            void* user)
{
    for (int32_t i = 0; i < rowCount; i++) {
        const char* row = rows[i] ? rows[i] : "";
        size_t rowLength = strlen(row);
        char* field = (char*)MemoryManager_Alloc(rowLength + 1, __FILE__, __LINE__, true);
        if (field == nullptr) return;
        size_t used = 0;
        int32_t column = 0;
        bool inQuotes = false;
        bool atFieldStart = true;
        // A lone quote inside a field waits for its partner; the state runs on
        // across the fields of the row.
        bool pendingQuote = false;
        auto storeField = [&]() {
            field[used] = '\0';
            if (column < width && i < height) store(user, column, i, field);
            used = 0;
        };
        for (size_t p = 0; p < rowLength; p++) {
            char c = row[p];
            if (c == '"') {
                char next = row[p + 1];
                if (inQuotes && (next == '\0' || next == ',')) {
                    inQuotes = false;
                } else if (atFieldStart) {
                    inQuotes = true;
                } else if (pendingQuote) {
                    field[used++] = '"';
                    pendingQuote = false;
                } else {
                    pendingQuote = true;
                }
            } else if (c == ',' && !inQuotes) {
                storeField();
                column++;
                atFieldStart = true;
                continue;
            } else {
                field[used++] = c;
            }
            atFieldStart = false;
        }
        storeField();
        MemoryManager_Free(field);
    }
}

static void StoreGridField(void* user, int32_t column, int32_t row, const char* field)
{
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = KIND_UNDEFINED;
    RValue_SetString(&value, field);
    DS_Grid_SetValue((CDS_Grid*)user, column, row, &value);
    RValue_Release(&value);
}

int32_t Support_ParseCSVRows(char** rows, int32_t rowCount, int32_t handle)
{
    CDS_Grid* grid = g_DSGridTable.Get(handle);
    if (grid == nullptr) return 0;
    Support_ParseCSVFields(rows, rowCount, grid->width, grid->height, StoreGridField, grid);
    return 1;
}

// A grid up to this many times the file's fields, and any grid up to the
// floor, is made: files whose first row is wider than the others stay readable.
static const int64_t CSV_GRID_SLACK = 16;
static const int64_t CSV_GRID_FLOOR = 1 << 16;

int64_t Support_CSVGridLimit(int64_t fields)
{
    int64_t limit = fields < INT32_MAX ? fields * CSV_GRID_SLACK : (int64_t)INT32_MAX * CSV_GRID_SLACK;
    return limit > CSV_GRID_FLOOR ? limit : CSV_GRID_FLOOR;
}

// The runtime error of a refused grid: -1.
static int32_t RefuseGrid(const char* name, const char* why, const CSVRows* csv)
{
    char message[512];
    snprintf(message, sizeof message, "load_csv - %s: %s %d x %d", name != nullptr ? name : "", why, csv->columns,
             csv->rowCount);
    Error_Report(message, 0);
    return -1;
}

int32_t Support_MakeCSVGrid(const CSVRows* csv, const char* name)
{
    int64_t cells = (int64_t)csv->columns * csv->rowCount;
    if (cells > Support_CSVGridLimit(csv->fields) || !DS_Grid_SizeFits(csv->columns, csv->rowCount))
        return RefuseGrid(name, "the file's fields are too few for a grid of", csv);
    int32_t handle = DS_Grid_Create(csv->columns, csv->rowCount);
    CDS_Grid* grid = g_DSGridTable.Get(handle);
    if (grid != nullptr && (grid->width != csv->columns || grid->height != csv->rowCount)) {
        delete g_DSGridTable.Remove(handle);
        return RefuseGrid(name, "not enough memory for a grid of", csv);
    }
    if (Support_ParseCSVRows(csv->rows, csv->rowCount, handle) == 0) {
        delete g_DSGridTable.Remove(handle);
        handle = -1;
    }
    return handle;
}

int32_t Support_LoadCSV(const char* name)
{
    CSVRows csv;
    if (!Support_ReadCSVRows(name, &csv)) return -1;
    int32_t handle = Support_MakeCSVGrid(&csv, name);
    Support_FreeCSVRows(&csv);
    return handle;
}

int32_t Text_HashToNewline(char* text)
{
    if (text == nullptr) return 0;
    const char* read = text;
    char* write = text;
    int32_t count = 0;
    uint32_t previous = 0;
    while (*read) {
        const char* start = read;
        uint32_t c = UTF8_NextChar(&read);
        if (c == '#' && previous == '\\') {
            // The backslash already written becomes the '#' it escaped.
            write[-1] = '#';
            previous = '#';
            continue;
        }
        if (c == '#') {
            *write++ = '\r';
        } else if (UTF8_CharSize(c) > read - start) {
            // A sequence cut short by the terminator stays as it was, so the
            // text never grows.
            memmove(write, start, (size_t)(read - start));
            write += read - start;
        } else {
            UTF8_EncodeChar(&write, c);
        }
        previous = c;
        count++;
    }
    *write = '\0';
    return count;
}

char* GetEnvironmentVariable(const char* name)
{
    const char* value = name ? getenv(name) : nullptr;
    return value ? VM_StrDup(value) : nullptr;
}

bool Support_NeedsByteSwap() { return false; }
