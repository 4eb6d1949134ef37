#include "engine/ov_ovm_writer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/ov_face_values.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_shade.h"
#include "engine/ov_state.h"
#include "engine/ov_texture.h"
#include "engine/ov_whole_names.h"
#include "platform/replace_file.h"
#include "shell/ov_archive.h"

namespace {

constexpr const char* kMemoryExhausted = "Memory exhausted";
constexpr const char* kBeyond4GiB = "The model makes a file beyond 4 GiB";

// The save under way (and, once it has failed, the last one that failed).
OV_OVMFailure failure;

bool Fail(const std::string& reason = PL_SystemReason()) { return failure.Fail(reason); }

// Writes the file through the safe replacement of platform/replace_file.h.
int WriteReplacing(const char* name, const std::function<bool(FILE*, bool)>& write) {
  return PL_ReplaceFile(
             name,
             [&](FILE* f, bool seekable) {
               OV_ArchiveFile = f;  // the one shared stream holds the open file: while saving, the model file
               const bool written = write(f, seekable);
               OV_ArchiveFile = nullptr;
               return written;
             },
             &failure)
             ? 1
             : 0;
}

// Bytes kept in memory in blocks of 2 MiB: growing never copies what is already there (nor
// holds it twice for a while), as one buffer of the whole size would each time it grew. Each
// block is aligned to its size and asks for a huge page, which spares the system a page fault
// for every 4 KiB of a part that can run to hundreds of MiB.
class Blocks {
 public:
  Blocks() = default;
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
  ~Blocks() {
    for (uint8_t* b : list_)
      if (b) munmap(b, kSize);
  }

  // False when memory is exhausted.
  bool Append(const uint8_t* p, size_t n) {
    while (n > 0) {
      if (size_ == list_.size() * kSize) {
        uint8_t* block = NewBlock();
        if (!block) return false;
        list_.push_back(block);
      }
      const size_t used = size_ % kSize;
      const size_t step = std::min(n, kSize - used);
      std::memcpy(list_[size_ / kSize] + used, p, step);
      size_ += step;
      p += step;
      n -= step;
    }
    return true;
  }
  // Overwrites bytes already appended.
  void Patch(size_t at, const uint8_t* p, size_t n) {
    while (n > 0) {
      const size_t from = at % kSize;
      const size_t step = std::min(n, kSize - from);
      std::memcpy(list_[at / kSize] + from, p, step);
      at += step;
      p += step;
      n -= step;
    }
  }
  size_t size() const { return size_; }
  // Writes the bytes in order, freeing each block once it is written.
  bool WriteTo(FILE* f) {
    bool ok = true;
    for (size_t i = 0; i < list_.size(); ++i) {
      const size_t n = std::min(kSize, size_ - i * kSize);
      if (ok && std::fwrite(list_[i], 1, n, f) != n) ok = Fail();
      munmap(list_[i], kSize);
      list_[i] = nullptr;
    }
    return ok;
  }

 private:
  static constexpr size_t kSize = size_t{2} << 20;

  // Twice the size is mapped and the aligned block cut out of it.
  static uint8_t* NewBlock() {
    void* p = mmap(nullptr, 2 * kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t block = (start + kSize - 1) & ~(kSize - 1);
    if (block > start) munmap(p, block - start);
    if (start + 2 * kSize > block + kSize) munmap(reinterpret_cast<void*>(block + kSize), start + kSize - block);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(block), kSize, MADV_HUGEPAGE);  // advice only: small pages work too
#endif
    return reinterpret_cast<uint8_t*>(block);
  }

  std::vector<uint8_t*> list_;
  size_t size_ = 0;
};

// Little-endian output with chunk lengths filled in when each chunk closes. Into memory, or
// through a small buffer into a file or a list of blocks: a chunk whose header has already
// been passed on gets its length written in place there.
class Out {
 public:
  explicit Out(std::vector<uint8_t>* bytes) : b_(*bytes) { b_.clear(); }
  Out(std::vector<uint8_t>* buffer, FILE* file) : b_(*buffer), file_(file) { b_.clear(); }
  Out(std::vector<uint8_t>* buffer, Blocks* blocks) : b_(*buffer), blocks_(blocks) { b_.clear(); }

