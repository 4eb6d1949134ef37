#include "engine/ov_ovm_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "engine/ov_driver.h"
#include "engine/ov_errorlog.h"
#include "engine/ov_face_values.h"
#include "engine/ov_fatal.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_results.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "engine/ov_whole_names.h"
#include "platform/file_reasons.h"
#include "platform/files.h"
#include "shell/ov_archive.h"
#include "shell/ov_names.h"

int32_t OV_ModelTableCount = 0;
int32_t OV_ModelTextureCount = 0;
int32_t OV_ModelMaterialCount = 0;
OV_ModelHoldings OV_ModelHeld = {0, 0, 0};
OV_ModelHoldings OV_ModelLeftOut = {0, 0, 0};
int32_t OV_ModelUnusedTextures = 0;
std::vector<OV_LoadFailure> OV_ModelLoadFailures;
OV_LoadOutcome OV_ModelOutcome;
char LOVM_Error[160] = {};

namespace {

// Little-endian field access over the file image. Callers check the range first.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
float F32(const uint8_t* p) { return std::bit_cast<float>(U32(p)); }

void ReadFloats(const uint8_t* p, float* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = F32(p + 4 * i);
}

void ReadKeyHeader(const uint8_t* p, OV_KeyHeader* h) {
  h->frame = I32(p);
  h->flags = U16(p + 4);
  h->tension = F32(p + 6);
  h->continuity = F32(p + 10);
  h->bias = F32(p + 14);
  std::memcpy(h->reserved, p + 18, 8);
}

void ReadVectorKey(const uint8_t* p, OV_VectorKey* k) {
  ReadKeyHeader(p, &k->header);
  ReadFloats(p + 26, k->value, 3);
  std::memcpy(k->reserved, p + 38, 64);
}

void ReadRotationKey(const uint8_t* p, OV_RotationKey* k) {
  ReadKeyHeader(p, &k->header);
  ReadFloats(p + 26, k->rotation, 4);
  std::memcpy(k->reserved, p + 42, 64);
  ReadFloats(p + 106, k->absolute, 4);
}

void ReadCameraKey(const uint8_t* p, OV_CameraKey* k) {
  ReadKeyHeader(p, &k->header);
  ReadFloats(p + 26, k->position, 3);
  ReadFloats(p + 38, k->target, 3);
  k->fov = F32(p + 50);
  k->roll = F32(p + 54);
}

void ReadCamera(const uint8_t* p, OV_Camera* c) {
  c->reserved0 = 0;  // the reserved words and links mean nothing in the file
  ReadFloats(p + 4, c->position, 3);
  ReadFloats(p + 16, c->target, 3);
  c->roll = F32(p + 28);
  c->distance = F32(p + 32);
  ReadFloats(p + 36, c->up, 3);
  ReadFloats(p + 48, c->direction, 3);
  ReadFloats(p + 60, c->angles, 3);
  c->flags = p[72];
  c->next = nullptr;
  c->aspect = F32(p + 77);
  c->fov = F32(p + 81);
  c->nearClip = F32(p + 85);
  c->farClip = F32(p + 89);
  c->reserved1 = 0;
  c->targetIndex = I32(p + 97);
  c->lastFrame = I32(p + 101);
  c->keyCount = I32(p + 105);
  c->keys = nullptr;
}

// Disjoint sets over segment numbers, for the hierarchy's cycle test.
struct Sets {
  std::vector<int32_t> parent;
  explicit Sets(int32_t n) : parent(static_cast<size_t>(n)) { std::iota(parent.begin(), parent.end(), 0); }
  int32_t Find(int32_t x) {
    while (parent[x] != x) {
      parent[x] = parent[parent[x]];
      x = parent[x];
    }
    return x;
  }
  // Joins the sets of a and b; false when they were one set already.
  bool Join(int32_t a, int32_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return false;
    parent[b] = a;
    return true;
  }
};

// A byte range [pos, end) of the file image.
struct Range {
  size_t pos;
  size_t end;
  size_t left() const { return end - pos; }
};

// A string ends at its 0 byte or at the end of its chunk; it is cut to max characters.
// `whole` gets the string uncut when it is longer, and is left alone otherwise.
std::string String(const uint8_t* data, Range& r, size_t max, std::string* whole = nullptr) {
  const void* nul = std::memchr(data + r.pos, 0, r.left());
  const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - (data + r.pos)) : r.left();
  const char* text = reinterpret_cast<const char*>(data + r.pos);
  std::string s(text, n < max ? n : max);
  if (whole && n > max) whole->assign(text, n);
  r.pos += nul ? n + 1 : n;
  return s;
}

// Every chunk kind the format knows: the list that holds it, what it is (for the reader's
// messages), and whether its model, segment or material has at most one of it (a second would
// replace the first, which a save would then lose). A known chunk in any other list is damage:
// skipped as unknown, what it holds would be lost.
struct Kind {
  uint16_t id;
  uint16_t holder;
  const char* noun;
  bool once;
};
constexpr uint16_t kTheFile = 0xFFFF;  // the holder of the main chunk: no chunk
constexpr Kind kKinds[] = {{OVM_MAIN, kTheFile, "main chunk", false},
                           {OVM_VERSION, OVM_MAIN, "version", false},
                           {OVM_MODEL_NAME, OVM_MAIN, "model name", true},
                           {OVM_MODEL_VALUE, OVM_MAIN, "model value", false},
                           {OVM_SEGMENTS, OVM_MAIN, "segment list", true},
                           {OVM_TABLE_NAMES, OVM_MAIN, "shade-table name list", true},
                           {OVM_TEXTURE_NAMES, OVM_MAIN, "texture name list", true},
                           {OVM_MATERIALS, OVM_MAIN, "material list", true},
                           {OVM_CAMERA, OVM_MAIN, "camera", true},
                           {OVM_SEG_NAME, OVM_SEGMENTS, "segment name", false},
                           {OVM_SEG_FLAGS, OVM_SEGMENTS, "flag word", true},
                           {OVM_SEG_VERTICES, OVM_SEGMENTS, "vertex list", true},
                           {OVM_SEG_FACES, OVM_SEGMENTS, "face list", true},
                           {OVM_SEG_PIVOT, OVM_SEGMENTS, "pivot", true},
                           {OVM_SEG_MATRIX, OVM_SEGMENTS, "local matrix", true},
                           {OVM_SEG_ROTATION_KEYS, OVM_SEGMENTS, "rotation key list", true},
                           {OVM_SEG_POSITION_KEYS, OVM_SEGMENTS, "position key list", true},
                           {OVM_SEG_SCALE_KEYS, OVM_SEGMENTS, "scale key list", true},
                           {OVM_SEG_LINKS, OVM_SEGMENTS, "set of hierarchy links", true},
                           {OVM_MAT_NAME, OVM_MATERIALS, "material name", false},
                           {OVM_MAT_METHOD, OVM_MATERIALS, "render method", true},
                           {OVM_MAT_TEXTURE, OVM_MATERIALS, "texture number", true},
                           {OVM_MAT_BASE_COLOR, OVM_MATERIALS, "base colour", true},
                           {OVM_MAT_SHADES, OVM_MATERIALS, "number of shades", true},
                           {OVM_MAT_SHADE_TABLE, OVM_MATERIALS, "shade-table number", true},
                           {OVM_MAT_ENVIRONMENT, OVM_MATERIALS, "environment mapping", true},
                           {OVM_MAT_MIPMAP, OVM_MATERIALS, "mip-map record", true},
                           {OVM_MAT_COLOR, OVM_MATERIALS, "colour", true},
                           {OVM_MAT_END, OVM_MATERIALS, "material end", false}};
