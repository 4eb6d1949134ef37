// The engine's model-side records: model, segment, bounds, vertex, transformed vertex,
// face, key frames, camera, and the material, texture, shade-table and light records.
//
// These are the in-memory forms. Several of them are stored in the model file, but the
// file keeps a 32-bit little-endian layout while these hold 64-bit pointers, so the model
// reader and writer move them field by field; nothing here is written as a block.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "jix95/jblock.h"

// A face corner value (u, v or shade). Its meaning depends on the installed driver:
// signed 16.16 fixed point under the software driver, a float under Direct3D.
// `OV_FloatTexCoords` says which; the bits are the same 32 bits either way.
struct OV_FaceValue {
  uint32_t bits;

  int32_t fixed() const { return static_cast<int32_t>(bits); }
  float real() const { return std::bit_cast<float>(bits); }
  void setFixed(int32_t value) { bits = static_cast<uint32_t>(value); }
  void setReal(float value) { bits = std::bit_cast<uint32_t>(value); }
};

struct OV_Bounds {
  float minX, maxX, minY, maxY, minZ, maxZ;
  // (minX,minY,minZ) (maxX,minY,minZ) (maxX,maxY,minZ) (minX,maxY,minZ), then the same with maxZ.
  float corners[8][3];
  float center[3];
  float viewCenter[3];  // segments only: the centre in camera space, per frame
  float radius;
};

struct OV_Light {
  int32_t type;  // 0 directional, else point light
  float position[3];
  float viewPosition[3];
  float intensity;
  float range;
  float falloff;
  int32_t direction[3];  // per segment, 1024 = 1.0
  float distance;        // per segment
  int32_t on;
  float r, g, b;
};

struct OV_LightList {
  int32_t count;
  int32_t max;
  OV_Light* lights;
};

// OV_TransformedVertex.cacheKey of a vertex not yet lit this frame.
constexpr int16_t OV_LIGHT_CACHE_EMPTY = -1025;

struct OV_TransformedVertex {
  float sx, sy;  // screen position; valid only when clipFlags is 0
  float z;       // camera-space depth
  float r, g, b;  // Direct3D lit colour, 0..255
  int16_t cacheKey;  // per-frame lighting cache, OV_LIGHT_CACHE_EMPTY when empty
  uint16_t clipFlags;
  float alpha;
  float invZ;
  float u, v;
  float invZCopy;
  float cx, cy;  // camera-space x and y
};

// Outcode bits of OV_TransformedVertex.clipFlags.
enum : uint16_t {
  OV_CLIP_FAR = 1,
  OV_CLIP_TOP = 2,     // y < -z
  OV_CLIP_BOTTOM = 4,  // y > z
  OV_CLIP_LEFT = 8,    // x < -z
  OV_CLIP_RIGHT = 16,  // x > z
  OV_CLIP_NEAR = 32,
  OV_CLIP_UNPROJECTED = 128,
};

struct OV_Vertex {
  float x, y, z;
  int16_t nx, ny, nz;  // 1024 = 1.0
  OV_TransformedVertex* transformed;
  int16_t rx, ry, rz;  // normal in world orientation, for environment mapping
};

struct OV_Face {
  uint16_t material;
  uint16_t backMaterial;
  // What the values stand for beyond their bits (engine/ov_face_values.h); 0 for a face made
  // anew. Never written to a file; it sits in what would otherwise be padding.
  uint32_t valuesNote;
  OV_Vertex* vertices[3];
  OV_FaceValue u[3];
  OV_FaceValue v[3];
  OV_FaceValue shade[3];
  int16_t nx, ny, nz;
  uint8_t flags;  // 0x2 front drawn, 0x4 back drawn with backMaterial
  uint8_t reserved[2];
};

static_assert(sizeof(void*) != 8 || sizeof(OV_Face) == 80, "the note lies in the padding after backMaterial");

enum : uint8_t {
  OV_FACE_FRONT = 0x2,
  OV_FACE_BACK = 0x4,
};

