#include "engine/ov_ovm_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ddraw/ovglobal.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "platform/files.h"
#include "shell/ov_archive.h"

namespace {

// Little-endian output with chunk lengths filled in when each chunk closes. Into memory, or
// into a file through a small buffer: a chunk whose header has already gone to the file gets
// its length written in place there.
class Out {
 public:
  explicit Out(std::vector<uint8_t>* bytes) : b_(*bytes) { b_.clear(); }
  Out(std::vector<uint8_t>* buffer, FILE* file) : b_(*buffer), file_(file) { b_.clear(); }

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

  size_t Begin(uint16_t id) {
    const size_t start = flushed_ + b_.size();
    U16(id);
    U32(0);
    return start;
  }
  void End(size_t start) {
    const size_t length = flushed_ + b_.size() - start;
    if (length > UINT32_MAX) tooLong_ = true;
    const uint32_t l = static_cast<uint32_t>(length);
    uint8_t t[4];
    for (int i = 0; i < 4; ++i) t[i] = static_cast<uint8_t>(l >> (8 * i));
    if (start >= flushed_) {
      std::memcpy(&b_[start - flushed_ + 2], t, 4);
      return;
    }
    // Headers are written whole between flushes, so this one is wholly in the file.
    if (std::fflush(file_) != 0 ||
        pwrite(fileno(file_), t, 4, static_cast<off_t>(start + 2)) != 4)
      failed_ = true;
  }
  // Passes what is buffered on to the file once there is enough of it; never inside a header.
  void Flush(bool always = false) {
    if (!file_ || (!always && b_.size() < kFlushSize)) return;
    if (!b_.empty() && std::fwrite(b_.data(), 1, b_.size(), file_) != b_.size()) failed_ = true;
    flushed_ += b_.size();
    b_.clear();
  }
  bool ok() const { return !tooLong_ && !failed_; }

