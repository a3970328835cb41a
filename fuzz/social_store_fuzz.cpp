// The social service's store file read from any bytes: a text that is no
// object gives nothing; an object keeps only what the service could have
// made (player ids and names within the limit, at most the limit's count of
// entries per table).
#include <json-c/json.h>

#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzTarget.h"
#include "platform/SocialService.h"

static void CheckTable(json_object* player, const char* name)
{
    json_object* table = nullptr;
    if (!json_object_object_get_ex(player, name, &table) || !json_object_is_type(table, json_type_object)) return;
    if (json_object_object_length(table) > SOCIAL_ENTRIES_MAX) abort();
    json_object_object_foreach(table, key, value)
    {
        (void)value;
        if (strlen(key) > SOCIAL_NAME_MAX) abort();
    }
}

LC_FUZZ_TARGET(social_store)
{
    json_object* root = SocialService_ParseStore((const char*)data, (int)size);
    if (root == nullptr) return 0;
    json_object* players = nullptr;
    if (json_object_object_get_ex(root, "players", &players) && json_object_is_type(players, json_type_object)) {
        json_object_object_foreach(players, id, player)
        {
            if (strlen(id) > SOCIAL_NAME_MAX || !json_object_is_type(player, json_type_object)) abort();
            CheckTable(player, "achievements");
            CheckTable(player, "scores");
        }
    }
    json_object_put(root);
    return 0;
}
