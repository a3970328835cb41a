// The skeletal-animation runtime: texture atlases from their text form,
// skeleton data from its JSON form (bones, slots, skins, region, mesh,
// skinned-mesh and bounding-box attachments, events, animations), posed
// skeletons, animation tracks with mixing, and the bounding polygons of a
// pose. Plain C-style records: every create has its dispose, which frees
// what the record owns. Names given in are copied. Angles are in degrees.
// Texture pages are made and freed through the page-texture functions an
// atlas is read with; the runtime itself never draws. Game thread
// only; spBone_setYDown is a process-wide switch.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- atlas

struct spAtlasPage {
    char* name;
    int width, height;  // from the page's "size:" line; the texture hook may set them
    int textureId;      // set by the texture hook; 0 when the page has none
    struct spAtlas* atlas;
    spAtlasPage* next;
};

struct spAtlasRegion {
    char* name;
    int x, y, width, height;               // on the page, in pixels
    float u, v, u2, v2;                     // texture coordinates of the corners
    int offsetX, offsetY;                   // of the packed image in its untrimmed size
    int originalWidth, originalHeight;     // untrimmed size
    int index;                              // -1 when the region has none
    bool rotate;                            // packed turned 90 degrees
    spAtlasPage* page;
    spAtlasRegion* next;
};

// How an atlas gives its pages textures and takes them back.
struct spAtlasPageTextures {
    // Gives the page a texture (textureId, and its size when known); path is
    // dir + the page's name.
    void (*create)(spAtlasPage* page, const char* path);
    void (*dispose)(spAtlasPage* page);
};

struct spAtlas {
    spAtlasPage* pages;
    spAtlasRegion* regions;
    const spAtlasPageTextures* textures;  // null: the pages have none
};

// Reads the atlas text (length bytes, not necessarily terminated). Page
// images are looked up as dir + page name; dir may be empty. Null when the
// text is not an atlas. With textures null the pages get none.
spAtlas* spAtlas_create(const char* text, int length, const char* dir, const spAtlasPageTextures* textures);
// The file through spUtil_readFile; page images in the file's directory.
spAtlas* spAtlas_createFromFile(const char* path, const spAtlasPageTextures* textures);
void spAtlas_dispose(spAtlas* atlas);  // gives each page's texture back first
spAtlasRegion* spAtlas_findRegion(const spAtlas* atlas, const char* name);

// The whole file, opened for binary reading as given; a new block (freed
// with MEMORY_FREE) and its length, or null.
char* spUtil_readFile(const char* path, int* length);

// ---------------------------------------------------------------- bones and slots

struct spSkeleton;

struct spBoneData {
    char* name;
    spBoneData* parent;
    float length;
    float x, y, rotation, scaleX, scaleY;
    bool inheritScale, inheritRotation;
};

struct spBone {
    spBoneData* data;
    spSkeleton* skeleton;
    spBone* parent;
    float x, y, rotation, scaleX, scaleY;  // local pose
    // World transform after spSkeleton_updateWorldTransform (m00 m01 / m10 m11
    // the linear part; worldX, worldY relative to the skeleton's position).
    float m00, m01, worldX;
    float m10, m11, worldY;
    float worldRotation, worldScaleX, worldScaleY;
};

// With 1, world y grows downwards (screen space).
void spBone_setYDown(int yDown);
int spBone_isYDown();
void spBone_setToSetupPose(spBone* bone);
void spBone_updateWorldTransform(spBone* bone);

struct spSlotData {
    char* name;
    spBoneData* boneData;
    char* attachmentName;  // setup attachment, null for none
    float r, g, b, a;
    bool additiveBlending;
};

enum spAttachmentType {
    SP_ATTACHMENT_REGION,
    SP_ATTACHMENT_BOUNDING_BOX,
    SP_ATTACHMENT_MESH,
    SP_ATTACHMENT_SKINNED_MESH,
};

struct spAttachment {
    char* name;
    spAttachmentType type;
};

