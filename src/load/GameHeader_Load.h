// Header loading: the pre-scan's and the chunk loop's handling of the general
// header (data/GameHeader.h), with what they set in the layers above the
// record. Game thread only.
#pragma once

struct FormChunk;

// The pre-scan's reading: the record, then the object model and external
// call flags of its info flags. False when the chunk is damaged.
bool GameHeader_PreScan(const FormChunk* chunk);
// The chunk loop's handler for GEN8, GEN7 and GENL.
bool GEN8_Load(const FormChunk* chunk);
