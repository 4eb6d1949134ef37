#include "engine/ov_face_values.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/ov_material.h"
#include "engine/ov_state.h"
#include "engine/ov_texture.h"

namespace {

// A face's note (OV_Face.valuesNote) is 0, a units note or a record. A units note says that
// the face's values were made, each exactly, of fractions in those units: the fractions are
// what the units turn the values back into. A record keeps the file's fractions and the units
// they were read in, for faces whose units do not hold their fractions exactly.
constexpr uint32_t kRecordNote = 0x80000000u;

// Units notes: every set of units faces were read or refit in, kept for the run (a handful per
// model). Past the limit, faces get records instead.
constexpr size_t kMaxUnitsNotes = 1u << 16;

// A set of units bit for bit: the three factors and whether they are floats.
struct UnitsKey {
  uint64_t uv, shade;
  auto operator<=>(const UnitsKey&) const = default;
};
UnitsKey KeyOf(const OV_FaceUnits& u) {
  return {std::bit_cast<uint32_t>(u.ku) | static_cast<uint64_t>(std::bit_cast<uint32_t>(u.kv)) << 32,
          std::bit_cast<uint32_t>(u.ks) | static_cast<uint64_t>(u.floatUnits) << 32};
}

std::vector<OV_FaceUnits> g_units;  // note n stands for g_units[n - 1]
std::map<UnitsKey, uint32_t> g_unitsNotes;

// The note of a set of units; 0 once the limit is reached.
uint32_t UnitsNote(const OV_FaceUnits& units) {
  const UnitsKey key = KeyOf(units);
  auto it = g_unitsNotes.find(key);
  if (it == g_unitsNotes.end()) {
    if (g_units.size() >= kMaxUnitsNotes) return 0;
    g_units.push_back(units);
    it = g_unitsNotes.emplace(key, static_cast<uint32_t>(g_units.size())).first;
  }
  return it->second;
}

const OV_FaceUnits* NotedUnits(uint32_t note) {
  return (note != 0 && !(note & kRecordNote) && note <= g_units.size()) ? &g_units[note - 1] : nullptr;
}

// A record: the file's fractions of a face read (or refit) in units that do not hold them
// all, in file order. The values made of them are not kept: the units they were made in make
// them again, and every record of a page was made in the page's units. A record never changes
// once made, so that faces copied from one another may share it; a face whose values change
// units gets a new one. Record numbers are never reused: a face that still holds the note of a
// record that went (its array was freed) finds none, never another face's.
struct Fractions {
  uint32_t file[OV_FACE_VALUES];
};

constexpr uint32_t kPageBits = 8, kPageSize = 1u << kPageBits;
constexpr uint32_t kMaxPages = kRecordNote >> kPageBits;
struct Page {
  OV_FaceUnits units;
  std::vector<Fractions> records;  // grows as records are made, up to kPageSize
  uint64_t live[kPageSize / 64];
  uint32_t liveCount;
};
std::unordered_map<uint32_t, std::unique_ptr<Page>> g_pages;
// The page that takes the next record of a set of units, and the one taken last.
std::map<UnitsKey, uint32_t> g_openPages;
struct {
  UnitsKey key;
  Page* page;
  uint32_t number;
} g_lastPage{};
uint32_t g_pagesMade = 0;

// A new record of fractions read in `units`; 0 (no note) once every record number has been used.
uint32_t NewRecord(const uint32_t file[OV_FACE_VALUES], const OV_FaceUnits& units) {
  const UnitsKey key = KeyOf(units);
  Page* page = nullptr;
  uint32_t number = 0;
  if (g_lastPage.page && g_lastPage.key == key) {
    page = g_lastPage.page;
    number = g_lastPage.number;
  } else if (const auto open = g_openPages.find(key); open != g_openPages.end()) {
    number = open->second;
    page = g_pages.at(number).get();
  }
  if (!page || page->records.size() == kPageSize) {
    if (g_pagesMade >= kMaxPages) return 0;
    number = g_pagesMade++;
    std::unique_ptr<Page>& made = g_pages[number];
    made = std::make_unique<Page>();
    made->units = units;
    page = made.get();
    g_openPages[key] = number;
  }
  g_lastPage = {key, page, number};
  const uint32_t slot = static_cast<uint32_t>(page->records.size());
  page->records.emplace_back();
  std::copy(file, file + OV_FACE_VALUES, page->records.back().file);
  page->live[slot / 64] |= uint64_t{1} << (slot % 64);
  ++page->liveCount;
  return kRecordNote | number << kPageBits | slot;
}

// What a live record says: the fractions and the units they were read in.
struct Record {
  const uint32_t* file = nullptr;
  const OV_FaceUnits* units = nullptr;
  explicit operator bool() const { return file != nullptr; }
};

// The live record of a note, with its page; nothing for any other note.
Record FindRecord(uint32_t note, Page** pageOut = nullptr) {
  if (!(note & kRecordNote) || g_pages.empty()) return {};
  const uint32_t n = note & ~kRecordNote;
  const auto it = g_pages.find(n >> kPageBits);
  if (it == g_pages.end()) return {};
  Page& page = *it->second;
  const uint32_t slot = n & (kPageSize - 1);
  if (!(page.live[slot / 64] >> (slot % 64) & 1)) return {};
  if (pageOut) *pageOut = &page;
  return {page.records[slot].file, &page.units};
}

// The page goes with its last record.
void ReleaseRecord(Page* page, uint32_t note) {
  const uint32_t n = note & ~kRecordNote, slot = n & (kPageSize - 1), number = n >> kPageBits;
  page->live[slot / 64] &= ~(uint64_t{1} << (slot % 64));
  if (--page->liveCount != 0) return;
  if (g_lastPage.page == page) g_lastPage = {};
  const auto open = g_openPages.find(KeyOf(page->units));
  if (open != g_openPages.end() && open->second == number) g_openPages.erase(open);
  g_pages.erase(number);
}

// OV_Segment.readVisibility: this bit for a segment read from a file, with OV_SEG_VISIBLE as read.
constexpr uint32_t kSegmentRead = 1;

OV_FaceValue& Value(OV_Face& f, int n) { return n < 3 ? f.u[n] : n < 6 ? f.v[n - 3] : f.shade[n - 6]; }
const OV_FaceValue& Value(const OV_Face& f, int n) { return Value(const_cast<OV_Face&>(f), n); }
float Factor(const OV_FaceUnits& units, int n) { return n < 3 ? units.ku : n < 6 ? units.kv : units.ks; }

// Reading the three values of one factor k, and telling, at the cost of a multiplication or
// two a value (a model has millions of them), whether a save gives each fraction back. The
// conversion back gives the float nearest to value / k when that reads back as the value, and
// a value's own fraction does; so a fraction is given back when it is the float nearest to
// value / k. The ways of telling, by the factor:
class FactorReading {
 public:
  FactorReading() = default;
  FactorReading(float k, bool floatUnits) : k_(k), floatUnits_(floatUnits) {
    const uint32_t kBits = std::bit_cast<uint32_t>(k);
    if (k == 0.0f || !std::isfinite(k)) {
      way_ = kZero;
    } else if (floatUnits && k == 1.0f) {
      way_ = kOneFloat;
    } else if ((kBits & 0x7FFFFF) == 0 && (floatUnits ? k > 0.0f && (kBits >> 23) != 0 : k >= 1.0f)) {
      way_ = floatUnits ? kPowerOfTwoFloat : kPowerOfTwoFixed;
      inverse_ = 1.0f / k;  // exact
    } else {
      way_ = k > 0.0f ? kNear : kConvert;
      margin_ = static_cast<double>(k) * (1.0 - 0x1p-20);
    }
  }