struct spSlot {
    spSlotData* data;
    spBone* bone;
    float r, g, b, a;
    spAttachment* attachment;
    float attachmentTime;  // skeleton time when the attachment was set
    // Deformed mesh vertices of a mesh timeline; count 0 when none.
    int attachmentVerticesCapacity;
    int attachmentVerticesCount;
    float* attachmentVertices;
};

void spSlot_setAttachment(spSlot* slot, spAttachment* attachment);
void spSlot_setToSetupPose(spSlot* slot);

// ---------------------------------------------------------------- attachments

// Vertex order of a region's 8 floats: bottom-left, upper-left, upper-right,
// bottom-right, each x then y.
enum { SP_VERTEX_X1 = 0, SP_VERTEX_Y1, SP_VERTEX_X2, SP_VERTEX_Y2, SP_VERTEX_X3, SP_VERTEX_Y3, SP_VERTEX_X4, SP_VERTEX_Y4 };

struct spRegionAttachment {
    spAttachment super;
    char* path;
    float x, y, scaleX, scaleY, rotation, width, height;
    float r, g, b, a;
    void* rendererObject;  // the spAtlasRegion
    float regionOffsetX, regionOffsetY, regionWidth, regionHeight, regionOriginalWidth, regionOriginalHeight;
    float offset[8];
    float uvs[8];
};

void spRegionAttachment_setUVs(spRegionAttachment* self, float u, float v, float u2, float v2, int rotate);
void spRegionAttachment_updateOffset(spRegionAttachment* self);
// The four corners in world space (x, y the skeleton's position).
void spRegionAttachment_computeWorldVertices(spRegionAttachment* self, float x, float y, spBone* bone,
                                             float* vertices);

struct spMeshAttachment {
    spAttachment super;
    char* path;
    int verticesCount;  // floats: 2 per vertex
    float* vertices;
    int trianglesCount;  // indices
    int* triangles;
    float* regionUVs;
    float* uvs;  // verticesCount floats after spMeshAttachment_updateUVs
    int hullLength;
    int edgesCount;
    int* edges;
    float width, height;
    float r, g, b, a;
    void* rendererObject;  // the spAtlasRegion
    float regionU, regionV, regionU2, regionV2;
    bool regionRotate;
    float regionOffsetX, regionOffsetY, regionWidth, regionHeight, regionOriginalWidth, regionOriginalHeight;
};

void spMeshAttachment_updateUVs(spMeshAttachment* self);
// verticesCount floats into worldVertices; a slot's deformed vertices win.
void spMeshAttachment_computeWorldVertices(spMeshAttachment* self, float x, float y, spSlot* slot,
                                           float* worldVertices);

struct spSkinnedMeshAttachment {
    spAttachment super;
    char* path;
    int bonesCount;  // per vertex: bone count, then that many bone indices
    int* bones;
    int weightsCount;  // per weight: x, y, weight
    float* weights;
    int trianglesCount;
    int* triangles;
    int uvsCount;  // floats: 2 per vertex
    float* regionUVs;
    float* uvs;
    int hullLength;
    int edgesCount;
    int* edges;
    float width, height;
    float r, g, b, a;
    void* rendererObject;
    float regionU, regionV, regionU2, regionV2;
    bool regionRotate;
    float regionOffsetX, regionOffsetY, regionWidth, regionHeight, regionOriginalWidth, regionOriginalHeight;
};

void spSkinnedMeshAttachment_updateUVs(spSkinnedMeshAttachment* self);
// uvsCount floats into worldVertices.
void spSkinnedMeshAttachment_computeWorldVertices(spSkinnedMeshAttachment* self, float x, float y, spSlot* slot,
                                                  float* worldVertices);

struct spBoundingBoxAttachment {
    spAttachment super;
    int verticesCount;  // floats
    float* vertices;
};

void spBoundingBoxAttachment_computeWorldVertices(spBoundingBoxAttachment* self, float x, float y, spBone* bone,
                                                  float* worldVertices);

void spAttachment_dispose(spAttachment* attachment);

// ---------------------------------------------------------------- skins

struct spSkinEntry;

struct spSkin {
    char* name;
    spSkinEntry* entries;  // owned; the attachments in it are owned by the skin
};

