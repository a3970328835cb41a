// Saved games: see the header.
#include "world/Game_Save.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/GameHeader.h"
#include "data/GameImage.h"
#include "io/Buffer_Manager.h"
#include "io/RValue_Save.h"
#include "room/Room.h"
#include "room/Room_Layers.h"
#include "vm/VariableAccess.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/InputState.h"
#include "world/Run.h"
#include "world/Run_Globals.h"
#include "world/SavedGameStream.h"

namespace {

// Writes the running game into a buffer and restores it from one. Loading has two stages: the
// whole save is first read into temporaries and checked, and only then are the globals and rooms
// of the running game replaced, so a damaged save leaves the game as it was. Game_SaveToBuffer,
// ReadHeader and the rest of Game_LoadBuffer must agree on the order and type of the fields.
// Game_Load and Game_LoadFromBuffer only queue a buffer; Game_ApplyQueuedLoad does the loading
// later.
const int SAVE_FILE_BUFFER_SIZE = 131072;
const int SAVED_FIELD_MIN_BYTES = 4;

// The load waiting for the next step: a buffer of the script buffer table,
// owned by the runner when a file was read into it, held so that a buffer
// made in its slot after a delete is never loaded from or deleted.
BufferRef g_queuedRef = {-1, 0};
// Decides two things: whether Game_ApplyQueuedLoad deletes the buffer afterwards, and whether a
// new request is turned away. A queued script buffer is simply replaced by the next request.
bool g_queuedOwned = false;

// A missing caption is saved as empty text, and SetCaption turns empty text back into no caption
// on loading.
const char* CaptionText(const RefCountedString* caption)
{
    return caption != nullptr && caption->text != nullptr ? caption->text : "";
}

// The game globals of the header, read before anything is applied.
struct SavedHeader {
    int32_t roomIndex, newRoom, transition, score, lives, cursorSprite, stepCounter;
    bool showScore, scoreDisplaySet, showLives, showHealth, automaticDrawing;
    double health;
    // Owned by the header and released through FreeCaptions. The struct must start zeroed, because
    // FreeCaptions goes over all three even when reading stopped before the later ones.
    char* captions[3];  // score, lives, health
};

void FreeCaptions(SavedHeader& header)
{
    for (char*& caption : header.captions) {
        MEMORY_FREE(caption);
        caption = nullptr;
    }
}

bool ReadHeader(SaveReader& in, SavedHeader& header)
{
    // Only an exact match of the version is accepted; there is no conversion from other layouts.
    if (in.S32() != SAVED_GAME_VERSION || !in.ok) return false;
    // Read to move past the field; the value is not kept.
    in.S32();  // game id
    header.roomIndex = in.S32();
    header.newRoom = in.S32();
    header.transition = in.S32();
    header.score = in.S32();
    header.showScore = in.Flag();
    header.scoreDisplaySet = in.Flag();
    header.captions[0] = in.Text();
    header.lives = in.S32();
    header.showLives = in.Flag();
    header.captions[1] = in.Text();
    header.health = in.Get(eBuffer_F64);
    header.showHealth = in.Flag();
    header.captions[2] = in.Text();
    header.cursorSprite = in.S32();
    header.stepCounter = in.S32();
    header.automaticDrawing = in.Flag();
    // The fields are not tested one by one: in.ok is looked at once, here. On failure some
    // captions may already have been read, and the caller frees them.
    return in.ok;
}

// Reads the global-variable block as GlobalVariables_Load will, keeping
// nothing; false when it does not fit this game or the data.
bool CheckGlobals(SaveReader& in)
{
    int32_t count = in.S32();
    if (!in.ok) return false;
    // The counts must be equal: a save with 120 globals is refused by a game that has 121.
    if (count != VARI_GlobalCount) {
        dbg_csol->Output("Save game format has changed\n");
        return false;
    }
    for (int32_t i = 0; i < count; i++) {
        RValue value = {{0}, 0, KIND_UNDEFINED};
        // This reads from the buffer directly and not through the SaveReader, so its own return
        // value has to be tested.
        bool read = RValue_ReadFromBuffer(&value, in.buffer);
        // Released before the test, so a value whose reading failed is let go too.
        RValue_Release(&value);
        if (!read) return false;
    }
    int32_t flags = in.Count(SAVED_FIELD_MIN_BYTES);
    for (int32_t i = 0; i < flags && in.ok; i++) in.S32();
    return in.ok;
}

void SetCaption(RefCountedString** caption, const char* text)
{
    if (text == nullptr || text[0] == 0) {
        Run_SetCaption(caption, nullptr);
        return;
    }
    // The temporary value serves only to turn the text into a counted string. It gives up its
    // reference right after the call, so the caption has to hold its own.
    RValue value = {{0}, 0, KIND_UNDEFINED};
    RValue_SetString(&value, text);
    Run_SetCaption(caption, value.pRefString);
    RValue_Release(&value);
}

void ApplyHeader(const SavedHeader& header)
{
    // Sets the index only; the Current_Room pointer follows in Game_LoadBuffer once the loaded
    // rooms are in place.
    Current_Room_Index = header.roomIndex;
    New_Room = header.newRoom;
    Run_TransitionKind = header.transition;
    Run_Score = header.score;
    Run_ShowScore = header.showScore;
    Run_ScoreDisplaySet = header.scoreDisplaySet;
    SetCaption(&Run_CaptionScore, header.captions[0]);
    Run_Lives = header.lives;
    Run_ShowLives = header.showLives;
    SetCaption(&Run_CaptionLives, header.captions[1]);
    Run_Health = header.health;
    Run_ShowHealth = header.showHealth;
    SetCaption(&Run_CaptionHealth, header.captions[2]);
    Run_CursorSprite = header.cursorSprite;
    Run_StepCounter = header.stepCounter;
    Run_AutomaticDrawing = header.automaticDrawing;
}

// Used both for the half-read rooms of a failed load and for the old rooms of the running game.
void FreeRooms(RoomArray& rooms) { RoomArray_SetLength(&rooms, 0); }

// The instances of the current room join the game's lookups; a deactivated
// one stays off its object's lists until it is activated.
void TakeUpCurrentRoom()
{
    if (Current_Room == nullptr) return;
    for (CInstance* head : {Current_Room->activeHead, Current_Room->inactiveHead}) {
        for (CInstance* instance = head; instance != nullptr; instance = instance->next) {
            // An instance whose id is already known is skipped entirely, so it is not linked to
            // its object or layer twice. An entry left from the old game under the same id would
            // therefore keep a loaded instance out.
            if (InstanceIdMap_Find(instance->id) != nullptr) continue;
            if (instance->object != nullptr && !instance->deactivated) SLinkedList_Add(instance->object, instance);
            InstanceIdMap_Add(instance);
            Layers_AddInstance(Current_Room, instance);
        }
    }
}

}  // namespace

