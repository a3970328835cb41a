// The asynchronous events the audio engine posts, taken off the request
// list in the order posted: each one's subtype and its map as text.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "core/RValue.h"
#include "io/LoadSaveFOpen.h"

namespace audiotest {

struct PostedEvent {
    int subtype;
    std::map<std::string, std::string> values;  // reals as %g
};

inline std::string Text(const RValue& value)
{
    if ((value.kind & 0xFFFFFF) == KIND_STRING) return value.pRefString->text ? value.pRefString->text : "";
    char number[64];
    snprintf(number, sizeof number, "%g", value.val);
    return number;
}

// Takes every request off the list as its drain would (the map after its
// event, then the clean-up).
inline std::vector<PostedEvent> TakeEvents()
{
    std::vector<PostedEvent> events;
    while (HTTP_REQ_CONTEXT* request = AsyncRequestList) {
        AsyncRequest_Unlink(request);
        int32_t map = -1;
        PostedEvent event;
        event.subtype = request->process(request, request->userData, &map);
        if (CDS_Map* record = DS_GetMap(map)) {
            for (RValue* key = record->FindFirst(); key; key = record->FindNext(key)) {
                event.values[Text(*key)] = Text(record->Find(key)->value);
            }
        }
        DS_MapDestroy(map);
        if (request->cleanup) request->cleanup(request);
        delete request;
        events.push_back(event);
    }
    return events;
}

}  // namespace audiotest
