// Completes the newest HTTP request by hand and runs its completion
// as the asynchronous phase would, keeping what its result map held.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "core/RValue.h"
#include "io/LoadSaveFOpen.h"

namespace downloadtest {

struct Outcome {
    int subtype = -1;
    std::vector<std::string> keys;        // in the map's order of the reals and texts below
    std::map<std::string, double> reals;
    std::map<std::string, std::string> texts;
};

inline Outcome Finish(int httpStatus, const std::vector<uint8_t>& body)
{
    Outcome outcome;
    HTTP_REQ_CONTEXT* request = AsyncRequestList;
    if (request == nullptr) return outcome;
    LoadSave_HttpComplete(body.empty() ? nullptr : body.data(), httpStatus, nullptr, request->id, (int)body.size(),
                          nullptr);
    AsyncRequest_Unlink(request);
    int32_t map = -1;
    outcome.subtype = request->process(request, request->userData, &map);
    if (CDS_Map* result = DS_GetMap(map)) {
        for (const char* key : {"filename", "id", "http_status", "status"}) {
            RValue k = {};
            RValue_InitString(&k, key);
            MapEntry* entry = result->Find(&k);
            RValue_Release(&k);
            if (entry == nullptr) continue;
            outcome.keys.push_back(key);
            if (RValue_Kind(&entry->value) == KIND_STRING) {
                outcome.texts[key] = entry->value.pRefString->text;
            } else {
                outcome.reals[key] = entry->value.val;
            }
        }
        DS_MapDestroy(map);
    }
    if (request->cleanup) request->cleanup(request);
    delete request;
    return outcome;
}

}  // namespace downloadtest