void Game_SaveToBuffer(IBuffer* buffer)
{
    SaveWriter out{buffer};
    out.S32(SAVED_GAME_VERSION);
    out.S32((int32_t)GameHeader_GameId());
    out.S32(Current_Room_Index);
    out.S32(New_Room);
    out.S32(Run_TransitionKind);
    out.S32(Run_Score);
    out.Flag(Run_ShowScore);
    out.Flag(Run_ScoreDisplaySet);
    IBuffer::WriteString(buffer, CaptionText(Run_CaptionScore));
    out.S32(Run_Lives);
    out.Flag(Run_ShowLives);
    IBuffer::WriteString(buffer, CaptionText(Run_CaptionLives));
    out.Put(eBuffer_F64, Run_Health);
    out.Flag(Run_ShowHealth);
    IBuffer::WriteString(buffer, CaptionText(Run_CaptionHealth));
    out.S32(Run_CursorSprite);
    out.S32(Run_StepCounter);
    out.Flag(Run_AutomaticDrawing);
    GlobalVariables_Save(buffer);
    // Counts the empty slots too, since Current_Room_Index refers to positions in this array.
    out.S32(Room_Running.count);
    out.S32((int32_t)Room_LastInstanceId);
    out.S32((int32_t)Room_LastTileId);
    for (int i = 0; i < Room_Running.count; i++) {
        CRoom* room = Room_Running.rooms[i];
        // One flag per slot keeps the positions: with slot 1 of 3 empty the flags are 1, 0, 1, and
        // room data follows only the first and the last.
        out.Flag(room != nullptr);
        if (room != nullptr) room->Serialise(buffer);
    }
    IO_VirtualKeysSave(buffer);
}

int Game_SaveBuffer(int index)
{
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) return 0;
    Game_SaveToBuffer(buffer);
    return 1;
}

void Game_Save(const char* name)
{
    // Starts at 128 KiB and grows when a game needs more.
    auto* buffer = new Buffer_Standard(SAVE_FILE_BUFFER_SIZE, eBuffer_Grow, 1);
    Game_SaveToBuffer(buffer);
    // Writes the bytes used, not the buffer's capacity.
    if (!LoadSave_WriteFile(name, buffer->data, buffer->usedSize)) {
        dbg_csol->Output("WARNING: Game save failed, %s not written\n", name != nullptr ? name : "");
    }
    delete buffer;
}