  void U8(uint8_t v) { b_.push_back(v); }
  void U16(uint16_t v) {
    const uint8_t t[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    b_.insert(b_.end(), t, t + 2);
  }
  void U32(uint32_t v) {
    const uint8_t t[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    b_.insert(b_.end(), t, t + 4);
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  void Floats(const float* v, int n) {
    for (int i = 0; i < n; ++i) F32(v[i]);
  }
  void Bytes(const uint8_t* p, size_t n) { b_.insert(b_.end(), p, p + n); }
  // The characters (at most max) and the 0 byte; a single 0 byte for none.
  void String(const char* s, size_t max) {
    const size_t n = s ? strnlen(s, max) : 0;
    Bytes(reinterpret_cast<const uint8_t*>(s), n);
    U8(0);
  }
  // A name from its record: the whole name the file it was read from had, while the record
  // holds what was made of it; else what the record holds, at most max characters.
  void Name(const char* s, const char* wholeName, size_t max) {
    const char* saved = OV_SavedName(s, wholeName, max);
    String(saved, saved == s ? max : SIZE_MAX);
  }

  // Where the next byte goes.
  size_t Position() const { return flushed_ + b_.size(); }
  size_t Begin(uint16_t id) {
    const size_t start = Position();
    U16(id);
    U32(0);
    return start;
  }
  // `more`: bytes of the chunk that are written after this output's own.
  void End(size_t start, size_t more = 0) {
    const size_t length = Position() - start + more;
    if (length > UINT32_MAX) Failed(kBeyond4GiB);
    Put32(start + 2, static_cast<uint32_t>(length));
  }
  // Overwrites four bytes already written (a length, or a value known only later).
  void Put32(size_t at, uint32_t v) {
    uint8_t t[4];
    for (int i = 0; i < 4; ++i) t[i] = static_cast<uint8_t>(v >> (8 * i));
    if (at >= flushed_) {
      std::memcpy(&b_[at - flushed_], t, 4);
      return;
    }
    // Values are written whole between flushes, so this one was passed on whole.
    if (blocks_) {
      blocks_->Patch(at, t, 4);
      return;
    }
    if (std::fflush(file_) != 0 || pwrite(fileno(file_), t, 4, static_cast<off_t>(at)) != 4) Failed();
  }
  // Passes what is buffered on once there is enough of it; never inside a header.
  void Flush(bool always = false) {
    if ((!file_ && !blocks_) || (!always && b_.size() < kFlushSize)) return;
    flushed_ += b_.size();
    if (blocks_) {
      if (!blocks_->Append(b_.data(), b_.size())) Failed(kMemoryExhausted);
    } else if (!b_.empty() && std::fwrite(b_.data(), 1, b_.size(), file_) != b_.size()) {
      Failed();
    }
    b_.clear();
  }
  // Notes why the output failed (the writer's own reason, or errno's), unless it already had.
  void Failed(const char* own = nullptr) {
    if (why_.empty()) why_ = own ? own : PL_SystemReason();
  }
  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }

 private:
  static constexpr size_t kFlushSize = 1 << 20;
  std::vector<uint8_t>& b_;
  FILE* file_ = nullptr;
  Blocks* blocks_ = nullptr;
  size_t flushed_ = 0;  // bytes already passed to the file
  std::string why_;     // empty while nothing failed
};

// Items of one table collected for saving, in saving order, and each slot's file number.
class Collected {
 public:
  Collected(int32_t slots, int32_t limit) : number_(static_cast<size_t>(slots > 0 ? slots : 0), -1), limit_(limit) {}
  // True when the slot joins the list now.
  bool Add(int32_t slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= number_.size() || number_[slot] >= 0) return false;
    // A file never holds more than the reader can number.
    if (static_cast<int32_t>(list.size()) >= limit_) return false;
    number_[slot] = static_cast<int32_t>(list.size());
    list.push_back(slot);
    return true;
  }
  // The file number of a slot; 0 for one that was not collected.
  int32_t FileNumber(int32_t slot) const {
    if (slot < 0 || static_cast<size_t>(slot) >= number_.size() || number_[slot] < 0) return 0;
    return number_[slot];
  }
  std::vector<int32_t> list;

 private:
  std::vector<int32_t> number_;
  int32_t limit_;
};

bool MaterialUsed(int32_t n) {
  return OV_Materials && n >= 0 && n < OV_MaxMaterials && OV_MaterialUsed(OV_Materials[n]);
}
bool TextureUsed(int32_t n) {
  return OV_Textures && n >= OV_FirstTexture && n >= 0 && n < OV_MaxTextures && OV_Textures[n].name;
}
bool TableUsed(int32_t n) { return OV_ShadeTables && n >= 0 && n < OV_MaxShadeTables && OV_ShadeTables[n].name; }

// How many records an array holds for writing: none when it is missing or its count is not positive.
template <class T>
int32_t Stored(const T* array, int32_t count) {
  return (array && count > 0) ? count : 0;
}

int32_t SegmentCount(const OV_Model* model) { return Stored(model->segments, model->segmentCount); }

void Collect(const OV_Model* model, bool all, Collected& mats, Collected& texs, Collected& tabs) {
  auto material = [&](int32_t n) {
    if (MaterialUsed(n)) mats.Add(n);
  };
  if (all) {
    for (int32_t i = 0; i < OV_MaxMaterials; ++i) material(i);
    for (int32_t i = 0; i < OV_MaxTextures; ++i)
      if (TextureUsed(i)) texs.Add(i);
    for (int32_t i = 0; i < OV_MaxShadeTables; ++i)
      if (TableUsed(i)) tabs.Add(i);
    return;
  }
  // A material goes with the distance materials it names, and they with theirs, each once
  // (so a circle of them ends): every material in the file keeps the meaning of its
  // references, also one whose distance flag is off (the flag can be turned on again). Depth
  // first, so that a material without nested ones is followed by its own.
  std::vector<int32_t> pending;
  auto withDistance = [&](int32_t n) {
    pending.assign(1, n);
    while (!pending.empty()) {
      const int32_t m = pending.back();
      pending.pop_back();
      if (!MaterialUsed(m) || !mats.Add(m)) continue;
      const uint16_t* mips = OV_Materials[m].mipMapMaterial;
      for (int k = 3; k >= 0; --k) pending.push_back(mips[k]);
    }
  };
  for (int32_t s = 0; s < SegmentCount(model); ++s) {
    const OV_Segment& seg = model->segments[s];
    for (int32_t f = 0; f < seg.faceCount && seg.faces; ++f) {
      const OV_Face& face = seg.faces[f];
      withDistance(face.material);
      withDistance(face.backMaterial);
    }
  }
  for (const int32_t m : mats.list)
    if (TextureUsed(OV_Materials[m].texture)) texs.Add(OV_Materials[m].texture);
  for (const int32_t m : mats.list)
    if (TableUsed(OV_Materials[m].shadeTable)) tabs.Add(OV_Materials[m].shadeTable);
}

void KeyHeader(Out& o, const OV_KeyHeader& h) {
  o.I32(h.frame);
  o.U16(h.flags);
  o.F32(h.tension);
  o.F32(h.continuity);
  o.F32(h.bias);
  o.Bytes(h.reserved, sizeof(h.reserved));
}

void Names(Out& o, uint16_t id, const Collected& items, bool textures) {
  const size_t c = o.Begin(id);
  o.U16(static_cast<uint16_t>(items.list.size()));
  for (const int32_t n : items.list)
    o.String(textures ? OV_Textures[n].name : OV_ShadeTables[n].name, SIZE_MAX);
  o.End(c);
}

void Materials(Out& o, const Collected& mats, const Collected& texs, const Collected& tabs) {
  const size_t c = o.Begin(OVM_MATERIALS);
  for (const int32_t n : mats.list) {
    const OV_Material& m = OV_Materials[n];
    size_t s = o.Begin(OVM_MAT_NAME);
    o.Name(m.name, m.wholeName, OVM_MAX_MATERIAL_NAME);
    o.End(s);
    s = o.Begin(OVM_MAT_METHOD);
    o.I32(m.renderMethod);
    o.End(s);
    s = o.Begin(OVM_MAT_TEXTURE);
    o.I32(texs.FileNumber(m.texture));
    o.End(s);
    s = o.Begin(OVM_MAT_BASE_COLOR);
    o.U8(m.baseColor);
    o.End(s);
    s = o.Begin(OVM_MAT_SHADES);
    o.I32(m.shades);
    o.End(s);
    s = o.Begin(OVM_MAT_SHADE_TABLE);
    o.U8(static_cast<uint8_t>(tabs.FileNumber(m.shadeTable)));
    o.End(s);
    s = o.Begin(OVM_MAT_ENVIRONMENT);
    o.U8(m.environmentMap);
    o.U8(m.environmentAxis);
    o.End(s);
    s = o.Begin(OVM_MAT_MIPMAP);
    o.U8(m.mipMap);
    for (const uint16_t mip : m.mipMapMaterial) o.U16(static_cast<uint16_t>(mats.FileNumber(mip)));
    o.Bytes(m.mipMapShift, 4);
    o.End(s);
    s = o.Begin(OVM_MAT_COLOR);
    o.F32(m.r);
    o.F32(m.g);
    o.F32(m.b);
    o.F32(m.a);
    o.End(s);
    o.End(o.Begin(OVM_MAT_END));
  }
  o.End(c);
}

void Face(Out& o, const OV_Segment& seg, const OV_Face& f, const Collected& mats) {
  o.U16(static_cast<uint16_t>(mats.FileNumber(f.material)));
  o.U16(static_cast<uint16_t>(mats.FileNumber(f.backMaterial)));
  for (const OV_Vertex* v : f.vertices) o.I32(v && seg.vertices ? OV_VertexIndex(seg.vertices, v) : 0);
  // The fractions the face was read with, where it still holds them, whatever became of its
  // material or texture since: a reference to an emptied slot is written as the file's first
  // item, but the mapping stays.
  uint32_t fractions[OV_FACE_VALUES];
  OV_FaceToFile(f, fractions);
  for (const uint32_t fraction : fractions) o.U32(fraction);
  o.I16(f.nx);
  o.I16(f.ny);
  o.I16(f.nz);
  o.U8(f.flags);
  o.Bytes(f.reserved, 2);
}

// Where a segment's flags and its three links lie in the output.
struct SegmentPlaces {
  size_t flags = 0, links = 0;
};

void Segment(Out& o, const OV_Segment& seg, const Collected& mats, SegmentPlaces* places = nullptr) {
  SegmentPlaces at;
  size_t s = o.Begin(OVM_SEG_NAME);
  o.Name(seg.name, seg.wholeName, OVM_MAX_STRING - 1);
  o.End(s);
  s = o.Begin(OVM_SEG_FLAGS);
  at.flags = o.Position();
  o.U32(OV_SegmentFlagsToFile(seg));
  o.End(s);

  const int32_t vertexCount = Stored(seg.vertices, seg.vertexCount);
  s = o.Begin(OVM_SEG_VERTICES);
  o.I32(vertexCount);
  for (int32_t i = 0; i < vertexCount; ++i) {
    const OV_Vertex& v = seg.vertices[i];
    o.F32(v.x);
    o.F32(v.y);
    o.F32(v.z);
    o.I16(v.nx);
    o.I16(v.ny);
    o.I16(v.nz);
    o.Flush();
  }
  o.End(s);

  const int32_t faceCount = Stored(seg.faces, seg.faceCount);
  s = o.Begin(OVM_SEG_FACES);
  o.I32(faceCount);
  for (int32_t i = 0; i < faceCount; ++i) {
    Face(o, seg, seg.faces[i], mats);
    o.Flush();
  }
  o.End(s);

  s = o.Begin(OVM_SEG_PIVOT);
  o.Floats(seg.pivot, 3);
  o.End(s);
  s = o.Begin(OVM_SEG_MATRIX);
  o.Floats(seg.localMatrix, 16);
  o.End(s);

  const int32_t rotations = Stored(seg.rotationKeys, seg.rotationKeyCount);
  s = o.Begin(OVM_SEG_ROTATION_KEYS);
  o.I32(rotations);
  for (int32_t i = 0; i < rotations; ++i) {
    const OV_RotationKey& k = seg.rotationKeys[i];
    KeyHeader(o, k.header);
    o.Floats(k.rotation, 4);
    o.Bytes(k.reserved, sizeof(k.reserved));
    o.Floats(k.absolute, 4);
  }
  o.End(s);
  const struct {
    uint16_t id;
    int32_t count;
    const OV_VectorKey* keys;
  } vectorKeys[2] = {{OVM_SEG_POSITION_KEYS, seg.positionKeyCount, seg.positionKeys},
                     {OVM_SEG_SCALE_KEYS, seg.scaleKeyCount, seg.scaleKeys}};
  for (const auto& list : vectorKeys) {
    const int32_t n = Stored(list.keys, list.count);
    s = o.Begin(list.id);
    o.I32(n);
    for (int32_t i = 0; i < n; ++i) {
      KeyHeader(o, list.keys[i].header);
      o.Floats(list.keys[i].value, 3);
      o.Bytes(list.keys[i].reserved, sizeof(list.keys[i].reserved));
    }
    o.End(s);
  }

  s = o.Begin(OVM_SEG_LINKS);
  at.links = o.Position();
  for (const OV_Segment* link : {seg.firstChild, seg.nextSibling, seg.parent}) o.I32(link ? link->index : -1);
  o.End(s);
  if (places) *places = at;
}

// The camera to save: the last of the list, given one key from its own values when it has
// none. Null when the list is empty; false when memory for the key is exhausted.
bool PrepareCamera(OV_Camera** out) {
  *out = nullptr;
  OV_Camera* camera = OV_CameraList;
  if (!camera) return true;
  while (camera->next) camera = camera->next;
  if (camera->keyCount <= 0 || !camera->keys) {
    auto* key = static_cast<OV_CameraKey*>(std::calloc(1, sizeof(OV_CameraKey)));
    if (!key) return false;
    std::memcpy(key->position, camera->position, sizeof(key->position));
    std::memcpy(key->target, camera->target, sizeof(key->target));
    key->fov = camera->fov;
    key->roll = camera->roll;
    camera->keys = key;
    camera->keyCount = 1;
  }
  *out = camera;
  return true;
}

void Camera(Out& o, const OV_Camera& c) {
  const size_t s = o.Begin(OVM_CAMERA);
  o.U32(c.reserved0);
  o.Floats(c.position, 3);
  o.Floats(c.target, 3);
  o.F32(c.roll);
  o.F32(c.distance);
  o.Floats(c.up, 3);
  o.Floats(c.direction, 3);
  o.Floats(c.angles, 3);
  o.U8(c.flags);
  o.U32(0);  // link to the next camera: meaningless in a file
  o.F32(c.aspect);
  o.F32(c.fov);
  o.F32(c.nearClip);
  o.F32(c.farClip);
  o.U32(c.reserved1);
  o.I32(c.targetIndex);
  o.I32(c.lastFrame);
  o.I32(c.keyCount);
  o.U32(0);  // link to the keys
  for (int32_t i = 0; i < c.keyCount; ++i) {
    const OV_CameraKey& k = c.keys[i];
    KeyHeader(o, k.header);
    o.Floats(k.position, 3);
    o.Floats(k.target, 3);
    o.F32(k.fov);
    o.F32(k.roll);
  }
  o.End(s);
}

// Every item of the engine's tables that a file can number, in the file's order once collected.
struct Items {
  Collected mats{OV_Materials ? OV_MaxMaterials : 0, OVM_MAX_FILE_MATERIALS};
  Collected texs{OV_Textures ? OV_MaxTextures : 0, OVM_MAX_FILE_TEXTURES};
  Collected tabs{OV_ShadeTables ? OV_MaxShadeTables : 0, OVM_MAX_FILE_TABLES};
};

// What goes ahead of the segments inside the main chunk: the version, the table and texture
// names, the materials, the model's name and value.
void Head(Out& o, const OV_Model& model, const Items& it) {
  OV_ModelTableCount = static_cast<int32_t>(it.tabs.list.size());
  OV_ModelTextureCount = static_cast<int32_t>(it.texs.list.size());
  size_t s = o.Begin(OVM_VERSION);
  o.F32(2.5f);
  o.End(s);
  Names(o, OVM_TABLE_NAMES, it.tabs, false);
  Names(o, OVM_TEXTURE_NAMES, it.texs, true);
  Materials(o, it.mats, it.texs, it.tabs);
  s = o.Begin(OVM_MODEL_NAME);
  o.Name(model.name, model.wholeName, OVM_MAX_STRING - 1);
  o.End(s);
  s = o.Begin(OVM_MODEL_VALUE);
  o.I32(0);
  o.End(s);
}

// The whole file into o; false when the model cannot be written.
bool Build(OV_Model* model, int32_t all, Out& o, std::vector<uint8_t>* reserve) {
  OV_Camera* camera = nullptr;
  if (!PrepareCamera(&camera)) {
    o.Failed(kMemoryExhausted);
    return false;
  }
  Items it;
  Collect(model, all != 0, it.mats, it.texs, it.tabs);

  if (reserve) {
    // Room for the bulk of the file up front, so that it is not copied as it grows.
    size_t estimate = 64 * 1024;
    for (int32_t i = 0; i < SegmentCount(model); ++i) {
      const OV_Segment& seg = model->segments[i];
      estimate += 18 * static_cast<size_t>(seg.vertexCount > 0 ? seg.vertexCount : 0) +
                  61 * static_cast<size_t>(seg.faceCount > 0 ? seg.faceCount : 0);
    }
    reserve->reserve(estimate);
  }
  const size_t main = o.Begin(OVM_MAIN);
  Head(o, *model, it);
  const size_t s = o.Begin(OVM_SEGMENTS);
  o.I32(SegmentCount(model));
  for (int32_t i = 0; i < SegmentCount(model); ++i) Segment(o, model->segments[i], it.mats);
  o.End(s);
  if (camera) Camera(o, *camera);
  o.End(main);
  o.Flush(true);
  return o.ok();
}

bool Put(FILE* f, const std::vector<uint8_t>& bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() || Fail();
}

bool SameUnits(const OV_FaceUnits& a, const OV_FaceUnits& b) {
  return std::bit_cast<uint32_t>(a.ku) == std::bit_cast<uint32_t>(b.ku) &&
         std::bit_cast<uint32_t>(a.kv) == std::bit_cast<uint32_t>(b.kv) &&
         std::bit_cast<uint32_t>(a.ks) == std::bit_cast<uint32_t>(b.ks) && a.floatUnits == b.floatUnits;
}

bool HasValues(const OV_Face& f) {
  for (int k = 0; k < 3; ++k)
    if (f.u[k].bits || f.v[k].bits || f.shade[k].bits) return true;
  return false;
}

// A material as the faces already written were written with it: its file number, and, once
// a face with corner values was written with it, the units they were converted with (faces
// without values write zeros in any units).
struct Landing {
  int32_t number = 0;
  bool valued = false;
  OV_FaceUnits units{};
};

}  // namespace

struct OV_OVMStream {
  std::vector<uint8_t> buffer;
  Blocks body;  // the segments' chunks
  Out out{&buffer, &body};
  std::vector<SegmentPlaces> places;
  std::map<uint16_t, Landing> landings;  // by material slot
  std::bitset<65536> numbered, valued;   // the material slots of one segment's faces
  std::vector<uint16_t> slots;
  bool changed = false;  // a written face's material was renumbered or converted differently

