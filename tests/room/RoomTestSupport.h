// Rooms for tests: a ROOM chunk from the game-file writer loaded straight
// into the room table, without the rest of the loader.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/ChunkReader.h"
#include "data/GameImage.h"
#include "gamebuild/GameFile.h"
#include "room/Room.h"

namespace roomtest {

// The image the last chunk came from: loaded rooms copy what they keep, so it
// only has to live through the load.
inline std::vector<uint8_t>& Image()
{
    static std::vector<uint8_t> bytes;
    return bytes;
}

// Loads the rooms into the table (replacing it); the handler's result.
inline bool LoadRooms(const std::vector<gamebuild::FileRoom>& rooms, int bytecodeVersion = 16)
{
    gamebuild::GameFile file;
    file.bytecodeVersion = bytecodeVersion;
    file.rooms = rooms;
    std::vector<uint8_t>& bytes = Image();
    bytes = file.Build();
    uint32_t at = file.chunkOffsets.at("ROOM");
    uint32_t size;
    memcpy(&size, &bytes[at + 4], 4);
    FormChunk chunk = {FormTag("ROOM"), bytes.data() + at + 8, size, bytes.data(), (uint32_t)bytes.size()};
    int saved = GameData_BytecodeVersion;
    GameData_BytecodeVersion = bytecodeVersion;
    bool loaded = Room_Load(&chunk);
    GameData_BytecodeVersion = saved;
    return loaded;
}

// Rooms that only have names.
inline bool LoadRoomNames(const std::vector<std::string>& names)
{
    std::vector<gamebuild::FileRoom> rooms(names.size());
    for (size_t i = 0; i < names.size(); i++) rooms[i].name = names[i];
    return LoadRooms(rooms);
}

// A layer record of the writer.
inline gamebuild::FileLayer MakeLayer(const std::string& name, int id, int kind, int depth)
{
    gamebuild::FileLayer layer;
    layer.name = name;
    layer.id = id;
    layer.kind = kind;
    layer.depth = depth;
    return layer;
}

// A room entry of the layer model with these layers.
inline gamebuild::FileRoom LayeredRoom(const std::string& name, const std::vector<gamebuild::FileLayer>& layers)
{
    gamebuild::FileRoom room;
    room.name = name;
    room.flags = 2u << 16;
    room.layerList = layers;
    return room;
}

}  // namespace roomtest
