// Skeleton data from its JSON form: the skeleton's size, bones (parents
// before children), slots, skins with their attachments, events and
// animations. Every name it refers to must exist and every array must have
// the length its use needs (whole vertices, whole triangles, indices in
// range), or the read fails with the reader's error set and nothing made.
// Positions and lengths are multiplied by the reader's scale.
#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "skeleton/SkeletonRuntime.h"

// Turns JSON text into a spSkeletonData by parsing it into a json-c tree and walking that tree
// section by section. A JsonRead passes through the Read functions and carries the reader for
// errors, the data being filled, the scale and the bone lookup. Bones, slots, skins, events and
// animations are read in that order, since later parts look up names and indices from earlier
// ones. A failing step records its message through Fail and returns false, which stops the rest,
// and the entry function then disposes the half-built data.
struct JsonRead {
    spSkeletonJson* json;
    spSkeletonData* data;
    float scale;
    // Bone names to indices, the first bone of a name winning; the names are
    // the bones' own copies. A skeleton can hold many bones, and parents,
    // slots and timelines all name them.
    std::unordered_map<std::string_view, int> boneIndices;
};

// The index of the bone read so far with that name; -1 for none.
static int BoneIndex(const JsonRead* read, const char* name)
{
    // A string_view cannot be built from a null pointer, so a missing name must be answered before
    // the lookup.
    if (name == nullptr) return -1;
    auto found = read->boneIndices.find(name);
    return found == read->boneIndices.end() ? -1 : found->second;
}

// Replaces the reader's error with message and detail joined; a null message only clears it. The
// text is copied because detail often points into the JSON tree, which is released before the
// caller sees the error. Detail must not point into the old error, which is freed first.
static void SetError(spSkeletonJson* self, const char* message, const char* detail)
{
    MEMORY_FREE(self->error);
    self->error = nullptr;
    if (message == nullptr) return;
    if (detail == nullptr) detail = "";
    size_t length = strlen(message) + strlen(detail) + 1;
    self->error = (char*)MEMORY_ALLOC(length);
    snprintf(self->error, length, "%s%s", message, detail);
}

// Fails the read with message and detail; always false.
static bool Fail(JsonRead* read, const char* message, const char* detail = nullptr)
{
    SetError(read->json, message, detail);
    return false;
}

// ---- values

// A member of an object, null when absent, null or the object is not one.
static json_object* Member(json_object* object, const char* key)
{
    json_object* value = nullptr;
    // Array items and entries of the wrong type reach this unchecked, so a null or non-object node
    // has to answer as if the key were absent.
    if (object == nullptr || !json_object_is_type(object, json_type_object)) return nullptr;
    if (!json_object_object_get_ex(object, key, &value)) return nullptr;
    return value;
}

// Only JSON numbers count. A numeric string such as "5" or a boolean does not, and the caller's
// fallback or error applies.
static bool IsNumber(json_object* value)
{
    return value != nullptr && (json_object_is_type(value, json_type_double) || json_object_is_type(value, json_type_int));
}

// A value of the wrong type is treated like an absent one and gives the fallback, not an error.
static float Number(json_object* object, const char* key, float fallback)
{
    json_object* value = Member(object, key);
    return IsNumber(value) ? (float)json_object_get_double(value) : fallback;
}

// A real as an int, saturated (NaN gives 0).
static int ToInt(double real)
{
    // NaN is the one value that differs from itself. It has to be caught first, as both range
    // tests below are false for it and the cast would be undefined.
    if (!(real == real)) return 0;
    // The limits are tested before the cast because converting an out-of-range double to int is
    // undefined. So 3e9 gives 2147483647, while -2.7 passes both tests and is cut toward zero to
    // -2.
    if (real <= INT32_MIN) return INT32_MIN;
    if (real >= INT32_MAX) return INT32_MAX;
    return (int)real;
}

static int Integer(json_object* object, const char* key, int fallback)
{
    json_object* value = Member(object, key);
    return IsNumber(value) ? ToInt(json_object_get_double(value)) : fallback;
}

// Takes true and false as well as numbers, where anything but 0 is true.
static bool Boolean(json_object* object, const char* key, bool fallback)
{
    json_object* value = Member(object, key);
    if (value != nullptr && json_object_is_type(value, json_type_boolean)) return json_object_get_boolean(value);
    return IsNumber(value) ? json_object_get_double(value) != 0 : fallback;
}

// The text belongs to the JSON tree, or is the fallback, so whatever must outlive the read has to
// be copied, as the callers do with VM_StrDup.
static const char* String(json_object* object, const char* key, const char* fallback)
{
    json_object* value = Member(object, key);
    return value != nullptr && json_object_is_type(value, json_type_string) ? json_object_get_string(value) : fallback;
}