  // Sets three values from their fractions; whether `check` and a save gives each fraction
  // back. (Locals, not members, in the loops: the stores could alias the members.)
  [[gnu::always_inline]] bool Read(const uint32_t fractions[3], OV_FaceValue values[3], bool check) const {
    const float k = k_, inverse = inverse_;
    const bool floatUnits = floatUnits_;
    bool holds = check;
    switch (way_) {
      case kPowerOfTwoFixed:
        // fraction x k is exact (k is at least 1: nothing underflows): the value holds it when
        // it is a whole number (the saturated ends too: they turn back into the same float).
        for (int c = 0; c < 3; ++c) {
          const float value = std::bit_cast<float>(fractions[c]) * k;
          const uint32_t bits = values[c].bits = OV_FaceValueFromFile(std::bit_cast<float>(fractions[c]), k, false);
          holds &= std::bit_cast<uint32_t>(static_cast<float>(static_cast<int32_t>(bits))) ==
                   std::bit_cast<uint32_t>(value);
        }
        return holds;
      case kOneFloat:
        // Direct3D's own scale: every finite fraction is its value.
        for (int c = 0; c < 3; ++c) {
          values[c].bits = std::bit_cast<uint32_t>(std::bit_cast<float>(fractions[c]) * k);
          holds &= (fractions[c] & 0x7F800000) != 0x7F800000;
        }
        return holds;
      case kPowerOfTwoFloat:
        // fraction x k is exact but where it overflows or underflows: it divides back.
        for (int c = 0; c < 3; ++c) {
          const float value = std::bit_cast<float>(fractions[c]) * k;
          values[c].bits = std::bit_cast<uint32_t>(value);
          holds &= std::isfinite(value) & (std::bit_cast<uint32_t>(value * inverse) == fractions[c]);
        }
        return holds;
      default:
        for (int c = 0; c < 3; ++c) {
          const uint32_t bits = values[c].bits = OV_FaceValueFromFile(std::bit_cast<float>(fractions[c]), k, floatUnits);
          holds = holds && Holds(bits, fractions[c]);
        }
        return holds;
    }
  }