static_assert(std::size(kKinds) <= 32, "a bit for each kind");
// The kind of a chunk id; null for one the format does not know.
const Kind* KindOf(uint16_t id) {
  for (const Kind& k : kKinds)
    if (k.id == id) return &k;
  return nullptr;
}
// The bit of a kind in a set of kinds met; 0 for an id the format does not know.
uint32_t KindBit(uint16_t id) {
  const Kind* k = KindOf(id);
  return k ? 1u << (k - kKinds) : 0;
}

// The entry of a list of `listed` entries that a file's number names: the number itself, or
// entry 0 for a number beyond the list.
int32_t Listed(int32_t number, int32_t listed) { return number >= 0 && number < listed ? number : 0; }

// The texture of a material whose file names no texture: none. Slot 0 while it holds none, as
// the editors have it (they read one file into empty tables); else a number outside the table,
// so that a later file's material never takes an earlier file's texture for its own.
int32_t NoTexture() {
  const OV_Material ofSlot0{};
  return OV_MaterialTexture(ofSlot0) ? -1 : 0;
}

// What the two passes walk: the file image.
class Image {
 protected:
  Image(const uint8_t* data, size_t size, int32_t flags) : data_(data), size_(size), flags_(flags) {}
  const uint8_t* At(size_t pos) const { return data_ + pos; }
  bool Skipped(uint16_t id) const {
    return (id == OVM_TABLE_NAMES && (flags_ & OVM_SKIP_TABLES)) ||
           (id == OVM_TEXTURE_NAMES && (flags_ & OVM_SKIP_TEXTURES)) ||
           (id == OVM_MATERIALS && (flags_ & OVM_SKIP_MATERIALS));
  }
  const uint8_t* data_;
  size_t size_;
  int32_t flags_;
};

// The first pass: checks the structure (every length, count and fixed field against its chunk)
// and changes nothing, so that a file that cannot be read leaves the engine's tables as they
// were. It also notes which texture numbers the file's materials name.
class Checker : Image {
 public:
  Checker(const uint8_t* data, size_t size, int32_t flags) : Image(data, size, flags) {}

  // Returns false when the file cannot be read; outcome() then says why.
  bool Run() {
    if (size_ < 2 || U16(data_) != OVM_MAIN) return Refuse(OV_LoadKind::NotModel);
    // A main chunk longer than the file is a truncated file: loading part of it would let a
    // later save lose the rest.
    if (size_ < OVM_CHUNK_HEADER_SIZE || U32(data_ + 2) > size_)
      return Refuse(OV_LoadKind::Truncated, std::to_string(size_));
    const uint32_t length = U32(data_ + 2);
    if (length < OVM_CHUNK_HEADER_SIZE) return Fail(0, "is shorter than its header");
    if (!Walk(Range{OVM_CHUNK_HEADER_SIZE, length}, [this](uint16_t id, Range body) { return Main(id, body); }))
      return false;
    // Bytes after the main chunk mean a main length that is too short: what lies past it
    // would be lost on a save.
    if (length < size_)
      return Fail(0, "ends " + Bytes(size_ - length) + " before the end of the file, at byte " + std::to_string(length));
    const int32_t listed = std::min(textureNames_, OVM_MAX_FILE_TEXTURES);
    for (const int32_t t : texturesOfMaterials_) texturesNamed[Listed(t, listed)] = 1;
    return true;
  }
  const OV_LoadOutcome& outcome() const { return outcome_; }

  // File texture numbers that a material of the file names.
  std::vector<uint8_t> texturesNamed = std::vector<uint8_t>(OVM_MAX_FILE_TEXTURES, 0);