bool Game_LoadBuffer(IBuffer* buffer)
{
    SaveReader in{buffer};
    SavedHeader header = {};
    if (!ReadHeader(in, header)) {
        FreeCaptions(header);
        return false;
    }
    // The globals are gone through twice, once to check them and once to load them, so their start
    // is remembered.
    int globalsAt = buffer->position;
    bool ok = CheckGlobals(in);
    // After a failed check the count is 0 and the two reads below yield nothing that is used, as
    // ok stays false.
    int32_t count = ok ? in.Count(SAVED_FIELD_MIN_BYTES) : 0;
    uint32_t lastInstanceId = (uint32_t)in.S32();
    uint32_t lastTileId = (uint32_t)in.S32();
    ok = ok && in.ok;
    RoomArray rooms = {};
    ok = ok && RoomArray_SetLength(&rooms, count);
    for (int32_t i = 0; ok && i < count; i++) {
        // A false flag is either an empty slot or a failed read; in.ok tells which. An empty slot
        // stays null.
        if (!in.Flag()) {
            ok = in.ok;
            continue;
        }
        // Stored in the array before it is read, so FreeRooms also reaches a room whose reading
        // fails halfway.
        rooms.rooms[i] = new CRoom();
        ok = rooms.rooms[i]->DeSerialise(buffer);
    }
    // A game runs in a room: the saved current room must be among the rooms.
    ok = ok && header.roomIndex >= 0 && header.roomIndex < count && rooms.rooms[header.roomIndex] != nullptr;
    // The virtual keys come last and change nothing unless they are whole.
    if (!ok || !IO_VirtualKeysLoad(buffer)) {
        FreeRooms(rooms);
        FreeCaptions(header);
        return false;
    }

    // Everything was there: apply it.
    ApplyHeader(header);
    FreeCaptions(header);
    // The position after the virtual keys is kept, because loading the globals moves the buffer
    // back; it is restored so that the buffer ends up behind the saved game.
    int end = buffer->position;
    buffer->Seek(0, globalsAt);
    GlobalVariables_Load(buffer);
    buffer->Seek(0, end);
    // The old rooms go first, then the pointer into them and the object lists that named their
    // instances. The new rooms may be taken up only after that.
    FreeRooms(Room_Running);
    Current_Room = nullptr;
    Object_ClearAllInstanceLists();
    // Copies the array's structure, so Room_Running now owns the loaded rooms and the local must
    // not be freed.
    Room_Running = rooms;
    // Continues the numbering from the save, so that new instances do not get ids the loaded ones
    // already have.
    Room_SetLastInstanceId(lastInstanceId);
    Room_SetLastTileId(lastTileId);
    Current_Room = Room_Running.rooms[Current_Room_Index];
    TakeUpCurrentRoom();
    // Changes still pending belong to the game just replaced and must not be carried out on the
    // loaded one.
    Run_ResetChangeLists();
    ActivationChangeList.count = 0;
    return true;
}

int Game_LoadFromBuffer(int index)
{
    // Only a load from a file blocks the queue; an earlier script buffer is overwritten below.
    if (g_queuedRef.index != -1 && g_queuedOwned) {
        dbg_csol->Output("WARNING: Load game being ignored due to load game already queued\n");
        return 0;
    }
    if (Buffer_Get(index) == nullptr) {
        dbg_csol->Output("WARNING: No buffer available for %d\n", index);
        return 0;
    }
    g_queuedRef = Buffer_Ref(index);
    g_queuedOwned = false;
    return 1;
}

void Game_Load(const char* name)
{
    if (name == nullptr) {
        dbg_csol->Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_SavePath(path, name);
    // A file in the save area takes precedence; the bundled one is the fallback.
    if (!LoadSave_SaveFileExists(name)) LoadSave_BundlePath(path, name);
    int length = 0;
    void* data = path[0] != 0 ? LoadSave_ReadFile(path, &length) : nullptr;
    if (data == nullptr) {
        dbg_csol->Output("WARNING: Game load failed, %s not found\n", path);
        return;
    }
    // An empty file still gets a buffer of 1 byte, but with usedSize 0.
    int index = Buffer_Create(length > 0 ? length : 1, eBuffer_Grow, 1);
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        dbg_csol->Output("WARNING: No buffer available for %d\n", index);
        MEMORY_FREE(data);
        return;
    }
    memcpy(buffer->data, data, (size_t)length);
    // memcpy goes past the buffer's own writing, so the used size has to be set by hand.
    buffer->usedSize = length;
    MEMORY_FREE(data);
    // The file has been read by now, so the buffer made for it must be deleted again; the load
    // queued first wins.
    if (g_queuedRef.index != -1 && g_queuedOwned) {
        dbg_csol->Output("WARNING: Load game being ignored due to load game already queued\n");
        Buffer_Delete(index);
        return;
    }
    g_queuedRef = Buffer_Ref(index);
    g_queuedOwned = true;
}

void Game_ApplyQueuedLoad()
{
    if (g_queuedRef.index == -1) return;
    BufferRef queued = g_queuedRef;
    bool owned = g_queuedOwned;
    // The queue is emptied before loading, so a damaged save is tried once and not again at every
    // step.
    g_queuedRef = BufferRef{-1, 0};
    g_queuedOwned = false;
    // The game may have deleted its buffer meanwhile: then nothing is loaded.
    IBuffer* buffer = Buffer_GetRef(queued);
    if (buffer != nullptr) {
        int start = buffer->position;
        // Reads from the first byte, wherever the script left the position.
        buffer->Seek(0, 0);
        if (!Game_LoadBuffer(buffer)) {
            dbg_csol->Output("WARNING: Game load failed, the saved game is damaged or of another version\n");
            // A script's buffer gets its position back after a failure; an owned one is deleted
            // below anyway. After a success the position stays behind the saved game.
            if (!owned) buffer->Seek(0, start);
        }
    }
    if (owned) Buffer_DeleteRef(queued);
}
