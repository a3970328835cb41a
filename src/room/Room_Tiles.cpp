// Running legacy tiles of a room: one array kept in descending depth for
// drawing (re-sorted lazily by SortTiles), addressed by tile id from outside
// and by index inside, with the index found last as a one-entry cache. Ids
// come from Room_LastTileId and are never reused within a run.
#include "core/MemoryManager.h"
#include "room/Room.h"

// Keeps a room's tiles in one growing array and edits them by layer, where a layer is the set of
// tiles sharing an exact depth. Adding appends and changing a layer's depth rewrites it in place,
// so either can break the descending order until SortTiles runs. The deleting methods go through
// RemoveTiles, which moves later tiles down, so an index held across a deletion may name another
// tile.
static const int TILE_CAPACITY_STEP = 10;

static bool Contains(const RoomTile& tile, float x, float y)
{
    // The right and bottom edges are excluded: a tile at x 32, 16 wide at scale 2, holds 32 up to
    // but not including 64, so tiles side by side do not share a point.
    return x >= tile.x && x < tile.x + (float)tile.width * tile.xscale && y >= tile.y &&
           y < tile.y + (float)tile.height * tile.yscale;
}

// Keeps the tiles the test refuses, in order; frees the array when none is left.
template <class Remove>
static void RemoveTiles(CRoom* room, Remove remove)
{
    int kept = 0;
    for (int i = 0; i < room->tileCount; i++) {
        if (!remove(room->tiles[i])) room->tiles[kept++] = room->tiles[i];
    }
    room->tileCount = kept;
    if (kept == 0) {
        MEMORY_FREE(room->tiles);
        room->tiles = nullptr;
        room->tileCapacity = 0;
    }
}

int CRoom::AddTile(const RoomTile& tile)
{
    if (tileCount >= tileCapacity) {
        if (!MEMORY_GROW(tiles, (size_t)tileCapacity + TILE_CAPACITY_STEP)) return -1;
        tileCapacity += TILE_CAPACITY_STEP;
    }
    tiles[tileCount] = tile;
    // Any id in the passed tile is replaced. The counter moves after the array has grown, so a
    // failed call uses up no id.
    tiles[tileCount].id = (int32_t)++Room_LastTileId;
    lastTileHit = tileCount;
    return tileCount++;
}

int CRoom::FindTileIndex(int id)
{
    // Deletions and sorting leave lastTileHit stale, so its range and id are checked before it is
    // trusted.
    if (lastTileHit >= 0 && lastTileHit < tileCount && tiles[lastTileHit].id == id) return lastTileHit;
    for (int i = 0; i < tileCount; i++) {
        if (tiles[i].id == id) {
            lastTileHit = i;
            return i;
        }
    }
    return -1;
}

void CRoom::DeleteTile(int index)
{
    if (index < 0 || index >= tileCount) return;
    int i = 0;
    // Counts calls to find the index, so RemoveTiles must test each tile exactly once and in
    // order.
    RemoveTiles(this, [&](const RoomTile&) { return i++ == index; });
}

void CRoom::HideTileLayer(float depth)
{
    for (int i = 0; i < tileCount; i++) {
        if (tiles[i].depth == depth) tiles[i].visible = 0;
    }
}

void CRoom::ShowTileLayer(float depth)
{
    for (int i = 0; i < tileCount; i++) {
        if (tiles[i].depth == depth) tiles[i].visible = 1;
    }
}

void CRoom::DeleteTileLayer(float depth)
{
    RemoveTiles(this, [&](const RoomTile& tile) { return tile.depth == depth; });
}

void CRoom::ShiftTileLayer(float depth, float dx, float dy)
{
    for (int i = 0; i < tileCount; i++) {
        if (tiles[i].depth != depth) continue;
        tiles[i].x += dx;
        tiles[i].y += dy;
    }
}

int CRoom::FindTileAt(float depth, float x, float y)
{
    int found = -1;
    float nearest = 0;
    for (int i = 0; i < tileCount; i++) {
        const RoomTile& tile = tiles[i];
        if (tile.depth != depth || !Contains(tile, x, y)) continue;
        float dx = tile.x + (float)tile.width * tile.xscale * 0.5f - x;
        float dy = tile.y + (float)tile.height * tile.yscale * 0.5f - y;
        float distance = dx * dx + dy * dy;
        // The nearest centre wins, and a tie keeps the lower index.
        if (found < 0 || distance < nearest) {
            found = i;
            nearest = distance;
        }
    }
    return found;
}

void CRoom::DeleteTileAt(float depth, float x, float y)
{
    RemoveTiles(this, [&](const RoomTile& tile) { return tile.depth == depth && Contains(tile, x, y); });
}

void CRoom::SetTileLayerDepth(float depth, float newDepth)
{
    for (int i = 0; i < tileCount; i++) {
        if (tiles[i].depth == depth) tiles[i].depth = newDepth;
    }
}

void CRoom::SortTiles()
{
    bool sorted = true;
    for (int i = 0; i + 1 < tileCount && sorted; i++) sorted = tiles[i].depth >= tiles[i + 1].depth;
    if (sorted) return;
    // Insertion sort with a strict comparison, so tiles of equal depth keep their order: depths
    // 10, 30, 20 become 30, 10, 20 and then 30, 20, 10.
    for (int i = 1; i < tileCount; i++) {
        RoomTile tile = tiles[i];
        int j = i;
        for (; j > 0 && tiles[j - 1].depth < tile.depth; j--) tiles[j] = tiles[j - 1];
        tiles[j] = tile;
    }
}