 private:
  bool Refuse(OV_LoadKind kind, const std::string& detail = "") {
    outcome_ = {kind, detail};
    return false;
  }
  static std::string Bytes(size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

  // The chunk at pos cannot be read; `how` says why. The innermost one is named: the walks
  // unwind through every parent after it.
  bool Fail(size_t pos, const std::string& how) {
    if (outcome_.kind == OV_LoadKind::Loaded) {
      char chunk[48];
      std::snprintf(chunk, sizeof chunk, "chunk 0x%04X at byte %zu ", U16(At(pos)), pos);
      outcome_ = {OV_LoadKind::Damaged, chunk + how};
    }
    return false;
  }

  // Visits the children of a chunk body that starts at `parent`'s header. A child that does
  // not fit its parent, or bytes at the parent's end too few for a header, are damage: the
  // length of the child or of the parent is wrong, and what lies beyond could not be kept.
  template <typename Visit>
  bool Walk(size_t parent, Range body, Visit visit) {
    size_t p = body.pos;
    while (p < body.end) {
      if (body.end - p < OVM_CHUNK_HEADER_SIZE)
        return Fail(parent, "ends with " + Bytes(body.end - p) + (body.end - p == 1 ? " that holds" : " that hold") +
                                " no chunk, at byte " + std::to_string(p));
      const uint32_t length = U32(At(p + 2));
      if (length < OVM_CHUNK_HEADER_SIZE) return Fail(p, "is shorter than its header");
      if (length > body.end - p)
        return Fail(p, "runs " + Bytes(length - (body.end - p)) + " past the end of the chunk that holds it");
      const Kind* kind = KindOf(U16(At(p)));
      if (kind && kind->holder != U16(At(parent)))
        return Fail(p, std::string("is ") + (std::strchr("aeiou", kind->noun[0]) ? "an " : "a ") + kind->noun +
                           " inside the " + KindOf(U16(At(parent)))->noun);
      if (!visit(U16(At(p)), Range{p + OVM_CHUNK_HEADER_SIZE, p + length}))
        return Fail(p, "is too short for what it holds");
      p += length;
    }
    return true;
  }
  template <typename Visit>
  bool Walk(Range body, Visit visit) {
    return Walk(body.pos - OVM_CHUNK_HEADER_SIZE, body, visit);
  }

  static bool Fits(Range body, size_t need) { return body.left() >= need; }

  // n things: "1 vertex", "3 vertices".
  static std::string Things(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  }
  // The chunk at pos counts what it does not hold.
  bool Disagree(size_t pos, int64_t counted, int64_t held, const char* one, const char* many) {
    return Fail(pos, "counts " + Things(counted, one, many) + " and holds " + std::to_string(held));
  }

  // The chunk at pos, of kind id, is a second one of a kind its model, segment or material
  // (`of`) has once; `seen` holds the kinds met there so far.
  bool Once(uint32_t& seen, uint16_t id, size_t pos, const char* of) {
    const Kind* kind = KindOf(id);
    if (!kind || !kind->once) return true;
    if (seen & KindBit(id)) return Fail(pos, std::string("is a second ") + kind->noun + " " + of);
    seen |= KindBit(id);
    return true;
  }

  bool Main(uint16_t id, Range body) {
    if (!Once(singles_, id, body.pos - OVM_CHUNK_HEADER_SIZE, "of the model")) return false;
    if (Skipped(id)) return true;
    switch (id) {
      case OVM_SEGMENTS:
        return Segments(body);
      case OVM_TABLE_NAMES:
        return Names(body, nullptr);
      case OVM_TEXTURE_NAMES:
        return Names(body, &textureNames_);
      case OVM_MATERIALS:
        return Materials(body);
      case OVM_CAMERA:
        return Camera(body);
      default:  // names, the version, the 0x0101 value and unknown chunks
        return true;
    }
  }

  // 0x2000 and 0x2010: a count, then that many names, and nothing after them. `listed` gets
  // the count.
  bool Names(Range body, int32_t* listed) {
    if (body.left() < 2) return false;
    const size_t at = body.pos - OVM_CHUNK_HEADER_SIZE;
    const uint16_t count = U16(At(body.pos));
    body.pos += 2;
    if (listed) *listed = count;
    int64_t held = 0;
    for (; body.left() > 0; ++held) String(data_, body, 0);
    return held == count || Disagree(at, count, held, "name", "names");
  }

  // 0x2100: materials, each the sub-chunks 0x2101..0x2109 closed by 0x2199.
  bool Materials(Range body) {
    static constexpr struct {
      uint16_t id;
      size_t size;
    } kFields[] = {{OVM_MAT_METHOD, 4}, {OVM_MAT_TEXTURE, 4},     {OVM_MAT_BASE_COLOR, 1},
                   {OVM_MAT_SHADES, 4}, {OVM_MAT_SHADE_TABLE, 1}, {OVM_MAT_ENVIRONMENT, 2},
                   {OVM_MAT_MIPMAP, 13}, {OVM_MAT_COLOR, 16}};
    // A material runs from its name to its end, each field at most once: a field outside one
    // would be given to a material it does not belong to, a second one would replace the first.
    int32_t texture = 0, count = 0;
    bool open = false;
    uint32_t fields = 0;
    const bool ok = Walk(body, [&](uint16_t id, Range sub) {
      const size_t at = sub.pos - OVM_CHUNK_HEADER_SIZE;
      if (id == OVM_MAT_NAME) {
        if (open) return Fail(at, "starts a material before the one before it ends");
        open = true;
        fields = 0;
        return true;
      }
      int field = -1;
      for (int k = 0; k < 8; ++k)
        if (kFields[k].id == id) field = k;
      if (field < 0 && id != OVM_MAT_END) return true;  // unknown: skipped
      if (!open) return Fail(at, "comes before its material's name");
      if (field >= 0) {
        if (!Fits(sub, kFields[field].size)) return false;
        if (!Once(fields, id, at, "of its material")) return false;
        if (id == OVM_MAT_TEXTURE) texture = I32(At(sub.pos));
        return true;
      }
      open = false;
      if (count < OVM_MAX_FILE_MATERIALS) {  // beyond that, what a file can number
        texturesOfMaterials_.push_back(texture);
        ++count;
      }
      return true;
    });
    if (ok && open) return Fail(body.pos - OVM_CHUNK_HEADER_SIZE, "ends inside a material that is never ended");
    return ok;
  }

  // What the walk has seen of the segment in hand.
  struct SegmentSeen {
    uint32_t parts = 0;  // a bit for each sub-chunk kind
    int32_t vertexCount = 0;
    // A face list ahead of any vertex list: its corners are checked when the segment ends.
    bool facesWaiting = false;
    Range faces{0, 0};
    // Its hierarchy links (first child, next sibling, parent) and where they stand; 0 without.
    std::array<int32_t, 3> links{-1, -1, -1};
    size_t linksAt = 0;
  };

  // 0x1000: the segment count, then each segment's sub-chunks from its 0x1010 on.
  bool Segments(Range body) {
    if (!Fits(body, 4)) return false;
    const size_t start = body.pos - OVM_CHUNK_HEADER_SIZE;
    const int32_t count = I32(At(body.pos));
    body.pos += 4;
    std::vector<SegmentSeen> seen;  // each segment's, the last one's in hand
    const bool ok = Walk(start, body, [&](uint16_t id, Range sub) {
      if (id == OVM_SEG_NAME) {
        if (!seen.empty() && !EndSegment(seen.back())) return false;
        seen.emplace_back();
        return true;
      }
      if (!KindOf(id)) return true;  // unknown: skipped
      // Its segment starts with its name: before the first one, it belongs to none.
      if (seen.empty()) return Fail(sub.pos - OVM_CHUNK_HEADER_SIZE, "comes before its segment's name");
      return SegmentPart(id, sub, seen.back());
    });
    if (!ok || (!seen.empty() && !EndSegment(seen.back()))) return false;
    const int64_t held = static_cast<int64_t>(seen.size());
    if (held != count) return Disagree(start, count, held, "segment", "segments");
    return Trees(seen);
  }

  // The hierarchy links that stay inside the model make trees: the first-child and
  // next-sibling links reach each segment at most once and never come round to where they
  // started, the parent links make chains that end. A link leaving the model is none.
  bool Trees(const std::vector<SegmentSeen>& segments) {
    static constexpr const char* kLinks[] = {"first child", "next sibling", "parent"};
    const int32_t count = static_cast<int32_t>(segments.size());
    Sets down(count), up(count);
    std::vector<int32_t> linkedFrom(static_cast<size_t>(count), -1);
    for (int32_t s = 0; s < count; ++s)
      for (int k = 0; k < 3; ++k) {
        const int32_t t = segments[s].links[k];
        if (t < 0 || t >= count) continue;
        const size_t at = segments[s].linksAt;
        auto refuse = [&](const std::string& why) {
          return Fail(at, "makes segment " + std::to_string(t) + " the " + kLinks[k] + " of segment " +
                              std::to_string(s) + why);
        };
        if (t == s) return Fail(at, "makes segment " + std::to_string(s) + " its own " + kLinks[k]);
        if (k == 2) {
          if (!up.Join(t, s)) return refuse(", which closes a circle of parents");
          continue;
        }
        if (linkedFrom[t] >= 0) return refuse(", but segment " + std::to_string(linkedFrom[t]) + " links to it already");
        linkedFrom[t] = s;
        if (!down.Join(s, t)) return refuse(", which closes a circle of links");
      }
    return true;
  }

  // Reads a count of fixed-size records that must fill the rest of the chunk; false when it
  // does not, after saying so where the chunk is long enough.
  bool CountOf(Range& body, size_t recordSize, const char* one, const char* many, int32_t* count) {
    const size_t at = body.pos - OVM_CHUNK_HEADER_SIZE;
    if (body.left() < 4) return false;
    const int32_t n = I32(At(body.pos));
    body.pos += 4;
    *count = n;
    return Filled(at, n, body.left(), recordSize, one, many);
  }

  // The chunk at `at` counts n records of recordSize and holds `left` bytes for them: whole
  // records beyond the count are records it leaves out, other bytes beyond them belong to
  // nothing. A count beyond the bytes by less than a record leaves its last record cut: the
  // chunk is too short for what it holds. Any other count disagrees with what is held.
  bool Filled(size_t at, int32_t n, size_t left, size_t recordSize, const char* one, const char* many) {
    const int64_t held = static_cast<int64_t>(left / recordSize);
    const size_t rest = left % recordSize;
    if (n >= 0 && static_cast<uint64_t>(n) * recordSize <= left) {
      const size_t extra = left - static_cast<size_t>(n) * recordSize;
      if (extra == 0) return true;
      if (extra % recordSize == 0) return Disagree(at, n, held, one, many);
      return Fail(at, "counts " + Things(n, one, many) + " and holds " + Bytes(extra) + " more than they take");
    }
    if (n >= 0 && n == held + 1 && rest > 0) return false;
    return Fail(at, "counts " + Things(n, one, many) + " and holds " + std::to_string(held) +
                        (rest > 0 ? " and " + Bytes(rest) : ""));
  }

  // Every corner of the face records in `faces` names a vertex of the segment.
  bool Corners(Range faces, int32_t vertexCount) {
    const int32_t n = I32(At(faces.pos));
    for (int32_t i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) {
        const int32_t v = I32(At(faces.pos + 4 + static_cast<size_t>(i) * OVM_FACE_SIZE + 4 + 4 * static_cast<size_t>(k)));
        if (v < 0 || v >= vertexCount)
          return Fail(faces.pos - OVM_CHUNK_HEADER_SIZE, "has a corner naming vertex " + std::to_string(v) + " of " +
                                                             std::to_string(vertexCount) + ", in face " +
                                                             std::to_string(i));
      }
    return true;
  }

  // A segment without a vertex list: its faces have no vertex to name.
  bool EndSegment(const SegmentSeen& seen) { return !seen.facesWaiting || Corners(seen.faces, 0); }

  bool SegmentPart(uint16_t id, Range sub, SegmentSeen& seen) {
    const size_t at = sub.pos - OVM_CHUNK_HEADER_SIZE;
    const Range whole = sub;
    int32_t n = 0;
    if (!Once(seen.parts, id, at, "of its segment")) return false;
    switch (id) {
      case OVM_SEG_FLAGS:
        return Fits(sub, 4);
      case OVM_SEG_VERTICES:
        if (!CountOf(sub, OVM_VERTEX_SIZE, "vertex", "vertices", &n)) return false;
        // The faces read before it would point at vertices not yet there.
        if (seen.facesWaiting) return Fail(seen.faces.pos - OVM_CHUNK_HEADER_SIZE, "holds faces before the segment's vertices");
        seen.vertexCount = n;
        return true;
      case OVM_SEG_FACES:
        if (!CountOf(sub, OVM_FACE_SIZE, "face", "faces", &n)) return false;
        if (seen.parts & KindBit(OVM_SEG_VERTICES)) return Corners(whole, seen.vertexCount);
        seen.facesWaiting = true;
        seen.faces = whole;
        return true;
      case OVM_SEG_PIVOT:
        return Fits(sub, 12);
      case OVM_SEG_MATRIX:
        return Fits(sub, 64);
      case OVM_SEG_ROTATION_KEYS:
        return CountOf(sub, OVM_ROTATION_KEY_SIZE, "rotation key", "rotation keys", &n);
      case OVM_SEG_POSITION_KEYS:
        return CountOf(sub, OVM_VECTOR_KEY_SIZE, "position key", "position keys", &n);
      case OVM_SEG_SCALE_KEYS:
        return CountOf(sub, OVM_VECTOR_KEY_SIZE, "scale key", "scale keys", &n);
      default:  // the hierarchy links
        if (!Fits(sub, 12)) return false;
        seen.links = {I32(At(sub.pos)), I32(At(sub.pos + 4)), I32(At(sub.pos + 8))};
        seen.linksAt = at;
        return true;
    }
  }

  // 0x3000: the camera record, then its keys.
  bool Camera(Range body) {
    if (!Fits(body, OVM_CAMERA_SIZE)) return false;
    return Filled(body.pos - OVM_CHUNK_HEADER_SIZE, I32(At(body.pos + 105)), body.left() - OVM_CAMERA_SIZE,
                  OVM_CAMERA_KEY_SIZE, "key", "keys");
  }

  OV_LoadOutcome outcome_;
  uint32_t singles_ = 0;  // the kinds met in the main chunk
  int32_t textureNames_ = 0;
  std::vector<int32_t> texturesOfMaterials_;  // file numbers, of the materials a file can number
};

// The second pass, over a file the first pass found sound: builds the model, registers tables,
// textures and materials and reads the numbers the format maps (a texture, shade-table or
// material number beyond its list, a hierarchy link leaving the model). It trusts every length,
// count, order and vertex index; it fails only when memory runs out.
class Builder : Image {
 public:
  Builder(const uint8_t* data, size_t size, int32_t flags, const std::vector<uint8_t>& texturesNamed)
      : Image(data, size, flags), texturesNamed_(texturesNamed) {}