  // Notes the materials of the segment's faces; each must land as it did for earlier segments.
  void Note(const OV_Segment& seg, const Items& it) {
    for (int32_t i = 0; i < Stored(seg.faces, seg.faceCount); ++i) {
      const OV_Face& f = seg.faces[i];
      for (const uint16_t m : {f.material, f.backMaterial})
        if (!numbered[m]) {
          numbered[m] = true;
          slots.push_back(m);
        }
      if (!valued[f.material] && HasValues(f)) valued[f.material] = true;
    }
    for (const uint16_t m : slots) {
      Landing& l = landings.try_emplace(m, Landing{it.mats.FileNumber(m)}).first->second;
      if (valued[m] && !l.valued) {
        l.valued = true;
        l.units = OV_FaceUnitsFor(m);
      }
      if (!Lands(l, m, it)) changed = true;
      numbered[m] = valued[m] = false;
    }
    slots.clear();
  }
  // True when faces of material m written now would be written as those noted in l were.
  static bool Lands(const Landing& l, uint16_t m, const Items& it) {
    return it.mats.FileNumber(m) == l.number && (!l.valued || SameUnits(l.units, OV_FaceUnitsFor(m)));
  }
};

OV_OVMStream* OV_BeginOVM() { return new OV_OVMStream; }

bool OV_AddOVMSegment(OV_OVMStream* stream, const OV_Segment* segment) {
  if (!stream || !segment) return false;
  Items it;
  Collect(nullptr, true, it.mats, it.texs, it.tabs);
  stream->Note(*segment, it);
  stream->places.emplace_back();
  Segment(stream->out, *segment, it.mats, &stream->places.back());
  stream->out.Flush();
  return stream->out.ok();
}

int OV_FinishOVM(OV_OVMStream* stream, const char* name, const OV_Model* model) {
  const std::unique_ptr<OV_OVMStream> s(stream);
  failure.Start(name);
  if (!s || !name || !model || static_cast<size_t>(SegmentCount(model)) != s->places.size())
    return Fail("The model does not hold the segments that were added");
  OV_Camera* camera = nullptr;
  if (!PrepareCamera(&camera)) return Fail(kMemoryExhausted);
  Items it;
  Collect(nullptr, true, it.mats, it.texs, it.tabs);
  bool lands = !s->changed;
  for (const auto& [m, l] : s->landings) lands = lands && OV_OVMStream::Lands(l, m, it);
  if (!lands) return Fail("A material of faces already written has changed its number or its units");

  for (size_t k = 0; k < s->places.size(); ++k) {
    const OV_Segment& seg = model->segments[k];
    s->out.Put32(s->places[k].flags, OV_SegmentFlagsToFile(seg));
    size_t at = s->places[k].links;
    for (const OV_Segment* link : {seg.firstChild, seg.nextSibling, seg.parent}) {
      s->out.Put32(at, static_cast<uint32_t>(link ? link->index : -1));
      at += 4;
    }
  }
  s->out.Flush(true);
  if (!s->out.ok()) return Fail(s->out.why());

  // Every length is known now: the file goes out in one pass.
  std::vector<uint8_t> head, tail;
  Out t(&tail);
  if (camera) Camera(t, *camera);
  Out h(&head);
  const size_t main = h.Begin(OVM_MAIN);
  Head(h, *model, it);
  const size_t segments = h.Begin(OVM_SEGMENTS);
  h.I32(SegmentCount(model));
  h.End(segments, s->body.size());
  h.End(main, s->body.size() + tail.size());
  if (!h.ok() || !t.ok()) return Fail(h.ok() ? t.why() : h.why());
  return WriteReplacing(name, [&](FILE* f, bool) { return Put(f, head) && s->body.WriteTo(f) && Put(f, tail); });
}

bool OV_BuildOVM(OV_Model* model, int32_t all, std::vector<uint8_t>* out) {
  if (!model || !out) return false;
  Out o(out);
  return Build(model, all, o, out);
}

int OV_SaveOVM(const char* name, OV_Model* model, int32_t all) {
  failure.Start(name);
  if (!name || !model) return Fail("No model or no file name");
  return WriteReplacing(name, [&](FILE* f, bool seekable) {
    std::vector<uint8_t> bytes;
    // Where lengths cannot be filled in afterwards, the whole file is built first.
    if (!seekable) {
      Out o(&bytes);
      return (Build(model, all, o, &bytes) || Fail(o.why())) && Put(f, bytes);
    }
    // Written as it is built: the file is never held in memory as well as the model.
    Out o(&bytes, f);
    return Build(model, all, o, nullptr) || Fail(o.why());
  });
}

const OV_OVMFailure& OV_LastOVMFailure() { return failure; }