 private:
  static constexpr size_t kFlushSize = 1 << 20;
  std::vector<uint8_t>& b_;
  FILE* file_ = nullptr;
  size_t flushed_ = 0;  // bytes already passed to the file
  bool tooLong_ = false;
  bool failed_ = false;
};

// Items of one table collected for saving, in saving order, and each slot's file number.
class Collected {
 public:
  Collected(int32_t slots, int32_t limit) : number_(static_cast<size_t>(slots > 0 ? slots : 0), -1), limit_(limit) {}
  void Add(int32_t slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= number_.size() || number_[slot] >= 0) return;
    // A file never holds more than the reader can number.
    if (static_cast<int32_t>(list.size()) >= limit_) return;
    number_[slot] = static_cast<int32_t>(list.size());
    list.push_back(slot);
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

bool MaterialUsed(int32_t n) { return OV_Materials && n >= 0 && n < OV_MaxMaterials && OV_Materials[n].name[0]; }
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
  for (int32_t s = 0; s < SegmentCount(model); ++s) {
    const OV_Segment& seg = model->segments[s];
    for (int32_t f = 0; f < seg.faceCount && seg.faces; ++f) {
      const OV_Face& face = seg.faces[f];
      material(face.material);
      if (MaterialUsed(face.material) && OV_Materials[face.material].mipMap)
        for (const uint16_t mip : OV_Materials[face.material].mipMapMaterial) material(mip);
      material(face.backMaterial);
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
    o.String(textures ? OV_Textures[n].name : OV_ShadeTables[n].name, OVM_MAX_STRING - 1);
  o.End(c);
}

void Materials(Out& o, const Collected& mats, const Collected& texs, const Collected& tabs) {
  const size_t c = o.Begin(OVM_MATERIALS);
  for (const int32_t n : mats.list) {
    const OV_Material& m = OV_Materials[n];
    size_t s = o.Begin(OVM_MAT_NAME);
    o.String(m.name, OVM_MAX_MATERIAL_NAME);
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

// The factors the reader will convert a face with: those of the material that the face's
// written number names and of that material's texture as written. Where the face's material
// and its texture are saved, these are its own. A reference to an item that is not saved (an
// emptied slot) is written as the file's first item, and the face is converted for that item,
// so that it reads back as it is in memory rather than out of range.
OV_FaceUnits LandingUnits(uint16_t material, const Collected& mats, const Collected& texs) {
  if (mats.list.empty()) return OV_FaceUnitsFor(material);
  const OV_Material& m = OV_Materials[mats.list[static_cast<size_t>(mats.FileNumber(material))]];
  const OV_Texture* t =
      texs.list.empty() ? nullptr : &OV_Textures[texs.list[static_cast<size_t>(texs.FileNumber(m.texture))]];
  return OV_FaceUnitsOf(&m, t);
}

void Face(Out& o, const OV_Segment& seg, const OV_Face& f, const Collected& mats, const Collected& texs) {
  o.U16(static_cast<uint16_t>(mats.FileNumber(f.material)));
  o.U16(static_cast<uint16_t>(mats.FileNumber(f.backMaterial)));
  for (const OV_Vertex* v : f.vertices) o.I32(v && seg.vertices ? OV_VertexIndex(seg.vertices, v) : 0);
  const OV_FaceUnits units = LandingUnits(f.material, mats, texs);
  for (const OV_FaceValue& u : f.u) o.F32(OV_FaceValueToFile(u.bits, units.ku, units.uvFloat));
  for (const OV_FaceValue& v : f.v) o.F32(OV_FaceValueToFile(v.bits, units.kv, units.uvFloat));
  for (const OV_FaceValue& s : f.shade) o.F32(OV_FaceValueToFile(s.bits, units.ks, units.floatUnits));
  o.I16(f.nx);
  o.I16(f.ny);
  o.I16(f.nz);
  o.U8(f.flags);
  o.Bytes(f.reserved, 2);
}

void Segment(Out& o, const OV_Segment& seg, const Collected& mats, const Collected& texs) {
  size_t s = o.Begin(OVM_SEG_NAME);
  o.String(seg.name, OVM_MAX_STRING - 1);
  o.End(s);
  s = o.Begin(OVM_SEG_FLAGS);
  o.U32(seg.flags);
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
    Face(o, seg, seg.faces[i], mats, texs);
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
  for (const OV_Segment* link : {seg.firstChild, seg.nextSibling, seg.parent}) o.I32(link ? link->index : -1);
  o.End(s);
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

bool WriteAll(FILE* f, const std::vector<uint8_t>& bytes) {
  OV_ArchiveFile = f;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
  OV_ArchiveFile = nullptr;
  return written;
}

// Writes straight into a target that is not a regular file (a device): there is nothing to
// rename over it.
int WriteInPlace(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const bool written = WriteAll(f, bytes);
  return (std::fclose(f) == 0 && written) ? 1 : 0;
}

}  // namespace

namespace {

// The whole file into o; false when the model cannot be written.
bool Build(OV_Model* model, int32_t all, Out& o, std::vector<uint8_t>* reserve) {
  OV_Camera* camera = nullptr;
  if (!PrepareCamera(&camera)) return false;

  Collected mats(OV_Materials ? OV_MaxMaterials : 0, OVM_MAX_FILE_MATERIALS);
  Collected texs(OV_Textures ? OV_MaxTextures : 0, OVM_MAX_FILE_TEXTURES);
  Collected tabs(OV_ShadeTables ? OV_MaxShadeTables : 0, OVM_MAX_FILE_TABLES);
  Collect(model, all != 0, mats, texs, tabs);
  OV_ModelTableCount = static_cast<int32_t>(tabs.list.size());
  OV_ModelTextureCount = static_cast<int32_t>(texs.list.size());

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
  size_t s = o.Begin(OVM_VERSION);
  o.F32(2.5f);
  o.End(s);
  Names(o, OVM_TABLE_NAMES, tabs, false);
  Names(o, OVM_TEXTURE_NAMES, texs, true);
  Materials(o, mats, texs, tabs);
  s = o.Begin(OVM_MODEL_NAME);
  o.String(model->name, OVM_MAX_STRING - 1);
  o.End(s);
  s = o.Begin(OVM_MODEL_VALUE);
  o.I32(0);
  o.End(s);
  s = o.Begin(OVM_SEGMENTS);
  o.I32(SegmentCount(model));
  for (int32_t i = 0; i < SegmentCount(model); ++i) Segment(o, model->segments[i], mats, texs);
  o.End(s);
  if (camera) Camera(o, *camera);
  o.End(main);
  o.Flush(true);
  return o.ok();
}

}  // namespace

bool OV_BuildOVM(OV_Model* model, int32_t all, std::vector<uint8_t>* out) {
  if (!model || !out) return false;
  Out o(out);
  return Build(model, all, o, out);
}

int OV_SaveOVM(const char* name, OV_Model* model, int32_t all) {
  if (!name || !model) return 0;
  std::string target = PL_ResolvePath(name);
  struct stat st {};
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    std::vector<uint8_t> bytes;
    if (!OV_BuildOVM(model, all, &bytes)) return 0;
    return WriteInPlace(target, bytes);
  }
  if (exists) {
    // Replace the file a link points at, not the link.
    if (char* real = realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
    // The rename below needs only the folder's permission: a file the user may not write
    // is refused as a write in place would refuse it.
    if (access(target.c_str(), W_OK) != 0) return 0;
  }

  std::string temp = target + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return 0;
  // The new file gets the old one's permissions, or those a plain create would give.
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0;
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    unlink(temp.c_str());
    return 0;
  }
  // Written as it is built: the file is never held in memory as well as the model.
  std::vector<uint8_t> buffer;
  OV_ArchiveFile = f;
  {
    Out o(&buffer, f);
    ok = Build(model, all, o, nullptr) && std::fflush(f) == 0 && ok;
  }
  OV_ArchiveFile = nullptr;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    return 0;
  }
  return 1;
}