  bool Run(OV_Model* model) {
    model_ = model;
    const Range main{OVM_CHUNK_HEADER_SIZE, U32(data_ + 2)};
    // Materials name textures and shade tables, faces name materials and take their units
    // from them: whatever order the file has its chunks in, each group is read once the
    // groups it refers to are.
    for (int stage = 0; stage < 3; ++stage) {
      const bool ok = Walk(main, [this, stage](uint16_t id, Range body) {
        return Stage(id) == stage && !Skipped(id) ? Main(id, body) : true;
      });
      if (!ok) return false;
    }
    return true;
  }

  std::vector<OV_Camera*> cameras;
  int32_t highestFrame = -1;

 private:
  template <typename Visit>
  bool Walk(Range body, Visit visit) {
    for (size_t p = body.pos; p < body.end;) {
      const uint32_t length = U32(At(p + 2));
      if (!visit(U16(At(p)), Range{p + OVM_CHUNK_HEADER_SIZE, p + length})) return false;
      p += length;
    }
    return true;
  }

  // A heap copy of a model or segment name; `wholeName` gets the name uncut when it is longer.
  char* HeapName(Range body, const char** wholeName) {
    std::string whole;
    const std::string cut = String(data_, body, OVM_MAX_STRING - 1, &whole);
    *wholeName = whole.empty() ? nullptr : OV_InternWholeName(whole);
    return strdup(cut.c_str());
  }