spSkin* spSkin_create(const char* name);
void spSkin_dispose(spSkin* skin);
// The skin takes ownership of the attachment.
void spSkin_addAttachment(spSkin* skin, int slotIndex, const char* name, spAttachment* attachment);
spAttachment* spSkin_getAttachment(const spSkin* skin, int slotIndex, const char* name);
// The name of the slot's attachmentIndex-th entry, null past the end.
const char* spSkin_getAttachmentName(const spSkin* skin, int slotIndex, int attachmentIndex);
// For each slot whose attachment came from oldSkin, the new skin's
// attachment of the same name, when it has one.
void spSkin_attachAll(const spSkin* skin, spSkeleton* skeleton, const spSkin* oldSkin);

// ---------------------------------------------------------------- attachment loading

struct spAttachmentLoader {
    spAtlas* atlas;  // not owned
    char* error1;
    char* error2;
};

// Makes region and mesh attachments on the atlas's regions (found by path).
spAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas);
void spAttachmentLoader_dispose(spAttachmentLoader* loader);
// A new attachment, or null with error1/error2 set (region not found).
spAttachment* spAttachmentLoader_newAttachment(spAttachmentLoader* loader, spSkin* skin, spAttachmentType type,
                                               const char* name, const char* path);

// ---------------------------------------------------------------- events and animations

struct spEventData {
    char* name;
    int intValue;
    float floatValue;
    char* stringValue;
};

struct spEvent {
    spEventData* data;
    int intValue;
    float floatValue;
    char* stringValue;
};

spEvent* spEvent_create(spEventData* data);  // the data's values
void spEvent_dispose(spEvent* event);

enum spTimelineType {
    SP_TIMELINE_ROTATE,
    SP_TIMELINE_TRANSLATE,
    SP_TIMELINE_SCALE,
    SP_TIMELINE_COLOR,
    SP_TIMELINE_ATTACHMENT,
    SP_TIMELINE_EVENT,
    SP_TIMELINE_DRAWORDER,
    SP_TIMELINE_FFD,
};

// Keyed values of one bone, slot or mesh, keys in the order read (out of
// time order they pose oddly, never out of bounds).
struct spTimeline {
    spTimelineType type;
    int framesCount;            // keys
    int frameStride;            // floats a key in frames: its time, then its values
    float* frames;              // rotate: angle; translate, scale: x, y; colour: r, g, b, a
    float* curves;              // per span to the next key: its kind, then bezier samples
    int index;                  // bone index (rotate, translate, scale) or slot index
    char** attachmentNames;     // attachment: per key, null to clear the slot
    spEvent** events;           // event: per key, owned
    int slotsCount;             // draw order: per key, the setup index at each draw
    int** drawOrders;           // position, or null for the setup order
    spAttachment* attachment;   // mesh deform: the mesh deformed (not owned)
    int frameVerticesCount;     // mesh deform: floats a key
    float** frameVertices;      // mesh deform: per key, local vertices (skinned: offsets)
};

spTimeline* spTimeline_create(spTimelineType type, int framesCount);
void spTimeline_dispose(spTimeline* self);
void spTimeline_setStepped(spTimeline* self, int frameIndex);
void spTimeline_setCurve(spTimeline* self, int frameIndex, float cx1, float cy1, float cx2, float cy2);
// The eased share (0..1) of the span from key frameIndex for a linear share.
float spTimeline_getCurvePercent(const spTimeline* self, int frameIndex, float percent);
// Blends the timeline's value at time into the skeleton by alpha; event
// timelines append the events fired in (lastTime, time] when events is not null.
void spTimeline_apply(const spTimeline* self, spSkeleton* skeleton, float lastTime, float time, spEvent** events,
                      int* eventsCount, float alpha);

struct spAnimation {
    char* name;
    float duration;  // seconds
    int timelinesCount;
    spTimeline** timelines;
};

// Owns its timelines (the array is made with timelinesCount null entries).
spAnimation* spAnimation_create(const char* name, int timelinesCount);
void spAnimation_dispose(spAnimation* self);
// Poses the skeleton at time (wrapped when loop). When events is not null,
// the events fired in (lastTime, time] are written to it (room for every
// event of the animation) and counted in eventsCount.
void spAnimation_apply(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEvent** events, int* eventsCount);
// As apply, blended with the current pose by alpha (0..1).
void spAnimation_mix(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                     spEvent** events, int* eventsCount, float alpha);

