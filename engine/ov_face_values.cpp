#include "engine/ov_face_values.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "ddraw/ovglobal.h"
#include "engine/ov_material.h"
#include "engine/ov_texture.h"

namespace {

// What was noted for the elements of arrays, by the array's address. An array is found from
// the address of any of its elements; a new array replaces whatever overlapped its memory.
template <typename Element, typename Note>
class Notes {
 public:
  std::vector<Note>* Start(const Element* first, int32_t count) {
    Forget(first, count > 0 ? count : 0);
    if (!first || count <= 0) return nullptr;
    Block& b = blocks_[Key(first)];
    b.notes.assign(static_cast<size_t>(count), Note{});
    return &b.notes;
  }
  Note* Find(const Element* e) {
    if (blocks_.empty() || !e) return nullptr;
    auto it = blocks_.upper_bound(Key(e));
    if (it == blocks_.begin()) return nullptr;
    --it;
    const uintptr_t offset = Key(e) - it->first;
    if (offset % sizeof(Element) != 0) return nullptr;
    const size_t index = offset / sizeof(Element);
    return index < it->second.notes.size() ? &it->second.notes[index] : nullptr;
  }
  // Forgets the array at `first`, and any other that overlaps `count` elements from there.
  void Forget(const Element* first, int32_t count) {
    if (!first) return;
    const uintptr_t begin = Key(first), end = begin + static_cast<uintptr_t>(count) * sizeof(Element);
    auto it = blocks_.upper_bound(begin);
    if (it != blocks_.begin()) {
      auto before = std::prev(it);
      if (before->first == begin || before->first + before->second.notes.size() * sizeof(Element) > begin)
        it = before;
    }
    while (it != blocks_.end() && (it->first == begin || it->first < end)) it = blocks_.erase(it);
  }

 private:
  struct Block {
    std::vector<Note> notes;
  };
  static uintptr_t Key(const Element* e) { return reinterpret_cast<uintptr_t>(e); }
  std::map<uintptr_t, Block> blocks_;
};

// A face as read: the file's fractions and the values made of them, in file order.
struct ReadFace {
  uint32_t file[OV_FACE_VALUES];
  uint32_t held[OV_FACE_VALUES];
};
Notes<OV_Face, ReadFace> g_faces;

struct ReadSegment {
  uint32_t flags;
};
Notes<OV_Segment, ReadSegment> g_segments;

OV_FaceValue& Value(OV_Face& f, int n) { return n < 3 ? f.u[n] : n < 6 ? f.v[n - 3] : f.shade[n - 6]; }
const OV_FaceValue& Value(const OV_Face& f, int n) { return Value(const_cast<OV_Face&>(f), n); }
float Factor(const OV_FaceUnits& units, int n) { return n < 3 ? units.ku : n < 6 ? units.kv : units.ks; }

// The fraction value n of a face stands for (float bits): the file's, while the face holds
// what was read of it; else its bits turned back with the factor k.
uint32_t Fraction(const ReadFace* read, int n, uint32_t bits, float k, bool floatUnits) {
  if (read && read->held[n] == bits) return read->file[n];
  return std::bit_cast<uint32_t>(OV_FaceValueToFile(bits, k, floatUnits));
}

}  // namespace

OV_FaceUnits OV_FaceUnitsFor(uint16_t material) {
  const OV_Material* m = (OV_Materials && material < OV_MaxMaterials) ? &OV_Materials[material] : nullptr;
  return OV_FaceUnitsOf(m, m ? OV_MaterialTexture(*m) : nullptr);
}

OV_FaceUnits OV_FaceUnitsOf(const OV_Material* m, const OV_Texture* t) {
  OV_FaceUnits units{};
  units.floatUnits = OV_FloatTexCoords != 0;
  if (units.floatUnits) {
    units.ku = t ? t->uScale * 255.0f : 255.0f;
    units.kv = t ? t->vScale * 255.0f : 255.0f;
    units.ks = 1.0f;
  } else {
    units.ku = t ? static_cast<float>(t->width) * 65536.0f : 1.0f;
    units.kv = t ? static_cast<float>(t->height) * 65536.0f : 1.0f;
    units.ks = m ? static_cast<float>(m->shades) * 65536.0f : 0.0f;
  }
  return units;
}