// "rrggbbaa" into r, g, b, a (0..1); false when it is not that.
static bool ParseColor(const char* text, float rgba[4])
{
    if (text == nullptr || strlen(text) != 8) return false;
    for (int i = 0; i < 4; i++) {
        // Two hex digits make one channel: "80" goes 0 * 16 + 8 = 8, then 8 * 16 + 0 = 128, and
        // 128 / 255 gives about 0.502.
        int value = 0;
        for (int j = 0; j < 2; j++) {
            char c = text[i * 2 + j];
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            // Channels before a bad digit are already written by then, so rgba is not to be used
            // after false.
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        rgba[i] = value / 255.0f;
    }
    return true;
}

// The object's "color" into rgba when it has one.
static bool ReadColor(JsonRead* read, json_object* object, float rgba[4])
{
    json_object* value = Member(object, "color");
    // Without a colour rgba keeps what the caller put there, which is opaque white in each caller.
    if (value == nullptr) return true;
    const char* text = json_object_is_type(value, json_type_string) ? json_object_get_string(value) : nullptr;
    if (!ParseColor(text, rgba)) return Fail(read, "Invalid color: ", text != nullptr ? text : "(not a string)");
    return true;
}

// The array member key, null when absent; false when it is there but not an array.
static bool ArrayMember(JsonRead* read, json_object* object, const char* key, json_object** array)
{
    *array = Member(object, key);
    // Absence is not an error here. The caller sees null and decides, as ReadBones does by failing
    // on it.
    if (*array == nullptr) return true;
    if (!json_object_is_type(*array, json_type_array)) return Fail(read, "Not an array: ", key);
    return true;
}

// The object member key and its entry count (0 when absent); false when it
// is there but not an object.
static bool ObjectEntries(JsonRead* read, json_object* object, const char* key, json_object** member, int* count)
{
    *count = 0;
    *member = Member(object, key);
    if (*member == nullptr) return true;
    if (!json_object_is_type(*member, json_type_object)) return Fail(read, "Not an object: ", key);
    *count = json_object_object_length(*member);
    return true;
}

// The numbers of an array (none when it is null) as doubles in a new block
// the caller frees; false when one is not a number.
static bool ReadNumbers(JsonRead* read, json_object* array, const char* what, double** values, int* count)
{
    *values = nullptr;
    *count = array != nullptr ? (int)json_object_array_length(array) : 0;
    // An empty or absent array gives a null block and a count of 0.
    if (*count == 0) return true;
    *values = (double*)MEMORY_ALLOC(sizeof(double) * (size_t)*count);
    for (int i = 0; i < *count; i++) {
        json_object* item = json_object_array_get_idx(array, (size_t)i);
        // The block stays in *values on failure, so the caller must free it in both cases.
        if (!IsNumber(item)) return Fail(read, "Not a number in ", what);
        (*values)[i] = json_object_get_double(item);
    }
    return true;
}

// The numbers of an array, each times scale, into a new block.
static bool ReadFloats(JsonRead* read, json_object* array, const char* what, float scale, float** values, int* count)
{
    // Goes through the doubles of ReadNumbers, which are freed here whatever the outcome. On
    // failure *values is null while *count may not be 0, so the pair is only good after true.
    double* numbers;
    bool good = ReadNumbers(read, array, what, &numbers, count);
    *values = good && *count > 0 ? (float*)MEMORY_ALLOC(sizeof(float) * (size_t)*count) : nullptr;
    for (int i = 0; good && i < *count; i++) (*values)[i] = (float)numbers[i] * scale;
    MEMORY_FREE(numbers);
    return good;
}

// The integers of an array, each in 0 .. limit - 1, into a new block.
static bool ReadIndices(JsonRead* read, json_object* array, const char* what, int limit, int** values, int* count)
{
    double* numbers;
    bool good = ReadNumbers(read, array, what, &numbers, count);
    *values = good && *count > 0 ? (int*)MEMORY_ALLOC(sizeof(int) * (size_t)*count) : nullptr;
    for (int i = 0; good && i < *count; i++) {
        // ToInt cuts fractions, so 2.9 counts as index 2, while huge values saturate and still
        // fail the range test. With a limit of 0 every index is refused.
        int value = ToInt(numbers[i]);
        good = value >= 0 && value < limit;
        if (!good) Fail(read, "Index out of range in ", what);
        (*values)[i] = value;
    }
    MEMORY_FREE(numbers);
    return good;
}

// ---- attachments

static bool ReadRegion(JsonRead* read, spRegionAttachment* region, json_object* map, const char* path)
{
    float scale = read->scale;
    region->path = VM_StrDup(path);
    region->x = Number(map, "x", 0) * scale;
    region->y = Number(map, "y", 0) * scale;
    region->scaleX = Number(map, "scaleX", 1);
    region->scaleY = Number(map, "scaleY", 1);
    region->rotation = Number(map, "rotation", 0);
    // The default of 32 is scaled too: with a scale of 0.5 an absent width becomes 16.
    region->width = Number(map, "width", 32) * scale;
    region->height = Number(map, "height", 32) * scale;
    float rgba[4] = {1, 1, 1, 1};
    if (!ReadColor(read, map, rgba)) return false;
    region->r = rgba[0], region->g = rgba[1], region->b = rgba[2], region->a = rgba[3];
    // Comes last, once position, scale, rotation and size are all in place.
    spRegionAttachment_updateOffset(region);
    return true;
}

// What both mesh kinds have past their vertices: triangles (whole, on the
// vertexCount vertices), colour, hull, edges and size.
template <typename Mesh>
static bool ReadMeshRest(JsonRead* read, Mesh* mesh, json_object* map, json_object* triangles, json_object* edges,
                         int vertexCount)
{
    // vertexCount counts vertices, not floats: a mesh with 8 coordinate floats passes 4, which
    // allows indices 0 to 3.
    if (!ReadIndices(read, triangles, "mesh triangles", vertexCount, &mesh->triangles, &mesh->trianglesCount))
        return false;
    // Three indices form one triangle; 7 indices leave 7 % 3 = 1 over and are refused.
    if (mesh->trianglesCount % 3 != 0) return Fail(read, "Partial triangle in mesh: ", mesh->super.name);
    float rgba[4] = {1, 1, 1, 1};
    if (!ReadColor(read, map, rgba)) return false;
    mesh->r = rgba[0], mesh->g = rgba[1], mesh->b = rgba[2], mesh->a = rgba[3];
    mesh->hullLength = Integer(map, "hull", 0);
    // Edges index the vertices' floats.
    if (!ReadIndices(read, edges, "mesh edges", vertexCount * 2, &mesh->edges, &mesh->edgesCount)) return false;
    mesh->width = Number(map, "width", 32) * read->scale;
    mesh->height = Number(map, "height", 32) * read->scale;
    return true;
}

// Reads an unweighted mesh, whose vertices are x, y pairs in one flat list. verticesCount counts
// floats, so 4 vertices give 8, and the uvs must have the same count, one u, v pair for each
// vertex. When this fails, ReadAttachment disposes the mesh with whatever blocks it holds by then.
static bool ReadMesh(JsonRead* read, spMeshAttachment* mesh, json_object* map, const char* path)
{
    float scale = read->scale;
    mesh->path = VM_StrDup(path);
    json_object *vertices, *triangles, *uvs, *edges;
    if (!ArrayMember(read, map, "vertices", &vertices) || !ArrayMember(read, map, "triangles", &triangles) ||
        !ArrayMember(read, map, "uvs", &uvs) || !ArrayMember(read, map, "edges", &edges))
        return false;
    if (!ReadFloats(read, vertices, "mesh vertices", scale, &mesh->vertices, &mesh->verticesCount)) return false;
    if (mesh->verticesCount % 2 != 0) return Fail(read, "Odd vertex count in mesh: ", mesh->super.name);
    int uvsCount;
    // Texture coordinates are not lengths, so they are read with a scale of 1.
    if (!ReadFloats(read, uvs, "mesh uvs", 1, &mesh->regionUVs, &uvsCount)) return false;
    if (uvsCount != mesh->verticesCount) return Fail(read, "Mesh uvs do not match its vertices: ", mesh->super.name);
    if (!ReadMeshRest(read, mesh, map, triangles, edges, mesh->verticesCount / 2)) return false;
    spMeshAttachment_updateUVs(mesh);
    return true;
}

// Reads a mesh whose vertices are bound to bones by weight, in two passes over one flat list: the
// first checks the layout and adds up the sizes, the second fills blocks of those sizes. The
// vertex count comes out of the first pass and must agree with the uvs, which hold two floats for
// each vertex.
static bool ReadSkinnedMesh(JsonRead* read, spSkinnedMeshAttachment* mesh, json_object* map, const char* path)
{
    float scale = read->scale;
    mesh->path = VM_StrDup(path);
    json_object *vertices, *triangles, *uvs, *edges;
    if (!ArrayMember(read, map, "vertices", &vertices) || !ArrayMember(read, map, "triangles", &triangles) ||
        !ArrayMember(read, map, "uvs", &uvs) || !ArrayMember(read, map, "edges", &edges))
        return false;
    if (!ReadFloats(read, uvs, "mesh uvs", 1, &mesh->regionUVs, &mesh->uvsCount)) return false;
    if (mesh->uvsCount % 2 != 0) return Fail(read, "Odd uv count in mesh: ", mesh->super.name);

    // Per vertex: its bone count, then per bone its index, x, y and weight.
    double* values;
    int valuesCount;
    if (!ReadNumbers(read, vertices, "mesh vertices", &values, &valuesCount)) {
        MEMORY_FREE(values);
        return false;
    }
    int vertexCount = 0;
    bool good = true;
    for (int i = 0; i < valuesCount && good;) {
        int bones = ToInt(values[i]);
        // The bone count must fit in what is left of the list. For a 2 followed by two groups of
        // four, valuesCount is 9 and i is 0, so (9 - 0 - 1) / 4 = 2 still allows it. Dividing here
        // also keeps bones * 4 below from overflowing.
        good = bones >= 0 && bones <= (valuesCount - i - 1) / 4;
        if (!good) break;
        // The bones array gets the vertex's bone count followed by its bone indices, and the
        // weights array gets x, y and weight for each bone. The vertex with 2 bones adds 3 to
        // bonesCount and 6 to weightsCount, and i moves on by 9.
        mesh->bonesCount += bones + 1;
        mesh->weightsCount += bones * 3;
        vertexCount++;
        i += 1 + bones * 4;
    }
    if (good && vertexCount * 2 != mesh->uvsCount) good = false;
    if (good && mesh->bonesCount > 0) {
        mesh->bones = (int*)MEMORY_ALLOC(sizeof(int) * (size_t)mesh->bonesCount);
        mesh->weights = (float*)MEMORY_ALLOC(sizeof(float) * (size_t)mesh->weightsCount);
        // i walks the values, b the bones array and w the weights array. They advance at different
        // rates, as four values give one bone index and three weight floats.
        for (int i = 0, b = 0, w = 0; i < valuesCount && good;) {
            int bones = ToInt(values[i++]);
            mesh->bones[b++] = bones;
            for (int end = i + bones * 4; i < end; i += 4, b++, w += 3) {
                int bone = ToInt(values[i]);
                // All bones were read before the skins, so bonesCount is final here. The inner
                // break leaves only this vertex; good being false ends the outer loop.
                if (bone < 0 || bone >= read->data->bonesCount) {
                    good = false;
                    break;
                }
                mesh->bones[b] = bone;
                mesh->weights[w] = (float)values[i + 1] * scale;
                mesh->weights[w + 1] = (float)values[i + 2] * scale;
                // The weight is a share and not a length, so unlike x and y it is not scaled.
                mesh->weights[w + 2] = (float)values[i + 3];
            }
        }
    }
    MEMORY_FREE(values);
    if (!good) return Fail(read, "Bad weighted vertices in mesh: ", mesh->super.name);

    if (!ReadMeshRest(read, mesh, map, triangles, edges, vertexCount)) return false;
    spSkinnedMeshAttachment_updateUVs(mesh);
    return true;
}

// Vertices are x, y pairs in one flat list and verticesCount counts floats, the form
// spSkeletonBounds_update works with. An absent list is accepted and gives a box without vertices.
static bool ReadBoundingBox(JsonRead* read, spBoundingBoxAttachment* box, json_object* map)
{
    json_object* vertices;
    if (!ArrayMember(read, map, "vertices", &vertices)) return false;
    if (!ReadFloats(read, vertices, "bounding box vertices", read->scale, &box->vertices, &box->verticesCount))
        return false;
    if (box->verticesCount % 2 != 0) return Fail(read, "Odd vertex count in bounding box: ", box->super.name);
    return true;
}

// Names fall back in a chain, from path to name to the entry's key. For the entry "head" with the
// name "head-b" and no path, the loader gets "head-b" as both name and path, yet the skin files
// the attachment under "head", the key that ffd timelines use.
static bool ReadAttachment(JsonRead* read, spSkin* skin, int slotIndex, const char* entryName, json_object* map)
{
    if (!json_object_is_type(map, json_type_object)) return Fail(read, "Attachment is not an object: ", entryName);
    const char* name = String(map, "name", entryName);
    const char* path = String(map, "path", name);
    const char* typeName = String(map, "type", "region");
    spAttachmentType type;
    if (strcmp(typeName, "region") == 0)
        type = SP_ATTACHMENT_REGION;
    else if (strcmp(typeName, "mesh") == 0)
        type = SP_ATTACHMENT_MESH;
    else if (strcmp(typeName, "skinnedmesh") == 0)
        type = SP_ATTACHMENT_SKINNED_MESH;
    else if (strcmp(typeName, "boundingbox") == 0)
        type = SP_ATTACHMENT_BOUNDING_BOX;
    else
        return Fail(read, "Unknown attachment type: ", typeName);

    spAttachmentLoader* loader = read->json->attachmentLoader;
    // The casts in the switch below rely on the loader returning the struct that belongs to type.
    spAttachment* attachment = spAttachmentLoader_newAttachment(loader, skin, type, name, path);
    // The loader reports its failure in two parts, which become message and detail.
    if (attachment == nullptr) return Fail(read, loader->error1, loader->error2);
    bool good = false;
    switch (type) {
    case SP_ATTACHMENT_REGION: good = ReadRegion(read, (spRegionAttachment*)attachment, map, path); break;
    case SP_ATTACHMENT_MESH: good = ReadMesh(read, (spMeshAttachment*)attachment, map, path); break;
    case SP_ATTACHMENT_SKINNED_MESH:
        good = ReadSkinnedMesh(read, (spSkinnedMeshAttachment*)attachment, map, path);
        break;
    case SP_ATTACHMENT_BOUNDING_BOX: good = ReadBoundingBox(read, (spBoundingBoxAttachment*)attachment, map); break;
    }
    // Until spSkin_addAttachment the skin does not know the attachment, so a failed read has to
    // dispose it here or it would leak.
    if (!good) {
        spAttachment_dispose(attachment);
        return false;
    }
    spSkin_addAttachment(skin, slotIndex, entryName, attachment);
    return true;
}

// ---- skeleton parts

static bool ReadBones(JsonRead* read, json_object* root)
{
    spSkeletonData* data = read->data;
    json_object* bones;
    if (!ArrayMember(read, root, "bones", &bones)) return false;
    int count = bones != nullptr ? (int)json_object_array_length(bones) : 0;
    // At least one bone is required, whereas slots, skins, events and animations may all be
    // missing.
    if (count == 0) return Fail(read, "Skeleton has no bones");
    data->bones = (spBoneData**)MEMORY_ALLOC(sizeof(spBoneData*) * (size_t)count);
    for (int i = 0; i < count; i++) {
        json_object* map = json_object_array_get_idx(bones, (size_t)i);
        const char* name = String(map, "name", nullptr);
        if (name == nullptr) return Fail(read, "Bone has no name");
        spBoneData* bone = (spBoneData*)MEMORY_ALLOC(sizeof(spBoneData));
        bone->name = VM_StrDup(name);
        // Stored and counted before the other fields are read, so a failure below leaves the bone
        // owned by the data and not leaked.
        data->bones[data->bonesCount++] = bone;
        const char* parentName = String(map, "parent", nullptr);
        if (parentName != nullptr) {
            // Only bones before this one: parents come first.
            int parent = BoneIndex(read, parentName);
            if (parent < 0) return Fail(read, "Parent bone not found: ", parentName);
            bone->parent = data->bones[parent];
        }
        // Added after the parent lookup, so a bone cannot become its own parent. The key is a view
        // of bone->name and not of the JSON text, and emplace ignores a second bone of the same
        // name.
        read->boneIndices.emplace(bone->name, i);
        // Length and position take the reader's scale; rotation and the scale factors are not
        // lengths and do not.
        bone->length = Number(map, "length", 0) * read->scale;
        bone->x = Number(map, "x", 0) * read->scale;
        bone->y = Number(map, "y", 0) * read->scale;
        bone->rotation = Number(map, "rotation", 0);
        bone->scaleX = Number(map, "scaleX", 1);
        bone->scaleY = Number(map, "scaleY", 1);
        bone->inheritScale = Boolean(map, "inheritScale", true);
        bone->inheritRotation = Boolean(map, "inheritRotation", true);
    }
    return true;
}

// Needs the bones, as each slot holds a pointer to its own. The order of the array is the setup
// order, and its indices are what skins, slot timelines and draw orders refer to.
static bool ReadSlots(JsonRead* read, json_object* root)
{
    spSkeletonData* data = read->data;
    json_object* slots;
    if (!ArrayMember(read, root, "slots", &slots)) return false;
    int count = slots != nullptr ? (int)json_object_array_length(slots) : 0;
    if (count == 0) return true;
    data->slots = (spSlotData**)MEMORY_ALLOC(sizeof(spSlotData*) * (size_t)count);
    for (int i = 0; i < count; i++) {
        json_object* map = json_object_array_get_idx(slots, (size_t)i);
        const char* name = String(map, "name", nullptr);
        if (name == nullptr) return Fail(read, "Slot has no name");
        const char* boneName = String(map, "bone", nullptr);
        int boneIndex = BoneIndex(read, boneName);
        spBoneData* bone = boneIndex < 0 ? nullptr : data->bones[boneIndex];
        // A missing bone name ends here too, since BoneIndex gives -1 for null.
        if (bone == nullptr) return Fail(read, "Slot bone not found: ", boneName != nullptr ? boneName : "(none)");
        spSlotData* slot = (spSlotData*)MEMORY_ALLOC(sizeof(spSlotData));
        slot->name = VM_StrDup(name);
        slot->boneData = bone;
        data->slots[data->slotsCount++] = slot;
        float rgba[4] = {1, 1, 1, 1};
        if (!ReadColor(read, map, rgba)) return false;
        slot->r = rgba[0], slot->g = rgba[1], slot->b = rgba[2], slot->a = rgba[3];
        slot->attachmentName = VM_StrDup(String(map, "attachment", nullptr));
        slot->additiveBlending = Boolean(map, "additive", false);
    }
    return true;
}

// Walks three nested objects: skin name, slot name, then entry name with its attachment. It needs
// the slots for the index lookup and the bones for the range check in ReadSkinnedMesh.
static bool ReadSkins(JsonRead* read, json_object* root)
{
    spSkeletonData* data = read->data;
    json_object* skins;
    int count;
    if (!ObjectEntries(read, root, "skins", &skins, &count)) return false;
    if (count == 0) return true;
    data->skins = (spSkin**)MEMORY_ALLOC(sizeof(spSkin*) * (size_t)count);
    json_object_object_foreach(skins, skinName, skinMap) {
        spSkin* skin = spSkin_create(skinName);
        // Handed to the data before its attachments are read, so a failure part-way leaves no skin
        // without an owner. The skin named "default" is also kept as defaultSkin while staying in
        // the list like the others.
        data->skins[data->skinsCount++] = skin;
        if (strcmp(skinName, "default") == 0) data->defaultSkin = skin;
        if (!json_object_is_type(skinMap, json_type_object)) return Fail(read, "Skin is not an object: ", skinName);
        json_object_object_foreach(skinMap, slotName, slotMap) {
            int slotIndex = spSkeletonData_findSlotIndex(data, slotName);
            if (slotIndex < 0) return Fail(read, "Skin slot not found: ", slotName);
            if (!json_object_is_type(slotMap, json_type_object)) return Fail(read, "Skin slot is not an object: ", slotName);
            json_object_object_foreach(slotMap, entryName, attachmentMap) {
                if (!ReadAttachment(read, skin, slotIndex, entryName, attachmentMap)) return false;
            }
        }
    }
    return true;
}

// Reads the event definitions, whose values later serve as defaults for the keys in
// ReadEventTimeline. An entry that is not an object is not refused: Member finds nothing in it, so
// each value takes its fallback.
static bool ReadEvents(JsonRead* read, json_object* root)
{
    spSkeletonData* data = read->data;
    json_object* events;
    int count;
    if (!ObjectEntries(read, root, "events", &events, &count)) return false;
    if (count == 0) return true;
    data->events = (spEventData**)MEMORY_ALLOC(sizeof(spEventData*) * (size_t)count);
    json_object_object_foreach(events, eventName, eventMap) {
        spEventData* event = (spEventData*)MEMORY_ALLOC(sizeof(spEventData));
        event->name = VM_StrDup(eventName);
        data->events[data->eventsCount++] = event;
        event->intValue = Integer(eventMap, "int", 0);
        event->floatValue = Number(eventMap, "float", 0);
        event->stringValue = VM_StrDup(String(eventMap, "string", nullptr));
    }
    return true;
}

// ---- animations

// The timelines of one animation as they are read.
struct TimelineList {
    int count;
    int capacity;
    // The list owns these timelines until ReadAnimation moves them into the animation.
    spTimeline** items;
    // The latest end among the timelines added, each judged by its last key. It starts at 0 and
    // becomes the animation's duration.
    float duration;
};

// False, with the list as it was, when it cannot grow.
static bool TimelineList_Add(TimelineList* list, spTimeline* timeline)
{
    if (list->count == list->capacity) {
        // The room doubles from 8 to 16 to 32 and so on, so long lists need few reallocations.
        int capacity = list->capacity > 0 ? list->capacity * 2 : 8;
        if (!MEMORY_GROW(list->items, (size_t)capacity)) return false;
        list->capacity = capacity;
    }
    list->items[list->count++] = timeline;
    // The time is the first float of a frame. With 3 frames of stride 3 the last one begins at (3
    // - 1) * 3 = 6. At least one frame exists, because NewTimeline makes no timeline for an empty
    // key list.
    float last = timeline->frames[(timeline->framesCount - 1) * timeline->frameStride];
    if (last > list->duration) list->duration = last;
    return true;
}

// For a failed animation, where the timelines have no other owner. After a success only the items
// block may be freed.
static void TimelineList_Free(TimelineList* list)
{
    for (int i = 0; i < list->count; i++) spTimeline_dispose(list->items[i]);
    MEMORY_FREE(list->items);
}

// A timeline of the keys of array (a new one in *timeline, null when it has
// none); each key must be an object with a finite time.
static bool NewTimeline(JsonRead* read, json_object* keys, const char* what, spTimelineType type, int index,
                        spTimeline** timeline)
{
    *timeline = nullptr;
    if (keys == nullptr || !json_object_is_type(keys, json_type_array)) return Fail(read, "Keys are not an array: ", what);
    int count = (int)json_object_array_length(keys);
    // Success with a null timeline. Callers test for null in their loops, and AddTimeline lets it
    // through without adding anything.
    if (count == 0) return true;
    spTimeline* made = spTimeline_create(type, count);
    // The bone or slot the timeline acts on, or -1 for events and draw order, which belong to
    // neither.
    made->index = index;
    for (int i = 0; i < count; i++) {
        json_object* key = json_object_array_get_idx(keys, (size_t)i);
        float time = Number(key, "time", 0);
        // The type is tested as well because Number gives 0 for a key that is not an object, which
        // would pass as a time. A time such as 1e300 becomes infinite as a float and is refused.
        if (!json_object_is_type(key, json_type_object) || !std::isfinite(time)) {
            spTimeline_dispose(made);
            return Fail(read, "Bad key in ", what);
        }
        made->frames[i * made->frameStride] = time;
    }
    *timeline = made;
    return true;
}

// The curve of each key's span to the next.
static bool ReadCurves(JsonRead* read, spTimeline* timeline, json_object* keys, const char* what)
{
    // The last key has no next one, so a curve on it is not looked at: 3 keys have 2 spans.
    for (int i = 0; i + 1 < timeline->framesCount; i++) {
        json_object* curve = Member(json_object_array_get_idx(keys, (size_t)i), "curve");
        if (curve == nullptr) continue;
        if (json_object_is_type(curve, json_type_string)) {
            // Only "stepped" has an effect. Another string is accepted and leaves the span as
            // spTimeline_create made it, just like a missing curve.
            if (strcmp(json_object_get_string(curve), "stepped") == 0) spTimeline_setStepped(timeline, i);
            continue;
        }
        float points[4];
        // A curve given as an array must have exactly four numbers; the loop below stops at the
        // first item that is not one, so points is used only when all four are set.
        bool good = json_object_is_type(curve, json_type_array) && json_object_array_length(curve) == 4;
        for (int j = 0; j < 4 && good; j++) {
            json_object* point = json_object_array_get_idx(curve, (size_t)j);
            good = IsNumber(point);
            if (good) points[j] = (float)json_object_get_double(point);
        }
        if (!good) return Fail(read, "Bad curve in ", what);
        spTimeline_setCurve(timeline, i, points[0], points[1], points[2], points[3]);
    }
    return true;
}

// Finishes a timeline read into list: its curves when curved; frees it on failure.
static bool AddTimeline(JsonRead* read, TimelineList* list, spTimeline* timeline, json_object* keys, const char* what,
                        bool curved, bool good)
{
    // The timeline is taken over in every case, so callers must not touch it afterwards. They pass
    // their own result in good, which lets a half-filled timeline be disposed in one place, with
    // the error already set by them.
    if (timeline == nullptr) return good;
    if (good && curved) good = ReadCurves(read, timeline, keys, what);
    // The list owns the timeline only when the add succeeds; otherwise it still has to be disposed
    // below.
    if (good && !TimelineList_Add(list, timeline)) good = Fail(read, "No memory for the timeline ", what);
    if (!good) {
        spTimeline_dispose(timeline);
        return false;
    }
    return true;
}

// Makes one timeline for each bone and kind of key. A finished one goes into the list at once, so
// a later failure only returns false and ReadAnimation frees those already collected.
static bool ReadBoneTimelines(JsonRead* read, json_object* bones, TimelineList* list)
{
    if (!json_object_is_type(bones, json_type_object)) return Fail(read, "Not an object: ", "bones");
    json_object_object_foreach(bones, boneName, boneMap) {
        int boneIndex = BoneIndex(read, boneName);
        if (boneIndex < 0) return Fail(read, "Bone not found: ", boneName);
        if (!json_object_is_type(boneMap, json_type_object)) return Fail(read, "Not an object: ", boneName);
        json_object_object_foreach(boneMap, timelineName, keys) {
            spTimelineType type;
            // An absent x or y means no change: 0 for translate and 1 for scale. Only translate is
            // a distance, so only it takes the reader's scale.
            float scale = 1, fallback = 0;
            if (strcmp(timelineName, "rotate") == 0) {
                type = SP_TIMELINE_ROTATE;
            } else if (strcmp(timelineName, "translate") == 0) {
                type = SP_TIMELINE_TRANSLATE;
                scale = read->scale;
            } else if (strcmp(timelineName, "scale") == 0) {
                type = SP_TIMELINE_SCALE;
                fallback = 1;
            } else {
                return Fail(read, "Invalid timeline type for a bone: ", timelineName);
            }
            spTimeline* timeline;
            if (!NewTimeline(read, keys, timelineName, type, boneIndex, &timeline)) return false;
            for (int i = 0; timeline != nullptr && i < timeline->framesCount; i++) {
                json_object* key = json_object_array_get_idx(keys, (size_t)i);
                // NewTimeline has already stored the time in frame[0]. A translate key with time
                // 0.5 and x 10, read with a scale of 0.5, ends as 0.5, 5, 0.
                float* frame = timeline->frames + i * timeline->frameStride;
                if (type == SP_TIMELINE_ROTATE) {
                    frame[1] = Number(key, "angle", 0);
                } else {
                    frame[1] = Number(key, "x", fallback) * scale;
                    frame[2] = Number(key, "y", fallback) * scale;
                }
            }
            if (!AddTimeline(read, list, timeline, keys, timelineName, true, true)) return false;
        }
    }
    return true;
}

// Slots can be keyed by colour or by attachment name; another kind of key is an error. Slot names
// are resolved to the indices that ReadSlots gave them.
static bool ReadSlotTimelines(JsonRead* read, json_object* slots, TimelineList* list)
{
    if (!json_object_is_type(slots, json_type_object)) return Fail(read, "Not an object: ", "slots");
    json_object_object_foreach(slots, slotName, slotMap) {
        int slotIndex = spSkeletonData_findSlotIndex(read->data, slotName);
        if (slotIndex < 0) return Fail(read, "Slot not found: ", slotName);
        if (!json_object_is_type(slotMap, json_type_object)) return Fail(read, "Not an object: ", slotName);
        json_object_object_foreach(slotMap, timelineName, keys) {
            bool color = strcmp(timelineName, "color") == 0;
            if (!color && strcmp(timelineName, "attachment") != 0)
                return Fail(read, "Invalid timeline type for a slot: ", timelineName);
            spTimeline* timeline;
            if (!NewTimeline(read, keys, timelineName, color ? SP_TIMELINE_COLOR : SP_TIMELINE_ATTACHMENT, slotIndex,
                             &timeline))
                return false;
            bool good = true;
            for (int i = 0; timeline != nullptr && i < timeline->framesCount && good; i++) {
                json_object* key = json_object_array_get_idx(keys, (size_t)i);
                if (color) {
                    // A frame is five floats, the time and then r, g, b, a, so frame 2 has its
                    // colour at 2 * 5 + 1 = 11 up to 14. A key without a colour is an error,
                    // unlike a slot without one, which becomes white.
                    good = ParseColor(String(key, "color", nullptr), timeline->frames + i * 5 + 1);
                    if (!good) Fail(read, "Invalid color in timeline of slot: ", slotName);
                } else {
                    timeline->attachmentNames[i] = VM_StrDup(String(key, "name", nullptr));
                }
            }
            // The color flag also says whether curves are read, so a curve on an attachment key is
            // ignored.
            if (!AddTimeline(read, list, timeline, keys, timelineName, color, good)) return false;
        }
    }
    return true;
}

// Each key names an event definition and takes its numbers from there unless it has its own, so
// ReadEvents must have run. An unknown name fails the whole read.
static bool ReadEventTimeline(JsonRead* read, json_object* keys, TimelineList* list)
{
    spTimeline* timeline;
    if (!NewTimeline(read, keys, "events", SP_TIMELINE_EVENT, -1, &timeline)) return false;
    bool good = true;
    for (int i = 0; timeline != nullptr && i < timeline->framesCount && good; i++) {
        json_object* key = json_object_array_get_idx(keys, (size_t)i);
        const char* name = String(key, "name", nullptr);
        spEventData* eventData = spSkeletonData_findEvent(read->data, name);
        good = eventData != nullptr;
        if (!good) {
            Fail(read, "Event not found: ", name != nullptr ? name : "(none)");
            break;
        }
        spEvent* event = spEvent_create(eventData);
        event->intValue = Integer(key, "int", eventData->intValue);
        event->floatValue = Number(key, "float", eventData->floatValue);
        const char* text = String(key, "string", nullptr);
        // Only a key with its own string replaces the one the event already has, and that one is
        // freed first so it does not leak.
        if (text != nullptr) {
            MEMORY_FREE(event->stringValue);
            event->stringValue = VM_StrDup(text);
        }
        timeline->events[i] = event;
    }
    return AddTimeline(read, list, timeline, keys, "events", false, good);
}

// One key's draw order: the setup index at each draw position.
static bool ReadDrawOrder(JsonRead* read, json_object* offsets, int* order)
{
    // Puts each listed slot at its setup index plus its offset, then lets the slots not listed
    // fill the gaps in their old order. With 4 slots and slot 2 moved by -2, order is first 2, -1,
    // -1, -1 and unchanged is 0, 1, 3; filling the gaps gives 2, 0, 1, 3.
    int slotsCount = read->data->slotsCount;
    int* unchanged = (int*)MEMORY_ALLOC(sizeof(int) * (size_t)slotsCount);
    // -1 marks a position that no slot has taken yet.
    for (int i = 0; i < slotsCount; i++) order[i] = -1;
    int original = 0, unchangedCount = 0;
    int count = (int)json_object_array_length(offsets);
    bool good = count <= slotsCount;
    for (int i = 0; i < count && good; i++) {
        json_object* offset = json_object_array_get_idx(offsets, (size_t)i);
        // An unknown slot gives a negative index, which fails the test below because original
        // starts at 0 and only grows.
        int slotIndex = spSkeletonData_findSlotIndex(read->data, String(offset, "slot", nullptr));
        // Offsets come in setup order, each slot once.
        good = slotIndex >= original;
        if (!good) break;
        while (original != slotIndex) unchanged[unchangedCount++] = original++;
        // Added as long long because Integer may return an offset at the int limits, where an int
        // sum would overflow.
        long long position = (long long)original + Integer(offset, "offset", 0);
        // The last test refuses two slots moved to the same position.
        good = position >= 0 && position < slotsCount && order[position] == -1;
        if (good) order[position] = original++;
    }
    while (good && original < slotsCount) unchanged[unchangedCount++] = original++;
    // Goes from the back because unchanged is emptied from its end, which keeps those slots in
    // their setup order.
    for (int i = slotsCount - 1; i >= 0 && good; i--) {
        if (order[i] != -1) continue;
        good = unchangedCount > 0;
        if (good) order[i] = unchanged[--unchangedCount];
    }
    MEMORY_FREE(unchanged);
    if (!good) return Fail(read, "Bad draw order offsets");
    return true;
}

static bool ReadDrawOrderTimeline(JsonRead* read, json_object* keys, TimelineList* list)
{
    spTimeline* timeline;
    if (!NewTimeline(read, keys, "draworder", SP_TIMELINE_DRAWORDER, -1, &timeline)) return false;
    bool good = true;
    for (int i = 0; timeline != nullptr && i < timeline->framesCount && good; i++) {
        json_object* offsets;
        good = ArrayMember(read, json_object_array_get_idx(keys, (size_t)i), "offsets", &offsets);
        // A key without offsets leaves its entry as spTimeline_create set it. A key with an empty
        // array is different: it gets the setup order written out in full.
        if (!good || offsets == nullptr || read->data->slotsCount == 0) continue;
        timeline->drawOrders[i] = (int*)MEMORY_ALLOC(sizeof(int) * (size_t)read->data->slotsCount);
        good = ReadDrawOrder(read, offsets, timeline->drawOrders[i]);
    }
    // Records the length of the drawOrders arrays.
    if (timeline != nullptr) timeline->slotsCount = read->data->slotsCount;
    return AddTimeline(read, list, timeline, keys, "draworder", false, good);
}

// The keyed vertices of one mesh: absolute for a mesh, offsets for a
// skinned mesh.
static bool ReadDeformTimeline(JsonRead* read, spAttachment* attachment, int slotIndex, json_object* keys,
                               TimelineList* list)
{
    // Stays null for a skinned mesh, which turns off the addition of setup positions at the end of
    // the loop.
    const float* setup = nullptr;
    int verticesCount;
    if (attachment->type == SP_ATTACHMENT_MESH) {
        setup = ((spMeshAttachment*)attachment)->vertices;
        verticesCount = ((spMeshAttachment*)attachment)->verticesCount;
    } else if (attachment->type == SP_ATTACHMENT_SKINNED_MESH) {
        // The weights array has three floats for each bone influence, and a key has an x, y offset
        // for each. So 6 weight floats are 2 influences and need 4 floats here.
        verticesCount = ((spSkinnedMeshAttachment*)attachment)->weightsCount / 3 * 2;
    } else {
        return Fail(read, "Attachment is not a mesh: ", attachment->name);
    }
    spTimeline* timeline;
    if (!NewTimeline(read, keys, "ffd", SP_TIMELINE_FFD, slotIndex, &timeline)) return false;
    bool good = true;
    if (timeline != nullptr) {
        timeline->attachment = attachment;
        timeline->frameVerticesCount = verticesCount;
    }
    for (int i = 0; timeline != nullptr && i < timeline->framesCount && good; i++) {
        json_object* key = json_object_array_get_idx(keys, (size_t)i);
        // Floats that the key does not list must be 0, so this relies on MEMORY_ALLOC returning
        // zeroed memory.
        float* vertices = (float*)MEMORY_ALLOC(sizeof(float) * (size_t)verticesCount);
        timeline->frameVertices[i] = vertices;
        json_object* keyed;
        good = ArrayMember(read, key, "vertices", &keyed);
        if (good && keyed != nullptr) {
            int start = Integer(key, "offset", 0);
            int count = (int)json_object_array_length(keyed);
            // A key may list just a run of the floats. With 8 floats in all, an offset of 4 and 4
            // values, 4 <= 8 - 4 holds and floats 4 to 7 are set. Subtracting start avoids the
            // overflow that start + count could have.
            good = start >= 0 && start <= verticesCount && count <= verticesCount - start;
            for (int j = 0; j < count && good; j++) {
                json_object* value = json_object_array_get_idx(keyed, (size_t)j);
                good = IsNumber(value);
                if (good) vertices[start + j] = (float)json_object_get_double(value) * read->scale;
            }
            if (!good) Fail(read, "Bad deform vertices of mesh: ", attachment->name);
        }
        // Turns offsets into absolute positions. Both sides already carry the reader's scale, the
        // setup vertices from ReadMesh and the keyed values from the loop above. A key without
        // vertices therefore gives the setup shape.
        for (int j = 0; j < verticesCount && setup != nullptr; j++) vertices[j] += setup[j];
    }
    return AddTimeline(read, list, timeline, keys, "ffd", true, good);
}

// Follows skin, slot and mesh names down to an attachment stored by ReadSkins, so the skins must
// be complete by now. The timeline keeps a pointer to that attachment, not a copy.
static bool ReadDeformTimelines(JsonRead* read, json_object* ffd, TimelineList* list)
{
    if (!json_object_is_type(ffd, json_type_object)) return Fail(read, "Not an object: ", "ffd");
    json_object_object_foreach(ffd, skinName, skinMap) {
        spSkin* skin = spSkeletonData_findSkin(read->data, skinName);
        if (skin == nullptr) return Fail(read, "Skin not found: ", skinName);
        if (!json_object_is_type(skinMap, json_type_object)) return Fail(read, "Not an object: ", skinName);
        json_object_object_foreach(skinMap, slotName, slotMap) {
            int slotIndex = spSkeletonData_findSlotIndex(read->data, slotName);
            if (slotIndex < 0) return Fail(read, "Slot not found: ", slotName);
            if (!json_object_is_type(slotMap, json_type_object)) return Fail(read, "Not an object: ", slotName);
            json_object_object_foreach(slotMap, meshName, keys) {
                // Finds the mesh by its entry key in the skin, not by the attachment's own name,
                // which may differ.
                spAttachment* attachment = spSkin_getAttachment(skin, slotIndex, meshName);
                if (attachment == nullptr) return Fail(read, "Attachment not found: ", meshName);
                if (!ReadDeformTimeline(read, attachment, slotIndex, keys, list)) return false;
            }
        }
    }
    return true;
}

// Collects the timelines in a local list first, because spAnimation_create needs their number and
// that is known only after all parts are read.
static bool ReadAnimation(JsonRead* read, const char* name, json_object* map)
{
    if (!json_object_is_type(map, json_type_object)) return Fail(read, "Animation is not an object: ", name);
    TimelineList list = {};
    json_object* part;
    // Both spellings are accepted; when both are present, "drawOrder" wins.
    json_object* drawOrder = Member(map, "drawOrder");
    if (drawOrder == nullptr) drawOrder = Member(map, "draworder");
    // Each part is optional, and the chain stops at the first failure, so the error of that part
    // is the one kept. Its order is also the order of the timelines in the animation: bones,
    // slots, events, draw order, then deforms.
    bool good = ((part = Member(map, "bones")) == nullptr || ReadBoneTimelines(read, part, &list)) &&
                ((part = Member(map, "slots")) == nullptr || ReadSlotTimelines(read, part, &list)) &&
                ((part = Member(map, "events")) == nullptr || ReadEventTimeline(read, part, &list)) &&
                (drawOrder == nullptr || ReadDrawOrderTimeline(read, drawOrder, &list)) &&
                ((part = Member(map, "ffd")) == nullptr || ReadDeformTimelines(read, part, &list));
    if (!good) {
        TimelineList_Free(&list);
        return false;
    }
    spAnimation* animation = spAnimation_create(name, list.count);
    // Ownership moves to the animation here, so from now on TimelineList_Free must not be used on
    // this list; only the items block is freed.
    for (int i = 0; i < list.count; i++) animation->timelines[i] = list.items[i];
    animation->duration = list.duration;
    MEMORY_FREE(list.items);
    // Added only when complete, unlike bones and skins. There is room because ReadAnimations sized
    // the block by the number of entries.
    read->data->animations[read->data->animationsCount++] = animation;
    return true;
}

static bool ReadAnimations(JsonRead* read, json_object* root)
{
    json_object* animations;
    int count;
    if (!ObjectEntries(read, root, "animations", &animations, &count)) return false;
    if (count == 0) return true;
    read->data->animations = (spAnimation**)MEMORY_ALLOC(sizeof(spAnimation*) * (size_t)count);
    json_object_object_foreach(animations, name, map) {
        if (!ReadAnimation(read, name, map)) return false;
    }
    return true;
}

// ---- the reader

spSkeletonJson* spSkeletonJson_create(spAtlas* atlas)
{
    // The scale is 1 until the caller sets another, which has to happen before a read, since
    // values are multiplied as they are read. The error field is not set here and is expected to
    // start as null.
    spSkeletonJson* self = (spSkeletonJson*)MEMORY_ALLOC(sizeof(spSkeletonJson));
    self->scale = 1;
    self->attachmentLoader = spAtlasAttachmentLoader_create(atlas);
    return self;
}

// Frees the loader and the last error along with the reader, so error text must be copied by
// anyone who needs it longer. Skeleton data returned earlier is not freed here.
void spSkeletonJson_dispose(spSkeletonJson* self)
{
    if (self == nullptr) return;
    spAttachmentLoader_dispose(self->attachmentLoader);
    MEMORY_FREE(self->error);
    MEMORY_FREE(self);
}

// Returns new data that the caller owns, or null with self->error set. The old error is cleared at
// the start, so after a success it is null.
spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* self, const char* json, int length)
{
    SetError(self, nullptr, nullptr);
    if (json == nullptr || length < 0) {
        SetError(self, "No skeleton text", nullptr);
        return nullptr;
    }
    json_tokener* tokener = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tokener, json, length);
    // Text that ends in the middle of a value leaves the tokener waiting for more, which is not
    // success, so cut-off text is refused.
    bool parsed = json_tokener_get_error(tokener) == json_tokener_success;
    if (parsed) {
        // Only blanks may follow the value.
        for (size_t at = json_tokener_get_parse_end(tokener); at < (size_t)length && parsed; at++)
            parsed = json[at] == ' ' || json[at] == '\t' || json[at] == '\r' || json[at] == '\n' || json[at] == 0;
    }
    json_tokener_free(tokener);
    if (!parsed || root == nullptr || !json_object_is_type(root, json_type_object)) {
        // root may be null here, which json_object_put accepts.
        json_object_put(root);
        SetError(self, "Invalid skeleton JSON", nullptr);
        return nullptr;
    }

    JsonRead read = {self, (spSkeletonData*)MEMORY_ALLOC(sizeof(spSkeletonData)), self->scale, {}};
    // Without a "skeleton" object this is null, and both sizes fall back to 0.
    json_object* skeleton = Member(root, "skeleton");
    read.data->width = Number(skeleton, "width", 0);
    read.data->height = Number(skeleton, "height", 0);
    bool good = ReadBones(&read, root) && ReadSlots(&read, root) && ReadSkins(&read, root) &&
                ReadEvents(&read, root) && ReadAnimations(&read, root);
    // From here on the strings and keys of the tree are gone. The data and the error message
    // remain usable because they hold copies.
    json_object_put(root);
    if (!good) {
        spSkeletonData_dispose(read.data);
        return nullptr;
    }
    return read.data;
}

// Passes on the length that was read, so the parser does not depend on a terminator, and frees the
// text as soon as the data is built. The error names the path when the file cannot be read; a null
// path just leaves that part empty.
spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* self, const char* path)
{
    int length = 0;
    char* json = spUtil_readFile(path, &length);
    if (json == nullptr) {
        SetError(self, "Unable to read skeleton file: ", path);
        return nullptr;
    }
    spSkeletonData* data = spSkeletonJson_readSkeletonData(self, json, length);
    MEMORY_FREE(json);
    return data;
}