  // Which group a top-level chunk is read with: names, then materials, then the rest.
  static int Stage(uint16_t id) {
    if (id == OVM_TABLE_NAMES || id == OVM_TEXTURE_NAMES) return 0;
    return id == OVM_MATERIALS ? 1 : 2;
  }

  bool Main(uint16_t id, Range body) {
    switch (id) {
      case OVM_MODEL_NAME:
        std::free(model_->name);
        model_->name = HeapName(body, &model_->wholeName);
        return true;
      case OVM_SEGMENTS:
        return Segments(body);
      case OVM_TABLE_NAMES:
        Names(body, false);
        return true;
      case OVM_TEXTURE_NAMES:
        Names(body, true);
        return true;
      case OVM_MATERIALS:
        Materials(body);
        return true;
      case OVM_CAMERA:
        return Camera(body);
      default:  // the version, the 0x0101 value and unknown chunks are skipped
        return true;
    }
  }

  // 0x2000 and 0x2010: a count, then that many names. Names beyond what one file can
  // number are not registered.
  void Names(Range body, bool textures) {
    const uint16_t count = U16(At(body.pos));
    body.pos += 2;
    const int32_t limit = textures ? OVM_MAX_FILE_TEXTURES : OVM_MAX_FILE_TABLES;
    const int32_t kept = count < limit ? count : limit;
    (textures ? OV_ModelTextureCount : OV_ModelTableCount) = kept;
    (textures ? OV_ModelHeld.textures : OV_ModelHeld.tables) = count;
    (textures ? OV_ModelLeftOut.textures : OV_ModelLeftOut.tables) = count - kept;
    int32_t* map = textures ? textureMap_ : tableMap_;
    (textures ? textureCount_ : tableCount_) = kept;
    for (int32_t i = 0; i < kept; ++i) {
      // The name whole, however long: the file is read and the entry found by it, so that
      // names that differ only late are two entries.
      const std::string name = String(data_, body, SIZE_MAX);
      if (textures && (flags_ & OVM_USED_TEXTURES) && !texturesNamed_[i]) {
        ++OV_ModelUnusedTextures;
        continue;
      }
      OV_LoadFault.clear();
      const int32_t r = textures ? OV_LoadOrFindTexture(name.c_str()) : OV_LoadOrFindTable(name.c_str());
      // A file that could not be read still registers its name: listed for the editors to tell.
      if (r >= 0 && !OV_LoadFault.empty()) {
        const char* registered = textures ? (r < OV_MaxTextures ? OV_Textures[r].name : nullptr)
                                          : (r < OV_MaxShadeTables ? OV_ShadeTables[r].name : nullptr);
        OV_ModelLoadFailures.push_back({textures, r, registered ? registered : name, OV_LoadFault});
      }
      // A failed registration leaves number 0: a result code is never used as a number.
      if (r < 0 && (OV_ErrorFlags & 1)) OV_LogResult(r, name.c_str());
      if (r < 0) ++(textures ? OV_ModelLeftOut.textures : OV_ModelLeftOut.tables);
      map[i] = r < 0 ? 0 : r;
    }
  }