uint32_t OV_FaceValueFromFile(float fraction, float k, bool floatUnits) {
  const float value = fraction * k;
  if (floatUnits) return std::bit_cast<uint32_t>(value);
  // Truncation toward zero; a value outside 32 bits saturates and NaN gives 0, where a plain
  // conversion would be undefined. The low end stops at -INT32_MAX, so that no file can give a
  // shade equal to OV_NO_NEUTRAL_SHADE.
  int32_t fixed;
  if (!(value == value)) fixed = 0;
  else if (value >= 2147483648.0f) fixed = INT32_MAX;
  else if (value <= -2147483648.0f) fixed = -INT32_MAX;
  else fixed = static_cast<int32_t>(value);
  return static_cast<uint32_t>(fixed);
}

float OV_FaceValueToFile(uint32_t bits, float k, bool floatUnits) {
  if (k == 0.0f || !std::isfinite(k)) return 0.0f;
  double wanted;
  if (floatUnits) {
    const float value = std::bit_cast<float>(bits);
    if (!std::isfinite(value)) return 0.0f;
    wanted = static_cast<double>(value) / k;
  } else {
    wanted = static_cast<double>(static_cast<int32_t>(bits)) / k;
    if (wanted == 0.0) return 0.0f;
  }
  const float guess = static_cast<float>(wanted);
  // The nearest float usually reads back as the value. Where the float grid is coarser or
  // finer than the value's steps it may not; a neighbour a few steps away then does.
  if (OV_FaceValueFromFile(guess, k, floatUnits) == bits) return guess;
  float best = guess;
  double bestDistance = -1.0;
  for (const float direction : {INFINITY, -INFINITY}) {
    float c = guess;
    for (int step = 0; step < 4; ++step) {
      c = std::nextafter(c, direction);
      if (OV_FaceValueFromFile(c, k, floatUnits) != bits) continue;
      const double distance = std::fabs(static_cast<double>(c) - wanted);
      if (bestDistance < 0 || distance < bestDistance) {
        best = c;
        bestDistance = distance;
      }
    }
  }
  return std::isnan(best) ? 0.0f : best;
}

void OV_NoteFaceArray(const OV_Face* faces, int32_t count) { g_faces.Start(faces, count); }

void OV_FaceFromFile(OV_Face* face, const uint32_t fractions[OV_FACE_VALUES]) {
  const OV_FaceUnits units = OV_FaceUnitsFor(face->material);
  ReadFace* read = g_faces.Find(face);
  for (int n = 0; n < OV_FACE_VALUES; ++n) {
    OV_FaceValue& value = Value(*face, n);
    value.bits = OV_FaceValueFromFile(std::bit_cast<float>(fractions[n]), Factor(units, n), units.floatUnits);
    if (read) {
      read->file[n] = fractions[n];
      read->held[n] = value.bits;
    }
  }
}

void OV_FaceToFile(const OV_Face& face, uint32_t fractions[OV_FACE_VALUES]) {
  const ReadFace* read = g_faces.Find(&face);
  const OV_FaceUnits units = OV_FaceUnitsFor(face.material);
  for (int n = 0; n < OV_FACE_VALUES; ++n) {
    fractions[n] = Fraction(read, n, Value(face, n).bits, Factor(units, n), units.floatUnits);
  }
}

void OV_RefitFace(OV_Face* face, const OV_FaceUnits& from, const OV_FaceUnits& to) {
  ReadFace* read = g_faces.Find(face);
  for (int n = 0; n < OV_FACE_VALUES; ++n) {
    const float kFrom = Factor(from, n), kTo = Factor(to, n);
    if (std::bit_cast<uint32_t>(kFrom) == std::bit_cast<uint32_t>(kTo) && from.floatUnits == to.floatUnits) continue;
    OV_FaceValue& value = Value(*face, n);
    const uint32_t fraction = Fraction(read, n, value.bits, kFrom, from.floatUnits);
    value.bits = OV_FaceValueFromFile(std::bit_cast<float>(fraction), kTo, to.floatUnits);
    if (read) {
      read->file[n] = fraction;
      read->held[n] = value.bits;
    }
  }
}

void OV_NoteSegmentArray(const OV_Segment* segments, int32_t count) {
  std::vector<ReadSegment>* notes = g_segments.Start(segments, count);
  if (!notes) return;
  for (int32_t s = 0; s < count; ++s) (*notes)[static_cast<size_t>(s)].flags = segments[s].flags;
}

uint32_t OV_SegmentFlagsToFile(const OV_Segment& segment) {
  const ReadSegment* read = g_segments.Find(&segment);
  if (!read) return segment.flags;
  return (segment.flags & ~static_cast<uint32_t>(OV_SEG_VISIBLE)) | (read->flags & OV_SEG_VISIBLE);
}

void OV_ForgetFaceArray(const OV_Face* faces) { g_faces.Forget(faces, 1); }
void OV_ForgetSegmentArray(const OV_Segment* segments) { g_segments.Forget(segments, 1); }