 private:
  bool Holds(uint32_t bits, uint32_t fraction) const {
    if (way_ == kZero) return fraction == 0;  // no units: everything is written as 0
    if (way_ == kNear) {
      // The fraction's distance to value / k against half its float spacing (the smaller one
      // below a power of two), in value units: fraction x k is exact in a double (24 x 24
      // bits), and so, to far below the spacing, is its distance to the value; the margin
      // covers the conversion's own rounding through a double. Zeros, numbers beyond the
      // normal floats and the rare near-halfway cases ask the conversion.
      const uint32_t exponent = (fraction >> 23) & 0xFF;
      const double value = floatUnits_ ? static_cast<double>(std::bit_cast<float>(bits))
                                       : static_cast<double>(static_cast<int32_t>(bits));
      if (exponent != 0 && exponent != 0xFF && value != 0.0) {
        const double spacing = std::bit_cast<double>(static_cast<uint64_t>(exponent + (1023 - 150)) << 52);
        const double half = (fraction & 0x7FFFFF) ? 0.5 : 0.25;
        const double distance = std::fabs(static_cast<double>(std::bit_cast<float>(fraction)) * k_ - value);
        if (distance < spacing * half * margin_) return true;
      }
    }
    return std::bit_cast<uint32_t>(OV_FaceValueToFile(bits, k_, floatUnits_)) == fraction;
  }