  // 0x2100: materials, each the sub-chunks 0x2101..0x2109 closed by 0x2199.
  void Materials(Range body) {
    OV_Material work{};
    work.r = work.g = work.b = work.a = 255.0f;
    std::string whole;  // the working name, whole
    int32_t count = 0, held = 0;
    std::vector<int32_t> added;  // table numbers of the materials this file added
    std::vector<std::array<uint16_t, 4>> fileMips;
    Walk(body, [&](uint16_t id, Range sub) {
      const uint8_t* p = At(sub.pos);
      switch (id) {
        case OVM_MAT_NAME:
          whole = String(data_, sub, SIZE_MAX);
          break;
        case OVM_MAT_METHOD:
          work.renderMethod = I32(p);
          break;
        case OVM_MAT_TEXTURE:
          work.texture = I32(p);
          break;
        case OVM_MAT_BASE_COLOR:
          work.baseColor = p[0];
          break;
        case OVM_MAT_SHADES:
          work.shades = I32(p);
          break;
        case OVM_MAT_SHADE_TABLE:
          work.shadeTable = p[0];
          break;
        case OVM_MAT_ENVIRONMENT:
          work.environmentMap = p[0];
          work.environmentAxis = p[1];
          break;
        case OVM_MAT_MIPMAP:
          work.mipMap = p[0];
          for (int k = 0; k < 4; ++k) work.mipMapMaterial[k] = U16(p + 1 + 2 * k);
          std::memcpy(work.mipMapShift, p + 9, 4);
          break;
        case OVM_MAT_COLOR:
          work.r = F32(p);
          work.g = F32(p + 4);
          work.b = F32(p + 8);
          work.a = F32(p + 12);
          break;
        case OVM_MAT_END:
          ++held;
          if (count >= OVM_MAX_FILE_MATERIALS) break;  // beyond what a file can number
          EndMaterial(work, whole, count, added, fileMips);
          ++count;
          break;
        default:
          break;
      }
      return true;
    });
    OV_ModelMaterialCount = count;
    OV_ModelHeld.materials = held;
    OV_ModelLeftOut.materials += held - count;
    materialCount_ = count;
    // Distance materials name file materials, which may come later in the chunk: renumber
    // them once the whole map is known.
    for (size_t j = 0; j < added.size(); ++j) {
      OV_Material& m = OV_Materials[added[j]];
      for (int k = 0; k < 4; ++k)
        m.mipMapMaterial[k] = static_cast<uint16_t>(materialMap_[Listed(fileMips[j][k], count)]);
    }
  }

  // Whether two records say the same apart from their names (distance materials by file number).
  static bool SameFields(const OV_Material& a, const OV_Material& b) {
    return a.renderMethod == b.renderMethod && a.texture == b.texture && a.baseColor == b.baseColor &&
           a.shades == b.shades && a.shadeTable == b.shadeTable && a.environmentMap == b.environmentMap &&
           a.environmentAxis == b.environmentAxis && a.mipMap == b.mipMap &&
           std::memcmp(a.mipMapMaterial, b.mipMapMaterial, sizeof a.mipMapMaterial) == 0 &&
           std::memcmp(a.mipMapShift, b.mipMapShift, sizeof a.mipMapShift) == 0 &&
           std::bit_cast<uint32_t>(a.r) == std::bit_cast<uint32_t>(b.r) &&
           std::bit_cast<uint32_t>(a.g) == std::bit_cast<uint32_t>(b.g) &&
           std::bit_cast<uint32_t>(a.b) == std::bit_cast<uint32_t>(b.b) &&
           std::bit_cast<uint32_t>(a.a) == std::bit_cast<uint32_t>(b.a);
  }

  // A material of a name the table holds from an earlier file is shared. Within one file,
  // materials of one name are one only when they say the same; otherwise each gets its own
  // slot, under the name the file gives both.
  void EndMaterial(const OV_Material& work, std::string& whole, int32_t number, std::vector<int32_t>& added,
                   std::vector<std::array<uint16_t, 4>>& fileMips) {
    int32_t r = OV_FindMaterial(whole.data());  // the name whole, upper-cased in place
    OV_Material m = work;
    m.texture = textureCount_ > 0 ? textureMap_[Listed(work.texture, textureCount_)] : NoTexture();
    m.shadeTable = static_cast<uint8_t>(tableMap_[Listed(work.shadeTable, tableCount_)]);
    if (r >= 0 && std::find(added.begin(), added.end(), r) != added.end()) {
      // Until the chunk ends, this file's records hold their distance materials by file number.
      r = OV_MATERIAL_NOT_FOUND;
      for (const int32_t a : added)
        if (OV_MaterialNamed(OV_Materials[a], whole.c_str()) && SameFields(OV_Materials[a], m)) {
          r = a;
          break;
        }
    }
    if (r == OV_MATERIAL_NOT_FOUND) {
      OV_SetMaterialName(&m, whole);
      r = OV_AddMaterial(&m);
      if (r < 0) ++OV_ModelLeftOut.materials;
      if (r >= 0) {
        added.push_back(r);
        fileMips.push_back({work.mipMapMaterial[0], work.mipMapMaterial[1], work.mipMapMaterial[2],
                            work.mipMapMaterial[3]});
      }
    }
    materialMap_[number] = r < 0 ? 0 : r;
  }

  // 0x1000: the segment count, then each segment's sub-chunks from its 0x1010 on.
  bool Segments(Range body) {
    const int32_t count = I32(At(body.pos));
    body.pos += 4;
    if (count == 0) return true;
    OV_Segment* segments = static_cast<OV_Segment*>(std::calloc(static_cast<size_t>(count), sizeof(OV_Segment)));
    if (!segments) return false;
    for (int32_t k = 0; k < count; ++k) segments[k].index = k;
    std::vector<std::array<int32_t, 3>> links(static_cast<size_t>(count), {-1, -1, -1});
    model_->segments = segments;
    model_->segmentCount = count;
    int32_t current = -1;
    const bool ok = Walk(body, [&](uint16_t id, Range sub) {
      if (id == OVM_SEG_NAME) {
        ++current;
        segments[current].name = HeapName(sub, &segments[current].wholeName);
        return true;
      }
      // Unknown chunks are the only ones before the first name.
      return current < 0 || SegmentPart(id, sub, &segments[current], &links[current]);
    });
    if (!ok) return false;
    // The flags stay as read, also a sprite flag on a segment too small to be one (which is
    // drawn as no sprite): a save writes them back.
    LinkHierarchy(segments, count, links);
    return true;
  }