// Curve kinds of a keyframe's span to the next one.
enum spCurveKind { SP_CURVE_LINEAR, SP_CURVE_STEPPED, SP_CURVE_BEZIER };

// ---------------------------------------------------------------- skeleton data

struct spSkeletonData {
    int bonesCount;
    spBoneData** bones;  // parents before children; bones[0] is the root
    int slotsCount;
    spSlotData** slots;  // setup draw order
    int skinsCount;
    spSkin** skins;
    spSkin* defaultSkin;  // the skin named "default", or null
    int eventsCount;
    spEventData** events;
    int animationsCount;
    spAnimation** animations;
    float width, height;
};

void spSkeletonData_dispose(spSkeletonData* self);
spBoneData* spSkeletonData_findBone(const spSkeletonData* self, const char* name);
int spSkeletonData_findBoneIndex(const spSkeletonData* self, const char* name);
spSlotData* spSkeletonData_findSlot(const spSkeletonData* self, const char* name);
int spSkeletonData_findSlotIndex(const spSkeletonData* self, const char* name);
spSkin* spSkeletonData_findSkin(const spSkeletonData* self, const char* name);
spEventData* spSkeletonData_findEvent(const spSkeletonData* self, const char* name);
spAnimation* spSkeletonData_findAnimation(const spSkeletonData* self, const char* name);

struct spSkeletonJson {
    float scale;
    spAttachmentLoader* attachmentLoader;  // owned
    char* error;  // of the last read, null after a good one
};

spSkeletonJson* spSkeletonJson_create(spAtlas* atlas);
void spSkeletonJson_dispose(spSkeletonJson* self);
// The JSON text (length bytes, not necessarily terminated); null with error
// set when it is not a skeleton or refers to what it lacks.
spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* self, const char* json, int length);
spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* self, const char* path);

// ---------------------------------------------------------------- posed skeletons

struct spSkeleton {
    spSkeletonData* data;  // not owned
    int bonesCount;
    spBone** bones;
    spBone* root;
    int slotsCount;
    spSlot** slots;
    spSlot** drawOrder;
    spSkin* skin;
    float r, g, b, a;
    float time;
    bool flipX, flipY;
    float x, y;
};

spSkeleton* spSkeleton_create(spSkeletonData* data);
void spSkeleton_dispose(spSkeleton* self);
void spSkeleton_updateWorldTransform(const spSkeleton* self);
void spSkeleton_setToSetupPose(const spSkeleton* self);
void spSkeleton_setBonesToSetupPose(const spSkeleton* self);
void spSkeleton_setSlotsToSetupPose(const spSkeleton* self);
spBone* spSkeleton_findBone(const spSkeleton* self, const char* name);
int spSkeleton_findBoneIndex(const spSkeleton* self, const char* name);
spSlot* spSkeleton_findSlot(const spSkeleton* self, const char* name);
int spSkeleton_findSlotIndex(const spSkeleton* self, const char* name);
// Null keeps no skin; the slots' attachments follow spSkin_attachAll.
void spSkeleton_setSkin(spSkeleton* self, spSkin* skin);
// 0 when the skeleton data has no skin of that name (nothing changes).
int spSkeleton_setSkinByName(spSkeleton* self, const char* name);
// From the skin, then the default skin; null when neither has it.
spAttachment* spSkeleton_getAttachmentForSlotName(const spSkeleton* self, const char* slotName,
                                                  const char* attachmentName);
spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* self, int slotIndex, const char* attachmentName);
// 0 when the slot or (a non-null) attachment is not found.
int spSkeleton_setAttachment(spSkeleton* self, const char* slotName, const char* attachmentName);
void spSkeleton_update(spSkeleton* self, float deltaTime);

// ---------------------------------------------------------------- animation tracks

struct spAnimationStateData {
    spSkeletonData* skeletonData;  // not owned
    float defaultMix;
    void* entries;  // owned mix table
};

spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData);
void spAnimationStateData_dispose(spAnimationStateData* self);
void spAnimationStateData_setMixByName(spAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration);
void spAnimationStateData_setMix(spAnimationStateData* self, spAnimation* from, spAnimation* to, float duration);
float spAnimationStateData_getMix(spAnimationStateData* self, spAnimation* from, spAnimation* to);
// The mixes set, in the order they were first set.
int spAnimationStateData_getMixCount(const spAnimationStateData* self);
void spAnimationStateData_getMixAt(const spAnimationStateData* self, int index, spAnimation** from,
                                   spAnimation** to, float* duration);

enum spEventType { SP_ANIMATION_START, SP_ANIMATION_END, SP_ANIMATION_COMPLETE, SP_ANIMATION_EVENT };

struct spAnimationState;
typedef void (*spAnimationStateListener)(spAnimationState* state, int trackIndex, spEventType type, spEvent* event,
                                         int loopCount);

struct spTrackEntry {
    spAnimationState* state;
    spTrackEntry* next;      // queued after this one
    spTrackEntry* previous;  // the one being mixed out
    spAnimation* animation;
    int loop;
    float delay, time, lastTime, endTime, timeScale;
    float mixTime, mixDuration, mix;
    spAnimationStateListener listener;
    void* rendererObject;
};

// Tracks 0 to SP_TRACK_MAX - 1: a higher index makes no track.
const int SP_TRACK_MAX = 1024;

struct spAnimationState {
    spAnimationStateData* data;  // not owned
    float timeScale;
    spAnimationStateListener listener;  // may be null
    int tracksCount;
    spTrackEntry** tracks;
    void* rendererObject;
};

spAnimationState* spAnimationState_create(spAnimationStateData* data);
void spAnimationState_dispose(spAnimationState* self);
void spAnimationState_update(spAnimationState* self, float delta);
void spAnimationState_apply(spAnimationState* self, spSkeleton* skeleton);
void spAnimationState_clearTracks(spAnimationState* self);
void spAnimationState_clearTrack(spAnimationState* self, int trackIndex);
// Replaces the track's animation (mixing from the old one); null when the
// name is unknown.
spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* self, int trackIndex, const char* animationName,
                                                  int loop);
spTrackEntry* spAnimationState_setAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop);
spTrackEntry* spAnimationState_addAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop,
                                            float delay);
spTrackEntry* spAnimationState_getCurrent(spAnimationState* self, int trackIndex);  // null when empty

// ---------------------------------------------------------------- bounds

struct spPolygon {
    float* vertices;  // x, y pairs
    int count;        // floats
    int capacity;
};

int spPolygon_containsPoint(spPolygon* polygon, float x, float y);
int spPolygon_intersectsSegment(spPolygon* polygon, float x1, float y1, float x2, float y2);

struct spSkeletonBounds {
    int count;
    spBoundingBoxAttachment** boundingBoxes;
    spPolygon** polygons;
    float minX, minY, maxX, maxY;
    int capacity;
};

spSkeletonBounds* spSkeletonBounds_create();
void spSkeletonBounds_dispose(spSkeletonBounds* self);
// The world polygons of the skeleton's bounding-box attachments; the box
// around them when updateAabb.
void spSkeletonBounds_update(spSkeletonBounds* self, spSkeleton* skeleton, int updateAabb);
int spSkeletonBounds_aabbContainsPoint(spSkeletonBounds* self, float x, float y);
int spSkeletonBounds_aabbIntersectsSegment(spSkeletonBounds* self, float x1, float y1, float x2, float y2);
// The first bounding box containing the point or crossed by the segment.
spBoundingBoxAttachment* spSkeletonBounds_containsPoint(spSkeletonBounds* self, float x, float y);
spBoundingBoxAttachment* spSkeletonBounds_intersectsSegment(spSkeletonBounds* self, float x1, float y1, float x2,
                                                            float y2);
spPolygon* spSkeletonBounds_getPolygon(spSkeletonBounds* self, spBoundingBoxAttachment* boundingBox);