struct OV_KeyHeader {
  int32_t frame;
  uint16_t flags;  // 0x80: linear into this key
  float tension, continuity, bias;
  uint8_t reserved[8];
};

struct OV_VectorKey {
  OV_KeyHeader header;
  float value[3];
  uint8_t reserved[64];
};

struct OV_RotationKey {
  OV_KeyHeader header;
  float rotation[4];  // x, y, z, w relative to the previous key
  uint8_t reserved[64];
  float absolute[4];
};

struct OV_CameraKey {
  OV_KeyHeader header;
  float position[3];
  float target[3];
  float fov;
  float roll;
};

struct OV_Camera {
  uint32_t reserved0;
  float position[3];
  float target[3];
  float roll;
  float distance;
  float up[3];
  float direction[3];
  float angles[3];
  uint8_t flags;  // 1 fixed target, 2 keep rotation, 4 target object, 8 looping
  OV_Camera* next;
  float aspect;
  float fov;
  float nearClip, farClip;
  uint32_t reserved1;
  int32_t targetIndex;
  int32_t lastFrame;
  int32_t keyCount;
  OV_CameraKey* keys;
};

struct OV_Segment {
  char* name;
  int32_t index;
  int32_t faceCount;
  int32_t vertexCount;
  // The visibility bit as read from a file (engine/ov_face_values.h); 0 for a segment made
  // anew. Never written to a file; it sits in what would otherwise be padding.
  uint32_t readVisibility;
  OV_Face* faces;
  OV_Vertex* vertices;
  OV_TransformedVertex* transformed;
  OV_Segment* firstChild;
  OV_Segment* nextSibling;
  OV_Segment* parent;
  int32_t parentIndex;
  OV_Bounds bounds;
  OV_LightList lights;
  float worldMatrix[16];
  float parentRotation[16];
  uint32_t flags;
  float pivot[3];
  float localMatrix[16];
  int32_t rotationKeyCount;
  OV_RotationKey* rotationKeys;
  int32_t positionKeyCount;
  OV_VectorKey* positionKeys;
  int32_t scaleKeyCount;
  OV_VectorKey* scaleKeys;
  const char* wholeName;  // see OV_Model::wholeName
};
static_assert(sizeof(void*) != 8 || offsetof(OV_Segment, faces) == 24, "the note lies in the padding after vertexCount");

enum : uint32_t {
  OV_SEG_HAS_PARENT = 0x2,
  OV_SEG_ROTATE_NORMALS = 0x20,
  OV_SEG_VISIBLE = 0x40,
  OV_SEG_NEVER_CULL = 0x80,
  OV_SEG_SPRITE = 0x100,
  OV_SEG_LOOP = 0x200,
};

struct OV_Model {
  char* name;
  OV_Segment* segments;
  int32_t segmentCount;
  OV_Bounds bounds;
  int32_t lastFrame;
  // The name the file had, where it is longer than `name` holds; null when it fits. Kept
  // for the life of the process (engine/ov_whole_names.h) and never written as a field.
  const char* wholeName;
};

struct OV_Material {
  char name[19];  // empty name = free slot, unless `wholeName` marks it (engine/ov_material.h)
  int32_t renderMethod;
  int32_t texture;
  uint8_t baseColor;
  int32_t shades;
  uint8_t shadeTable;
  uint8_t environmentMap;
  uint8_t environmentAxis;
  uint8_t mipMap;
  uint16_t mipMapMaterial[4];
  uint8_t mipMapShift[4];
  float r, g, b, a;
  const char* wholeName;  // see OV_Model::wholeName; also marks a material named ""
};

struct OV_Texture {
  char* name;  // null = free slot
  int32_t width, height;
  jblock image;
  float uScale, vScale;
  int32_t resident;
  uint32_t lastUsed;
  IDirectDrawSurface2* videoSurface;
};

struct OV_ShadeTable {
  char* name;  // null = free slot
  int32_t value;
  int32_t rows;
  int32_t neutralShade;  // 16.16
  uint8_t* data;         // rows x 256
};