  template <typename Key, typename ReadKey>
  bool Keys(Range body, size_t size, int32_t* count, Key** keys, ReadKey read) {
    const int32_t n = I32(At(body.pos));
    body.pos += 4;
    *count = n;
    if (n == 0) return true;
    *keys = static_cast<Key*>(std::calloc(static_cast<size_t>(n), sizeof(Key)));
    if (!*keys) return false;
    for (int32_t i = 0; i < n; ++i) {
      read(At(body.pos + static_cast<size_t>(i) * size), &(*keys)[i]);
      if ((*keys)[i].header.frame > highestFrame) highestFrame = (*keys)[i].header.frame;
    }
    return true;
  }

  bool SegmentPart(uint16_t id, Range sub, OV_Segment* seg, std::array<int32_t, 3>* links) {
    const uint8_t* p = At(sub.pos);
    switch (id) {
      case OVM_SEG_FLAGS:
        seg->flags = U32(p);
        return true;
      case OVM_SEG_VERTICES:
        return Vertices(Range{sub.pos + 4, sub.end}, I32(p), seg);
      case OVM_SEG_FACES:
        return Faces(Range{sub.pos + 4, sub.end}, I32(p), seg);
      case OVM_SEG_PIVOT:
        ReadFloats(p, seg->pivot, 3);
        return true;
      case OVM_SEG_MATRIX:
        ReadFloats(p, seg->localMatrix, 16);
        return true;
      case OVM_SEG_ROTATION_KEYS:
        return Keys(sub, OVM_ROTATION_KEY_SIZE, &seg->rotationKeyCount, &seg->rotationKeys, ReadRotationKey);
      case OVM_SEG_POSITION_KEYS:
        return Keys(sub, OVM_VECTOR_KEY_SIZE, &seg->positionKeyCount, &seg->positionKeys, ReadVectorKey);
      case OVM_SEG_SCALE_KEYS:
        return Keys(sub, OVM_VECTOR_KEY_SIZE, &seg->scaleKeyCount, &seg->scaleKeys, ReadVectorKey);
      case OVM_SEG_LINKS:
        *links = {I32(p), I32(p + 4), I32(p + 8)};
        return true;
      default:
        return true;
    }
  }

  bool Vertices(Range body, int32_t n, OV_Segment* seg) {
    seg->vertexCount = n;
    if (n == 0) return true;
    seg->vertices = static_cast<OV_Vertex*>(std::calloc(static_cast<size_t>(n), sizeof(OV_Vertex)));
    seg->transformed =
        static_cast<OV_TransformedVertex*>(std::calloc(static_cast<size_t>(n), sizeof(OV_TransformedVertex)));
    if (!seg->vertices || !seg->transformed) return false;
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t* p = At(body.pos + static_cast<size_t>(i) * OVM_VERTEX_SIZE);
      OV_Vertex& v = seg->vertices[i];
      v.x = F32(p);
      v.y = F32(p + 4);
      v.z = F32(p + 8);
      v.nx = I16(p + 12);
      v.ny = I16(p + 14);
      v.nz = I16(p + 16);
      v.transformed = &seg->transformed[i];
    }
    return true;
  }

  uint16_t FaceMaterial(uint16_t number) const {
    if (materialCount_ > 0) return static_cast<uint16_t>(materialMap_[Listed(number, materialCount_)]);
    // Without the file's own materials the number is a table number as it stands.
    return number < OV_MaxMaterials ? number : 0;
  }

  bool Faces(Range body, int32_t n, OV_Segment* seg) {
    seg->faceCount = n;
    if (n == 0) return true;
    seg->faces = static_cast<OV_Face*>(std::calloc(static_cast<size_t>(n), sizeof(OV_Face)));
    if (!seg->faces) return false;
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t* p = At(body.pos + static_cast<size_t>(i) * OVM_FACE_SIZE);
      OV_Face& f = seg->faces[i];
      f.material = FaceMaterial(U16(p));
      f.backMaterial = FaceMaterial(U16(p + 2));
      for (int k = 0; k < 3; ++k) f.vertices[k] = OV_VertexAt(seg->vertices, I32(p + 4 + 4 * k));
      uint32_t fractions[OV_FACE_VALUES];
      for (int n = 0; n < OV_FACE_VALUES; ++n) fractions[n] = U32(p + 16 + 4 * n);
      OV_FaceFromFile(&f, fractions);
      f.nx = I16(p + 52);
      f.ny = I16(p + 54);
      f.nz = I16(p + 56);
      f.flags = p[58];
      f.reserved[0] = p[59];
      f.reserved[1] = p[60];
    }
    return true;
  }

  // Turns the stored segment numbers into links; a number outside the model is none. The
  // links inside it make trees (the first pass saw to that).
  static void LinkHierarchy(OV_Segment* segments, int32_t count, const std::vector<std::array<int32_t, 3>>& links) {
    auto link = [&](int32_t n) { return n >= 0 && n < count ? &segments[n] : nullptr; };
    for (int32_t s = 0; s < count; ++s) {
      segments[s].firstChild = link(links[s][0]);
      segments[s].nextSibling = link(links[s][1]);
      segments[s].parent = link(links[s][2]);
    }
  }

  // 0x3000: the camera record, then its keys.
  bool Camera(Range body) {
    const int32_t keyCount = I32(At(body.pos + 105));
    OV_Camera* camera = OV_AllocCamera();
    if (!camera) return false;
    OV_InitCamera(camera);
    ReadCamera(At(body.pos), camera);
    camera->lastFrame = 0;
    if (keyCount > 0) {
      camera->keys = static_cast<OV_CameraKey*>(std::calloc(static_cast<size_t>(keyCount), sizeof(OV_CameraKey)));
      if (!camera->keys) {
        std::free(camera);
        return false;
      }
      for (int32_t i = 0; i < keyCount; ++i) {
        ReadCameraKey(At(body.pos + OVM_CAMERA_SIZE + static_cast<size_t>(i) * OVM_CAMERA_KEY_SIZE), &camera->keys[i]);
        if (camera->keys[i].header.frame > camera->lastFrame) camera->lastFrame = camera->keys[i].header.frame;
      }
    }
    cameras.push_back(camera);
    return true;
  }

  const std::vector<uint8_t>& texturesNamed_;
  OV_Model* model_ = nullptr;
  int32_t tableMap_[OVM_MAX_FILE_TABLES] = {};
  int32_t textureMap_[OVM_MAX_FILE_TEXTURES] = {};
  int32_t materialMap_[OVM_MAX_FILE_MATERIALS] = {};
  int32_t tableCount_ = 0, textureCount_ = 0, materialCount_ = 0;
};

}  // namespace