  enum Way { kZero, kOneFloat, kPowerOfTwoFixed, kPowerOfTwoFloat, kNear, kConvert };
  Way way_ = kConvert;
  float k_ = 0.0f, inverse_ = 0.0f;
  double margin_ = 0.0;
  bool floatUnits_ = false;
};

// How faces of one set of units are read, and their units note (made with the first face that
// needs it). A model's faces come in runs of a few units; the last few are kept.
struct UnitsReading {
  UnitsKey key{};
  bool ready = false;
  FactorReading factors[3];
  uint32_t note = 0;
};

UnitsReading& ReadingFor(const OV_FaceUnits& units) {
  static UnitsReading kept[4];
  static unsigned next = 0;
  const UnitsKey key = KeyOf(units);
  for (UnitsReading& r : kept)
    if (r.ready && r.key == key) return r;
  UnitsReading& r = kept[next++ % 4];
  r = {key, true, {{units.ku, units.floatUnits}, {units.kv, units.floatUnits}, {units.ks, units.floatUnits}}, 0};
  return r;
}

// The fraction value n of a face stands for (float bits): the record's, while the face holds
// what was read of it; else its bits turned back in the units noted for it, or in `units`.
uint32_t Fraction(const Record& read, const OV_FaceUnits* noted, int n, uint32_t bits, const OV_FaceUnits& units) {
  if (read && OV_FaceValueFromFile(std::bit_cast<float>(read.file[n]), Factor(*read.units, n), read.units->floatUnits) == bits)
    return read.file[n];
  const OV_FaceUnits& u = noted ? *noted : units;
  return std::bit_cast<uint32_t>(OV_FaceValueToFile(bits, Factor(u, n), u.floatUnits));
}

// The note of a face whose values in `units` stand for `fractions`.
uint32_t NoteFor(const uint32_t fractions[OV_FACE_VALUES], const OV_FaceUnits& units, bool exact) {
  const uint32_t note = exact ? UnitsNote(units) : 0;
  return note ? note : NewRecord(fractions, units);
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

void OV_FaceFromFile(OV_Face* face, const uint32_t fractions[OV_FACE_VALUES]) {
  const OV_FaceUnits units = OV_FaceUnitsFor(face->material);
  UnitsReading& reading = ReadingFor(units);
  bool exact = reading.factors[0].Read(fractions, face->u, true);
  exact = reading.factors[1].Read(fractions + 3, face->v, exact);
  exact = reading.factors[2].Read(fractions + 6, face->shade, exact);
  if (exact && reading.note == 0) reading.note = UnitsNote(units);
  face->valuesNote = exact && reading.note ? reading.note : NewRecord(fractions, units);
}

void OV_FaceToFile(const OV_Face& face, uint32_t fractions[OV_FACE_VALUES]) {
  const Record read = FindRecord(face.valuesNote);
  const OV_FaceUnits* noted = NotedUnits(face.valuesNote);
  const OV_FaceUnits units = noted ? *noted : OV_FaceUnitsFor(face.material);
  for (int n = 0; n < OV_FACE_VALUES; ++n) fractions[n] = Fraction(read, noted, n, Value(face, n).bits, units);
}

void OV_RefitFace(OV_Face* face, const OV_FaceUnits& from, const OV_FaceUnits& to) {
  if (KeyOf(from) == KeyOf(to)) return;
  const Record read = FindRecord(face->valuesNote);
  const OV_FaceUnits* noted = NotedUnits(face->valuesNote);
  uint32_t fractions[OV_FACE_VALUES];
  bool exact = true;
  for (int n = 0; n < OV_FACE_VALUES; ++n) {
    const float kFrom = Factor(from, n), kTo = Factor(to, n);
    OV_FaceValue& value = Value(*face, n);
    fractions[n] = Fraction(read, noted, n, value.bits, from);
    if (std::bit_cast<uint32_t>(kFrom) != std::bit_cast<uint32_t>(kTo) || from.floatUnits != to.floatUnits)
      value.bits = OV_FaceValueFromFile(std::bit_cast<float>(fractions[n]), kTo, to.floatUnits);
    exact = exact && std::bit_cast<uint32_t>(OV_FaceValueToFile(value.bits, kTo, to.floatUnits)) == fractions[n];
  }
  // A new note: the old one may be shared with copies of the face.
  face->valuesNote = NoteFor(fractions, to, exact);
}

void OV_ReleaseFaceNotes(const OV_Face* faces, int32_t count) {
  for (int32_t i = 0; faces && i < count && !g_pages.empty(); ++i) {
    Page* page = nullptr;
    if (FindRecord(faces[i].valuesNote, &page)) ReleaseRecord(page, faces[i].valuesNote);
  }
}

void OV_SegmentFromFile(OV_Segment* segment) {
  segment->readVisibility = kSegmentRead | (segment->flags & OV_SEG_VISIBLE);
}

uint32_t OV_SegmentFlagsToFile(const OV_Segment& segment) {
  if (!(segment.readVisibility & kSegmentRead)) return segment.flags;
  return (segment.flags & ~static_cast<uint32_t>(OV_SEG_VISIBLE)) | (segment.readVisibility & OV_SEG_VISIBLE);
}