std::string OV_LoadReason(const OV_LoadOutcome& outcome) {
  switch (outcome.kind) {
    case OV_LoadKind::Loaded:
      return "";
    case OV_LoadKind::Unopened:
      return PL_FileReason(PL_FileFault::Unopened, outcome.detail);
    case OV_LoadKind::Empty:
      return PL_FileReason(PL_FileFault::Empty);
    case OV_LoadKind::Truncated:
      return PL_FileReason(PL_FileFault::Truncated, outcome.detail);
    case OV_LoadKind::NotModel:
      return PL_FileReason(PL_FileFault::NotA, "a model file");
    case OV_LoadKind::Damaged:
      return PL_FileReason(PL_FileFault::Damaged, outcome.detail);
    case OV_LoadKind::NoRoom:
      return PL_FileReason(PL_FileFault::NoRoom, outcome.detail);
  }
  return "";
}

namespace {

OV_Model* Refused(const OV_LoadOutcome& outcome) {
  OV_ModelOutcome = outcome;
  std::snprintf(LOVM_Error, sizeof LOVM_Error, "%s", OV_LoadReason(outcome).c_str());
  return nullptr;
}

// The start of every read: nothing failed yet.
void StartRead() {
  OV_ModelMaterialCount = 0;
  OV_ModelHeld = OV_ModelLeftOut = {0, 0, 0};
  OV_ModelUnusedTextures = 0;
  OV_ModelLoadFailures.clear();
  OV_ModelOutcome = {};
  LOVM_Error[0] = 0;
}

// The folder of a model file named by a path, with its closing separator; empty for a model
// in the working folder, whose files need no second place to be looked for in.
std::string ModelFolder(const char* name) {
  if (OV_ArchiveName) return "";
  const std::string file = name;
  const size_t slash = file.find_last_of("/\\");
  if (slash == std::string::npos) return "";
  const std::string folder = file.substr(0, slash + 1);
  struct stat here, there;
  if (stat(".", &here) == 0 && stat(PL_ResolvePath(folder.c_str()).c_str(), &there) == 0 &&
      here.st_dev == there.st_dev && here.st_ino == there.st_ino)
    return "";
  return folder;
}

OV_Model* Parse(const uint8_t* bytes, size_t size, int32_t flags) {
  if (!bytes || size == 0) return Refused({OV_LoadKind::Empty, ""});
  Checker check(bytes, size, flags);
  if (!check.Run()) return Refused(check.outcome());
  OV_Model* model = OV_AllocModel();
  if (!model) return Refused({OV_LoadKind::NoRoom, "the model"});
  Builder builder(bytes, size, flags, check.texturesNamed);
  if (!builder.Run(model)) return Refused({OV_LoadKind::NoRoom, "the model"});
  for (int32_t k = 0; k < model->segmentCount; ++k) OV_SegmentFromFile(&model->segments[k]);
  for (OV_Camera* camera : builder.cameras) OV_AddCamera(camera);
  model->lastFrame = builder.highestFrame;
  OV_ModelBounds(model);
  return model;
}

}  // namespace

OV_Model* OV_ParseOVM(const uint8_t* bytes, size_t size, int32_t flags) {
  StartRead();
  return Parse(bytes, size, flags);
}

OV_Model* OV_LoadOVM(const char* name, int32_t flags) {
  StartRead();
  int64_t size = 0;
  const OV_OpenStatus status = OV_OpenArchiveAware(name, &size);
  if (status == OV_OPEN_BAD_PASSWORD) OV_FatalError("Incorrect password", "LOVM_File_Open");
  if (status != OV_OPEN_OK) return Refused({OV_LoadKind::Unopened, OV_OpenFailure(name)});
  // The whole file is read at once and parsed in memory: the texture and shade-table loads
  // during the parse reuse the shared stream, and the parse never touches the disk again.
  std::unique_ptr<uint8_t[]> bytes;
  size_t got = 0;
  if (size > 0) {
    bytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);  // not cleared: fread fills it
    if (bytes) got = std::fread(bytes.get(), 1, static_cast<size_t>(size), OV_ArchiveFile);
  }
  OV_CloseArchiveFile();
  if (size > 0 && !bytes) return Refused({OV_LoadKind::NoRoom, "the file"});
  // The files the model names are looked for in the working folder, then beside the model.
  struct Beside {
    std::string was = OV_SecondFolder;
    explicit Beside(const char* model) { OV_SecondFolder = ModelFolder(model); }
    ~Beside() { OV_SecondFolder = was; }
  } beside(name);
  return Parse(bytes.get(), got, flags);
}

std::string OV_ModelLoadFault(const char* name) {
  const std::string file = name ? name : "";
  return file + (OV_ModelOutcome.kind == OV_LoadKind::Damaged ? " is " : ": ") + OV_LoadReason(OV_ModelOutcome);
}

std::string OV_ModelOverLimits(const char* name) {
  const struct {
    int32_t held, slots, fileLimit;
    const char* what;
  } kinds[] = {
      {OV_ModelHeld.textures, OV_MaxTextures, OVM_MAX_FILE_TEXTURES, "textures"},
      {OV_ModelHeld.materials, OV_MaxMaterials, OVM_MAX_FILE_MATERIALS, "materials"},
      {OV_ModelHeld.tables, OV_MaxShadeTables, OVM_MAX_FILE_TABLES, "shade tables"},
  };
  for (const auto& k : kinds) {
    const int32_t limit = k.slots < k.fileLimit ? k.slots : k.fileLimit;
    if (k.held > limit)
      return std::string(name ? name : "") + " holds " + std::to_string(k.held) + " " + k.what + "; at most " +
             std::to_string(limit) + " can be edited.";
  }
  return "";
}
